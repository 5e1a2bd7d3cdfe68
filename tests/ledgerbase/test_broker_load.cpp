#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ledgerbase/Database.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

using qmtest::Exec;
using qmtest::ReadTagText;
using qmtest::ScalarOf;

namespace {

// Every row of broker_table as dump text: equal texts mean equal tables.
std::string BrokerRows() {
  std::ostringstream out;
  EXPECT_TRUE(Database::Instance()->dumpTables(out, {"broker_table"}));
  return out.str();
}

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

TEST_F(BrokerLoadTest, ElementsThatNameNoBrokerArePassedOver) {
  const std::string before = BrokerRows();
  std::unique_ptr<HTag> tree = ReadTagText(
      "<Database><table name=\"broker_table\" clear=\"no\">"
      "<element brok_id=\"3000\" brok_colour=\"red\" brok_size=\"9\" ></element>"
      "<element brok_id=\"7000\" brok_colour=\"blue\" ></element>"
      "<element brok_name=\"No id\" brok_ofx_url=\"https://ofx.example\" ></element>"
      "<element brok_id=\"\" brok_name=\"Empty id\" ></element>"
      "<element brok_id=\"-3000\" brok_name=\"Negative id\" ></element>"
      "<element brok_id=\"6000\" brok_name=\"Listed\" brok_order=\"3\" ></element>"
      "</table></Database>");
  ASSERT_TRUE(tree);
  ASSERT_TRUE(Database::Instance()->loadBrokerData(tree.get()));
  // The one element that names a broker with its data came in.
  EXPECT_EQ(ScalarOf("select concat(brok_name, '/', brok_order) from broker_table where brok_id = 6000"),
            "Listed/3");
  // Nothing else changed: no row for the elements without data or id.
  ASSERT_TRUE(Exec("delete from broker_table where brok_id = 6000"));
  EXPECT_EQ(BrokerRows(), before);
}

TEST_F(BrokerLoadTest, AFailingElementLeavesTheTableAsItWas) {
  const std::string before = BrokerRows();
  // The list is cleared and two brokers are written before the last element,
  // whose order is no number, fails.
  std::unique_ptr<HTag> tree = ReadTagText(
      "<Database><table name=\"broker_table\" clear=\"yes\">"
      "<element brok_id=\"4000\" brok_name=\"New name\" ></element>"
      "<element brok_id=\"5000\" brok_name=\"Added\" ></element>"
      "<element brok_id=\"6000\" brok_name=\"Bad\" brok_order=\"first\" ></element>"
      "</table></Database>");
  ASSERT_TRUE(tree);
  EXPECT_FALSE(Database::Instance()->loadBrokerData(tree.get()));
  EXPECT_EQ(BrokerRows(), before);
  EXPECT_EQ(ScalarOf("select brok_name from broker_table where brok_id = 3000"), "Unused");

  // The load ended its transaction: a good list loads afterwards and stays.
  tree = ReadTagText(
      "<Database><table name=\"broker_table\" clear=\"no\">"
      "<element brok_id=\"5000\" brok_name=\"Added\" ></element>"
      "</table></Database>");
  ASSERT_TRUE(tree);
  ASSERT_TRUE(Database::Instance()->loadBrokerData(tree.get()));
  ASSERT_TRUE(Database::Instance()->EndTransaction(2));
  EXPECT_EQ(ScalarOf("select brok_name from broker_table where brok_id = 5000"), "Added");
}

}  // namespace
