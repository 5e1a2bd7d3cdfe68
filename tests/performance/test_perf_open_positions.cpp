// The Performance screen's open-position lists: the unrealized gain/loss of
// the open lots, the risk monitors of the tracked positions and the options'
// return on investment.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "model/accounts/HSymbolCache.h"
#include "model/accounts/HTrackedPositions.h"
#include "tests/performance/PerfListsFixture.h"

namespace {

using perftest::PerfListsTest;
using Strings = std::vector<std::string>;

class PerfOpenPositions : public PerfListsTest {
 protected:
  // A tracked position of account 1 on 01/15/2024 (state 0 watched, 1 open).
  static std::string Position(const std::string& symbol, int side, int state, double size, double entry,
                              double stop, double goal, const std::string& transId = "") {
    HPerfRow row;
    row.Set(HPerfRow::kPosDate, "01/15/2024 10:00:00");
    row.Set(HPerfRow::kSymName, symbol);
    row.Set(HPerfRow::kAcctId, "1");
    row.Set(HPerfRow::kPosType, std::to_string(side));
    row.Set(HPerfRow::kPosOcm, std::to_string(state));
    row.Set(HPerfRow::kPosEntryPrice, FormatNumber(entry, false, 6, true));
    row.Set(HPerfRow::kPosEntryLoss, FormatNumber(stop, false, 6, true));
    row.Set(HPerfRow::kPosCurrStop, FormatNumber(stop, false, 6, true));
    row.Set(HPerfRow::kPosPriceGoal, FormatNumber(goal, false, 6, true));
    row.Set(HPerfRow::kPosSize, FormatNumber(size, false, 6, true));
    row.Set(HPerfRow::kTransId, transId);
    HPositionDAO positions;
    EXPECT_TRUE(positions.InsertPosition(row)) << symbol;
    return row.Get(HPerfRow::kPosId);
  }
};

// Cells 3 to 10 of an unrealized row: quantity, opening price, cost, price,
// value, gain/loss, change and risk multiple.
Strings Figures(const HRow& row) { return Strings(row.begin() + 3, row.begin() + 11); }

TEST_F(PerfOpenPositions, LongAndShortLotsAreValuedAtTheCachedPrice) {
  ASSERT_TRUE(Symbol("LNG", SecurityTypeStock, 12.0, "", 0.0, "Long one"));
  ASSERT_TRUE(Symbol("SHT", SecurityTypeStock, 12.0));
  ASSERT_TRUE(AccountRisk(1, 10000, 2));  // a maximum position risk of 200
  const std::string buy = Trade("LNG", TransActionBuy, 100, 10, "2024-01-05");
  Trade("SHT", TransActionShortSale, 100, 10, "2024-01-06");
  Start();
  Show(PerfViewTypeUnreal);

  const std::vector<HRow> rows = Rows(m_unrealized);
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[0].size(), 15u);
  EXPECT_EQ(rows[0][1], "LNG");
  EXPECT_EQ(rows[0][2], "Long one");
  EXPECT_EQ(Figures(rows[0]), (Strings{"100", "10.00", "-1,000.00", "12.00", "1,200.00", "200.00", "20.00%", "1"}));
  EXPECT_EQ(Strings(rows[0].begin() + 11, rows[0].end()),
            (Strings{"1", std::to_string(TransActionBuy), "01/05/2024", buy}));
  EXPECT_EQ(Figures(rows[1]),
            (Strings{"-100", "10.00", "1,000.00", "12.00", "-1,200.00", "-200.00", "-20.00%", "-1"}));
  // The totals: unsigned quantity, signed cost and value, gain/loss, change.
  EXPECT_EQ(Total(ctl::kPerfQuantityTotal), "200");
  EXPECT_EQ(Total(ctl::kPerfCostTotal), "0.00");
  EXPECT_EQ(Total(ctl::kPerfSalesTotal), "0.00");
  EXPECT_EQ(Total(ctl::kPerfGainLossTotal), "0.00");
}

