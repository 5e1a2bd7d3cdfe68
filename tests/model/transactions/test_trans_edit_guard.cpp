/*
 * Checks the restriction code of a transaction, where 0 means none. The guard derives it from
 * stored groups, mark-to-market pairs and events, for one id or a list, unless a check function is
 * installed. An installed check outlives the test that set it, so the fixture removes it
 * afterwards.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "model/transactions/TransEditGuard.h"
#include "tests/model/transactions/MaintenanceFixture.h"

using qmtest::Exec;

namespace {

class TransEditGuardTest : public qmtest::MaintenanceTest {
 protected:
  void TearDown() override {
    TransEditGuard::Install(nullptr);
    MaintenanceTest::TearDown();
  }
};

TEST_F(TransEditGuardTest, StoredGroupsAndEventsGiveTheRestrictionCodes) {
  for (int id = 5001; id <= 5013; ++id) Add({.id = id});
  AddGroup(5002, 0, 1, true);   // a locked pair
  AddGroup(5004, 0, 0, false);  // manual
  AddGroup(5005, 0, 4, false);  // generated Journal Out
  AddGroup(5006, 0, 5, false);  // generated mark-to-market
  AddGroup(5007, 0, 3, false);  // generated option
  AddGroup(5008, 0, 7, false);  // generated corporate action
  AddGroup(5009, 0, 1, false);  // automatic, with a cover event below
  AddGroup(5012, 0, 0, true);   // locked, and marked to market below
  ASSERT_TRUE(Exec("insert into m2m_event_table (event_id, event_date, acct_id) values (1, '2010-12-31 23:59:59', 4)"));
  // Opening and closing transactions both get code 5, except that the lock on 5012 wins with code
  // 1.
  ASSERT_TRUE(Exec("insert into m2m_trans_table (event_id, open_trans_id, close_trans_id) values "
                   "(1, 5003, 5013), (1, 5012, 5013)"));
  // The first event restricts the generated 5010 and leaves its source 5001 free. The second
  // restricts its own transaction 5011, and the third adds nothing to 5009.
  ASSERT_TRUE(Exec("insert into event_table (event_type, event_date, event_qty, trans_id, gen_trans_id) values "
                   "(4, '2010-03-05 10:00:00', 10000000, 5001, 5010), "
                   "(2, '2010-03-05 10:00:00', 10000000, 5011, NULL), "
                   "(3, '2010-03-05 10:00:00', 10000000, 5009, NULL)"));

  // An unknown id, and text that is not a plain id, get 0.
  const std::map<std::string, int> expected = {
      {"5001", 0}, {"5002", 1}, {"5003", 5}, {"5004", 2}, {"5005", 3}, {"5006", 4}, {"5007", 6},
      {"5008", 8}, {"5009", 0}, {"5010", 6}, {"5011", 7}, {"5012", 1}, {"5013", 5}, {"99999", 0},
      {"5001 or 1=1", 0}};
  std::vector<std::string> ids;
  for (const auto& [id, code] : expected) {
    ids.push_back(id);
    EXPECT_EQ(TransEditGuard::GetRestriction(id), code) << id;
  }
  std::map<std::string, int> codes;
  TransEditGuard::GetRestrictions(ids, codes);
  // The list call must return an entry for each id asked for, including those with code 0.
  EXPECT_EQ(codes, expected);
  EXPECT_TRUE(TransEditGuard::CanDelete("5001"));
  EXPECT_FALSE(TransEditGuard::CanDelete("5004"));
}

TEST_F(TransEditGuardTest, AnInstalledCheckAnswersInsteadOfTheStoredData) {
  Add({.id = 5101});
  AddGroup(5101, 0, 0, false);
  // 5102 is not stored, so its 7 can come only from this check, and 5101 gets 0 although its
  // manual group gives 2.
  TransEditGuard::Install([](const std::string& id) { return id == "5102" ? 7 : 0; });
  EXPECT_EQ(TransEditGuard::GetRestriction("5101"), 0);
  std::map<std::string, int> codes;
  TransEditGuard::GetRestrictions({"5101", "5102"}, codes);
  EXPECT_EQ(codes, (std::map<std::string, int>{{"5101", 0}, {"5102", 7}}));
  TransEditGuard::Install(nullptr);
  EXPECT_EQ(TransEditGuard::GetRestriction("5101"), 2);
}

}  // namespace
