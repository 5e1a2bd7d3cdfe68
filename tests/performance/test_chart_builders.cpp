// The data of the Performance screen's charts from hand-built rows and
// pairs: pie slices, the sales - buys amounts, the realized pairs a chart
// takes with their totals, and the market-timing series with its markers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "performance/ChartBuilders.h"
#include "performance/ChartData.h"
#include "performance/PerfRealized.h"

namespace {

using platform::COleDateTime;
using Labels = std::vector<std::string>;
using Values = std::vector<double>;

// Returns a raw new item for the caller to take over; Pair hands it to m_Open or m_Close.
HTranItem* Item(int action, double total, const HDateTime& when) {
  auto* item = new HTranItem();
  item->m_ActionType = action;
  // The side is derived from the action, so a test can't build a short sale marked long. Every
  // action but these two, exercises and journal reminders included, gives a long item.
  item->m_Type = (action == TransActionShortSale || action == TransActionBuyToCover) ? TransTypeShort : TransTypeLong;
  item->m_Total = total;
  item->m_TradeDate = when.GetValue();
  return item;
}

// A pair that owns its items.
struct Pair {
  HTaxGroupPair pair{"ACME"};
  // The defaults give an automatic pair opened on January 5 and closed on February 5, 2009, so
  // tests that do not depend on days or group type pass just actions and amounts.
  Pair(int openAction, double open, int closeAction, double close, int groupType = GroupTypeAuto,
       HDateTime openDay = HDateTime(2009, 1, 5, 10, 0, 0), HDateTime closeDay = HDateTime(2009, 2, 5, 15, 0, 0)) {
    pair.m_Open = Item(openAction, open, openDay);
    pair.m_Close = Item(closeAction, close, closeDay);
    pair.m_GroupType = groupType;
  }
};

TEST(ChartBuilders, PieSlicesFollowTheViewAndLeaveOutZeroValues) {
  // The loser fields are left unset, and the expected slices show no "Losses" entry for the three
  // views drawn from these totals.
  chart::WinLossTotals totals;
  totals.winners = 3;
  totals.flat = 2;
  totals.gain = 1250.5;
  totals.investedWinners = 1000;
  totals.investedFlat = 20000;
  struct Case {
    int view;
    double sales, buys;
    Labels labels;
    Values values;
  };
  // The sales and buys arguments feed the PerfViewTypeGLPieBS slices, where sales are labelled
  // gains and buys losses. The other pies pass 0 for both and still get their slices from the
  // totals. Flat comes before gains, and a bar chart view gives no slices.
  const Case cases[] = {
      {PerfViewTypeGLPieGrp, 0, 0, {"Gains : 1,250.50"}, {1250.5}},
      {PerfViewTypeGLPieBS, 1500, 1000, {"Gains : 1,500.00", "Losses : 1,000.00"}, {1500, 1000}},
      {PerfViewTypeInvestedPieGrp, 0, 0, {"Flat : 20,000.00", "Gains : 1,000.00"}, {20000, 1000}},
      {PerfViewTypeTradePieGrp, 0, 0, {"Flat : 2 Trades", "Gains : 3 Trades"}, {2, 3}},
      {PerfViewTypeGLChartGrp, 0, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    Labels labels;
    Values values;
    chart::BuildPieSlices(c.view, totals, c.sales, c.buys, labels, values);
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(values, c.values);
  }
  // Neither gains nor losses: no slice at all.
  Labels labels;
  Values values;
  chart::BuildPieSlices(PerfViewTypeGLPieGrp, chart::WinLossTotals{}, 0, 0, labels, values);
  EXPECT_TRUE(labels.empty());
  EXPECT_TRUE(values.empty());
}

TEST(ChartBuilders, SellBuyRowsNegateBuysAndKeepTheSignOfOtherRows) {
  DBQueryResult rows;
  // Builds a row of nine columns: the date is the second, the position the fifth, the type the
  // sixth and the total the last.
  auto add = [&](const std::string& when, int pos, int type, const std::string& total) {
    rows.addData({"1", when, "ACME", "1", std::to_string(pos), std::to_string(type), "10", "0", total});
  };
  add("2009-03-02 10:00:00", TransPosOpen, TransTypeLong, "1000.00");     // buy
  add("2009-03-20 15:00:00", TransPosClose, TransTypeLong, "1500.00");    // sale
  add("2009-03-20 15:00:00", TransPosOpen, TransTypeShort, "200.00");     // short sale: a sale
  add("2009-03-21 15:00:00", TransPosClose, TransTypeShort, "150.00");    // cover: a buy
  add("2009-03-22 15:00:00", 3, TransTypeLong, "-7.00");                  // neither
  add("2009-03-22 15:00:00", TransPosOpen, 3, "9.00");                    // neither
  add("not a date", TransPosOpen, TransTypeLong, "5.00");                 // left out
  // A row with too few columns must be skipped without adding an amount.
  rows.addData({"short row"});
  chart::DatedAmounts amounts;
  double sales = 0, buys = 0;
  chart::AddSellBuyRows(rows, amounts, sales, buys);
  // Sales are the long close and the short open, 1500 + 200; buys are the long open and the short
  // close, 1000 + 150. The two rows that are neither stay out of both totals.
  EXPECT_DOUBLE_EQ(sales, 1700);
  EXPECT_DOUBLE_EQ(buys, 1150);
  // Eight rows less the one with a bad date and the short one.
  ASSERT_EQ(amounts.size(), 6u);
  double sum = 0;
  for (const auto& [date, amount] : amounts) sum += amount;
  // The rows that are neither buy nor sale count here with their own signs, so the amounts add up
  // to 552 while sales less buys is 550.
  EXPECT_DOUBLE_EQ(sum, -1000 + 1500 + 200 - 150 - 7 + 9);
  // Two trades of one date-time must both be kept; a container with unique dates would lose one of
  // them.
  EXPECT_EQ(amounts.count(COleDateTime(2009, 3, 20, 15, 0, 0)), 2u);
}

// The realized pairs the charts take (the screen's shared filter, here with
// every account, mode and date).
TEST(ChartBuilders, RealizedPairsLeaveOutRemaindersJournalsEventsAndExercises) {
  PerfRealizedFilter all;
  all.mode = ModeTypeAllSymbol;
  all.accounts = PerfAccountMatcher(nullptr, true);
  struct Case {
    const char* name;
    int groupType;
    int closeAction;
    bool realized;
  };
  // Group type and closing action both decide. An automatic pair passes with a sale but not with a
  // journal-out reminder, and an option group passes with a sale but not with an exercise or
  // assignment.
  const Case cases[] = {
      {"automatic sale", GroupTypeAuto, TransActionSale, true},
      {"manual sale", GroupTypeManual, TransActionSale, true},
      {"open only", GroupTypeOpenOnly, TransActionSale, false},
      {"journal-out group", GroupTypeQMManagedJournalOut, TransActionSale, false},
      {"corporate action", GroupTypeQMManagedCA, TransActionSale, false},
      {"automatic, journal-out reminder", GroupTypeAuto, TransActionJournalOutRemind, false},
      {"option group, exercise", GroupTypeQMManagedOption, TransActionExerciseCall, false},
      {"option group, assignment", GroupTypeQMManagedOption, TransActionAssignPut, false},
      {"option group, sale", GroupTypeQMManagedOption, TransActionSale, true},
  };
  for (const Case& c : cases) {
    // Each pair gains 50, so a rejection can't come from a zero result.
    Pair p(TransActionBuy, 100, c.closeAction, 150, c.groupType);
    EXPECT_EQ(PerfRealizedPairPasses(&p.pair, all), c.realized) << c.name;
  }
}

// A short pair gains when it closes below its opening: 800 - 700 = 100, which with the long gain
// of 250 makes 350. The loss is held as a positive 100, so net is 350 - 100 = 250. The invested
// amounts are the opening totals, 1000 + 800 for the winners.
TEST(ChartBuilders, TotalsCountWinnersLosersAndFlatTradesWithTheirOpeningAmounts) {
  Pair win(TransActionBuy, 1000, TransActionSale, 1250);
  Pair lose(TransActionBuy, 500, TransActionSale, 400);
  Pair flat(TransActionBuy, 300, TransActionSale, 300);
  Pair shortWin(TransActionShortSale, 800, TransActionBuyToCover, 700);
  chart::WinLossTotals totals;
  for (Pair* p : {&win, &lose, &flat, &shortWin}) chart::AddToTotals(p->pair, totals);
  EXPECT_EQ(totals.winners, 2);
  EXPECT_EQ(totals.losers, 1);
  EXPECT_EQ(totals.flat, 1);
  EXPECT_DOUBLE_EQ(totals.gain, 350);
  EXPECT_DOUBLE_EQ(totals.loss, 100);
  EXPECT_DOUBLE_EQ(totals.net, 250);
  EXPECT_DOUBLE_EQ(totals.investedWinners, 1800);
  EXPECT_DOUBLE_EQ(totals.investedLosers, 500);
  EXPECT_DOUBLE_EQ(totals.investedFlat, 300);
}

TEST(ChartBuilders, MarketTimingMarkersTakeTheirDaysXPositionAndTheFirstPointOfADay) {
  Pair first(TransActionBuy, 1000, TransActionSale, 1100, GroupTypeAuto, HDateTime(2009, 1, 5, 10, 0, 0),
             HDateTime(2009, 1, 7, 11, 0, 0));
  Pair second(TransActionBuy, 2000, TransActionSale, 2300, GroupTypeAuto, HDateTime(2009, 1, 5, 14, 0, 0),
              HDateTime(2009, 1, 9, 11, 0, 0));
  Pair shortPair(TransActionShortSale, 900, TransActionBuyToCover, 950, GroupTypeAuto,
                 HDateTime(2009, 1, 6, 10, 0, 0), HDateTime(2009, 1, 8, 10, 0, 0));
  // Opened a year before the price history and closed inside it, at the amount it was opened for.
  // It counts as flat, its sale gets a marker and its buy does not.
  Pair early(TransActionBuy, 10, TransActionSale, 10, GroupTypeAuto, HDateTime(2008, 1, 6, 10, 0, 0),
             HDateTime(2009, 1, 8, 12, 0, 0));
  chart::TimingPoints points;
  int winners = 0, losers = 0, flat = 0;
  // The order matters for the buys: first and second both open on January 5, and the pair added
  // first keeps the day with its 1000.
  for (Pair* p : {&first, &second, &shortPair, &early}) chart::AddTimingPoints(p->pair, points, winners, losers, flat);
  EXPECT_EQ(winners, 2);
  EXPECT_EQ(losers, 1);
  EXPECT_EQ(flat, 1);
  EXPECT_EQ(points.buys.size(), 2u);  // 5 January once, and 2008
  EXPECT_EQ(points.shortSales.size(), 1u);
  EXPECT_EQ(points.covers.size(), 1u);
  EXPECT_EQ(points.sales.size(), 3u);

  std::map<COleDateTime, double> history;
  // The history is keyed by midnight while the trades carry hours, so markers have to be matched
  // by day. The prices run from 15 on January 5 to 19 on January 9.
  for (int day = 5; day <= 9; ++day) history[COleDateTime(2009, 1, day, 0, 0, 0)] = 10.0 + day;
  HChartData data;
  std::vector<double> prices;
  chart::BuildMarketTimingSeries(history, points, data, prices);
  EXPECT_EQ(prices, (Values{15, 16, 17, 18, 19}));
  EXPECT_EQ(data.m_XValues, (Values{0, 1, 2, 3, 4}));
  EXPECT_EQ(data.m_BuyX, (Values{0}));
  EXPECT_EQ(data.m_BuyY, (Values{1000}));  // the first pair's amount
  EXPECT_EQ(data.m_SellShortX, (Values{1}));
  EXPECT_EQ(data.m_SaleX, (Values{2, 3, 4}));
  // Markers come out in date order, not in the order the pairs were added: the early pair's sale
  // of 10 on January 8 stands before the second pair's 2300 on January 9.
  EXPECT_EQ(data.m_SaleY, (Values{1100, 10, 2300}));
  EXPECT_EQ(data.m_BuyCoverX, (Values{3}));
  EXPECT_EQ(data.m_BuyCoverY, (Values{950}));
}

}  // namespace
