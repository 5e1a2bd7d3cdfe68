// The chart views of the Performance screen (views 9 to 15): the data of the
// bar, pie and market-timing charts handed to the chart window, and the
// caption above it.
#include <map>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "import/prices/HWebRequestManager.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/HTransDAO.h"
#include "performance/HPerformanceScreen.h"
#include "performance/PerfRealized.h"

namespace {

// The most days of price history one market-timing download asks for, and
// the fewest whole days of a range it is asked for at all (a week).
constexpr int kTimingHistoryDays = 730;
// The range ends at 23:59:59, so seven calendar days hold only six whole ones: 1 March 00:00:00 to
// 7 March 23:59:59 counts as 6.
constexpr int kTimingLeastDays = 6;

int ChosenIndex(const HDataControl* control) { return control ? control->GetCurSel() : -1; }

// Null marks a view that is not a chart, and refreshChart uses that to leave before it builds
// anything.
const char* ChartTitle(int view) {
  switch (view) {
    case PerfViewTypeGLChartGrp:
      return "Bar Chart (Realized Gain/Loss)";
    case PerfViewTypeGLChartBS:
      return "Bar Chart (Sells - Buys)";
    case PerfViewTypeGLPieGrp:
      return "Pie Chart (Realized Gain/Loss)";
    case PerfViewTypeGLPieBS:
      return "Pie Chart (Sells - Buys)";
    case PerfViewTypeInvestedPieGrp:
      return "Pie Chart ($ Invested Gain/Loss/Flat Returns)";
    case PerfViewTypeTradePieGrp:
      return "Pie Chart (# Trades Gain/Loss/Flat Trades)";
    case PerfViewTypeMarketTiming:
      return "Market Timing - Chart";
    default:
      return nullptr;
  }
}

// Drops the time of day, so a range end of 23:59:59 becomes midnight at the start of the same day.
COleDateTime DayOf(const COleDateTime& date) {
  COleDateTime day;
  day.SetDate(date.GetYear(), date.GetMonth(), date.GetDay());
  return day;
}

}  // namespace

// Builds the chart before the caption, because the gain in the caption is read back from the data
// the builder has just written.
void HPerformanceScreen::refreshChart(HReportCriteria& criteria) {
  const char* title = ChartTitle(criteria.m_View);
  if (!title) return;
  switch (criteria.m_View) {
    case PerfViewTypeGLChartGrp:
      BuildRealizedBarData(criteria);
      break;
    case PerfViewTypeGLChartBS:
      BuildSellBuyBarData(criteria);
      break;
    case PerfViewTypeMarketTiming:
      // No download here: merely selecting the view shows no prices. They are fetched when
      // processPriceUpdate calls the same builder with true.
      refreshMarketTiming(criteria, false);
      break;
    default:
      // Only the four pie views get here, since a view without a title has already returned.
      BuildPieData(criteria);
      break;
  }
  std::string caption = title;
  caption += "\nAccount(s): " + criteria.m_AccountName + "\n" + criteria.m_From.Format("%m/%d/%Y") + " - " +
             criteria.m_To.Format("%m/%d/%Y");
  if (criteria.m_View == PerfViewTypeMarketTiming) {
    caption += "\n(End of Day Data)";
  } else {
    const double net = m_Chart ? m_Chart->GetChartData().m_NetTotal : 0.0;
    caption += "\nGain/(Loss): " + FormatAmount(net, PerfScreenDecimals(), false);
  }
  if (ITextControl* text = TextControl(ctl::kPerfChartCaption)) text->SetText(caption);
}

// Writes straight into the chart's own data through the reference, then redraws. Empty labels and
// values replace the previous chart's data, which is how the builders show a failure. Without a
// chart nothing happens.
void HPerformanceScreen::ShowChart(int kind, double netTotal, const std::vector<std::string>& labels,
                                   const std::vector<double>& values) {
  if (!m_Chart) return;
  HChartData& data = m_Chart->GetChartData();
  data.m_NetTotal = netTotal;
  data.SetChartKind(kind);
  data.SetData(labels, values);
  m_Chart->Redraw();
}

