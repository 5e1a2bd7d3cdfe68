// What a start finds in the store, besides the lots an action missed: a lot
// an action left as it was on purpose is no missed lot, and an action's lock
// that no link row explains is taken off (never a lock of another kind). A
// re-apply leaves the locks as its links say.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/events/CorpActionEngine.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "tests/model/events/CorpEngineFixture.h"

using corpeventtest::CorpEngineTest;

namespace {

class CorpActionStartFinderTest : public CorpEngineTest {
 protected:
  std::string Notices() {
    std::string text;
    for (const std::string& notice : m_engine->TakeNotices()) text += notice + "\n";
    return text;
  }
  static std::string Lock(const std::string& transId) {
    return Scalar("select ifnull(lock_id, '') from trans_table where trans_id = " + transId);
  }
  static std::string Links() { return Scalar("select group_concat(concat(event_id, ':', open_trans_id, '/', close_trans_id) order by close_trans_id) from ca_trans_table"); }
};

// A lot of 0.0004 share under 1 for 1000 would come out with no share: the
// reverse split leaves it as it was, once. A start neither applies the split
// again for it nor tells the user of lots entered after it.
TEST_F(CorpActionStartFinderTest, ALotLeftAsItWasOnPurposeIsNoMissedLot) {
  Trade("IBM", TransActionBuy, "01/10/2012", 0.0004, 50);
  Trade("IBM", TransActionBuy, "02/10/2012", 100, 20);
  // And a tiny lot sold in part after the split: what it held on the split's
  // date is what the ratio judges.
  Trade("IBM", TransActionBuy, "03/10/2012", 0.0004, 40);
  Trade("IBM", TransActionSale, "07/10/2012", 0.0001, 45);
  m_manager->RegroupIfDirty();
  ASSERT_GT(Insert(Event(CorpEventTypeRevSplit, "IBM", "IBM", "06/01/2012", 1, "1", "1000")), 0);
  ASSERT_TRUE(m_engine->ApplyAll());
  m_manager->RegroupIfDirty();
  ASSERT_NE(Notices().find("as it was"), std::string::npos);
  const std::string links = Links();

  for (int start = 0; start < 2; ++start) {
    Start();
    EXPECT_EQ(Notices(), "") << "start " << start + 1;
    EXPECT_TRUE(m_engine->GetBlocked().empty());
    EXPECT_EQ(Links(), links);
  }
}

// An action's lock follows its links at a start: the lock a deleted action
// left (a liquidation's origin keeps it when its event is deleted, an
// earlier version left others) is taken off; the lock of a lot an applied
// action closes and of the trades it made stays, and so does the archive's
// lock.
TEST_F(CorpActionStartFinderTest, AStartTakesOffAnActionsLockNoLinkExplains) {
  const std::string split = Trade("IBM", TransActionBuy, "01/10/2012", 100, 20);
  // Bought after the split: no action closes it.
  const std::string archived = Trade("IBM", TransActionBuy, "07/12/2012", 10, 20, TransLockStatusArchive);
  // Sold first in, first out before the split.
  const std::string sold = Trade("IBM", TransActionBuy, "01/05/2012", 10, 30);
  Trade("IBM", TransActionSale, "02/06/2012", 10, 35);
  const std::string liquidated = Trade("HPQ", TransActionBuy, "01/10/2012", 50, 10);
  m_manager->RegroupIfDirty();
  ASSERT_GT(Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2012", 1, "2", "1")), 0);
  CorpActionRow liquidation = Event(CorpEventTypeLiquidation, "HPQ", "HPQ", "06/01/2012", 1, "0", "0");
  liquidation.Set(CorpActionRow::kEventPrice, "12");
  liquidation.Set(CorpActionRow::kEventRemPrice, "12");
  const int liquidationId = Insert(liquidation);
  ASSERT_GT(liquidationId, 0);
  ASSERT_TRUE(m_engine->ApplyAll());
  m_manager->RegroupIfDirty();
  Notices();
  ASSERT_EQ(Lock(split), "2");
  ASSERT_EQ(Lock(liquidated), "2");

  // The liquidation deleted (its locked pair unlocked first, as its delete
  // asks): its origin keeps the action's lock with no link behind it. A
  // lock set on the buy sold before the split, as an earlier version could
  // leave it.
  ASSERT_TRUE(qmtest::Exec("update grp_table set grp_locked = 0 where trans_id_open = " + liquidated));
  m_manager->LoadGroups();
  ASSERT_TRUE(Table()->erase(liquidationId));
  ASSERT_TRUE(qmtest::Exec("update trans_table set lock_id = 2 where trans_id = " + sold));
  m_manager->RegroupIfDirty();
  // The split's own trades: its closing trade (and none other of its).
  const std::string made = Scalar("select group_concat(trans_id order by trans_id) from trans_table where lock_id = 2 "
                                  "and trans_id not in (" + split + ", " + liquidated + ", " + sold + ")");
  ASSERT_FALSE(made.empty());

  Start();
  EXPECT_EQ(Lock(liquidated), "");
  EXPECT_EQ(Lock(sold), "");
  EXPECT_EQ(Lock(split), "2");
  EXPECT_EQ(Lock(archived), std::to_string(TransLockStatusArchive));
  EXPECT_EQ(Scalar("select group_concat(trans_id order by trans_id) from trans_table where lock_id = 2 and trans_id "
                   "not in (" + split + ", " + liquidated + ")"),
            made);
}

// After a re-apply a trade of the symbol carries the action's lock exactly
// when a link of an applied action closes it, whatever locks the unit met.
TEST_F(CorpActionStartFinderTest, AReapplyLeavesTheLocksItsLinksSay) {
  const std::string first = Trade("IBM", TransActionBuy, "01/10/2012", 100, 20);
  const std::string sold = Trade("IBM", TransActionBuy, "01/05/2012", 10, 30);
  Trade("IBM", TransActionSale, "02/06/2012", 10, 35);
  m_manager->RegroupIfDirty();
  ASSERT_GT(Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2012", 1, "2", "1")), 0);
  ASSERT_TRUE(m_engine->ApplyAll());
  m_manager->RegroupIfDirty();
  ASSERT_EQ(Lock(first), "2");
  ASSERT_EQ(Lock(sold), "");
  // The locks out of step with the links: a lot the split does not close
  // locked, one it closes unlocked.
  ASSERT_TRUE(qmtest::Exec("update trans_table set lock_id = 2 where trans_id = " + sold));
  ASSERT_TRUE(qmtest::Exec("update trans_table set lock_id = NULL where trans_id = " + first));

  Trade("IBM", TransActionBuy, "03/01/2012", 20, 25);
  FollowUp();
  EXPECT_EQ(Notices(), "");
  EXPECT_EQ(Lock(sold), "");
  EXPECT_EQ(Lock(first), "2");
}

}  // namespace
