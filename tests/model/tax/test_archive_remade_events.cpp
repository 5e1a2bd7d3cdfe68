// An option or journal event that sat on a lot a split made, the split
// corrected or deleted and entered again differently while the year was
// archived: Restore makes the event again on the lot the split as it stands
// makes (the Journal Out, or the covered call's assignment and the covered
// put's exercise with their cover events), with its event rows and pairs,
// and says so; where that lot holds fewer shares than the event needs, the
// event stays out whole and is named. The history: 100 AAA bought @ 40 on
// 01/10/2012, split 2:1 on 06/01/2012; every figure worked out by hand and
// checked after the restore and after the next start.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "model/events/CorpEventTable.h"
#include "model/events/EventRecord.h"
#include "model/events/EventTable.h"
#include "model/events/HOptionEventProcessor.h"
#include "model/tax/HArchiveSettings.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "platform/MessageBox.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "tests/screens/GainLossReport.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

using qmtest::Exec;
using qmtest::GainLossLine;
using qmtest::kGainLossHeader;
using qmtest::ScalarOf;

namespace {

class ArchiveRemadeEvents : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    if (HasFatalFailure()) return;
    qmtest::Messages().Clear();
    m_folder = qmtest::MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('AAA', 'AAA', 0)"));
    // A call and a put on AAA, expiring 09/21/2012.
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_exp_date, "
                     "sym_cont_size) values ('AAC', 'AAC', 1, 'AAA', '2012-09-21 16:00:00', 100000000), "
                     "('AAP', 'AAP', 2, 'AAA', '2012-09-21 16:00:00', 100000000)"));
    NextStart();
  }

  static void NextStart() {
    qmtest::ForgetProgramWide();
    ASSERT_TRUE(StartEngine());
  }
  static std::string Trade(const std::string& symbol, int action, double qty, double price, const std::string& when) {
    TransRecord rec = qmtest::TradeRecord(symbol, action, qty, price, when);
    const std::string id = qmtest::StoreTrade(rec);
    ApplyDataChanges();
    return id;
  }
  static std::string SplitId() {
    return ScalarOf("select event_id from corp_event_table where event_type is not null");
  }
  // The lot the split made last.
  static std::string MadeLot() {
    return ScalarOf("select max(c.open_trans_id) from ca_trans_table c, trans_table t where t.trans_id = "
                    "c.open_trans_id and t.trans_pos = " + std::to_string(TransPosOpen) + " and t.sym_name = 'AAA'");
  }
  static void Split(const std::string& multiple, const std::string& divisor) {
    CorpActionRow split = qmtest::SplitRow("AAA", "AAA", "06/01/2012", multiple, divisor);
    ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
    ApplyDataChanges();
  }
  // 100 AAA @ 40 bought 01/10/2012 and split 2:1 on 06/01/2012: 200 @ 20.
  static void SplitHeld() {
    Trade("AAA", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
    Split("2", "1");
    ASSERT_EQ(ScalarOf("select trans_qty div 1000000 from trans_table where trans_id = " + MadeLot()), "200");
  }
  // The journaled shares of the split lot taken out 08/01/2012 (by a Journal
  // Out, or a Cash Returned as the command stores it), then the sold ones
  // sold 10/01/2012 @ 25.
  static void JournaledOutAndSold(double journaled, double sold, int type = EventTypeJournalOut) {
    SplitHeld();
    JournalEventRecord record;
    record.Set(EventRecord::kTransId, MadeLot());
    record.Set(EventRecord::kEventType, std::to_string(type));
    record.Set(EventRecord::kEventDate, "08/01/2012 12:00:00");
    record.Set(EventRecord::kEventQty, FormatNumber(journaled, false, 6, true));
    record.Set(EventRecord::kSymbol, "AAA");
    ASSERT_TRUE(EventTable().InsertJournalEvent(record));
    ApplyDataChanges();
    Trade("AAA", TransActionSale, sold, 25, "2012-10-01 10:00:00");
  }
  // The split lot covers an option on 09/21/2012: a call sold 07/02/2012 @ 2
  // and assigned, or a put bought 07/02/2012 @ 3 and exercised; the sale of
  // 100 @ 30 carries the premium (200 added to its proceeds, or 300 taken
  // from them). The other 100 sold 10/01/2012 @ 25.
  static void CoversAnOption(bool call) {
    SplitHeld();
    const std::string option = call ? Trade("AAC", TransActionSaleCallToOpen, 1, 2, "2012-07-02 10:00:00")
                                    : Trade("AAP", TransActionBuyPut, 1, 3, "2012-07-02 10:00:00");
    ASSERT_TRUE(Exec(std::string("update trans_table set trans_total = ") + (call ? "200000000" : "300000000") +
                     " where trans_id = " + option));
    const std::string sale = Trade("AAA", TransActionSale, 100, 30, "2012-09-21 16:00:00");
    ASSERT_TRUE(Exec(std::string("update trans_table set ") +
                     (call ? "trans_total = 3200000000, trans_exassadj = 200000000"
                           : "trans_total = 2700000000, trans_exassadj = -300000000") +
                     " where trans_id = " + sale));
    HGroupManager* manager = GetGroupManager();
    manager->MarkSymbolDirty(call ? "AAC" : "AAP");
    manager->MarkSymbolDirty("AAA");
    manager->RegroupIfDirty();
    HOptionEventProcessor processor;
    processor.SetStockTrade(100, sale);
    processor.SetStockTradeMade(true);
    processor.SetCoverLot(MadeLot());
    processor.SetCoverLotMade(false);
    ASSERT_TRUE(processor.SetEvent(call ? EventTypeAssign : EventTypeExercise, HDateTime(2012, 9, 21, 16, 0, 0),
                                   nullptr, option, 1, 0));
    ApplyDataChanges();
    Trade("AAA", TransActionSale, 100, 25, "2012-10-01 10:00:00");
  }

  // Archives 2012; nothing is left stored.
  void ArchiveYear(const std::string& file) {
    HArchiveSettings archive;
    ASSERT_TRUE(archive.Archive(HDateTime(2012, 12, 31, 23, 59, 59), m_folder, file)) << archive.GetMessage();
    ApplyDataChanges();
    ASSERT_EQ(ScalarOf("select count(*) from trans_table"), "0");
  }
  // The split corrected to the ratio, or deleted and entered again with it.
  static void ChangeSplit(bool deleted, const std::string& multiple, const std::string& divisor) {
    const std::string id = SplitId();
    if (deleted) {
      ASSERT_TRUE(CorpEventTable::Instance()->erase(StrToInt(id)));
      ApplyDataChanges();
      Split(multiple, divisor);
      return;
    }
    CorpActionRow row = qmtest::SplitRow("AAA", "AAA", "06/01/2012", multiple, divisor);
    row.Set(CorpActionRow::kEventId, id);
    ASSERT_TRUE(CorpEventTable::Instance()->modify(row));
    ApplyDataChanges();
  }
  // Restore of the file; the message it leaves.
  std::string RestoreYear(const std::string& file) {
    HArchiveSettings restore;
    EXPECT_TRUE(restore.Restore(m_folder + "/" + file)) << restore.GetMessage();
    ApplyDataChanges();
    return restore.RestoredMessage();
  }

  // The lots held ("SYMBOL quantity @ price"), sorted.
  static std::vector<std::string> Held() {
    std::vector<std::string> lots;
    HGroupManager* manager = GetGroupManager();
    manager->RegroupIfDirty();
    if (HTaxGroup* groups = manager->GetGroups())
      for (const auto& [symbol, pair] : *groups)
        if (pair && pair->m_Open && pair->m_GroupType == GroupTypeOpenOnly)
          lots.push_back(symbol + " " + FormatNumber(pair->m_Quantity, false, 6, true) + " @ " +
                         FormatNumber(pair->m_Open->m_UnitPrice, false, 6, true));
    std::sort(lots.begin(), lots.end());
    return lots;
  }
  std::string Report() const { return qmtest::GainLossCsv(m_folder, 2012); }
  // The events and their pairs: "type:quantity on lot-quantity" for each event
  // row, then the pairs of each event kind.
  static std::string Events() {
    return ScalarOf("select group_concat(concat(e.event_type, ':', e.event_qty div 1000000, ' on ', "
                    "t.trans_qty div 1000000, ' ', t.sym_name) order by e.event_id separator ', ') from "
                    "event_table e, trans_table t where t.trans_id = IF(e.event_type IN (2, 3), e.gen_trans_id, "
                    "e.trans_id)") +
           "; pairs option " + ScalarOf("select count(*) from grp_table where grp_type = 3") + ", journal " +
           ScalarOf("select count(*) from grp_table where grp_type = 4") + ", cover " +
           ScalarOf("select count(*) from grp_table where grp_type = 6");
  }
  // No trade of an event's kind is stored without its event.
  static std::string Orphans() {
    return ScalarOf("select count(*) from trans_table t where t.trans_action IN (" +
                    std::to_string(TransActionJournalOut) + ", " + std::to_string(TransActionCashReturned) + ", " +
                    std::to_string(TransActionAssignCall) + ", " +
                    std::to_string(TransActionExercisePut) +
                    ") and not exists (select 1 from event_table e where e.trans_id = t.trans_id or "
                    "e.gen_trans_id = t.trans_id) and not exists (select 1 from ca_trans_table c where "
                    "c.close_trans_id = t.trans_id)");
  }

  struct Figures {
    std::vector<std::string> held;
    std::string report;
    std::string events;
    std::string trades;
  };
  void ExpectFigures(const Figures& expected, const std::string& when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(Held(), expected.held);
    EXPECT_EQ(Report(), kGainLossHeader + expected.report);
    EXPECT_EQ(Events(), expected.events);
    EXPECT_EQ(ScalarOf("select count(*) from trans_table"), expected.trades);
    EXPECT_EQ(Orphans(), "0");
  }

  // The next case on a fresh home.
  void Again(bool first) {
    if (first) return;
    TearDown();
    SetUp();
  }

  std::string m_folder;
};

