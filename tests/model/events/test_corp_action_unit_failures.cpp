// A re-apply unit that fails at its edges: its commit failing on the way to
// the server (or its answer lost on the way back), the read of its list of actions refused, and the read of the
// stored pairs after its rollback refused. Each is told as it is: nothing of
// the unit lands with a later transaction, the notice names what failed, and
// groupings that could not be read again stay to be read.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include "ledgerbase/DBQuery.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/TransactionScope.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "tests/model/events/CorpEngineFixture.h"

using corpeventtest::CorpEngineTest;
using corpeventtest::EarlierBuildCommits;

namespace {

// The statements (by a piece of their text) that fail as an allocation
// failure on their way would, how many times more each.
std::mutex g_failLock;
std::map<std::string, int> g_failing;

// The same for the statements whose answer is lost: the server carries
// them out, and the client is told of an allocation failure.
std::map<std::string, int> g_answerLost;

void FailChosenIn(std::map<std::string, int>& chosen, const std::string& sql) {
  std::lock_guard<std::mutex> guard(g_failLock);
  for (auto& [piece, count] : chosen)
    if (count > 0 && (sql == piece || (piece.size() > 8 && sql.find(piece) != std::string::npos))) {
      --count;
      throw std::bad_alloc();
    }
}

void FailChosen(const std::string& sql) { FailChosenIn(g_failing, sql); }
void LoseChosenAnswer(const std::string& sql) { FailChosenIn(g_answerLost, sql); }

// The unit's commit (it is the outermost transaction of the follow-up).
const char* const kCommit = "COMMIT";
// The read of the actions a unit applies.
const char* const kActionsRead = "order by event_date, ca_seq_num, event_id";
// The read of the stored pairs with their trades.
const char* const kPairsRead = "o.trans_id = g.trans_id_open";

class CorpActionUnitFailureTest : public CorpEngineTest {
 protected:
  void SetUp() override {
    CorpEngineTest::SetUp();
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
    CorpEngineTest::TearDown();
  }
  static void FailNext(const std::string& piece, int times = 1) {
    std::lock_guard<std::mutex> guard(g_failLock);
    g_failing[piece] = times;
  }
  static void LoseNextAnswer(const std::string& piece) {
    std::lock_guard<std::mutex> guard(g_failLock);
    g_answerLost[piece] = 1;
  }

  // A split of IBM applied over a lot, and a buy entered before it after it
  // was applied: the symbol waits for its re-apply. The split's id.
  // A start on a database without trades or actions (for each case of a
  // table).
  void StartWithoutTrades() {
    for (const char* table : {"ca_trans_table", "grp_table", "trans_table", "corp_event_table"})
      ASSERT_TRUE(qmtest::Exec(std::string("delete from ") + table));
    ASSERT_TRUE(CorpEventTable::Reload());
    Start();
  }

  // beforeTheBuy runs between the split's application and the buy.
  int SplitWithAnEarlierBuy(const std::function<void()>& beforeTheBuy = {}) {
    Trade("IBM", TransActionBuy, "01/10/2012", 100, 40);
    FollowUp();
    const int split = Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2012", 1, "2", "1"));
    EXPECT_GT(split, 0);
    m_engine->QueueSymbol("IBM", "");
    FollowUp();
    EXPECT_TRUE(Table()->IsApplied(split));
    if (beforeTheBuy) beforeTheBuy();
    // The change waits for the follow-up, as an earlier build stored it,
    // so that the unit's failures are met there.
    EarlierBuildCommits asBefore;
    m_early = Trade("IBM", TransActionBuy, "04/02/2012", 40, 30);
    return split;
  }

  // Everything the actions and the trades stored.
  static std::string Stored() {
    return Scalar("select group_concat(concat(event_id, ':', ifnull(open_trans_id, ''), '/', close_trans_id, '/', "
                  "orig_trans_id) order by event_id, close_trans_id) from ca_trans_table") +
           " | " +
           Scalar("select group_concat(concat(grp_type, ':', trans_id_open, '/', trans_id_close, '/', grp_qty) "
                  "order by grp_id) from grp_table") +
           " | " +
           Scalar("select group_concat(concat(trans_id, ':', trans_qty, '@', trans_unitprice, ' ', "
                  "ifnull(lock_id, 0)) order by trans_id) from trans_table") +
           " | " + Scalar("select group_concat(ca_applied order by event_id) from corp_event_table");
  }

  // The lot the split reopened of the earlier buy: "quantity@price".
  std::string EarlyLotReopened(int split) const {
    return Scalar("select concat(round(t.trans_qty / 1000000), '@', round(t.trans_unitprice / 1000000)) from "
                  "ca_trans_table c, trans_table t where c.event_id = " + std::to_string(split) +
                  " and c.orig_trans_id = " + m_early + " and t.trans_id = c.open_trans_id");
  }

  std::string Notices() {
    std::string text;
    for (const std::string& notice : m_engine->TakeNotices()) text += notice + "\n";
    return text;
  }

