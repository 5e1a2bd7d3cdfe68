// The rows the gain/loss report gives one sale add up to the sale: whatever
// parts a washed sale is cut into (its washed shares, the rest, the portions
// of a replacement that carry an earlier loss), their shares are the shares
// sold, their sales prices and costs the sale's rounded figures and their
// wash adjustments the sale's disallowed loss, in every builder and every
// tax file. Held against a small model of the trades written apart from the
// report's rules, over a seeded table of fractional, half-cent and washed
// sales stored, grouped and washed as the program does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HTable.h"
#include "core/TextConv.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HExportRequest.h"
#include "model/tax/HExporter.h"
#include "model/tax/HGainLossLines.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HReportTotals.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HTaxSubGroup.h"
#include "model/transactions/HTranItem.h"
#include "tests/model/tax/ExporterFixture.h"
#include "tests/model/tax/TaxFileRows.h"
#include "tests/model/tax/WashSaleModel.h"

using namespace qmtest::washmodel;
using namespace qmtest::taxfiles;

namespace {

// ---------------------------------------------------------------------------
// What a view shows of one sale: the sums over its rows.

struct Sums {
  double shares = 0.0, proceeds = 0.0, cost = 0.0, wash = 0.0;
  int rows = 0;
};

bool Same(double a, double b) { return std::fabs(a - b) < 0.0005; }

std::string Show(const Sums& s) {
  return "shares " + FormatNumber(s.shares, false, 6, true) + ", proceeds " + FormatNumber(s.proceeds, false, 4, false) +
         ", cost " + FormatNumber(s.cost, false, 4, false) + ", wash " + FormatNumber(s.wash, false, 4, false);
}

using BySale = std::map<std::string, Sums>;  // by date sold

BySale SumRows(const std::vector<FileRow>& rows) {
  BySale sales;
  std::string sold;
  for (const FileRow& row : rows) {
    if (!row.wash) {
      sold = row.sold;
      Sums& s = sales[sold];
      s.proceeds += row.proceeds;
      s.cost += row.cost;
      ++s.rows;
    } else {
      EXPECT_FALSE(sold.empty()) << "an adjustment before any sale";
      sales[sold].wash += row.adjustment;
    }
  }
  return sales;
}

// ---------------------------------------------------------------------------

enum Builder { kByWashEvent, kSummary, kDetail };
const char* const kBuilderNames[] = {"by wash event", "summary", "detail"};

class ReportRowsAddUp : public qmtest::ExporterTest {
 protected:
  void SetUp() override {
    ExporterTest::SetUp();
    AddReportChoices();
  }

  // The scenarios' trades stored, then grouped with the wash-sale pass.
  void StoreAndGroup(const std::vector<Scenario>& table) {
    for (const Scenario& s : table) {
      AddSymbol(s.symbol, SecurityTypeStock);
      const auto trade = [&](int action, double quantity, double price, int day) {
        ASSERT_FALSE(Trade(s.symbol, action, quantity, price, Day(day, false) + " 12:00:00", s.commission).empty())
            << Show(s);
      };
      trade(TransActionBuy, s.bought, s.buyPrice, BuyDay(s));
      trade(TransActionSale, s.bought, s.sellPrice, SaleDay(s));
      if (s.rebought > 0.0) {
        trade(TransActionBuy, s.rebought, s.rebuyPrice, RebuyDay(s));
        trade(TransActionSale, s.rebought, s.resellPrice, ResaleDay(s));
      }
      if (s.rebought2 > 0.0) {
        trade(TransActionBuy, s.rebought2, s.rebuy2Price, Rebuy2Day(s));
        trade(TransActionSale, s.rebought2, s.resell2Price, Resale2Day(s));
      }
    }
    ASSERT_NO_FATAL_FAILURE(Group());
  }