// The case: 50 of the split lot journaled out (or returned as cash),
// 150 sold; the split corrected to 3:1 (or deleted and entered again as
// 3:1). Restore makes the event of 50 again on the 300 shares the 3:1 split
// makes: by hand 300 - 50 - 150 = 100 AAA held at 40 / 3 = 13.333333 a
// share; the 150 sold @ 25 give proceeds 3,750, cost 2,000, gain 1,750.
// Trades: the buy, the split's closing and made lot, the event's trade and
// the sale. A Cash Returned is stored as the command stores it: a closing
// trade of 50 of the lot at the lot's cost (50 @ 20 = 1,000 before, 50 @
// 13.333333 = 666.67 made again), which takes that much of the lot's basis
// (4,000 falls to 3,333.33).
TEST_F(ArchiveRemadeEvents, AJournalOutOrCashReturnedOnTheLotAChangedSplitMadeIsMadeAgainOnTheLotItMakesNow) {
  struct Case {
    const char* name;
    int eventType;
    int transAction;
    const char* file;
    const char* kindOnLot;   // the event's type and quantity, as the figures give it
    const char* archived;    // the event's trade before the archive
    const char* remade;      // the event's trade made again
  };
  const Case cases[] = {
      {"Journal Out", EventTypeJournalOut, TransActionJournalOut, "journal.ar", "0:50 on 300 AAA",
       "50 @ 20.000000", "50 @ 13.333333"},
      {"Cash Returned", EventTypeCashReturned, TransActionCashReturned, "cash.ar", "1:50 on 300 AAA",
       "50 @ 20.000000 = 1000.00", "50 @ 13.333333 = 666.67"},
  };
  bool first = true;
  for (const Case& c : cases) {
    // The Cash Returned's total is its share of the lot's basis.
    const bool withTotal = c.eventType == EventTypeCashReturned;
    const std::string eventTrade =
        "select concat(trans_qty div 1000000, ' @ ', round(trans_unitprice / 1000000, 6)" +
        std::string(withTotal ? ", ' = ', round(trans_total / 1000000, 2)" : "") +
        ") from trans_table where trans_action = " + std::to_string(c.transAction) +
        " and trans_id in (select gen_trans_id from event_table)";
    for (const bool deleted : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (deleted ? ", the split deleted and entered again" : ", the split corrected"));
      Again(first);
      first = false;
      if (HasFatalFailure()) return;
      JournaledOutAndSold(50, 150, c.eventType);
      ASSERT_EQ(ScalarOf(eventTrade), c.archived);
      ArchiveYear(c.file);
      ChangeSplit(deleted, "3", "1");
      const std::string shown = RestoreYear(c.file);
      EXPECT_NE(shown.find("These events were made again on the lots the corporate actions as they stand now make:\n"
                           "  The " + std::string(c.name) +
                           " of AAA on 08/01/2012 sat on 200 AAA opened 01/10/2012, a lot the Split "
                           "of AAA on 06/01/2012 made; that action was changed or deleted since. The event was made "
                           "again on 300 AAA opened 01/10/2012, the lot that holds those shares now: 50 AAA taken "
                           "out on 08/01/2012."),
                std::string::npos)
          << shown;
      EXPECT_EQ(shown.find("These events were not restored"), std::string::npos) << shown;
      const Figures expected{{"AAA 100 @ 13.333333"},
                             GainLossLine({"150 AAA sh.", "01/10/2012", "10/01/2012", "3750.00", "2000.00", "1750.00"}),
                             std::string(c.kindOnLot) + "; pairs option 0, journal 1, cover 0",
                             "5"};
      ExpectFigures(expected, "after the restore");
      EXPECT_EQ(ScalarOf(eventTrade), c.remade);
      NextStart();
      ExpectFigures(expected, "after the start after the restore");
      // The same file restored again: the event made again stands for the
      // archived one, so it is neither made twice nor named as left out
      // (the trades the split as it stood had made are never restored, so
      // nothing of the file is left to restore).
      qmtest::Messages().Clear();
      qmtest::Messages().Answer(platform::kIdYes);
      HArchiveSettings again;
      again.Restore(m_folder + "/" + c.file);
      ApplyDataChanges();
      EXPECT_EQ(again.RestoredMessage().find("made again"), std::string::npos) << again.RestoredMessage();
      EXPECT_EQ(again.RestoredMessage().find("These events were not restored"), std::string::npos)
          << again.RestoredMessage();
      ExpectFigures(expected, "after the file was restored again");
    }
  }
}

// The split lot covers a call sold and assigned, or a put bought and
// exercised, on 09/21/2012; the other 100 sold @ 25. The split corrected to
// 3:1 (or deleted and entered again as 3:1): the cover event and its
// assignment or exercise are made again on the 300-share lot, with the sale
// of 100 @ 30 the user entered. By hand: 300 - 100 - 100 = 100 AAA held @
// 13.333333; the covered sale's proceeds 3,200 (call) or 2,700 (put), cost
// 1,333.33; the 10/01 sale's proceeds 2,500, cost 1,333.33.
TEST_F(ArchiveRemadeEvents, ACoveredOptionOnTheLotAChangedSplitMadeIsMadeAgainOnTheLotItMakesNow) {
  for (const bool call : {true, false}) {
    for (const bool deleted : {false, true}) {
      SCOPED_TRACE(std::string(call ? "a covered call assigned" : "a covered put exercised") +
                   (deleted ? ", the split deleted and entered again" : ", the split corrected"));
      Again(call && !deleted);
      if (HasFatalFailure()) return;
      CoversAnOption(call);
      if (HasFatalFailure()) return;
      ArchiveYear("cover.ar");
      ChangeSplit(deleted, "3", "1");
      const std::string shown = RestoreYear("cover.ar");
      const std::string names = call ? "The Covered Call of AAC on 09/21/2012 with the Assignment of AAC on 09/21/2012"
                                     : "The Covered Put of AAP on 09/21/2012 with the Exercise of AAP on 09/21/2012";
      EXPECT_NE(shown.find("  " + names +
                           " sat on 200 AAA opened 01/10/2012, a lot the Split of AAA on 06/01/2012 made; that "
                           "action was changed or deleted since. The events were made again on 300 AAA opened "
                           "01/10/2012, the lot that holds those shares now: 100 AAA delivered on 09/21/2012."),
                std::string::npos)
          << shown;
      EXPECT_EQ(shown.find("These events were not restored"), std::string::npos) << shown;
      const Figures expected{
          {"AAA 100 @ 13.333333"},
          (call ? GainLossLine({"100 AAA sh.", "01/10/2012", "09/21/2012", "3200.00", "1333.33", "1866.67"})
                : GainLossLine({"100 AAA sh.", "01/10/2012", "09/21/2012", "2700.00", "1333.33", "1366.67"})) +
              GainLossLine({"100 AAA sh.", "01/10/2012", "10/01/2012", "2500.00", "1333.33", "1166.67"}),
          std::string(call ? "2:100 on 300 AAA, 5:1 on 1 AAC" : "3:100 on 300 AAA, 4:1 on 1 AAP") +
              "; pairs option 1, journal 0, cover 1",
          // The buy, the split's two trades, the option, its closing trade
          // and the two sales.
          "7"};
      ExpectFigures(expected, "after the restore");
      NextStart();
      ExpectFigures(expected, "after the start after the restore");
    }
  }
}

