// A symbol's corporate actions applied again when its trades change: a lot
// added or moved before an applied split is split like every lot held on the
// split's date; the re-apply of the events from that date is one unit that
// either lands whole or changes nothing, and never takes the lot another
// event uses from under it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/EventRecord.h"
#include "model/events/EventTable.h"
#include "model/events/StoreWithReapply.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "tests/model/events/CorpEventFixture.h"

using corpeventtest::CorpEventTest;
using corpeventtest::EarlierBuildCommits;

namespace {

class CorpActionReapplyTest : public CorpEventTest {
 protected:
  void SetUp() override {
    CorpEventTest::SetUp();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    HGroupLocker::DestroyInstance();
    m_engine = CorpActionEngine::Create();
    m_manager = CreateGroupManager();
    // 100 @ 40 and 50 @ 44, then a 2-for-1 split on 06/01/2012.
    m_first = Trade("IBM", TransActionBuy, "01/10/2012", 100, 40);
    m_second = Trade("IBM", TransActionBuy, "03/01/2012", 50, 44);
    m_manager->LoadGroups();
    m_split = Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2012", 1, "2", "1"));
    ASSERT_GT(m_split, 0);
    ASSERT_TRUE(m_engine->ApplyAll());
    m_manager->RegroupIfDirty();
    ASSERT_EQ(Position("IBM"), 300.0);
    m_engine->TakeNotices();
  }

  void TearDown() override {
    CorpActionEngine::DestroyInstance();
    CorpEventTest::TearDown();
    HGroupLocker::DestroyInstance();
  }

  // What the change follow-up does after a store.
  void FollowUp() {
    m_engine->ApplyPending();
    m_manager->RegroupIfDirty();
  }

  // The shares held: the open lots of the current grouping.
  double Position(const std::string& symbol) const {
    double held = 0;
    auto range = m_manager->GetGroups()->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second->m_GroupType == GroupTypeOpenOnly) held += it->second->m_Quantity;
    return held;
  }

  // The trade the event reopened from the original trade: "quantity@price
  // trade date", or "" when there is none.
  static std::string Reopened(int event, const std::string& origin) {
    return Scalar("select concat(round(t.trans_qty / 1000000, 2), '@', round(t.trans_unitprice / 1000000, 2), ' ', "
                  "date(t.trans_dttrade)) from ca_trans_table c, trans_table t where c.event_id = " +
                  std::to_string(event) + " and c.orig_trans_id = " + origin +
                  " and t.trans_id = c.open_trans_id and t.trans_qty > 1000000");
  }

  static std::string ReopenedId(int event, const std::string& origin) {
    return Scalar("select c.open_trans_id from ca_trans_table c, trans_table t where c.event_id = " +
                  std::to_string(event) + " and c.orig_trans_id = " + origin +
                  " and t.trans_id = c.open_trans_id order by t.trans_qty desc limit 1");
  }

  // A Journal Out of the quantity of the trade on the date; its event id.
  static std::string JournalOut(const std::string& transId, const std::string& date, const std::string& qty) {
    JournalEventRecord record;
    record.Set(EventRecord::kTransId, transId);
    record.Set(EventRecord::kEventType, "0");
    record.Set(EventRecord::kEventDate, date + " 12:00:00");
    record.Set(EventRecord::kEventQty, qty);
    record.Set(EventRecord::kSymbol, "IBM");
    EventTable events;
    EXPECT_TRUE(events.InsertJournalEvent(record));
    return record.Get(EventRecord::kEventId);
  }

  // Everything the corporate actions and other events stored.
  static std::string Stored() {
    return Scalar("select group_concat(concat(event_id, ':', open_trans_id, '/', close_trans_id, '/', orig_trans_id) "
                  "order by event_id, close_trans_id) from ca_trans_table") +
           " | " +
           Scalar("select group_concat(concat(grp_type, ':', trans_id_open, '/', trans_id_close, '/', grp_qty) "
                  "order by grp_id) from grp_table") +
           " | " + Scalar("select group_concat(concat(event_id, ':', ca_applied) order by event_id) from "
                          "corp_event_table where event_type is not null") +
           " | " + Scalar("select group_concat(concat(event_id, ':', trans_id, '/', gen_trans_id) order by event_id) "
                          "from event_table");
  }

