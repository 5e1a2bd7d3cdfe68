// The end of a transaction that fails, above all before it reaches the
// server (an allocation failure while COMMIT, ROLLBACK or a savepoint's
// release is sent): the transaction is over when the failure is told, and
// nothing of it lands with a later transaction, nor after the process ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include "ledgerbase/DBQuery.h"
#include "ledgerbase/Database.h"
#include "tests/support/ProbeProcess.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

using qmtest::Exec;
using qmtest::ScalarOf;

// How many of the next statements of each text fail as an allocation
// failure on their way would.
std::mutex g_failLock;
std::map<std::string, int> g_failing;

void FailChosen(const std::string& sql) {
  // A savepoint's statements are named by their text without the name, a
  // commit's mark by its text without the number.
  const std::string text = sql.substr(0, std::min(sql.find(" qm_level_"), sql.find(" set ")));
  std::lock_guard<std::mutex> guard(g_failLock);
  auto it = g_failing.find(text);
  if (it == g_failing.end() || it->second <= 0) return;
  --it->second;
  throw std::bad_alloc();
}

void FailNext(const std::string& text, int count) {
  std::lock_guard<std::mutex> guard(g_failLock);
  g_failing[text] = count;
}

// How many of the next statements of each text lose their answer: the
// server carries them out, and the client is told of an allocation failure
// while it takes the answer.
std::map<std::string, int> g_answerLost;

void LoseChosenAnswer(const std::string& sql) {
  std::lock_guard<std::mutex> guard(g_failLock);
  auto it = g_answerLost.find(sql);
  if (it == g_answerLost.end() || it->second <= 0) return;
  --it->second;
  throw std::bad_alloc();
}

void LoseNextAnswer(const std::string& text, int count) {
  std::lock_guard<std::mutex> guard(g_failLock);
  g_answerLost[text] = count;
}

class TransactionEndFailureTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    ASSERT_TRUE(Exec("drop table if exists end_probe"));
    ASSERT_TRUE(Exec("create table end_probe (v int) engine=InnoDB"));
    DBQuery::SetStatementHook(&FailChosen);
    DBQuery::SetAnswerHook(&LoseChosenAnswer);
  }
  void TearDown() override {
    DBQuery::SetStatementHook(nullptr);
    DBQuery::SetAnswerHook(nullptr);
    {
      std::lock_guard<std::mutex> guard(g_failLock);
      g_failing.clear();
      g_answerLost.clear();
    }
    Exec("drop table if exists end_probe");
    qmtest::DatabaseTest::TearDown();
  }
  static bool Insert(int v) { return Database::Instance()->Execute("insert into end_probe (v) values (" + std::to_string(v) + ")"); }
  static std::string Stored() { return ScalarOf("select ifnull(group_concat(v order by v), '') from end_probe"); }
};

// A transaction with rows 1 and 2 (row 2 in a nested level) ends with one of
// its ends failing on the way; then the next transaction stores row 3.
TEST_F(TransactionEndFailureTest, AFailedEndLeavesNothingOfItToTheNextTransaction) {
  struct Case {
    const char* what;
    std::map<std::string, int> failing;  // statement text -> failures in a row
    bool levelEnds;                      // the nested level's end reports success
    long outerMode;                      // how the outermost level ends
    bool outerEnds;                      // its end reports success
    const char* kept;                    // stored after the next transaction
  };
  const Case cases[] = {
      {"the commit", {{"COMMIT", 1}}, true, 1, false, "3"},
      {"the commit and the rollback after it", {{"COMMIT", 1}, {"ROLLBACK", 1}}, true, 1, false, "3"},
      {"the commit, the rollback and the next statement's settling rollback",
       {{"COMMIT", 1}, {"ROLLBACK", 2}},
       true,
       1,
       false,
       "3"},
      {"the rollback", {{"ROLLBACK", 1}}, true, 2, false, "3"},
      {"the level's release: the level is taken back", {{"RELEASE SAVEPOINT", 1}}, false, 1, true, "1,3"},
      {"the level's release and the rollback to it: the whole transaction goes",
       {{"RELEASE SAVEPOINT", 1}, {"ROLLBACK TO SAVEPOINT", 1}},
       false,
       1,
       false,
       "3"},
      {"nothing", {}, true, 1, true, "1,2,3"},
  };
  Database* db = Database::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Exec("delete from end_probe"));
    ASSERT_TRUE(db->BeginTransaction());
    ASSERT_TRUE(Insert(1));
    ASSERT_TRUE(db->BeginTransaction());
    ASSERT_TRUE(Insert(2));
    for (const auto& [text, count] : c.failing)
      if (text.rfind("RELEASE", 0) == 0 || text.rfind("ROLLBACK TO", 0) == 0) FailNext(text, count);
    EXPECT_EQ(db->EndTransaction(1), c.levelEnds);
    EXPECT_TRUE(db->InTransaction());
    for (const auto& [text, count] : c.failing)
      if (text.rfind("RELEASE", 0) != 0 && text.rfind("ROLLBACK TO", 0) != 0) FailNext(text, count);
    EXPECT_EQ(db->EndTransaction(c.outerMode), c.outerEnds);
    EXPECT_FALSE(db->InTransaction());
    if (!c.outerEnds || !c.levelEnds) {
      EXPECT_TRUE(db->LastErrorIsOutOfMemory());
    }

    // A statement that cannot first settle what the end left fails; the one
    // after it settles and goes on.
    bool began = db->BeginTransaction();
    if (!began) {
      EXPECT_TRUE(db->LastErrorIsOutOfMemory());
      began = db->BeginTransaction();
    }
    ASSERT_TRUE(began);
    ASSERT_TRUE(Insert(3));
    ASSERT_TRUE(db->EndTransaction(1));
    FailNext("COMMIT", 0);
    FailNext("ROLLBACK", 0);
    EXPECT_EQ(Stored(), c.kept);
  }
}

