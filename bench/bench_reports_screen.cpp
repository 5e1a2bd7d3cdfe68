// Speed of the Reports screen over the regrouping benchmark's history:
// 100,000 random buys and sells of 200 symbols in three accounts of one
// client, regrouped (with the wash-sale pass) by the engine's start-up. With
// each tax-form report shown (kinds 0 to 4: IRS, Simplified and Detailed
// Schedule D-1, Form 4797, Form 6781), choosing the accounts row "All" is
// timed from the selection message until the shown list holds its rows, over
// all years, and set against the bare read: the fastest plain select of the
// trades behind the pairs. The client's second account reports as a trader
// (its stocks on Form 4797), so that the Form 4797 list has rows too.
// Target: ratio at most 1.
#include <benchmark/benchmark.h>

#include "bench/BenchCheck.h"
#include "bench/RegroupHistory.h"
#include "bench/ReportsScreenRig.h"

#include <cstdio>
#include <string>

#include "core/EnumTypes.h"
#include "ledgerbase/Database.h"
#include "model/accounts/AcctRptPref.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"

namespace {

using qmbench::BenchList;
using qmbench::Clock;
using qmbench::Seconds;
using qmbench::Select;
using Screen = qmbench::ReportsScreenRig;

constexpr int kClient = 10;
constexpr long long kFirstId = 10000001LL;

Screen* g_screen = nullptr;

// The server, the history, the engine started for its client (which
// regroups it) and the page, active, over all years.
bool Ready() {
  static int state = 0;
  if (state != 0) return state > 0;
  state = -1;
  if (!qmbench::StartRegroupedClient(kClient, "reports10", "Reports", kFirstId,
                                     "filling the reports screen bench failed"))
    return false;
  AcctRptPrefTable* prefs = AcctRptPrefTable::Instance();
  AcctRptPrefSet* defaults = nullptr;
  AcctRptPrefSet::MethodMap trader;
  if (!prefs || !prefs->GetDefaultSet(defaults) || !defaults->GetInvestorPrefs(InvestorTypesTrader, trader)) return false;
  auto* traderSet = new AcctRptPrefSet;
  traderSet->SetInvestorPrefs(InvestorTypesTrader, trader);
  if (!prefs->Save(std::to_string(kClient * 10 + 1), traderSet)) return false;
  Screen* s = qmbench::OpenReportsScreen(ReportsViewTypeTaxSchD);
  HGroupManager* manager = GetGroupManager();
  s->pairs = manager && manager->GetGroups() ? manager->GetGroups()->size() : 0;
  g_screen = s;
  state = 1;
  return true;
}

void BM_ReportsScreenAllAccounts(benchmark::State& state) {
  if (!Ready()) {
    qmbench::Refused(state, "no database");
    return;
  }
  const int kind = static_cast<int>(state.range(0));
  Screen& s = *g_screen;
  s.view.SetCurSel(kind);
  BenchList* shown[] = {&s.partI, &s.partI, &s.partI, &s.form4797, &s.form6781};
  double total = 0;
  for (auto _ : state) {
    // Another row first, so that "All" is a change.
    state.PauseTiming();
    Select(s, s.accounts, 1);
    state.ResumeTiming();
    const auto t0 = Clock::now();
    const int result = Select(s, s.accounts, 0);
    const double seconds = Seconds(t0, Clock::now());
    if (result != 0) {
      qmbench::Refused(state, "the build failed");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
  }
  long long bareRows = 0;
  const double bare = qmbench::ReportsBareRead(kClient, bareRows);
  const double mean = total / static_cast<double>(state.iterations());
  int rows = shown[kind]->GetCount();
  if (kind <= ReportsViewTypeTaxSchD) rows += s.partII.GetCount() + s.partIII.GetCount();
  state.counters["list_rows"] = rows;
  state.counters["pairs"] = static_cast<double>(s.pairs);
  state.counters["bare_rows"] = static_cast<double>(bareRows);
  state.counters["bare_read_ms"] = bare * 1000.0;
  state.counters["ratio_to_read"] = mean / bare;
  std::fprintf(stderr, "kind %d: %.0f ms for %d rows of %zu pairs, bare read %.0f ms, ratio %.2f\n", kind,
               mean * 1000.0, rows, s.pairs, bare * 1000.0, mean / bare);
}
BENCHMARK(BM_ReportsScreenAllAccounts)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(3)
    ->UseManualTime();

}  // namespace