  static std::string Count(const std::string& tableAndWhere) { return Scalar("select count(*) from " + tableAndWhere); }

  std::string Notices() {
    std::string text;
    for (const std::string& notice : m_engine->TakeNotices()) text += notice + "\n";
    return text;
  }

  // A Journal Out of shares a sale before the split held, dated as given.
  void JournalOutMovesTheSaleBeforeTheSplit(const std::string& date);

  CorpActionEngine* m_engine = nullptr;
  HGroupManager* m_manager = nullptr;
  std::string m_first, m_second;
  int m_split = 0;
};

TEST_F(CorpActionReapplyTest, ABuyAddedOrMovedBeforeTheSplitIsSplit) {
  // Added on 04/02/2012.
  const std::string added = Trade("IBM", TransActionBuy, "04/02/2012", 40, 30);
  FollowUp();
  EXPECT_EQ(Reopened(m_split, added), "80.00@15.00 2012-04-02");
  EXPECT_EQ(Reopened(m_split, m_first), "200.00@20.00 2012-01-10");
  EXPECT_EQ(Reopened(m_split, m_second), "100.00@22.00 2012-03-01");
  EXPECT_EQ(Position("IBM"), 380.0);
  EXPECT_EQ(Notices(), "");

  // Moved from after the split to before it, and back.
  TransRecord rec;
  HTransDAO store;
  const std::string later = Trade("IBM", TransActionBuy, "07/02/2012", 10, 30);
  FollowUp();
  ASSERT_EQ(Position("IBM"), 390.0);
  ASSERT_TRUE(store.GetTransaction(later, rec));
  rec.Set(TransColumnDtTrade, "05/01/2012");
  ASSERT_TRUE(store.ModifyTransaction(rec));
  FollowUp();
  EXPECT_EQ(Reopened(m_split, later), "20.00@15.00 2012-05-01");
  EXPECT_EQ(Position("IBM"), 400.0);

}

TEST_F(CorpActionReapplyTest, AJournalOutOfAMadeLotStaysWhileAnEarlierBuyIsSplit) {
  const std::string reopened = ReopenedId(m_split, m_first);
  ASSERT_FALSE(reopened.empty());
  const std::string journal = JournalOut(reopened, "08/01/2012", "50");
  ASSERT_FALSE(journal.empty());
  m_manager->RegroupIfDirty();
  ASSERT_EQ(Position("IBM"), 250.0);
  const std::string journalRows =
      Scalar("select group_concat(concat(event_id, ':', trans_id, '/', gen_trans_id)) from event_table") + " | " +
      Scalar("select group_concat(concat(grp_id, ':', trans_id_open, '/', trans_id_close, '/', grp_qty)) from "
             "grp_table where grp_type = " + std::to_string(GroupTypeQMManagedJournalOut));

  // The new lot is split; the lot the Journal Out took part of keeps its id,
  // and the Journal Out its trades and pairs.
  const std::string added = Trade("IBM", TransActionBuy, "04/02/2012", 40, 30);
  EXPECT_TRUE(m_engine->ApplyPending());
  m_manager->RegroupIfDirty();
  EXPECT_EQ(Reopened(m_split, added), "80.00@15.00 2012-04-02");
  EXPECT_EQ(ReopenedId(m_split, m_first), reopened);
  EXPECT_EQ(Scalar("select group_concat(concat(event_id, ':', trans_id, '/', gen_trans_id)) from event_table") +
                " | " +
                Scalar("select group_concat(concat(grp_id, ':', trans_id_open, '/', trans_id_close, '/', grp_qty)) "
                       "from grp_table where grp_type = " + std::to_string(GroupTypeQMManagedJournalOut)),
            journalRows);
  EXPECT_EQ(Position("IBM"), 330.0);
  EXPECT_EQ(Notices(), "");
  EXPECT_TRUE(m_engine->GetBlocked().empty());
}