// The split corrected to 1:2 while 150 of the 200 were journaled out and 50
// sold: the lot the split makes now holds 50, fewer than the event needs.
// The Journal Out stays out whole with its trade and is named with why; the
// 50 sold @ 25 on 10/01/2012 take the whole lot (cost 50 x 80 = 4,000,
// proceeds 1,250, a loss of 2,750).
TEST_F(ArchiveRemadeEvents, AnEventTheLotMadeNowCannotCarryIsLeftOutWholeAndNamed) {
  JournaledOutAndSold(150, 50);
  ArchiveYear("small.ar");
  ChangeSplit(false, "1", "2");
  const std::string shown = RestoreYear("small.ar");
  EXPECT_NE(shown.find("These events were not restored; their trades stay in the archive file:\n  The Journal Out "
                       "of AAA on 08/01/2012 sat on 200 AAA opened 01/10/2012, a lot the Split of AAA on 06/01/2012 "
                       "made; that action was changed or deleted since, and the lot that holds those shares now, 50 "
                       "AAA opened 01/10/2012, has 50 shares on 08/01/2012 where the event needs 150. The event was "
                       "left out whole:\n    150 AAA closed 08/01/2012"),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("made again"), std::string::npos) << shown;
  const Figures expected{{},
                         GainLossLine({"50 AAA sh.", "01/10/2012", "10/01/2012", "1250.00", "4000.00", "-2750.00"}),
                         "; pairs option 0, journal 0, cover 0",
                         "4"};
  ExpectFigures(expected, "after the restore");
  NextStart();
  ExpectFigures(expected, "after the start after the restore");
}

