// The corporate-event store's cache and selects: what is cached, what the
// selects leave out, and the date and sequence boundaries of the tests the
// dialogs and the file check run.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "platform/TimeZone.h"
#include "tests/model/events/CorpEventFixture.h"

using corpeventtest::CorpEventTest;
using corpeventtest::RecordingEngine;

namespace {

using Symbols = std::set<std::string>;

// The text may carry a time of day, as in "03/04/2004 23:59:59", and some boundary cases below
// depend on that.
HDateTime Day(const std::string& text) { return HDateTime(ParseDateTime(text)); }

// A failed select gives -1, so it can't pass for an empty result where 0 rows are expected. The
// result comes in by reference and its size is read in the body, so the select may stand in the
// same argument list: both arguments are evaluated before the size is taken.
int Rows(bool ok, const DBQueryResult& result) { return ok ? result.size() : -1; }

class CorpEventCacheTest : public CorpEventTest {
 protected:
  void TearDown() override {
    // The bias override outlives the test that sets it, and a failed ASSERT leaves a test early.
    // Clearing it here, where control comes either way, keeps the next test on the normal time
    // zone.
    platform::ClearStandardBiasOverride();
    CorpEventTest::TearDown();
  }

  // An event's link row, with a generated closing trade for it.
  void Link(int eventId, const std::string& symbol) {
    // Both trades are for 10 shares, and the closing one is dated 03/05/2004, so the helper suits
    // an event of that day. Only the closing trade gets the trailing 2; the test of the modified
    // event later removes it by deleting the trades with lock_id 2.
    const std::string origin = Trade(symbol, TransActionBuy, "01/05/2004", 10, 5);
    const std::string close = Trade(symbol, TransActionJournalOut, "03/05/2004", 10, 5, 2);
    CaTransRow link;
    link.Set(CaTransRow::kEventId, std::to_string(eventId));
    link.Set(CaTransRow::kCloseTransId, close);
    link.Set(CaTransRow::kOrigTransId, origin);
    // A fatal assertion ends only this helper; the calling test carries on after it.
    ASSERT_TRUE(Table()->InsertCaTrans(link));
  }
};

// A split names the same symbol as source and target, so a cache that lists an event under both
// sides could count it twice. The merge and the spin-off form a chain, HPQ to NEWCO to KIDS, which
// makes NEWCO the target of one event and the source of the other: its count is 2.
TEST_F(CorpEventCacheTest, SplitIsListedOnceAndLinksItsSymbolToItself) {
  ASSERT_GT(Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "03/05/2004", 1)), 0);
  ASSERT_GT(Insert(Event(CorpEventTypeMerge, "HPQ", "NEWCO", "06/01/2004", 1)), 0);
  ASSERT_GT(Insert(Event(CorpEventTypeSpinOff, "NEWCO", "KIDS", "07/01/2004", 1)), 0);

  // The cache as the inserts built it, then as a load from the database.
  for (const char* pass : {"inserted", "reloaded"}) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(Table()->CountEventsOfSymbol("IBM"), 1);
    EXPECT_EQ(Table()->CountEventsOfSymbol("HPQ"), 1);
    EXPECT_EQ(Table()->CountEventsOfSymbol("NEWCO"), 2);
    EXPECT_EQ(Table()->CountEventsOfSymbol(""), 0);

    // Sources are the symbols whose events lead to this one, targets those its own events lead to.
    // For NEWCO the merge gives the source HPQ and the spin-off gives the target KIDS. The ends of
    // the chain have one side empty, and FUNDX, which has no event, has both empty.
    const struct {
      const char* symbol;
      Symbols sources, targets;
    } links[] = {
        {"IBM", {"IBM"}, {"IBM"}},
        {"HPQ", {}, {"NEWCO"}},
        {"NEWCO", {"HPQ"}, {"KIDS"}},
        {"KIDS", {"NEWCO"}, {}},
        {"FUNDX", {}, {}},
    };
    for (const auto& l : links) {
      // The sets start with a value that is no symbol here, so the comparison fails if
      // GetLinkedSymbols adds to what it is given instead of replacing it.
      Symbols sources = {"stale"}, targets = {"stale"};
      Table()->GetLinkedSymbols(l.symbol, sources, targets);
      EXPECT_EQ(sources, l.sources) << l.symbol;
      EXPECT_EQ(targets, l.targets) << l.symbol;
    }
    // The set holds pointers to records the test doesn't free. It is declared inside the loop, so
    // no pointer from one pass is used after the Reload that ends it.
    std::set<CorpActionRecord*> records;
    Table()->GetRecordsOfSymbol("NEWCO", records);
    std::set<int> types;
    for (CorpActionRecord* record : records) types.insert(record->m_Type);
    EXPECT_EQ(types, (std::set<int>{CorpEventTypeMerge, CorpEventTypeSpinOff}));
    // Reloading at the end of the body is what makes the second pass differ from the first: the
    // same checks then run on records read back from the database.
    ASSERT_TRUE(CorpEventTable::Reload());
  }
}

