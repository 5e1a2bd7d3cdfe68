// "Undo Exercise/Assign/Expire Events" over the embedded database with the
// engine running: every option event of the client undone with its closing
// trade and group and the premium taken out of the underlying trade, which
// stays and is named in the closing message, the other client's kept; a one-day range; a locked generated trade reported at
// the end while the others go; nothing matching; the range checks; the
// progress window's texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "ledgerbase/HEnum.h"
#include "screens/edit/CExerciseAssignExpireDlg.h"
#include "screens/maintenance/CUndoEventDlg.h"
#include "screens/transactions/TransactionRemoval.h"
#include "tests/screens/MoveTradesFixture.h"
#include "tests/support/RecordingProgress.h"

namespace {

using Dlg = CUndoEventDlg;
using movetest::Exec;
using movetest::ScalarOf;

PackedTime Day(int year, int month, int day) { return HDateTime(year, month, day).GetValue(); }

class UndoEventDlgTest : public movetest::MoveTradesTest {
 protected:
  struct OptionEvent {
    std::string open, close, under, event;
  };
  // An option event on the day ("YYYY-MM-DD") in the account, as the option
  // event dialog stores it: the option trade, its closing trade, the
  // underlying trade carrying the premium of 200 (none for an expiry), the
  // option group and the event row.
  static OptionEvent Event(int type, const std::string& day, int account = 1) {
    OptionEvent made;
    const std::string when = day + " 10:00:00";
    const bool assign = type == EventTypeAssign;
    made.open = Trade("XYZC", assign ? TransActionSaleCallToOpen : TransActionBuyCall, 1, 2, 200,
                      "2010-01-04 10:00:00", account);
    const int close = type == EventTypeExercise ? TransActionExerciseCall
                      : assign                  ? TransActionAssignCall
                                                : TransActionExpireBuyCall;
    made.close = Trade("XYZC", close, 1, 0, 0, when, account);
    if (type != EventTypeExpire) {
      TransRecord under = qmtest::TradeRecord("XYZ", assign ? TransActionSale : TransActionBuy, 100, 50, when, account);
      under.Set(TransColumnExAssAdj, "200");
      under.Set(TransColumnTotal, "5200");
      made.under = qmtest::StoreTrade(under);
    }
    Group(made.open, made.close, GroupTypeQMManagedOption, false, 1);
    EXPECT_TRUE(Exec("insert into event_table (event_type, event_date, event_qty, trans_id, gen_trans_id) values (" +
                     std::to_string(type) + ", '" + when + "', 1000000, " + made.close + ", " +
                     (made.under.empty() ? std::string("NULL") : made.under) + ")"));
    made.event = ScalarOf("select max(event_id) from event_table");
    return made;
  }
  static bool Exists(const std::string& id) { return Stored(id, "trans_id") != "<none>"; }
  // The closing message's part that names the kept underlying trades.
  static std::string Kept(const std::vector<std::string>& lines) {
    std::string text = std::string(lines.size() == 1 ? "This trade of the underlying was"
                                                     : "These trades of the underlying were") +
                       " kept, without the option premium; delete on the Transactions screen any you did not make:";
    for (const std::string& line : lines) text += "\n" + line;
    return text;
  }
  // An amount column in units, as the store reads it.
  static double Amount(const std::string& id, const std::string& column) { return std::stod(Stored(id, column)); }
  // Runs the dialog's OK with the choices; its end code.
  static int Run(int accountIndex, int eventIndex, PackedTime from = 0, PackedTime to = 0) {
    Dlg dialog;
    dialog.OnInitDialog();
    dialog.OnAccountChange(accountIndex);
    dialog.OnEventChange(eventIndex);
    if (from || to) {
      dialog.OnRangeRadio();
      dialog.SetFromDate(from);
      dialog.SetToDate(to);
    }
    dialog.OnOK();
    return dialog.HasEnded() ? dialog.EndResult() : 0;
  }
};

TEST_F(UndoEventDlgTest, TheListsAndTheDateCells) {
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.Accounts(), (std::vector<std::pair<int, std::string>>{{-1, "All"}, {1, "Main"}, {2, "Second"}}));
  EXPECT_EQ(dialog.Events(),
            (std::vector<std::pair<int, std::string>>{{-1, "All"}, {4, "Exercise"}, {5, "Assign"}, {6, "Expire"}}));
  EXPECT_EQ(dialog.AccountIndex(), 0);
  EXPECT_EQ(dialog.EventIndex(), 0);
  EXPECT_TRUE(dialog.AreDatesReadOnly());
  dialog.OnRangeRadio();
  EXPECT_FALSE(dialog.AreDatesReadOnly());
  EXPECT_EQ(dialog.MinDate(), Day(1900, 1, 1));
  EXPECT_EQ(dialog.MaxDate(), HDateTime(2010, 6, 15, 23, 59, 59).GetValue());
  EXPECT_EQ(dialog.FromDate(), Day(2010, 6, 15));
}

