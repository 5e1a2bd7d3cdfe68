// Undoing an applied corporate event, through SetApplied(id, false) and erase.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ledgerbase/Database.h"
#include "model/accounts/HSelectionManager.h"
#include "model/events/CorpEventUndoGuard.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "platform/MessageBox.h"
#include "tests/model/events/CorpEventFixture.h"

using corpeventtest::CorpEventTest;

namespace {

const char* const kLocked =
    "Cannot delete event.\nOne or more groups related to this event are Locked.\nUnlock those groups first, then "
    "delete the event.";

// Shows nothing; records whether another thread could take the database lock
// while the message was up (it cannot while the showing thread holds a
// transaction).
class LockProbe : public platform::MessagePresenter {
 public:
  int Show(const std::string& text, const std::string&, unsigned int flags) override {
    m_text = text;
    m_flags = flags;
    std::thread other([this] {
      HCriticalSection& lock = Database::Instance()->GetLock();
      m_databaseFree = lock.TryLock();
      if (m_databaseFree) lock.Unlock();
    });
    other.join();
    return platform::kIdOk;
  }
  std::string m_text;
  unsigned int m_flags = 0;
  bool m_databaseFree = false;
};

// A 3-for-2 split of IBM on 06/01/2004, applied by hand as the engine applies
// it with Close Fractions: the lot of 101 bought 03/10/2003 at 30 was closed
// by a Journal Out (a type-7 pair, the origin locked), reopened as 151 at 20,
// and the half share opened and closed in a Manual pair; two link rows.
class CorpEventUndoTest : public CorpEventTest {
 protected:
  void SetUp() override {
    CorpEventTest::SetUp();
    m_manager = CreateGroupManager();
    m_manager->SetGroupings(new HTaxGroup, nullptr);
    m_origin = Trade("IBM", TransActionBuy, "03/10/2003", 101, 30, TransLockStatusCA);
    m_close = Trade("IBM", TransActionJournalOut, "06/01/2004", 101, 30, TransLockStatusCA);
    m_reopened = Trade("IBM", TransActionBuy, "03/10/2003", 151, 20);
    m_fractionOpen = Trade("IBM", TransActionBuy, "03/10/2003", 0.5, 20);
    m_fractionClose = Trade("IBM", TransActionSale, "06/01/2004", 0.5, 20, TransLockStatusCA);
    // A trade of another lot, which nothing here touches.
    m_other = Trade("IBM", TransActionBuy, "01/05/2004", 10, 25);

    CorpActionRow split = Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2004", 1, "3", "2");
    split.Set(CorpActionRow::kFracMgmtType, "1");
    m_event = Insert(split);
    ASSERT_GT(m_event, 0);
    AddLink(m_reopened, m_close);
    AddLink(m_fractionOpen, m_fractionClose);
    m_caGroup = AddPair(m_origin, m_close, GroupTypeQMManagedCA);
    m_manualGroup = AddPair(m_fractionOpen, m_fractionClose, GroupTypeManual);
    ASSERT_TRUE(Table()->SetApplied(std::to_string(m_event), true));
    ASSERT_TRUE(Table()->IsApplied(m_event));
  }

  void AddLink(const std::string& open, const std::string& close) {
    CaTransRow link;
    link.Set(CaTransRow::kEventId, std::to_string(m_event));
    link.Set(CaTransRow::kOpenTransId, open);
    link.Set(CaTransRow::kCloseTransId, close);
    link.Set(CaTransRow::kOrigTransId, m_origin);
    ASSERT_TRUE(Table()->InsertCaTrans(link));
  }

  // Stores a pair of the two trades and puts a copy into the fixed grouping;
  // its group id.
  std::string AddPair(const std::string& open, const std::string& close, int type) {
    HGroupDAO store;
    HTranItem* openItem = nullptr;
    HTranItem* closeItem = nullptr;
    EXPECT_TRUE(store.LoadTransItem(open, openItem, false));
    EXPECT_TRUE(store.LoadTransItem(close, closeItem, false));
    if (!openItem || !closeItem) return "";
    openItem->m_QuantityUsed = openItem->m_Quantity;
    closeItem->m_QuantityUsed = closeItem->m_Quantity;
    auto pair = std::make_unique<HTaxGroupPair>("IBM", closeItem->m_Quantity, closeItem);
    pair->SetOpen(openItem);
    pair->m_GroupType = type;
    EXPECT_TRUE(store.insert(pair.get()));
    m_manager->GetFixedGroups()->Add(pair->Clone());
    return std::to_string(pair->m_Id);
  }

