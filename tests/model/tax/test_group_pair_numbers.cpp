// The numbers of gain/loss pairs: a pair the grouping numbers never shares
// its number with another pair of its symbol, stored pairs (which keep their
// group ids) included, so locking, unlocking and every other lookup by a
// pair's number reach that pair and no other.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransActionRules.h"
#include "tests/model/tax/GroupStoreFixture.h"
#include "tests/model/tax/PairTestSupport.h"

using qmtest::Exec;
using qmtest::MakePair;
using qmtest::ScalarOf;

namespace {

std::vector<std::int64_t> IdsOf(HTaxGroup& group, const std::string& symbol) {
  std::vector<std::int64_t> ids;
  auto range = group.SymbolRange(symbol);
  for (auto it = range.first; it != range.second; ++it) ids.push_back(it->second->m_Id);
  return ids;
}

// A symbol regrouped as the group manager regroups it: its pairs go, a
// stored pair comes back with its group id (3, above the numbers the
// collection gave so far), then the pairs matching makes, unnumbered. Each
// way of adding them numbers the new pairs above the stored one.
TEST(PairNumbers, PairsNumberedAfterAStoredPairAreNumberedAboveIt) {
  enum Way { kAdd, kPrepared, kCopy };
  for (Way way : {kAdd, kPrepared, kCopy}) {
    SCOPED_TRACE(way);
    auto group = std::make_unique<HTaxGroup>();
    group->Add(MakePair("ACME", "1", "2", 10));
    group->Add(MakePair("ACME", "3", "4", 10));
    ASSERT_EQ(group->GetLastId(), 2);
    group->RemoveSymbol("ACME");
    group->Add(MakePair("ACME", "5", "6", 10, GroupTypeManual, 3));
    if (way == kCopy) {
      // A copy of a collection whose last number was set below the stored
      // pair's number.
      group->SetLastId(2);
      group = std::make_unique<HTaxGroup>(*group);
    }
    std::vector<HTaxGroupPair*> made = {MakePair("ACME", "1", "2", 10), MakePair("ACME", "3", "4", 10)};
    if (way == kPrepared) {
      std::unique_ptr<HTaxGroup::Prepared> prepared = HTaxGroup::Prepare(made);
      ASSERT_NE(prepared, nullptr);
      group->AddPrepared(*prepared);
    } else {
      for (HTaxGroupPair* pair : made) group->Add(pair);
    }
    EXPECT_EQ(IdsOf(*group, "ACME"), (std::vector<std::int64_t>{3, 4, 5}));
    EXPECT_EQ(group->GetLastId(), 5);
    EXPECT_EQ(group->FindBySymbolAndId("ACME", 3)->second->m_GroupType, GroupTypeManual);
  }
}

// A client's trades of one symbol, B1 and B2 bought and S1 and S2 sold, with
// the group manager and locker over the store.
class PairNumbersOfAClient : public qmtest::GroupStoreTest {
 protected:
  void SetUp() override {
    GroupStoreTest::SetUp();
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('NUMB', 'NUMB', 0)"));
    m_b1 = Trade("NUMB", TransActionBuy, 10, 10.0, "2009-06-01 12:00:00");
    m_b2 = Trade("NUMB", TransActionBuy, 10, 11.0, "2009-06-02 12:00:00");
    m_s1 = Trade("NUMB", TransActionSale, 10, 12.0, "2009-07-01 12:00:00");
    m_s2 = Trade("NUMB", TransActionSale, 10, 13.0, "2009-07-02 12:00:00");
    ASSERT_FALSE(m_b1.empty() || m_b2.empty() || m_s1.empty() || m_s2.empty());
    m_manager = CreateGroupManager();
    ASSERT_TRUE(m_manager->LoadGroups());
  }
  // The next group stored gets the number the grouping gives next: groups
  // stored and removed since the client was loaded moved the store's ids on.
  void MoveStoredIdsToTheGroupingsNext() {
    const std::string last = std::to_string(m_manager->GetGroups()->GetLastId());
    ASSERT_TRUE(Exec("insert into grp_table (grp_id, grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, "
                     "trans_id_open, trans_id_close, grp_open_qty, grp_locked) values (" +
                     last + ", 0, 0, 0, 0, 0, " + m_b1 + ", " + m_s1 + ", 0, 0)"));
    ASSERT_TRUE(Exec("delete from grp_table where grp_id = " + last));
  }

