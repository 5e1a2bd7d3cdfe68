// Speed of the Performance screen's realized gain/loss details (view 6) over
// the regrouping benchmark's history: 100,000 random buys and sells of 200
// symbols in three accounts of one client, regrouped by the engine's
// start-up (about 94,000 pairs). The list is timed for "All" accounts and all
// years, from the selection message until the list holds its rows, and set
// against the bare read of the same trades that the grouping rests on (the
// regrouping benchmark's GetSymbolsTrades pass over every symbol, its rows
// converted and dropped). Target, one core: at most 1.5 times that read and
// under 0.5 s.
#include <benchmark/benchmark.h>

#include "bench/BenchCheck.h"
#include "bench/ListScreenRig.h"
#include "bench/RegroupHistory.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/HSymboDAO.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "screens/PageRegistry.h"

namespace {

using qmbench::Arg;
using qmbench::BenchList;
using qmbench::Clock;
using qmbench::Seconds;

constexpr int kClient = 41;
constexpr long long kFirstId = 41000001LL;

struct Screen : qmbench::PerformanceScreenRig {
  BenchList details;
};

Screen* g_screen = nullptr;

// The server, the history, the engine started for its client (which
// regroups it) and the page, active, over every account of the client, view
// 6, mode 0, all years and periods.
bool Ready() {
  static int state = 0;
  if (state != 0) return state > 0;
  state = -1;
  if (!qmbench::StartRegroupedClient(kClient, "perf41", "Perf", kFirstId, "filling the performance bench failed"))
    return false;
  auto* s = new Screen;
  s->AddList(ctl::kPerfDetailsList, s->details);
  s->AddTexts({ctl::kPerfCostTotal, ctl::kPerfSalesTotal, ctl::kPerfGainLossTotal});
  qmbench::OpenPerformanceScreen(*s, PerfViewTypeGLDetails, 1);
  g_screen = s;
  state = 1;
  return true;
}

// The fastest of three bare reads of the client's trades, symbol by symbol.
double BareRead(size_t& rowsRead) {
  std::vector<std::string> all;
  DBQueryResult names;
  if (HSymboDAO().GetSymbolNames(names))
    for (const HRow& row : names)
      if (!row.empty()) all.push_back(row[0]);
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    rowsRead = 0;
    const auto t0 = Clock::now();
    HGroupDAO().GetSymbolsTrades(all, "", true, [&](const HRow&) { ++rowsRead; });
    best = std::min(best, Seconds(t0, Clock::now()));
  }
  return best;
}

void BM_PerformanceRealizedDetails(benchmark::State& state) {
  if (!Ready()) {
    qmbench::Refused(state, "no database");
    return;
  }
  Screen& s = *g_screen;
  double total = 0;
  for (auto _ : state) {
    s.details.Clear();
    const auto t0 = Clock::now();
    const int result = s.page->processMessage(PageMsgSelChange, Arg(s.symbols));
    const double seconds = Seconds(t0, Clock::now());
    if (result != 0) {
      qmbench::Refused(state, "the fill failed");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
  }
  size_t rowsRead = 0;
  const double bare = BareRead(rowsRead);
  const double mean = total / static_cast<double>(state.iterations());
  const HTaxGroup* groups = GetGroupManager() ? GetGroupManager()->GetGroups() : nullptr;
  state.counters["pairs"] = groups ? static_cast<double>(groups->size()) : 0.0;
  state.counters["list_rows"] = s.details.GetCount();
  state.counters["bare_rows"] = static_cast<double>(rowsRead);
  state.counters["bare_read_ms"] = bare * 1000.0;
  state.counters["ratio_to_read"] = mean / bare;
  std::fprintf(stderr, "realized details: %.0f ms for %d rows of %zu pairs, bare read %.0f ms (%zu rows), ratio %.2f\n",
               mean * 1000.0, s.details.GetCount(), groups ? groups->size() : size_t{0}, bare * 1000.0, rowsRead,
               mean / bare);
}
BENCHMARK(BM_PerformanceRealizedDetails)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