  static std::string Count(const std::string& tableAndWhere) { return Scalar("select count(*) from " + tableAndWhere); }

  // What the undo may change, as one text.
  std::string Snapshot() const {
    return Count("trans_table") + "/" + Count("grp_table") + "/" + Count("ca_trans_table") + "/" +
           Count("trans_table where lock_id = 2") + "/" + Scalar("select ca_applied from corp_event_table") + "/" +
           std::to_string(m_manager->GetFixedGroups()->size());
  }

  void ExpectUndone() {
    for (const std::string& id : {m_close, m_reopened, m_fractionOpen, m_fractionClose})
      EXPECT_EQ(Count("trans_table where trans_id = " + id), "0") << id;
    EXPECT_EQ(Count("trans_table where trans_id in (" + m_origin + ", " + m_other + ")"), "2");
    EXPECT_EQ(Scalar("select IFNULL(lock_id, 'none') from trans_table where trans_id = " + m_origin), "none");
    EXPECT_EQ(Count("grp_table"), "0");
    EXPECT_EQ(Count("ca_trans_table"), "0");
    EXPECT_TRUE(m_manager->GetFixedGroups()->empty());
    EXPECT_EQ(m_manager->GetDirtySymbols(), (std::set<std::string>{"IBM"}));
    EXPECT_TRUE(qmtest::Messages().Messages().empty());
  }

  HGroupManager* m_manager = nullptr;
  std::string m_origin, m_close, m_reopened, m_fractionOpen, m_fractionClose, m_other;
  std::string m_caGroup, m_manualGroup;
  int m_event = 0;
};

TEST_F(CorpEventUndoTest, UnapplyingRemovesWhatTheEventGeneratedAndKeepsTheEvent) {
  ASSERT_EQ(Snapshot(), "6/2/2/3/1/2");
  ASSERT_TRUE(Table()->SetApplied(std::to_string(m_event), false));
  ExpectUndone();
  EXPECT_EQ(Scalar("select concat(ca_applied, '/', year(ca_applied_date) > 2000) from corp_event_table"), "0/1");
  EXPECT_FALSE(Table()->IsApplied(m_event));
  EXPECT_FALSE(Table()->AllOfSymbolApplied("IBM"));
  DBQueryResult pending;
  ASSERT_TRUE(Table()->SelectPendingEvents(pending, "IBM"));
  EXPECT_EQ(pending.size(), 1);
}

TEST_F(CorpEventUndoTest, EraseAlsoDeletesTheEvent) {
  ASSERT_TRUE(Table()->erase(m_event));
  ExpectUndone();
  EXPECT_EQ(Count("corp_event_table"), "0");
  EXPECT_EQ(Table()->CountEventsOfSymbol("IBM"), 0);
  EXPECT_FALSE(Table()->IsApplied(m_event));
}

TEST_F(CorpEventUndoTest, ALockedPairRefusesAfterTheRollbackAlsoOnAWorker) {
  ASSERT_TRUE(qmtest::Exec("update grp_table set grp_locked = 1 where grp_id = " + m_manualGroup));
  const std::string before = Snapshot();
  LockProbe probe;
  platform::SetMessagePresenter(&probe);
  const struct {
    const char* name;
    std::function<bool()> call;
  } calls[] = {
      {"unapply", [&] { return Table()->SetApplied(std::to_string(m_event), false); }},
      {"erase", [&] { return Table()->erase(m_event); }},
  };
  for (const auto& c : calls) {
    probe = LockProbe();
    bool result = true;
    std::thread worker([&] { result = c.call(); });
    worker.join();
    EXPECT_FALSE(result) << c.name;
    EXPECT_EQ(probe.m_text, kLocked) << c.name;
    EXPECT_EQ(probe.m_flags, platform::kMbOk | platform::kMbIconInformation) << c.name;
    EXPECT_TRUE(probe.m_databaseFree) << c.name << ": the message came while the transaction was held";
    EXPECT_EQ(Snapshot(), before) << c.name;
    EXPECT_TRUE(Table()->IsApplied(m_event)) << c.name;
    EXPECT_EQ(Table()->CountEventsOfSymbol("IBM"), 1) << c.name;
    EXPECT_TRUE(m_manager->GetDirtySymbols().empty()) << c.name;
  }
  platform::SetMessagePresenter(&qmtest::Messages());

  // The scripted presenter receives it from a worker as well.
  std::thread worker([&] { EXPECT_FALSE(Table()->SetApplied(std::to_string(m_event), false)); });
  worker.join();
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, kLocked);
  EXPECT_EQ(Snapshot(), before);
}

