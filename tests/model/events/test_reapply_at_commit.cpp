// Every writer's change of trades and the re-apply of the corporate actions
// it calls for commit together, or neither does: the store's own writes
// outside any transaction, Find Duplicates' Delete, Remove Canceled Trades,
// Short Sale Discovery's and Invalid Transactions' rewrites, the removal to
// the month's file, and an account move. A sale of IBM before a split is
// deleted or changed, which would grow the lot the split made; with a later
// sale matched to that lot by hand the re-apply is refused and nothing of
// the change is stored, also after a start, and the refusal is told. Without
// the hand-made match the change lands with its re-apply, equal at once to
// the symbol's actions applied afresh over the final history.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ledgerbase/Database.h"
#include "ledgerbase/TransactionScope.h"
#include "model/events/StoreWithReapply.h"
#include "model/transactions/HDuplicateFinder.h"
#include "model/transactions/HTradeCancelProcessor.h"
#include "model/transactions/LongShortDiscovery.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/RemovedTransFile.h"
#include "tests/model/events/CorpEngineFixture.h"

namespace {

using corpeventtest::CorpEngineTest;

const char* const kRefusal = "split of IBM on 06/01/2012 could not be applied again";

class ReapplyAtCommitTest : public CorpEngineTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    CorpEngineTest::SetUp();
    ASSERT_TRUE(qmtest::InsertAccount(2, "Second"));
    m_origin = Trade("IBM", TransActionBuy, "01/10/2012", 100, 40);
    m_early = Trade("IBM", TransActionSale, "03/01/2012", 20, 45);
    m_manager->LoadGroups();
    ASSERT_GT(Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2012", 1, "2", "1")), 0);
    ASSERT_TRUE(m_engine->ApplyAll());
    m_manager->RegroupIfDirty();
    m_engine->TakeNotices();
    m_made = Scalar("select open_trans_id from ca_trans_table where orig_trans_id = " + m_origin);
    ASSERT_FALSE(m_made.empty());
    ASSERT_EQ(MadeLots(), "IBM 1 160@20");
    m_late = Trade("IBM", TransActionSale, "10/15/2012", 150, 30);
    ASSERT_FALSE(m_late.empty());
    m_manager->RegroupIfDirty();
  }

  // A sale matched by hand to the lot the split made: the split may no
  // longer rewrite that lot.
  void MatchLateSaleByHand() {
    ASSERT_TRUE(qmtest::Exec("insert into grp_table (grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_qty, grp_open_qty, "
                             "trans_id_close, trans_id_open, grp_type, grp_locked) values (0, 0, 0, 150000000, "
                             "150000000, " + m_late + ", " + m_made + ", 0, 0)"));
    m_manager->LoadGroups();
    m_manager->RegroupIfDirty();
  }

  // The lots the actions made: symbol, account, quantity @ price.
  static std::string MadeLots() {
    return Scalar("select group_concat(concat(t.sym_name, ' ', t.acct_id, ' ', round(t.trans_qty / 1000000), '@', "
                  "round(t.trans_unitprice / 1000000, 2) + 0e0) order by t.sym_name, t.acct_id, t.trans_qty) from "
                  "trans_table t where t.trans_id in (select open_trans_id from ca_trans_table)");
  }

  // The trades, pairs and links as stored.
  static std::string Stored() {
    return Scalar("select group_concat(concat(trans_id, ':', sym_name, ' ', acct_id, ' ', trans_action, ' ', "
                  "round(trans_qty / 1000000), ' lock ', IFNULL(lock_id, 0)) order by trans_id) from trans_table") +
           " | " + Scalar("select group_concat(concat(grp_type, ':', trans_id_open, '/', trans_id_close, '/', "
                          "grp_qty) order by grp_id) from grp_table") +
           " | " + Scalar("select group_concat(concat(open_trans_id, '/', close_trans_id, '/', orig_trans_id) "
                          "order by open_trans_id) from ca_trans_table");
  }

  // The symbol's actions applied afresh over the history as it stands.
  std::string Fresh() {
    m_engine->QueueSymbol("IBM", "All");
    EXPECT_TRUE(FollowUp());
    m_engine->TakeNotices();
    return MadeLots();
  }

