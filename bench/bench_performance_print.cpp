// Speed of preparing the Performance screen's realized gain/loss details
// (view 6) for printing, over the regrouping benchmark's history (100,000
// random buys and sells of 200 symbols in three accounts, about 94,000
// pairs): message 15 copies the list's rows into the print job's data and
// lays out its pages. It is set against a plain copy of the list's table.
// Target, one core: at most 1.5 times that copy and under 0.3 s.
#include <benchmark/benchmark.h>

#include "bench/BenchCheck.h"
#include "bench/ListScreenRig.h"
#include "bench/RegroupHistory.h"

#include <algorithm>
#include <cstdio>

#include "screens/HViewDataModel.h"
#include "screens/PageRegistry.h"

namespace {

using qmbench::Arg;
using qmbench::BenchList;
using qmbench::Clock;
using qmbench::Seconds;

constexpr int kClient = 44;
constexpr long long kFirstId = 44000001LL;

struct Screen : qmbench::PerformanceScreenRig {
  BenchList details;
};

Screen* g_screen = nullptr;

// The history regrouped and the page active over every account, view 6,
// mode 0, all years and periods, its details list filled.
bool Ready() {
  static int state = 0;
  if (state != 0) return state > 0;
  state = -1;
  if (!qmbench::StartRegroupedClient(kClient, "perf44", "Print", kFirstId, "filling the print bench failed"))
    return false;
  auto* s = new Screen;
  s->AddList(ctl::kPerfDetailsList, s->details);
  s->AddTexts({ctl::kPerfCostTotal, ctl::kPerfSalesTotal, ctl::kPerfGainLossTotal, ctl::kPerfStockGainTotal,
               ctl::kPerfStockOptionGainTotal});
  qmbench::OpenPerformanceScreen(*s, PerfViewTypeGLDetails, 1);
  s->page->processMessage(PageMsgSelChange, Arg(s->symbols));
  g_screen = s;
  state = s->details.GetCount() > 0 ? 1 : -1;
  return state > 0;
}

// The fastest of three plain copies of the list's table.
double PlainCopy(size_t& rows) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = Clock::now();
    const HTable copy = *g_screen->details.GetTable();
    best = std::min(best, Seconds(t0, Clock::now()));
    rows = copy.size();
  }
  return best;
}

void BM_PerformancePrintPrepare(benchmark::State& state) {
  if (!Ready()) {
    qmbench::Refused(state, "no database");
    return;
  }
  Screen& s = *g_screen;
  double total = 0;
  int pages = 0;
  size_t printed = 0;
  for (auto _ : state) {
    HViewDataModel source;
    qmbench::QuietPrintDevice device(1);
    device.SetPrintModel(&source);
    const auto t0 = Clock::now();
    const int result = s.page->processMessage(PageMsgPreparePrint, reinterpret_cast<std::intptr_t>(&device));
    const double seconds = Seconds(t0, Clock::now());
    if (result != 0) {
      qmbench::Refused(state, "the prepare pass failed");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
    pages = source.GetPageCount();
    printed = source.rows.size();
  }
  size_t copied = 0;
  const double copy = PlainCopy(copied);
  const double mean = total / static_cast<double>(state.iterations());
  state.counters["rows"] = static_cast<double>(printed);
  state.counters["pages"] = pages;
  state.counters["copy_ms"] = copy * 1000.0;
  state.counters["ratio_to_copy"] = mean / copy;
  std::fprintf(stderr, "print prepare: %.1f ms for %zu rows on %d pages, plain copy %.1f ms (%zu rows), ratio %.2f\n",
               mean * 1000.0, printed, pages, copy * 1000.0, copied, mean / copy);
}
BENCHMARK(BM_PerformancePrintPrepare)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace
