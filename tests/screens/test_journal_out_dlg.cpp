// The Journal Out dialog's model on the real database with the engine
// running: the quantity and date checks of Journal, an event written with
// its trade and group and undone again, the regrouping that follows, a
// deletion of several events of which the store refuses one, and what each
// way of opening preselects.
#include <gtest/gtest.h>

#include <atomic>
#include <new>

#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "model/events/CorpEventTable.h"
#include "screens/edit/CJournalOutDlg.h"
#include "screens/framework/UiThread.h"
#include "tests/screens/EventDialogFixture.h"
#include "tests/support/RecordingProgress.h"

namespace {

using eventdialogtest::Exec;
using eventdialogtest::ScalarOf;
using Dlg = CJournalOutDlg;

// Midnight of the day. Dates passed to the dialog carry no time of day, unlike the trades, which
// are stored with one.
PackedTime Day(int year, int month, int day) { return HDateTime(year, month, day).GetValue(); }

// Drives the dialog's model by the calls its controls would make and reads the outcome from the
// lists, the database and the engine's pairs. Trades are stored before Start so that the engine
// begins with them. A trade added later has to be announced with Changed, as the sale in May is.
class JournalOutDialog : public eventdialogtest::EventDialogTest {
 protected:
  // The row of the open-lot list that holds the trade; -1 when none.
  static int LotRow(const Dlg& dialog, const std::string& transId) {
    for (size_t i = 0; i < dialog.Lots().size(); ++i)
      if (dialog.Lots()[i][Dlg::kLotTransId] == transId) return static_cast<int>(i);
    return -1;
  }
  // The placeholder keeps a missing lot from being read as row -1 and shows up plainly in a failed
  // comparison.
  static std::string Available(const Dlg& dialog, const std::string& transId) {
    const int row = LotRow(dialog, transId);
    return row < 0 ? "<not listed>" : dialog.Lots()[row][Dlg::kLotAvailable];
  }
  // Journals the quantity of the lot on the day through the dialog.
  static void Journal(Dlg& dialog, const std::string& transId, const std::string& qty, PackedTime day) {
    dialog.OnLotSelectionChanged(LotRow(dialog, transId));
    dialog.SetQuantityText(qty);
    dialog.SetEventDate(day);
    dialog.OnJournal();
  }
  // The id of the Journal Out trade that was written with the event. The trade, its group and its
  // pair in the engine are all found through it.
  static std::string Generated(const std::string& eventId) {
    return ScalarOf("select gen_trans_id from event_table where event_id = " + eventId);
  }
};

// Runs a table of inputs on a fresh dialog each time. An accepted case is deleted again at the end
// of its turn, since the cases after it count on an empty event table and on a lot with all 2000
// shares open.
TEST_F(JournalOutDialog, JournalChecksTheQuantityAndTheDate) {
  const std::string lot = Trade("XYZ", TransActionBuy, 2000, 10, "2009-03-02 10:00:00");
  // Bought after the merger that removed the symbol, so the merger leaves
  // the lot open.
  const std::string merged = Trade("OLDCO", TransActionBuy, 100, 5, "2009-06-01 10:00:00");
  // An option, for the checks against the expire date of a symbol, which is 06/20/2009 here.
  const std::string call = Trade("XYZC", TransActionBuyCall, 5, 1, "2009-03-02 10:00:00");
  Start();
  // Renames OLDCO to ABC one for one on 05/01/2009. The lot of 06/01/2009 remains open under the
  // old symbol, yet journaling it out on 06/02/2009 is refused.
  CorpActionRow merge;
  merge.Set(CorpActionRow::kEventType, std::to_string(CorpEventTypeMerge));
  merge.Set(CorpActionRow::kSymName, "OLDCO");
  merge.Set(CorpActionRow::kSymNameTo, "ABC");
  merge.Set(CorpActionRow::kEventDate, "05/01/2009");
  merge.Set(CorpActionRow::kCaRecordDate, "05/01/2009");
  merge.Set(CorpActionRow::kCaSeqNum, "1");
  merge.Set(CorpActionRow::kEventMultiple, "1");
  merge.Set(CorpActionRow::kEventDivisor, "1");
  merge.Set(CorpActionRow::kFracMgmtType, "0");
  ASSERT_TRUE(CorpEventTable::Instance()->insert(merge));

  const std::string invalid = Dlg::kInvalidQuantityMessage;
  const std::string tooLarge = Dlg::kTooLargeMessage;
  // Quantities are kept to six decimals. 0.0000001 therefore rounds to 0 and is invalid, while
  // 2000.000001 is one smallest step above the lot and too large. Dates are compared by day:
  // 03/02/2009 is accepted although the trade was made at 10:00 and the given day starts at
  // midnight, and 03/01/2009 is refused.
  const struct {
    const char* name;
    std::string trade;
    std::string qty;
    PackedTime day;
    std::string message;  // empty: journaled
    double journaled;
  } cases[] = {
      {"grouped thousands", lot, "1,000", Day(2009, 4, 1), "", 1000},
      {"negative", lot, "-5", Day(2009, 4, 1), invalid, 0},
      {"exponent", lot, "1e3", Day(2009, 4, 1), invalid, 0},
      {"empty", lot, "", Day(2009, 4, 1), invalid, 0},
      {"rounds to nothing", lot, "0.0000001", Day(2009, 4, 1), invalid, 0},
      {"all available", lot, "2000", Day(2009, 4, 1), "", 2000},
      {"a hair more", lot, "2000.000001", Day(2009, 4, 1), tooLarge, 0},
      {"twice the lot", lot, "4,000", Day(2009, 4, 1), tooLarge, 0},
      {"on the trade date", lot, "100", Day(2009, 3, 2), "", 100},
      {"a day before the trade", lot, "100", Day(2009, 3, 1), Dlg::kBeforeTradeMessage, 0},
      {"merged before the day", merged, "10", Day(2009, 6, 2),
       "QM can not accept a transaction with the date '06/02/2009' and symbol 'OLDCO' because a subsequent "
       "Corporate Action exists that prevents this. For example if a corporate action results in the removal of a "
       "Symbol then further transactions against that symbol are prohibited.",
       0},
      {"a day after expiry", call, "1", Day(2009, 6, 21),
       "Event date cannot be greater than the expire date (06/20/2009) of the symbol.", 0},
      {"the day before expiry", call, "1", Day(2009, 6, 19), "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qmtest::Messages().Clear();
    Dlg dialog;
    dialog.OnInitDialog();
    // Both the refused and the accepted cases need a listed lot. Without this check a row of -1
    // would reach the dialog and a refusal could come from the missing selection.
    ASSERT_GE(LotRow(dialog, c.trade), 0);
    // A copy, taken before the attempt, because the dialog may replace its own list during it.
    const HTable lotsBefore = dialog.Lots();
    Journal(dialog, c.trade, c.qty, c.day);
    // The longer text is built from the 2000 shares and the id of the first lot, so a new case
    // that expects the too-large message has to use that lot or extend this expression.
    if (!c.message.empty()) {
      // A quantity above the lot names the lot and what it has open.
      const std::string expected =
          c.message == tooLarge ? tooLarge + "\nThe lot XYZ bought 03/02/2009 (Trans. ID " + lot +
                                      ") has 2000 shares open to journal out."
                                : c.message;
      EXPECT_EQ(MessageTexts(), std::vector<std::string>{expected});
      // Every refusal carries the warning icon.
      EXPECT_EQ(qmtest::Messages().Messages()[0].flags & 0xF0u, static_cast<unsigned>(platform::kMbIconWarning));
      EXPECT_EQ(Count("event_table"), "0");
      EXPECT_EQ(dialog.Lots().size(), lotsBefore.size());
      EXPECT_EQ(dialog.QuantityText(), c.qty) << "a refused text stays as typed";
      // The focus goes to the quantity only when the quantity is at fault. A refusal over the
      // date, the merger or the expiry does not ask for it.
      EXPECT_EQ(dialog.TakeQuantityFocus(), c.message == invalid || c.message == tooLarge);
      continue;
    }
    EXPECT_TRUE(MessageTexts().empty()) << testing::PrintToString(MessageTexts());
    ASSERT_EQ(Count("event_table"), "1");
    // Compared as numbers, because the column comes back with its decimals filled up.
    EXPECT_DOUBLE_EQ(StrToDouble(ScalarOf("select event_qty from event_table")), c.journaled);
    // The event is stored at the last second of its day, so Day(2009, 4, 1) becomes 2009-04-01
    // 23:59:59. On the trade date this puts the event after the trade made at 10:00.
    EXPECT_EQ(ScalarOf("select date_format(event_date, '%Y-%m-%d %H:%i:%s') from event_table"),
              DateTimeToSql(HDateTime(c.day).GetValue()).substr(0, 10) + " 23:59:59");
    ASSERT_EQ(dialog.Events().size(), 1u);
    // Undone through the dialog, for the next case.
    dialog.OnEventSelectionChanged({0});
    ASSERT_TRUE(dialog.IsDeleteEnabled());
    dialog.OnDelete();
    EXPECT_EQ(Count("event_table"), "0");
    EXPECT_TRUE(dialog.Events().empty());
  }
}

// Follows one lot of 100 shares: 50 are journaled out, the other 50 are sold, then the event is
// deleted. At every stage the database rows, the engine's pairs and the dialog's lists have to
// agree.
TEST_F(JournalOutDialog, AJournaledLotLeavesTheBooksUntilItsEventIsDeleted) {
  const std::string buy = Trade("XYZ", TransActionBuy, 100, 10, "2009-03-02 10:00:00");
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  EXPECT_EQ(Available(dialog, buy), "100");
  const int row = LotRow(dialog, buy);
  EXPECT_EQ(dialog.Lots()[row][Dlg::kLotDate], "03/02/2009");
  EXPECT_EQ(dialog.Lots()[row][Dlg::kLotPrice], "10");
  EXPECT_EQ(dialog.Lots()[row][Dlg::kLotAccount], "Main");
  Journal(dialog, buy, "50", Day(2009, 4, 1));
  ASSERT_EQ(dialog.Events().size(), 1u);
  const std::string eventId = dialog.Events()[0][Dlg::kEventId];
  const std::string gen = Generated(eventId);
  EXPECT_EQ(dialog.Events()[0][Dlg::kEventGenTrans], gen);
  EXPECT_EQ(dialog.Events()[0][Dlg::kEventDate], "04/01/2009");
  EXPECT_EQ(dialog.Events()[0][Dlg::kEventQty], "50");
  EXPECT_EQ(dialog.GetMode(), Dlg::kModePlain);
  // Quantities in trans_table are whole numbers of millionths, so 50 shares are stored as
  // 50000000.
  EXPECT_EQ(ScalarOf("select concat(trans_action, ' ', trans_qty) from trans_table where trans_id = " + gen),
            "22 50000000");
  // The generated trade is the closing side of the group and the purchase its opening side.
  EXPECT_EQ(ScalarOf("select concat(grp_type, ' ', trans_id_open) from grp_table where trans_id_close = " + gen),
            "4 " + buy);
  // The rows above show what was stored. This shows that the running engine has taken the pair in
  // too, without a restart.
  const HTaxGroupPair* journaled = PairClosedBy(gen);
  ASSERT_NE(journaled, nullptr);
  EXPECT_EQ(journaled->m_GroupType, GroupTypeQMManagedJournalOut) << "a type no report lists";
  EXPECT_EQ(Available(dialog, buy), "50");
  EXPECT_EQ(dialog.Lots()[LotRow(dialog, buy)][Dlg::kLotDate], "03/02/2009") << "a partly grouped lot";
  EXPECT_EQ(dialog.Lots()[LotRow(dialog, buy)][Dlg::kLotPrice], "10");

  // The rest of the lot pairs with a later sale.
  const std::string sell = Trade("XYZ", TransActionSale, 50, 12, "2009-05-01 10:00:00");
  Changed("XYZ");
  const HTaxGroupPair* sold = PairClosedBy(sell);
  ASSERT_NE(sold, nullptr);
  ASSERT_NE(sold->m_Open, nullptr);
  EXPECT_EQ(sold->m_Open->m_Id, buy);
  EXPECT_DOUBLE_EQ(sold->m_Quantity, 50.0);
  // The cost is 50 shares at 10, which is 500, and the sale brings 50 at 12, which is 600. The
  // gain of 100 shows that the journaled half took none of the cost of the other half with it.
  EXPECT_DOUBLE_EQ(sold->m_Open->m_UnitPrice * sold->m_Quantity, 500.0);
  EXPECT_NEAR(sold->GetTotalGain(), 100.0, 1e-6);
  EXPECT_EQ(DateToText(sold->m_Open->m_TradeDate), "03/02/2009");

  // Deleting the event gives the whole lot back.
  dialog.OnInitDialog();
  dialog.OnEventSelectionChanged({0});
  qmtest::Messages().Clear();
  dialog.OnDelete();
  ASSERT_EQ(MessageTexts().size(), 1u) << "only the question";
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags & platform::kMbButtonsMask, platform::kMbYesNo);
  // The deletion has to take back everything Journal wrote: the event, its trade, its group and
  // the pair held by the engine. A leftover in one of them would keep the shares closed.
  EXPECT_EQ(Count("event_table"), "0");
  EXPECT_EQ(Count("trans_table where trans_id = " + gen), "0");
  EXPECT_EQ(Count("grp_table where trans_id_close = " + gen), "0");
  EXPECT_EQ(PairClosedBy(gen), nullptr);
  dialog.OnInitDialog();
  EXPECT_EQ(Available(dialog, buy), "50") << "the 50 sold in May are not open any more";
}

// The sale of 20 takes the 5 shares of the 2008 lot first and then 15 of the 2009 lot, which
// leaves 5 open. The test makes sure that a later Journal Out cannot take shares from under that
// sale and so change its pairs and its gain.
TEST_F(JournalOutDialog, OnlySharesStillOpenOnTheEventDateCanBeJournaledOut) {
  const std::string old = Trade("XYZ", TransActionBuy, 5, 20, "2008-04-01 10:00:00");
  const std::string recent = Trade("XYZ", TransActionBuy, 20, 25, "2009-01-05 10:00:00");
  const std::string sale = Trade("XYZ", TransActionSale, 20, 30, "2009-04-01 10:00:00");
  Start();
  const HTaxGroupPair* sold = PairClosedBy(sale);
  ASSERT_NE(sold, nullptr);
  // The engine returns the pair with the older lot here, which confirms that the sale was matched
  // oldest first before the test builds on it.
  ASSERT_EQ(sold->m_Open->m_Id, old);
  const double gainBefore = sold->GetTotalGain();

  // Today the 2008 lot is sold whole and the 2009 lot has 5 shares left.
  Dlg dialog;
  dialog.OnInitDialog();
  EXPECT_EQ(Available(dialog, old), "<not listed>");
  EXPECT_EQ(Available(dialog, recent), "5");

  // Before the sale both lots were open whole.
  dialog.OnEventDateChanged(Day(2009, 3, 1));
  EXPECT_EQ(Available(dialog, old), "5");
  EXPECT_EQ(Available(dialog, recent), "20");

  // The 2008 lot chosen on that day, then journaled out after the sale:
  // refused, naming the lot and what is open of it, and nothing changes.
  dialog.OnLotSelectionChanged(LotRow(dialog, old));
  dialog.SetQuantityText("5");
  // Only sets the day. The list of March stays as it is and the 2008 lot stays selected, so it is
  // OnJournal that has to notice that nothing is open on the new day.
  dialog.SetEventDate(Day(2009, 6, 1));
  dialog.OnJournal();
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_EQ(MessageTexts()[0], "The lot XYZ bought 04/01/2008 (Trans. ID " + old +
                                   ") has no shares open on 06/01/2009: they were sold or closed before that day.");
  EXPECT_TRUE(dialog.TakeQuantityFocus());
  EXPECT_EQ(Count("event_table"), "0");

  // More than the 5 left of the 2009 lot: refused the same way.
  qmtest::Messages().Clear();
  dialog.OnEventDateChanged(Day(2009, 3, 1));
  dialog.OnLotSelectionChanged(LotRow(dialog, recent));
  // 6 of the 20 shares open in March would be fine on that day, but on 06/01/2009 only 5 are left
  // after the sale.
  dialog.SetQuantityText("6");
  dialog.SetEventDate(Day(2009, 6, 1));
  dialog.OnJournal();
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_EQ(MessageTexts()[0], "Only 5 shares of the lot XYZ bought 01/05/2009 (Trans. ID " + recent +
                                   ") are still open on 06/01/2009: no more can be journaled out.");
  EXPECT_EQ(Count("event_table"), "0");
  // The sale's pairs are as they were.
  sold = PairClosedBy(sale);
  ASSERT_NE(sold, nullptr);
  EXPECT_EQ(sold->m_Open->m_Id, old);
  EXPECT_DOUBLE_EQ(sold->GetTotalGain(), gainBefore);

  // The 5 open shares go.
  qmtest::Messages().Clear();
  // The lot and the day are still those of the refused attempt, so only the quantity has to be
  // corrected. 5 is exactly what is open and has to pass.
  dialog.SetQuantityText("5");
  dialog.OnJournal();
  EXPECT_TRUE(MessageTexts().empty()) << testing::PrintToString(MessageTexts());
  EXPECT_EQ(Count("event_table"), "1");
  dialog.OnEventDateChanged(GetNowValue());
  EXPECT_EQ(Available(dialog, recent), "<not listed>");
}

// The trade, the group and the event are written together or not at all. The insert of the event
// is made to fail, and the other two tables must then show no trace of the attempt.
TEST_F(JournalOutDialog, ARefusedStoreWritesNothingAndSaysNothing) {
  const std::string buy = Trade("XYZ", TransActionBuy, 100, 10, "2009-03-02 10:00:00");
  Start();
  // Sets up a trigger that refuses inserts into event_table. The wrapper is needed because a fatal
  // failure inside Refuse would leave only that function and let the test run on without the
  // trigger.
  ASSERT_NO_FATAL_FAILURE(Refuse("qm_no_events", "before insert", "event_table"));
  // Taken after Start and before the attempt, so the comparison below sees only what Journal adds.
  const std::string trades = Count("trans_table");
  Dlg dialog;
  dialog.OnInitDialog();
  Journal(dialog, buy, "40", Day(2009, 4, 1));
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(Count("trans_table"), trades);
  EXPECT_EQ(Count("grp_table"), "0");
  EXPECT_EQ(Available(dialog, buy), "100");
  // The lists and the typed quantity are unchanged, so the user can press Journal again without
  // entering anything anew.
  EXPECT_EQ(dialog.QuantityText(), "40");
  EXPECT_TRUE(dialog.Events().empty());
}

// Fails the next matching of XYZ once, as a passing allocation failure would.
std::atomic<int> g_failuresLeft{0};
void FailXyzMatchingOnce(const std::string& symbol) {
  // fetch_sub returns the count before the subtraction. Set to 1, the first matching of XYZ sees 1
  // and throws, and the next sees 0 and passes. Further calls go below zero and pass too. Other
  // symbols stop at the first condition and do not use up the failure.
  if (symbol == "XYZ" && g_failuresLeft.fetch_sub(1) > 0) throw std::bad_alloc();
}

// The delete is committed and the regroup after it fails, as an allocation
// failure would: the event stays deleted, the message says so and that the
// gains and losses are rebuilt, and nothing is thrown to the event loop.
TEST_F(JournalOutDialog, ARegroupThatFailsAfterTheDeleteKeepsItAndSaysSo) {
  const std::string buy = Trade("XYZ", TransActionBuy, 100, 10, "2009-03-02 10:00:00");
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  Journal(dialog, buy, "50", Day(2009, 4, 1));
  ASSERT_EQ(dialog.Events().size(), 1u);
  const std::string gen = Generated(dialog.Events()[0][Dlg::kEventId]);
  dialog.OnInitDialog();
  dialog.OnEventSelectionChanged({0});
  qmtest::Messages().Clear();
  // Armed only now, because Journal above regroups XYZ as well and would have used up the one
  // failure.
  g_failuresLeft = 1;
  HGroupManager::SetMatchHook(&FailXyzMatchingOnce);
  EXPECT_NO_THROW(dialog.OnDelete());
  // Work the deletion left for the UI thread runs here, still with the hook in place, so an
  // exception from it would be caught by this check too.
  EXPECT_NO_THROW(RunPendingUiCalls());
  // The hook is global and has to be taken off before other matching runs. The two checks above do
  // not leave the test when they fail, so this line is still reached.
  HGroupManager::SetMatchHook(nullptr);
  // The first message is the question before the deletion and the second tells the outcome.
  ASSERT_EQ(MessageTexts().size(), 2u) << testing::PrintToString(MessageTexts());
  EXPECT_EQ(MessageTexts()[1],
            "1 Journal Out event was deleted.\n\nBringing the gains and losses up to date afterwards failed (there "
            "was not enough memory). They will be rebuilt the next time they are used.");
  EXPECT_EQ(Count("event_table"), "0");
  EXPECT_EQ(Count("trans_table where trans_id = " + gen), "0");
  EXPECT_TRUE(dialog.Events().empty());
  // The next regroup runs without the hook and brings the engine back in line with the database:
  // the pair of the deleted trade is gone and all 100 shares are open again.
  Changed("XYZ");
  EXPECT_EQ(PairClosedBy(gen), nullptr);
  dialog.OnInitDialog();
  EXPECT_EQ(Available(dialog, buy), "100");
}

// One event of the selection is refused and the other is still deleted, so a locked group does not
// hold up the rest.
TEST_F(JournalOutDialog, DeletingSeveralEventsKeepsTheLockedOneWithOneMessage) {
  const std::string buy = Trade("XYZ", TransActionBuy, 100, 10, "2009-03-02 10:00:00");
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  Journal(dialog, buy, "10", Day(2009, 4, 1));
  Journal(dialog, buy, "20", Day(2009, 4, 2));
  ASSERT_EQ(dialog.Events().size(), 2u);
  const std::string locked = dialog.Events()[0][Dlg::kEventId];
  // Locked directly in the database, on the group that the first event closed.
  ASSERT_TRUE(Exec("update grp_table set grp_locked = 1 where trans_id_close = " + Generated(locked)));
  qmtest::Messages().Clear();
  dialog.OnEventSelectionChanged({0, 1});
  // With several rows selected, the first of them counts as the selected event.
  EXPECT_EQ(dialog.SelectedEvent(), 0);
  dialog.OnDelete();
  // One question for the whole selection, then the store's reason for the refused event, then a
  // single closing message from the dialog.
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{"Delete the 2 selected Journal Out events?\nTheir shares return to their lots and "
                                      "the lots' later sales are matched again.",
                                      "Cannot delete event.\nOne or more groups related to this event are Locked.",
                                      Dlg::kDeleteFailedMessage}));
  ASSERT_EQ(dialog.Events().size(), 1u);
  EXPECT_EQ(dialog.Events()[0][Dlg::kEventId], locked);
  EXPECT_EQ(ScalarOf("select group_concat(event_id) from event_table"), locked);
  // The event of 20 gave its shares back and the locked one of 10 still holds its own: 100 - 10 =
  // 90.
  EXPECT_EQ(Available(dialog, buy), "90");
}

