// Speed of the Performance screen's two bar charts over the regrouping
// benchmark's history: 100,000 random buys and sells of 200 symbols in three
// accounts of one client, regrouped by the engine's start-up. View 9 (the
// realized gain/loss by period, from the grouping) and view 10 (sales - buys
// by period, from the selected transactions) are timed for "All" accounts and
// all years, from the selection message until the chart holds its data; view
// 10 is set against the bare GetSelectedTransactions of the same criteria.
// Targets, one core: view 10 at most 1.5 times that read and under 0.5 s;
// view 9 under 0.3 s.
#include <benchmark/benchmark.h>

#include "bench/BenchCheck.h"
#include "bench/ListScreenRig.h"
#include "bench/RegroupHistory.h"

#include <cstdio>

#include "ledgerbase/DBQueryResult.h"
#include "model/transactions/HTransDAO.h"
#include "screens/PageRegistry.h"

namespace {

using qmbench::Arg;
using qmbench::BenchList;
using qmbench::Clock;
using qmbench::Seconds;

constexpr int kClient = 42;
constexpr long long kFirstId = 42000001LL;

struct Screen : qmbench::PerformanceScreenRig {
  BenchList periodValue;
  qmtest::FakeChartControl chart;
};

Screen* g_screen = nullptr;

// The server, the history, the engine started for its client (which
// regroups it) and the page, active, over every account of the client, mode
// 0, all years and periods.
bool Ready() {
  static int state = 0;
  if (state != 0) return state > 0;
  state = -1;
  if (!qmbench::StartRegroupedClient(kClient, "perf42", "Charts", kFirstId, "filling the chart bench failed"))
    return false;
  auto* s = new Screen;
  s->AddList(ctl::kPerfPeriodValueChooser, s->periodValue);
  s->AddTexts({ctl::kPerfChartCaption});
  s->host.AddDrawingControl(ctl::kPerfChart, &s->chart);
  s->periodValue.SetItems(5);
  qmbench::OpenPerformanceScreen(*s, PerfViewTypeGLChartGrp, RangeTypeTaxPeriod);
  g_screen = s;
  state = 1;
  return true;
}

// The mean time of the view's chart, from the selection message until the
// chart holds its data.
double TimeChart(benchmark::State& state, int view) {
  Screen& s = *g_screen;
  s.view.SetCurSel(view);
  double total = 0;
  for (auto _ : state) {
    s.chart.data = HChartData{};
    const auto t0 = Clock::now();
    const int result = s.page->processMessage(PageMsgSelChange, Arg(s.symbols));
    const double seconds = Seconds(t0, Clock::now());
    if (result != 0 || s.chart.data.m_NoData) {
      qmbench::Refused(state, "the chart has no data");
      return 0;
    }
    state.SetIterationTime(seconds);
    total += seconds;
  }
  state.counters["bars"] = static_cast<double>(s.chart.data.m_Values.size());
  return total / static_cast<double>(state.iterations());
}

// The fastest of three bare selections of the criteria's transactions.
double BareSelect(int& rows) {
  HReportCriteria criteria;
  g_screen->page->loadCriteria(criteria);
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    DBQueryResult result;
    const auto t0 = Clock::now();
    HTransDAO().GetSelectedTransactions(criteria, result);
    best = std::min(best, Seconds(t0, Clock::now()));
    rows = result.size();
  }
  return best;
}

void BM_PerformanceRealizedBars(benchmark::State& state) {
  if (!Ready()) {
    qmbench::Refused(state, "no database");
    return;
  }
  const double mean = TimeChart(state, PerfViewTypeGLChartGrp);
  std::fprintf(stderr, "realized bars (view 9): %.0f ms, %zu bars, net %.2f\n", mean * 1000.0,
               g_screen->chart.data.m_Values.size(), g_screen->chart.data.m_NetTotal);
}
BENCHMARK(BM_PerformanceRealizedBars)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_PerformanceSellBuyBars(benchmark::State& state) {
  if (!Ready()) {
    qmbench::Refused(state, "no database");
    return;
  }
  const double mean = TimeChart(state, PerfViewTypeGLChartBS);
  int rows = 0;
  const double bare = BareSelect(rows);
  state.counters["bare_rows"] = rows;
  state.counters["bare_read_ms"] = bare * 1000.0;
  state.counters["ratio_to_read"] = mean / bare;
  std::fprintf(stderr, "sales - buys bars (view 10): %.0f ms, bare selection %.0f ms (%d rows), ratio %.2f\n",
               mean * 1000.0, bare * 1000.0, rows, mean / bare);
}
BENCHMARK(BM_PerformanceSellBuyBars)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
