// The portfolio row record and the eraser of an account's portfolio rows.
#include <gtest/gtest.h>

#include "performance/HPerfListRecord.h"
#include "performance/PortTableWriter.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

namespace {

using qmtest::Exec;
using qmtest::ScalarOf;

TEST(PerfListRecord, StartsWithSixEmptyFields) {
  HPerfListRecord record;
  // The message carries the id, so a failure names the field that was not empty.
  for (int id = 0; id < HPerfListRecord::kFieldCount; ++id) EXPECT_EQ(record.Get(id), "") << id;
  record.Set(HPerfListRecord::kSymName, "AAA");
  // The value was set through kSymName and is read back as field 1, which ties the constant to
  // that position.
  EXPECT_EQ(record.Get(1), "AAA");
}

class PortTableEraser : public qmtest::DatabaseTest {};

TEST_F(PortTableEraser, ErasesOnlyTheAccountsRows) {
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  ASSERT_TRUE(qmtest::InsertAccount(2, "Second"));
  ASSERT_TRUE(qmtest::InsertAccount(7, "Empty"));
  ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('AAA', 'AAA', 0), "
                   "('BBB', 'BBB', 0)"));
  PortTableWriter writer;
  // Account 7 owns no portfolio rows, and the erase still returns true: the result does not depend
  // on a row having been removed.
  EXPECT_TRUE(writer.EraseAccount("7"));
  ASSERT_TRUE(Exec("insert into port_table (acct_id, sym_name, port_type, port_open_qty, port_value) values "
                   "(1, 'AAA', 1, 100, 0), (1, 'BBB', 2, 5, 0), (2, 'AAA', 1, 30, 0)"));
  EXPECT_TRUE(writer.EraseAccount("1"));
  EXPECT_EQ(ScalarOf("select count(*) from port_table where acct_id = 1"), "0");
  EXPECT_EQ(ScalarOf("select count(*) from port_table where acct_id = 2"), "1");
  // A key that is more than a plain number is refused. Pasted into a where clause, this text would
  // hold for each row, so the count of 1 below shows that account 2's row is still there.
  EXPECT_FALSE(writer.EraseAccount("1 or 1=1"));
  EXPECT_EQ(ScalarOf("select count(*) from port_table"), "1");
}

}  // namespace
