#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HTable.h"
#include "core/TextConv.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HGainLossLines.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HReportTotals.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HTaxSubGroup.h"
#include "model/transactions/HTranItem.h"
#include "tests/model/tax/GroupStoreFixture.h"
#include "tests/model/tax/PairTestSupport.h"
#include "tests/support/TestHelpers.h"

using qmtest::MakeItem;
using qmtest::MakePacked;

namespace {

enum Builder { kByWashEvent, kSummary, kDetail, kOrdinary };
const char* const kBuilderNames[] = {"BuildByWashEvent", "BuildSummary", "BuildDetail", "BuildOrdinary"};

void RunBuilder(Builder builder, HReportTotals& totals, const HTaxGroupPair& pair) {
  switch (builder) {
    case kByWashEvent: HGainLossLines::BuildByWashEvent(totals, pair); break;
    case kSummary: HGainLossLines::BuildSummary(totals, pair); break;
    case kDetail: HGainLossLines::BuildDetail(totals, pair); break;
    case kOrdinary: HGainLossLines::BuildOrdinary(totals, pair); break;
  }
}

// Report rows of hand-built pairs over the seeded symbols (ACME a stock, OPTC
// a call, SPY a fund), with a current grouping so that every builder works.
class GainLossLines : public qmtest::GroupStoreTest {
 protected:
  void SetUp() override {
    GroupStoreTest::SetUp();
    CreateGroupManager()->SetGroupings(nullptr, new HTaxGroup);
  }

  // A pair opened by the first action and closed by the second.
  static std::unique_ptr<HTaxGroupPair> MakePair(const std::string& symbol, int openAction, int closeAction,
                                                 double quantity, double openPrice, double closePrice,
                                                 PackedTime opened, PackedTime closed) {
    auto pair = std::make_unique<HTaxGroupPair>(symbol);
    pair->m_Quantity = quantity;
    pair->m_Id = 7;
    pair->SetClose(MakeItem("2", closeAction, quantity, closePrice, closed, symbol));
    pair->SetOpen(MakeItem("1", openAction, quantity, openPrice, opened, symbol));
    return pair;
  }

  static std::unique_ptr<HTaxGroupPair> Long(double quantity, double buy, double sell, PackedTime opened,
                                             PackedTime closed, const std::string& symbol = "ACME") {
    return MakePair(symbol, TransActionBuy, TransActionSale, quantity, buy, sell, opened, closed);
  }

  // A loss pair of the quantity with one wash of the given dollars.
  static void AddWash(HTaxGroupPair& pair, double shares, double dollars) {
    HTaxSubGroupClose wash;
    wash.m_fWashShares = shares;
    wash.m_fWashDollars = dollars;
    pair.m_WashSubGroups.push_back(wash);
  }
};

TEST_F(GainLossLines, APairOfQuantityZeroAddsNothing) {
  auto pair = Long(100, 10, 12, MakePacked(2004, 1, 5), MakePacked(2004, 3, 10));
  pair->m_Quantity = 0.0;
  for (Builder b : {kByWashEvent, kSummary, kDetail, kOrdinary}) {
    HTable rows;
    HReportTotals totals(&rows);
    RunBuilder(b, totals, *pair);
    EXPECT_TRUE(rows.empty()) << kBuilderNames[b];
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(totals.m_Gain[c], 0.0) << kBuilderNames[b];
      EXPECT_EQ(totals.m_Cost[c], 0.0) << kBuilderNames[b];
      EXPECT_EQ(totals.m_Sales[c], 0.0) << kBuilderNames[b];
    }
  }
}