// A Journal Out holds the shares it takes from the lot's first day: a sale
// the grouping had matched to them takes the next lot instead, so the split
// after that sale, applied again, adjusts what that lot still holds on its
// date. A start then finds nothing to mend.
void CorpActionReapplyTest::JournalOutMovesTheSaleBeforeTheSplit(const std::string& date) {
  // 100 sold on 04/02/2012 take the whole first buy (100 @ 40); the split
  // makes 100 @ 22 of the second buy's 50.
  const std::string sale = Trade("IBM", TransActionSale, "04/02/2012", 100, 30);
  FollowUp();
  ASSERT_EQ(Reopened(m_split, m_first), "<none>");
  ASSERT_EQ(Reopened(m_split, m_second), "100.00@22.00 2012-03-01");
  ASSERT_EQ(Position("IBM"), 100.0);

  // 30 of the first buy journaled out: the sale takes the 70 left of it and
  // 30 of the second buy; the split adjusts the 20 of the second buy held on
  // 06/01/2012: 40 @ 22.
  ASSERT_FALSE(JournalOut(m_first, date, "30").empty());
  m_manager->RegroupIfDirty();
  EXPECT_EQ(Reopened(m_split, m_second), "40.00@22.00 2012-03-01");
  EXPECT_EQ(Reopened(m_split, m_first), "<none>");
  EXPECT_EQ(m_manager->GetGroups()->GetGroupedQuantity(sale), 100.0);
  EXPECT_EQ(Position("IBM"), 40.0);
  EXPECT_EQ(Scalar("select round(grp_qty / 1000000, 2) from grp_table where grp_type = " +
                        std::to_string(GroupTypeQMManagedJournalOut) + " and trans_id_open = " + m_first),
            "30.00");
  EXPECT_EQ(Notices(), "");

  // A start finds every lot held on the split's date adjusted.
  const std::string stored = Stored();
  ASSERT_TRUE(m_engine->ApplyAll());
  m_manager->RegroupIfDirty();
  EXPECT_EQ(Stored(), stored);
  EXPECT_EQ(Notices(), "");
}

// Dated before the sale, as the Journal Out window allows.
TEST_F(CorpActionReapplyTest, AJournalOutBeforeASaleOfItsSharesMovesTheSaleAndTheSplitFollows) {
  JournalOutMovesTheSaleBeforeTheSplit("03/15/2012");
}

// Dated after the split, as a caller that does not measure the shares open
// on the day may store it.
TEST_F(CorpActionReapplyTest, AJournalOutAfterTheSplitOfSharesASaleHeldMovesTheSaleAndTheSplitFollows) {
  JournalOutMovesTheSaleBeforeTheSplit("08/01/2012");
}