TEST_F(CorpEventCacheTest, RootEventIsCountedInRangeOnlyAndNeverCached) {
  TaxFamilyRow family;
  family.Set(TaxFamilyRow::kEntryNum, "1");
  family.Set(TaxFamilyRow::kCorpActionDate, "01/01/1900");
  family.Set(TaxFamilyRow::kSymName, "HPQ");
  // The family goes in first because its insert supplies the id that the root event copies below;
  // the test itself never sets one.
  ASSERT_TRUE(Table()->InsertTaxFamily(family));
  CorpActionRow root = Event(0, "HPQ", "", "01/10/2000", 1, "0", "0");
  root.Set(CorpActionRow::kEventType, "NULL");
  root.Set(CorpActionRow::kSymNameRoot, "HPQ");
  root.Set(CorpActionRow::kTaxFamilyId, family.Get(TaxFamilyRow::kTaxFamilyId));
  ASSERT_TRUE(Table()->insert(root));
  // The insert succeeds but leaves the id blank, where the inserts of ordinary events in the other
  // tests yield an id above 0.
  EXPECT_EQ(root.Get(CorpActionRow::kEventId), "");

  // The root is dated 01/10/2000. A range from 01/01/2000 takes it in, and one that starts a day
  // after it does not.
  EXPECT_EQ(Table()->CountInRange(Day("01/01/2000"), Day("12/31/2000")), 1);
  EXPECT_EQ(Table()->CountInRange(Day("01/11/2000"), Day("12/31/2000")), 0);
  for (const char* pass : {"inserted", "reloaded"}) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(Table()->CountEventsOfSymbol("HPQ"), 0);
    DBQueryResult all, symbols, exported, ofSymbol, pending;
    // Each of these selects must succeed and still return nothing, before and after a reload,
    // although the row is in the table.
    EXPECT_EQ(Rows(Table()->SelectEvents(all, 0), all), 0);
    EXPECT_EQ(Rows(Table()->SelectEventSymbols(symbols), symbols), 0);
    EXPECT_EQ(Rows(Table()->SelectForExport(exported), exported), 0);
    EXPECT_EQ(Rows(Table()->SelectForSymbol(ofSymbol, "HPQ"), ofSymbol), 0);
    EXPECT_EQ(Rows(Table()->SelectPendingEvents(pending, "HPQ"), pending), 0);
    // The root holds number 1 on this very day, yet the number counts as free and the next one
    // offered is 1, not 2.
    EXPECT_FALSE(Table()->IsSequenceTaken("HPQ", Day("01/10/2000"), 1, "-1"));
    int seq = 0;
    ASSERT_TRUE(Table()->GetNextSequence("HPQ", Day("01/10/2000"), seq));
    EXPECT_EQ(seq, 1);
    ASSERT_TRUE(CorpEventTable::Reload());
  }
}