// A COMMIT that the server carried out but whose answer was lost: the
// transaction's end asks the server whether it landed before it tells, so
// a stored change is told as stored (and is not stored again by a retry),
// and one that did not land as not stored. Then the next transaction
// stores row 3 alone.
TEST_F(TransactionEndFailureTest, ACommitWhoseAnswerIsLostIsToldAsTheServerHasIt) {
  struct Case {
    const char* what;
    std::map<std::string, int> answerLost;  // statement text -> answers lost in a row
    std::map<std::string, int> failing;     // statement text -> failures on the way
    bool writes;                            // the transaction stores row 1
    bool ends;                              // its end reports success
    const char* kept;                       // stored after the next transaction
  };
  const Case cases[] = {
      {"the commit's answer", {{"COMMIT", 1}}, {}, true, true, "1,3"},
      {"the commit's answer and the rollback after it on its way", {{"COMMIT", 1}}, {{"ROLLBACK", 1}}, true, true,
       "1,3"},
      {"the commit's answer and the rollback's", {{"COMMIT", 1}, {"ROLLBACK", 1}}, {}, true, true, "1,3"},
      {"the commit on its way", {}, {{"COMMIT", 1}}, true, false, "3"},
      {"the mark on its way", {}, {{"update qm_marks.commit_mark", 1}}, true, false, "3"},
      {"the commit's answer of a transaction that only read", {{"COMMIT", 1}}, {}, false, false, "3"},
  };
  Database* db = Database::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Exec("delete from end_probe"));
    ASSERT_TRUE(db->BeginTransaction());
    if (c.writes) {
      ASSERT_TRUE(Insert(1));
    } else {
      ASSERT_EQ(Stored(), "");
    }
    for (const auto& [text, count] : c.answerLost) LoseNextAnswer(text, count);
    for (const auto& [text, count] : c.failing) FailNext(text, count);
    EXPECT_EQ(db->EndTransaction(1), c.ends);
    EXPECT_FALSE(db->InTransaction());
    if (!c.ends) {
      EXPECT_TRUE(db->LastErrorIsOutOfMemory());
    }
    ASSERT_TRUE(db->BeginTransaction());
    ASSERT_TRUE(Insert(3));
    ASSERT_TRUE(db->EndTransaction(1));
    {
      std::lock_guard<std::mutex> guard(g_failLock);
      g_failing.clear();
      g_answerLost.clear();
    }
    EXPECT_EQ(Stored(), c.kept);
  }
}

// A commit that fails on its way, then another transaction, then the end of
// the process: the next start finds the later transaction's row only.
TEST(TransactionEndFailureAcrossStarts, AFailedCommitIsNotFoundByTheNextStart) {
  const std::string home = qmtest::MakeTempFolder("failed-commit");
  {
    qmtest::Probe writer({home, "failcommit", "7"});
    EXPECT_EQ(writer.Line(), "commit failed");
    EXPECT_EQ(writer.Line(), "next committed");
    EXPECT_EQ(writer.Wait(), 0);
  }
  EXPECT_EQ(qmtest::RunProbe({home, "rows"}), "rows 8");
}

}  // namespace