// The same Journal Out where the split, applied again, would shrink the lot
// it made that another Journal Out uses: nothing is stored, the fixed
// grouping is as it was, and the user is told why.
TEST_F(CorpActionReapplyTest, AJournalOutWhoseMovedSaleWouldShrinkALotAnotherEventUsesIsRefused) {
  const std::string sale = Trade("IBM", TransActionSale, "04/02/2012", 100, 30);
  FollowUp();
  const std::string made = ReopenedId(m_split, m_second);
  ASSERT_EQ(Reopened(m_split, m_second), "100.00@22.00 2012-03-01");
  ASSERT_FALSE(JournalOut(made, "08/01/2012", "50").empty());
  m_manager->RegroupIfDirty();
  ASSERT_EQ(Position("IBM"), 50.0);
  m_engine->TakeNotices();
  const std::string before = Stored();
  const size_t fixedBefore = m_manager->GetFixedGroups()->size();

  JournalEventRecord record;
  record.Set(EventRecord::kTransId, m_first);
  record.Set(EventRecord::kEventType, "0");
  record.Set(EventRecord::kEventDate, "08/01/2012 12:00:00");
  record.Set(EventRecord::kEventQty, "30");
  record.Set(EventRecord::kSymbol, "IBM");
  EventTable events;
  EXPECT_FALSE(events.InsertJournalEvent(record));
  // What the caller's message tells.
  const StoredChange outcome = TakeCommitOutcome();
  m_manager->RegroupIfDirty();
  EXPECT_EQ(Stored(), before);
  EXPECT_EQ(m_manager->GetFixedGroups()->size(), fixedBefore);
  EXPECT_EQ(m_manager->GetGroups()->GetGroupedQuantity(sale), 100.0);
  EXPECT_EQ(Position("IBM"), 50.0);
  EXPECT_EQ(outcome.outcome, StoredChange::kRefused);
  EXPECT_NE(outcome.notices.find("The split of IBM on 06/01/2012 could not be applied again"), std::string::npos)
      << outcome.notices;
  EXPECT_NE(outcome.notices.find("is part of a Journal Out event of 08/01/2012"), std::string::npos)
      << outcome.notices;
}

TEST_F(CorpActionReapplyTest, AChangeThatAltersALotAnotherEventUsesKeepsTheSymbolAsItWasAndSaysWhy) {
  const std::string reopened = ReopenedId(m_split, m_first);
  const std::string journal = JournalOut(reopened, "08/01/2012", "50");
  ASSERT_FALSE(journal.empty());
  const std::string later = Trade("IBM", TransActionSale, "09/01/2012", 60, 30);
  FollowUp();
  ASSERT_EQ(Position("IBM"), 190.0);
  const std::string before = Stored();

  // A sale before the split takes 40 of the first buy: the lot the Journal
  // Out used would shrink, so nothing is undone and the user is told.
  // Stored as an earlier build stored it: without its re-apply.
  std::string sold;
  {
    EarlierBuildCommits asBefore;
    sold = Trade("IBM", TransActionSale, "04/02/2012", 40, 30);
  }
  EXPECT_FALSE(m_engine->ApplyPending());
  m_manager->RegroupIfDirty();
  EXPECT_EQ(Stored(), before);
  const std::string notice = Notices();
  EXPECT_NE(notice.find("The split of IBM on 06/01/2012 was not applied again"), std::string::npos) << notice;
  EXPECT_NE(notice.find("a Journal Out event of 08/01/2012"), std::string::npos) << notice;
  EXPECT_EQ(m_engine->GetBlocked().count("IBM"), 1u);
  EXPECT_TRUE(qmtest::Messages().Messages().empty());

  // The refusal leaves the symbol wholly grouped, also after a start: the
  // later sale matched as before the change.
  auto laterMatched = [&] {
    double matched = 0;
    auto range = m_manager->GetGroups()->SymbolRange("IBM");
    for (auto it = range.first; it != range.second; ++it)
      if (it->second->m_Close && it->second->m_Close->m_Id == later) matched += it->second->m_Quantity;
    return matched;
  };
  EXPECT_EQ(laterMatched(), 60.0);
  // A split pending before the applied one (as a restore brings it) is
  // refused at every start the same way.
  const int earlier = Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "03/15/2012", 1, "2", "1"));
  ASSERT_GT(earlier, 0);
  CorpActionEngine::DestroyInstance();
  m_engine = CorpActionEngine::Create();
  m_manager->LoadGroups();
  m_manager->RegroupIfDirty();
  EXPECT_EQ(laterMatched(), 60.0);
  // The sale dated before the split takes no lot the split made: it stays
  // unmatched while the split cannot be applied again.
  EXPECT_EQ(Position("IBM"), 190.0);
  EXPECT_NE(Notices().find("a Journal Out event of 08/01/2012"), std::string::npos);
  ASSERT_TRUE(Table()->erase(earlier));

  // A refusal not yet told, whose Journal Out is then deleted and the split
  // applied: it is not told any more.
  {
    // Stored as an earlier build stored it: without its re-apply.
    EarlierBuildCommits asBefore;
    Trade("IBM", TransActionSale, "04/03/2012", 1, 30);
  }
  EXPECT_FALSE(m_engine->ApplyPending());
  ASSERT_TRUE(m_engine->HasNotices());

  // Once the Journal Out is deleted, the next change of the symbol applies
  // the split from the sale's date.
  EventTable events;
  ASSERT_TRUE(events.DeleteEvent(journal, Scalar("select gen_trans_id from event_table where event_id = " + journal),
                                 "IBM"));
  Trade("IBM", TransActionBuy, "10/01/2012", 5, 50);
  FollowUp();
  EXPECT_EQ(Reopened(m_split, m_first), "118.00@20.00 2012-01-10");
  EXPECT_EQ(ReopenedId(m_split, m_first), reopened);
  EXPECT_EQ(Position("IBM"), 163.0);
  EXPECT_TRUE(m_engine->GetBlocked().empty());
  EXPECT_EQ(Notices(), "");
  (void)sold;
}