TEST_F(CorpEventCacheTest, OfxEventsAppearAfterReloadAndFailuresStayInTheList) {
  std::vector<DBData*> events;
  // The two records differ only in their symbol, so the refusal of the second can come only from
  // NOSUCH.
  for (const char* symbol : {"IBM", "NOSUCH"}) {
    DBData* record = new DBData("corp_event_schema");
    record->SetField("event_type", CorpEventTypeSplit);
    record->SetField("event_multiple", "2");
    record->SetField("event_divisor", "1");
    record->SetField("event_date", "03/05/2004");
    record->SetField("sym_name", symbol);
    record->SetField("sym_name_to", symbol);
    record->SetField("ca_seq_num", 1);
    record->SetField("ca_record_date", "03/05/2004");
    events.push_back(record);
  }
  EXPECT_EQ(Table()->CountEventsOfSymbol("IBM"), 0);
  // The result is false as soon as one record fails, but the good one is stored all the same.
  // Stored records leave the list; a refused one stays in it and still belongs to the caller,
  // which deletes it below.
  EXPECT_FALSE(Table()->InsertEvents(events));
  // This must be fatal, because the next lines use the first element.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->GetField("sym_name"), "NOSUCH");
  delete events[0];

  // The row is already in the database as unapplied while the cache still counts 0 for IBM. Code
  // that relies on the cache after such an import has to reload first.
  EXPECT_EQ(Scalar("select count(*) from corp_event_table where sym_name = 'IBM' and ca_applied = 0"), "1");
  EXPECT_EQ(Table()->CountEventsOfSymbol("IBM"), 0);
  ASSERT_TRUE(CorpEventTable::Reload());
  EXPECT_EQ(Table()->CountEventsOfSymbol("IBM"), 1);
  DBQueryResult pending;
  ASSERT_TRUE(Table()->SelectPendingEvents(pending, "IBM"));
  EXPECT_EQ(pending.size(), 1);
}

TEST_F(CorpEventCacheTest, ModifiedAppliedEventStaysOutOfPendingWhileItsLinkRowsExist) {
  const int id = Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "03/05/2004", 1));
  ASSERT_GT(id, 0);
  Link(id, "IBM");
  ASSERT_TRUE(Table()->SetApplied(std::to_string(id), true));
  EXPECT_TRUE(Table()->IsApplied(id));
  EXPECT_TRUE(Table()->AllOfSymbolApplied("IBM"));
  // An applied event gets a current date. An unapplied one holds the year 1900, as the check after
  // the modify shows.
  EXPECT_EQ(Scalar("select count(*) from corp_event_table where ca_applied = 1 and year(ca_applied_date) > 2000"),
            "1");

  CorpActionRow row;
  ASSERT_TRUE(Table()->GetEventRecord(id, row));
  EXPECT_EQ(row.Get(CorpActionRow::kEventDate), "03/05/2004");
  EXPECT_EQ(row.Get(CorpActionRow::kCaRecordDate), "03/05/2004");
  EXPECT_EQ(row.Get(CorpActionRow::kCaApplied), "1");
  // The row was read while the event was applied, so it goes into modify with its applied flag
  // still "1".
  row.Set(CorpActionRow::kEventMultiple, "3");
  ASSERT_TRUE(Table()->modify(row));

  // The modify writes the stored flag back to 0 and the applied date to 1900, whatever flag the
  // row carries. The multiple is stored in millionths: 3 becomes 3000000 and is read back below as
  // 3.000000.
  EXPECT_EQ(Scalar("select concat(ca_applied, '/', year(ca_applied_date), '/', event_multiple) from "
                   "corp_event_table"),
            "0/1900/3000000");
  DBQueryResult pending;
  ASSERT_TRUE(Table()->SelectPendingEvents(pending, "IBM"));
  // The stored flag alone would make the event pending. It is held back because the closing trade
  // that Link made for it still exists.
  EXPECT_EQ(pending.size(), 0);
  // The cached record keeps the applied flag of the row passed in, so the
  // engine still undoes what the event generated before applying it again.
  EXPECT_TRUE(Table()->IsApplied(id));
  EXPECT_EQ(Table()->CountEventsOfSymbol("IBM"), 1);

  // Once the generated trades are gone the event is pending again.
  ASSERT_TRUE(qmtest::Exec("delete from trans_table where lock_id = 2"));
  // The result is emptied so that the count of 1 can come only from the next select.
  pending.clear();
  ASSERT_TRUE(Table()->SelectPendingEvents(pending, "IBM"));
  ASSERT_EQ(pending.size(), 1);
  EXPECT_EQ(pending[0][CorpActionRow::kEventMultiple], "3.000000");
}

