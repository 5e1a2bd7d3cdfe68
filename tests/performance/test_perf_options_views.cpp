// The Performance screen's options views: option trades beside the trades of
// their underlying stocks, grouped by underlying, realized (summary and
// details) and open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TextConv.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/HSymbolCache.h"
#include "tests/performance/PerfListsFixture.h"

namespace {

using perftest::PerfListsTest;
using Strings = std::vector<std::string>;

std::string Action(int action) { return HEnum::GetEnum("TransAction")->GetFriendlyString(action); }

// The sum of the amounts of one cell over the rows.
double CellSum(const std::vector<HRow>& rows, std::size_t cell) {
  double sum = 0.0;
  for (const HRow& row : rows) sum += StrToDouble(row[cell]);
  return sum;
}

class PerfOptionsViews : public PerfListsTest {
 protected:
  void SetUp() override {
    PerfListsTest::SetUp();
    ASSERT_TRUE(Symbol("ABC", SecurityTypeStock, 50.0, "", 0.0, "ABC stock"));
    ASSERT_TRUE(Symbol("ABC C45", SecurityTypeCall, 2.0, "ABC", 45.0, "ABC call"));
    ASSERT_TRUE(Symbol("ABC C50", SecurityTypeCall, 1.0, "ABC", 50.0));
    ASSERT_TRUE(Symbol("AB'C C1", SecurityTypeCall, 1.0, "ABC", 1.0));
    ASSERT_TRUE(Symbol("ORPH C1", SecurityTypeCall, 0.5));
    ASSERT_TRUE(Symbol("SPX C1", SecurityTypeCallIndexOption, 1.0, "SPX"));
    ASSERT_TRUE(Symbol("SPX", SecurityTypeStock, 10.0));
    ASSERT_TRUE(Symbol("XYZ", SecurityTypeStock, 10.0));
  }

  // Realized pairs: ABC stock +500, its call +100, an option without an
  // underlying -50, an index option, a stock without options.
  void RealizedHistory() {
    Trade("ABC", TransActionBuy, 100, 40, "2024-01-05");
    m_abcSale = Trade("ABC", TransActionSale, 100, 45, "2024-03-05");
    Trade("ABC C45", TransActionBuyCall, 1, 2, "2024-01-06");
    m_callSale = Trade("ABC C45", TransActionSaleCall, 1, 3, "2024-03-10");
    Trade("ORPH C1", TransActionBuyCall, 1, 1, "2024-01-07");
    Trade("ORPH C1", TransActionSaleCall, 1, 0.5, "2024-03-11");
    Trade("SPX C1", TransActionBuyCall, 1, 1, "2024-01-08");
    Trade("SPX C1", TransActionSaleCall, 1, 2, "2024-03-12");
    Trade("XYZ", TransActionBuy, 10, 1, "2024-01-09");
    Trade("XYZ", TransActionSale, 10, 2, "2024-03-13");
  }