TEST_F(UndoEventDlgTest, AllAccountsAndEventsUndoEveryEventOfTheClient) {
  const OptionEvent exercise = Event(EventTypeExercise, "2010-02-01", 1);
  const OptionEvent assign = Event(EventTypeAssign, "2010-02-02", 2);
  const OptionEvent expire = Event(EventTypeExpire, "2010-02-03", 1);
  const OptionEvent theirs = Event(EventTypeExercise, "2010-02-01", 3);
  Start();
  qmtest::RecordingProgress progress;
  EXPECT_EQ(Run(0, 0), platform::kIdOk);
  // One message says how many were taken back (the other client's left out).
  // The underlying trades kept are named, each once, so that the user can
  // delete one the program generated.
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{
                                "3 option exercise, assignment or expiry events undone; their trades and groups were "
                                "taken back.\n\n" +
                                Kept({"Buy 100 XYZ on 02/01/2010 (Trans. ID " + exercise.under + ")",
                                      "Sell 100 XYZ on 02/02/2010 (Trans. ID " + assign.under + ")"})});
  EXPECT_EQ(ScalarOf("select group_concat(event_id) from event_table"), theirs.event);
  for (const OptionEvent* gone : {&exercise, &assign, &expire}) {
    EXPECT_FALSE(Exists(gone->close)) << gone->event;
    EXPECT_TRUE(Exists(gone->open)) << gone->event;
    EXPECT_EQ(Count("grp_table where trans_id_open = " + gone->open), "0") << gone->event;
  }
  // The premium taken out of the underlying trades and their totals
  // recomputed; the other client's kept.
  for (const OptionEvent* adjusted : {&exercise, &assign}) {
    EXPECT_DOUBLE_EQ(Amount(adjusted->under, "trans_exassadj"), 0.0);
    EXPECT_DOUBLE_EQ(Amount(adjusted->under, "trans_total"), 5000.0);
  }
  EXPECT_TRUE(Exists(theirs.close));
  EXPECT_DOUBLE_EQ(Amount(theirs.under, "trans_exassadj"), 200.0);
  EXPECT_EQ(progress.Window().Captions(), std::vector<std::string>{Dlg::kWorkingText});
  ASSERT_FALSE(progress.Window().Texts().empty());
  EXPECT_EQ(progress.Window().Texts().back(), Dlg::kFinishedText);
  EXPECT_EQ(progress.Window().Percents().back(), 100);
}

TEST_F(UndoEventDlgTest, ARangeOfOneDayUndoesThatDaysEventsOnly) {
  const OptionEvent before = Event(EventTypeExercise, "2010-01-31", 1);
  const OptionEvent on = Event(EventTypeExercise, "2010-02-01", 1);
  const OptionEvent after = Event(EventTypeExpire, "2010-02-02", 2);
  Start();
  EXPECT_EQ(Run(0, 0, Day(2010, 2, 1), Day(2010, 2, 1)), platform::kIdOk);
  EXPECT_FALSE(Exists(on.close));
  EXPECT_TRUE(Exists(before.close));
  EXPECT_TRUE(Exists(after.close));
  // One account, one type.
  EXPECT_EQ(Run(2, 3), platform::kIdOk);  // Second, Expire
  EXPECT_FALSE(Exists(after.close));
  EXPECT_TRUE(Exists(before.close));
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{
                                "1 option exercise, assignment or expiry event undone; their trades and groups were "
                                "taken back.\n\n" + Kept({"Buy 100 XYZ on 02/01/2010 (Trans. ID " + on.under + ")"}),
                                "1 option expiry event undone; their trades and groups were taken back."}));
}

// A refused event is reported at the end; the others are undone.
TEST_F(UndoEventDlgTest, ALockedGeneratedTradeIsReportedAtTheEndAndTheOthersAreUndone) {
  const OptionEvent first = Event(EventTypeExercise, "2010-02-01", 1);
  const OptionEvent locked = Event(EventTypeExercise, "2010-02-02", 1);
  const OptionEvent last = Event(EventTypeAssign, "2010-02-03", 1);
  const std::string sale = Trade("XYZ", TransActionSale, 100, 55, "2010-03-01 10:00:00", 1);
  Group(locked.under, sale, GroupTypeAuto, true, 100);
  Start();
  EXPECT_EQ(Run(0, 0), platform::kIdOk);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{
                                "2 option exercise, assignment or expiry events undone; their trades and groups were "
                                "taken back.\n\n" +
                                Kept({"Buy 100 XYZ on 02/01/2010 (Trans. ID " + first.under + ")",
                                      "Sell 100 XYZ on 02/03/2010 (Trans. ID " + last.under + ")"}) +
                                "\n\n" + std::string(Dlg::kFailureMessage)});
  EXPECT_EQ(ScalarOf("select group_concat(event_id) from event_table"), locked.event);
  EXPECT_TRUE(Exists(locked.close));
  EXPECT_FALSE(Exists(first.close));
  EXPECT_FALSE(Exists(last.close));
}