TEST_F(CorpEventCacheTest, DateAndSequenceBoundaries) {
  // Five hours west of UTC: a day's range must still be the local day.
  platform::SetStandardBiasOverride(300);
  // The split takes number 2 rather than 1, which leaves room to test a lower, an equal and a
  // higher number on its day.
  const int split = Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "03/05/2004", 2));
  const int merge = Insert(Event(CorpEventTypeMerge, "HPQ", "NEWCO", "06/01/2004", 1));
  const int capital = Insert(Event(CorpEventTypeReturnCapital, "KIDS", "KIDS", "07/01/2004", 1));
  ASSERT_GT(split, 0);
  ASSERT_GT(merge, 0);
  ASSERT_GT(capital, 0);
  // Only the split is applied; the merge stays pending and serves as the counterexample in the
  // conflict and applied cases.
  ASSERT_TRUE(Table()->SetApplied(std::to_string(split), true));
  const std::string splitId = std::to_string(split), mergeId = std::to_string(merge);

  // A conflict is an applied event at or after the given place, with the day compared before the
  // number. The split is number 2 on 03/05/2004: 1 and 2 conflict with it and 3 does not, while
  // number 9 a second before midnight of the day before still does. The last argument names an
  // event to leave out; "-1" matches none, since inserted ids are above 0.
  const struct {
    const char* name;
    // The target test looks at the day without its time, so 18:00 on the day of the split still
    // finds it. The merge tests look at the source side: HPQ counts as merged from the day itself,
    // NEWCO never through this merge. A merge or a return of capital removes its source symbol, a
    // split does not. A symbol without events counts as fully applied, but an unknown event id as
    // not applied.
    bool expected;
    // The call is kept as a function rather than a result, so that it runs again after the reload.
    std::function<bool()> test;
  } cases[] = {
      {"conflict: same day, same number", true, [&] { return Table()->HasConflictingEvent("IBM", Day("03/05/2004"), 2, "-1"); }},
      {"conflict: same day, lower number", true, [&] { return Table()->HasConflictingEvent("IBM", Day("03/05/2004"), 1, "-1"); }},
      {"conflict: same day, higher number", false, [&] { return Table()->HasConflictingEvent("IBM", Day("03/05/2004"), 3, "-1"); }},
      {"conflict: day before", true, [&] { return Table()->HasConflictingEvent("IBM", Day("03/04/2004 23:59:59"), 9, "-1"); }},
      {"conflict: day after", false, [&] { return Table()->HasConflictingEvent("IBM", Day("03/06/2004"), 1, "-1"); }},
      {"conflict: excluded", false, [&] { return Table()->HasConflictingEvent("IBM", Day("03/05/2004"), 2, splitId); }},
      {"conflict: not applied", false, [&] { return Table()->HasConflictingEvent("HPQ", Day("01/01/2000"), 1, "-1"); }},
      {"target: on the day", true, [&] { return Table()->HasLaterEventAsTarget("IBM", Day("03/05/2004 18:00:00")); }},
      {"target: day after", false, [&] { return Table()->HasLaterEventAsTarget("IBM", Day("03/06/2004")); }},
      {"target: merged into", true, [&] { return Table()->HasLaterEventAsTarget("NEWCO", Day("06/01/2004")); }},
      {"target: after the merge", false, [&] { return Table()->HasLaterEventAsTarget("NEWCO", Day("06/02/2004")); }},
      {"target: source only", false, [&] { return Table()->HasLaterEventAsTarget("HPQ", Day("01/01/2000")); }},
      {"merged: on the day", true, [&] { return Table()->IsMergedBefore("HPQ", Day("06/01/2004"), "-1"); }},
      {"merged: day before", false, [&] { return Table()->IsMergedBefore("HPQ", Day("05/31/2004"), "-1"); }},
      {"merged: excluded", false, [&] { return Table()->IsMergedBefore("HPQ", Day("06/01/2004"), mergeId); }},
      {"merged: target", false, [&] { return Table()->IsMergedBefore("NEWCO", Day("12/31/2004"), "-1"); }},
      {"removed: by a merge", true, [&] { return Table()->IsSymbolRemoved("HPQ", "-1"); }},
      {"removed: by a return of capital", true, [&] { return Table()->IsSymbolRemoved("KIDS", ""); }},
      {"removed: merge excluded", false, [&] { return Table()->IsSymbolRemoved("HPQ", mergeId); }},
      {"removed: split", false, [&] { return Table()->IsSymbolRemoved("IBM", "-1"); }},
      {"removed: merge target", false, [&] { return Table()->IsSymbolRemoved("NEWCO", "-1"); }},
      {"taken: same day", true, [&] { return Table()->IsSequenceTaken("IBM", Day("03/05/2004"), 2, "-1"); }},
      {"taken: last second of the day", true, [&] { return Table()->IsSequenceTaken("IBM", Day("03/05/2004 23:59:59"), 2, "-1"); }},
      {"taken: next day", false, [&] { return Table()->IsSequenceTaken("IBM", Day("03/06/2004"), 2, "-1"); }},
      {"taken: day before", false, [&] { return Table()->IsSequenceTaken("IBM", Day("03/04/2004"), 2, "-1"); }},
      {"taken: other number", false, [&] { return Table()->IsSequenceTaken("IBM", Day("03/05/2004"), 3, "-1"); }},
      {"taken: excluded", false, [&] { return Table()->IsSequenceTaken("IBM", Day("03/05/2004"), 2, splitId); }},
      {"taken: target only", false, [&] { return Table()->IsSequenceTaken("NEWCO", Day("06/01/2004"), 1, "-1"); }},
      {"all applied: applied split", true, [&] { return Table()->AllOfSymbolApplied("IBM"); }},
      {"all applied: pending merge", false, [&] { return Table()->AllOfSymbolApplied("NEWCO"); }},
      {"all applied: no events", true, [&] { return Table()->AllOfSymbolApplied("FUNDX"); }},
      {"applied: split", true, [&] { return Table()->IsApplied(split); }},
      {"applied: merge", false, [&] { return Table()->IsApplied(merge); }},
      {"applied: unknown", false, [&] { return Table()->IsApplied(99999); }},
  };
  for (const char* pass : {"inserted", "reloaded"}) {
    for (const auto& c : cases) EXPECT_EQ(c.test(), c.expected) << pass << ": " << c.name;

    // The next number is one above the highest the symbol has as source on that day. IBM has 2 on
    // 03/05/2004, which gives 3, and a new day starts at 1. NEWCO is only the target of the merge,
    // so it also starts at 1.
    const struct {
      const char* symbol;
      const char* date;
      int next;
    } sequences[] = {{"IBM", "03/05/2004", 3}, {"IBM", "03/06/2004", 1}, {"NEWCO", "06/01/2004", 1}};
    for (const auto& s : sequences) {
      int seq = 0;
      ASSERT_TRUE(Table()->GetNextSequence(s.symbol, Day(s.date), seq));
      EXPECT_EQ(seq, s.next) << pass << ": " << s.symbol << " " << s.date;
    }
    // The latest event is sought on both sides, unlike the sequence above: the merge into NEWCO
    // has number 1, so the next is 2 here.
    const struct {
      const char* symbol;
      const char* date;
      int next;
    } latest[] = {{"IBM", "03/05/2004", 3}, {"NEWCO", "06/01/2004", 2}, {"FUNDX", "", 1}};
    for (const auto& l : latest) {
      // The seed date must be overwritten even for FUNDX, which has no event to take a date from.
      HDateTime date(ParseDateTime("01/01/1990"));
      int next = 0;
      ASSERT_TRUE(Table()->GetLatestEvent(l.symbol, date, next));
      EXPECT_EQ(date.GetValue(), ParseDateTime(l.date)) << pass << ": " << l.symbol;
      EXPECT_EQ(next, l.next) << pass << ": " << l.symbol;
    }
    // Both ends of the range count. The split and the merge lie exactly on them, and the return of
    // capital on 07/01/2004 falls outside.
    EXPECT_EQ(Table()->CountInRange(Day("03/05/2004"), Day("06/01/2004")), 2) << pass;
    ASSERT_TRUE(CorpEventTable::Reload());
  }
}

