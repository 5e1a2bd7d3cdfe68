// A change of trades and the re-apply of the corporate actions it queues
// land together or not at all (StoreWithReapply): applied, refused (a sale
// matched by hand holds the lot the action would rewrite), the write itself
// failing, the database refusing a step of the re-apply; and a failure of
// another symbol that waits for a change never decides this one.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/events/StoreWithReapply.h"
#include "tests/model/events/CorpEngineFixture.h"

namespace {

using corpeventtest::CorpEngineTest;

class StoreWithReapplyTest : public CorpEngineTest {
 protected:
  void SetUp() override {
    CorpEngineTest::SetUp();
    m_origin = Trade("IBM", TransActionBuy, "01/10/2012", 100, 40);
    m_manager->LoadGroups();
    ASSERT_GT(Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2012", 1, "2", "1")), 0);
    ASSERT_TRUE(m_engine->ApplyAll());
    m_manager->RegroupIfDirty();
    m_engine->TakeNotices();
    m_made = Scalar("select open_trans_id from ca_trans_table where orig_trans_id = " + m_origin);
    ASSERT_FALSE(m_made.empty());
  }
  void TearDown() override {
    qmtest::Exec("drop trigger if exists refuse_journal_out");
    CorpEngineTest::TearDown();
  }

  // The trades, pairs and links as stored, and the engine's waiting symbols.
  std::string Stored() {
    const CorpActionEngine::Waiting waiting = m_engine->GetWaiting();
    std::string text =
        Scalar("select group_concat(concat(trans_id, ':', sym_name, ' ', round(trans_qty / 1000000), ' lock ', "
               "IFNULL(lock_id, 0)) order by trans_id) from trans_table") +
        " | " + Scalar("select group_concat(concat(grp_type, ':', trans_id_open, '/', trans_id_close, '/', grp_qty) "
                       "order by grp_id) from grp_table") +
        " | " + Scalar("select group_concat(concat(open_trans_id, '/', close_trans_id, '/', orig_trans_id)) from "
                       "ca_trans_table");
    for (const auto& [symbol, date] : waiting.blocked) text += " | blocked " + symbol;
    for (const auto& [symbol, date] : waiting.failed) text += " | failed " + symbol;
    return text;
  }

  // Changes the stored trade's quantity.
  static bool ChangeQuantity(const std::string& id, const std::string& quantity) {
    HTransDAO store;
    TransRecord rec;
    if (!store.GetTransaction(id, rec)) return false;
    rec.Set(TransColumnQty, quantity);
    return store.ModifyTransaction(rec);
  }

  std::string m_origin, m_made;
};

TEST_F(StoreWithReapplyTest, AChangeLandsWithItsReapplyOrNotAtAll) {
  const std::string sale = Trade("IBM", TransActionSale, "10/15/2012", 150, 30);
  m_manager->RegroupIfDirty();
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::function<bool()> write;
    StoredChange::Outcome outcome;
    const char* told;  // in the notices; "" for none
  };
  const std::vector<Case> cases = {
      {"a buy before the split, applied with it", [] {},
       [] { return !Trade("IBM", TransActionBuy, "04/02/2012", 40, 30).empty(); }, StoredChange::kStored, ""},
      {"the split's source lowered under a sale matched to the lot it made",
       [&] {
         ASSERT_TRUE(qmtest::Exec("insert into grp_table (grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_qty, grp_open_qty, "
                                  "trans_id_close, trans_id_open, grp_type, grp_locked) values (0, 0, 0, 150000000, "
                                  "150000000, " + sale + ", " + m_made + ", 0, 0)"));
         m_manager->LoadGroups();
         m_manager->RegroupIfDirty();
       },
       [&] { return ChangeQuantity(m_origin, "80"); }, StoredChange::kRefused,
       "split of IBM on 06/01/2012 could not be applied again to the change of IBM"},
      {"a write that fails after storing a trade", [] {},
       [] {
         Trade("IBM", TransActionBuy, "04/03/2012", 10, 30);
         return false;
       },
       StoredChange::kWriteFailed, ""},
      {"the database refusing a step of the re-apply",
       [] {
         ASSERT_TRUE(qmtest::Exec("create trigger refuse_journal_out before insert on trans_table for each row begin "
                                  "if new.trans_action = 22 then signal sqlstate '45000' set message_text = "
                                  "'refused by test'; end if; end"));
       },
       [] { return !Trade("IBM", TransActionBuy, "04/04/2012", 20, 30).empty(); }, StoredChange::kReapplyFailed,
       "the database refused a step of it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    const std::string before = Stored();
    const StoredChange change = StoreWithReapply(c.write);
    EXPECT_EQ(change.outcome, c.outcome);
    if (c.outcome == StoredChange::kStored) {
      EXPECT_NE(Stored(), before);
    } else {
      EXPECT_EQ(Stored(), before);
    }
    if (*c.told) {
      EXPECT_NE(change.notices.find(c.told), std::string::npos) << change.notices;
      EXPECT_NE(change.RefusalText().find("The change was not stored"), std::string::npos);
      // The change the refusal met is named, but by no id: it is not stored.
      EXPECT_NE(change.notices.find("The change that met it: "), std::string::npos) << change.notices;
      EXPECT_EQ(change.notices.find(" (Trans. ID " + m_origin + ")"), std::string::npos) << change.notices;
    } else {
      EXPECT_EQ(change.notices, "");
    }
    // The follow-up applies what is left and changes nothing more.
    const std::string after = Stored();
    EXPECT_TRUE(FollowUp());
    EXPECT_EQ(Stored(), after);
  }
  // What was stored is what a fresh application makes: the buy of 04/02
  // split with the source.
  EXPECT_EQ(Scalar("select group_concat(concat(round(t.trans_qty / 1000000), '@', round(t.trans_unitprice / "
                   "1000000)) order by t.trans_qty) from ca_trans_table c, trans_table t where t.trans_id = "
                   "c.open_trans_id"),
            "80@15,200@20");
}

// HPQ's split fails for a database that refuses its Journal Out: HPQ waits
// for the next change. A change of IBM stores with its own re-apply all the
// same, and HPQ waits on as before.
TEST_F(StoreWithReapplyTest, AnotherSymbolsWaitingFailureDoesNotDecideTheChange) {
  Trade("HPQ", TransActionBuy, "01/10/2012", 50, 20);
  ASSERT_TRUE(qmtest::Exec("create trigger refuse_journal_out before insert on trans_table for each row begin if "
                           "new.trans_action = 22 and new.sym_name = 'HPQ' then signal sqlstate '45000' set "
                           "message_text = 'refused by test'; end if; end"));
  ASSERT_GT(Insert(Event(CorpEventTypeSplit, "HPQ", "HPQ", "06/01/2012", 1, "2", "1")), 0);
  EXPECT_FALSE(m_engine->ApplyAll());
  m_engine->TakeNotices();
  ASSERT_EQ(m_engine->GetWaiting().failed.count("HPQ"), 1u);

  const StoredChange change =
      StoreWithReapply([] { return !Trade("IBM", TransActionBuy, "04/02/2012", 40, 30).empty(); });
  EXPECT_EQ(change.outcome, StoredChange::kStored) << change.notices;
  EXPECT_EQ(Scalar("select count(*) from trans_table where sym_name = 'IBM' and trans_qty = 80000000"), "1");
  // HPQ is tried again on its own, at the change's follow-up, and waits on.
  EXPECT_EQ(m_engine->GetPending().count("HPQ") + m_engine->GetWaiting().failed.count("HPQ"), 1u);
  FollowUp();
  EXPECT_EQ(m_engine->GetWaiting().failed.count("HPQ"), 1u);
}

}  // namespace