TEST_F(UndoEventDlgTest, NothingMatchingAndTheRangeChecks) {
  const OptionEvent exercise = Event(EventTypeExercise, "2010-02-01", 1);
  Start();
  struct Case {
    const char* name;
    PackedTime from, to;
    int end;  // 0: the dialog stays open
    std::vector<std::string> messages;
  } cases[] = {
      {"none in the range", Day(2010, 3, 1), Day(2010, 3, 5), platform::kIdOk,
       {"No option exercise, assignment or expiry events were found; nothing was changed."}},
      {"From after To", Day(2010, 2, 2), Day(2010, 2, 1), 0, {Dlg::kOrderMessage}},
      {"no From date", 0, Day(2010, 2, 1), 0, {}},
      {"a To date after today", Day(2010, 2, 1), Day(2010, 6, 16), 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qmtest::Messages().Clear();
    Dlg dialog;
    dialog.OnInitDialog();
    dialog.OnRangeRadio();
    dialog.SetFromDate(c.from);
    dialog.SetToDate(c.to);
    dialog.OnOK();
    EXPECT_EQ(dialog.HasEnded() ? dialog.EndResult() : 0, c.end);
    EXPECT_EQ(MessageTexts(), c.messages);
    EXPECT_TRUE(Exists(exercise.close));
  }
}

// A sold call assigned from a covering lot, its Sell carrying the premium:
// whether the program generated the Sell and the lot, or the user chose
// them, or the events do not say. The option window's Delete of the
// event, the Transactions screen's deletion of the option's closing trade
// and the Undo window each take what the program generated and keep what
// the user chose (the Sell without the premium) and what the events do not
// say of (the deletions ask, and No keeps it): all three leave the same
// trades, pairs and events.
TEST_F(UndoEventDlgTest, TheUndoAndBothDeletionsTakeWhatTheProgramGeneratedAlike) {
  struct Case {
    const char* name;
    const char* saleMade;
    const char* lotMade;
    std::vector<int> answers;  // to the deletions' questions
    const char* stays;         // the trades of XYZ left
  };
  const Case cases[] = {
      {"both generated", "1", "1", {platform::kIdYes}, ""},
      {"Sell generated, lot chosen", "1", "0", {platform::kIdYes}, "Buy 100 @ 3000"},
      {"Sell chosen, lot generated", "0", "1", {platform::kIdYes}, "Sell 100 @ 5000"},
      {"both chosen", "0", "0", {platform::kIdYes}, "Buy 100 @ 3000,Sell 100 @ 5000"},
      {"neither recorded", "NULL", "NULL", {platform::kIdYes, platform::kIdNo, platform::kIdNo},
       "Buy 100 @ 3000,Sell 100 @ 5000"},
  };
  Start();
  std::string close, sale, lot;
  const auto seed = [&](const Case& c) {
    for (const char* table : {"event_table", "grp_table", "trans_table"})
      ASSERT_TRUE(Exec(std::string("delete from ") + table));
    lot = Trade("XYZ", TransActionBuy, 100, 30, 3000, "2010-01-04 09:00:00");
    const std::string open = Trade("XYZC", TransActionSaleCallToOpen, 1, 2, 200, "2010-01-04 10:00:00");
    close = Trade("XYZC", TransActionAssignCall, 1, 0, 0, "2010-02-01 10:00:00");
    TransRecord under = qmtest::TradeRecord("XYZ", TransActionSale, 100, 50, "2010-02-01 10:00:00", 1);
    under.Set(TransColumnExAssAdj, "200");
    under.Set(TransColumnTotal, "5200");
    sale = qmtest::StoreTrade(under);
    Group(open, close, GroupTypeQMManagedOption, false, 1);
    Group(lot, sale, GroupTypeQMManagedCover, false, 100);
    ASSERT_TRUE(Exec("insert into event_table (event_type, event_date, event_qty, trans_id, gen_trans_id, gen_made) "
                     "values (" + std::to_string(EventTypeCoveredCall) + ", '2010-02-01 10:00:00', 100000000, " +
                     open + ", " + lot + ", " + c.lotMade + ")"));
    ASSERT_TRUE(Exec("insert into event_table (event_type, event_date, event_qty, trans_id, gen_trans_id, gen_made) "
                     "values (" + std::to_string(EventTypeAssign) + ", '2010-02-01 10:00:00', 1000000, " + close +
                     ", " + sale + ", " + c.saleMade + ")"));
    GetGroupManager()->LoadGroups();
    qmtest::Messages().Clear();
    for (int answer : c.answers) qmtest::Messages().Answer(answer);
  };
  // What is left, whatever the ids.
  const auto left = [] {
    return ScalarOf("select group_concat(concat_ws(' ', trans_action, round(trans_qty / 1000000), sym_name, "
                    "date(trans_dttrade), round(trans_total / 1000000, 2), round(trans_exassadj / 1000000, 2)) "
                    "order by trans_dttrade, trans_action) from trans_table") +
           " | pairs " + ScalarOf("select count(*) from grp_table") + " | events " +
           ScalarOf("select count(*) from event_table");
  };
  const auto xyz = [] {
    return ScalarOf("select ifnull(group_concat(concat(if(trans_action = " + std::to_string(TransActionBuy) +
                    ", 'Buy', 'Sell'), ' ', round(trans_qty / 1000000), ' @ ', round(trans_total / 1000000)) order "
                    "by trans_action), '') from trans_table where sym_name = 'XYZ'");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The option window: the event's row of the assignment, Delete.
    ASSERT_NO_FATAL_FAILURE(seed(c));
    {
      CExerciseAssignExpireDlg window;
      window.PrepareSelectEvent(close);
      window.OnInitDialog();
      window.OnWindowShown();
      int row = -1;
      for (size_t i = 0; i < window.EventRows().size(); ++i)
        if (!window.EventRows()[i].empty() && window.EventRows()[i][0] == close) row = static_cast<int>(i);
      ASSERT_GE(row, 0);
      window.OnEventSelected(row);
      window.OnDelete();
    }
    const std::string byWindow = left();
    EXPECT_EQ(xyz(), c.stays);
    // The Transactions screen: the option's closing trade deleted.
    ASSERT_NO_FATAL_FAILURE(seed(c));
    EXPECT_EQ(RemoveSelectedTransactions(
                  {{close, {"XYZC", HEnum::GetEnum("TransAction")->GetFriendlyString(TransActionAssignCall)}}}, false,
                  true),
              0u);
    EXPECT_EQ(left(), byWindow);
    // The Undo window.
    ASSERT_NO_FATAL_FAILURE(seed(c));
    const std::string saleLine = "Sell 100 XYZ on 02/01/2010 (Trans. ID " + sale + ")";
    const std::string lotLine = "Buy 100 XYZ on 01/04/2010 (Trans. ID " + lot + ")";
    EXPECT_EQ(Run(0, 0), platform::kIdOk);
    EXPECT_EQ(left(), byWindow);
    EXPECT_EQ(xyz(), c.stays);
    // The message says which trade went because QM generated it, and which
    // stayed because the user chose it or the event does not say.
    std::string told = "1 option exercise, assignment or expiry event undone; their trades and groups were taken back.";
    const std::string made = std::string(c.saleMade) + c.lotMade;
    if (made == "11")
      told += "\n\nThese trades, which QM generated for their events, were deleted with them:\n" + saleLine + "\n" +
              lotLine;
    else if (made == "10")
      told += "\n\nThis trade, which QM generated for its event, was deleted with it:\n" + saleLine;
    else if (made == "01")
      told += "\n\nThis trade, which QM generated for its event, was deleted with it:\n" + lotLine;
    if (made == "01" || made == "00")
      told += "\n\nThis trade of the underlying, which you chose for its event, was kept, without the option "
              "premium:\n" + saleLine;
    if (made == "NULLNULL") told += "\n\n" + Kept({saleLine});
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{told});
  }
}

// Hundreds of kept trades do not make a message taller than the screen: a
// screenful is named, the rest counted.
TEST_F(UndoEventDlgTest, TheKeptTradesAreNamedUpToAScreenfulAndTheRestCounted) {
  std::vector<std::string> ids;
  for (int i = 1; i <= 23; ++i)
    ids.push_back(Trade("XYZ", TransActionBuy, i, 50, 50.0 * i, "2010-02-01 10:00:00", 1));
  Start();
  const std::string text = Dlg::KeptTradesText(ids);
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, Dlg::kMostKeptNamed + 1) << text;
  EXPECT_NE(text.find("Buy 20 XYZ on 02/01/2010"), std::string::npos) << text;
  EXPECT_EQ(text.find("Buy 21 XYZ"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.rfind('\n') + 1), "and 3 more (on the Transactions screen)");
  EXPECT_EQ(Dlg::KeptTradesText(std::vector<std::string>(ids.begin(), ids.begin() + 20)).find("more"),
            std::string::npos);
}

}  // namespace