TEST_F(CorpActionReapplyTest, AMadeLotKeepsItsIdAccountAndNoteThroughAReapply) {
  ASSERT_TRUE(qmtest::InsertAccount(2, "Second"));
  const std::string reopened = ReopenedId(m_split, m_first);
  HTransDAO store;
  TransRecord rec;
  ASSERT_TRUE(store.GetTransaction(reopened, rec));
  rec.Set(TransColumnAcctId, "2");
  rec.Set(TransColumnNoteUser, "moved by hand");
  ASSERT_TRUE(store.ModifyTransaction(rec));
  FollowUp();
  const std::string closing =
      Scalar("select close_trans_id from ca_trans_table where event_id = " + std::to_string(m_split) +
             " and open_trans_id = " + reopened);
  const std::string other = ReopenedId(m_split, m_second);

  Trade("IBM", TransActionBuy, "04/02/2012", 40, 30);
  FollowUp();
  EXPECT_EQ(ReopenedId(m_split, m_first), reopened);
  EXPECT_EQ(ReopenedId(m_split, m_second), other);
  EXPECT_EQ(Scalar("select close_trans_id from ca_trans_table where event_id = " + std::to_string(m_split) +
                   " and open_trans_id = " + reopened),
            closing);
  EXPECT_EQ(Scalar("select concat(acct_id, ' ', round(trans_qty / 1000000), '@', round(trans_unitprice / 1000000), "
                   "' ', trans_note_user) from trans_table where trans_id = " + reopened),
            "2 200@20 moved by hand");
  EXPECT_EQ(Scalar("select round(sum(trans_qty) / 1000000) from trans_table where acct_id = 2"), "200");
  EXPECT_EQ(Position("IBM"), 380.0);
}

