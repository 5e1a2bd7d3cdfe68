// An allocation failure while a statement is sent, on the thread that runs
// the statements of the process's initial thread: the statement fails as
// one the client library reports out of memory, the transaction it was in
// rolls back whole, and the next statement on the connection works. It
// never ends the process.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>
#include <thread>

#include "ledgerbase/DBQuery.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

namespace {

using qmtest::Exec;
using qmtest::ScalarOf;

std::atomic<bool> g_failInserts{false};
std::atomic<bool> g_failSelects{false};

void FailChosen(const std::string& sql) {
  if (g_failInserts && sql.rfind("insert into memory_probe", 0) == 0) throw std::bad_alloc();
  if (g_failSelects && sql.rfind("select count(*) from client_table", 0) == 0) throw std::bad_alloc();
}

class StatementMemoryTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    DBQuery::SetStatementHook(&FailChosen);
  }
  void TearDown() override {
    DBQuery::SetStatementHook(nullptr);
    g_failInserts = false;
    g_failSelects = false;
    Exec("drop table if exists memory_probe");
    qmtest::DatabaseTest::TearDown();
  }
};

TEST_F(StatementMemoryTest, AnAllocationFailureFailsTheStatementAndTheRestGoesOn) {
  Database* db = Database::Instance();
  ASSERT_TRUE(Exec("drop table if exists memory_probe"));
  ASSERT_TRUE(Exec("create table memory_probe (v int) engine=InnoDB"));
  const std::string insert = "insert into memory_probe (v) values (1)";
  const std::string before = ScalarOf("select count(*) from memory_probe");
  // The failing statement inside a transaction, as an edit sends it: from
  // this (the initial) thread and from another thread alike.
  for (const bool otherThread : {false, true}) {
    SCOPED_TRACE(otherThread ? "another thread" : "the initial thread");
    bool began = false, failed = false, outOfMemory = false;
    auto edit = [&] {
      g_failInserts = true;
      began = db->BeginTransaction();
      // A statement of the edit that went through first.
      EXPECT_TRUE(db->Execute("update memory_probe set v = v + 1"));
      failed = !db->Execute(insert);
      outOfMemory = db->LastErrorIsOutOfMemory();
      db->EndTransaction(2);
      g_failInserts = false;
    };
    if (otherThread) {
      std::thread worker(edit);
      worker.join();
    } else {
      edit();
    }
    EXPECT_TRUE(began);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(outOfMemory);
    EXPECT_EQ(db->GetErrorCode(), 2008);
    EXPECT_FALSE(db->LastErrorIsRowsOwn());
    EXPECT_TRUE(db->LastErrorEndsTransaction());
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(ScalarOf("select count(*) from memory_probe"), before);
  }

  // A select that fails so keeps no result; the one after it reads.
  g_failSelects = true;
  DBQueryResult rows;
  EXPECT_FALSE(db->Select("select count(*) from client_table", rows));
  EXPECT_TRUE(db->LastErrorIsOutOfMemory());
  g_failSelects = false;
  EXPECT_TRUE(db->Select("select count(*) from client_table", rows));
  ASSERT_EQ(rows.size(), 1);

  // Without the failure the same statement is stored.
  ASSERT_TRUE(db->Execute(insert));
  EXPECT_EQ(ScalarOf("select count(*) from memory_probe"), std::to_string(std::stoi(before) + 1));
}

}  // namespace