  // One trade of a history: what, how many, at what price, on which day.
  struct Step {
    int action;
    double quantity;
    double price;
    int day;
  };
  // The symbol's history stored, then grouped with the wash-sale pass.
  void StoreAndGroup(const std::string& symbol, std::initializer_list<Step> steps) {
    AddSymbol(symbol, SecurityTypeStock);
    for (const Step& step : steps)
      ASSERT_FALSE(Trade(symbol, step.action, step.quantity, step.price, Day(step.day, false) + " 12:00:00").empty());
    ASSERT_NO_FATAL_FAILURE(Group());
  }

  // The stored trades grouped with the wash-sale pass.
  void Group() {
    HSymbolCache::Destroy();
    m_manager = CreateGroupManager();
    m_manager->LoadGroups();
    ASSERT_NE(m_manager->GetGroups(), nullptr);
  }

  // The pair that sold the symbol on the date (MM/DD/YYYY).
  const HTaxGroupPair* PairOf(const std::string& symbol, const std::string& sold) const {
    for (const auto& entry : *m_manager->GetGroups()) {
      const HTaxGroupPair* pair = entry.second;
      if (pair->m_Equity == symbol && pair->m_Close && DateToText(pair->m_Close->m_TradeDate) == sold) return pair;
    }
    return nullptr;
  }

  // The pair's rows from the builder, amounts at the decimals and the
  // program's rounding precision.
  static HTable Rows(Builder builder, const HTaxGroupPair& pair, int decimals, int roundPrecision) {
    HTable rows;
    HReportTotals totals(&rows);
    totals.m_bKeepFormatting = false;
    totals.m_nDecimals = decimals;
    totals.m_nRoundPrecision = roundPrecision;
    switch (builder) {
      case kByWashEvent: HGainLossLines::BuildByWashEvent(totals, pair); break;
      case kSummary: HGainLossLines::BuildSummary(totals, pair); break;
      case kDetail: HGainLossLines::BuildDetail(totals, pair); break;
    }
    return rows;
  }

  // The sums of the rows; each sale row adds up as shown.
  static Sums SumOf(const HTable& rows) {
    Sums s;
    for (const HRow& row : rows) {
      if (row[1] == "Wash Adj.") {
        EXPECT_TRUE(Same(StrToDouble(row[6]), -StrToDouble(row[7]))) << row[6] << " / " << row[7];
        s.wash += StrToDouble(row[7]);
        continue;
      }
      const double proceeds = StrToDouble(row[5]), cost = StrToDouble(row[6]);
      EXPECT_TRUE(Same(proceeds - cost, StrToDouble(row[7]))) << row[1] << ": " << row[5] << " - " << row[6];
      s.shares += StrToDouble(row[1].substr(0, row[1].find(' ')));
      s.proceeds += proceeds;
      s.cost += cost;
      ++s.rows;
    }
    return s;
  }

  // Every sale of the table, stored and grouped, against the model: in
  // every builder and every Schedule D file its rows add up to the sale's
  // rounded figures and its adjustments to the loss it disallows. Counts
  // the sales that disallow a loss.
  void CheckEverySale(const std::vector<Scenario>& table, const std::string& context, std::size_t saleCount,
                      int& washedSales);