void HPerformanceScreen::BuildPeriodBuckets(const HReportCriteria& criteria, const chart::DatedAmounts& amounts,
                                            std::vector<std::string>& labels, std::vector<double>& sums) {
  // The chart:: prefix selects the free function; without it the name would mean this method.
  chart::BuildPeriodBuckets(ChosenIndex(m_RangeTypeChooser), ChosenIndex(m_PeriodValueChooser), criteria.m_From,
                            criteria.m_To, amounts, labels, sums);
}

PerfRealizedFilter HPerformanceScreen::RealizedPairFilter(const HReportCriteria& criteria) const {
  PerfRealizedFilter filter;
  filter.mode = criteria.m_Mode;
  // Taken from the last loadCriteria call, not from the criteria passed in, so the two agree only
  // when the criteria come from that call.
  filter.chosenSymbol = m_SecurityKey;
  filter.accounts = AccountMatcher();
  filter.window = PerfDateWindow(criteria);
  return filter;
}

bool HPerformanceScreen::collectWinLossTotals(const HReportCriteria& criteria, chart::WinLossTotals& totals) {
  // Reset before the grouping is tested, so a false result leaves zero totals. True with zero
  // totals means that no pair passed the filter.
  totals = chart::WinLossTotals{};
  HGroupManager* manager = GetGroupManager();
  const HTaxGroup* groups = manager ? manager->GetGroups() : nullptr;
  if (!groups) return false;
  const PerfRealizedFilter filter = RealizedPairFilter(criteria);
  for (const auto& entry : *groups)
    if (PerfRealizedPairPasses(entry.second, filter)) chart::AddToTotals(*entry.second, totals);
  return true;
}

// The three counts start from zero, but points is not cleared here, so the caller passes an empty
// one.
void HPerformanceScreen::collectMarketTimingPoints(const HReportCriteria& criteria, int& winners, int& losers,
                                                   int& flat, chart::TimingPoints& points) {
  winners = losers = flat = 0;
  HGroupManager* manager = GetGroupManager();
  const HTaxGroup* groups = manager ? manager->GetGroups() : nullptr;
  if (!groups) return;
  const PerfRealizedFilter filter = RealizedPairFilter(criteria);
  for (const auto& entry : *groups)
    if (PerfRealizedPairPasses(entry.second, filter)) chart::AddTimingPoints(*entry.second, points, winners, losers, flat);
}

void HPerformanceScreen::BuildPieData(const HReportCriteria& criteria) {
  chart::WinLossTotals totals;
  double sales = 0.0, buys = 0.0, net = 0.0;
  // This view compares sales with purchases from the transactions; the other pies sum realized
  // pairs. Sales of 5000 and purchases of 4200 give a net of 800. The inputs a view does not use
  // go to BuildPieSlices as zeros.
  if (criteria.m_View == PerfViewTypeGLPieBS) {
    double commission = 0.0;
    int count = 0;
    if (!compute1099Totals(criteria, sales, buys, commission, count)) return ShowChart(kChartPie, 0.0, {}, {});
    net = sales - buys;
  } else {
    // Without a grouping the pie shows no data rather than the last chart.
    if (!collectWinLossTotals(criteria, totals)) return ShowChart(kChartPie, 0.0, {}, {});
    net = totals.net;
  }
  std::vector<std::string> labels;
  std::vector<double> values;
  chart::BuildPieSlices(criteria.m_View, totals, sales, buys, labels, values);
  ShowChart(kChartPie, net, labels, values);
}