TEST_F(CorpActionReapplyTest, ARatioWithoutASixPlaceFormGivesWholeShares) {
  struct Case {
    int type;
    const char* newQty;
    const char* oldQty;
    const char* fractions;
    double quantity;
    const char* lots;  // the made lots: "quantity@price" by quantity, then a closed fraction
  };
  const Case cases[] = {
      {CorpEventTypeRevSplit, "1", "3", "1", 99, "33@90"},
      {CorpEventTypeRevSplit, "1", "3", "1", 300, "100@90"},
      {CorpEventTypeRevSplit, "1", "3", "1", 3, "1@90"},
      {CorpEventTypeRevSplit, "1", "3", "1", 100, "0.333333@90 sold, 33@90"},
      {CorpEventTypeRevSplit, "1", "3", "1", 1, "0.333333@90 sold"},
      {CorpEventTypeRevSplit, "1", "7", "1", 7, "1@210"},
      {CorpEventTypeSplit, "3", "2", "0", 5, "7.5@20"},
      {CorpEventTypeSplit, "3", "2", "1", 5, "0.5@20 sold, 7@20"},
      {CorpEventTypeMerge, "2", "3", "1", 99, "66@45"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string symbol = "R" + std::to_string(++n);
    const std::string target = c.type == CorpEventTypeMerge ? "T" + std::to_string(n) : symbol;
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('" + symbol + "', '" +
                             symbol + "', 0), ('" + target + "', '" + target + "', 0)") ||
                target == symbol);
    if (target == symbol)
      ASSERT_TRUE(qmtest::Exec("insert ignore into sym_table (sym_name, sym_research, sym_type) values ('" + symbol +
                               "', '" + symbol + "', 0)"));
    HSymbolCache::Instance(false)->LoadAll();
    const std::string bought = Trade(symbol, TransActionBuy, "01/10/2012", c.quantity, 30);
    CorpActionRow row = Event(c.type, symbol, target, "06/01/2012", 1, c.newQty, c.oldQty);
    row.Set(CorpActionRow::kFracMgmtType, c.fractions);
    const int event = Insert(row);
    ASSERT_GT(event, 0);
    m_engine->QueueSymbol(symbol, "");
    FollowUp();
    std::string lots = Scalar(
        "select group_concat(concat(trim(trailing '.' from trim(trailing '0' from format(t.trans_qty / 1000000, 6, "
        "'en_US'))), '@', round(t.trans_unitprice / 1000000), if(exists(select 1 from trans_table s where s.trans_id "
        "= c.close_trans_id and s.trans_action <> " + std::to_string(TransActionJournalOut) +
        "), ' sold', '')) order by t.trans_qty separator ', ') from ca_trans_table c, trans_table t where c.event_id = " +
        std::to_string(event) + " and t.trans_id = c.open_trans_id");
    EXPECT_EQ(lots, c.lots) << symbol << " " << c.quantity << " " << c.newQty << " for " << c.oldQty;
    EXPECT_EQ(Count("trans_table where trans_qty = 0 and sym_name IN ('" + symbol + "', '" + target + "')"), "0");
    (void)bought;
  }
}

TEST_F(CorpActionReapplyTest, ARefusedReadOfTheTradesCommitsNothingAndIsTold) {
  {
    // Stored as an earlier build stored it: without its re-apply.
    EarlierBuildCommits asBefore;
    Trade("IBM", TransActionBuy, "04/02/2012", 40, 30);
  }
  const std::string before = Stored();
  static int reads = 0;
  reads = 0;
  // The re-apply's read of IBM's trades is refused: the split is held
  // aside by then.
  HGroupManager::SetReadHook([](const std::string& symbol) { return symbol != "IBM" || ++reads != 1; });
  const bool applied = m_engine->ApplyPending();
  HGroupManager::SetReadHook(nullptr);
  EXPECT_FALSE(applied);
  EXPECT_EQ(Stored(), before);
  const std::string notice = Notices();
  EXPECT_NE(notice.find("The split of IBM on 06/01/2012 was not applied again"), std::string::npos) << notice;
  EXPECT_NE(notice.find("tried again at the next change"), std::string::npos) << notice;
  EXPECT_EQ(notice.find("were applied again"), std::string::npos) << notice;
  // Not at once: at the next change.
  EXPECT_TRUE(m_engine->GetPending().empty());
  EXPECT_TRUE(m_engine->ApplyPending());
  EXPECT_EQ(Stored(), before);
  Trade("IBM", TransActionBuy, "10/01/2012", 5, 50);
  FollowUp();
  EXPECT_EQ(Position("IBM"), 385.0);

  // A plain regroup whose read is refused leaves a rebuild pending, never
  // the symbol shown empty as if that were all.
  reads = 0;
  m_manager->MarkSymbolDirty("IBM");
  HGroupManager::SetReadHook([](const std::string& symbol) { return symbol != "IBM"; });
  m_manager->RegroupIfDirty();
  HGroupManager::SetReadHook(nullptr);
  EXPECT_TRUE(m_manager->IsRegroupAllPending());
  m_manager->RegroupIfDirty();
  EXPECT_EQ(Position("IBM"), 385.0);
}

