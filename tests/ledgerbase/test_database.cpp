/*
 * Runs the Database singleton against a live server and pins down what callers may rely on: query
 * handles, results that can be read once, error numbers, nested transactions and waiting between
 * threads. The fixture tests start from the base set-up plus a new table t, and mix calls on db
 * with the helpers Exec and ScalarOf, whose statements take part in the transactions opened
 * through db. The tests at the end leave the fixture out and work on the connection itself. After
 * Destruct, the instance must be fetched and initialised again before further use.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "tests/support/TestDatabase.h"

using qmtest::Exec;
using qmtest::ScalarOf;

namespace {

// Adds table t to the base fixture's set-up, which has to run first because the create statement
// needs its connection.
class DatabaseFrameTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    // InnoDB is named because the rollback tests need an engine that can undo inserts. A newly
    // made table also starts its keys at 1, which LastIdTablesAndLocks relies on.
    ASSERT_TRUE(Exec("create table t (id int auto_increment primary key, v varchar(20)) ENGINE=InnoDB"));
  }
  // Fetched when the test object is built. A test that calls Destruct has to assign it again,
  // since the old pointer refers to the freed instance.
  Database* db = Database::Instance();
};

TEST_F(DatabaseFrameTest, HandlesCountFromOneOnAFreshInstanceAndAreNeverReused) {
  // The exact numbers 1, 2 and 3 hold only on an instance that has handed out no handles yet, so
  // whatever the set-up ran must not count.
  Database::Destruct();
  db = Database::Instance();
  bool created = true;
  // The database is still there from the set-up, so only the connection is new. Starting created
  // at true shows that init really writes false.
  ASSERT_TRUE(db->init("qm_db", "", "root", "", 0, created));
  EXPECT_FALSE(created);
  int a = -1, b = -1, c = -1;
  ASSERT_TRUE(db->Query(a, "select 1"));
  EXPECT_EQ(a, 1);
  ASSERT_TRUE(db->Query(b, "insert into t (v) values ('x')"));
  EXPECT_EQ(b, 2);
  EXPECT_TRUE(db->DeleteQuery(a));
  // Handle 1 is free again by now, yet the next number is 3: a stale handle can therefore not
  // reach someone else's query.
  ASSERT_TRUE(db->Query(c, "select 2"));
  EXPECT_EQ(c, 3);
  EXPECT_FALSE(db->DeleteQuery(a));
  EXPECT_FALSE(db->DeleteQuery(-1));
  db->DeleteQuery(b);
  db->DeleteQuery(c);
}

// Separates three outcomes of Query: not sent at all, run without a result to fetch, and run with
// a result that the first GetQueryResult uses up.
TEST_F(DatabaseFrameTest, OnlySelectAndShowKeepAResultWhichIsReadOnce) {
  struct Case {
    const char* sql;
    bool runs;
    bool keepsResult;
  } cases[] = {
      {"SHOW", false, false},               // under five characters: never sent
      {"show tables", true, true},
      {"SELECT v FROM t", true, true},      // the prefix is compared in small letters
      {"  select v from t", true, false},   // leading blanks: runs, keeps nothing
      {"insert into t (v) values ('a')", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    // 99 is neither a failure value nor a likely handle, so finding -1 later proves that Query
    // overwrote it.
    int id = 99;
    EXPECT_EQ(db->Query(id, c.sql), c.runs);
    if (!c.runs) {
      EXPECT_EQ(id, -1);
      continue;
    }
    DBQueryResult first;
    EXPECT_EQ(db->GetQueryResult(id, first), c.keepsResult);
    DBQueryResult second;
    // False in both cases for different reasons: either nothing was kept, or the read above has
    // already taken it. The handle itself stays valid until DeleteQuery.
    EXPECT_FALSE(db->GetQueryResult(id, second));
    db->DeleteQuery(id);
  }
}

TEST_F(DatabaseFrameTest, ResultRowsAndFieldNames) {
  ASSERT_TRUE(Exec("insert into t (v) values ('one'), ('two'), (NULL)"));
  int id = -1;
  ASSERT_TRUE(db->Query(id, "select id, v from t order by id"));
  DBQueryResult r;
  ASSERT_TRUE(db->GetQueryResult(id, r));
  std::vector<std::string> fields;
  // The field names are still available after the rows have been read; they go only with
  // DeleteQuery, as the last check shows.
  ASSERT_TRUE(db->GetQueryResultFields(id, fields));
  EXPECT_EQ(fields, (std::vector<std::string>{"id", "v"}));
  EXPECT_EQ(r.getFields(), fields);
  ASSERT_EQ(r.size(), 3);
  EXPECT_EQ(r[0][1], "one");
  EXPECT_EQ(r[2][1], "");  // NULL reads as the empty text
  EXPECT_TRUE(db->DeleteQuery(id));
  EXPECT_FALSE(db->GetQueryResultFields(id, fields));
}

TEST_F(DatabaseFrameTest, RowsInPartsComeEachOnceInRunsThatFollowOneAnother) {
  std::string values;
  // Builds one statement with 1000 rows, ('v0'),('v1') and so on; the comma goes before each row
  // except the first.
  for (int i = 0; i < 1000; ++i) values += std::string(i ? "," : "") + "('v" + std::to_string(i) + "')";
  ASSERT_TRUE(Exec("insert into t (v) values " + values));
  DBQueryResult whole;
  ASSERT_TRUE(db->Select("select id, v from t order by id", whole));
  ASSERT_EQ(whole.size(), 1000);
  // 1 is the undivided case, 3 does not divide 1000 evenly, and 5000 exceeds the row count, so
  // some parts must stay empty.
  for (size_t parts : {size_t{1}, size_t{3}, size_t{8}, size_t{5000}}) {
    SCOPED_TRACE(parts);
    std::vector<std::vector<HRow>> got(parts);
    // Each part appends to a vector of its own, which keeps its rows in arrival order. at() throws
    // if a part number is not below parts.
    ASSERT_TRUE(db->SelectEachInParts("select id, v from t order by id", parts,
                                      [&](size_t part, const HRow& row) { got.at(part).push_back(row); }));
    // The runs, one after the other, are the whole result in its order.
    std::vector<HRow> joined;
    for (const auto& run : got) joined.insert(joined.end(), run.begin(), run.end());
    ASSERT_EQ(joined.size(), 1000u);
    for (size_t i = 0; i < joined.size(); ++i) EXPECT_EQ(joined[i], whole[static_cast<int>(i)]) << i;
  }
  EXPECT_FALSE(db->SelectEachInParts("select nothing from nowhere", 4, [](size_t, const HRow&) {}));
  size_t none = 0;
  // An empty result is a success without callbacks, unlike the refused statement above, which
  // returns false.
  EXPECT_TRUE(db->SelectEachInParts("select id from t where id < 0", 4, [&](size_t, const HRow&) { ++none; }));
  EXPECT_EQ(none, 0u);
}

// The error number describes the last failure, not the last statement, so callers should look at
// it only after a call has returned false.
TEST_F(DatabaseFrameTest, RefusedStatementGivesMinusOneAndKeepsTheServersErrorNumber) {
  int id = 5;
  EXPECT_FALSE(db->Query(id, "select * from no_such_table"));
  EXPECT_EQ(id, -1);
  EXPECT_EQ(db->GetErrorCode(), 1146);  // table doesn't exist
  ASSERT_TRUE(db->Query(id, "select 1"));
  db->DeleteQuery(id);
  EXPECT_EQ(db->GetErrorCode(), 1146);  // not reset by a later success
  EXPECT_FALSE(db->Query(id, "selec broken"));
  EXPECT_EQ(db->GetErrorCode(), 1064);  // syntax error
}

// EndTransaction(1) commits and EndTransaction(2) rolls back. The count of 1 before the rollback
// shows that the session sees its own uncommitted row.
TEST_F(DatabaseFrameTest, RolledBackTransactionLeavesNoRow) {
  ASSERT_TRUE(db->BeginTransaction());
  ASSERT_TRUE(Exec("insert into t (v) values ('gone')"));
  EXPECT_EQ(ScalarOf("select count(*) from t"), "1");
  ASSERT_TRUE(db->EndTransaction(2));
  EXPECT_EQ(ScalarOf("select count(*) from t"), "0");

  ASSERT_TRUE(db->BeginTransaction());
  ASSERT_TRUE(Exec("insert into t (v) values ('kept')"));
  ASSERT_TRUE(db->EndTransaction(1));
  EXPECT_EQ(ScalarOf("select v from t"), "kept");

  // No transaction is open here, and neither 0 nor 3 is one of the two accepted endings.
  EXPECT_FALSE(db->EndTransaction(0));
  EXPECT_FALSE(db->EndTransaction(3));
}

TEST_F(DatabaseFrameTest, ANestedLevelThatFailsTakesBackOnlyItsOwnWork) {
  // Joins the rows in key order, so one string shows both which inserts survived and their
  // sequence.
  auto rows = [] { return ScalarOf("select group_concat(v order by id) from t"); };
  ASSERT_TRUE(db->BeginTransaction());
  ASSERT_TRUE(Exec("insert into t (v) values ('outer')"));
  ASSERT_TRUE(db->BeginTransaction());  // first level
  ASSERT_TRUE(Exec("insert into t (v) values ('first')"));
  ASSERT_TRUE(db->BeginTransaction());  // middle level
  ASSERT_TRUE(Exec("insert into t (v) values ('middle')"));
  ASSERT_TRUE(db->BeginTransaction());  // innermost level, kept into the middle one
  ASSERT_TRUE(Exec("insert into t (v) values ('inner')"));
  // Keeping the innermost level only merges it into the middle one. That is why the rollback two
  // lines on removes 'middle' and 'inner' together.
  ASSERT_TRUE(db->EndTransaction(1));
  EXPECT_EQ(rows(), "outer,first,middle,inner");
  ASSERT_TRUE(db->EndTransaction(2));  // the middle level fails
  // The transaction goes on: the first level and the outer work stand.
  EXPECT_TRUE(db->InTransaction());
  // Asks the server as well as the object, so that the nesting depth kept by Database cannot drift
  // from the real state unnoticed.
  EXPECT_EQ(ScalarOf("select @@in_transaction"), "1");
  EXPECT_EQ(rows(), "outer,first");
  ASSERT_TRUE(Exec("insert into t (v) values ('first again')"));
  ASSERT_TRUE(db->EndTransaction(1));
  EXPECT_TRUE(db->InTransaction());
  ASSERT_TRUE(Exec("insert into t (v) values ('outer again')"));
  ASSERT_TRUE(db->EndTransaction(1));
  EXPECT_FALSE(db->InTransaction());
  EXPECT_EQ(ScalarOf("select @@in_transaction"), "0");
  EXPECT_EQ(rows(), "outer,first,first again,outer again");

  // Only the outermost end decides: its rollback takes the kept levels too,
  // and the levels can be opened again at the same depths.
  for (int round = 0; round < 2; ++round) {
    // Each round commits the inner level and rolls back the outer one. The second round would fail
    // if the first had left a depth count or a level behind.
    ASSERT_TRUE(db->BeginTransaction());
    ASSERT_TRUE(db->BeginTransaction());
    ASSERT_TRUE(Exec("insert into t (v) values ('nested')"));
    ASSERT_TRUE(db->EndTransaction(1));
    ASSERT_TRUE(db->EndTransaction(2));
  }
  EXPECT_EQ(rows(), "outer,first,first again,outer again");
  EXPECT_FALSE(db->InTransaction());
}

TEST_F(DatabaseFrameTest, AnotherThreadWaitsUntilTheOutermostLevelEnds) {
  ASSERT_TRUE(db->BeginTransaction());
  ASSERT_TRUE(db->BeginTransaction());
  ASSERT_TRUE(Exec("insert into t (v) values ('mine')"));
  ASSERT_TRUE(db->EndTransaction(1));
  std::atomic<bool> done{false};
  std::thread other([&] {
    // InTransaction answers for the calling thread and returns without waiting, while the Exec
    // after it blocks until the owner finishes.
    EXPECT_FALSE(db->InTransaction());  // the transaction is not the other thread's
    Exec("insert into t (v) values ('theirs')");
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Without the wait, 200 milliseconds would be ample for one insert, so a false flag means the
  // other thread is held back.
  EXPECT_FALSE(done.load());  // the nested end kept the transaction and its lock
  ASSERT_TRUE(db->EndTransaction(2));
  other.join();
  EXPECT_EQ(ScalarOf("select group_concat(v) from t"), "theirs");
}

TEST_F(DatabaseFrameTest, AnotherThreadWaitsForAnOpenTransaction) {
  ASSERT_TRUE(db->BeginTransaction());
  ASSERT_TRUE(Exec("insert into t (v) values ('mine')"));
  // Atomic because this thread reads the flag while the other may be writing it.
  std::atomic<bool> done{false};
  std::thread other([&] {
    Exec("insert into t (v) values ('theirs')");
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(done.load());  // its statement must not land inside our transaction
  ASSERT_TRUE(db->EndTransaction(2));
  other.join();
  EXPECT_TRUE(done.load());
  // Our rollback took only our row.
  EXPECT_EQ(ScalarOf("select group_concat(v) from t"), "theirs");
}

TEST_F(DatabaseFrameTest, ThreadsInsertingAtOnceEachGetTheirOwnKey) {
  constexpr int kThreads = 4, kEach = 50;
  std::vector<std::vector<unsigned long long>> keys(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it; the keys are shared by
    // reference, but each thread touches only keys[t].
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        unsigned long long id = 0;
        if (db->InsertAndGetId("insert into t (v) values ('t" + std::to_string(t) + "')", id))
          keys[t].push_back(id);
      }
    });
  }
  for (auto& th : threads) th.join();
  std::set<unsigned long long> all;
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(keys[t].size(), static_cast<size_t>(kEach));
    for (auto k : keys[t]) {
      all.insert(k);
      // The key names the row this thread inserted.
      EXPECT_EQ(ScalarOf("select v from t where id = " + std::to_string(k)), "t" + std::to_string(t));
    }
  }
  // The set drops duplicates, so a size of 4 * 50 = 200 proves that no key was given to two
  // inserts.
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
}

TEST_F(DatabaseFrameTest, LastIdTablesAndLocks) {
  ASSERT_TRUE(Exec("insert into t (v) values ('a')"));
  unsigned long id = 0;
  EXPECT_TRUE(db->GetLastID(id));
  EXPECT_EQ(id, 1u);

  std::set<std::string> tables;
  ASSERT_TRUE(db->GetTables(tables));
  EXPECT_TRUE(tables.count("t"));

  EXPECT_TRUE(db->LockTable("t", 1));
  EXPECT_TRUE(db->UnLockTable());
}

TEST_F(DatabaseFrameTest, FailedLockTransactionsLeavesNoTransactionOpen) {
  EXPECT_FALSE(db->LockTransactions("no_such_table", "1 = 1", 0));
  // Had the transaction stayed open, this thread's insert would vanish with a
  // later rollback and other threads would wait forever.
  std::thread other([&] { Exec("insert into t (v) values ('free')"); });
  // Joining would hang here if the failed lock still held the transaction, so the test cannot pass
  // by accident.
  other.join();
  EXPECT_EQ(ScalarOf("select count(*) from t"), "1");

  // A successful call leaves its transaction open, and UnLockTransactions is the matching end.
  ASSERT_TRUE(db->LockTransactions("t", "v = 'free'", 0));
  EXPECT_TRUE(db->UnLockTransactions());
}

TEST(DatabaseInit, SecondInitReusesTheConnection) {
  ASSERT_TRUE(qmtest::StartDatabase());
  bool created = true;
  EXPECT_TRUE(Database::Instance()->init("qm_db", "", "root", nullptr, 0, created));
  EXPECT_FALSE(created);
}

TEST(DatabaseInit, MissingDatabaseIsCreated) {
  ASSERT_TRUE(qmtest::StartDatabase());
  ASSERT_TRUE(Exec("drop database qm_db"));
  // The drop went through the old connection; discarding the instance makes the next init go
  // through the whole start again.
  Database::Destruct();
  bool created = false;
  ASSERT_TRUE(Database::Instance()->init("qm_db", "", "root", "", 0, created));
  EXPECT_TRUE(created);
  EXPECT_EQ(ScalarOf("select database()"), "qm_db");
}

TEST(DatabaseDeathTest, DestructThenTheProcessEndsCleanly) {
  // In this style the child runs the test program afresh instead of continuing from a fork, which
  // matters when other threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        qmtest::StartDatabase();
        Exec("create table if not exists d (a int) ENGINE=InnoDB");
        Database::Destruct();
        Database::Destruct();  // a second call finds nothing to free
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