// The reopened lot used by another event (the covering lot of an assigned
// call, the source of a Journal Out, a lot a mark-to-market pair closes):
// undoing the split would delete it and leave that event without it, so the
// undo is refused and nothing changes; once the other event is gone it runs.
TEST_F(CorpEventUndoTest, ALotAnotherEventUsesRefusesTheUndo) {
  const std::string later = Trade("IBM", TransActionJournalOut, "09/01/2004", 151, 22);
  const struct {
    const char* name;
    std::function<void()> use;
  } uses[] = {
      {"covering lot", [&] {
         ASSERT_TRUE(qmtest::Exec("insert into event_table (event_type, event_date, event_qty, trans_id, "
                                  "gen_trans_id) values (2, '2004-09-01 10:00:00', 100000000, " + later + ", " +
                                  m_reopened + ")"));
       }},
      {"chosen trade", [&] {
         ASSERT_TRUE(qmtest::Exec("insert into event_table (event_type, event_date, event_qty, trans_id, "
                                  "gen_trans_id) values (4, '2004-09-01 10:00:00', 1000000, " + later + ", " +
                                  m_reopened + ")"));
       }},
      {"Journal Out", [&] { ASSERT_FALSE(AddPair(m_reopened, later, GroupTypeQMManagedJournalOut).empty()); }},
      {"mark to market", [&] { ASSERT_FALSE(AddPair(m_reopened, later, GroupTypeQMManagedM2M).empty()); }},
  };
  for (const auto& u : uses) {
    SCOPED_TRACE(u.name);
    qmtest::Messages().Clear();
    ASSERT_NO_FATAL_FAILURE(u.use());
    const std::string before = Snapshot() + "/" + Count("event_table");
    EXPECT_FALSE(Table()->SetApplied(std::to_string(m_event), false));
    EXPECT_FALSE(Table()->erase(m_event));
    EXPECT_EQ(Snapshot() + "/" + Count("event_table"), before);
    EXPECT_TRUE(Table()->IsApplied(m_event));
    ASSERT_EQ(qmtest::Messages().Messages().size(), 2u);
    EXPECT_EQ(qmtest::Messages().Messages()[0].text, kCorpEventTradesUsedRefusal);
    // The other event deleted.
    ASSERT_TRUE(qmtest::Exec("delete from event_table"));
    for (const auto& [symbol, pair] : *m_manager->GetFixedGroups())
      if (pair->m_Close && pair->m_Close->m_Id == later) {
        ASSERT_TRUE(qmtest::Exec("delete from grp_table where grp_id = " + std::to_string(pair->m_Id)));
        m_manager->RemoveFixedGroup("IBM", std::to_string(pair->m_Id));
        break;
      }
  }
  qmtest::Messages().Clear();
  ASSERT_TRUE(Table()->erase(m_event));
  ExpectUndone();
}

TEST_F(CorpEventUndoTest, ATradeListedTwiceIsDeletedOnce) {
  // The reopened lot was paired by hand with a later sale: the undo meets the
  // reopened trade through both of its pairs.
  const std::string sale = Trade("IBM", TransActionSale, "09/01/2004", 151, 22);
  ASSERT_FALSE(AddPair(m_reopened, sale, GroupTypeManual).empty());
  ASSERT_EQ(Count("grp_table"), "3");
  ASSERT_EQ(m_manager->GetFixedGroups()->size(), 3u);

  ASSERT_TRUE(Table()->SetApplied(std::to_string(m_event), false));
  ExpectUndone();
  EXPECT_EQ(Count("trans_table where trans_id = " + sale), "1");
}

