// A statement whose sending throws something other than an allocation
// failure: the failure reaches the caller, nothing of the statement is left
// behind (no statement object, no handle), and the connection goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "ledgerbase/DBQuery.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "tests/support/TestDatabase.h"

namespace {

std::atomic<bool> g_throw{false};

// Throws only while g_throw is set and the text names throw_probe, so other statements still go
// out.
void ThrowOnProbe(const std::string& sql) {
  if (g_throw && sql.find("throw_probe") != std::string::npos) throw std::runtime_error("refused on the way");
}

class StatementThrowTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    ASSERT_TRUE(qmtest::Exec("drop table if exists throw_probe"));
    ASSERT_TRUE(qmtest::Exec("create table throw_probe (v int) engine=InnoDB"));
    // The hook goes in after the probe table exists, and TearDown takes it out again before the
    // drop, which names that table too.
    DBQuery::SetStatementHook(&ThrowOnProbe);
  }
  void TearDown() override {
    DBQuery::SetStatementHook(nullptr);
    g_throw = false;
    qmtest::Exec("drop table if exists throw_probe");
    qmtest::DatabaseTest::TearDown();
  }
};

TEST_F(StatementThrowTest, AThrowOnTheWayLeavesNoStatementObjectBehind) {
  Database* db = Database::Instance();
  const struct {
    const char* what;
    const char* sql;
  } cases[] = {
      {"a select", "select count(*) from throw_probe"},
      {"an insert", "insert into throw_probe (v) values (1)"},
  };
  for (const auto& c : cases) {
    for (const bool otherThread : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (otherThread ? " from another thread" : " from this thread"));
      // The baseline is taken afresh in each pass, so the check is on what this one statement adds
      // and not on an absolute count.
      const std::size_t live = DBQuery::Live();
      bool thrown = false;
      auto send = [&] {
        g_throw = true;
        // Starts at -1 so that the check after the throw can tell whether Query handed out a
        // handle.
        int id = -1;
        try {
          db->Query(id, c.sql);
        } catch (const std::runtime_error&) {
          thrown = true;
        }
        // The flag must be down before the select further on, since that statement names
        // throw_probe as well.
        g_throw = false;
        EXPECT_EQ(id, -1);
      };
      if (otherThread) {
        std::thread worker(send);
        worker.join();
      } else {
        send();
      }
      EXPECT_TRUE(thrown);
      EXPECT_EQ(DBQuery::Live(), live);
      // The connection and its lock go on.
      DBQueryResult rows;
      // Sent from the test's own thread, also after a worker has failed, so a lock still held by
      // the failed call would show here.
      EXPECT_TRUE(db->Select(std::string("select count(*) from throw_probe"), rows));
      EXPECT_EQ(DBQuery::Live(), live);
    }
  }
}

}  // namespace
