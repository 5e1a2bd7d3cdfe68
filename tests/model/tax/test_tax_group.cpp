/*
 * Checks how a collection of tax pairs numbers its pairs, files them by symbol and keeps sums per
 * trade while pairs come and go. Pairs go in through Add, or in batches through Prepare and
 * AddPrepared, and are then locked, erased, copied or taken out. The last number given, the index
 * by trade and the grouped and locked sums have to stay in step with the pairs held, so many
 * checks look at what is left after a removal. The remaining tests cover closes after a date and
 * the archive's limit on the last number.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HArchive.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "tests/model/tax/PairTestSupport.h"
#include "tests/support/TestHelpers.h"

using qmtest::MakeItem;
using qmtest::MakePacked;
using qmtest::MakePair;

namespace {

// Walks the collection in its own order, so comparing the result checks the filing order as well
// as the numbers.
std::vector<std::int64_t> Ids(const HTaxGroup& group) {
  std::vector<std::int64_t> ids;
  for (const auto& entry : group) ids.push_back(entry.second->m_Id);
  return ids;
}

TEST(TaxGroup, AddNumbersOnlyUnnumberedPairs) {
  HTaxGroup group;
  group.Add(MakePair("MSFT", "1", "2", 10));
  // Brings its own number, 17, which is kept; the pair before it got 1 and the one after it gets
  // 17 + 1 = 18.
  group.Add(MakePair("ACME", "3", "4", 10, GroupTypeManual, 17));
  group.Add(MakePair("ACME", "5", "6", 10));
  // The pair numbered by the collection after the one of its own goes on
  // above that number.
  EXPECT_EQ(group.GetLastId(), 18);
  // By symbol, then in the order of insertion.
  EXPECT_EQ(Ids(group), (std::vector<std::int64_t>{17, 18, 1}));
  ASSERT_NE(group.FindBySymbolAndId("ACME", 17), group.end());
  // Both parts of the key have to match: number 17 exists, but under ACME.
  EXPECT_EQ(group.FindBySymbolAndId("MSFT", 17), group.end());
  EXPECT_EQ(group.FindByTransaction("4")->m_Id, 17);
  EXPECT_EQ(group.FindByTransaction("9"), nullptr);
}

TEST(TaxGroup, TakePairsEmptiesTheCollectionAndKeepsItsNumbering) {
  HTaxGroup group;
  group.Add(MakePair("MSFT", "1", "2", 10));
  group.Add(MakePair("ACME", "3", "4", 10));
  std::unique_ptr<HTaxGroup> taken = group.TakePairs();
  EXPECT_TRUE(group.empty());
  EXPECT_EQ(group.FindByTransaction("2"), nullptr);
  EXPECT_EQ(group.GetGroupedQuantity("2"), 0.0);
  EXPECT_EQ(Ids(*taken), (std::vector<std::int64_t>{2, 1}));
  EXPECT_EQ(taken->FindByTransaction("4")->m_Id, 2);
  EXPECT_EQ(taken->GetGroupedQuantity("2"), 10.0);
  // Pairs added afterwards go on from the last number and are filed anew.
  group.Add(MakePair("MSFT", "5", "6", 10));
  group.Add(MakePair("MSFT", "7", "8", 10));
  // Numbers 1 and 2 are not given again although the collection was emptied, so the new pairs stay
  // distinct from those taken out.
  EXPECT_EQ(Ids(group), (std::vector<std::int64_t>{3, 4}));
  EXPECT_EQ(group.FindByTransaction("8")->m_Id, 4);
  // Destroying the taken pairs must not touch the sums of the collection they came from.
  taken.reset();
  EXPECT_EQ(group.GetGroupedQuantity("6"), 10.0);
}

TEST(TaxGroup, OpenOnlyQuantityCountsAfterReindexButNotAfterAdd) {
  HTaxGroup group;
  HTaxGroupPair* openOnly = MakePair("ACME", "1", "", 30, GroupTypeOpenOnly);
  group.Add(openOnly);
  group.Add(MakePair("ACME", "1", "2", 70));
  // Both pairs open with trade 1, yet Add counts just the 70 matched with a close; with the open
  // remainder it would be 100.
  EXPECT_DOUBLE_EQ(group.GetGroupedQuantity("1"), 70.0);
  EXPECT_DOUBLE_EQ(group.GetGroupedQuantity("2"), 70.0);
  ASSERT_EQ(group.FindByTransaction("1"), openOnly);

  // Taking the open remainder out again leaves what the other pair uses.
  group.Erase(group.FindBySymbolAndId("ACME", openOnly->m_Id));
  // Erase has to allow for the 30 never having been counted: subtracting them regardless would
  // leave 40.
  EXPECT_DOUBLE_EQ(group.GetGroupedQuantity("1"), 70.0);

  group.Add(MakePair("ACME", "1", "", 30, GroupTypeOpenOnly));
  // Reindex works the sums out again from the pairs held and does count open remainders: 70 + 30 =
  // 100.
  group.Reindex();
  EXPECT_DOUBLE_EQ(group.GetGroupedQuantity("1"), 100.0);
  EXPECT_EQ(Ids(group), (std::vector<std::int64_t>{2, 3}));  // nothing renumbered
  // This remainder was counted by the reindex, so erasing it takes its 30 back, unlike the erase
  // above.
  group.Erase(group.FindBySymbolAndId("ACME", 3));
  EXPECT_DOUBLE_EQ(group.GetGroupedQuantity("1"), 70.0);
  group.Erase(group.FindBySymbolAndId("ACME", 2));
  EXPECT_DOUBLE_EQ(group.GetGroupedQuantity("1"), 0.0);
  EXPECT_DOUBLE_EQ(group.GetGroupedQuantity("2"), 0.0);
  // The index entry has to go with the last pair of a trade, or the lookup would return an erased
  // pair.
  EXPECT_EQ(group.FindByTransaction("1"), nullptr);
  EXPECT_TRUE(group.empty());
  group.Erase(group.end());  // ignored
}

TEST(TaxGroup, CopyKeepsTheNumbering) {
  HTaxGroup source;
  source.Add(MakePair("ACME", "1", "2", 10));
  source.Add(MakePair("ACME", "3", "", 5, GroupTypeOpenOnly));
  HTaxGroup copy(source);
  EXPECT_EQ(copy.GetLastId(), source.GetLastId());
  EXPECT_EQ(Ids(copy), Ids(source));
  EXPECT_NE(copy.FindByTransaction("1"), source.FindByTransaction("1"));
  // The copy is indexed anew, the open remainder included.
  EXPECT_DOUBLE_EQ(copy.GetGroupedQuantity("3"), 5.0);
  // The source was filled through Add alone, which leaves the open remainder's 5 out of the sum.
  EXPECT_DOUBLE_EQ(source.GetGroupedQuantity("3"), 0.0);

  HTaxGroupPair* inSource = MakePair("ACME", "5", "6", 1);
  HTaxGroupPair* inCopy = MakePair("ACME", "5", "6", 1);
  source.Add(inSource);
  copy.Add(inCopy);
  // Each collection counts on from 2 by itself, so both new pairs get 3.
  EXPECT_EQ(inCopy->m_Id, inSource->m_Id);
  EXPECT_EQ(inCopy->m_Id, 3);
}

TEST(TaxGroup, RemoveSymbolLeavesNoQuantityOfItsTrades) {
  HTaxGroup group;
  group.Add(MakePair("ACME", "1", "2", 10));
  group.Add(MakePair("ACME", "1", "3", 5));
  group.Add(MakePair("MSFT", "7", "8", 4));
  // The second argument is the pair's number as text, not a trade id.
  ASSERT_TRUE(group.LockPair("ACME", "1"));
  group.RemoveSymbol("ACME");
  // Trade 1 was in two pairs, with 10 + 5 = 15 grouped and 10 locked; both sums have to come back
  // to zero.
  for (const char* trade : {"1", "2", "3"}) {
    EXPECT_DOUBLE_EQ(group.GetGroupedQuantity(trade), 0.0) << trade;
    EXPECT_DOUBLE_EQ(group.GetLockedQuantity(trade), 0.0) << trade;
    EXPECT_EQ(group.FindByTransaction(trade), nullptr) << trade;
  }
  EXPECT_DOUBLE_EQ(group.GetGroupedQuantity("7"), 4.0);
  EXPECT_EQ(group.size(), 1u);
  // Removing pairs does not wind the numbering back, and neither does Clear below.
  EXPECT_EQ(group.GetLastId(), 3);

  group.Clear();
  EXPECT_TRUE(group.empty());
  EXPECT_DOUBLE_EQ(group.GetGroupedQuantity("7"), 0.0);
  EXPECT_EQ(group.GetLastId(), 3);
}

TEST(TaxGroup, RemoveSymbolKeepsOtherSymbolsPairsOfTheSameTrade) {
  // A pair of a new symbol built on an old symbol's trade (as a corporate
  // action makes them) keeps its share of that trade.
  HTaxGroup group;
  group.Add(MakePair("OLD", "1", "2", 6));
  HTaxGroupPair* renamed = MakePair("NEW", "1", "3", 4);
  group.Add(renamed);
  // Trade 1 stands at 6 + 4 = 10 across two symbols. Just OLD's 6 may go, and the lookup must then
  // lead to the pair that remains.
  group.RemoveSymbol("OLD");
  EXPECT_DOUBLE_EQ(group.GetGroupedQuantity("1"), 4.0);
  EXPECT_DOUBLE_EQ(group.GetGroupedQuantity("2"), 0.0);
  EXPECT_EQ(group.FindByTransaction("1"), renamed);
}

TEST(TaxGroup, LockedQuantitiesFollowLockAndUnlock) {
  HTaxGroup group;
  HTaxGroupPair* pair = MakePair("ACME", "1", "2", 10);
  group.Add(pair);
  group.Add(MakePair("ACME", "1", "3", 5));
  EXPECT_DOUBLE_EQ(group.GetLockedQuantity("1"), 0.0);

  ASSERT_TRUE(group.LockPair("ACME", "1"));
  EXPECT_EQ(pair->m_Locked, GroupLockStatusLocked);
  EXPECT_EQ(pair->m_LockedId, 1);
  // Trade 1 is shared with the unlocked pair 2, so its locked sum is 10 and not the grouped 15.
  EXPECT_DOUBLE_EQ(group.GetLockedQuantity("1"), 10.0);
  EXPECT_DOUBLE_EQ(group.GetLockedQuantity("2"), 10.0);
  EXPECT_DOUBLE_EQ(group.GetLockedQuantity("3"), 0.0);
  ASSERT_TRUE(group.LockPair("ACME", "1"));  // locked already: counted once
  EXPECT_DOUBLE_EQ(group.GetLockedQuantity("1"), 10.0);

  // Ids the symbol has no pair for, and texts that are no ids.
  for (const auto& [symbol, id] : std::vector<std::pair<std::string, std::string>>{
           {"ACME", "9"}, {"MSFT", "2"}, {"ACME", "x"}, {"ACME", ""}, {"ACME", "2 or 1"}}) {
    // Pair 2 exists, so "2 or 1" shows that the whole text must be a number: reading the leading
    // digit alone would lock that pair. The checks after the loop confirm that it stayed unlocked.
    EXPECT_FALSE(group.LockPair(symbol, id)) << symbol << " " << id;
    EXPECT_FALSE(group.UnlockPair(symbol, id)) << symbol << " " << id;
  }
  EXPECT_DOUBLE_EQ(group.GetLockedQuantity("3"), 0.0);
  EXPECT_EQ(group.FindBySymbolAndId("ACME", 2)->second->m_Locked, GroupLockStatusNotLocked);

  ASSERT_TRUE(group.UnlockPair("ACME", "1"));
  EXPECT_EQ(pair->m_Locked, GroupLockStatusNotLocked);
  EXPECT_EQ(pair->m_LockedId, -1);
  EXPECT_DOUBLE_EQ(group.GetLockedQuantity("1"), 0.0);
  EXPECT_DOUBLE_EQ(group.GetLockedQuantity("2"), 0.0);

  // A pair added locked counts its items' used quantities, the opening item
  // only when it is not an open remainder; erasing takes them back.
  HTaxGroupPair* locked = MakePair("ACME", "4", "5", 6);
  locked->m_Locked = GroupLockStatusLocked;
  group.Add(locked);
  HTaxGroupPair* lockedOpen = MakePair("ACME", "4", "", 2, GroupTypeOpenOnly);
  lockedOpen->m_Locked = GroupLockStatusLocked;
  group.Add(lockedOpen);
  // Counting the open remainder would give 8 for trade 4. The sum is 6, and erasing the pair of 6
  // brings it to 0 while the remainder is still held.
  EXPECT_DOUBLE_EQ(group.GetLockedQuantity("4"), 6.0);
  EXPECT_DOUBLE_EQ(group.GetLockedQuantity("5"), 6.0);
  group.Erase(group.FindBySymbolAndId("ACME", locked->m_Id));
  EXPECT_DOUBLE_EQ(group.GetLockedQuantity("4"), 0.0);
  EXPECT_DOUBLE_EQ(group.GetLockedQuantity("5"), 0.0);
}

// Pairs added through Prepare and AddPrepared end up as Add leaves them:
// numbered, filed in order and counted to the last bit, also when the
// grouping knows their trades already; their quantities are taken back
// whole afterwards.
TEST(TaxGroup, PreparedPairsAreAddedAsAddAddsThem) {
  struct Batch {
    std::string symbol;
    std::vector<std::vector<std::string>> pairs;  // open id, close id, quantity, group type, locked
  };
  struct Case {
    const char* name;
    std::vector<Batch> batches;  // the first goes in with Add in both groupings
  };
  // Makes a new pair on each call, because each of the two groupings needs objects of its own.
  auto make = [](const std::string& symbol, const std::vector<std::string>& p) {
    HTaxGroupPair* pair = MakePair(symbol, p[0], p[1], std::stod(p[2]), std::stoi(p[3]));
    if (p[4] == "1") pair->m_Locked = GroupLockStatusLocked;
    return pair;
  };
  const std::string openOnly = std::to_string(GroupTypeOpenOnly);
  const std::string autoType = std::to_string(GroupTypeAuto);
  const std::vector<Case> cases = {
      {"new trades",
       {{"MSFT", {{"7", "8", "4", autoType, "0"}}},
        {"ACME",
         {{"1", "2", "0.1", autoType, "0"},
          {"1", "3", "0.2", autoType, "1"},
          {"1", "", "0.3", openOnly, "0"},
          {"4", "5", "7", autoType, "1"}}},
        {"ZETA", {{"9", "10", "0.7", autoType, "0"}}}}},
      {"a trade the grouping knows",
       {{"OLD", {{"1", "2", "0.7", autoType, "1"}}},
        {"NEW", {{"1", "3", "0.1", autoType, "1"}, {"1", "4", "0.2", autoType, "1"}}},
        {"NEW", {{"1", "5", "0.3", autoType, "0"}}}}},
  };
  const std::vector<std::string> trades = {"1", "2", "3", "4", "5", "7", "8", "9", "10"};
  for (const Case& c : cases) {
    HTaxGroup one;
    HTaxGroup prepared;
    for (size_t b = 0; b < c.batches.size(); ++b) {
      std::vector<HTaxGroupPair*> pairs;
      for (const auto& p : c.batches[b].pairs) {
        one.Add(make(c.batches[b].symbol, p));
        pairs.push_back(make(c.batches[b].symbol, p));
      }
      // Gives both groupings the same start; in the second case it makes trade 1 known before a
      // prepared batch reaches it.
      if (b == 0) {
        for (HTaxGroupPair* pair : pairs) prepared.Add(pair);
        continue;
      }
      // Prepare is called without a grouping and sees the batch alone, so whatever depends on
      // pairs already held, such as the numbers, is settled in AddPrepared.
      std::unique_ptr<HTaxGroup::Prepared> batch = HTaxGroup::Prepare(pairs);
      ASSERT_NE(batch, nullptr) << c.name;
      prepared.AddPrepared(*batch);
    }
    EXPECT_EQ(Ids(prepared), Ids(one)) << c.name;
    EXPECT_EQ(prepared.GetLastId(), one.GetLastId()) << c.name;
    // Tenths are rounded in binary, so a sum such as 0.1 + 0.2 + 0.3 can change in its last bit
    // with the order of the additions. Adding a batch's subtotal to a known trade could differ
    // here.
    for (const std::string& trade : trades) {
      // Exactly: the same sums in the same order.
      EXPECT_EQ(prepared.GetGroupedQuantity(trade), one.GetGroupedQuantity(trade)) << c.name << " " << trade;
      EXPECT_EQ(prepared.GetLockedQuantity(trade), one.GetLockedQuantity(trade)) << c.name << " " << trade;
      const HTaxGroupPair* a = prepared.FindByTransaction(trade);
      const HTaxGroupPair* b = one.FindByTransaction(trade);
      // The groupings hold different objects, so numbers are compared, with 0 standing for no
      // pair.
      EXPECT_EQ(a ? a->m_Id : 0, b ? b->m_Id : 0) << c.name << " " << trade;
    }
    // NEW occurs in two batches of the second case and is removed twice; the second call finds
    // nothing left and must do no harm.
    for (const Batch& batch : c.batches) {
      prepared.RemoveSymbol(batch.symbol);
      one.RemoveSymbol(batch.symbol);
    }
    for (const std::string& trade : trades) {
      // Compared with exact zero: taking rounded shares off one by one can leave a tiny rest, as
      // 0.1 + 0.2 - 0.1 - 0.2 does.
      EXPECT_EQ(prepared.GetGroupedQuantity(trade), 0.0) << c.name << " " << trade;
      EXPECT_EQ(prepared.GetLockedQuantity(trade), 0.0) << c.name << " " << trade;
      EXPECT_EQ(prepared.FindByTransaction(trade), nullptr) << c.name << " " << trade;
    }
  }
  // Pairs of more than one symbol are not prepared; nor is nothing.
  std::vector<HTaxGroupPair*> mixed = {MakePair("ACME", "1", "2", 1), MakePair("MSFT", "3", "4", 1)};
  EXPECT_EQ(HTaxGroup::Prepare(mixed), nullptr);
  EXPECT_EQ(HTaxGroup::Prepare({}), nullptr);
  // The refused pairs went into no grouping, so they still belong to the test.
  for (HTaxGroupPair* pair : mixed) delete pair;
}

TEST(TaxGroup, QuantityClosedAfterADate) {
  HTaxGroup group;
  auto add = [&group](const char* closeId, PackedTime closeDate, int type = GroupTypeAuto) {
    auto* pair = new HTaxGroupPair("ACME", 10, MakeItem(closeId, TransActionSale, 10, 15.0, closeDate));
    pair->m_GroupType = type;
    pair->SetOpen(MakeItem("1", TransActionBuy, 100, 10.0, MakePacked(2003, 1, 10)));
    group.Add(pair);
  };
  add("2", MakePacked(2003, 1, 31));
  add("3", MakePacked(2003, 2, 1));
  add("4", MakePacked(2003, 3, 1));
  // Has no closing item, so its 70 do not count as closed; with the three sales of 10 it makes up
  // the 100 bought.
  auto* remainder = new HTaxGroupPair("ACME");
  remainder->m_Quantity = 70;
  remainder->m_GroupType = GroupTypeOpenOnly;
  remainder->SetOpen(MakeItem("1", TransActionBuy, 100, 10.0, MakePacked(2003, 1, 10)));
  group.Add(remainder);

  // Trades 3 and 4 close after the last second of 31 January, 10 + 10 = 20; trade 2 closed on that
  // day and is left out.
  EXPECT_DOUBLE_EQ(group.GetQuantityClosedAfter("1", HDateTime(2003, 1, 31, 23, 59, 59)), 20.0);
  EXPECT_DOUBLE_EQ(group.GetQuantityClosedAfter("1", HDateTime(2003, 1, 9)), 0.0);  // not yet opened
  EXPECT_DOUBLE_EQ(group.GetQuantityClosedAfter("1", HDateTime(2003, 3, 1, 12, 0, 0)), 0.0);
  EXPECT_DOUBLE_EQ(group.GetQuantityClosedAfter("9", HDateTime(2003, 1, 31)), 0.0);
}

TEST(TaxGroup, ArchiveRefusesALastIdBeyondFourBytes) {
  HTaxGroup group;
  // Needs more than 32 bits, and Write reports failure instead of storing a shortened number. The
  // largest signed four-byte value, 2,147,483,647, still goes through.
  group.SetLastId(5000000000LL);
  HMemoryArchiveWriter writer;
  EXPECT_FALSE(group.Write(writer));
  group.SetLastId(2147483647LL);
  EXPECT_TRUE(group.Write(writer));
}

}  // namespace
