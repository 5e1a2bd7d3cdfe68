// Speed of the Performance screen's realized gain/loss summary (view 5) and
// unrealized gain/loss list (view 3) over the regrouping benchmark's history:
// 100,000 random buys and sells of 200 symbols in three accounts of one
// client, regrouped by the engine's start-up (about 94,000 pairs). Each view
// is timed for "All" accounts and all years, from the selection message until
// its list holds its rows. The summary reads the period's transactions for
// its 1099 row, so it is set against the bare read of the same criteria
// (HTransDAO::GetSelectedTransactions). Targets, one core: the summary at most
// 2 times that read and under 0.6 s, the unrealized list under 0.1 s. Beside
// the elapsed times the thread's processor time is printed (the embedded
// server runs its statements on the calling thread), which a loaded machine
// does not stretch.
#include <benchmark/benchmark.h>

#include "bench/BenchCheck.h"
#include "bench/ListScreenRig.h"
#include "bench/RegroupHistory.h"

#include <time.h>

#include <algorithm>
#include <cstdio>

#include "ledgerbase/DBQueryResult.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/transactions/HTransDAO.h"
#include "screens/PageRegistry.h"

namespace {

using qmbench::Arg;
using qmbench::BenchList;
using qmbench::Clock;
using qmbench::Seconds;

constexpr int kClient = 43;
constexpr long long kFirstId = 43000001LL;

struct Screen : qmbench::PerformanceScreenRig {
  BenchList summary, unrealized, risk;
};

Screen* g_screen = nullptr;

// The calling thread's processor time in seconds.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The server, the history, the engine started for its client (which
// regroups it) and the page, active, over every account of the client, mode
// 0, all years and periods.
bool Ready() {
  static int state = 0;
  if (state != 0) return state > 0;
  state = -1;
  if (!qmbench::StartRegroupedClient(kClient, "perf43", "PerfLists", kFirstId,
                                     "filling the performance lists bench failed"))
    return false;
  auto* s = new Screen;
  s->AddList(ctl::kPerfSummaryList, s->summary);
  s->AddList(ctl::kPerfUnrealizedList, s->unrealized);
  s->AddList(ctl::kPerfRiskList, s->risk);
  s->AddTexts({ctl::kPerfQuantityTotal, ctl::kPerfCostTotal, ctl::kPerfSalesTotal, ctl::kPerfGainLossTotal,
               ctl::kPerfChangeTotal});
  qmbench::OpenPerformanceScreen(*s, PerfViewTypeGLSummary, 1);
  g_screen = s;
  state = 1;
  return true;
}

// The fastest of three bare reads of the transactions the summary's criteria
// select.
double BareRead(Screen& s, int& rows, double& cpu) {
  HReportCriteria criteria;
  s.page->loadCriteria(criteria);
  double best = 1e9;
  cpu = 1e9;
  for (int i = 0; i < 3; ++i) {
    DBQueryResult result;
    const double c0 = ThreadSeconds();
    const auto t0 = Clock::now();
    HTransDAO().GetSelectedTransactions(criteria, result);
    best = std::min(best, Seconds(t0, Clock::now()));
    cpu = std::min(cpu, ThreadSeconds() - c0);
    rows = result.size();
  }
  return best;
}

// The view built from the selection message until the list holds its rows;
// the mean seconds (and the least processor time of the thread), or a
// negative value when a fill failed.
double TimeView(benchmark::State& state, Screen& s, int view, BenchList& list, double& cpu) {
  s.view.SetCurSel(view);
  double total = 0;
  cpu = 1e9;
  for (auto _ : state) {
    list.Clear();
    const double c0 = ThreadSeconds();
    const auto t0 = Clock::now();
    const int result = s.page->processMessage(PageMsgSelChange, Arg(s.symbols));
    const double seconds = Seconds(t0, Clock::now());
    cpu = std::min(cpu, ThreadSeconds() - c0);
    if (result != 0 || list.GetCount() == 0) return -1;
    state.SetIterationTime(seconds);
    total += seconds;
  }
  return total / static_cast<double>(state.iterations());
}

void BM_PerformanceRealizedSummary(benchmark::State& state) {
  if (!Ready()) {
    qmbench::Refused(state, "no database");
    return;
  }
  Screen& s = *g_screen;
  double cpu = 0;
  const double mean = TimeView(state, s, PerfViewTypeGLSummary, s.summary, cpu);
  if (mean < 0) {
    qmbench::Refused(state, "the fill failed");
    return;
  }
  int rowsRead = 0;
  double bareCpu = 0;
  const double bare = BareRead(s, rowsRead, bareCpu);
  const HTaxGroup* groups = GetGroupManager() ? GetGroupManager()->GetGroups() : nullptr;
  state.counters["pairs"] = groups ? static_cast<double>(groups->size()) : 0.0;
  state.counters["list_rows"] = s.summary.GetCount();
  state.counters["bare_rows"] = rowsRead;
  state.counters["bare_read_ms"] = bare * 1000.0;
  state.counters["ratio_to_read"] = mean / bare;
  state.counters["cpu_ms"] = cpu * 1000.0;
  state.counters["cpu_ratio_to_read"] = cpu / bareCpu;
  std::fprintf(stderr,
               "realized summary: %.0f ms for %d rows of %zu pairs, bare read %.0f ms (%d rows), ratio %.2f; "
               "processor time %.0f ms against %.0f ms, ratio %.2f\n",
               mean * 1000.0, s.summary.GetCount(), groups ? groups->size() : size_t{0}, bare * 1000.0, rowsRead,
               mean / bare, cpu * 1000.0, bareCpu * 1000.0, cpu / bareCpu);
}
BENCHMARK(BM_PerformanceRealizedSummary)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_PerformanceUnrealized(benchmark::State& state) {
  if (!Ready()) {
    qmbench::Refused(state, "no database");
    return;
  }
  Screen& s = *g_screen;
  double cpu = 0;
  const double mean = TimeView(state, s, PerfViewTypeUnreal, s.unrealized, cpu);
  if (mean < 0) {
    qmbench::Refused(state, "the fill failed");
    return;
  }
  state.counters["list_rows"] = s.unrealized.GetCount();
  state.counters["cpu_ms"] = cpu * 1000.0;
  std::fprintf(stderr, "unrealized list: %.1f ms for %d rows, processor time %.1f ms\n", mean * 1000.0,
               s.unrealized.GetCount(), cpu * 1000.0);
}
BENCHMARK(BM_PerformanceUnrealized)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
