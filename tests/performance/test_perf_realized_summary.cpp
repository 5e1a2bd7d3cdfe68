// The Performance screen's realized gain/loss summary: the grouped result
// beside the 1099 difference, the averages, the best and worst trade and the
// winners, losers and flat trades.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "performance/HTradeResult.h"
#include "tests/performance/PerfListsFixture.h"

namespace {

using perftest::PerfListsTest;
using Strings = std::vector<std::string>;

const HRow kEmpty(12);

// The record row of a trade as the summary shows it.
HRow TradeRow(const std::string& label, const std::string& symbol, const std::string& date, const std::string& qty,
              const std::string& sales, const std::string& cost, const std::string& comm,
              const std::string& commPercent, const std::string& gain, const std::string& gainPercent,
              const std::string& id) {
  return {"N/A", label, symbol, date, qty, sales, cost, comm, commPercent, gain, gainPercent, id};
}

HRow Subtotal(const std::string& amount) {
  HRow row(12);
  row[9] = amount;
  return row;
}

TEST(PerfTradeResult, RoundsAddsAndFormatsPercentages) {
  HTradeResult a("7", "X", "01/02/2024", 1000.0000004, 1250.0000004, 10, 100);
  EXPECT_DOUBLE_EQ(a.m_Cost, 1000.0);
  EXPECT_DOUBLE_EQ(a.m_GainLoss, 250.0);
  HTradeResult b("8", "Y", "01/03/2024", 0.1, 0.3, 0.2, 1);
  a.Add(b);
  EXPECT_EQ(a.m_SaleId, "7");
  EXPECT_DOUBLE_EQ(a.m_Sales, 1250.3);
  EXPECT_DOUBLE_EQ(a.m_GainLoss, 250.2);
  EXPECT_DOUBLE_EQ(a.m_Quantity, 101.0);
  EXPECT_TRUE(GreaterGainLoss(&a, &b));
  EXPECT_TRUE(LessGainLoss(&b, &a));
  struct Case {
    double a, b;
    const char* text;
  } cases[] = {{10, 250, "4.00%"}, {1, 3, "33.33%"}, {1, 8, "12.50%"}, {-250, 1000, "-25.00%"},
               {5, 0, "0.00%"},   {0, 0, "0.00%"}, {0, 7, "0.00%"}};
  for (const Case& c : cases) EXPECT_EQ(PercentText(c.a, c.b), c.text) << c.a << " " << c.b;
}

class PerfRealizedSummary : public PerfListsTest {
 protected:
  void SetUp() override {
    PerfListsTest::SetUp();
    for (const char* symbol : {"LNG", "TWO", "SHO", "A1", "A2", "B1", "B2", "F1", "F2"})
      ASSERT_TRUE(Symbol(symbol, SecurityTypeStock, 10.0));
  }
};

TEST_F(PerfRealizedSummary, OneLongPairWithCommission) {
  Trade("LNG", TransActionBuy, 100, 9.95, "2024-01-05", 5);
  const std::string sale = Trade("LNG", TransActionSale, 100, 12.55, "2024-03-10", 5);
  Start();
  Show(PerfViewTypeGLSummary);
  const std::vector<HRow> expected = {
      {"N/A", "Total for Period", "", "", "", "", "", "", "", "", "", ""},
      {"N/A", "Grouped:", "N/A", "N/A", "1", "1,250.00", "1,000.00", "10.00", "4.00%", "250.00", "25.00%", "N/A"},
      {"N/A", "1099 Sales - Buys:", "N/A", "N/A", "2", "1,250.00", "1,000.00", "10.00", "4.00%", "250.00",
       "25.00%", "N/A"},
      kEmpty,
      {"N/A", "Average/Share:", "N/A", "N/A", "N/A", "12.50", "10.00", "0.10", "N/A", "2.50", "N/A", "N/A"},
      {"N/A", "Average/Trade:", "N/A", "N/A", "N/A", "1,250.00", "1,000.00", "10.00", "N/A", "250.00", "N/A", "N/A"},
      kEmpty,
      TradeRow("Best Trade:", "LNG", "03/10/2024", "100", "1,250.00", "1,000.00", "10.00", "4.00%", "250.00",
               "25.00%", sale),
      TradeRow("Worst Trade:", "LNG", "03/10/2024", "100", "1,250.00", "1,000.00", "10.00", "4.00%", "250.00",
               "25.00%", sale),
      kEmpty,
      TradeRow("Winners:", "LNG", "03/10/2024", "100", "1,250.00", "1,000.00", "10.00", "4.00%", "250.00",
               "25.00%", sale),
      Subtotal("250.00")};
  EXPECT_EQ(Rows(m_summary), expected);
}

TEST_F(PerfRealizedSummary, OnlyOpeningsShowTheTotalsWithoutAverages) {
  Trade("LNG", TransActionBuy, 100, 10, "2024-01-05", 1);
  Start();
  Show(PerfViewTypeGLSummary);
  const std::vector<HRow> expected = {
      {"N/A", "Total for Period", "", "", "", "", "", "", "", "", "", ""},
      {"N/A", "Grouped:", "N/A", "N/A", "0", "0.00", "0.00", "0.00", "0.00%", "0.00", "0.00%", "N/A"},
      {"N/A", "1099 Sales - Buys:", "N/A", "N/A", "1", "0.00", "1,001.00", "1.00", "-0.10%", "-1,001.00",
       "-100.00%", "N/A"},
      kEmpty,
      {"N/A", "Average/Share:", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A"},
      {"N/A", "Average/Trade:", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A"},
      kEmpty,
      {"N/A", "Best Trade:", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A"},
      {"N/A", "Worst Trade:", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A"}};
  EXPECT_EQ(Rows(m_summary), expected);
}

TEST_F(PerfRealizedSummary, NothingInRangeGivesAnEmptyList) {
  Trade("LNG", TransActionBuy, 100, 10, "2024-01-05");
  Trade("LNG", TransActionSale, 100, 12, "2024-03-10");
  Start();
  // The Accounts row of another account: nothing of account 1 passes.
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Other"));
  m_page->refreshAccounts();
  ChooseAccount("2");
  Show(PerfViewTypeGLSummary);
  EXPECT_EQ(m_summary.GetCount(), 0);
}

TEST_F(PerfRealizedSummary, SectionsSortWinnersAndLosersAndKeepFlatTradesInWalkOrder) {
  struct Pair {
    const char* symbol;
    double sale;
  } pairs[] = {{"A1", 15}, {"A2", 30}, {"B1", 5}, {"B2", 1}, {"F1", 10}, {"F2", 10}};
  std::map<std::string, std::string> saleIds;
  for (const Pair& p : pairs) {
    Trade(p.symbol, TransActionBuy, 10, 10, "2024-01-05");
    saleIds[p.symbol] = Trade(p.symbol, TransActionSale, 10, p.sale, "2024-02-05");
  }
  Start();
  Show(PerfViewTypeGLSummary);
  const std::vector<HRow> rows = Rows(m_summary);
  ASSERT_EQ(rows.size(), 9u + 4 + 4 + 4);
  EXPECT_EQ(rows[1][4], "6");
  EXPECT_EQ(rows[1][9], "110.00");  // 50 + 200 - 50 - 90 + 0 + 0
  EXPECT_EQ(rows[7][2], "A2");
  EXPECT_EQ(rows[8][2], "B2");
  std::vector<Strings> sections;
  for (std::size_t i = 9; i < rows.size(); ++i) sections.push_back({rows[i][1], rows[i][2], rows[i][9], rows[i][11]});
  const std::vector<Strings> expected = {
      {"", "", "", ""},          {"Winners:", "A2", "200.00", saleIds["A2"]}, {"", "A1", "50.00", saleIds["A1"]},
      {"", "", "250.00", ""},    {"", "", "", ""},
      {"Losers:", "B2", "-90.00", saleIds["B2"]},                             {"", "B1", "-50.00", saleIds["B1"]},
      {"", "", "-140.00", ""},   {"", "", "", ""},
      {"Flat:", "F1", "0.00", saleIds["F1"]},                                 {"", "F2", "0.00", saleIds["F2"]},
      {"", "", "0.00", ""}};
  EXPECT_EQ(sections, expected);
}

TEST_F(PerfRealizedSummary, TradeCountsShortPairsAndThe1099Row) {
  const std::string buy1 = Trade("TWO", TransActionBuy, 50, 10, "2024-01-05", 1);
  const std::string buy2 = Trade("TWO", TransActionBuy, 50, 10, "2024-01-06", 1);
  Trade("TWO", TransActionSale, 100, 12, "2024-02-05", 1);
  const std::string shortSale = Trade("SHO", TransActionShortSale, 100, 20, "2024-01-05", 1);
  Trade("SHO", TransActionBuyToCover, 100, 15, "2024-02-05", 1);
  Start();

  // Only TWO: two buys closed by one sale are two grouped trades, as many
  // as Average/Trade divides by.
  Show(PerfViewTypeGLSummary, ModeTypeBySymbol, "TWO");
  EXPECT_EQ(Rows(m_summary)[1][4], "2");
  EXPECT_EQ(Rows(m_summary)[5][5], "599.50");
  // Only SHO: the cost is the cover, the sales the short sale, the id the
  // short sale's.
  Show(PerfViewTypeGLSummary, ModeTypeBySymbol, "SHO");
  const HRow best = Rows(m_summary)[7];
  EXPECT_EQ(Strings(best.begin() + 5, best.end()),
            (Strings{"1,999.00", "1,501.00", "2.00", "0.40%", "498.00", "33.18%", shortSale}));

  // Both: purchases are the long buys and the cover, sales the long sale and
  // the short sale; every trade counts with its commission.
  Show(PerfViewTypeGLSummary);
  const HRow row1099 = Rows(m_summary)[2];
  EXPECT_EQ(Strings(row1099.begin() + 4, row1099.end()),
            (Strings{"5", "3,198.00", "2,503.00", "5.00", "0.72%", "695.00", "27.77%", "N/A"}));
}

// A trade's Comm. is the commission alone, its two trades' shares added as
// each is shown, on the summary and in the details alike: three buys of one
// share with 0.125 commission each, closed by one sale whose 0.375
// commission falls 0.125 to each pair and which also pays a fee. Each pair
// shows 0.13 + 0.13 = 0.26 (not 0.25 rounded once, nor the fee with it); the
// Grouped row counts the three pairs Average/Trade divides by.
TEST_F(PerfRealizedSummary, ATradesCommissionIsItsTradesCommissionsAsShown) {
  for (const char* day : {"2024-01-05", "2024-01-06", "2024-01-07"}) Trade("LNG", TransActionBuy, 1, 10, day, 0.125);
  const std::string sale = Trade("LNG", TransActionSale, 3, 12.125, "2024-03-10", 0.375);
  ASSERT_TRUE(qmtest::Exec("update trans_table set trans_sec_fee = " + perftest::Scaled(0.05) +
                           ", trans_misc_fee = " + perftest::Scaled(0.02) + " where trans_id = " + sale));
  Start();

  Show(PerfViewTypeGLDetails);
  const std::vector<HRow> details = Rows(m_details);
  ASSERT_EQ(details.size(), 3u);
  for (const HRow& row : details) EXPECT_EQ(row[12], "0.26") << row[11];

  Show(PerfViewTypeGLSummary);
  const std::vector<HRow> rows = Rows(m_summary);
  ASSERT_EQ(rows.size(), 9u + 5);
  EXPECT_EQ(Strings(rows[1].begin() + 4, rows[1].begin() + 8), (Strings{"3", "36.00", "30.39", "0.78"}));
  EXPECT_EQ(Strings(rows[5].begin() + 5, rows[5].begin() + 8), (Strings{"12.00", "10.13", "0.26"}));
  for (std::size_t i = 7; i < rows.size(); ++i) {
    if (rows[i][0] != "N/A") continue;
    SCOPED_TRACE(rows[i][1]);
    EXPECT_EQ(Strings(rows[i].begin() + 5, rows[i].end()),
              (Strings{"12.00", "10.13", "0.26", "13.90%", "1.87", "18.46%", sale}));
  }
}

}  // namespace