// One row from every builder for a pair without sub-groups; cell 3 equals
// cell 2 but for the short pair of the detail builder while the acquired date
// is hidden (it holds the purchase date) and for Form 4797 rows (empty).
TEST_F(GainLossLines, APairWithoutSubGroupsGivesOneRow) {
  struct Case {
    const char* title;
    bool isShort;
    bool showDateAcquired;
    Builder builder;
    const char* acquired;
    const char* adjusted;
    const char* sold;
  };
  // Long: bought 01/05, sold 03/10. Short: sold short 01/05, covered 03/10.
  const std::vector<Case> cases = {
      {"long, by wash event", false, false, kByWashEvent, "01/05/2004", "01/05/2004", "03/10/2004"},
      {"long, summary", false, false, kSummary, "01/05/2004", "01/05/2004", "03/10/2004"},
      {"long, detail", false, false, kDetail, "01/05/2004", "01/05/2004", "03/10/2004"},
      {"long, Form 4797", false, false, kOrdinary, "01/05/2004", "", "03/10/2004"},
      {"short, acquired shown, detail", true, true, kDetail, "03/10/2004", "03/10/2004", "01/05/2004"},
      {"short, acquired hidden, detail", true, false, kDetail, "01/05/2004", "03/10/2004", "01/05/2004"},
      {"short, acquired hidden, by wash event", true, false, kByWashEvent, "03/10/2004", "03/10/2004",
       "01/05/2004"},
      {"short, acquired hidden, summary", true, false, kSummary, "03/10/2004", "03/10/2004", "01/05/2004"},
      {"short, acquired hidden, Form 4797", true, false, kOrdinary, "03/10/2004", "", "01/05/2004"},
  };
  for (const Case& c : cases) {
    auto pair = c.isShort ? MakePair("ACME", TransActionShortSale, TransActionBuyToCover, 100, 12, 10,
                                     MakePacked(2004, 1, 5, 12), MakePacked(2004, 3, 10, 12))
                          : Long(100, 10, 12, MakePacked(2004, 1, 5, 12), MakePacked(2004, 3, 10, 12));
    HTable rows;
    HReportTotals totals(&rows);
    totals.m_nDecimals = 2;
    totals.m_nAcquiredDateMode = 0;
    totals.m_bShowDateAcquired = c.showDateAcquired;
    RunBuilder(c.builder, totals, *pair);
    ASSERT_EQ(rows.size(), 1u) << c.title;
    const HRow& row = rows[0];
    ASSERT_EQ(row.size(), 12u) << c.title;
    EXPECT_EQ(row[0], "7") << c.title;
    EXPECT_EQ(row[2], c.acquired) << c.title;
    EXPECT_EQ(row[3], c.adjusted) << c.title;
    EXPECT_EQ(row[4], c.sold) << c.title;
    EXPECT_EQ(row[5], "1,200.00") << c.title;
    EXPECT_EQ(row[6], "1,000.00") << c.title;
    EXPECT_EQ(row[7], "200.00") << c.title;
    EXPECT_EQ(row[9], "0") << c.title;
    EXPECT_EQ(row[10], "100.00") << c.title;
    EXPECT_EQ(row[11], "ACME") << c.title;
    EXPECT_DOUBLE_EQ(totals.m_Gain[1], 200.0) << c.title;
  }
}

// Bought 03/01/2002: long term, gain in cells 7 and 8 when sold in the 2003
// window, in cell 7 only when sold the last second before it.
TEST_F(GainLossLines, TheTermAndThe2003Window) {
  struct Case {
    PackedTime sold;
    const char* postMay5;
  };
  for (const Case& c : {Case{MakePacked(2003, 6, 10, 12), "500.00"}, Case{MakePacked(2003, 5, 5, 23, 59, 59), "0.00"},
                        Case{MakePacked(2003, 5, 6, 0, 0, 0), "500.00"}}) {
    for (Builder b : {kByWashEvent, kSummary, kDetail}) {
      auto pair = Long(100, 10, 15, MakePacked(2002, 3, 1, 12), c.sold);
      HTable shortRows, longRows, veryLongRows;
      HReportTotals totals(&shortRows, &longRows, &veryLongRows);
      totals.m_nDecimals = 2;
      RunBuilder(b, totals, *pair);
      const std::string title = std::string(kBuilderNames[b]) + " " + qmtest::ShowPacked(c.sold);
      EXPECT_TRUE(shortRows.empty()) << title;
      ASSERT_EQ(longRows.size(), 1u) << title;
      EXPECT_EQ(longRows[0][7], "500.00") << title;
      EXPECT_EQ(longRows[0][8], c.postMay5) << title;
      EXPECT_EQ(longRows[0][9], "1") << title;
      EXPECT_DOUBLE_EQ(totals.m_Gain[2], 500.0) << title;
      EXPECT_DOUBLE_EQ(totals.m_PostMay5Gain[2], std::string(c.postMay5) == "0.00" ? 0.0 : 500.0) << title;
    }
    // Form 4797 rows are always short term.
    auto pair = Long(100, 10, 15, MakePacked(2002, 3, 1, 12), c.sold);
    HTable rows;
    HReportTotals totals(&rows);
    HGainLossLines::BuildOrdinary(totals, *pair);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][9], "0");
    EXPECT_DOUBLE_EQ(totals.m_Gain[1], 500.0);
  }
}