TEST_F(CorpActionReapplyTest, ARefusedStatementRollsTheUnitBackAndNamesTheActionAndTrade) {
  ASSERT_TRUE(qmtest::Exec("create trigger refuse_made before insert on trans_table for each row begin if "
                           "new.trans_qty = 80000000 then signal sqlstate '45000' set message_text = 'refused by "
                           "test'; end if; end"));
  const std::string before = Stored();
  // Stored as an earlier build stored it: without its re-apply.
  std::string added;
  {
    EarlierBuildCommits asBefore;
    added = Trade("IBM", TransActionBuy, "04/02/2012", 40, 30);
  }
  EXPECT_FALSE(m_engine->ApplyPending());
  ASSERT_TRUE(qmtest::Exec("drop trigger refuse_made"));
  m_manager->RegroupIfDirty();
  EXPECT_EQ(Stored(), before);
  const std::string notice = Notices();
  EXPECT_NE(notice.find("The split of IBM on 06/01/2012 was not applied again"), std::string::npos) << notice;
  EXPECT_NE(notice.find("40 IBM of 04/02/2012 (Trans. ID " + added + ")"), std::string::npos) << notice;
  EXPECT_NE(notice.find("tried again at the next change"), std::string::npos) << notice;
  EXPECT_EQ(Position("IBM"), 340.0);
}

TEST_F(CorpActionReapplyTest, TwoSplitsAfterTheDateAreAppliedAgainWholeOrNotAtAll) {
  const int second = Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "09/04/2012", 1, "2", "1"));
  ASSERT_GT(second, 0);
  m_engine->QueueSymbol("IBM", "");
  FollowUp();
  ASSERT_EQ(Position("IBM"), 600.0);

  // Without another event: both splits applied again over the new lot, each
  // split's links whole.
  const std::string added = Trade("IBM", TransActionBuy, "04/02/2012", 40, 30);
  FollowUp();
  EXPECT_EQ(Position("IBM"), 760.0);
  EXPECT_EQ(Reopened(m_split, added), "80.00@15.00 2012-04-02");
  const std::string once = ReopenedId(m_split, added);
  EXPECT_EQ(Reopened(second, once), "160.00@7.50 2012-04-02");
  EXPECT_EQ(Count("ca_trans_table where event_id = " + std::to_string(m_split)), "3");
  EXPECT_EQ(Count("ca_trans_table where event_id = " + std::to_string(second)), "3");

  // The later split's lot used by a Journal Out: a buy before both is split
  // by both, and the lots made before keep their ids under the Journal Out.
  const std::string twice = ReopenedId(second, ReopenedId(m_split, m_first));
  const std::string journal = JournalOut(twice, "10/01/2012", "50");
  ASSERT_FALSE(journal.empty());
  m_manager->RegroupIfDirty();
  const double held = Position("IBM");
  const std::string before = Stored();
  const std::string early = Trade("IBM", TransActionBuy, "04/03/2012", 10, 30);
  FollowUp();
  EXPECT_EQ(ReopenedId(second, ReopenedId(m_split, m_first)), twice);
  EXPECT_EQ(Reopened(second, ReopenedId(m_split, early)), "40.00@7.50 2012-04-03");
  EXPECT_EQ(Position("IBM"), held + 40);
  EXPECT_EQ(Notices(), "");

  // The earlier split alone cannot be deleted from under the later one.
  const std::string now = Stored();
  EXPECT_NE(now, before);
  EXPECT_FALSE(Table()->erase(m_split));
  EXPECT_EQ(Stored(), now);
}