// The split deleted while archived and not entered again: the lot the
// Journal Out sat on is the restored 100 AAA itself. Without the split the
// account holds 100: 50 journaled out on 08/01/2012 and 150 sold on
// 10/01/2012 would take 200 of them. The 100 lot has the 50 on the event's
// date, but the sale after it already takes all 100 and 50 more (the account
// holds -50 AAA on 10/01/2012 without the event), so the event made again
// would sell the same shares twice: it stays out whole and is named with
// why. The sale takes the whole lot: proceeds 100 x 25 = 2,500, cost 4,000,
// a loss of 1,500. Where 150 were journaled out and 50 sold, the lot holds
// fewer than the event needs on its date; the 50 sold take 50 of the 100
// (proceeds 1,250, cost 2,000), and 50 stay held @ 40. Stored each time: the
// buy and the sale; the split's two trades went with it, the event's one
// trade stays in the file (2 + 2 + 1 = the 5 archived).
TEST_F(ArchiveRemadeEvents, AnEventOnTheLotOfASplitDeletedSinceStaysOutWhereTheRestoredLotCannotCarryItAndItsSales) {
  struct Case {
    double journaled, sold;
    const char* why;
    Figures expected;
  };
  const Case cases[] = {
      {50, 150,
       "has 100 shares on 08/01/2012, but the account's later trades of AAA leave 0 of them free (the account holds "
       "-50 AAA on 10/01/2012 without the event) where the event needs 50. The event was left out whole:\n"
       "    50 AAA closed 08/01/2012",
       {{},
        GainLossLine({"100 AAA sh.", "01/10/2012", "10/01/2012", "2500.00", "4000.00", "-1500.00"}),
        "; pairs option 0, journal 0, cover 0",
        "2"}},
      {150, 50,
       "has 100 shares on 08/01/2012 where the event needs 150. The event was left out whole:\n"
       "    150 AAA closed 08/01/2012",
       {{"AAA 50 @ 40"},
        GainLossLine({"50 AAA sh.", "01/10/2012", "10/01/2012", "1250.00", "2000.00", "-750.00"}),
        "; pairs option 0, journal 0, cover 0",
        "2"}},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatNumber(c.journaled, false, 0, false) + " journaled out, " +
                 FormatNumber(c.sold, false, 0, false) + " sold");
    Again(first);
    first = false;
    if (HasFatalFailure()) return;
    JournaledOutAndSold(c.journaled, c.sold);
    ArchiveYear("deleted.ar");
    ASSERT_TRUE(CorpEventTable::Instance()->erase(StrToInt(SplitId())));
    ApplyDataChanges();
    const std::string shown = RestoreYear("deleted.ar");
    EXPECT_NE(shown.find("2 trades were restored.\n2 trades of the archive, made by corporate actions changed or "
                         "deleted since, were not restored; the corporate actions as they stand now made 0 trades in "
                         "their place."),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("These events were not restored; their trades stay in the archive file:\n  The Journal Out "
                         "of AAA on 08/01/2012 sat on 200 AAA opened 01/10/2012, a lot the Split of AAA on "
                         "06/01/2012 made; that action was changed or deleted since, and the lot that holds those "
                         "shares now, 100 AAA opened 01/10/2012, " +
                         std::string(c.why)),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("made again"), std::string::npos) << shown;
    ExpectFigures(c.expected, "after the restore");
    NextStart();
    ExpectFigures(c.expected, "after the start after the restore");
  }
}