  std::string Write(int id, int precision) {
    HExportRequest request = Request("export_" + std::to_string(id) + "_" + std::to_string(precision));
    request.m_Precision = precision;
    EXPECT_EQ(HExporter().Export(id, &request), 0) << id;
    return ReadFile(request.m_FilePath);
  }
};

// 10 bought at 30.00 and sold at 20.00, 3.333333 bought back within 30 days:
// the washed 3.333333 lose 33.33 and the other 6.666667 shares 66.67; the
// rows hold 10 shares, 200.00 and 300.00, and the year loses 66.67, in the
// report at two decimals and in the files.
TEST_F(ReportRowsAddUp, TheRestOfAFractionallyWashedSaleKeepsItsShares) {
  Scenario s;
  s.symbol = "THIRD";
  s.bought = 10;
  s.buyPrice = 30;
  s.sellPrice = 20;
  s.rebought = 3.333333;
  s.rebuyPrice = 21;
  s.resellPrice = 22;
  ASSERT_NO_FATAL_FAILURE(StoreAndGroup({s}));
  const HTaxGroupPair* pair = PairOf("THIRD", Day(SaleDay(s), true));
  ASSERT_NE(pair, nullptr);
  for (int roundPrecision : {2, 6}) {
    SCOPED_TRACE(roundPrecision);
    const HTable rows = Rows(kByWashEvent, *pair, 2, roundPrecision);
    std::vector<std::string> shown;
    for (const HRow& row : rows) shown.push_back(row[1] + " " + row[5] + " " + row[6] + " " + row[7]);
    EXPECT_EQ(shown, (std::vector<std::string>{"3.333333 THIRD sh. 66.67 100.00 -33.33", "Wash Adj.  -33.33 33.33",
                                               "6.666667 THIRD sh. 133.33 200.00 -66.67"}));
    const HTable summary = Rows(kSummary, *pair, 2, roundPrecision);
    ASSERT_EQ(summary.size(), 2u);
    EXPECT_EQ(summary[0][1] + " " + summary[0][5] + " " + summary[0][6], "10 THIRD sh. 200.00 300.00");
    EXPECT_EQ(summary[1][7], "33.33");
  }
  const std::string csv = Write(30, 2);
  EXPECT_NE(csv.find("\"6.666667 THIRD sh.\",\"01/05/2004\",\"04/09/2004\",\"133.33\",\"200.00\",\"-66.67\""),
            std::string::npos)
      << csv;
  const BySale sales = SumRows(CsvRows(csv, true));
  ASSERT_EQ(sales.count("04/09/2004"), 1u);
  const Sums& sale = sales.at("04/09/2004");
  EXPECT_TRUE(Same(sale.proceeds, 200.00) && Same(sale.cost, 300.00) && Same(sale.wash, 33.33)) << Show(sale);
}

// A replacement of 3 shares bought at 10.0024 whose first share carries the
// 10.00 lost on a share sold at 40 after buying it at 50: the sale of the 3
// cost 30.0072 + 10.00, 40.01, and its rows (the portion carrying the loss
// and the other 2 shares) cost 40.01 together, not each rounded down to
// 20.00. A lot sold for 100.0041 after costing 110.0062 and bought back
// whole loses 10.01 on its line but 10.0021 exactly: every share of it is
// replaced, so the whole 10.01 its line shows is disallowed, and that is its
// adjustment everywhere, the replacement's basis too.
TEST_F(ReportRowsAddUp, ASaleCarryingADisallowedLossAddsUpToTheSale) {
  Scenario portion;
  portion.symbol = "PORTN";
  portion.bought = 1;
  portion.buyPrice = 50;
  portion.sellPrice = 40;
  portion.rebought = 3;
  portion.rebuyPrice = 10.0024;
  portion.resellPrice = 12;
  Scenario whole;
  whole.symbol = "WHOLE";
  whole.index = 1;
  whole.bought = 10;
  whole.buyPrice = 11.00062;
  whole.sellPrice = 10.00041;
  whole.rebought = 10;
  whole.rebuyPrice = 11;
  whole.resellPrice = 12;
  ASSERT_NO_FATAL_FAILURE(StoreAndGroup({portion, whole}));

  const HTaxGroupPair* replacement = PairOf("PORTN", Day(ResaleDay(portion), true));
  ASSERT_NE(replacement, nullptr);
  ASSERT_EQ(replacement->m_BasisSubGroups.size(), 1u);
  EXPECT_NEAR(replacement->m_BasisSubGroups[0].m_fBasisAdjDollars, 10.00, 1e-9);
  for (Builder b : {kByWashEvent, kSummary, kDetail}) {
    SCOPED_TRACE(kBuilderNames[b]);
    const Sums sums = SumOf(Rows(b, *replacement, 2, 2));
    EXPECT_TRUE(Same(sums.cost, 40.01) && Same(sums.proceeds, 36.00) && Same(sums.shares, 3)) << Show(sums);
  }

  const HTaxGroupPair* washed = PairOf("WHOLE", Day(SaleDay(whole), true));
  ASSERT_NE(washed, nullptr);
  double disallowed = 0.0;
  for (const HTaxSubGroupClose& wash : washed->m_WashSubGroups) disallowed += wash.m_fWashDollars;
  EXPECT_NEAR(disallowed, 10.01, 1e-9);
  for (Builder b : {kByWashEvent, kSummary, kDetail}) {
    SCOPED_TRACE(kBuilderNames[b]);
    const Sums sums = SumOf(Rows(b, *washed, 2, 6));
    EXPECT_TRUE(Same(sums.proceeds, 100.00) && Same(sums.cost, 110.01) && Same(sums.wash, 10.01)) << Show(sums);
  }
  const BySale fromTxf = SumRows(TxfRows(Write(38, 2)));
  ASSERT_EQ(fromTxf.count(Day(SaleDay(whole), true)), 1u);
  EXPECT_TRUE(Same(fromTxf.at(Day(SaleDay(whole), true)).wash, 10.01)) << Show(fromTxf.at(Day(SaleDay(whole), true)));
}

// A loss washed into a lot that is sold at a loss again and partly bought
// back: 7.5 bought at 50 and sold at 40 lose 75.00, carried by the 7.5
// bought back at 41 (cost 382.50); those sold at 35.0001 (262.50) lose
// 120.00, and the 2.333333 bought back wash 119.99925 x 2.333333 / 7.5 =
// 37.33 of it. The portion's row adjusts by that 37.33, the loss its own
// shares carried, and the last lot costs 2.333333 x 36 + 37.33 = 121.33.
TEST_F(ReportRowsAddUp, ALossWashedAgainIsAdjustedOnThePortionThatCarriedIt) {
  ASSERT_NO_FATAL_FAILURE(StoreAndGroup("CHAIN", {{TransActionBuy, 7.5, 50.0, 5},
                                                  {TransActionSale, 7.5, 40.0, 100},
                                                  {TransActionBuy, 7.5, 41.0, 110},
                                                  {TransActionSale, 7.5, 35.0001, 150},
                                                  {TransActionBuy, 2.333333, 36.0, 160},
                                                  {TransActionSale, 2.333333, 37.0, 250}}));

  const HTaxGroupPair* again = PairOf("CHAIN", Day(150, true));
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->m_BasisSubGroups.size(), 1u);
  double disallowed = 0.0;
  for (const HTaxSubGroupClose& wash : again->m_WashSubGroups) disallowed += wash.m_fWashDollars;
  EXPECT_NEAR(disallowed, 37.33, 1e-9);
  for (Builder b : {kByWashEvent, kSummary, kDetail}) {
    SCOPED_TRACE(kBuilderNames[b]);
    const HTable rows = Rows(b, *again, 2, 2);
    const Sums sums = SumOf(rows);
    EXPECT_TRUE(Same(sums.shares, 7.5) && Same(sums.proceeds, 262.50) && Same(sums.cost, 382.50) &&
                Same(sums.wash, 37.33))
        << Show(sums);
    if (b != kDetail) {
      ASSERT_EQ(rows.size(), 2u);
      // The portion's tacked date: bought 04/19 less the 95 days the first
      // lot was held.
      EXPECT_EQ(rows[0][3], "01/15/2004");
    }
  }
  const HTaxGroupPair* last = PairOf("CHAIN", Day(250, true));
  ASSERT_NE(last, nullptr);
  for (Builder b : {kByWashEvent, kSummary, kDetail}) {
    SCOPED_TRACE(kBuilderNames[b]);
    const Sums sums = SumOf(Rows(b, *last, 2, 6));
    EXPECT_TRUE(Same(sums.shares, 2.333333) && Same(sums.proceeds, 86.33) && Same(sums.cost, 121.33) &&
                Same(sums.wash, 0.0))
        << Show(sums);
  }
}

// Two losses of 10.00 carried by the two shares bought back at 30.005, which
// are sold at 25 and bought back whole: each share on its own line would
// lose 40.01 - 25.00 = 15.01, but the sale's rounded figures show 80.01
// against 50.00, a loss of 30.01. The sale disallows those 30.01 (never the
// 30.02 of the two lines on their own), its rows show them, and the shares
// bought back carry them.
TEST_F(ReportRowsAddUp, ALotWashedWholeAgainDisallowsNoMoreThanItsRowsShow) {
  ASSERT_NO_FATAL_FAILURE(StoreAndGroup("TWICE", {{TransActionBuy, 1.0, 20.0, 5},
                                                  {TransActionBuy, 1.0, 20.0, 6},
                                                  {TransActionSale, 1.0, 10.0, 100},
                                                  {TransActionSale, 1.0, 10.0, 101},
                                                  {TransActionBuy, 2.0, 30.005, 110},
                                                  {TransActionSale, 2.0, 25.0, 150},
                                                  {TransActionBuy, 2.0, 26.0, 160},
                                                  {TransActionSale, 2.0, 27.0, 250}}));

  const HTaxGroupPair* again = PairOf("TWICE", Day(150, true));
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->m_BasisSubGroups.size(), 2u);
  double disallowed = 0.0;
  for (const HTaxSubGroupClose& wash : again->m_WashSubGroups) disallowed += wash.m_fWashDollars;
  EXPECT_NEAR(disallowed, 30.01, 1e-9);
  for (Builder b : {kByWashEvent, kSummary, kDetail}) {
    SCOPED_TRACE(kBuilderNames[b]);
    const Sums sums = SumOf(Rows(b, *again, 2, 2));
    EXPECT_TRUE(Same(sums.shares, 2) && Same(sums.proceeds, 50.00) && Same(sums.cost, 80.01) && Same(sums.wash, 30.01))
        << Show(sums);
  }
  const HTaxGroupPair* last = PairOf("TWICE", Day(250, true));
  ASSERT_NE(last, nullptr);
  double carried = 0.0;
  for (const HTaxSubGroupOpen& basis : last->m_BasisSubGroups) carried += basis.m_fBasisAdjDollars;
  EXPECT_NEAR(carried, 30.01, 1e-9);
}