// The cases share one dialog and run in order. The two answered No have to leave both events in
// place, or the rows and figures of the last case would not fit.
TEST_F(JournalOutDialog, DeletingAsksFirstAndANoKeepsTheEvents) {
  const std::string buy = Trade("XYZ", TransActionBuy, 100, 10, "2009-03-02 10:00:00");
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  Journal(dialog, buy, "10", Day(2009, 4, 1));
  Journal(dialog, buy, "20", Day(2009, 4, 2));
  ASSERT_EQ(dialog.Events().size(), 2u);
  const std::string first = dialog.Events()[0][Dlg::kEventId];
  // A single event is described in its question by quantity, symbol, day and lot, while several
  // are only counted. With 10 and 20 shares journaled out, 70 of the 100 are open, and deleting
  // the event of 20 in row 1 raises that to 90.
  const struct {
    const char* name;
    std::set<int> rows;
    int answer;
    std::string question;  // empty: the question for several events
    size_t eventsLeft;
    std::string available;
  } cases[] = {
      {"one event, answered No", {0}, platform::kIdNo,
       "Delete the Journal Out event of 10 shares of XYZ on 04/01/2009 (Trans. ID " + buy +
           ")?\nThe shares return to their lot and its later sales are matched again.",
       2, "70"},
      {"two events, answered No", {0, 1}, platform::kIdNo, "", 2, "70"},
      {"one event, answered Yes", {1}, platform::kIdYes,
       "Delete the Journal Out event of 20 shares of XYZ on 04/02/2009 (Trans. ID " + buy +
           ")?\nThe shares return to their lot and its later sales are matched again.",
       1, "90"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qmtest::Messages().Clear();
    dialog.OnEventSelectionChanged(c.rows);
    qmtest::Messages().Answer(c.answer);
    // Created for each case and before OnDelete, so it records the progress window of this
    // deletion alone.
    qmtest::RecordingProgress progress;
    dialog.OnDelete();
    // A Yes deletes behind the progress window; a No starts no job.
    const bool yes = c.answer == platform::kIdYes;
    EXPECT_EQ(progress.Window().Captions(),
              yes ? std::vector<std::string>{"Deleting Journal Out Events"} : std::vector<std::string>{});
    EXPECT_EQ(progress.Window().Ends(), yes ? 1 : 0);
    const auto& shown = qmtest::Messages().Messages();
    ASSERT_EQ(shown.size(), 1u) << testing::PrintToString(MessageTexts());
    if (c.question.empty())
      EXPECT_EQ(shown[0].text, "Delete the 2 selected Journal Out events?\nTheir shares return to their lots and the "
                               "lots' later sales are matched again.");
    else
      EXPECT_EQ(shown[0].text, c.question);
    EXPECT_EQ(shown[0].flags & platform::kMbButtonsMask, platform::kMbYesNo);
    // In a Yes/No box the second button is No, so pressing Enter by habit deletes nothing.
    EXPECT_EQ(shown[0].flags & platform::kMbDefButton2, platform::kMbDefButton2) << "No is the default";
    EXPECT_EQ(dialog.Events().size(), c.eventsLeft);
    EXPECT_EQ(Count("event_table"), std::to_string(c.eventsLeft));
    EXPECT_EQ(Available(dialog, buy), c.available);
  }
  // The last case deleted row 1, so the event that is left has to be the one of 10 shares.
  EXPECT_EQ(ScalarOf("select group_concat(event_id) from event_table"), first);
}

// Each block opens a new dialog on the same database, so the blocks build on one another: the 25
// shares journaled out in the first leave 75 in the second, and the trade generated there opens
// the third. The Prepare calls come before OnInitDialog, which reads the lists and applies the
// preselection.
TEST_F(JournalOutDialog, EachWayOfOpeningPreselectsItsRows) {
  const std::string buy = Trade("XYZ", TransActionBuy, 100, 10, "2009-03-02 10:00:00");
  const std::string other = Trade("ABC", TransActionBuy, 30, 4, "2009-03-02 10:00:00");
  Start();
  std::string gen;
  {
    Dlg dialog;
    dialog.OnInitDialog();
    // From the menu: every symbol, nothing selected, nothing to press.
    EXPECT_EQ(dialog.Lots().size(), 2u);
    EXPECT_EQ(dialog.SelectedLot(), -1);
    EXPECT_EQ(dialog.SelectedEvent(), -1);
    EXPECT_FALSE(dialog.IsJournalEnabled());
    EXPECT_FALSE(dialog.IsDeleteEnabled());
    EXPECT_TRUE(dialog.QuantityText().empty());
    // The latest date allowed is the end of the fixture's current day, so an event can be dated
    // today but not later.
    EXPECT_EQ(dialog.MaxDate(), HDateTime(2010, 6, 15, 23, 59, 59).GetValue());
    Journal(dialog, buy, "25", Day(2009, 4, 1));
    gen = dialog.Events()[0][Dlg::kEventGenTrans];
  }
  {
    // A selected trade: its lot, with its available quantity.
    Dlg dialog;
    dialog.PrepareForTrade(buy, "XYZ");
    dialog.OnInitDialog();
    ASSERT_EQ(dialog.Lots().size(), 1u) << "that symbol only";
    EXPECT_EQ(dialog.SelectedLot(), 0);
    EXPECT_EQ(dialog.TransIdText(), buy);
    EXPECT_EQ(dialog.QuantityText(), "75");
    EXPECT_TRUE(dialog.IsJournalEnabled());
    EXPECT_FALSE(dialog.IsDeleteEnabled());
  }
  {
    // The generated Journal Out trade (mode 2): its event.
    Dlg dialog;
    dialog.PrepareForEventTrade(gen, TransActionJournalOut, "XYZ");
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.GetMode(), Dlg::kModeEventTrade);
    EXPECT_EQ(dialog.SelectedEvent(), 0);
    EXPECT_EQ(dialog.SelectedLot(), -1);
    // The fields show the stored event: its day and its 25 shares, not the 75 still open in the
    // lot. Deleting is offered and journaling is not.
    EXPECT_EQ(dialog.EventDate(), Day(2009, 4, 1));
    EXPECT_EQ(dialog.QuantityText(), "25");
    EXPECT_TRUE(dialog.IsDeleteEnabled());
    EXPECT_FALSE(dialog.IsJournalEnabled());
  }
  {
    // A reminder of quantity 0: nothing prefilled.
    Dlg dialog;
    dialog.PrepareForReminder("ABC", 0.0, Day(2010, 1, 4));
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.GetMode(), Dlg::kModeReminder);
    EXPECT_TRUE(dialog.QuantityText().empty());
    // Without a quantity the reminder's day is not taken over either. The dialog shows the current
    // day, the 15th, and not January 4.
    EXPECT_EQ(HDateTime(dialog.EventDate()).GetDay(), 15);
  }
  {
    // A reminder with a quantity: its quantity and day, kept when its lot is
    // chosen.
    Dlg dialog;
    // The reminder is given with a time of 16:00, and the dialog keeps only the day, as the
    // comparison with midnight shows.
    dialog.PrepareForReminder("ABC", 12.5, HDateTime(2010, 1, 4, 16, 0, 0).GetValue());
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.QuantityText(), "12.5");
    EXPECT_EQ(dialog.EventDate(), Day(2010, 1, 4));
    // The lot has 30 shares open, but the values of the reminder take precedence over what a
    // selection would otherwise fill in.
    dialog.OnLotSelectionChanged(LotRow(dialog, other));
    EXPECT_EQ(dialog.QuantityText(), "12.5");
    EXPECT_EQ(dialog.EventDate(), Day(2010, 1, 4));
    dialog.OnJournal();
    // The event is found through the id of the lot's purchase, which event_table keeps in
    // trans_id. The quantity comes back with six decimals.
    EXPECT_EQ(ScalarOf("select event_qty from event_table where trans_id = " + other), "12.500000");
  }
}

