// Speed of the gain/loss reconciliation wizard's refresh over the regrouping
// benchmark's history: 100,000 random buys and sells of 200 symbols in three
// accounts of one client, regrouped by the engine's start-up. One refresh of
// the wizard for the first account over the whole history (its totals with
// the user's 1099 sales, the display values and the seven steps, as after
// every repair tool) is set against the status summary of the same account
// and range alone, the work the wizard cannot do without (the fastest of five
// runs of each). Target: ratio at most 1.3.
#include <benchmark/benchmark.h>

#include "bench/BenchCheck.h"
#include "bench/RegroupHistory.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSelectionManager.h"
#include "model/transactions/InvalidTransFinder.h"
#include "screens/maintenance/CPropReconSchDAcctsPage.h"
#include "screens/maintenance/CPropReconSchDStatusPage.h"
#include "screens/maintenance/CReconSchDPropDlg.h"
#include "screens/status_summary/HStatusSummary.h"

namespace {

using qmbench::Clock;
using qmbench::Seconds;

constexpr int kClient = 27;
constexpr long long kFirstId = 27000001LL;
const std::string kAccount = std::to_string(kClient * 10);
const HDateTime kFrom(2005, 1, 1, 0, 0, 0);
const HDateTime kTo(2011, 12, 31, 23, 59, 59);

bool Ready() {
  static int state = 0;
  if (state != 0) return state > 0;
  state = -1;
  if (!qmbench::StartRegroupedClient(kClient, "recon27", "Recon", kFirstId, "filling the reconciliation bench failed"))
    return false;
  g_nScreensPrecision = 2;
  HSelectionManager::Instance()->Reload();
  // The account's pending checks run once, as when the wizard first opens.
  InvalidTransFinder::Instance(true);
  state = 1;
  return true;
}

// The status summary of the account and range alone; its buys.
double SummaryAlone(int& buys) {
  HDateTime from = kFrom, to = kTo;
  const auto t0 = Clock::now();
  const HStatusSummary summary = ComputeStatusSummary(kAccount, from, to);
  const double seconds = Seconds(t0, Clock::now());
  buys = summary.buyCount;
  return seconds;
}

// Each iteration runs one refresh and then the summary alone; the fastest of
// each is compared, so that a busy machine weighs on both alike.
void BM_ReconWizardRefresh(benchmark::State& state) {
  if (!Ready()) {
    qmbench::Refused(state, "no database");
    return;
  }
  CReconSchDPropDlg sheet;
  sheet.SetAccountId(kAccount);
  sheet.SetRange(kFrom, kTo);
  double best = 1e9, floor = 1e9;
  int buys = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    sheet.RefreshWizard();
    const double seconds = Seconds(t0, Clock::now());
    if (sheet.Summary().notComputed || sheet.Summary().buyCount == 0 ||
        sheet.AccountPage().Row(0) != std::to_string(sheet.Summary().buyCount) ||
        sheet.Value(CReconSchDPropDlg::kTransScreenSales).empty()) {
      qmbench::Refused(state, "the wizard counted no trades");
      return;
    }
    state.SetIterationTime(seconds);
    best = std::min(best, seconds);
    floor = std::min(floor, SummaryAlone(buys));
    if (buys != sheet.Summary().buyCount) {
      qmbench::Refused(state, "the status summary alone counted other trades");
      return;
    }
  }
  state.counters["buys"] = buys;
  state.counters["refresh_ms"] = best * 1000.0;
  state.counters["summary_ms"] = floor * 1000.0;
  state.counters["ratio_to_summary"] = best / floor;
  std::fprintf(stderr, "wizard refresh: %.0f ms, status summary alone %.0f ms (%d buys), ratio %.2f (target 1.3)\n",
               best * 1000.0, floor * 1000.0, buys, best / floor);
}
BENCHMARK(BM_ReconWizardRefresh)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace
