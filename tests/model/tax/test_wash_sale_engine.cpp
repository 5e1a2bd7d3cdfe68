#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HTaxSubGroup.h"
#include "model/tax/HWashSaleEngine.h"
#include "model/transactions/HTranItem.h"
#include "tests/model/tax/PairTestSupport.h"
#include "tests/support/TestHelpers.h"

using qmtest::MakeItem;
using qmtest::MakePacked;

namespace {

const char* const kSymbol = "ACME";

// One stored trade: its id, date and time, whole quantity, unit price,
// account and commission.
struct Trade {
  std::string id;
  PackedTime date = 0;
  double quantity = 0.0;
  double price = 0.0;
  std::string account = "Main";
  std::string acctId = "1";
  double commission = 0.0;
};

// The item a matching pass builds for the part of a trade that one pair
// uses: the whole trade's quantity and fees beside the allocated part.
HTranItem* ItemOf(const Trade& trade, int action, double used) {
  HTranItem* item = MakeItem(trade.id, action, trade.quantity, trade.price, trade.date, kSymbol, trade.commission);
  item->m_QuantityUsed = used;
  item->m_QuantityAvail = 0.0;
  item->m_Commission = trade.commission * used / trade.quantity;
  item->m_Account = trade.account;
  item->m_strAcctId = trade.acctId;
  item->m_Total = CalcTranItemAmount(item, false);
  return item;
}

// The current grouping of one client with the wash-sale engine that runs
// over it, as the group manager feeds it: the pairs are built as the
// matching pass builds them and numbered by the collection.
class WashBook {
 public:
  // An "Auto" pair: quantity units of the purchase matched with the sale.
  HTaxGroupPair* Sold(const Trade& buy, const Trade& sale, double quantity, bool markToMarket = false) {
    auto* pair = new HTaxGroupPair(kSymbol, quantity, ItemOf(sale, TransActionSale, quantity));
    pair->SetOpen(ItemOf(buy, TransActionBuy, quantity));
    pair->SetMarkToMarket(markToMarket);
    pair->Recompute();
    m_Group.Add(pair);
    return pair;
  }
  // An "Open Only" pair: quantity units of the purchase still held.
  HTaxGroupPair* Held(const Trade& buy, double quantity, bool markToMarket = false) {
    auto* pair = new HTaxGroupPair(kSymbol, quantity, nullptr);
    pair->SetOpen(ItemOf(buy, TransActionBuy, quantity));
    pair->m_GroupType = GroupTypeOpenOnly;
    pair->SetMarkToMarket(markToMarket);
    pair->Recompute();
    m_Group.Add(pair);
    return pair;
  }
  // Clears the engine, adds every pair (in the collection's order or the
  // reverse) and runs it with reset.
  void Wash(bool reverse = false) {
    std::vector<HTaxGroupPair*> pairs;
    for (auto& entry : m_Group) pairs.push_back(entry.second);
    if (reverse) std::reverse(pairs.begin(), pairs.end());
    m_Engine.Clear();
    for (HTaxGroupPair* pair : pairs) m_Engine.AddPair(pair);
    m_Engine.Run(true);
  }

  HTaxGroup m_Group;
  HWashSaleEngine m_Engine;
};

// The calendar day of a packed value, "y-m-d".
std::string DayText(PackedTime value) {
  const HDateTime date(value);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.GetYear(), date.GetMonth(), date.GetDay());
  return text;
}

std::string DayText(const HDateTime& date) { return DayText(date.GetValue()); }

// The price and basis of a replacement: its cost plus the disallowed
// amounts carried into it.
double AdjustedBasis(const HTaxGroupPair& pair) {
  double basis = CalcTranItemAmount(pair.m_Open, false);
  for (const HTaxSubGroupOpen& sub : pair.m_BasisSubGroups) basis += sub.m_fBasisAdjDollars;
  return basis;
}

// ---------------------------------------------------------------- IRS Pub. 550 "Wash Sales", Example 1

struct ExampleOneCase {
  const char* title;
  PackedTime replacementSold;  // 0: still held
  double shortGain;
  double longGain;
};

TEST(WashSaleEngine, PublicationExampleOneTacksTheHoldingPeriod) {
  const ExampleOneCase cases[] = {
      {"replacement still held", 0, 0.0, 0.0},
      {"replacement sold 19 Jan 2004: short", MakePacked(2004, 1, 19, 10), 50.0, 0.0},
      {"replacement sold 20 Jan 2004: long", MakePacked(2004, 1, 20, 10), 0.0, 50.0},
  };
  for (const ExampleOneCase& c : cases) {
    SCOPED_TRACE(c.title);
    WashBook book;
    // 100 shares bought 2 January 2003 for $1,000, sold 3 March 2003 for
    // $750; 100 bought 20 March 2003 for $800.
    HTaxGroupPair* loss = book.Sold({"1", MakePacked(2003, 1, 2, 10), 100, 10.0},
                                    {"2", MakePacked(2003, 3, 3, 10), 100, 7.5}, 100);
    const Trade rebuy{"3", MakePacked(2003, 3, 20, 10), 100, 8.0};
    HTaxGroupPair* replacement =
        c.replacementSold ? book.Sold(rebuy, {"4", c.replacementSold, 100, 11.0}, 100) : book.Held(rebuy, 100);

    // The same run twice gives the same result: each run starts afresh.
    for (int run = 0; run < 2; ++run) {
      book.Wash();
      EXPECT_DOUBLE_EQ(loss->m_Gains.m_dShort, -250.0);
      EXPECT_DOUBLE_EQ(loss->m_WashAdj.m_dShort, 250.0);
      EXPECT_DOUBLE_EQ(loss->m_WashAdj.m_dLong, 0.0);
      EXPECT_TRUE(loss->m_FullyWashed);
      ASSERT_EQ(loss->m_WashSubGroups.size(), 1u);
      const HTaxSubGroupClose wash = loss->m_WashSubGroups[0];
      EXPECT_DOUBLE_EQ(wash.m_fWashShares, 100.0);
      EXPECT_DOUBLE_EQ(wash.m_fWashDollars, 250.0);
      EXPECT_EQ(DayText(wash.m_ReplacementDate), "2003-03-20");
      EXPECT_EQ(DayText(wash.m_EventDate), "2003-03-03");
      EXPECT_EQ(DayText(wash.m_AcquiredDate), "2003-01-02");
      EXPECT_EQ(wash.ReplacementAccount(), "Main");
      EXPECT_EQ(wash.m_OtherPair, replacement);
      EXPECT_EQ(wash.m_OtherGroupId, replacement->m_Id);
      EXPECT_EQ(wash.m_nWashEventNum, 1);
      EXPECT_EQ(wash.m_nSourceBasisEventNum, 0);

      ASSERT_EQ(replacement->m_BasisSubGroups.size(), 1u);
      const HTaxSubGroupOpen basis = replacement->m_BasisSubGroups[0];
      // The two sides of one wash step.
      EXPECT_EQ(basis.m_nBasisEventNum, wash.m_nWashEventNum);
      EXPECT_EQ(basis.m_OtherPair, loss);
      EXPECT_EQ(basis.m_OtherGroupId, loss->m_Id);
      EXPECT_EQ(basis.m_OtherGroupType, GroupTypeAuto);
      EXPECT_EQ(basis.m_nBasisEventNum, 1);
      EXPECT_DOUBLE_EQ(basis.m_fBasisAdjShares, 100.0);
      EXPECT_DOUBLE_EQ(basis.m_fBasisAdjDollars, 250.0);
      // Held 60 days: acquired 19 January 2003.
      EXPECT_EQ(DayText(basis.m_AcquiredDate), "2003-01-19");
      EXPECT_EQ(DayText(basis.m_EventDate), "2003-03-20");
      EXPECT_DOUBLE_EQ(AdjustedBasis(*replacement), 1050.0);
      EXPECT_TRUE(replacement->m_UsedAsReplacement);
      EXPECT_DOUBLE_EQ(replacement->m_Gains.m_dShort, c.shortGain);
      EXPECT_DOUBLE_EQ(replacement->m_Gains.m_dLong, c.longGain);
      EXPECT_TRUE(replacement->m_WashSubGroups.empty());
    }
  }
}

// ---------------------------------------------------------------- partial replacement

TEST(WashSaleEngine, PartialReplacementLeavesTheRestOfTheLossAllowed) {
  struct Case {
    const char* title;
    PackedTime secondPurchase;
    double disallowed;
  };
  const Case cases[] = {
      {"further 50 bought 3 July 2003 (day 31)", MakePacked(2003, 7, 3, 10), 300.0},
      {"further 50 bought 2 July 2003 (day 30)", MakePacked(2003, 7, 2, 10), 500.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    WashBook book;
    // 100 bought 1 May 2003 for $1,000, sold 2 June 2003 for $500; 60
    // bought 20 June 2003 for $360.
    HTaxGroupPair* loss = book.Sold({"1", MakePacked(2003, 5, 1, 10), 100, 10.0},
                                    {"2", MakePacked(2003, 6, 2, 10), 100, 5.0}, 100);
    HTaxGroupPair* first = book.Held({"3", MakePacked(2003, 6, 20, 10), 60, 6.0}, 60);
    HTaxGroupPair* second = book.Held({"4", c.secondPurchase, 50, 6.0}, 50);
    book.Wash();

    EXPECT_DOUBLE_EQ(loss->m_Gains.m_dShort, -500.0);
    EXPECT_DOUBLE_EQ(loss->m_WashAdj.m_dShort, c.disallowed);
    // What is not disallowed stays an allowed loss.
    EXPECT_DOUBLE_EQ(loss->GetTotalGain() + loss->m_WashAdj.Total(), c.disallowed - 500.0);

    ASSERT_EQ(first->m_BasisSubGroups.size(), 1u);
    EXPECT_DOUBLE_EQ(first->m_BasisSubGroups[0].m_fBasisAdjShares, 60.0);
    EXPECT_DOUBLE_EQ(first->m_BasisSubGroups[0].m_fBasisAdjDollars, 300.0);
    EXPECT_EQ(DayText(first->m_BasisSubGroups[0].m_AcquiredDate), "2003-05-19");
    EXPECT_DOUBLE_EQ(AdjustedBasis(*first), 660.0);
    EXPECT_TRUE(first->m_UsedAsReplacement);

    if (c.disallowed == 300.0) {
      EXPECT_TRUE(second->m_BasisSubGroups.empty());
      EXPECT_FALSE(loss->m_FullyWashed);
      EXPECT_EQ(loss->m_WashSubGroups.size(), 1u);
    } else {
      ASSERT_EQ(second->m_BasisSubGroups.size(), 1u);
      const HTaxSubGroupOpen basis = second->m_BasisSubGroups[0];
      EXPECT_DOUBLE_EQ(basis.m_fBasisAdjShares, 40.0);
      EXPECT_DOUBLE_EQ(basis.m_fBasisAdjDollars, 200.0);
      EXPECT_EQ(DayText(basis.m_AcquiredDate), "2003-05-31");
      EXPECT_EQ(basis.m_nBasisEventNum, 2);
      // The other 10 keep their cost and their own date.
      EXPECT_DOUBLE_EQ(second->GetBasisAdjShares(), 40.0);
      EXPECT_FALSE(second->m_UsedAsReplacement);
      EXPECT_DOUBLE_EQ(AdjustedBasis(*second), 500.0);
      EXPECT_TRUE(loss->m_FullyWashed);
      ASSERT_EQ(loss->m_WashSubGroups.size(), 2u);
      EXPECT_DOUBLE_EQ(loss->m_WashSubGroups[1].m_fWashShares, 40.0);
      EXPECT_DOUBLE_EQ(loss->m_WashSubGroups[1].m_fWashDollars, 200.0);
    }
  }
}

// ---------------------------------------------------------------- accounts and clients

TEST(WashSaleEngine, ReplacementInAnotherAccountOfTheClient) {
  // The current client's grouping: account A sells at a loss, account B
  // buys within the window.
  WashBook client;
  HTaxGroupPair* loss = client.Sold({"1", MakePacked(2003, 2, 3, 10), 100, 20.0, "Account A", "7"},
                                    {"2", MakePacked(2003, 3, 3, 10), 100, 15.0, "Account A", "7"}, 100);
  HTaxGroupPair* bought = client.Held({"3", MakePacked(2003, 3, 14, 10), 100, 16.0, "Account B", "8"}, 100);

  // Another client's purchase in the window lives in that client's own
  // grouping, which the engine is run over separately.
  WashBook other;
  HTaxGroupPair* otherLoss = other.Sold({"11", MakePacked(2003, 1, 6, 10), 100, 30.0, "Other", "21"},
                                        {"12", MakePacked(2003, 3, 4, 10), 100, 25.0, "Other", "21"}, 100);
  HTaxGroupPair* otherPurchase = other.Held({"13", MakePacked(2003, 3, 10, 10), 100, 25.0, "Other", "21"}, 100);

  auto expectClient = [&] {
    ASSERT_EQ(loss->m_WashSubGroups.size(), 1u);
    const HTaxSubGroupClose wash = loss->m_WashSubGroups[0];
    EXPECT_DOUBLE_EQ(loss->m_WashAdj.m_dShort, 500.0);
    EXPECT_EQ(wash.ReplacementAccount(), "Account B");
    EXPECT_EQ(qmtest::ShowPacked(wash.m_ReplacementDate.GetValue()), qmtest::ShowPacked(MakePacked(2003, 3, 14, 10)));
    ASSERT_EQ(bought->m_BasisSubGroups.size(), 1u);
    EXPECT_DOUBLE_EQ(AdjustedBasis(*bought), 2100.0);
    EXPECT_EQ(DayText(bought->m_BasisSubGroups[0].m_AcquiredDate), "2003-02-14");
  };

  client.Wash();
  expectClient();
  EXPECT_TRUE(otherPurchase->m_BasisSubGroups.empty());
  EXPECT_TRUE(otherLoss->m_WashSubGroups.empty());

  // The other client's run (the engine cleared and given that client's
  // pairs only) leaves the first client's results as they were.
  client.m_Engine.Clear();
  for (auto& entry : other.m_Group) client.m_Engine.AddPair(entry.second);
  EXPECT_EQ(client.m_Engine.GetPairCount(), 2u);
  client.m_Engine.Run(true);
  expectClient();
  ASSERT_EQ(otherPurchase->m_BasisSubGroups.size(), 1u);
  EXPECT_DOUBLE_EQ(otherPurchase->m_BasisSubGroups[0].m_fBasisAdjDollars, 500.0);
  EXPECT_EQ(otherLoss->m_WashSubGroups[0].ReplacementAccount(), "Other");
}

// ---------------------------------------------------------------- generic cases

struct LotSpec {
  LotSpec(std::string n, Trade b, std::optional<Trade> s, double q, bool mtm = false)
      : name(std::move(n)), buy(std::move(b)), sale(std::move(s)), quantity(q), markToMarket(mtm) {}
  std::string name;
  Trade buy;
  std::optional<Trade> sale;  // none: still held
  double quantity;
  bool markToMarket;
};

// What a lot shows after the run; lots a case does not name show nothing.
struct Expected {
  Expected(std::string n, double s = 0.0, double l = 0.0, std::vector<double> b = {}, double shares = 0.0,
           std::string day = "")
      : name(std::move(n)), washShort(s), washLong(l), basis(std::move(b)), basisShares(shares),
        acquired(std::move(day)) {}
  std::string name;
  double washShort = 0.0;       // the loss disallowed, short term
  double washLong = 0.0;        // the loss disallowed, long term
  std::vector<double> basis;    // the disallowed dollars of each basis sub-group
  double basisShares = 0.0;     // the units that carry them
  std::string acquired;         // the tacked day of the first basis sub-group
};

struct WashCase {
  WashCase(std::string t, std::vector<LotSpec> l, std::vector<Expected> e, HDateTime i = HDateTime())
      : title(std::move(t)), lots(std::move(l)), expected(std::move(e)), interval(i) {}
  std::string title;
  std::vector<LotSpec> lots;
  std::vector<Expected> expected;
  HDateTime interval;
};

// Trade id at the date: quantity units at the price, in "Main" (account id
// 1) or another account of the client (account id 2).
Trade At(const char* id, PackedTime date, double quantity, double price, const char* account = "Main") {
  return Trade{id, date, quantity, price, account, account == std::string("Main") ? "1" : "2"};
}

std::vector<WashCase> GenericCases() {
  const Trade lossBuy = At("1", MakePacked(2003, 1, 1, 9, 30), 100, 10.0);
  auto lossSale = [](PackedTime date) { return At("3", date, 100, 9.0); };
  return {
      {"30 days before the sale at 00:00:00 is in",
       {{"L", lossBuy, lossSale(MakePacked(2003, 3, 15, 16)), 100},
        {"R", At("2", MakePacked(2003, 2, 13, 0, 0, 0), 100, 9.0, "Second"), std::nullopt, 100}},
       {{"L", 100.0, 0.0}, {"R", 0.0, 0.0, {100.0}, 100.0, "2002-12-02"}}},
      {"31 days before the sale at 23:59:59 is out",
       {{"L", lossBuy, lossSale(MakePacked(2003, 3, 15, 0, 0, 0)), 100},
        {"R", At("2", MakePacked(2003, 2, 12, 23, 59, 59), 100, 9.0, "Second"), std::nullopt, 100}},
       {}},
      {"30 days after the sale at 23:59:59 is in",
       {{"L", lossBuy, lossSale(MakePacked(2003, 3, 15, 0, 0, 0)), 100},
        {"R", At("4", MakePacked(2003, 4, 14, 23, 59, 59), 100, 9.0), std::nullopt, 100}},
       {{"L", 100.0, 0.0}, {"R", 0.0, 0.0, {100.0}, 100.0, "2003-01-31"}}},
      {"31 days after the sale at 00:00:00 is out",
       {{"L", lossBuy, lossSale(MakePacked(2003, 3, 15, 23, 59, 59)), 100},
        {"R", At("4", MakePacked(2003, 4, 15, 0, 0, 0), 100, 9.0), std::nullopt, 100}},
       {}},
      {"the window crosses a year end",
       {{"L", At("1", MakePacked(2003, 6, 2, 10), 100, 10.0), At("2", MakePacked(2003, 12, 20, 12), 100, 9.0), 100},
        {"R30", At("3", MakePacked(2004, 1, 19, 9), 50, 9.0), std::nullopt, 50},
        {"R31", At("4", MakePacked(2004, 1, 20, 9), 50, 9.0), std::nullopt, 50}},
       {{"L", 50.0, 0.0}, {"R30", 0.0, 0.0, {50.0}, 50.0, "2003-07-02"}}},
      {"the window crosses a leap February",
       {{"L", At("1", MakePacked(2003, 12, 1, 10), 100, 10.0), At("4", MakePacked(2004, 3, 15, 10), 100, 9.0), 100},
        {"R31", At("2", MakePacked(2004, 2, 13, 15), 50, 9.0), std::nullopt, 50},
        {"R30", At("3", MakePacked(2004, 2, 14, 15), 50, 9.0), std::nullopt, 50}},
       {{"L", 50.0, 0.0}, {"R30", 0.0, 0.0, {50.0}, 50.0, "2003-11-01"}}},
      {"two loss sales on one day: the earlier-acquired lot is washed, though sold later that day",
       // A's purchase was entered after B's, so it has the higher trade id.
       {{"B", At("1", MakePacked(2003, 1, 10, 10), 100, 10.0), At("3", MakePacked(2003, 3, 3, 10), 100, 8.0), 100},
        {"A", At("2", MakePacked(2003, 1, 2, 10), 100, 10.0, "Second"),
         At("4", MakePacked(2003, 3, 3, 15), 100, 8.0, "Second"), 100},
        {"R", At("5", MakePacked(2003, 3, 10, 10), 100, 8.0), std::nullopt, 100}},
       {{"A", 200.0, 0.0}, {"R", 0.0, 0.0, {200.0}, 100.0, "2003-01-09"}}},
      {"a lot of the same sale, or bought and sold later on the loss day, is no replacement",
       {{"L", At("1", MakePacked(2003, 1, 2, 10), 100, 10.0), At("3", MakePacked(2003, 3, 3, 10), 150, 8.0), 100},
        {"M", At("2", MakePacked(2003, 2, 20, 10), 50, 7.0), At("3", MakePacked(2003, 3, 3, 10), 150, 8.0), 50},
        {"X", At("4", MakePacked(2003, 3, 3, 11), 100, 8.0), At("5", MakePacked(2003, 3, 3, 15), 100, 8.5), 100}},
       {}},
      {"a part that loses is washed though the lot gains as a whole",
       // R takes 50 units of L's long-term loss; sold at a gain against its
       // adjusted basis as a whole, its carried part still loses 25.00 long
       // term (a larger short-term gain on the rest cancels nothing): N takes
       // that loss on 50 units, held from the carried part's tacked date.
       {{"L", At("1", MakePacked(2002, 1, 2, 10), 50, 10.0), At("3", MakePacked(2003, 3, 3, 10), 50, 8.0), 50},
        {"R", At("2", MakePacked(2003, 2, 20, 10), 100, 9.0, "Second"),
         At("4", MakePacked(2003, 3, 20, 10), 100, 10.5, "Second"), 100},
        {"N", At("5", MakePacked(2003, 3, 25, 10), 100, 10.0, "Second"), std::nullopt, 100}},
       {{"L", 0.0, 100.0},
        {"R", 0.0, 25.0, {100.0}, 50.0, "2001-12-22"},
        {"N", 0.0, 0.0, {25.0}, 50.0, "2001-12-27"}}},
      {"a gain is never washed and leaves the candidate whole",
       // R's carried part breaks even and the rest gains: nothing of N is
       // used.
       {{"L", At("1", MakePacked(2002, 1, 2, 10), 50, 10.0), At("3", MakePacked(2003, 3, 3, 10), 50, 8.0), 50},
        {"R", At("2", MakePacked(2003, 2, 20, 10), 100, 9.0, "Second"),
         At("4", MakePacked(2003, 3, 20, 10), 100, 11.0, "Second"), 100},
        {"N", At("5", MakePacked(2003, 3, 25, 10), 100, 10.0, "Second"), std::nullopt, 100}},
       {{"L", 0.0, 100.0}, {"R", 0.0, 0.0, {100.0}, 50.0, "2001-12-22"}}},
      {"a chain of two washes tacks twice; each adjustment stays in its loss lot's term",
       {{"A", At("1", MakePacked(2003, 1, 2, 10), 100, 10.0), At("2", MakePacked(2003, 3, 3, 10), 100, 7.5), 100},
        {"B", At("3", MakePacked(2003, 3, 20, 10), 100, 8.0), At("4", MakePacked(2004, 1, 25, 10), 100, 7.0), 100},
        {"C", At("5", MakePacked(2004, 2, 10, 10), 100, 6.0), std::nullopt, 100}},
       {{"A", 250.0, 0.0},
        {"B", 0.0, 350.0, {250.0}, 100.0, "2003-01-19"},
        {"C", 0.0, 0.0, {350.0}, 100.0, "2003-02-04"}}},
      {"a replacement bought before the sale is tacked before the loss lot; the adjustment stays short",
       {{"A", At("1", MakePacked(2003, 1, 1, 10), 100, 10.0), At("3", MakePacked(2003, 12, 20, 10), 100, 8.0), 100},
        {"R", At("2", MakePacked(2003, 12, 1, 10), 100, 8.0, "Second"), std::nullopt, 100}},
       {{"A", 200.0, 0.0}, {"R", 0.0, 0.0, {200.0}, 100.0, "2002-12-13"}}},
      {"a mark-to-market loss is not washed",
       {{"L", At("1", MakePacked(2003, 1, 2, 10), 100, 10.0),
              At("2", MakePacked(2003, 3, 3, 10), 100, 8.0), 100, true},
        {"R", At("3", MakePacked(2003, 3, 10, 10), 100, 8.0, "Second"), std::nullopt, 100}},
       {}},
      {"a mark-to-market purchase is no replacement",
       {{"L", At("1", MakePacked(2003, 1, 2, 10), 100, 10.0), At("2", MakePacked(2003, 3, 3, 10), 100, 8.0), 100},
        {"R", At("3", MakePacked(2003, 3, 10, 10), 100, 8.0, "Second"), std::nullopt, 100, true}},
       {}},
      {"each replacement unit absorbs one loss",
       {{"L1", At("1", MakePacked(2003, 1, 2, 10), 100, 10.0), At("3", MakePacked(2003, 3, 3, 10), 100, 9.0), 100},
        {"L2", At("2", MakePacked(2003, 1, 5, 10), 100, 10.0, "Second"),
         At("4", MakePacked(2003, 3, 5, 10), 100, 9.0, "Second"), 100},
        {"R", At("5", MakePacked(2003, 3, 10, 10), 100, 9.0), std::nullopt, 100}},
       {{"L1", 100.0, 0.0}, {"R", 0.0, 0.0, {100.0}, 100.0, "2003-01-09"}}},
      {"the disallowed parts are whole cents and add up to the loss",
       // 3 units bought for $60 and sold for $30 less $10 commission: $40,
       // a third of it rounded from the loss washed so far (13.33, 26.67, 40).
       {{"L", At("1", MakePacked(2003, 1, 2, 10), 3, 20.0),
              Trade{"2", MakePacked(2003, 3, 3, 10), 3, 10.0, "Main", "1", 10.0}, 3},
        {"R1", At("3", MakePacked(2003, 3, 5, 10), 1, 10.0), std::nullopt, 1},
        {"R2", At("4", MakePacked(2003, 3, 6, 10), 1, 10.0), std::nullopt, 1},
        {"R3", At("5", MakePacked(2003, 3, 7, 10), 1, 10.0), std::nullopt, 1}},
       {{"L", 40.0, 0.0},
        {"R1", 0.0, 0.0, {13.33}, 1.0, "2003-01-04"},
        {"R2", 0.0, 0.0, {13.34}, 1.0, "2003-01-05"},
        {"R3", 0.0, 0.0, {13.33}, 1.0, "2003-01-06"}}},
      {"interval 00:05:00: a purchase 3 minutes after the loss lot is the same lot, 6 minutes after replaces",
       {{"L", At("1", MakePacked(2003, 3, 3, 10, 0, 0), 100, 10.0),
              At("4", MakePacked(2003, 3, 20, 10), 100, 9.0), 100},
        {"R3", At("2", MakePacked(2003, 3, 3, 10, 3, 0), 50, 10.0), std::nullopt, 50},
        {"R6", At("3", MakePacked(2003, 3, 3, 10, 6, 0), 50, 10.0), std::nullopt, 50}},
       {{"L", 50.0, 0.0}, {"R6", 0.0, 0.0, {50.0}, 50.0, "2003-02-14"}},
       HDateTime(0, 0, 0, 0, 5, 0)},
      {"interval 00:05:00: 20 seconds across an hour is the same lot",
       {{"L", At("1", MakePacked(2003, 3, 3, 10, 59, 50), 100, 10.0),
              At("3", MakePacked(2003, 3, 20, 10), 100, 9.0), 100},
        {"R", At("2", MakePacked(2003, 3, 3, 11, 0, 10), 100, 10.0), std::nullopt, 100}},
       {},
       HDateTime(0, 0, 0, 0, 5, 0)},
      {"interval 00:00:00: the lot test is off",
       {{"L", At("1", MakePacked(2003, 3, 3, 10, 59, 50), 100, 10.0),
              At("3", MakePacked(2003, 3, 20, 10), 100, 9.0), 100},
        {"R", At("2", MakePacked(2003, 3, 3, 11, 0, 10), 100, 10.0), std::nullopt, 100}},
       {{"L", 100.0, 0.0}, {"R", 0.0, 0.0, {100.0}, 100.0, "2003-02-14"}}},
  };
}

TEST(WashSaleEngine, GenericCasesInEitherOrderOfAdding) {
  for (const WashCase& c : GenericCases()) {
    for (bool reverse : {false, true}) {
      SCOPED_TRACE(c.title + (reverse ? " (pairs added in reverse)" : ""));
      WashBook book;
      book.m_Engine.SetWashLotInterval(c.interval);
      std::vector<std::pair<std::string, HTaxGroupPair*>> lots;
      for (const LotSpec& lot : c.lots) {
        HTaxGroupPair* pair = lot.sale ? book.Sold(lot.buy, *lot.sale, lot.quantity, lot.markToMarket)
                                       : book.Held(lot.buy, lot.quantity, lot.markToMarket);
        lots.emplace_back(lot.name, pair);
      }
      book.Wash(reverse);

      for (const auto& [name, pair] : lots) {
        SCOPED_TRACE("lot " + name);
        Expected expected{name};
        for (const Expected& e : c.expected) {
          if (e.name == name) expected = e;
        }
        EXPECT_NEAR(pair->m_WashAdj.m_dShort, expected.washShort, 1e-9);
        EXPECT_NEAR(pair->m_WashAdj.m_dLong, expected.washLong, 1e-9);
        EXPECT_NEAR(pair->m_WashAdj.m_dVeryLong, 0.0, 1e-9);
        double washed = 0.0;
        for (const HTaxSubGroupClose& wash : pair->m_WashSubGroups) washed += wash.m_fWashDollars;
        EXPECT_NEAR(washed, expected.washShort + expected.washLong, 1e-9);
        ASSERT_EQ(pair->m_BasisSubGroups.size(), expected.basis.size());
        for (std::size_t i = 0; i < expected.basis.size(); ++i) {
          EXPECT_NEAR(pair->m_BasisSubGroups[i].m_fBasisAdjDollars, expected.basis[i], 1e-9);
          // The twin on the loss lot shows the very same amount.
          const HTaxSubGroupOpen basis = pair->m_BasisSubGroups[i];
          ASSERT_NE(basis.m_OtherPair, nullptr);
          int twins = 0;
          for (const HTaxSubGroupClose& wash : basis.m_OtherPair->m_WashSubGroups) {
            if (wash.m_nWashEventNum != basis.m_nBasisEventNum) continue;
            ++twins;
            EXPECT_EQ(wash.m_fWashDollars, basis.m_fBasisAdjDollars);
            EXPECT_EQ(wash.m_OtherPair, pair);
          }
          EXPECT_EQ(twins, 1);
        }
        EXPECT_NEAR(pair->GetBasisAdjShares(), expected.basisShares, 1e-9);
        if (!expected.basis.empty()) {
          EXPECT_EQ(DayText(pair->m_BasisSubGroups[0].m_AcquiredDate), expected.acquired);
        }
      }
    }
  }
}

// ---------------------------------------------------------------- bad input

TEST(WashSaleEngine, BadInputNeitherDividesByZeroNorWashes) {
  WashBook book;
  // A pair of zero quantity whose fees alone make a loss.
  HTaxGroupPair* empty = book.Sold({"1", MakePacked(2003, 1, 2, 10), 100, 10.0},
                                   {"2", MakePacked(2003, 3, 3, 10), 100, 8.0}, 0.0);
  empty->m_Open->m_Commission = 5.0;
  empty->m_Close->m_Commission = 5.0;
  empty->Recompute();
  ASSERT_LT(empty->GetAdjustedPriceGain(), 0.0);
  // A pair without an opening item.
  auto* closeOnly =
      new HTaxGroupPair(kSymbol, 100.0, ItemOf({"3", MakePacked(2003, 3, 4, 10), 100, 1.0}, TransActionSale, 100));
  book.m_Group.Add(closeOnly);
  // A real loss, with a purchase of zero quantity in the window before its
  // real replacement.
  HTaxGroupPair* loss = book.Sold({"5", MakePacked(2003, 1, 2, 10), 100, 10.0},
                                  {"6", MakePacked(2003, 3, 3, 11), 100, 9.0}, 100);
  HTaxGroupPair* emptyPurchase = book.Held({"4", MakePacked(2003, 3, 10, 10), 100, 8.0}, 0.0);
  HTaxGroupPair* replacement = book.Held({"7", MakePacked(2003, 3, 12, 10), 100, 9.0}, 100);
  book.Wash();
  EXPECT_TRUE(empty->m_WashSubGroups.empty());
  EXPECT_TRUE(empty->m_BasisSubGroups.empty());
  EXPECT_TRUE(closeOnly->m_WashSubGroups.empty());
  EXPECT_TRUE(emptyPurchase->m_BasisSubGroups.empty());
  EXPECT_DOUBLE_EQ(loss->m_WashAdj.m_dShort, 100.0);
  ASSERT_EQ(replacement->m_BasisSubGroups.size(), 1u);
  EXPECT_DOUBLE_EQ(replacement->m_BasisSubGroups[0].m_fBasisAdjShares, 100.0);

  // A carried sub-group of zero units is passed over: the loss pair's own
  // units are washed as usual. (Run without reset keeps the sub-group.)
  WashBook carried;
  HTaxGroupPair* carriedLoss = carried.Sold({"1", MakePacked(2003, 1, 2, 10), 100, 10.0},
                                            {"2", MakePacked(2003, 3, 3, 10), 100, 9.0}, 100);
  HTaxSubGroupOpen zero;
  zero.m_fBasisAdjDollars = 50.0;
  zero.m_AcquiredDate = HDateTime(2002, 1, 1);
  carriedLoss->m_BasisSubGroups.push_back(zero);
  HTaxGroupPair* carriedReplacement = carried.Held({"3", MakePacked(2003, 3, 10, 10), 100, 9.0}, 100);
  carried.m_Engine.AddPair(carriedLoss);
  carried.m_Engine.AddPair(carriedReplacement);
  carried.m_Engine.Run(false);
  ASSERT_EQ(carriedLoss->m_WashSubGroups.size(), 1u);
  EXPECT_EQ(carriedLoss->m_WashSubGroups[0].m_nSourceBasisEventNum, 0);
  EXPECT_DOUBLE_EQ(carriedLoss->m_WashSubGroups[0].m_fWashDollars, 100.0);
  EXPECT_DOUBLE_EQ(carriedLoss->m_WashAdj.m_dShort, 100.0);
  ASSERT_EQ(carriedReplacement->m_BasisSubGroups.size(), 1u);
  EXPECT_EQ(DayText(carriedReplacement->m_BasisSubGroups[0].m_AcquiredDate), "2003-01-09");
}

TEST(WashSaleEngine, AddPairTakesEachPairOnceAndNoMarkToMarketPair) {
  WashBook book;
  HTaxGroupPair* lot = book.Held({"1", MakePacked(2003, 1, 2, 10), 100, 10.0}, 100);
  HTaxGroupPair* marked = book.Held({"2", MakePacked(2003, 1, 3, 10), 100, 10.0}, 100, true);
  HWashSaleEngine engine;
  engine.AddPair(lot);
  engine.AddPair(lot);
  engine.AddPair(marked);
  engine.AddPair(nullptr);
  EXPECT_EQ(engine.GetPairCount(), 1u);
  engine.Clear();
  EXPECT_EQ(engine.GetPairCount(), 0u);
}

TEST(WashSaleEngine, WashLotIntervalKeepsOnlyTheTimeOfDay) {
  HWashSaleEngine engine;
  EXPECT_EQ(engine.GetWashLotInterval().GetValue(), 0);
  engine.SetWashLotInterval(HDateTime(2003, 5, 6, 0, 5, 30));
  const HDateTime interval = engine.GetWashLotInterval();
  EXPECT_EQ(interval.GetYear(), 0);
  EXPECT_EQ(interval.GetMonth(), 0);
  EXPECT_EQ(interval.GetDay(), 0);
  EXPECT_EQ(interval.GetHour(), 0);
  EXPECT_EQ(interval.GetMinute(), 5);
  EXPECT_EQ(interval.GetSecond(), 30);
  // Clear forgets the pairs, not the interval.
  engine.Clear();
  EXPECT_EQ(engine.GetWashLotInterval().GetMinute(), 5);
}

}  // namespace

// A sale is judged share by share: the shares that carry an earlier wash are
// a part of their own, held from their tacked date against their adjusted
// basis; a gain on the other shares of the lot cancels nothing.
TEST(WashSaleEngine, EachPartOfASaleIsJudgedOnItsOwnShares) {
  struct Case {
    double secondSale;  // the price of the 150 units sold on 2024-05-06
    double disallowed;  // the loss of the carried 100 units
  };
  for (const Case& c : {Case{19.50, 50.0}, Case{18.50, 150.0}}) {
    SCOPED_TRACE(c.secondSale);
    WashBook book;
    // 100 bought at 20.00 and sold at 18.00 (200.00 lost); 150 bought four
    // days later, 100 of them taking that loss; all 150 sold a month later;
    // 100 bought a week after that.
    HTaxGroupPair* first = book.Sold(At("1", MakePacked(2024, 3, 1, 10), 100, 20.0),
                                     At("2", MakePacked(2024, 4, 1, 10), 100, 18.0), 100);
    HTaxGroupPair* second = book.Sold(At("3", MakePacked(2024, 4, 5, 10), 150, 18.0),
                                      At("4", MakePacked(2024, 5, 6, 10), 150, c.secondSale), 150);
    HTaxGroupPair* third = book.Held(At("5", MakePacked(2024, 5, 13, 10), 100, 17.0), 100);
    book.Wash();

    EXPECT_NEAR(first->m_WashAdj.Total(), 200.0, 1e-9);
    ASSERT_EQ(second->m_BasisSubGroups.size(), 1u);
    EXPECT_NEAR(second->m_BasisSubGroups[0].m_fBasisAdjDollars, 200.0, 1e-9);
    EXPECT_EQ(DayText(second->m_BasisSubGroups[0].m_AcquiredDate), "2024-03-05");
    EXPECT_NEAR(second->m_WashAdj.m_dShort, c.disallowed, 1e-9);
    ASSERT_EQ(third->m_BasisSubGroups.size(), 1u);
    EXPECT_NEAR(third->m_BasisSubGroups[0].m_fBasisAdjShares, 100.0, 1e-9);
    EXPECT_NEAR(AdjustedBasis(*third), 1700.0 + c.disallowed, 1e-9);
    // Held 31 days before the first sale and 31 more before the second.
    EXPECT_EQ(DayText(third->m_BasisSubGroups[0].m_AcquiredDate), "2024-03-12");
  }
}

// A lot closed and reopened by a corporate action records no sale: its loss
// is not washed and it replaces no other loss. A real loss sale in the same
// window still washes.
TEST(WashSaleEngine, CorporateActionPairsAreNeitherLossesNorReplacements) {
  for (bool withRealLoss : {false, true}) {
    SCOPED_TRACE(withRealLoss ? "with a real loss sale" : "corporate actions only");
    WashBook book;
    // A return of capital closes 100 units at the reduced price (300.00
    // below their cost); 50 units bought a week later.
    HTaxGroupPair* returned = book.Sold(At("1", MakePacked(2024, 1, 2, 10), 100, 20.0),
                                        At("2", MakePacked(2024, 3, 1, 10), 100, 17.0), 100);
    returned->m_GroupType = GroupTypeQMManagedCA;
    // A split closes 40 units bought twelve days before it.
    HTaxGroupPair* split = book.Sold(At("3", MakePacked(2024, 2, 18, 10), 40, 18.0, "Second"),
                                     At("4", MakePacked(2024, 3, 1, 10), 40, 18.0, "Second"), 40);
    split->m_GroupType = GroupTypeQMManagedCA;
    HTaxGroupPair* bought = book.Held(At("5", MakePacked(2024, 3, 8, 10), 50, 17.0), 50);
    HTaxGroupPair* loss = nullptr;
    if (withRealLoss)
      loss = book.Sold(At("6", MakePacked(2024, 1, 3, 10), 100, 20.0),
                       At("7", MakePacked(2024, 3, 4, 10), 100, 18.0), 100);
    book.Wash();

    EXPECT_NEAR(returned->m_WashAdj.Total(), 0.0, 1e-9);
    EXPECT_TRUE(returned->m_WashSubGroups.empty());
    // The split lot, bought inside the real loss's window, takes none of it.
    EXPECT_TRUE(split->m_BasisSubGroups.empty());
    if (!withRealLoss) {
      EXPECT_TRUE(bought->m_BasisSubGroups.empty());
      continue;
    }
    EXPECT_NEAR(loss->m_WashAdj.Total(), 100.0, 1e-9);
    ASSERT_EQ(bought->m_BasisSubGroups.size(), 1u);
    EXPECT_NEAR(bought->m_BasisSubGroups[0].m_fBasisAdjDollars, 100.0, 1e-9);
  }
}