// On a typed Event Date the list offers only the lots open on it: a lot
// bought later is not there, and each lot shows what is open of it that
// day. After a Journal the list is read again for the day the dialog then
// shows (today).
TEST_F(JournalOutDialog, TheLotListOnATypedDateOffersOnlyLotsOpenOnIt) {
  const std::string buy = Trade("XYZ", TransActionBuy, 100, 10, "2009-03-02 10:00:00");
  const std::string later = Trade("XYZ", TransActionBuy, 50, 12, "2010-06-01 10:00:00");
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  EXPECT_EQ(Available(dialog, later), "50");
  dialog.OnEventDateChanged(Day(2009, 4, 1));
  EXPECT_EQ(Available(dialog, later), "<not listed>");
  EXPECT_EQ(Available(dialog, buy), "100");
  // The lot was bought at 10:00 and the day passed in is midnight, so the list has to compare by
  // day to offer it.
  dialog.OnEventDateChanged(Day(2010, 6, 1));
  EXPECT_EQ(Available(dialog, later), "50") << "open on the day it was bought";

  // Goes back to the day before the second lot existed. OnEventDateChanged also sets the dialog's
  // date, so no SetEventDate is needed before the Journal.
  dialog.OnEventDateChanged(Day(2009, 4, 1));
  dialog.OnLotSelectionChanged(LotRow(dialog, buy));
  dialog.SetQuantityText("40");
  dialog.OnJournal();
  EXPECT_TRUE(MessageTexts().empty()) << testing::PrintToString(MessageTexts());
  ASSERT_EQ(dialog.Events().size(), 1u);
  EXPECT_EQ(dialog.Events()[0][Dlg::kEventDate], "04/01/2009");
  // Compared as text, which leaves the time of day out.
  EXPECT_EQ(DateToText(dialog.EventDate()), DateToText(GetNowValue()));
  // Both figures are those of today: 100 - 40 = 60 for the first lot, and the second lot, missing
  // from the April list, is back with its 50.
  EXPECT_EQ(Available(dialog, buy), "60");
  EXPECT_EQ(Available(dialog, later), "50");
}

}  // namespace
