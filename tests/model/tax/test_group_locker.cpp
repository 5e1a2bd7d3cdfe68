/*
 * Checks what locking and unlocking a pair does to the stored group rows, to the fixed and current
 * groupings in memory, and to the kept grouping of cloned automatic pairs. The fixture stores one
 * manual pair, builds both groupings around it and hands them to the program-wide manager, through
 * which the locker finds its pairs. An automatic pair gains a row and a kept clone when locked and
 * loses both when unlocked, while a stored pair only has its flag changed. The last two tests
 * cover refused ids, an absent manager and statements the database rejects.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/EnumTypes.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "tests/model/tax/GroupStoreFixture.h"
#include "tests/model/tax/PairTestSupport.h"

using qmtest::Exec;
using qmtest::MakePair;
using qmtest::ScalarOf;

namespace {

// The groupings as a loaded client has them: a stored manual pair (trades
// 103 and 106) in the fixed and the current grouping, and an automatic pair
// (101 closed by 104) in the current grouping only, numbered above the
// stored groups.
class GroupLocker : public qmtest::GroupStoreTest {
 protected:
  // The order matters: the insert gives the manual pair its stored number, so it runs before that
  // number is read and before the grouping holding the pair is copied.
  void SetUp() override {
    GroupStoreTest::SetUp();
    HTaxGroupPair* manual = MakePair("ACME", "103", "106", 10, GroupTypeManual);
    HGroupDAO store;
    ASSERT_TRUE(store.insert(manual));
    m_manualId = std::to_string(manual->m_Id);
    auto* fixed = new HTaxGroup();
    fixed->Add(manual);
    // The copy clones the pairs, so the manual pair exists once per grouping and a test can find
    // one flagged and the other not.
    auto* current = new HTaxGroup(*fixed);
    // Add counts on from the last id, so raising it first keeps the automatic pair's number clear
    // of the stored groups' numbers.
    current->SetLastId(HGroupDAO::GetLastGroupId() + 1);
    m_auto = MakePair("ACME", "101", "104", 10);
    current->Add(m_auto);
    // Read only after Add, which is what numbers an automatic pair.
    m_autoId = std::to_string(m_auto->m_Id);
    m_manager = CreateGroupManager();
    // Hands both groupings to the manager; the fixture never deletes them, and m_auto goes on
    // pointing into the current one.
    m_manager->SetGroupings(fixed, current);
    m_locker = HGroupLocker::Instance();
  }

  // Gives nullptr when the symbol has no pair of that number. std::stoll throws on text that does
  // not start with a number, so ids such as "x" are passed to the locker only.
  HTaxGroupPair* CurrentPair(const std::string& id) {
    auto position = m_manager->GetGroups()->FindBySymbolAndId("ACME", std::stoll(id));
    return position == m_manager->GetGroups()->end() ? nullptr : position->second;
  }
  HTaxGroupPair* FixedPair(const std::string& id) {
    auto position = m_manager->GetFixedGroups()->FindBySymbolAndId("ACME", std::stoll(id));
    return position == m_manager->GetFixedGroups()->end() ? nullptr : position->second;
  }
  // Each row reads type:open-close:quantity:locked, with quantities in millionths, so 10 shares
  // show as 10000000. In MySQL concat gives NULL if any part is NULL and group_concat leaves NULLs
  // out, so a group without a closing trade would not appear here.
  static std::string Groups() {
    return ScalarOf("select group_concat(concat(grp_type, ':', trans_id_open, '-', trans_id_close, ':', grp_qty, ':', "
                    "grp_locked) order by grp_id) from grp_table");
  }
  // Makes the database refuse every row the given kind of statement touches. The trigger name is
  // fixed, so one trigger has to be dropped before the next is made. A failed ASSERT here leaves
  // only this helper, not the calling test.
  static void KeepGroupsFrom(const char* statement) {
    ASSERT_TRUE(Exec(std::string("CREATE TRIGGER grp_kept BEFORE ") + statement +
                     " ON grp_table FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kept'"));
  }

  HGroupManager* m_manager = nullptr;
  HGroupLocker* m_locker = nullptr;
  HTaxGroupPair* m_auto = nullptr;
  std::string m_manualId, m_autoId;
};

// Follows one lock through the new row, the pair itself and its clone. The pair then carries two
// numbers: m_Id from the current grouping and m_LockedId from the store, and only the second leads
// to the row.
TEST_F(GroupLocker, LockingAnAutomaticPairStoresAndKeepsIt) {
  ASSERT_TRUE(m_locker->LockGroup("ACME", m_autoId));
  EXPECT_EQ(Groups(), "0:103-106:10000000:0,1:101-104:10000000:1");
  const std::int64_t stored = HGroupDAO::GetLastGroupId();
  EXPECT_EQ(ScalarOf("select grp_id from grp_table where grp_type = 1"), std::to_string(stored));

  EXPECT_EQ(std::to_string(m_auto->m_Id), m_autoId);  // its number in the current grouping stays
  EXPECT_EQ(m_auto->m_Locked, GroupLockStatusLocked);
  EXPECT_EQ(m_auto->m_LockedId, stored);

  HTaxGroup* kept = m_locker->GetKeptGroups();
  ASSERT_EQ(kept->size(), 1u);
  const HTaxGroupPair* clone = kept->begin()->second;
  // The kept grouping holds a separate object, so it does not depend on the current grouping's
  // pair staying alive.
  EXPECT_NE(clone, m_auto);
  EXPECT_EQ(clone->m_Id, 1);  // numbered by the kept grouping
  EXPECT_EQ(clone->m_LockedId, stored);
  EXPECT_EQ(clone->m_Locked, GroupLockStatusLocked);
  EXPECT_EQ(clone->m_Open->m_Id, "101");

  // What locking changed: the pair's quantity, on both of its trades.
  EXPECT_DOUBLE_EQ(m_locker->GetLockedQuantityChange("101"), 10.0);
  EXPECT_DOUBLE_EQ(m_locker->GetLockedQuantityChange("104"), 10.0);
  EXPECT_DOUBLE_EQ(m_locker->GetLockedQuantityChange("103"), 0.0);

  // Locking it again stores nothing more.
  ASSERT_TRUE(m_locker->LockGroup("ACME", m_autoId));
  EXPECT_EQ(ScalarOf("select count(*) from grp_table"), "2");
  EXPECT_EQ(kept->size(), 1u);
}

// Unlocking undoes each effect of the lock: the row, the flag, the stored number (back to -1) and
// the kept clone.
TEST_F(GroupLocker, UnlockingAnAutomaticPairDeletesItsGroup) {
  ASSERT_TRUE(m_locker->LockGroup("ACME", m_autoId));
  ASSERT_TRUE(m_locker->UnlockGroup("ACME", m_autoId));
  EXPECT_EQ(Groups(), "0:103-106:10000000:0");
  EXPECT_EQ(m_auto->m_Locked, GroupLockStatusNotLocked);
  EXPECT_EQ(m_auto->m_LockedId, -1);
  EXPECT_TRUE(m_locker->GetKeptGroups()->empty());
  EXPECT_DOUBLE_EQ(m_locker->GetLockedQuantityChange("101"), 0.0);
  // The symbol is announced changed: queued for its corporate actions and
  // marked for regrouping.
  EXPECT_EQ(m_manager->GetDirtySymbols().count("ACME"), 1u);
  // The whole queue is compared, so the lock and the unlock together may queue ACME just once.
  EXPECT_EQ(m_engine.m_queued, (std::vector<std::pair<std::string, std::string>>{{"ACME", ""}}));
}

// The columns besides the flag are read as one text before and after, so a lock that rewrote
// gains, quantities or trades would show as a difference. No clone is kept, as the fixed grouping
// already holds this pair.
TEST_F(GroupLocker, LockingAStoredPairOnlySetsItsFlag) {
  const std::string before =
      ScalarOf("select concat_ws('/', grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, trans_id_open, "
               "trans_id_close, grp_open_qty) from grp_table where grp_id = " +
               m_manualId);
  ASSERT_TRUE(m_locker->LockGroup("ACME", m_manualId));
  EXPECT_EQ(Groups(), "0:103-106:10000000:1");
  EXPECT_EQ(ScalarOf("select concat_ws('/', grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, trans_id_open, "
                     "trans_id_close, grp_open_qty) from grp_table where grp_id = " +
                     m_manualId),
            before);
  EXPECT_EQ(CurrentPair(m_manualId)->m_Locked, GroupLockStatusLocked);
  EXPECT_EQ(FixedPair(m_manualId)->m_Locked, GroupLockStatusLocked);
  EXPECT_TRUE(m_locker->GetKeptGroups()->empty());
  // Both groupings count it locked: locking changed nothing between them.
  EXPECT_DOUBLE_EQ(m_manager->GetGroups()->GetLockedQuantity("103"), 10.0);
  EXPECT_DOUBLE_EQ(m_locker->GetLockedQuantityChange("103"), 0.0);
  EXPECT_DOUBLE_EQ(m_locker->GetLockedQuantityChange("106"), 0.0);

  ASSERT_TRUE(m_locker->UnlockGroup("ACME", m_manualId));
  EXPECT_EQ(Groups(), "0:103-106:10000000:0");
  EXPECT_EQ(CurrentPair(m_manualId)->m_Locked, GroupLockStatusNotLocked);
  EXPECT_EQ(FixedPair(m_manualId)->m_Locked, GroupLockStatusNotLocked);
  EXPECT_DOUBLE_EQ(m_manager->GetGroups()->GetLockedQuantity("103"), 0.0);
}

// Symbol and id must match together, and the id must be a number as a whole: m_autoId followed by
// other text is refused although its leading digits name a real pair. Unlocking is held to the
// same rule, and a refusal changes neither store nor memory.
TEST_F(GroupLocker, APairTheSymbolDoesNotHaveIsRefused) {
  const std::string stored = Groups();
  for (const auto& [symbol, id] : std::vector<std::pair<std::string, std::string>>{
           {"ACME", "999"}, {"MSFT", m_autoId}, {"ACME", "x"}, {"ACME", ""}, {"ACME", m_autoId + " or 1=1"}}) {
    EXPECT_FALSE(m_locker->LockGroup(symbol, id)) << symbol << " " << id;
    EXPECT_FALSE(m_locker->UnlockGroup(symbol, id)) << symbol << " " << id;
  }
  EXPECT_EQ(Groups(), stored);
  EXPECT_EQ(m_auto->m_Locked, GroupLockStatusNotLocked);
  EXPECT_TRUE(m_locker->GetKeptGroups()->empty());
  EXPECT_DOUBLE_EQ(m_locker->GetLockedQuantityChange("101"), 0.0);

  // The locker outlives the manager, so it has to cope with none being there: locking is refused
  // and the quantity change is 0.
  DestroyGroupManager();
  EXPECT_FALSE(m_locker->LockGroup("ACME", m_autoId));
  EXPECT_DOUBLE_EQ(m_locker->GetLockedQuantityChange("101"), 0.0);
}

// The flag in the current grouping changes before the statement runs and is not put back when that
// fails. The kept and fixed groupings follow only after the store has accepted the change, so a
// false result can leave them differing from the current grouping.
TEST_F(GroupLocker, AFailingStatementLeavesTheLockInMemory) {
  // An automatic pair whose opening trade is not stored cannot be stored.
  HTaxGroupPair* orphan = MakePair("ACME", "999", "104", 3);
  m_manager->GetGroups()->Add(orphan);
  const std::string orphanId = std::to_string(orphan->m_Id);
  EXPECT_FALSE(m_locker->LockGroup("ACME", orphanId));
  EXPECT_EQ(orphan->m_Locked, GroupLockStatusLocked);
  // Trade 104 also belongs to the automatic pair of 10, which is not locked yet, so the 3 comes
  // from the orphan alone.
  EXPECT_DOUBLE_EQ(m_locker->GetLockedQuantityChange("104"), 3.0);
  EXPECT_TRUE(m_locker->GetKeptGroups()->empty());
  EXPECT_EQ(ScalarOf("select count(*) from grp_table"), "1");

  // The store refuses the flag of a stored pair.
  KeepGroupsFrom("UPDATE");
  EXPECT_FALSE(m_locker->LockGroup("ACME", m_manualId));
  EXPECT_EQ(CurrentPair(m_manualId)->m_Locked, GroupLockStatusLocked);
  EXPECT_EQ(FixedPair(m_manualId)->m_Locked, GroupLockStatusNotLocked);
  EXPECT_EQ(Groups(), "0:103-106:10000000:0");
  ASSERT_TRUE(Exec("DROP TRIGGER grp_kept"));

  // The store refuses to delete the group of a locked automatic pair.
  ASSERT_TRUE(m_locker->LockGroup("ACME", m_autoId));
  // Set up only after the lock has stored its row, so that the unlock has a row to delete and
  // fails on it.
  KeepGroupsFrom("DELETE");
  EXPECT_FALSE(m_locker->UnlockGroup("ACME", m_autoId));
  EXPECT_EQ(m_auto->m_Locked, GroupLockStatusNotLocked);
  // The clone stays as long as its row does, though the pair in the current grouping already reads
  // unlocked.
  EXPECT_EQ(m_locker->GetKeptGroups()->size(), 1u);
  EXPECT_EQ(ScalarOf("select count(*) from grp_table where grp_type = 1"), "1");
  ASSERT_TRUE(Exec("DROP TRIGGER grp_kept"));
}

}  // namespace