  struct Writer {
    const char* name;
    // The writer's change; true when it reports it stored.
    std::function<bool(const std::string& early)> write;
    // What the writer tells of a refusal.
    std::function<std::string()> told;
  };
  std::vector<Writer> Writers() {
    auto cancel = std::make_shared<HTradeCancelProcessor>();
    auto store = std::make_shared<HTransDAO>();
    const auto taken = [] { return CommitFailureText(""); };
    return {
        {"the store's delete outside any transaction",
         [store](const std::string& id) { return store->DeleteTransactions(id, false); },
         [store] { return store->ReapplyRefusal(); }},
        {"Find Duplicates' Delete",
         [](const std::string& id) {
           return HDuplicateFinder().ApplyChoice(HDuplicateFinder::ChoiceDelete, id, "IBM") ==
                  HDuplicateFinder::Outcome::kApplied;
         },
         taken},
        {"Remove Canceled Trades", [cancel](const std::string& id) { return cancel->DeleteCollected({id}); },
         [cancel] { return cancel->Refusal(); }},
        {"Short Sale Discovery's rewrite",
         [](const std::string& id) { return ChangeTransactionAction(id, TransActionShortSale, "IBM"); }, taken},
        {"the removal to the month's file", [](const std::string& id) { return RemoveTransactionsToFile({id}); },
         taken},
        {"an account move", [store](const std::string& id) { return store->MoveToAccount(id, "2"); },
         [store] { return store->ReapplyRefusal(); }},
        {"a writer's own transaction around the store",
         [](const std::string& id) {
           TransactionScope unit(Database::Instance());
           return HTransDAO().SetActionTypePos(id, TransActionShortSale) && unit.Commit();
         },
         taken},
    };
  }

  std::string m_origin, m_early, m_made, m_late;
};

TEST_P(ReapplyAtCommitTest, ARefusedReapplyStoresNothing) {
  const Writer writer = Writers().at(static_cast<size_t>(GetParam()));
  SCOPED_TRACE(writer.name);
  MatchLateSaleByHand();
  const std::string before = Stored();
  EXPECT_FALSE(writer.write(m_early));
  // Nothing of the change, at once.
  EXPECT_EQ(Stored(), before);
  EXPECT_EQ(MadeLots(), "IBM 1 160@20");
  const std::string told = writer.told();
  EXPECT_NE(told.find(kRefusal), std::string::npos) << told;
  EXPECT_NE(told.find("not stored"), std::string::npos) << told;
  // Nothing waits to land later: not at the follow-up, not at a start.
  EXPECT_TRUE(m_engine->GetPending().empty());
  FollowUp();
  EXPECT_EQ(Stored(), before);
  Start();
  EXPECT_EQ(Stored(), before);
}

TEST_P(ReapplyAtCommitTest, AnAcceptedReapplyLandsWithTheChange) {
  const Writer writer = Writers().at(static_cast<size_t>(GetParam()));
  SCOPED_TRACE(writer.name);
  ASSERT_TRUE(writer.write(m_early));
  // At once, with no follow-up: the split made its lot over the change, as
  // a fresh application of the symbol's actions makes it.
  const std::string atOnce = MadeLots();
  EXPECT_FALSE(m_engine->HasReapplyQueued());
  EXPECT_EQ(atOnce.find("IBM 1 160@20"), std::string::npos) << atOnce;
  EXPECT_EQ(m_engine->TakeNotices(), std::vector<std::string>());
  EXPECT_EQ(Fresh(), atOnce);
  Start();
  EXPECT_EQ(MadeLots(), atOnce);
}

// The refusal names the trade the change deleted, not another trade of
// that day that is still stored.
TEST_F(ReapplyAtCommitTest, ARefusedDeletionIsNamedByTheTradeItDeleted) {
  const std::string other = Trade("IBM", TransActionSale, "03/01/2012", 5, 46);
  ASSERT_TRUE(FollowUp());
  m_engine->TakeNotices();
  ASSERT_EQ(MadeLots(), "IBM 1 150@20");
  MatchLateSaleByHand();
  HTransDAO store;
  EXPECT_FALSE(store.DeleteTransactions(m_early, false));
  const std::string told = store.ReapplyRefusal();
  EXPECT_NE(told.find("The change that met it: 20 IBM sold on 03/01/2012."), std::string::npos) << told;
  EXPECT_EQ(told.find("5 IBM sold"), std::string::npos) << told;
  EXPECT_EQ(MadeLots(), "IBM 1 150@20");

  // A later refusal of another change is not named by it.
  HTransDAO again;
  EXPECT_FALSE(again.DeleteTransactions(other, false));
  const std::string second = again.ReapplyRefusal();
  EXPECT_NE(second.find("The change that met it: 5 IBM sold on 03/01/2012."), std::string::npos) << second;
  EXPECT_EQ(second.find("20 IBM sold"), std::string::npos) << second;
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, ReapplyAtCommitTest, ::testing::Range(0, 7));

}  // namespace