  std::string m_early;
};

// An engine whose unit's commit is refused: the unit is over, nothing of
// it kept.
class RefusingCommitEngine : public CorpActionEngine {
 protected:
  bool CommitUnit(TransactionScope& unit) override {
    unit.Rollback();
    return false;
  }
};

// The unit's commit fails: before it reaches the server, or refused by the
// engine, the notice says nothing was kept and names the change's trade,
// and nothing is kept, also once the program's next transaction has
// committed; the next start applies the split. A COMMIT the server carried
// out but whose answer was lost is found stored: the unit is told as
// applied and its lots are there at once.
TEST_F(CorpActionUnitFailureTest, AUnitWhoseCommitFailsIsToldAsTheServerHasIt) {
  enum class Fault { kOnTheWay, kRefused, kAnswerLost };
  struct Case {
    const char* what;
    Fault fault;
    bool applied;  // the unit is told as applied and its lots are stored
  };
  const Case cases[] = {{"the commit fails on its way", Fault::kOnTheWay, false},
                        {"the engine's commit is refused", Fault::kRefused, false},
                        {"the commit's answer is lost", Fault::kAnswerLost, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(StartWithoutTrades());
    // The refusing engine takes over before the buy, so that the buy's
    // change is queued with it.
    RefusingCommitEngine refusing;
    CorpActionEngine* engine = m_engine;
    const int split = SplitWithAnEarlierBuy([&] {
      if (c.fault != Fault::kRefused) return;
      CorpActionEngine::DestroyInstance();
      CorpActionEngine::Install(&refusing);
      m_engine = engine = &refusing;
    });
    const std::string before = Stored();
    Notices();
    if (c.fault == Fault::kOnTheWay) FailNext(kCommit);
    if (c.fault == Fault::kAnswerLost) LoseNextAnswer(kCommit);
    EXPECT_EQ(engine->ApplyPending(), c.applied);
    std::string notice;
    for (const std::string& text : engine->TakeNotices()) notice += text + "\n";
    if (c.fault == Fault::kRefused) {
      CorpActionEngine::Install(nullptr);
      m_engine = nullptr;
      m_manager->LoadGroups();
      m_manager->RegroupIfDirty();
    }
    if (c.applied) {
      EXPECT_EQ(notice, "");
      EXPECT_NE(Stored(), before);
      EXPECT_EQ(EarlyLotReopened(split), "80@15");
    } else {
      EXPECT_NE(notice.find("The split of IBM on 06/01/2012 was not applied again"), std::string::npos) << notice;
      EXPECT_NE(notice.find("40 IBM of 04/02/2012 (Trans. ID " + m_early + ")"), std::string::npos) << notice;
      EXPECT_NE(notice.find("nothing of it was kept"), std::string::npos) << notice;
      EXPECT_EQ(Stored(), before);
      Database* db = Database::Instance();
      ASSERT_TRUE(db->BeginTransaction());
      ASSERT_TRUE(db->Execute("update accts_table set acct_name = acct_name where acct_id = 1"));
      ASSERT_TRUE(db->EndTransaction(1));
      EXPECT_EQ(Stored(), before);
    }
    Start();
    EXPECT_EQ(EarlyLotReopened(split), "80@15");
  }
}

// The read of the unit's list of actions is refused: whether the unit
// undoes applied actions first or only applies pending ones, the notice
// names the symbol and what could not be read, and nothing is kept.
TEST_F(CorpActionUnitFailureTest, ARefusedReadOfTheActionsIsToldWithItsSymbol) {
  struct Case {
    const char* what;
    bool applied;  // the split was applied before the change
  };
  const Case cases[] = {{"an applied action undone and applied again", true}, {"a pending action", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(StartWithoutTrades());
    if (c.applied) {
      SplitWithAnEarlierBuy();
    } else {
      Trade("IBM", TransActionBuy, "01/10/2012", 100, 40);
      FollowUp();
      ASSERT_GT(Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2012", 1, "2", "1")), 0);
      m_engine->QueueSymbol("IBM", "");
    }
    const std::string before = Stored();
    Notices();
    FailNext(kActionsRead);
    EXPECT_FALSE(m_engine->ApplyPending());
    const std::string notice = Notices();
    EXPECT_NE(notice.find("The corporate actions of IBM were not applied again to the changed trades of IBM: "
                          "their list could not be read from the database"),
              std::string::npos)
        << notice;
    EXPECT_NE(notice.find("tried again at the next change"), std::string::npos) << notice;
    EXPECT_EQ(Stored(), before);
  }
}

// After a unit that failed, the stored pairs cannot be read again: the
// notice says so, their load stays pending through the regroup that ends
// the application, and the next regroup reads them.
TEST_F(CorpActionUnitFailureTest, AFailedReadAfterTheRollbackIsToldAndStaysPending) {
  const int split = SplitWithAnEarlierBuy();
  const std::string before = Stored();
  FailNext(kCommit);
  // The rollback's read and the follow-up's regroup's.
  FailNext(kPairsRead, 2);
  EXPECT_FALSE(m_engine->ApplyPending());
  const std::string notice = Notices();
  EXPECT_NE(notice.find("nothing of it was kept"), std::string::npos) << notice;
  EXPECT_NE(notice.find("The corporate actions and pairs of IBM could not be read again"), std::string::npos)
      << notice;
  EXPECT_TRUE(m_manager->IsLoadPending());
  EXPECT_EQ(Stored(), before);

  m_manager->RegroupIfDirty();
  EXPECT_FALSE(m_manager->IsLoadPending());
  Start();
  EXPECT_EQ(EarlyLotReopened(split), "80@15");
}

}  // namespace
