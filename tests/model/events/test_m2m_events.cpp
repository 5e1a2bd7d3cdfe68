/*
 * Checks mark-to-market events from both sides: the rows they leave in the database and the
 * groupings the group manager holds in memory. Each test starts from the same small set of trades.
 * An event sells an open lot at the given price, buys it back one second later and links the two
 * trades to the event. Undoing the event has to remove all of that and leave the original lot
 * open. Wherever prices are passed, CollectOpenPositions has run first on the same processor. The
 * last test restores events and links from tagged text instead of applying them.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/ImportIdMap.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/events/HM2MEventDAO.h"
#include "model/events/HM2MEventProcessor.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "tests/model/events/EventStoreFixture.h"

namespace {

using eventtest::Exec;
using eventtest::ScalarOf;
using eventtest::Trade;

// The cutoff is exclusive: a trade at this very second is not part of the 2004 position, but it
// does count at the end of 2005.
const HDateTime kYearEnd2004(2004, 12, 31, 23, 59, 59);
const HDateTime kYearEnd2005(2005, 12, 31, 23, 59, 59);

class M2MEventTest : public eventtest::EventStoreTest {
 protected:
  void SetUp() override {
    EventStoreTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so without this check
    // the inserts below would still run.
    if (HasFatalFailure()) return;
    // Account 2 gets the flag too, so lot 105 has to stay out of account 1's position because of
    // its account, not for lack of the flag.
    ASSERT_TRUE(Exec("update accts_table set acct_mtom = 1 where acct_id in (1, 2)"));
    // The lot that is marked.
    Add({.id = 101, .action = TransActionBuy, .when = "2004-03-01 10:00:00", .qty = 100, .price = 20, .total = 2000});
    // Opened at exactly the event's moment: not marked.
    Add({.id = 102, .when = "2004-12-31 23:59:59", .qty = 10, .price = 24, .total = 240});
    // Sold after the event, in a locked pair: not marked.
    Add({.id = 103, .symbol = "ABC", .when = "2004-02-01 10:00:00", .qty = 50, .price = 5, .total = 250});
    Add({.id = 104, .symbol = "ABC", .action = TransActionSale, .when = "2005-03-01 10:00:00", .qty = 50,
         .price = 6, .total = 300});
    // Going by dates alone, the 50 ABC would still be held at the end of 2004, since their sale
    // comes in March 2005. The expected position of XYZ alone shows that they are left out.
    Group(103, 104, GroupTypeAuto, true, 50);
    // Another account's lot and a cash lot: not marked.
    Add({.id = 105, .when = "2004-04-01 10:00:00", .qty = 30, .price = 21, .total = 630, .account = 2});
    Add({.id = 106, .symbol = "CASHX", .when = "2004-04-01 10:00:00", .qty = 1000, .price = 1, .total = 1000});
    m_manager = LoadManager();
  }

  // The opening trades of the symbol's open pairs of account 1 in the
  // current grouping.
  std::string OpenPairOf(const std::string& symbol) const {
    // The ids are joined in the container's own order, so expected strings such as "101,102" also
    // depend on that order. The account check drops lot 105, which has the same symbol.
    std::string ids;
    for (const auto& [sym, pair] : *m_manager->GetGroups())
      if (sym == symbol && pair->m_Open && !pair->m_Close && pair->m_Open->m_strAcctId == "1")
        ids += (ids.empty() ? "" : ",") + pair->m_Open->m_Id;
    return ids;
  }

  // Set at the end of SetUp and not deleted by this class. It stays null if SetUp stops early, but
  // GoogleTest then skips the test body.
  HGroupManager* m_manager = nullptr;
};

TEST_F(M2MEventTest, MarksTheOpenLotAndUndoesItWhole) {
  HM2MEventProcessor processor;
  std::map<std::string, double> open;
  ASSERT_TRUE(processor.CollectOpenPositions(open, "1", kYearEnd2004));
  // Just the 100 of lot 101 count; with the 10 of lot 102 the result would be 110.
  EXPECT_EQ(open, (std::map<std::string, double>{{"XYZ", 100.0}}));

  int eventId = 0;
  ASSERT_TRUE(processor.ApplyMarkToMarketEvent({{"XYZ", 25.0}}, 1, kYearEnd2004, eventId));
  ASSERT_GT(eventId, 0);
  const std::string event = std::to_string(eventId);
  const std::string closeId = ScalarOf("select close_trans_id from m2m_trans_table where event_id = " + event);
  const std::string reopenId = ScalarOf("select open_trans_id from m2m_trans_table where event_id = " + event);
  EXPECT_EQ(Count("m2m_trans_table"), "1");
  // Quantities and prices are stored as integers scaled by a million: 100 becomes 100000000 and 25
  // becomes 25000000.
  EXPECT_EQ(ScalarOf("select concat(trans_action, ' ', trans_qty, ' ', trans_unitprice, ' ', trans_dttrade) from "
                     "trans_table where trans_id = " + closeId),
            "2 100000000 25000000 2004-12-31 23:59:59");
  EXPECT_EQ(ScalarOf("select concat(trans_action, ' ', trans_qty, ' ', trans_unitprice, ' ', trans_dttrade) from "
                     "trans_table where trans_id = " + reopenId),
            "0 100000000 25000000 2005-01-01 00:00:00");
  // The gain uses the same scale: (25 - 20) * 100 = 500, stored as 500000000.
  EXPECT_EQ(ScalarOf("select concat(grp_type, ' ', trans_id_open, ' ', trans_id_close, ' ', grp_st_gl) from "
                     "grp_table where trans_id_close = " + closeId),
            "5 101 " + closeId + " 500000000");
  // The stored pair is fixed; the reopened lot is an open pair.
  HTaxGroupPair* fixed = m_manager->GetFixedGroups()->FindByTransaction(closeId);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->m_GroupType, GroupTypeQMManagedM2M);
  EXPECT_DOUBLE_EQ(fixed->GetTotalGain(), 500.0);
  // The groupings already reflect the event here, before any call to RegroupIfDirty. Lot 101 is
  // gone from the open pairs because the fixed pair now uses it.
  EXPECT_EQ(OpenPairOf("XYZ"), "102," + reopenId);
  HDateTime latest;
  ASSERT_TRUE(HM2MEventDAO().GetAccountSummary(1, latest));
  EXPECT_EQ(latest, kYearEnd2004);

  // Settles any regrouping still due from the event, so that the regroup after the undo deals with
  // the undo alone.
  m_manager->RegroupIfDirty();
  ASSERT_TRUE(HM2MEventDAO().UndoEvent(event));
  EXPECT_EQ(Count("m2m_event_table"), "0");
  EXPECT_EQ(Count("m2m_trans_table"), "0");
  EXPECT_EQ(Count("grp_table where grp_type = 5"), "0");
  EXPECT_FALSE(Exists(std::stoi(closeId)));
  EXPECT_FALSE(Exists(std::stoi(reopenId)));
  // The fixed pair must be gone as soon as the undo returns, while the open pairs are compared
  // after the regroup.
  EXPECT_EQ(m_manager->GetFixedGroups()->FindByTransaction(closeId), nullptr);
  m_manager->RegroupIfDirty();
  // The lot is open from its own purchase again (with the lot of 12/31).
  EXPECT_EQ(OpenPairOf("XYZ"), "101,102");
}

TEST_F(M2MEventTest, ASecondEventMarksTheReopenedLot) {
  HM2MEventProcessor processor;
  std::map<std::string, double> open;
  int first = 0, second = 0;
  ASSERT_TRUE(processor.CollectOpenPositions(open, "1", kYearEnd2004));
  ASSERT_TRUE(processor.ApplyMarkToMarketEvent({{"XYZ", 25.0}}, 1, kYearEnd2004, first));
  const std::string reopenId =
      ScalarOf("select open_trans_id from m2m_trans_table where event_id = " + std::to_string(first));
  m_manager->RegroupIfDirty();

  ASSERT_TRUE(processor.CollectOpenPositions(open, "1", kYearEnd2005));
  // The 100 reopened in 2005 plus the 10 of lot 102 make 110. The map still held 100 from the
  // first call, so the old contents must not be added in, which would give 210.
  EXPECT_EQ(open, (std::map<std::string, double>{{"XYZ", 110.0}}));
  ASSERT_TRUE(processor.ApplyMarkToMarketEvent({{"XYZ", 30.0}, {"ABC", 7.0}}, 1, kYearEnd2005, second));
  // Its stored pairs open with the first event's reopening trade and with
  // the lot of 12/31; the locked ABC lot stays as it was.
  EXPECT_EQ(ScalarOf("select group_concat(g.trans_id_open order by g.trans_id_open) from grp_table g, "
                     "m2m_trans_table m where g.grp_type = 5 and g.trans_id_close = m.close_trans_id and "
                     "m.event_id = " + std::to_string(second)),
            "102," + reopenId);
  // One link row per marked lot. The price given for ABC adds none, as there is no open ABC lot to
  // mark.
  EXPECT_EQ(Count("m2m_trans_table where event_id = " + std::to_string(second)), "2");
  HDateTime latest;
  ASSERT_TRUE(HM2MEventDAO().GetAccountSummary(1, latest));
  EXPECT_EQ(latest, kYearEnd2005);
  // An account without events still returns true, with 1900-01-01 as the date. The variable held
  // the 2005 date before, so the call must overwrite it.
  ASSERT_TRUE(HM2MEventDAO().GetAccountSummary(2, latest));
  EXPECT_EQ(latest.GetValue(), qmtest::MakePacked(1900, 1, 1));
}

TEST_F(M2MEventTest, AFailedEventLeavesStoreAndGroupingsAsTheyWere) {
  HM2MEventProcessor processor;
  std::map<std::string, double> open;
  int eventId = 0;
  // With no prices, and before any positions are collected, the call fails and leaves no event
  // row.
  EXPECT_FALSE(processor.ApplyMarkToMarketEvent({}, 1, kYearEnd2004, eventId));
  EXPECT_EQ(Count("m2m_event_table"), "0");

  // Makes inserts into the link table fail, so the event breaks partway and whatever it had
  // written must be taken back. The macro is needed because a fatal failure inside Refuse would
  // not stop this test by itself.
  ASSERT_NO_FATAL_FAILURE(Refuse("no_links", "before insert", "m2m_trans_table"));
  const std::string trades = Count("trans_table");
  const size_t fixedPairs = m_manager->GetFixedGroups()->size();
  ASSERT_TRUE(processor.CollectOpenPositions(open, "1", kYearEnd2004));
  EXPECT_FALSE(processor.ApplyMarkToMarketEvent({{"XYZ", 25.0}}, 1, kYearEnd2004, eventId));
  EXPECT_EQ(Count("m2m_event_table"), "0");
  EXPECT_EQ(Count("trans_table"), trades);
  EXPECT_EQ(Count("grp_table where grp_type = 5"), "0");
  EXPECT_EQ(m_manager->GetFixedGroups()->size(), fixedPairs);
  // No regroup comes first: the failed call itself must leave lot 101 open in memory.
  EXPECT_EQ(OpenPairOf("XYZ"), "101,102");
}

TEST_F(M2MEventTest, UndoRefusesLockedGroupsAndOtherClientsEvents) {
  HM2MEventProcessor processor;
  std::map<std::string, double> open;
  int eventId = 0;
  ASSERT_TRUE(processor.CollectOpenPositions(open, "1", kYearEnd2004));
  ASSERT_TRUE(processor.ApplyMarkToMarketEvent({{"XYZ", 25.0}}, 1, kYearEnd2004, eventId));
  const std::string event = std::to_string(eventId);
  // The lock is set by SQL, without telling the manager, so the refusal has to come from the
  // stored rows.
  ASSERT_TRUE(Exec("update grp_table set grp_locked = 1 where grp_type = 5"));
  EXPECT_FALSE(HM2MEventDAO().UndoEvent(event));
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text,
            "Cannot delete event.\nOne or more groups related to this event are Locked.");
  EXPECT_EQ(Count("m2m_event_table"), "1");

  // Unlocked again, so that the next refusal can be due to nothing but the changed account.
  ASSERT_TRUE(Exec("update grp_table set grp_locked = 0 where grp_type = 5"));
  ASSERT_TRUE(Exec("update m2m_event_table set acct_id = 3"));
  EXPECT_FALSE(HM2MEventDAO().UndoEvent(event));
  EXPECT_EQ(Count("m2m_event_table"), "1");
  DBQueryResult listed;
  ASSERT_TRUE(HM2MEventDAO().ListEvents(listed));
  // The row still exists, yet the listing succeeds and leaves it out.
  EXPECT_EQ(listed.size(), 0);
  // Ids arrive as text. Pasted into a where clause, this one would match every row, so it must be
  // refused as an id; the next line does the same for a list in brackets.
  EXPECT_FALSE(HM2MEventDAO().UndoEvent("1 or 1=1"));
  EXPECT_FALSE(HM2MEventDAO().HasEventsForTrades("101) or (1=1"));
}

// The reopened lot chosen for an option exercise (or the mark's sale chosen
// for an assignment): undoing the mark would delete it under that event, so
// the undo is refused until the event is deleted.
TEST_F(M2MEventTest, UndoRefusesWhileAnOptionEventNamesItsTrades) {
  HM2MEventProcessor processor;
  std::map<std::string, double> open;
  int eventId = 0;
  ASSERT_TRUE(processor.CollectOpenPositions(open, "1", kYearEnd2004));
  ASSERT_TRUE(processor.ApplyMarkToMarketEvent({{"XYZ", 25.0}}, 1, kYearEnd2004, eventId));
  const std::string event = std::to_string(eventId);
  Add({.id = 301, .symbol = "XYZC", .action = TransActionSaleCallToOpen, .when = "2005-01-05 10:00:00", .qty = 1,
       .price = 2, .total = 200});
  for (const char* column : {"open_trans_id", "close_trans_id"}) {
    SCOPED_TRACE(column);
    // Messages from the first pass would otherwise make the count of one fail in the second.
    qmtest::Messages().Clear();
    const std::string trade = ScalarOf(std::string("select ") + column + " from m2m_trans_table where event_id = " +
                                       event);
    Event(EventTypeExercise, 301, std::stoi(trade));
    EXPECT_FALSE(HM2MEventDAO().UndoEvent(event));
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
    // Searching backwards from position 0 can match at the start alone, so this tests the
    // beginning of the message and leaves the rest open.
    EXPECT_EQ(qmtest::Messages().Messages()[0].text.rfind("A few of the transactions have events", 0), 0u);
    EXPECT_TRUE(Exists(std::stoi(trade)));
    EXPECT_EQ(Count("m2m_event_table"), "1");
    EXPECT_EQ(Count("event_table"), "1");
    // Removes what blocks the undo, both for the next pass and for the final undo, which must
    // succeed.
    ASSERT_TRUE(Exec("delete from event_table"));
  }
  EXPECT_TRUE(HM2MEventDAO().UndoEvent(event));
}

TEST_F(M2MEventTest, ImportHooksRenumberEventsAndLinks) {
  auto events = qmtest::ReadTagText(
      "<m2m_event_table><element event_id=\"4\" event_date=\"2004-12-31 23:59:59\" acct_id=\"9\"/>"
      "</m2m_event_table>");
  auto links = qmtest::ReadTagText(
      "<m2m_trans_table><element event_id=\"4\" open_trans_id=\"91\" close_trans_id=\"92\"/>"
      "</m2m_trans_table>");
  ASSERT_TRUE(events && links);
  ImportIdMap maps;
  // Maps old trade ids to new ones: 91 becomes 102 and 92 becomes 101.
  maps["trans_table"] = {{91, 102}, {92, 101}};
  HM2MEventDAO store;
  // Without the events' new ids no link is restored.
  ASSERT_TRUE(store.ImportTransTag(links.get(), maps));
  // The import reported success although it skipped the link, so a true result does not mean that
  // rows were written.
  EXPECT_EQ(Count("m2m_trans_table"), "0");
  maps["accts_table"] = {{9, 1}};
  ASSERT_TRUE(store.ImportEventTag(events.get(), maps));
  // Importing the events fills this map, here from old id 4 to the new one, which is why events
  // must come before links. The size is checked first because operator[] would quietly add a zero
  // for a missing key.
  ASSERT_EQ(maps["m2m_event_table"].size(), 1u);
  const std::string event = std::to_string(maps["m2m_event_table"][4]);
  EXPECT_EQ(ScalarOf("select acct_id from m2m_event_table where event_id = " + event), "1");
  ASSERT_TRUE(store.ImportTransTag(links.get(), maps));
  EXPECT_EQ(ScalarOf("select concat(event_id, ' ', open_trans_id, ' ', close_trans_id) from m2m_trans_table"),
            event + " 102 101");
  EXPECT_TRUE(store.HasEventsOfAccount("1"));
  // One match in the list is enough: 101 is the link's closing trade, while 555 belongs to no
  // link.
  EXPECT_TRUE(store.HasEventsForTrades("101, 555"));
  EXPECT_FALSE(store.HasEventsOfAccount("2"));
}

}  // namespace