  std::string m_abcSale, m_callSale;
};

TEST_F(PerfOptionsViews, RealizedSummaryListsStocksBeforeOptionsPerUnderlying) {
  RealizedHistory();
  Start();
  Show(PerfViewTypeOptionGLSummary);
  const std::vector<HRow> rows = Rows(m_options);
  // The option without an underlying first; then ABC's stock pair and call.
  EXPECT_EQ(Column(m_options, 2), (Strings{"ORPH C1", "ABC", "ABC C45"}));
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(rows[1].size(), 14u);
  EXPECT_EQ(rows[1], (HRow{m_abcSale, "03/05/2024", "ABC", "ABC stock", Action(TransActionSale), "100", "45.00", "",
                           "4,500.00", "4,000.00", "500.00", "", "12.50%", "0"}));
  EXPECT_EQ(rows[2], (HRow{m_callSale, "03/10/2024", "ABC C45", "ABC call", Action(TransActionSaleCall), "1", "3.00",
                           "", "300.00", "200.00", "", "100.00", "50.00%", "0"}));
  // The totals equal the column sums.
  EXPECT_EQ(Total(ctl::kPerfCostTotal), "4,300.00");
  EXPECT_EQ(Total(ctl::kPerfSalesTotal), "4,850.00");
  EXPECT_DOUBLE_EQ(CellSum(rows, 9), 4300.0);
  EXPECT_DOUBLE_EQ(CellSum(rows, 8), 4850.0);
  EXPECT_EQ(Total(ctl::kPerfGainLossTotal), "50.00");
  EXPECT_EQ(Total(ctl::kPerfStockGainTotal), "500.00");
  EXPECT_EQ(Total(ctl::kPerfStockOptionGainTotal), "Stock (G/L) + Option (G/L): 550.00");
}

TEST_F(PerfOptionsViews, RealizedDetailsPutTheGainInTheStockOrOptionColumn) {
  RealizedHistory();
  Start();
  Show(PerfViewTypeOptionGLDetails);
  const std::vector<HRow> rows = Rows(m_details);
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(rows[1].size(), 18u);
  EXPECT_EQ(rows[1][0], "");
  EXPECT_EQ(Strings(rows[1].begin() + 1, rows[1].begin() + 8),
            (Strings{"ABC", "ABC stock", "100", Action(TransActionSale), "4,500.00", "03/05/2024", m_abcSale}));
  EXPECT_EQ(Strings(rows[1].begin() + 13, rows[1].end()), (Strings{"", "500.00", "", "12.50%", "0"}));
  EXPECT_EQ(Strings(rows[2].begin() + 13, rows[2].end()), (Strings{"", "", "100.00", "50.00%", "0"}));
  EXPECT_EQ(Total(ctl::kPerfStockOptionGainTotal), "Stock (G/L) + Option (G/L): 550.00");
}

TEST_F(PerfOptionsViews, BySymbolListsTheOptionWithAllItsUnderlyingsPairs) {
  RealizedHistory();
  Trade("ABC", TransActionBuy, 10, 40, "2024-04-05");
  Trade("ABC", TransActionSale, 10, 30, "2024-05-05");
  Start();
  Show(PerfViewTypeOptionGLSummary, ModeTypeBySymbol, "ABC C45");
  EXPECT_EQ(Column(m_options, 2), (Strings{"ABC", "ABC", "ABC C45"}));
  // Another mode restricts neither pass; index options never show.
  Show(PerfViewTypeOptionGLSummary, ModeTypeAllStocks);
  EXPECT_EQ(Column(m_options, 2), (Strings{"ORPH C1", "ABC", "ABC", "ABC C45"}));
}

TEST_F(PerfOptionsViews, NoOptionPairGivesAnEmptyListAndZeroTotals) {
  Trade("ABC", TransActionBuy, 100, 40, "2024-01-05");
  Trade("ABC", TransActionSale, 100, 45, "2024-03-05");
  Start();
  for (int view : {PerfViewTypeOptionGLSummary, PerfViewTypeOptionGLDetails, PerfViewTypeOptionRisk}) {
    Show(view);
    EXPECT_EQ(m_options.GetCount() + m_details.GetCount(), 0) << view;
    EXPECT_EQ(Total(ctl::kPerfStockGainTotal), "0.00") << view;
    EXPECT_EQ(Total(ctl::kPerfStockOptionGainTotal), "Stock (G/L) + Option (G/L): 0.00") << view;
  }
}

TEST_F(PerfOptionsViews, OpenOptionsAtTheirPricesBesideTheUnderlyingsOpenLots) {
  const std::string longCall = Trade("ABC C45", TransActionBuyCall, 2, 1.5, "2024-02-01");
  Trade("ABC C50", TransActionSaleCallToOpen, 1, 3, "2024-02-02");
  // 200 of the first lot and 400 of the second are sold: the first lot is
  // gone, 600 of the second stay open.
  Trade("ABC", TransActionBuy, 200, 30, "2024-01-02");
  const std::string lot = Trade("ABC", TransActionBuy, 1000, 40, "2024-01-03");
  Trade("ABC", TransActionSale, 600, 45, "2024-01-20");
  Start();
  Show(PerfViewTypeOptionRisk);
  const std::vector<HRow> rows = Rows(m_options);
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(rows[0].size(), 15u);
  // The stock lot: its remaining 600 at 600/1000 of its total, 30,000 worth.
  EXPECT_EQ(rows[0], (HRow{lot, "01/03/2024", "ABC", "ABC stock", Action(TransActionBuy), "600", "40.00", "50.00", "",
                           "24,000.00", "6,000.00", "", "25.00%", "0", "1"}));
  // The long call: 2 contracts of 100 at 1.50 now worth 2.00; "Date Closed"
  // holds the opening date.
  EXPECT_EQ(rows[1], (HRow{longCall, "02/01/2024", "ABC C45", "ABC call", Action(TransActionBuyCall), "2", "1.50",
                           "2.00", "", "300.00", "", "100.00", "33.33%", "0", "1"}));
  // The short call: negative quantity, its premium under sales.
  EXPECT_EQ(Strings(rows[2].begin() + 5, rows[2].begin() + 13),
            (Strings{"-1", "3.00", "1.00", "300.00", "", "", "200.00", "66.67%"}));
  EXPECT_EQ(Total(ctl::kPerfCostTotal), "24,300.00");
  EXPECT_EQ(Total(ctl::kPerfSalesTotal), "300.00");
  EXPECT_EQ(Total(ctl::kPerfGainLossTotal), "300.00");
  EXPECT_EQ(Total(ctl::kPerfStockGainTotal), "6,000.00");
  EXPECT_EQ(Total(ctl::kPerfStockOptionGainTotal), "Stock (G/L) + Option (G/L): 6,300.00");
}

TEST_F(PerfOptionsViews, OptionSymbolWithAnApostropheFindsItsUnderlyingsLots) {
  Trade("AB'C C1", TransActionBuyCall, 1, 1, "2024-02-01");
  const std::string free = Trade("ABC", TransActionBuy, 10, 0, "2024-01-03");
  Trade("XYZ", TransActionBuy, 10, 1, "2024-01-03");
  Start();
  Show(PerfViewTypeOptionRisk, ModeTypeBySymbol, "AB'C C1");
  EXPECT_EQ(Column(m_options, 2), (Strings{"ABC", "AB'C C1"}));
  // A lot without cost shows no change.
  EXPECT_EQ(Rows(m_options)[0][0], free);
  EXPECT_EQ(Rows(m_options)[0][12], "0.00%");
}

}  // namespace
