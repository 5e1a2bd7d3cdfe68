#include <gtest/gtest.h>

#include "ledgerbase/Database.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

using qmtest::Exec;
using qmtest::ReadTagText;
using qmtest::ScalarOf;

namespace {

class BrokerLoadTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    ASSERT_TRUE(Exec("insert into broker_table (brok_id, brok_name) values (2000, 'Used'), (3000, 'Unused'), "
                     "(4000, 'Old name')"));
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main", 2000));
    ASSERT_TRUE(Exec("insert into trans_table (acct_id, sym_name, trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_dttrade, trans_total) values (1, '$CASH$', 0, 0, 0, 0, 0, now(), 0)"));
  }
};

TEST_F(BrokerLoadTest, ClearedListKeepsBrokersStillInUseAndMergesTheRest) {
  std::unique_ptr<HTag> tree = ReadTagText(
      "<Database><table name=\"broker_table\" clear=\"yes\">"
      "<element brok_id=\"4000\" brok_name=\"New name\" ></element>"
      "<element brok_id=\"5000\" brok_name=\"O'Reilly Brokers\" ></element>"
      "</table><table name=\"trans_table\" clear=\"yes\"></table></Database>");
  ASSERT_TRUE(tree);
  ASSERT_TRUE(Database::Instance()->loadBrokerData(tree.get()));
  // The account's broker stays, and with it the account and its trades.
  EXPECT_EQ(ScalarOf("select brok_name from broker_table where brok_id = 2000"), "Used");
  EXPECT_EQ(ScalarOf("select count(*) from accts_table"), "1");
  EXPECT_EQ(ScalarOf("select count(*) from trans_table"), "1");
  // The seeded "None" broker and the import profiles that name it stay too.
  EXPECT_EQ(ScalarOf("select brok_name from broker_table where brok_id = 1010"), "None");
  EXPECT_EQ(ScalarOf("select count(*) from imp_profile_table"), "2");
  // An unused broker goes; a listed one is updated or added.
  EXPECT_EQ(ScalarOf("select count(*) from broker_table where brok_id = 3000"), "0");
  EXPECT_EQ(ScalarOf("select brok_name from broker_table where brok_id = 4000"), "New name");
  EXPECT_EQ(ScalarOf("select count(*) from broker_table where brok_id = 5000"), "1");
}

TEST_F(BrokerLoadTest, WithoutClearNothingIsDeleted) {
  std::unique_ptr<HTag> tree = ReadTagText(
      "<Database><table name=\"broker_table\" clear=\"no\">"
      "<element brok_id=\"3000\" brok_name=\"Renamed\" ></element>"
      "</table></Database>");
  ASSERT_TRUE(tree);
  ASSERT_TRUE(Database::Instance()->loadBrokerData(tree.get()));
  EXPECT_EQ(ScalarOf("select brok_name from broker_table where brok_id = 3000"), "Renamed");
  EXPECT_EQ(ScalarOf("select count(*) from broker_table"), "4");
}

TEST_F(BrokerLoadTest, AQuotedBrokerIdCannotReachOtherRows) {
  std::unique_ptr<HTag> tree = ReadTagText(
      "<Database><table name=\"broker_table\" clear=\"no\">"
      "<element brok_id=\"3000' or '1'='1\" brok_name=\"Hijack\" ></element>"
      "</table></Database>");
  ASSERT_TRUE(tree);
  Database::Instance()->loadBrokerData(tree.get());
  EXPECT_EQ(ScalarOf("select count(*) from broker_table where brok_name = 'Hijack'"), "0");
}

}  // namespace
