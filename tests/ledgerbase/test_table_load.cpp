// Loading a table of rows: several rows per statement, while a row the
// server refuses still fails the load and every other row is stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/HTable.h"
#include "core/WorkerThreads.h"
#include "ledgerbase/DBTable.h"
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

TEST_F(TableLoadTest, RefusedRowsAreNamedByTheirPositionWhetherLoadedWholeOrInPreparedParts) {
  // Rows that cannot be written or that the server refuses, in three parts
  // of a thousand rows.
  HTable rows;
  for (int i = 1; i <= 2500; ++i) rows.push_back(Purchase(i));
  rows[300][18] = "Main";     // text in a number column: never sent
  rows[1500][18] = "99";      // no such account: the server refuses it
  rows[2400].push_back("x");  // more fields than the table has columns
  const std::vector<size_t> bad = {300, 1500, 2400};

  std::vector<size_t> refused;
  EXPECT_TRUE(Database::Instance()->load(rows, "trans_table",
                                         [&](size_t row, const std::string& reason) {
                                           refused.push_back(row);
                                           EXPECT_FALSE(reason.empty()) << row;
                                         }));
  EXPECT_EQ(refused, bad);
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "2497");

  // The same in parts, each prepared on another thread while the part
  // before it is stored.
  ASSERT_TRUE(qmtest::Exec("delete from trans_table"));
  DBTableBase* table = Database::Instance()->GetTableMgr()->get("trans_table");
  ASSERT_NE(table, nullptr);
  DBTableBase::Loader loader(*table);
  refused.clear();
  constexpr size_t kPart = 1000;
  DBTableBase::Loader::Part next = loader.Prepare(rows.m_Rows, 0, kPart);
  for (size_t first = 0; first < rows.size(); first += kPart) {
    const size_t end = std::min(rows.size(), first + kPart);
    DBTableBase::Loader::Part part = std::move(next);
    next.clear();
    SideWork prepare([&] {
      if (end < rows.size()) next = loader.Prepare(rows.m_Rows, end, std::min(rows.size(), end + kPart));
    });
    EXPECT_TRUE(loader.Store(std::move(part), false,
                             [&](size_t row, const std::string&) { refused.push_back(first + row); }));
  }
  EXPECT_EQ(refused, bad);
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "2497");
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table where trans_qty in (301000000, 1501000000, "
                             "2401000000)"),
            "0");
  EXPECT_EQ(qmtest::ScalarOf("select sum(trans_qty) div 1000000 from trans_table"),
            std::to_string(2500 * 2501 / 2 - 301 - 1501 - 2401));
}

}  // namespace
