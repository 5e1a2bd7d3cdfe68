// Speed of preparing the Performance screen's realized gain/loss details
// (view 6) for printing, over the regrouping benchmark's history (100,000
// random buys and sells of 200 symbols in three accounts, about 94,000
// pairs): message 15 copies the list's rows into the print job's data and
// lays out its pages. It is set against a plain copy of the list's table.
// Target, one core: at most 1.5 times that copy and under 0.3 s.
#include <benchmark/benchmark.h>

#include "bench/BenchControls.h"
#include "bench/RegroupHistory.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "core/EnumTypes.h"
#include "model/accounts/CClientPreferences.h"
#include "performance/HPerformanceScreen.h"
#include "platform/PrintDevice.h"
#include "screens/HViewDataModel.h"
#include "screens/PageRegistry.h"

namespace {

using qmbench::Arg;
using qmbench::BenchHost;
using qmbench::BenchList;
using qmbench::Clock;
using qmbench::Seconds;

constexpr int kClient = 44;
constexpr long long kFirstId = 44000001LL;

class BenchText : public ITextControl {
 public:
  std::string GetText() const override { return text; }
  void SetText(const std::string& value) override { text = value; }
  std::string text;
};

// A landscape Letter page at 600 dpi that draws nothing.
class BenchPrintDevice : public platform::PrintDevice {
 public:
  bool TextOut(int, int, const std::string&) override { return true; }
  bool DrawText(int, int, int, int, const std::string&) override { return true; }
  bool SelectFont(int) override { return true; }
  bool SetAlignment(int) override { return true; }
  int GetLogPixelsX() const override { return 600; }
  int GetLogPixelsY() const override { return 600; }
  int GetPhysicalWidth() const override { return 6600; }
  int GetPhysicalHeight() const override { return 5100; }
  void DrawLine(int, int, int, int) override {}
  int GetCurrentPage() const override { return 1; }
  int GetPageCount() const override { return m_model && m_model->GetPageCount() > 0 ? m_model->GetPageCount() : 1; }
  platform::PageCountModel* GetPrintModel() const override { return m_model; }
  void SetPrintModel(platform::PageCountModel* model) override { m_model = model; }
  void SetOrientation(int) override {}
  int GetOrientation() const override { return platform::kPrintLandscape; }
  void RestoreFont() override {}

 private:
  platform::PageCountModel* m_model = nullptr;
};

struct Screen {
  BenchHost host;
  BenchList accounts, types, symbols, details, mode, view, rangeType, year, period;
  std::unique_ptr<HPerformanceScreen> page;
};

Screen* g_screen = nullptr;

// The history regrouped and the page active over every account, view 6,
// mode 0, all years and periods, its details list filled.
bool Ready() {
  static int state = 0;
  if (state != 0) return state > 0;
  state = -1;
  if (!qmbench::StartWithRegroupClient(kClient, "perf44", "Print", kFirstId, "filling the print bench failed"))
    return false;
  if (!qmbench::StartEngineTimed("perf44")) return false;
  g_nScreensPrecision = 2;
  auto* s = new Screen;
  const std::pair<int, BenchList*> controls[] = {
      {ctl::kAccountChooser, &s->accounts},        {ctl::kPerfSecurityTypeChooser, &s->types},
      {ctl::kPerfSecurityList, &s->symbols},       {ctl::kPerfDetailsList, &s->details},
      {ctl::kPerfModeChooser, &s->mode},           {ctl::kPerfViewChooser, &s->view},
      {ctl::kPerfRangeTypeChooser, &s->rangeType}, {ctl::kPerfYearChooser, &s->year},
      {ctl::kPerfPeriodChooser, &s->period}};
  for (const auto& [id, control] : controls) s->host.AddDataControl(id, control);
  for (int id : {ctl::kPerfCostTotal, ctl::kPerfSalesTotal, ctl::kPerfGainLossTotal, ctl::kPerfStockGainTotal,
                 ctl::kPerfStockOptionGainTotal})
    s->host.AddTextControl(id, new BenchText);
  s->mode.SetItems(12);
  s->view.SetItems(16);
  s->rangeType.SetItems(3);
  s->year.SetItems(12);
  s->period.SetItems(9);
  s->mode.SetCurSel(ModeTypeAllSymbol);
  s->view.SetCurSel(PerfViewTypeGLDetails);
  s->rangeType.SetCurSel(1);
  s->year.SetCurSel(0);
  s->period.SetCurSel(0);
  s->page = std::make_unique<HPerformanceScreen>();
  s->host.SetPage(s->page.get());
  s->page->attach(&s->host);
  s->page->processMessage(PageMsgActivatePage, 0);
  s->accounts.SetCurSel(0);  // "All"
  s->page->processMessage(PageMsgSelChange, Arg(s->accounts));
  s->types.SetCurSel(0);
  s->page->processMessage(PageMsgSelChange, Arg(s->types));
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
    state.SkipWithError("no database");
    return;
  }
  Screen& s = *g_screen;
  double total = 0;
  int pages = 0;
  size_t printed = 0;
  for (auto _ : state) {
    HViewDataModel source;
    BenchPrintDevice device;
    device.SetPrintModel(&source);
    const auto t0 = Clock::now();
    const int result = s.page->processMessage(PageMsgPreparePrint, reinterpret_cast<std::intptr_t>(&device));
    const double seconds = Seconds(t0, Clock::now());
    if (result != 0) {
      state.SkipWithError("the prepare pass failed");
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