  // B2 and S2 paired by hand as the Groups screen stores a manual pair.
  void StoreManualPair() {
    HTaxGroupPair* manual = MakePair("NUMB", m_b2, m_s2, 10, GroupTypeManual);
    HGroupDAO store;
    ASSERT_TRUE(store.insert(manual));
    m_manualGroup = std::to_string(manual->m_Id);
    m_manager->AddFixedGroup(manual);
    m_manager->RegroupIfDirty();
  }

  HTaxGroupPair* PairOf(const std::string& close) {
    auto range = m_manager->GetGroups()->SymbolRange("NUMB");
    for (auto it = range.first; it != range.second; ++it)
      if (it->second->m_Close && it->second->m_Close->m_Id == close) return it->second;
    return nullptr;
  }

  // The current grouping's pairs and the stored groups, by their sales.
  std::string Locks() {
    std::string text;
    for (const std::string& sale : {m_s1, m_s2}) {
      const HTaxGroupPair* pair = PairOf(sale);
      text += (sale == m_s1 ? "S1 " : "S2 ") + (pair ? std::to_string(pair->m_Locked) : std::string("-")) + " ";
    }
    return text + ScalarOf("select IFNULL(group_concat(concat(grp_type, ':', trans_id_close = " + m_s1 + ", ':', "
                           "grp_locked) order by grp_id), '') from grp_table");
  }

  HGroupManager* m_manager = nullptr;
  std::string m_b1, m_b2, m_s1, m_s2, m_manualGroup;
};

TEST_F(PairNumbersOfAClient, AStoredPairAndTheAutomaticPairsOfItsSymbolNeverShareANumber) {
  MoveStoredIdsToTheGroupingsNext();
  StoreManualPair();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const std::vector<std::int64_t> ids = IdsOf(*m_manager->GetGroups(), "NUMB");
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(std::set<std::int64_t>(ids.begin(), ids.end()).size(), ids.size());
    ASSERT_TRUE(PairOf(m_s2) && PairOf(m_s1));
    EXPECT_EQ(std::to_string(PairOf(m_s2)->m_Id), m_manualGroup);
    EXPECT_EQ(PairOf(m_s1)->m_GroupType, GroupTypeAuto);
    // The whole grouping rebuilt numbers the same way.
    m_manager->ReloadAndRegroup();
  }
}

// Locking and unlocking either pair through the locker, by its number in
// the current grouping, acts on that pair and no other, in memory and in
// the store.
TEST_F(PairNumbersOfAClient, LockAndUnlockReachThePairOfTheirNumberOnly) {
  MoveStoredIdsToTheGroupingsNext();
  StoreManualPair();
  ASSERT_EQ(Locks(), "S1 0 S2 0 0:0:0");
  const struct {
    const char* name;
    bool automatic;
    const char* locked;
  } cases[] = {
      // The automatic pair is stored locked; the manual group stays as it was.
      {"automatic", true, "S1 1 S2 0 0:0:0,1:1:1"},
      {"manual", false, "S1 0 S2 1 0:0:1"},
  };
  HGroupLocker* locker = HGroupLocker::Instance();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HTaxGroupPair* pair = PairOf(c.automatic ? m_s1 : m_s2);
    ASSERT_NE(pair, nullptr);
    const std::string id = std::to_string(pair->m_Id);
    ASSERT_TRUE(locker->LockGroup("NUMB", id));
    EXPECT_EQ(Locks(), c.locked);
    ASSERT_TRUE(locker->UnlockGroup("NUMB", id));
    EXPECT_EQ(Locks(), "S1 0 S2 0 0:0:0");
    m_manager->RegroupIfDirty();
    EXPECT_EQ(Locks(), "S1 0 S2 0 0:0:0");
  }
}

}  // namespace