TEST_F(PerfOpenPositions, TotalChangeKeepsTheSignOfTheGainOrLoss) {
  struct Case {
    double price;
    const char* gain;
    const char* change;
  } cases[] = {{12.0, "200.00", "20.00%"}, {8.0, "-200.00", "-20.00%"}};
  ASSERT_TRUE(Symbol("LNG", SecurityTypeStock, 12.0));
  Trade("LNG", TransActionBuy, 100, 10, "2024-01-05");
  Start();
  for (const Case& c : cases) {
    ASSERT_TRUE(HSymbolCache::Instance()->ApplyPrice("LNG", c.price));
    Show(PerfViewTypeUnreal);
    EXPECT_EQ(Total(ctl::kPerfCostTotal), "-1,000.00") << c.price;
    EXPECT_EQ(Total(ctl::kPerfGainLossTotal), c.gain) << c.price;
    EXPECT_EQ(Total(ctl::kPerfChangeTotal), c.change) << c.price;
  }
}

TEST_F(PerfOpenPositions, OnlyOpenRemaindersShowAndModesChooseThem) {
  ASSERT_TRUE(Symbol("AAA", SecurityTypeStock, 20.0));
  ASSERT_TRUE(Symbol("BBB", SecurityTypeStock, 5.0));
  ASSERT_TRUE(Symbol("GONE", SecurityTypeStock, 5.0));
  Trade("AAA", TransActionBuy, 100, 10, "2024-01-05");
  Trade("AAA", TransActionSale, 40, 11, "2024-02-05");
  Trade("BBB", TransActionBuy, 10, 4, "2024-01-05");
  Trade("GONE", TransActionBuy, 10, 4, "2024-01-05");
  Trade("GONE", TransActionSale, 10, 6, "2024-02-05");
  Start();

  Show(PerfViewTypeUnreal);
  // The closed part of AAA and the closed GONE lot are no open remainders.
  EXPECT_EQ(Column(m_unrealized, 1), (Strings{"AAA", "BBB"}));
  EXPECT_EQ(Column(m_unrealized, 3), (Strings{"60", "10"}));

  // "By Symbol" values every lot at the chosen security's price, read once.
  Show(PerfViewTypeUnreal, ModeTypeBySymbol, "BBB");
  EXPECT_EQ(Column(m_unrealized, 1), (Strings{"BBB"}));
  EXPECT_EQ(Column(m_unrealized, 6), (Strings{"5.00"}));

  // "All Cash" lists no lot.
  Show(PerfViewTypeUnreal, ModeTypeAllCash);
  EXPECT_EQ(m_unrealized.GetCount(), 0);
  EXPECT_EQ(Total(ctl::kPerfGainLossTotal), "0.00");
  EXPECT_EQ(Total(ctl::kPerfChangeTotal), "0.00%");
}

TEST_F(PerfOpenPositions, UnknownSymbolHasNoValueAndNoDescription) {
  ASSERT_TRUE(Symbol("KNOWN", SecurityTypeStock, 1.0));
  Trade("KNOWN", TransActionBuy, 10, 3, "2024-01-05");
  Start();
  // The cache forgets the symbol after the grouping was made.
  ASSERT_TRUE(HSymbolCache::Instance()->DeleteSymbol("KNOWN"));
  Show(PerfViewTypeUnreal);
  ASSERT_EQ(m_unrealized.GetCount(), 1);
  const HRow row = Rows(m_unrealized)[0];
  EXPECT_EQ(row[2], "");
  EXPECT_EQ(row[5], "-30.00");
  EXPECT_EQ(row[6], "0.00");
  // Without a price its value, gain/loss, change and risk multiple are
  // unknown, rather than a loss of all of it; the totals leave it out.
  EXPECT_EQ(Strings(row.begin() + 7, row.begin() + 11), (Strings{"N/A", "N/A", "N/A", "N/A"}));
  EXPECT_EQ(Total(ctl::kPerfCostTotal), "0.00");
  EXPECT_EQ(Total(ctl::kPerfGainLossTotal), "0.00");
  EXPECT_EQ(Total(ctl::kPerfChangeTotal), "N/A");
  EXPECT_EQ(Total(ctl::kPerfUnpricedNote), "excludes 1 unpriced");
}

