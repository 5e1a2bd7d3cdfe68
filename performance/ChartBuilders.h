#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "performance/ChartBuckets.h"

class DBQueryResult;
class HChartData;
class HTaxGroupPair;

// The data of the Performance screen's charts, computed without a window:
// pie slices, the amounts of the bar charts, the totals of the realized pairs
// and the points of the market-timing chart. The screen model
// (HPerformanceScreen_Charts.cpp) feeds them from the store and the grouping
// and hands the results to the chart window's data (HChartData).
namespace chart {

// The totals of the realized pairs a chart takes.
struct WinLossTotals {
  int winners = 0;
  int losers = 0;
  int flat = 0;
  double net = 0.0;             // the gain/loss of all pairs
  double gain = 0.0;            // of the winning pairs
  double loss = 0.0;            // of the losing pairs, as a positive amount
  double investedWinners = 0.0; // opening totals of the winning pairs
  double investedLosers = 0.0;
  double investedFlat = 0.0;
};

// The gain/loss of a pair: closing total minus opening total, the other way
// round for a short sale; a missing item counts as 0.
double PairGainLoss(const HTaxGroupPair& pair);
// Counts the pair as a winner (gain/loss > 0), a loser (< 0) or flat and adds
// it to the sums; the invested amount is its opening total.
void AddToTotals(const HTaxGroupPair& pair, WinLossTotals& totals);

// The pie views: 11 realized gain/loss, 12 sales - buys, 13 amounts invested,
// 14 numbers of trades. Slices whose value is 0 are left out; labels begin
// with "Gains : ", "Losses : " or "Flat : ". Other views give nothing.
void BuildPieSlices(int view, const WinLossTotals& totals, double sales, double buys,
                    std::vector<std::string>& labels, std::vector<double>& values);

// The rows of HTransDAO::GetSelectedTransactions as dated amounts of the
// sales - buys bars: a buy (long opening, short closing) adds its total to
// buys and its negation to the amounts; a sale (long closing, short opening)
// adds its total to sales and to the amounts; any other row adds its total,
// with its sign, to the amounts only. Rows whose trade date cannot be read
// are left out.
void AddSellBuyRows(const DBQueryResult& rows, DatedAmounts& amounts, double& sales, double& buys);

// One marker of the market-timing chart: a calendar day and a trade's total.
// Sets of them hold one point per day; the first one inserted stays.
struct HTimingPoint {
  COleDateTime m_Day;
  double m_Amount = 0.0;
  bool operator<(const HTimingPoint& other) const { return m_Day < other.m_Day; }
};

struct TimingPoints {
  std::set<HTimingPoint> buys;
  std::set<HTimingPoint> sales;
  std::set<HTimingPoint> covers;
  std::set<HTimingPoint> shortSales;
};

// The pair's two markers: the opening one a short sale or a buy, the closing
// one a cover or a sale, by the items' actions; and the pair counted as a
// winner, loser or flat trade.
void AddTimingPoints(const HTaxGroupPair& pair, TimingPoints& points, int& winners, int& losers, int& flat);

// The market-timing series of a price history (one price per day, in day
// order): x positions 0, 1, 2 ... and, for every day a set holds a point, the
// day's x position and the point's amount in that set's marker vectors.
// Written into the chart data with SetMarketTimingData; prices returned.
void BuildMarketTimingSeries(const std::map<COleDateTime, double>& history, const TimingPoints& points,
                             HChartData& data, std::vector<double>& prices);

// The score of the market-timing chart: winners as a percentage of all
// trades, rounded to one decimal, trailing zeros dropped ("75", "66.7"); "0"
// when there are no trades.
std::string ScoreText(int winners, int losers, int flat);

}  // namespace chart