TEST_F(CorpEventCacheTest, MarkingASymbolDirtyFollowsItsLinksWhileAnEngineIsInstalled) {
  ASSERT_GT(Insert(Event(CorpEventTypeMerge, "HPQ", "NEWCO", "06/01/2004", 1)), 0);
  ASSERT_GT(Insert(Event(CorpEventTypeSpinOff, "NEWCO", "KIDS", "07/01/2004", 1)), 0);
  ASSERT_GT(Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "03/05/2004", 1)), 0);
  // The manager is created after the inserts, so its set holds only what is marked from here on.
  HGroupManager* manager = CreateGroupManager();

  manager->MarkSymbolDirty("KIDS");
  EXPECT_EQ(manager->GetDirtySymbols(), (Symbols{"KIDS"}));

  RecordingEngine engine;
  CorpActionEngine::Install(&engine);
  // KIDS is dirty already, and marking it again must still follow its links. They are followed
  // through more than one event: KIDS comes from NEWCO, and NEWCO from HPQ.
  manager->MarkSymbolDirty("KIDS");
  EXPECT_EQ(manager->GetDirtySymbols(), (Symbols{"HPQ", "KIDS", "NEWCO"}));
  manager->MarkSymbolDirty("IBM");  // linked to itself
  manager->MarkSymbolDirty("FUNDX");
  EXPECT_EQ(manager->GetDirtySymbols(), (Symbols{"FUNDX", "HPQ", "IBM", "KIDS", "NEWCO"}));
  // The engine lives on this function's stack, so it has to be taken out before the function
  // returns or the installed pointer would dangle. The checks above are EXPECTs, so a failing one
  // doesn't skip this line.
  CorpActionEngine::Install(nullptr);
}