TEST_F(PerfOpenPositions, TotalsAreThoseOfThePricedLotsAndSaySoWhenOthersAreLeftOut) {
  ASSERT_TRUE(Symbol("PRICED", SecurityTypeStock, 11.0));
  ASSERT_TRUE(Symbol("NOPRICE", SecurityTypeStock, 0.0));
  ASSERT_TRUE(Symbol("NOPRICE2", SecurityTypeStock, 0.0));
  Trade("PRICED", TransActionBuy, 100, 10, "2024-01-05");
  Trade("NOPRICE", TransActionBuy, 100, 10, "2024-01-05");
  Trade("NOPRICE2", TransActionBuy, 5, 2, "2024-01-06");
  Start();
  Show(PerfViewTypeUnreal);
  EXPECT_EQ(Column(m_unrealized, 1), (Strings{"NOPRICE", "NOPRICE2", "PRICED"}));
  EXPECT_EQ(Column(m_unrealized, 7), (Strings{"N/A", "N/A", "1,100.00"}));
  EXPECT_EQ(Column(m_unrealized, 8), (Strings{"N/A", "N/A", "100.00"}));
  EXPECT_EQ(Column(m_unrealized, 9), (Strings{"N/A", "N/A", "10.00%"}));
  // One lot 10 % up beside an equal unpriced one (and a small one): the
  // totals are the priced lot's, not a loss of 45 %.
  EXPECT_EQ(Total(ctl::kPerfQuantityTotal), "100");
  EXPECT_EQ(Total(ctl::kPerfCostTotal), "-1,000.00");
  EXPECT_EQ(Total(ctl::kPerfSalesTotal), "1,100.00");
  EXPECT_EQ(Total(ctl::kPerfGainLossTotal), "100.00");
  EXPECT_EQ(Total(ctl::kPerfChangeTotal), "10.00%");
  EXPECT_EQ(Total(ctl::kPerfUnpricedNote), "excludes 2 unpriced");

  // Priced, they count again and the note is empty.
  ASSERT_TRUE(HSymbolCache::Instance()->ApplyPrice("NOPRICE", 9.0));
  ASSERT_TRUE(HSymbolCache::Instance()->ApplyPrice("NOPRICE2", 2.0));
  Show(PerfViewTypeUnreal);
  EXPECT_EQ(Total(ctl::kPerfGainLossTotal), "0.00");
  EXPECT_EQ(Total(ctl::kPerfUnpricedNote), "");
}

TEST_F(PerfOpenPositions, RiskMonitorMeasuresTheMoveAgainstTheAccountsRisk) {
  ASSERT_TRUE(Symbol("RISK", SecurityTypeStock, 55.0, "", 0.0, "Risky"));
  ASSERT_TRUE(Symbol("DOWN", SecurityTypeStock, 55.0));
  ASSERT_TRUE(AccountRisk(1, 10000, 2));
  const std::string trade = Trade("RISK", TransActionBuy, 100, 50, "2024-01-15");
  const std::string open = Position("RISK", TransTypeLong, PosStateOpen, 100, 50, 45, 70, trade);
  const std::string watched = Position("DOWN", TransTypeShort, PosStateMonitor, 10, 60, 65, 40);
  Start();

  Show(PerfViewTypeOpenRisk);
  std::vector<HRow> rows = Rows(m_risk);
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].size(), 16u);
  EXPECT_EQ(rows[0], (HRow{open, "RISK", "Risky", "100", "45.00", "50.00", "55.00", "70.00", "5.00", "500.00",
                           "2.5", "250.00%", "", "", "", trade}));
  EXPECT_EQ(Total(ctl::kPerfRiskGainTotal), "500.00");
  EXPECT_EQ(Total(ctl::kPerfRiskTotal), "500.00");
  EXPECT_EQ(Total(ctl::kPerfRiskShare), "(5% of Portfolio)");

  // The watch list: a short position moves entry minus price, and its stop
  // above the entry is its risk.
  Show(PerfViewTypeWatchRisk);
  rows = Rows(m_risk);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], watched);
  EXPECT_EQ(Strings(rows[0].begin() + 3, rows[0].begin() + 12),
            (Strings{"-10", "65.00", "60.00", "55.00", "40.00", "5.00", "50.00", "0.25", "250.00%"}));
  EXPECT_EQ(Total(ctl::kPerfRiskTotal), "50.00");
  EXPECT_EQ(Total(ctl::kPerfRiskShare), "(0.5% of Portfolio)");
}

