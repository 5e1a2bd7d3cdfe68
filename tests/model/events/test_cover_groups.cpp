#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/events/CoverGroupRefresh.h"
#include "model/events/HOptionEventProcessor.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransRecord.h"
#include "tests/model/events/CoverGroupsFixture.h"

namespace {

using eventtest::Exec;
using eventtest::ScalarOf;

class CoverGroupsTest : public eventtest::CoverGroupsFixture {
 protected:
  // The lot as saved with a commission of 10.00.
  static TransRecord EditedLot() {
    HTransDAO store;
    TransRecord lot;
    EXPECT_TRUE(store.GetTransaction("100", lot));
    lot.Set(TransColumnCommission, "10");
    lot.Set(TransColumnTotal, "20010");
    EXPECT_TRUE(store.ModifyTransaction(lot));
    return lot;
  }
};

TEST_F(CoverGroupsTest, TradeOutsideCoverPairsChangesNothing) {
  Covered(1);
  const std::set<std::string> before = CoverGroupIds();
  HTransDAO store;
  TransRecord option;
  ASSERT_TRUE(store.GetTransaction("11", option));
  EXPECT_TRUE(RefreshCoverGroups(option));
  EXPECT_EQ(CoverGroupIds(), before);
}

// The lot's item carries the edited commission prorated to its 200 of 500
// shares, its "Full" member the whole commission; the old group goes.
TEST_F(CoverGroupsTest, EditedLotReplacesItsCoverPairsWithProratedFees) {
  for (int calls : {1, 2}) {
    SCOPED_TRACE(calls);
    if (calls == 2) {
      Exec("delete from event_table");
      Exec("delete from grp_table");
      Exec("delete from trans_table");
    }
    Covered(calls);
    const std::set<std::string> before = CoverGroupIds();
    ASSERT_EQ(before.size(), static_cast<size_t>(calls));
    TransRecord lot = EditedLot();
    ASSERT_TRUE(RefreshCoverGroups(lot));
    const std::set<std::string> after = CoverGroupIds();
    ASSERT_EQ(after.size(), static_cast<size_t>(calls));
    for (const std::string& id : before) EXPECT_EQ(after.count(id), 0u) << id;
    const std::vector<HTaxGroupPair*> pairs = FixedCoverPairs();
    ASSERT_EQ(pairs.size(), static_cast<size_t>(calls));
    for (HTaxGroupPair* pair : pairs) {
      EXPECT_EQ(after.count(std::to_string(pair->m_Id)), 1u);
      ASSERT_NE(pair->m_Open, nullptr);
      EXPECT_DOUBLE_EQ(pair->m_Open->m_Commission, 4.0);
      EXPECT_DOUBLE_EQ(pair->m_Open->m_FullCommission, 10.0);
      EXPECT_DOUBLE_EQ(pair->m_Open->m_Total, 8004.0);
    }
  }
}

// A refused insert leaves the old pairs stored and in the grouping, and no
// new one.
TEST_F(CoverGroupsTest, RefusedInsertLeavesTheOldPairs) {
  Covered(2);
  const std::set<std::string> before = CoverGroupIds();
  ASSERT_EQ(before.size(), 2u);
  // The second insert is refused: the first must not stay either.
  Refuse("refuse_second_cover", "before insert", "grp_table",
         "(select count(*) from grp_table where grp_type = 6) >= 3");
  TransRecord lot = EditedLot();
  EXPECT_FALSE(RefreshCoverGroups(lot));
  EXPECT_EQ(CoverGroupIds(), before);
  const std::vector<HTaxGroupPair*> pairs = FixedCoverPairs();
  ASSERT_EQ(pairs.size(), 2u);
  for (HTaxGroupPair* pair : pairs) {
    EXPECT_EQ(before.count(std::to_string(pair->m_Id)), 1u);
    EXPECT_DOUBLE_EQ(pair->m_Open->m_Commission, 0.0);
  }
}

}  // namespace