// The seeded table through every builder and every Schedule D file: per
// sale, the rows' shares are the shares sold, their sales prices and costs
// add up to the sale's rounded figures and their adjustments to the loss
// the sale disallows, as the model has them.
TEST_F(ReportRowsAddUp, EverySaleOfASeededTableAddsUpInEveryViewAndFile) {
  const unsigned seed = 20261218u;
  const std::vector<Scenario> table = SeededTable(seed, 40);
  ASSERT_NO_FATAL_FAILURE(StoreAndGroup(table));
  int washedSales = 0;
  ASSERT_NO_FATAL_FAILURE(CheckEverySale(table, "seed " + std::to_string(seed), 80u, washedSales));
  EXPECT_GE(washedSales, 20);
}

// Sales that mix a portion at a loss, washed in part, with shares of their
// own at a gain: the one-row detail, like the report by wash event and the
// summary, adjusts the sale by its whole disallowed loss (more than its own
// row's net loss), and every file does so too.
TEST_F(ReportRowsAddUp, ASaleMixingAGainWithAWashedLossAdjustsByItsWholeDisallowedLoss) {
  const unsigned seed = 1812181u;
  const std::vector<Scenario> table = SeededMixedTable(seed, 24, 0);
  ASSERT_NO_FATAL_FAILURE(StoreAndGroup(table));
  int washedSales = 0, aboveTheRowsLoss = 0;
  for (const Scenario& s : table) {
    const ModelSale mixed = ModelSales(s)[1];
    if (mixed.disallowed > mixed.Cost(2) - mixed.Proceeds(2) + 0.0005) ++aboveTheRowsLoss;
  }
  EXPECT_GE(aboveTheRowsLoss, 4);
  ASSERT_NO_FATAL_FAILURE(CheckEverySale(table, "seed " + std::to_string(seed), 72u, washedSales));
  EXPECT_GE(washedSales, 48);
}

