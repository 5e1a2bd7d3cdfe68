#pragma once
#include "screens/framework/ControlIds.h"

// The ids of the Performance screen's controls, shared by its view and its
// model (HPerformanceScreen). The account chooser is ctl::kAccountChooser.
namespace ctl {

// Selectors.
constexpr int kPerfSecurityList = 1012;
constexpr int kPerfSecurityTypeChooser = 1121;
constexpr int kPerfModeChooser = 1218;
constexpr int kPerfViewChooser = 1220;
constexpr int kPerfRangeTypeChooser = 1224;
constexpr int kPerfYearChooser = 1229;
constexpr int kPerfPeriodChooser = 1232;
constexpr int kPerfPeriodValueChooser = 1238;
constexpr int kPerfFromDate = 1225;
constexpr int kPerfToDate = 1226;

// The lists and the chart, by the views they show.
constexpr int kPerfUnrealizedList = 1051;   // view 3
constexpr int kPerfRiskList = 1483;         // views 0 and 1
constexpr int kPerfOptionsList = 1493;      // views 4 and 7
constexpr int kPerfRoiList = 1488;          // view 2
constexpr int kPerfSummaryList = 1316;      // view 5
constexpr int kPerfDetailsList = 1494;      // views 6 and 8
constexpr int kPerfChart = 1113;            // views 9 to 15
constexpr int kPerfChartCaption = 1421;     // the chart's title, accounts, range and net amount

// The realized details' totals.
constexpr int kPerfCostTotal = 1241;        // "Cost"
constexpr int kPerfGainLossTotal = 1242;    // "GAIN/LOSS"
constexpr int kPerfSalesTotal = 1243;       // "Sells"

// The unrealized list's totals besides cost, market value (1243) and
// gain/loss.
constexpr int kPerfQuantityTotal = 1240;
constexpr int kPerfChangeTotal = 1244;
// Beside them: how many lots without a market price the totals leave out
// ("excludes 2 unpriced"; empty when none).
constexpr int kPerfUnpricedNote = 1247;
// The risk monitor's totals.
constexpr int kPerfRiskGainTotal = 1492;
constexpr int kPerfRiskTotal = 1487;
constexpr int kPerfRiskShare = 1485;        // "(n% of Portfolio)"
// The options views' stock gain/loss and combined gain/loss.
constexpr int kPerfStockGainTotal = 1955;
constexpr int kPerfStockOptionGainTotal = 1845;

}  // namespace ctl
