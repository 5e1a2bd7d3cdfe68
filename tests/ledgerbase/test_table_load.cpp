// Loading a table of rows: several rows per statement, while a row the
// server refuses still fails the load and every other row is stored.
#include <gtest/gtest.h>

#include <string>

#include "core/HTable.h"
#include "ledgerbase/Database.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

namespace {

class TableLoadTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('IBM', 'IBM', 0)"));
  }
  // A trans_table row in column order: a purchase of i shares of IBM.
  static HRow Purchase(int i) {
    HRow row(30);
    row[0] = "NULL";
    row[1] = "0";
    row[2] = "1";
    row[3] = "1";
    row[4] = std::to_string(i);
    row[5] = "10.5";
    row[7] = "03/05/2009 09:00:00";
    row[13] = "1,050.25";
    row[18] = "1";
    row[21] = "IBM";
    return row;
  }
};

TEST_F(TableLoadTest, EveryRowIsStoredAndOnlyARefusedRowFails) {
  struct Case {
    const char* name;
    int column;         // -1: no row changed
    std::string value;
    bool result;
  };
  const Case cases[] = {
      {"all good", -1, "", true},
      {"no such account", 18, "99", false},
      {"NULL where the table refuses it", 1, "", false},
      {"text in a number column", 18, "Main", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(qmtest::Exec("delete from trans_table"));
    HTable rows;
    for (int i = 1; i <= 1234; ++i) rows.push_back(Purchase(i));
    if (c.column >= 0) rows[700][c.column] = c.value;
    EXPECT_EQ(Database::Instance()->load(rows, "trans_table"), c.result) << c.name;
    const int stored = c.column >= 0 ? 1233 : 1234;
    EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), std::to_string(stored)) << c.name;
    EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table where trans_qty = 701000000"),
              c.column >= 0 ? "0" : "1")
        << c.name;
    EXPECT_EQ(qmtest::ScalarOf("select sum(trans_total) from trans_table where trans_qty = 2000000"), "1050250000")
        << c.name;
  }
}

}  // namespace