bool HPerformanceScreen::BuildSellBuyBarData(const HReportCriteria& criteria) {
  HTransDAO store;
  DBQueryResult rows;
  if (!store.GetSelectedTransactions(criteria, rows)) {
    // A failed query shows no data rather than the last chart.
    ShowChart(kChartBar, 0.0, {}, {});
    return false;
  }
  chart::DatedAmounts amounts;
  double sales = 0.0, buys = 0.0;
  chart::AddSellBuyRows(rows, amounts, sales, buys);
  std::vector<std::string> labels;
  std::vector<double> values;
  // Without rows the labels and values stay empty, so the chart gets no data and a net total of 0.
  if (rows.size() > 0) BuildPeriodBuckets(criteria, amounts, labels, values);
  ShowChart(kChartBar, sales - buys, labels, values);
  return true;
}

void HPerformanceScreen::BuildRealizedBarData(const HReportCriteria& criteria) {
  HGroupManager* manager = GetGroupManager();
  const HTaxGroup* groups = manager ? manager->GetGroups() : nullptr;
  if (!groups) return ShowChart(kChartBar, 0.0, {}, {});
  chart::DatedAmounts amounts;
  double net = 0.0;
  int kept = 0;
  const PerfRealizedFilter filter = RealizedPairFilter(criteria);
  for (const auto& entry : *groups) {
    const HTaxGroupPair* pair = entry.second;
    // The filter runs before the pair and its closing trade are dereferenced below, so this test
    // must stay ahead of them.
    if (!PerfRealizedPairPasses(pair, filter)) continue;
    const double gain = chart::PairGainLoss(*pair);
    // The gain is dated by the closing trade, the same date the filter's window applies to.
    amounts.emplace(HDateTimeToOleDate(pair->m_Close->m_TradeDate), gain);
    net += gain;
    ++kept;
  }
  std::vector<std::string> labels;
  std::vector<double> values;
  // Tests the number of pairs and not the net, because gains can cancel out: +200 and -200 give a
  // net of 0 but still have bars to draw.
  if (kept > 0) BuildPeriodBuckets(criteria, amounts, labels, values);
  ShowChart(kChartBar, net, labels, values);
}

// Fetches prices only if all the conditions below hold, then builds the series either way, so an
// empty history replaces the chart shown before.
void HPerformanceScreen::refreshMarketTiming(const HReportCriteria& criteria, bool download) {
  std::vector<std::string> labels;
  std::vector<double> prices;
  std::map<COleDateTime, double> history;
  chart::TimingPoints points;
  COleDateTime from = criteria.m_From;
  COleDateTime to = DayOf(criteria.m_To);
  const int wholeDays = chart::SpanDays(criteria.m_From, criteria.m_To);
  HChartData scratch;
  // Without a chart window the results go into a local object, which spares the steps below a null
  // test.
  HChartData& data = m_Chart ? m_Chart->GetChartData() : scratch;

  if (download && !criteria.m_Symbol.empty() && wholeDays >= kTimingLeastDays && from.IsValid() && to.IsValid()) {
    // The markers use the full criteria range, not the shortened one worked out below.
    collectMarketTimingPoints(criteria, data.m_Winners, data.m_Losers, data.m_Flat, points);
    // Keeps the end and moves the start: a range from 2020 to 31 December 2024 is cut to begin on
    // 1 January 2023, 730 days earlier. DayOf then takes off the 23:59:59 that came with the end.
    if (wholeDays > kTimingHistoryDays) {
      from = criteria.m_To;
      from.AddDays(-kTimingHistoryDays);
      from = DayOf(from);
    }
    std::string symbol = criteria.m_Symbol;
    HWebRequestManager* source = HWebRequestManager::Instance();
    // A declined notice or a failed download leaves no prices: the chart
    // shows its hint.
    if (!source->DownloadHistoricalPrices(&symbol, &from, &to, &history)) history.clear();
  }
  chart::BuildMarketTimingSeries(history, points, data, prices);
  // Must follow the series, since it needs the final number of prices. It is given the shortened
  // start, not the one in the criteria.
  chart::BuildMarketTimingLabels(labels, prices.size(), from, to);
  data.SetData(labels, prices);
  data.SetChartKind(kChartMarketTiming);
  if (m_Chart) m_Chart->Redraw();
}