void ReportRowsAddUp::CheckEverySale(const std::vector<Scenario>& table, const std::string& context,
                                     std::size_t saleCount, int& washedSales) {
  std::map<std::string, std::pair<ModelSale, std::string>> bySold;  // the model's sales by date sold
  for (const Scenario& s : table)
    for (const ModelSale& sale : ModelSales(s)) bySold[sale.sold] = {sale, Show(s)};
  ASSERT_EQ(bySold.size(), saleCount);  // the dates sold are the sales' own

  for (const auto& [sold, entry] : bySold) {
    const ModelSale& sale = entry.first;
    SCOPED_TRACE(context + ", " + entry.second + ", sold " + sold);
    const HTaxGroupPair* pair = PairOf(sale.symbol, sold);
    ASSERT_NE(pair, nullptr);
    // The grouping disallows what the model does.
    double disallowed = 0.0;
    for (const HTaxSubGroupClose& wash : pair->m_WashSubGroups) disallowed += wash.m_fWashDollars;
    EXPECT_TRUE(Same(disallowed, sale.disallowed)) << disallowed << " against " << sale.disallowed;
    if (sale.disallowed > 0.0) ++washedSales;
    for (Builder b : {kByWashEvent, kSummary, kDetail}) {
      for (const auto& [decimals, roundPrecision] : {std::pair{2, 2}, std::pair{2, 6}, std::pair{4, 4}}) {
        SCOPED_TRACE(std::string(kBuilderNames[b]) + " at " + std::to_string(decimals) + "/" +
                     std::to_string(roundPrecision));
        const Sums sums = SumOf(Rows(b, *pair, decimals, roundPrecision));
        EXPECT_TRUE(Same(sums.shares, sale.shares) && Same(sums.proceeds, sale.Proceeds(2)) &&
                    Same(sums.cost, sale.Cost(2)) && Same(sums.wash, sale.disallowed))
            << Show(sums) << "\n  the model: proceeds " << sale.Proceeds(2) << ", cost " << sale.Cost(2)
            << ", disallowed " << sale.disallowed;
      }
    }
  }

  struct File {
    const char* name;
    std::function<std::vector<FileRow>()> rows;
  };
  const std::vector<File> files = {
      {"IRS (TXF)", [&] { return TxfRows(Write(38, 2)); }},
      {"IRS (TXF, alternative)", [&] { return TxfRows(Write(39, 2)); }},
      {"TaxCut (TXF, recommended)", [&] { return TxfRows(Write(27, 4)); }},
      {"TurboTax (TXF)", [&] { return TxfRows(Write(34, 2)); }},
      {"TurboTax (TXF) at 4 decimals", [&] { return TxfRows(Write(34, 4)); }},
      {"UltraTax CSV", [&] { return CsvRows(Write(42, 2), false); }},
      {"gain/loss CSV", [&] { return CsvRows(Write(30, 2), true); }},
      {"gain/loss CSV at 4 decimals", [&] { return CsvRows(Write(30, 4), true); }},
      {"fixed-width file", [&] { return FixedWidthRows(Write(32, 2)); }},
      {"TaxWise", [&] { return TaxWiseRows(Write(31, 2)); }},
  };
  for (const File& file : files) {
    SCOPED_TRACE(file.name);
    const bool wholeDollars = std::string(file.name) == "TaxWise";
    const int decimals = wholeDollars ? 0 : 2;
    const BySale sales = SumRows(file.rows());
    for (const auto& [sold, entry] : bySold) {
      const ModelSale& sale = entry.first;
      auto it = sales.find(sold);
      if (it == sales.end()) {
        ADD_FAILURE() << file.name << " lacks the sale of " << entry.second << " on " << sold;
        continue;
      }
      const Sums& s = it->second;
      // In whole dollars the adjustment is the disallowed loss rounded so,
      // never above the loss the rows show.
      const double wash = wholeDollars ? sale.Adjustment(0) : sale.disallowed;
      EXPECT_TRUE(Same(s.proceeds, sale.Proceeds(decimals)) && Same(s.cost, sale.Cost(decimals)) && Same(s.wash, wash))
          << entry.second << ", sold " << sold << ": " << Show(s) << "\n  the model: proceeds "
          << sale.Proceeds(decimals) << ", cost " << sale.Cost(decimals) << ", disallowed " << wash;
    }
  }
}

}  // namespace