// Short pairs are short term whatever their dates; the description's
// suffix follows the security type; quantities lose trailing zeros.
TEST_F(GainLossLines, DescriptionsAndShortPairs) {
  struct Case {
    const char* symbol;
    bool isShort;
    double quantity;
    const char* description;
  };
  const std::vector<Case> cases = {
      {"ACME", false, 100, "100 ACME sh."},   {"ACME", false, 12.5, "12.5 ACME sh."},
      {"ACME", true, 100, "100 ACME sh. SS."}, {"OPTC", true, 3, "3 OPTC SS."},
      {"OPTC", false, 3, "3 OPTC"},            {"SPY", true, 100, "100 SPY"},
      {"NOSUCH", true, 1, "1 NOSUCH SS."},
  };
  for (const Case& c : cases) {
    auto pair = c.isShort ? MakePair(c.symbol, TransActionShortSale, TransActionBuyToCover, c.quantity, 12, 10,
                                     MakePacked(2001, 1, 5), MakePacked(2004, 3, 10))
                          : Long(c.quantity, 10, 12, MakePacked(2001, 1, 5), MakePacked(2004, 3, 10), c.symbol);
    HTable shortRows, longRows, veryLongRows;
    HReportTotals totals(&shortRows, &longRows, &veryLongRows);
    HGainLossLines::BuildDetail(totals, *pair);
    HTable& expected = c.isShort ? shortRows : longRows;
    ASSERT_EQ(expected.size(), 1u) << c.description;
    EXPECT_EQ(expected[0][1], c.description);
  }
}

// A loss of 100 with a disallowed loss of 150: every builder adds back no
// more than the loss shown, so the lot nets to 0.00.
TEST_F(GainLossLines, ADisallowedLossLargerThanTheLoss) {
  struct Case {
    Builder builder;
    const char* adjustment;
    const char* negative;
    const char* quantity;
  };
  for (const Case& c : {Case{kByWashEvent, "100.00", "-100.00", "100.00"}, Case{kSummary, "100.00", "-100.00", "100.00"},
                        Case{kDetail, "100.00", "-100.00", "100.00"}}) {
    auto pair = Long(100, 10, 9, MakePacked(2004, 1, 5), MakePacked(2004, 3, 10));
    AddWash(*pair, 100, 150);
    HTable rows;
    HReportTotals totals(&rows);
    totals.m_nDecimals = 2;
    RunBuilder(c.builder, totals, *pair);
    ASSERT_EQ(rows.size(), 2u) << kBuilderNames[c.builder];
    EXPECT_EQ(rows[0][7], "-100.00");
    const HRow& adj = rows[1];
    EXPECT_EQ(adj[1], "Wash Adj.");
    EXPECT_EQ(adj[5], "");
    EXPECT_EQ(adj[6], c.negative) << kBuilderNames[c.builder];
    EXPECT_EQ(adj[7], c.adjustment) << kBuilderNames[c.builder];
    EXPECT_EQ(adj[10], c.quantity) << kBuilderNames[c.builder];
    if (c.builder == kByWashEvent) {
      EXPECT_EQ(adj[2], "01/05/2004");
      EXPECT_EQ(adj[4], "03/10/2004");
    } else {
      EXPECT_EQ(adj[2] + adj[3] + adj[4], "");
    }
    ASSERT_EQ(totals.m_Links[1].size(), 1u);
    EXPECT_EQ(totals.m_Links[1][0], std::make_pair(1, 0));
    // Totals: the adjustment moves from cost to gain; the gain stays rounded
    // sales minus rounded cost.
    EXPECT_DOUBLE_EQ(totals.m_Gain[1], totals.RoundAmount(totals.m_Sales[1]) - totals.RoundAmount(totals.m_Cost[1]));
    EXPECT_DOUBLE_EQ(totals.m_Gain[1], StrToDouble(rows[0][7]) + StrToDouble(adj[7]));
  }
}