// The split deleted while archived and not entered again under the lot
// that covered a call sold and assigned (or a put bought and exercised):
// without the split the restored 100 AAA cannot deliver the 100 covered
// besides the 100 sold on 10/01/2012, so the cover event and its assignment
// or exercise stay out whole and are named, and so does the option they
// closed: it never comes back as an option still open after its expiry,
// after the restore or after the next start.
TEST_F(ArchiveRemadeEvents, TheOptionOfACoverEventLeftOutStaysOutWithIt) {
  for (const bool call : {true, false}) {
    SCOPED_TRACE(call ? "a covered call assigned" : "a covered put exercised");
    Again(call);
    if (HasFatalFailure()) return;
    CoversAnOption(call);
    if (HasFatalFailure()) return;
    ArchiveYear("cover.ar");
    ASSERT_TRUE(CorpEventTable::Instance()->erase(StrToInt(SplitId())));
    ApplyDataChanges();
    const std::string shown = RestoreYear("cover.ar");
    const std::string names = call ? "The Covered Call of AAC on 09/21/2012 with the Assignment of AAC on 09/21/2012"
                                   : "The Covered Put of AAP on 09/21/2012 with the Exercise of AAP on 09/21/2012";
    EXPECT_NE(shown.find("These events were not restored; their trades stay in the archive file:\n  " + names),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find(call ? "    1 AAC opened 07/02/2012" : "    1 AAP opened 07/02/2012"), std::string::npos)
        << shown;
    const std::string options = "select count(*) from trans_table where sym_name IN ('AAC', 'AAP')";
    EXPECT_EQ(ScalarOf(options), "0");
    EXPECT_EQ(Orphans(), "0");
    for (const std::string& lot : Held()) EXPECT_EQ(lot.find("AA" + std::string(call ? "C" : "P")), std::string::npos) << lot;
    NextStart();
    EXPECT_EQ(ScalarOf(options), "0");
    for (const std::string& lot : Held()) EXPECT_EQ(lot.find("AA" + std::string(call ? "C" : "P")), std::string::npos) << lot;
  }
}

}  // namespace

// The trades two splits made (each split's closing trade and the lot it
// made, the second split over the lot the first made) come back from the
// archive marked by the split that made each, as they were marked before
// they were archived, and the trades no split made come back unmarked.
TEST_F(ArchiveRemadeEvents, TheTradesSplitsMadeComeBackMarkedByTheSplitThatMadeEach) {
  SplitHeld();
  CorpActionRow second = qmtest::SplitRow("AAA", "AAA", "09/04/2012", "3", "1");
  ASSERT_TRUE(CorpEventTable::Instance()->insert(second));
  ApplyDataChanges();
  Trade("AAA", TransActionSale, 600, 25, "2012-10-01 10:00:00");
  const auto marks = [](const char* id) {
    return ScalarOf(std::string("select group_concat(concat(") + id + ", ':', ifnull(trans_made_by, '-')) order by " +
                    id + " separator ' ') from trans_table");
  };
  const std::string before = marks("trans_id");
  ASSERT_EQ(ScalarOf("select count(distinct trans_made_by) from trans_table"), "2") << before;
  ASSERT_EQ(ScalarOf("select count(*) from trans_table where trans_made_by is not null"), "4") << before;
  ArchiveYear("marks.ar");
  RestoreYear("marks.ar");
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where trans_restored_from is null"), "0");
  EXPECT_EQ(marks("trans_restored_from"), before);
}