TEST_F(CorpActionReapplyTest, AStartMendsALotEnteredBeforeAnAppliedSplitOnceAndSaysSo) {
  // A lot stored after the split was applied, by a build that did not apply
  // it again: the engine that starts next finds it.
  CorpActionEngine::DestroyInstance();
  const std::string added = Trade("IBM", TransActionBuy, "04/02/2012", 40, 30);
  ASSERT_TRUE(qmtest::Exec("update trans_table set trans_change_date = '2099-01-01' where trans_id = " + added));
  m_engine = CorpActionEngine::Create();
  m_manager->LoadGroups();
  m_manager->RegroupIfDirty();
  EXPECT_EQ(Reopened(m_split, added), "80.00@15.00 2012-04-02");
  EXPECT_EQ(Position("IBM"), 380.0);
  EXPECT_NE(Notices().find("IBM"), std::string::npos);

  // A buy an earlier version moved before the split by Modify, which left
  // its change time as it was: the start finds it all the same.
  CorpActionEngine::DestroyInstance();
  const std::string moved = Trade("IBM", TransActionBuy, "07/02/2012", 10, 36);
  ASSERT_TRUE(qmtest::Exec("update trans_table set trans_dttrade = '2012-05-01 12:00:00', trans_change_date = "
                           "'2000-01-01' where trans_id = " + moved));
  m_engine = CorpActionEngine::Create();
  m_manager->LoadGroups();
  m_manager->RegroupIfDirty();
  EXPECT_EQ(Reopened(m_split, moved), "20.00@18.00 2012-05-01");
  EXPECT_EQ(Position("IBM"), 400.0);
  EXPECT_NE(Notices().find("applied again to trades entered after them that were held on their dates: IBM."),
            std::string::npos);

  // The next start finds nothing more to mend.
  const std::string links = Stored();
  ASSERT_TRUE(qmtest::Exec("update corp_event_table set ca_applied_date = '2099-06-01'"));
  ASSERT_TRUE(m_engine->ApplyAll());
  EXPECT_EQ(Stored(), links);
  EXPECT_EQ(Notices(), "");
}

// A refused re-apply names only the lots the refused split itself missed: a
// lot a later merger brought into the symbol keeps its trade date (held on
// the split's day by that date) but is the merger's, not one the split has
// not adjusted.
TEST_F(CorpActionReapplyTest, ARefusalNoticeLeavesOutTheLotALaterMergerBroughtIn) {
  const std::string hpq = Trade("HPQ", TransActionBuy, "02/01/2012", 30, 50);
  const int merger = Insert(Event(CorpEventTypeMerge, "HPQ", "IBM", "11/01/2012", 1, "1", "1"));
  ASSERT_GT(merger, 0);
  ASSERT_TRUE(m_engine->ApplyAll());
  m_manager->RegroupIfDirty();
  const std::string brought = Scalar("select open_trans_id from ca_trans_table where event_id = " +
                                     std::to_string(merger) + " and orig_trans_id = " + hpq);
  ASSERT_FALSE(brought.empty());
  ASSERT_EQ(Position("IBM"), 330.0);
  Notices();
  // A Journal Out uses the split's lot; a sale before the split would
  // shrink it: the re-apply is refused.
  ASSERT_FALSE(JournalOut(ReopenedId(m_split, m_first), "08/01/2012", "50").empty());
  FollowUp();
  Notices();
  {
    // Stored as an earlier build stored it: without its re-apply.
    EarlierBuildCommits asBefore;
    Trade("IBM", TransActionSale, "04/02/2012", 40, 30);
  }
  EXPECT_FALSE(m_engine->ApplyPending());
  m_manager->RegroupIfDirty();
  const std::string notice = Notices();
  ASSERT_NE(notice.find("The split of IBM on 06/01/2012 was not applied again"), std::string::npos) << notice;
  EXPECT_EQ(notice.find("(Trans. ID " + brought + ")"), std::string::npos) << notice;
}

}  // namespace