TEST_F(CorpEventCacheTest, EraseOfAnUnappliedEventLeavesCacheAndMarksBothSymbols) {
  const int id = Insert(Event(CorpEventTypeMerge, "HPQ", "NEWCO", "06/01/2004", 1));
  ASSERT_GT(id, 0);
  HGroupManager* manager = CreateGroupManager();
  // 0 is not the id of an event, and the call reports failure instead of success with nothing
  // erased.
  EXPECT_FALSE(Table()->erase(0));
  ASSERT_TRUE(Table()->erase(id));
  EXPECT_EQ(Scalar("select count(*) from corp_event_table"), "0");
  EXPECT_EQ(Table()->CountEventsOfSymbol("NEWCO"), 0);
  // HPQ counted as removed only through this merge, so erasing the event makes it an ordinary
  // symbol again.
  EXPECT_FALSE(Table()->IsSymbolRemoved("HPQ", "-1"));
  Symbols sources, targets;
  Table()->GetLinkedSymbols("HPQ", sources, targets);
  EXPECT_TRUE(targets.empty());
  EXPECT_EQ(manager->GetDirtySymbols(), (Symbols{"HPQ", "NEWCO"}));
}

TEST_F(CorpEventCacheTest, LinkRowsFindTheEventsAndOriginsOfATrade) {
  // The apostrophe would end a quoted SQL text early if it were not escaped, and the number 4 can
  // be told apart from a default of 1.
  const int id = Insert(Event(CorpEventTypeSplit, "O'NEIL", "O'NEIL", "03/05/2004", 4));
  ASSERT_GT(id, 0);
  const std::string origin = Trade("O'NEIL", TransActionBuy, "01/05/2004", 10, 5);
  const std::string close = Trade("O'NEIL", TransActionJournalOut, "03/05/2004", 10, 5, 2);
  // The reopened trade holds the cost of the original: 10 at 5 and 20 at 2.5 both make 50.
  const std::string reopened = Trade("O'NEIL", TransActionBuy, "01/05/2004", 20, 2.5);
  CaTransRow link;
  link.Set(CaTransRow::kEventId, std::to_string(id));
  link.Set(CaTransRow::kOpenTransId, reopened);
  link.Set(CaTransRow::kCloseTransId, close);
  link.Set(CaTransRow::kOrigTransId, origin);
  ASSERT_TRUE(Table()->InsertCaTrans(link));
  // The copy differs from the accepted row only in its blank closing trade, so that alone causes
  // the refusal.
  CaTransRow noClose = link;
  noClose.Set(CaTransRow::kCloseTransId, "");
  EXPECT_FALSE(Table()->InsertCaTrans(noClose));

  // The event is found from the trade it opened as well as from the one it closed, and each leads
  // back to the same origin. The second column is the event's sequence number.
  for (const std::string& trade : {reopened, close}) {
    DBQueryResult events, origins;
    ASSERT_TRUE(Table()->GetEventsOfTrade(trade, events));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0][0], std::to_string(id));
    EXPECT_EQ(events[0][1], "4");
    ASSERT_TRUE(Table()->GetOriginalTrades(trade, origins));
    ASSERT_EQ(origins.size(), 1);
    EXPECT_EQ(origins[0][0], origin);
  }
  DBQueryResult none;
  // The origin stands in the link row only as the original trade, which doesn't make it a trade of
  // the event. The call still succeeds, with no rows.
  ASSERT_TRUE(Table()->GetEventsOfTrade(origin, none));
  EXPECT_EQ(none.size(), 0);
  // The symbol with an apostrophe matches itself in every select.
  EXPECT_TRUE(Table()->IsSequenceTaken("O'NEIL", Day("03/05/2004"), 4, "-1"));
  EXPECT_TRUE(Table()->FindDuplicate("O'NEIL", "O'NEIL", CorpEventTypeSplit, "-1"));
  // With its own id left out the event is no duplicate of itself, so an edit of it can pass this
  // test.
  EXPECT_FALSE(Table()->FindDuplicate("O'NEIL", "O'NEIL", CorpEventTypeSplit, std::to_string(id)));
  DBQueryResult ofSymbol;
  ASSERT_TRUE(Table()->SelectForSymbol(ofSymbol, "O'NEIL"));
  EXPECT_EQ(ofSymbol.size(), 1);
}

