/*
 * Drives a journal-out through insert, change and deletion, and checks after each step that the
 * database and the group manager in memory agree. One insert writes three linked rows, a generated
 * trade, a fixed pair with the opening lot and the event, and fills the new ids into the record,
 * which the later calls need. The remaining tests refuse a step by a lock, a trigger or a bad id
 * and expect nothing to be left half done on either side.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/events/EventRecord.h"
#include "model/events/EventTable.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "tests/model/events/EventStoreFixture.h"

namespace {

using eventtest::Exec;
using eventtest::ScalarOf;

class JournalEventTest : public eventtest::EventStoreTest {
 protected:
  void SetUp() override {
    EventStoreTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here before the database is used.
    if (HasFatalFailure()) return;
    // The lot is stored before the manager is loaded. Its commission of 10 on 100 shares gives the
    // prorated amounts checked below.
    Add({.id = 201, .when = "2010-01-05 10:00:00", .qty = 100, .price = 10, .total = 1010, .commission = 10});
    m_manager = LoadManager();
  }

  // The event id and the generated trade's id are left empty; InsertJournalEvent fills them in.
  static JournalEventRecord Record(const std::string& qty) {
    JournalEventRecord record;
    record.Set(EventRecord::kTransId, "201");
    record.Set(EventRecord::kEventType, "0");
    record.Set(EventRecord::kEventDate, "06/01/2010 12:00:00");
    record.Set(EventRecord::kEventQty, qty);
    record.Set(EventRecord::kSymbol, "XYZ");
    return record;
  }

  HGroupManager* m_manager = nullptr;
};

TEST_F(JournalEventTest, JournalOutWritesTradeGroupAndEventAndFollowsChanges) {
  EventTable events;
  JournalEventRecord record = Record("40");
  ASSERT_TRUE(events.InsertJournalEvent(record));
  const std::string gen = record.Get(EventRecord::kGenTransId);
  const std::string eventId = record.Get(EventRecord::kEventId);
  ASSERT_FALSE(gen.empty());
  // Inside concat the amounts show as integers scaled by 1,000,000. Journaling 40 of 100 shares
  // moves 40% of the lot's commission of 10 into the base adjustment: 4, stored as 4000000, while
  // the trade's own commission is 0.
  EXPECT_EQ(ScalarOf("select concat(trans_action, ' ', trans_pos, ' ', trans_qty, ' ', trans_baseadj, ' ', "
                     "trans_commission, ' ', trans_dttrade) from trans_table where trans_id = " + gen),
            "22 2 40000000 4000000 0 2010-06-01 12:00:00");
  EXPECT_EQ(ScalarOf("select concat(grp_type, ' ', trans_id_open, ' ', grp_qty) from grp_table where "
                     "trans_id_close = " + gen),
            "4 201 40000000");
  EXPECT_EQ(ScalarOf("select concat(event_type, ' ', trans_id, ' ', gen_trans_id, ' ', event_qty) from event_table "
                     "where event_id = " + eventId),
            "0 201 " + gen + " 40000000");
  HTaxGroupPair* pair = m_manager->GetFixedGroups()->FindByTransaction(gen);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->m_GroupType, GroupTypeQMManagedJournalOut);
  EXPECT_DOUBLE_EQ(pair->m_Quantity, 40.0);

  // The same record is used again because it now carries the ids of the stored event and trade.
  record.Set(EventRecord::kEventQty, "30");
  ASSERT_TRUE(events.ModifyEvent(record));
  EXPECT_EQ(Stored(std::stoi(gen), "concat(trans_qty, ' ', trans_baseadj)"), "30000000 3000000");
  // Selected as a plain column, the quantity comes back with its six decimals, unlike the scaled
  // integer that concat shows.
  EXPECT_EQ(ScalarOf("select grp_qty from grp_table where trans_id_close = " + gen), "30.000000");
  EXPECT_EQ(ScalarOf("select event_qty from event_table where event_id = " + eventId), "30.000000");
  // The pair is looked up again rather than reached through the earlier pointer, which the change
  // need not have kept valid.
  pair = m_manager->GetFixedGroups()->FindByTransaction(gen);
  ASSERT_NE(pair, nullptr);
  EXPECT_DOUBLE_EQ(pair->m_Quantity, 30.0);
  // The opening lot's used quantity must fall from 40 to 30; adding the new quantity to the old
  // one would give 70.
  EXPECT_DOUBLE_EQ(pair->m_Open->m_QuantityUsed, 30.0);

  ASSERT_TRUE(events.DeleteEvent(eventId, gen, "XYZ"));
  EXPECT_FALSE(Exists(std::stoi(gen)));
  EXPECT_EQ(Count("grp_table"), "0");
  EXPECT_EQ(Count("event_table"), "0");
  EXPECT_EQ(m_manager->GetFixedGroups()->FindByTransaction(gen), nullptr);
}

TEST_F(JournalEventTest, LockedGroupRefusesTheDeletion) {
  EventTable events;
  JournalEventRecord record = Record("40");
  ASSERT_TRUE(events.InsertJournalEvent(record));
  const std::string gen = record.Get(EventRecord::kGenTransId);
  // The lock is set in the table only, behind the manager's back, so the refusal shows that
  // DeleteEvent goes by the stored flag.
  ASSERT_TRUE(Exec("update grp_table set grp_locked = 1"));
  EXPECT_FALSE(events.DeleteEvent(record.Get(EventRecord::kEventId), gen, "XYZ"));
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text,
            "Cannot delete event.\nOne or more groups related to this event are Locked.");
  EXPECT_TRUE(Exists(std::stoi(gen)));
  EXPECT_EQ(Count("grp_table"), "1");
  EXPECT_EQ(Count("event_table"), "1");
  EXPECT_NE(m_manager->GetFixedGroups()->FindByTransaction(gen), nullptr);
}

// The trigger refuses the pair. The one trade left is lot 201, so the generated trade did not
// stay, and the record must not keep an id for it.
TEST_F(JournalEventTest, RefusedGroupInsertStoresNothing) {
  ASSERT_NO_FATAL_FAILURE(Refuse("no_groups", "before insert", "grp_table"));
  // The fixed grouping may be null while there are no pairs, hence the fallback to 0.
  const size_t fixedPairs = m_manager->GetFixedGroups() ? m_manager->GetFixedGroups()->size() : 0;
  EventTable events;
  JournalEventRecord record = Record("40");
  EXPECT_FALSE(events.InsertJournalEvent(record));
  EXPECT_EQ(Count("trans_table"), "1");
  EXPECT_EQ(Count("grp_table"), "0");
  EXPECT_EQ(Count("event_table"), "0");
  EXPECT_EQ(m_manager->GetFixedGroups() ? m_manager->GetFixedGroups()->size() : 0, fixedPairs);
  EXPECT_TRUE(record.Get(EventRecord::kGenTransId).empty());
}

TEST_F(JournalEventTest, RefusedEventInsertTakesTheTradeAndGroupBack) {
  // Without this check a trigger that could not be created would let the insert succeed, and the
  // test would fail for a misleading reason.
  ASSERT_NO_FATAL_FAILURE(Refuse("no_events", "before insert", "event_table"));
  EventTable events;
  JournalEventRecord record = Record("40");
  EXPECT_FALSE(events.InsertJournalEvent(record));
  EXPECT_EQ(Count("trans_table"), "1");
  EXPECT_EQ(Count("grp_table"), "0");
  EXPECT_EQ(m_manager->GetFixedGroups() ? m_manager->GetFixedGroups()->size() : 0, 0u);
}

TEST_F(JournalEventTest, BadIdsSendNothing) {
  EventTable events;
  JournalEventRecord record = Record("40");
  record.Set(EventRecord::kTransId, "201 or 1=1");
  EXPECT_FALSE(events.InsertJournalEvent(record));
  // Event 77 does not exist. The lot's own id is passed as the generated trade, so a deletion that
  // skipped looking up the event would remove lot 201.
  EXPECT_FALSE(events.DeleteEvent("77", "201", "XYZ"));
  EXPECT_FALSE(events.DeleteEvent("x", "201", "XYZ"));
  EXPECT_TRUE(Exists(201));
  EXPECT_EQ(Count("event_table"), "0");
}

}  // namespace