// The accounts whose trades the undo deleted are examined again (their
// checks set pending); an account it did not touch is not.
TEST_F(CorpEventUndoTest, TheAccountsOfTheDeletedTradesAreExaminedAgain) {
  ASSERT_TRUE(qmtest::InsertAccount(2, "Fractions"));
  ASSERT_TRUE(qmtest::InsertAccount(3, "Untouched"));
  ASSERT_TRUE(qmtest::Exec("update trans_table set acct_id = 2 where trans_id = " + m_fractionOpen));
  HSelectionManager* selection = HSelectionManager::Instance();
  selection->Reload();
  for (int account : {1, 2, 3}) {
    selection->SetInvalidCheckPending(account, false);
    selection->SetBaselineCheckPending(account, false);
  }

  ASSERT_TRUE(Table()->erase(m_event));
  ExpectUndone();
  for (const auto& [account, examined] : std::vector<std::pair<int, bool>>{{1, true}, {2, true}, {3, false}}) {
    EXPECT_EQ(selection->IsInvalidCheckPending(account), examined) << account;
    EXPECT_EQ(selection->IsBaselineCheckPending(account), examined) << account;
  }
}

TEST_F(CorpEventUndoTest, OnlyTheEventsPairsGoAndAnAutomaticPairOfTheReopenedLotIsPassedOver) {
  // The reopened lot was sold since and matched automatically; the other lot
  // was sold by hand. Neither pair is the event's.
  const std::string sale = Trade("IBM", TransActionSale, "09/01/2004", 151, 22);
  const std::string autoGroup = AddPair(m_reopened, sale, GroupTypeAuto);
  const std::string otherSale = Trade("IBM", TransActionSale, "09/02/2004", 10, 26);
  const std::string otherGroup = AddPair(m_other, otherSale, GroupTypeManual);
  ASSERT_EQ(m_manager->GetFixedGroups()->size(), 4u);

  ASSERT_TRUE(Table()->erase(m_event));
  for (const std::string& id : {m_close, m_reopened, m_fractionOpen, m_fractionClose})
    EXPECT_EQ(Count("trans_table where trans_id = " + id), "0") << id;
  EXPECT_EQ(Count("trans_table where trans_id in (" + m_origin + ", " + m_other + ", " + sale + ", " + otherSale + ")"),
            "4");
  // The automatic pair went with its reopened trade; the other lot's pair stays.
  EXPECT_EQ(Scalar("select group_concat(grp_id) from grp_table"), otherGroup);
  HTaxGroup* fixed = m_manager->GetFixedGroups();
  for (const std::string& gone : {m_caGroup, m_manualGroup})
    EXPECT_EQ(fixed->FindBySymbolAndId("IBM", std::stoll(gone)), fixed->end()) << gone;
  // The automatic pair is left to the regrouping the symbol is marked for.
  for (const std::string& kept : {otherGroup, autoGroup})
    EXPECT_NE(fixed->FindBySymbolAndId("IBM", std::stoll(kept)), fixed->end()) << kept;
  EXPECT_EQ(m_manager->GetDirtySymbols(), (std::set<std::string>{"IBM"}));
}

TEST_F(CorpEventUndoTest, AnEventThatGeneratedNothingUndoesWithoutChanges) {
  const int id = Insert(Event(CorpEventTypeSplit, "HPQ", "HPQ", "06/01/2004", 1));
  ASSERT_GT(id, 0);
  ASSERT_TRUE(Table()->SetApplied(std::to_string(id), true));
  const std::string before = Snapshot();
  ASSERT_TRUE(Table()->SetApplied(std::to_string(id), false));
  EXPECT_EQ(Snapshot(), before);
  EXPECT_FALSE(Table()->IsApplied(id));
  CorpEventUndo undo;
  EXPECT_FALSE(Table()->UndoEvent(0, undo));
  EXPECT_TRUE(Table()->IsApplied(m_event));
}

}  // namespace