TEST_F(CorpEventCacheTest, CallsGivenNoNumberSendNothing) {
  const int id = Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "03/05/2004", 1));
  ASSERT_GT(id, 0);
  DBQueryResult result;
  // The whole text has to be a number; beginning with one, as "1 or 1=1" does, is not enough.
  for (const char* bad : {"", "1 or 1=1", "x", "-", "1;delete from corp_event_table"}) {
    EXPECT_FALSE(Table()->SetApplied(bad, true)) << bad;
    EXPECT_FALSE(Table()->GetEventsOfTrade(bad, result)) << bad;
    EXPECT_FALSE(Table()->GetOriginalTrades(bad, result)) << bad;
  }
  // "0" is a number but no event id, so it is refused as well.
  EXPECT_FALSE(Table()->SetApplied("0", true));
  CorpActionRow row = Event(CorpEventTypeSplit, "IBM", "IBM", "03/05/2004", 1);
  row.Set(CorpActionRow::kEventId, "1 or 1=1");
  EXPECT_FALSE(Table()->modify(row));
  // The id is valid again before the type is spoiled, so each refusal has a single cause.
  row.Set(CorpActionRow::kEventId, std::to_string(id));
  row.Set(CorpActionRow::kEventType, "Sideways");
  EXPECT_FALSE(Table()->modify(row));
  // One unapplied row is left, so none of the refused calls deleted the event or set its flag.
  EXPECT_EQ(Scalar("select count(*) from corp_event_table where ca_applied = 0"), "1");
  EXPECT_FALSE(Table()->IsApplied(id));
}

}  // namespace
