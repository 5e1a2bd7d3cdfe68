// The Performance screen's print hand-off: message 15 fills the print job's
// view data model with what the screen shows (the visible list's rows and its
// totals texts, or a chart's symbol and net amount) and lays out its pages;
// message 6 prints the device's current page.
#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "performance/HPerfPrinter.h"
#include "performance/HPerformanceScreen.h"
#include "platform/PrintDevice.h"
#include "screens/HViewDataModel.h"

namespace {

int CurSel(const HDataControl* control) { return control ? control->GetCurSel() : -1; }

}  // namespace

const char* const HPerformanceScreen::kSeveralSymbols = "Several";

HDataControl* HPerformanceScreen::PrintedList(int viewType) const {
  switch (viewType) {
    case PerfViewTypeOpenRisk:
    case PerfViewTypeWatchRisk: return m_RiskList;
    case PerfViewTypeOptionsROI: return m_RoiList;
    case PerfViewTypeUnreal: return m_UnrealizedList;
    case PerfViewTypeOptionRisk:
    case PerfViewTypeOptionGLSummary: return m_OptionsList;
    case PerfViewTypeGLSummary: return m_SummaryList;
    case PerfViewTypeGLDetails:
    case PerfViewTypeOptionGLDetails: return m_DetailsList;
    default: return nullptr;
  }
}

std::vector<int> HPerformanceScreen::PrintedTotals(int viewType, int mode) {
  switch (viewType) {
    case PerfViewTypeOpenRisk:
    case PerfViewTypeWatchRisk: return {ctl::kPerfRiskGainTotal, ctl::kPerfRiskTotal, ctl::kPerfRiskShare};
    case PerfViewTypeUnreal:
      if (mode == ModeTypeBySymbol)
        return {ctl::kPerfQuantityTotal, ctl::kPerfCostTotal, ctl::kPerfSalesTotal, ctl::kPerfGainLossTotal,
                ctl::kPerfChangeTotal};
      return {ctl::kPerfCostTotal, ctl::kPerfSalesTotal, ctl::kPerfGainLossTotal, ctl::kPerfChangeTotal};
    case PerfViewTypeOptionRisk:
    case PerfViewTypeOptionGLSummary:
    case PerfViewTypeGLDetails:
    case PerfViewTypeOptionGLDetails:
      return {ctl::kPerfCostTotal, ctl::kPerfSalesTotal, ctl::kPerfStockGainTotal, ctl::kPerfGainLossTotal,
              ctl::kPerfStockOptionGainTotal};
    default: return {};
  }
}

int HPerformanceScreen::processPreparePrint(platform::PrintDevice* device) {
  SetOp(kOpPreparePrint);
  if (!device) return 1;
  auto* source = dynamic_cast<HViewDataModel*>(device->GetPrintModel());
  if (!source) return 1;
  device->SetPrintModel(source);
  const int mode = CurSel(m_ModeChooser);
  const int view = CurSel(m_ViewChooser);
  // What the screen shows now, and only that: a source prepared again is
  // filled afresh.
  source->rows.clear();
  source->texts.clear();
  // The heading names the range the screen shows, read as its builders read it.
  HReportCriteria criteria;
  loadCriteria(criteria);
  if (criteria.m_From.IsValid() && criteria.m_To.IsValid())
    source->header.period = criteria.m_From.Format(std::string("%B %d, %Y")) + " - " +
                            criteria.m_To.Format(std::string("%B %d, %Y"));
  if (HPerfPrinter::IsChartView(view)) {
    std::string symbol = kSeveralSymbols;
    if (mode == ModeTypeBySymbol) {
      symbol.clear();
      if (m_SecurityList && m_SecurityList->GetCurSel() >= 0)
        m_SecurityList->GetItemText(m_SecurityList->GetCurSel(), symbol);
    }
    source->texts.push_back(symbol);
    // The net amount always with cents, whatever the screen's precision.
    source->texts.push_back(FormatAmount(m_Chart ? m_Chart->GetChartData().m_NetTotal : 0.0, 2, false));
    return 0;
  }
  if (HDataControl* list = PrintedList(view)) list->CopyRows(source->rows);
  for (int id : PrintedTotals(view, mode)) {
    ITextControl* text = TextControl(id);
    source->texts.push_back(text ? text->GetText() : std::string());
  }
  HPerfPrinter printer;
  return printer.PreparePages(device);
}

int HPerformanceScreen::processPrint(platform::PrintDevice* device) {
  SetOp(kOpPrint);
  HPerfPrinter printer;
  const int mode = CurSel(m_ModeChooser);
  const int view = CurSel(m_ViewChooser);
  if (HPerfPrinter::IsChartView(view)) return printer.PrintChart(device, mode, view, m_Chart);
  return printer.PrintList(device, mode, view);
}
