/*
 * Turns matched open/close pairs and transaction rows into the data behind the performance charts.
 * AddToTotals and AddTimingPoints are called once per pair and add to what the caller passes in,
 * so the caller must start from cleared totals, counters and point sets. BuildPieSlices and
 * BuildMarketTimingSeries then convert the collected results into slices and plotted series.
 * AddSellBuyRows works from query rows instead, giving signed dated amounts plus separate sales
 * and buys sums.
 */
#include "performance/ChartBuilders.h"

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "performance/ChartData.h"
#include "performance/PerfRealized.h"

namespace chart {

namespace {

// An item's total as the lists show it.
double TotalOf(const HTranItem* item) { return item ? PerfShownAmount(item->m_Total) : 0.0; }

// Drops the time of day, so that trades are keyed by calendar day for the lookup in
// BuildMarketTimingSeries.
COleDateTime DayOf(PackedTime date) {
  const HDateTime value(date);
  COleDateTime day;
  day.SetDate(value.GetYear(), value.GetMonth(), value.GetDay());
  return day;
}

// Columns of a selected-transactions row.
enum { kColDate = 1, kColPosition = 4, kColType = 5, kColTotal = 8, kColumnCount = 9 };

}  // namespace

double PairGainLoss(const HTaxGroupPair& pair) { return PerfPairGainLoss(pair); }

void AddToTotals(const HTaxGroupPair& pair, WinLossTotals& totals) {
  const double invested = TotalOf(pair.m_Open);
  const double gainLoss = PairGainLoss(pair);
  totals.net += gainLoss;
  if (gainLoss > 0) {
    ++totals.winners;
    totals.gain += gainLoss;
    totals.investedWinners += invested;
  } else if (gainLoss < 0) {
    ++totals.losers;
    // Losses are kept as a positive sum: a pair at -40 raises loss by 40 while net falls by 40.
    // The pie can then use the value as a slice size.
    totals.loss -= gainLoss;
    totals.investedLosers += invested;
  } else {
    ++totals.flat;
    totals.investedFlat += invested;
  }
}

void BuildPieSlices(int view, const WinLossTotals& totals, double sales, double buys,
                    std::vector<std::string>& labels, std::vector<double>& values) {
  auto amount = [&](const char* word, double value) {
    // An empty slice is left out with its label, so both vectors stay in step and may end up
    // empty.
    if (value == 0) return;
    labels.push_back(std::string(word) + FormatAmount(value, 2, false));
    values.push_back(value);
  };
  auto trades = [&](const char* word, int count) {
    if (count == 0) return;
    labels.push_back(std::string(word) + IntToStr(count, true) + " Trades");
    values.push_back(count);
  };
  switch (view) {
    case PerfViewTypeGLPieGrp:
      amount("Gains : ", totals.gain);
      amount("Losses : ", totals.loss);
      break;
    // The one view that reads the sales and buys arguments; the others use totals.
    case PerfViewTypeGLPieBS:
      amount("Gains : ", sales);
      amount("Losses : ", buys);
      break;
    case PerfViewTypeInvestedPieGrp:
      amount("Flat : ", totals.investedFlat);
      amount("Gains : ", totals.investedWinners);
      amount("Losses : ", totals.investedLosers);
      break;
    case PerfViewTypeTradePieGrp:
      trades("Flat : ", totals.flat);
      trades("Gains : ", totals.winners);
      trades("Losses : ", totals.losers);
      break;
    default:
      break;
  }
}

void AddSellBuyRows(const DBQueryResult& rows, DatedAmounts& amounts, double& sales, double& buys) {
  for (const HRow& row : rows) {
    // Guards the column indexes used below, the highest of which is 8.
    if (row.size() < kColumnCount) continue;
    COleDateTime date;
    if (!date.ParseDateTime(row[kColDate]) || !date.IsValid()) continue;
    double amount = PerfShownAmount(StrToDouble(row[kColTotal]));
    const int type = StrToInt(row[kColType]);
    const int position = StrToInt(row[kColPosition]);
    const bool longSide = type == TransTypeLong, shortSide = type == TransTypeShort;
    // Opening a long or closing a short is a purchase and is recorded as negative: a buy of 500
    // and a sale of 650 leave 150 in a bucket that holds both. Other combinations keep their sign
    // and enter neither sum.
    if ((longSide && position == TransPosOpen) || (shortSide && position == TransPosClose)) {
      buys += amount;
      amount = -amount;
    } else if ((longSide && position == TransPosClose) || (shortSide && position == TransPosOpen)) {
      sales += amount;
    }
    // The hint makes insertion cheap when rows arrive in date order; rows in another order are
    // still sorted correctly.
    amounts.emplace_hint(amounts.end(), date, amount);
  }
}

void AddTimingPoints(const HTaxGroupPair& pair, TimingPoints& points, int& winners, int& losers, int& flat) {
  // Either side of a pair may be null and then adds no point, but the pair is still counted as
  // winner, loser or flat below.
  if (pair.m_Open) {
    const HTimingPoint point{DayOf(pair.m_Open->m_TradeDate), pair.m_Open->m_Total};
    if (pair.m_Open->m_ActionType == TransActionShortSale)
      points.shortSales.insert(point);
    else
      points.buys.insert(point);
  }
  if (pair.m_Close) {
    const HTimingPoint point{DayOf(pair.m_Close->m_TradeDate), pair.m_Close->m_Total};
    if (pair.m_Close->m_ActionType == TransActionBuyToCover)
      points.covers.insert(point);
    else
      points.sales.insert(point);
  }
  const double gainLoss = PairGainLoss(pair);
  if (gainLoss > 0)
    ++winners;
  else if (gainLoss < 0)
    ++losers;
  else
    ++flat;
}

void BuildMarketTimingSeries(const std::map<COleDateTime, double>& history, const TimingPoints& points,
                             HChartData& data, std::vector<double>& prices) {
  std::vector<double> xValues;
  std::vector<double> buyX, buyY, saleX, saleY, coverX, coverY, shortX, shortY;
  prices.clear();
  auto mark = [](const std::set<HTimingPoint>& set, const COleDateTime& day, double x, std::vector<double>& xs,
                 std::vector<double>& ys) {
    // Searches with an amount of 0.0 and reads the real one from the hit, so it relies on points
    // being ordered by date alone.
    const auto found = set.find(HTimingPoint{day, 0.0});
    if (found == set.end()) return;
    xs.push_back(x);
    ys.push_back(found->m_Amount);
  };
  // The x value is the position in the price history, not a date: a buy on the second day gives
  // buyX the value 1. Trades on days without a price are not plotted.
  double x = 0;
  for (const auto& [day, price] : history) {
    prices.push_back(price);
    xValues.push_back(x);
    mark(points.buys, day, x, buyX, buyY);
    mark(points.sales, day, x, saleX, saleY);
    mark(points.covers, day, x, coverX, coverY);
    mark(points.shortSales, day, x, shortX, shortY);
    x += 1;
  }
  data.SetMarketTimingData(xValues, buyX, buyY, saleX, saleY, coverX, coverY, shortX, shortY);
}

std::string ScoreText(int winners, int losers, int flat) {
  // Converting the first operand makes the whole sum a double, so large counts cannot overflow an
  // int.
  const double trades = static_cast<double>(winners) + losers + flat;
  if (trades <= 0) return "0";
  // Flat trades count in the divisor: 2 winners, 1 loser and 1 flat score 50, while without the
  // flat one the value is 66.7.
  return FormatNumber(RoundTo(100.0 * winners / trades, 1), false, 1, true);
}

}  // namespace chart
