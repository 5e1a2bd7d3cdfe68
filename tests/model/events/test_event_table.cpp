/*
 * Runs the event store's lookups, lists, CSV writers and backup import against a database and
 * compares the rows that come back. The fixture's Add, Group and Event calls write trades, pairs
 * and events first, and the store is then asked about them by trade or event id. Several
 * expectations rest on a cover event having the id just below that of its option event, which the
 * lookup relies on and the import has to restore. Ids that are not plain numbers are expected to
 * fail the call.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "core/HTag.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/events/EventRecord.h"
#include "model/events/EventTable.h"
#include "model/events/HM2MEventRows.h"
#include "tests/model/events/EventStoreFixture.h"

namespace {

using eventtest::Exec;
using eventtest::ScalarOf;

// Reads in binary mode so that line ends are compared byte for byte. A file that cannot be opened
// gives an empty string, which then fails the comparison.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class EventTableTest : public eventtest::EventStoreTest {};

TEST_F(EventTableTest, RecordsStartEmptyAndCloneTheirSixFields) {
  EventRecord record;
  EXPECT_EQ(record.FieldCount(), 6u);
  for (int id = 0; id < 6; ++id) record.Set(id, "v" + std::to_string(id));
  // Clone hands back a raw pointer that the caller has to delete, so it goes straight into a
  // unique_ptr.
  std::unique_ptr<EventRecord> copy(record.Clone());
  for (int id = 0; id < 6; ++id) EXPECT_EQ(copy->Get(id), "v" + std::to_string(id));
  EXPECT_EQ(JournalEventRecord().FieldCount(), 10u);
  EXPECT_EQ(M2MEventRow().FieldCount(), 3u);
  EXPECT_EQ(M2MTransRow().FieldCount(), 3u);
  EXPECT_EQ(SevenFieldRecord().FieldCount(), 7u);
}

// Trade 401 opens an option that 402 closes, with 403 as the covering lot and 404 as the trade of
// the exercise. The event ids are chosen for the cover lookup: 12 finds 11 just below it, while 14
// finds nothing because there is no 13.
TEST_F(EventTableTest, LookupsFindEventsByTheirTrades) {
  Add({.id = 401, .symbol = "XYZC", .action = TransActionBuyCall, .qty = 1, .price = 2, .total = 200});
  Add({.id = 402, .symbol = "XYZC", .action = TransActionExpireBuyCall, .when = "2010-06-19 12:00:00", .qty = 1,
       .price = 0, .total = 0});
  Add({.id = 403, .when = "2010-01-02 10:00:00"});
  Add({.id = 404, .when = "2010-01-03 10:00:00"});
  Group(401, 402, GroupTypeQMManagedOption);
  Event(EventTypeCoveredCall, 401, 403, 100, 11);
  Event(EventTypeExpire, 402, 0, 1, 12, "2010-06-19 12:00:00");
  Event(EventTypeExercise, 402, 404, 1, 14);
  EventTable events;
  DBQueryResult cover;
  ASSERT_TRUE(events.FindCoverEvent("12", cover));
  ASSERT_EQ(cover.size(), 1);
  EXPECT_EQ(cover[0][0], "11");
  // Cleared so that the size of 0 below can come only from the second lookup.
  cover.clear();
  ASSERT_TRUE(events.FindCoverEvent("14", cover));
  EXPECT_EQ(cover.size(), 0);
  EXPECT_FALSE(events.FindCoverEvent("12 or 1=1", cover));

  // A covering lot counts as a trade of its event: 403 is found here although the cover event
  // holds it in the generated-trade column. The exercise's 404 is found only by the lookup for
  // generated trades, and 403 is not found by that one.
  EXPECT_TRUE(events.FindEventsByTrade("403"));
  EXPECT_TRUE(events.FindEventsByTrade("401"));
  EXPECT_FALSE(events.FindEventsByTrade("404"));
  EXPECT_TRUE(events.FindEventsByGeneratedTrade("404"));
  EXPECT_FALSE(events.FindEventsByGeneratedTrade("403"));

  // The given time is compared to the second with the expiry at 12:00:00 that closed lot 401: 0 at
  // that second, 1 a second later. Lot 403 has no such closing event and gives -1.
  EXPECT_EQ(events.GetOpenLotEventDate("403", "06/19/2010 12:00:01"), -1);
  EXPECT_EQ(events.GetOpenLotEventDate("401", "06/19/2010 12:00:01"), 1);
  EXPECT_EQ(events.GetOpenLotEventDate("401", "06/19/2010 12:00:00"), 0);
  DBQueryResult dates;
  events.GetOpenLotEventDates(dates);
  // Trade 402 carries two events, yet its opening lot 401 is listed once.
  ASSERT_EQ(dates.size(), 1);
  EXPECT_EQ(dates[0][0], "401");

  // The exercise's option and underlying sides and the expiry.
  DBQueryResult groups;
  ASSERT_TRUE(events.GetEventGroups(groups, "0"));
  EXPECT_EQ(groups.size(), 3);
  groups.clear();
  ASSERT_TRUE(events.GetEventGroups(groups, "403"));
  EXPECT_EQ(groups.size(), 0);

  DBQueryResult selected;
  // Default-constructed dates leave the range open, so the expiry of 06/19/2010 is found here; the
  // range ending 06/01/2010 below leaves it out.
  ASSERT_TRUE(events.SelectEventsOfType(selected, "-2", EventTypeExpire, HDateTime(), HDateTime()));
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected[0][0], "12");
  selected.clear();
  ASSERT_TRUE(events.SelectEventsOfType(selected, "-1", EventTypeExpire, HDateTime(2010, 1, 1),
                                        HDateTime(2010, 6, 1)));
  EXPECT_EQ(selected.size(), 0);
  EXPECT_FALSE(events.SelectEventsOfType(selected, "1 or 1=1", EventTypeExpire, HDateTime(), HDateTime()));
}

// Lot 501 keeps 60 of its 100 shares after 40 were journaled out, and 503 keeps all 70. The short
// sale 504 is no available lot, and 505 with its event belongs to an account of another client.
TEST_F(EventTableTest, JournalListsShowOnlyTheClientsEventsAndAvailableLots) {
  Add({.id = 501, .when = "2010-01-05 10:00:00", .qty = 100});
  Add({.id = 502, .action = TransActionJournalOut, .when = "2010-02-05 10:00:00", .qty = 40});
  Add({.id = 503, .symbol = "ABC", .when = "2010-01-06 10:00:00", .qty = 70});
  Add({.id = 504, .action = TransActionShortSale, .when = "2010-01-07 10:00:00", .qty = 10});
  Add({.id = 505, .when = "2010-01-05 10:00:00", .qty = 100, .account = 3});
  Group(501, 502, GroupTypeQMManagedJournalOut, false, 40);
  Event(EventTypeJournalOut, 501, 502, 40);
  Add({.id = 506, .action = TransActionJournalOut, .when = "2010-02-05 10:00:00", .qty = 10, .account = 3});
  Event(EventTypeJournalOut, 505, 506, 10);
  EventTable events;
  DBQueryResult listed;
  events.ListEvents(listed, "");
  ASSERT_EQ(listed.size(), 1);
  EXPECT_EQ(listed[0][1], "501");
  DBQueryResult lots;
  events.GetAvailableOpenLots(lots, "");
  std::map<std::string, std::string> available;
  for (const HRow& row : lots) available[row[0]] = row[4];
  // The count is checked before the lookups by key, because operator[] would add an empty entry
  // for a missing lot.
  EXPECT_EQ(available.size(), 2u);
  EXPECT_EQ(StrToDouble(available["501"]), 60.0);
  EXPECT_EQ(StrToDouble(available["503"]), 70.0);
}

TEST_F(EventTableTest, CsvWritersQuoteFieldsAndWriteTheHeaderOnce) {
  const std::string folder = qmtest::MakeTempFolder("event_csv");
  const std::string path = folder + "/history.csv";
  DBQueryResult rows;
  rows.addFields({"a", "b"});
  // The second value holds both a quote and a comma, so it is wrapped in quotes and its inner
  // quotes are doubled, while the plain 1 is written bare.
  rows.addData({"1", "say \"hi\", there"});
  ASSERT_TRUE(WriteResultToCsvFile(rows, "A,B\n", path, true));
  ASSERT_TRUE(WriteResultToCsvFile(rows, "A,B\n", path, true));
  EXPECT_EQ(ReadFile(path), "A,B\n1,\"say \"\"hi\"\", there\"\n1,\"say \"\"hi\"\", there\"\n");
  // With false the file is replaced, so the two earlier rows are gone and the header is written
  // anew.
  ASSERT_TRUE(WriteResultToCsvFile(rows, "A,B\n", path, false));
  EXPECT_EQ(ReadFile(path), "A,B\n1,\"say \"\"hi\"\", there\"\n");

  const std::string records = folder + "/records.csv";
  SevenFieldRecord record;
  record.Set(0, "x");
  // Fields 1 to 5 stay unset and still take their places, which gives six commas between x and the
  // quoted last value.
  record.Set(6, "y,z");
  ASSERT_TRUE(WriteRecordsToCsvFile(record, "H\n", records));
  ASSERT_TRUE(WriteRecordsToCsvFile(record, "H\n", records));
  EXPECT_EQ(ReadFile(records), "H\nx,,,,,,\"y,z\"\nx,,,,,,\"y,z\"\n");
}

// In the backup the cover event 5 and the assignment 6 are neighbours, and that is their only
// link. Inserted in file order with a step of two, they would end up four apart, so the import has
// to give them adjacent ids itself.
TEST_F(EventTableTest, RestoredCoverEventStaysBesideItsAssignment) {
  Add({.id = 601, .symbol = "XYZC", .action = TransActionSaleCallToOpen, .qty = 1, .price = 2, .total = 200});
  Add({.id = 602, .symbol = "XYZC", .action = TransActionAssignCall, .qty = 1, .price = 0, .total = 0});
  Add({.id = 603, .action = TransActionSale, .qty = 100, .price = 50, .total = 5000});
  Add({.id = 604, .qty = 100, .price = 40, .total = 4000});
  // The backup's rows: another event between the pair in file order, the
  // trades renumbered, and a counter that steps by two.
  auto table = std::make_unique<HTag>("event_table");
  auto element = [&](const std::string& id, int type, const std::string& trade, const std::string& gen) {
    auto* child = new HTag("element");
    child->SetAttribute("event_id", id);
    child->SetAttribute("event_type", type);
    child->SetAttribute("event_date", "2010-02-01 10:00:00");
    child->SetAttribute("event_qty", "1");
    child->SetAttribute("trans_id", trade);
    child->SetAttribute("gen_trans_id", gen);
    table->AddChild(child);
  };
  element("5", EventTypeCoveredCall, "91", "94");
  element("9", EventTypeExpire, "92", "");
  element("6", EventTypeAssign, "92", "93");
  ImportIdMap maps;
  // Maps the trade ids of the backup to those stored above; the assignment's 92 and 93 must come
  // out as 602 and 603.
  maps["trans_table"] = {{91, 601}, {92, 602}, {93, 603}, {94, 604}};
  Database* db = Database::Instance();
  ASSERT_TRUE(Exec("set session auto_increment_increment = 2"));
  ASSERT_TRUE(db->BeginTransaction());
  EventTable events;
  const bool imported = events.ImportTag(table.get(), maps);
  if (imported) db->EndTransaction(1);
  // The step is put back before the import's result is asserted, so that a failure does not leave
  // the session counting by two.
  ASSERT_TRUE(Exec("set session auto_increment_increment = 1"));
  ASSERT_TRUE(imported);
  const std::string assign = ScalarOf("select event_id from event_table where event_type = 5");
  const std::string cover = ScalarOf("select event_id from event_table where event_type = 2");
  EXPECT_EQ(std::stoll(assign), std::stoll(cover) + 1);
  EXPECT_EQ(ScalarOf("select concat(trans_id, ' ', gen_trans_id) from event_table where event_type = 5"),
            "602 603");
  // An empty generated trade in the backup is stored as NULL and not as 0.
  EXPECT_EQ(Count("event_table where event_type = 6 and gen_trans_id IS NULL"), "1");
  DBQueryResult found;
  ASSERT_TRUE(events.FindCoverEvent(assign, found));
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(found[0][0], cover);
}

}  // namespace