// Per-unit figures that leave fractions of a cent (8.19521 units sold for
// 84.3257 at a cost of 511.4688) with the engine's disallowed loss a cent
// above the shown loss: at 2 and at 4 decimals every builder shows the sales
// price and cost in cents, the gain as their difference and a wash
// adjustment of at most the row's loss, the whole loss when all the units
// are washed (the lot nets to 0.00), part of it when only some are.
TEST_F(GainLossLines, EveryRowAddsUpInCentsAndAWashNeverExceedsTheLoss) {
  const double units = 8.19521;
  struct Case {
    Builder builder;
    int decimals;
    double washShares;  // 0: no wash
    double washDollars;
    double netGain;     // the lot's gain with its adjustments
  };
  const Case cases[] = {
      {kByWashEvent, 2, units, 427.15, 0.0}, {kSummary, 2, units, 427.15, 0.0},
      {kDetail, 2, units, 427.15, 0.0},      {kOrdinary, 2, units, 427.15, -427.14},
      {kByWashEvent, 4, units, 427.15, 0.0}, {kSummary, 4, units, 427.15, 0.0},
      {kDetail, 4, units, 427.15, 0.0},      {kSummary, 2, 4.0, 208.4711, -427.14 + 208.47},
      {kDetail, 4, 4.0, 208.4711, -427.14 + 208.47},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(kBuilderNames[c.builder]) + " at " + std::to_string(c.decimals);
    SCOPED_TRACE(name);
    auto pair = Long(units, 511.4688 / units, 84.3257 / units, MakePacked(2018, 7, 9), MakePacked(2018, 8, 3));
    AddWash(*pair, c.washShares, c.washDollars);
    HTable rows;
    HReportTotals totals(&rows);
    totals.m_nDecimals = c.decimals;
    totals.m_nRoundPrecision = 6;
    RunBuilder(c.builder, totals, *pair);
    ASSERT_FALSE(rows.empty());
    const auto cents = [&](double value) { return FormatAmount(value, c.decimals, false); };
    double net = 0.0, sales = 0.0, cost = 0.0, loss = 0.0;
    for (const HRow& row : rows) {
      const double g = StrToDouble(row[7]);
      net += g;
      if (row[1] == "Wash Adj.") {
        EXPECT_EQ(row[6], cents(-g));
        EXPECT_GT(g, 0.0);
        EXPECT_LE(g, loss + 1e-9) << "an adjustment above the loss of the row before it";
        loss -= g;
        continue;
      }
      const double p = StrToDouble(row[5]), k = StrToDouble(row[6]);
      EXPECT_EQ(cents(p), cents(RoundTo(p, 2))) << row[5] << " is no amount in cents";
      EXPECT_EQ(cents(k), cents(RoundTo(k, 2))) << row[6] << " is no amount in cents";
      EXPECT_EQ(row[7], cents(p - k)) << row[5] << " - " << row[6];
      sales += p;
      cost += k;
      loss = g < 0.0 ? -g : 0.0;
    }
    EXPECT_EQ(cents(sales), cents(84.33));
    EXPECT_EQ(cents(cost), cents(511.47));
    EXPECT_EQ(cents(net), cents(c.netGain));
    EXPECT_NEAR(totals.m_Gain[1], net, 1e-9);
  }
}

