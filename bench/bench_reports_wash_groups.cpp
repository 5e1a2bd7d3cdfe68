// Speed of the Reports screen's two wash-sale reports over the regrouping
// benchmark's history: 100,000 random buys and sells of 200 symbols in three
// accounts of a client of its own, regrouped with the wash-sale pass. With the
// accounts row "All" and every year chosen, the Wash Sale Event Summary
// (refreshWashSales) and the Gain/Loss Group Details (refreshGrouping) are
// each timed until the list holds its rows, and set against the bare read
// they rest on: the fastest plain select of the trades behind the pairs.
// Target: ratio at most 1.
//
// The benchmark starts the engine for its own client: run it on its own
// (--benchmark_filter=WashReports).
#include <benchmark/benchmark.h>

#include "bench/BenchCheck.h"
#include "bench/RegroupHistory.h"
#include "bench/ReportsScreenRig.h"

#include <cstddef>
#include <cstdio>
#include <string>

#include "core/EnumTypes.h"
#include "ledgerbase/Database.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"

namespace {

using qmbench::BenchList;
using qmbench::Clock;
using qmbench::Seconds;
using qmbench::Select;
using Screen = qmbench::ReportsScreenRig;

constexpr int kClient = 12;
constexpr long long kFirstId = 30000001LL;

Screen* g_screen = nullptr;
std::size_t g_washParts = 0;

// The server, the history, the engine started for the client and the
// history regrouped with wash sales, and the page, active, over all years,
// for all accounts.
bool Ready() {
  static int state = 0;
  if (state != 0) return state > 0;
  state = -1;
  if (!qmbench::StartRegroupedClient(kClient, "washreports12", "Reports", kFirstId,
                                     "filling the wash reports bench failed"))
    return false;
  HGroupManager* manager = GetGroupManager();
  if (!manager) return false;
  manager->SetWashSale(true);
  const auto t0 = Clock::now();
  manager->ReloadAndRegroup();
  std::fprintf(stderr, "regrouping with wash sales: %.0f ms\n", Seconds(t0, Clock::now()) * 1000.0);
  Screen* s = qmbench::OpenReportsScreen(ReportsViewTypeWashSales);
  Select(*s, s->accounts, 0);  // "All"
  HTaxGroup* groups = manager->GetGroups();
  s->pairs = groups ? groups->size() : 0;
  if (groups)
    for (const auto& entry : *groups) g_washParts += entry.second ? entry.second->m_WashSubGroups.size() : 0;
  g_screen = s;
  state = 1;
  return true;
}

// range(0): 5 the Wash Sale Event Summary, 6 the Gain/Loss Group Details.
void BM_WashReportsAllAccounts(benchmark::State& state) {
  if (!Ready()) {
    qmbench::Refused(state, "no database");
    return;
  }
  const int kind = static_cast<int>(state.range(0));
  Screen& s = *g_screen;
  s.view.SetCurSel(kind);
  BenchList& list = kind == ReportsViewTypeWashSales ? s.wash : s.groups;
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    list.Clear();
    state.ResumeTiming();
    const auto t0 = Clock::now();
    if (kind == ReportsViewTypeWashSales)
      s.page->refreshWashSales();
    else
      s.page->refreshGrouping();
    const double seconds = Seconds(t0, Clock::now());
    if (list.GetCount() == 0) {
      qmbench::Refused(state, "the list holds no rows");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
  }
  long long bareRows = 0;
  const double bare = qmbench::ReportsBareRead(kClient, bareRows);
  const double mean = total / static_cast<double>(state.iterations());
  const int rows = list.GetCount();
  state.counters["list_rows"] = rows;
  state.counters["pairs"] = static_cast<double>(s.pairs);
  state.counters["wash_parts"] = static_cast<double>(g_washParts);
  state.counters["bare_rows"] = static_cast<double>(bareRows);
  state.counters["bare_read_ms"] = bare * 1000.0;
  state.counters["ratio_to_read"] = mean / bare;
  std::fprintf(stderr, "kind %d: %.0f ms for %d rows of %zu pairs (%zu wash parts), bare read %.0f ms, ratio %.2f\n",
               kind, mean * 1000.0, rows, s.pairs, g_washParts, bare * 1000.0, mean / bare);
}
BENCHMARK(BM_WashReportsAllAccounts)->DenseRange(5, 6)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