TEST_F(PerfOpenPositions, RiskMonitorWithoutCashOrQueryKeepsItsRules) {
  ASSERT_TRUE(Symbol("RISK", SecurityTypeStock, 55.0));
  ASSERT_TRUE(Symbol("CASHY", SecurityTypeCash, 1.0));
  Position("RISK", TransTypeLong, PosStateMonitor, 100, 50, 45, 70);
  Position("CASHY", TransTypeLong, PosStateMonitor, 1, 1, 1, 1);
  Start();

  // Starting cash 0 and no risk per position.
  ASSERT_TRUE(AccountRisk(1, 0, 0));
  Show(PerfViewTypeWatchRisk);
  EXPECT_EQ(Column(m_risk, 1), (Strings{"CASHY", "RISK"}));
  EXPECT_EQ(Column(m_risk, 10), (Strings{"0", "0"}));
  EXPECT_EQ(Total(ctl::kPerfRiskShare), "(0% of Portfolio)");

  // "All Cash" lists the cash positions; "By Symbol" the chosen one.
  Show(PerfViewTypeWatchRisk, ModeTypeAllCash);
  EXPECT_EQ(Column(m_risk, 1), (Strings{"CASHY"}));
  Show(PerfViewTypeWatchRisk, ModeTypeBySymbol, "RISK");
  EXPECT_EQ(Column(m_risk, 1), (Strings{"RISK"}));

  // A failed query (an account key that is no number) leaves list and totals.
  const std::string share = Total(ctl::kPerfRiskShare);
  HTable odd;
  odd.push_back({"x' or '1'='1", "Odd", "1"});
  m_accounts.SetData(odd);
  m_accounts.SetCurSel(0);
  Show(PerfViewTypeWatchRisk, ModeTypeBySymbol, "RISK");
  EXPECT_EQ(Column(m_risk, 1), (Strings{"RISK"}));
  EXPECT_EQ(Total(ctl::kPerfRiskShare), share);
}

TEST_F(PerfOpenPositions, PriceUpdateRebuildsBothOpenPositionLists) {
  ASSERT_TRUE(Symbol("RISK", SecurityTypeStock, 55.0));
  Trade("RISK", TransActionBuy, 100, 50, "2024-01-15");
  Position("RISK", TransTypeLong, PosStateMonitor, 100, 50, 45, 70);
  Start();
  struct Case {
    int view;
    bool rebuilds;
  } cases[] = {{PerfViewTypeOpenRisk, true}, {PerfViewTypeWatchRisk, true}, {PerfViewTypeUnreal, true},
               {PerfViewTypeOptionsROI, false}, {PerfViewTypeOptionRisk, false}};
  for (const Case& c : cases) {
    m_unrealized.Clear();
    m_risk.Clear();
    m_view.SetCurSel(c.view);
    EXPECT_EQ(m_host.SendPageMessage(PageMsgPricesUpdated, 0), 0);
    EXPECT_EQ(m_unrealized.GetCount(), c.rebuilds ? 1 : 0) << c.view;
    // Only the open-risk view asks for open positions; the position is
    // watched.
    EXPECT_EQ(m_risk.GetCount(), c.rebuilds && c.view != PerfViewTypeOpenRisk ? 1 : 0) << c.view;
  }
}

TEST_F(PerfOpenPositions, ReturnsOfOptionsByCallOrPut) {
  ASSERT_TRUE(Symbol("UND", SecurityTypeStock, 50.0, "", 0.0, "Underlying"));
  ASSERT_TRUE(Symbol("UND C45", SecurityTypeCall, 6.0, "UND", 45.0, "Call"));
  ASSERT_TRUE(Symbol("UND P45", SecurityTypePut, 6.0, "UND", 45.0, "Put"));
  Start();
  Show(PerfViewTypeOptionsROI);
  const std::vector<HRow> rows = Rows(m_roi);
  ASSERT_EQ(rows.size(), 2u);
  std::map<std::string, HRow> bySymbol;
  for (const HRow& row : rows) bySymbol[row[1]] = row;
  EXPECT_EQ(bySymbol["UND C45"], (HRow{"", "UND C45", "Call", "6.00", "UND", "50.00", "45.00", "12.00%", "2.00%"}));
  EXPECT_EQ(bySymbol["UND P45"][8], "22.00%");

  // One option in "By Symbol"; an option whose underlying the cache lacks is
  // left out.
  Show(PerfViewTypeOptionsROI, ModeTypeBySymbol, "UND P45");
  EXPECT_EQ(Column(m_roi, 1), (Strings{"UND P45"}));
  ASSERT_TRUE(HSymbolCache::Instance()->DeleteSymbol("UND"));
  ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('UND', 'UND', 0)"));
  Show(PerfViewTypeOptionsROI);
  EXPECT_EQ(m_roi.GetCount(), 0);
}

}  // namespace