// A replacement lot carrying a disallowed loss: the basis-adjusted portion
// takes its tacked acquisition date for its term and dates; a gain after it
// gets no "Wash Adj." row.
TEST_F(GainLossLines, ABasisAdjustedPortion) {
  // Bought 03/20/2004 and sold 09/01/2004; 60 units carry a loss held since
  // 03/15/2003, so that portion is long term and the other 40 short term.
  auto pair = Long(100, 42, 55, MakePacked(2004, 3, 20, 12), MakePacked(2004, 9, 1, 12));
  HTaxSubGroupOpen basis;
  basis.m_fBasisAdjShares = 60;
  basis.m_fBasisAdjDollars = 600;
  basis.m_AcquiredDate = HDateTime(2003, 3, 15, 12, 0, 0);
  pair->m_BasisSubGroups.push_back(basis);
  for (Builder b : {kByWashEvent, kSummary}) {
    HTable shortRows, longRows, veryLongRows;
    HReportTotals totals(&shortRows, &longRows, &veryLongRows);
    totals.m_nDecimals = 2;
    RunBuilder(b, totals, *pair);
    ASSERT_EQ(longRows.size(), 1u) << kBuilderNames[b];
    EXPECT_EQ(longRows[0][1], "60 ACME sh.");
    EXPECT_EQ(longRows[0][2], "03/20/2004");
    EXPECT_EQ(longRows[0][3], "03/15/2003");
    EXPECT_EQ(longRows[0][4], "09/01/2004");
    EXPECT_EQ(longRows[0][5], "3,300.00");
    EXPECT_EQ(longRows[0][6], "3,120.00");  // 60 x 42 + 600
    ASSERT_EQ(shortRows.size(), 1u) << kBuilderNames[b];
    EXPECT_EQ(shortRows[0][1], "40 ACME sh.");
    EXPECT_EQ(shortRows[0][3], "03/20/2004");
    EXPECT_EQ(shortRows[0][7], "520.00");
    EXPECT_TRUE(totals.m_Links[1].empty() && totals.m_Links[2].empty());
  }
  // The detail row carries the whole basis adjustment in its cost.
  HTable rows;
  HReportTotals totals(&rows);
  totals.m_nDecimals = 2;
  HGainLossLines::BuildDetail(totals, *pair);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][6], "4,800.00");
}

TEST_F(GainLossLines, AmountCellsWithAndWithoutFormatting) {
  HTable rows;
  HReportTotals totals(&rows);
  totals.m_nDecimals = 2;
  EXPECT_EQ(totals.FormatCell(1234.5), "1,234.50");
  EXPECT_EQ(totals.FormatCell(-1234567.5), "-1,234,567.50");
  totals.m_bKeepFormatting = false;
  EXPECT_EQ(totals.FormatCell(1234.5), "1234.50");
  EXPECT_EQ(totals.FormatCell(-1234567.5), "-1234567.50");
  totals.m_nDecimals = 0;
  EXPECT_EQ(totals.FormatCell(1234.5), "1235");
}

TEST_F(GainLossLines, PerShareAmountsCarryFeesAndMultiplier) {
  auto pair = Long(10, 2, 3, MakePacked(2004, 1, 5), MakePacked(2004, 3, 10), "OPTC");
  HTranItem* buy = pair->GetBuyItem();
  HTranItem* sell = pair->GetSellItem();
  buy->m_dMulitplyFactor = sell->m_dMulitplyFactor = 100;
  buy->m_Commission = 10;
  buy->m_SecFee = 5;
  sell->m_Commission = 20;
  sell->m_BasisAdj = 30;
  EXPECT_DOUBLE_EQ(HGainLossLines::BuyCostPerShare(*pair), 201.5);        // 15 / 10 + 100 x 2
  EXPECT_DOUBLE_EQ(HGainLossLines::SaleProceedsPerShare(*pair), 301.0);   // 100 x 3 - 20 / 10 + 30 / 10
}

}  // namespace
