// The automatic exercise/assign/expire dialog's model on the real database
// with the engine running and the clock pinned: the proposals of Find by
// expiry, the account filter of the chooser, the one-tick rule, Update's
// checks and events with the refresh that follows, a failing option query
// and a failing run, and an expiry carried to the tax reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "model/events/HOptionEventProcessor.h"
#include "model/tax/HGainLossLines.h"
#include "model/tax/HReportTotals.h"
#include "platform/WizardPage.h"
#include "screens/accounts/HAccountSelection.h"
#include "screens/edit/CAutoExerciseAssignExpireDlg.h"
#include "tests/screens/EventDialogFixture.h"
#include "tests/support/RecordingProgress.h"

namespace {

using eventdialogtest::Exec;
using eventdialogtest::ScalarOf;
using Dlg = CAutoExerciseAssignExpireDlg;

// Answers the account chooser with the item of the given name ("All" or an
// account); counts the choosers shown. Cancel when the name is empty.
class ChooserHost : public WizardPageHost {
 public:
  // Stands in for the user: Find's request for an account ends up here through SetWizardPageHost.
  // Any page other than the account chooser is answered Cancel and leaves no trace in shown or
  // modes.
  int ShowPage(WizardPageModel& page) override {
    auto* chooser = dynamic_cast<HAccountSelection*>(&page);
    if (!chooser) return kAnswerCancel;
    ++shown;
    modes.push_back(chooser->Mode());
    // Checked after the counting above, so a cancelled chooser still appears in shown and modes.
    if (choice.empty()) return kAnswerCancel;
    const std::vector<std::string>& items = chooser->Items();
    // A name that matches no item selects nothing and is not reported; the page then continues
    // with whatever selection it had, so a misspelt choice shows up as a wrong account filter.
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == choice) chooser->Select(static_cast<int>(i));
    chooser->OnContinue();
    return kAnswerOk;
  }
  // The host outlives a single dialog, so a test that changes this must set it back before its
  // next Find.
  std::string choice = "All";
  int shown = 0;
  // One entry per chooser, in order; comparing the whole vector therefore checks both how often
  // Find asked and in which mode.
  std::vector<int> modes;
};

// Tests store their trades first, then call Start, and only then open a dialog with OnInitDialog
// and OnFind, so that the engine starts on the finished data.
class AutoOptionEvents : public eventdialogtest::EventDialogTest {
 protected:
  void SetUp() override {
    EventDialogTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so this one has to stop
    // by itself.
    if (HasFatalFailure()) return;
    SetWizardPageHost(&host);
    // The count separates an Update that recorded events (1) from one that had nothing to do or
    // failed (0).
    SetRefreshHooks(nullptr, [this] { ++refreshes; });
    // XYZC (a call, expired 06/20/2009) comes with the fixture; besides it a
    // put that expired in January, a call and an index call still running.
    ASSERT_TRUE(Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_strike, sym_exp_date, "
        "sym_cont_size) values "
        "('XYZP', 'XYZP', 2, 'XYZ', 40000000, '2010-01-16 12:00:00', 100000000), "
        "('XYZF', 'XYZF', 1, 'XYZ', 55000000, '2010-07-17 12:00:00', 100000000), "
        "('SPX', 'SPX', 0, NULL, NULL, NULL, NULL), "
        "('SPXC', 'SPXC', 3, 'SPX', 1100000000, '2010-12-18 12:00:00', 100000000)"));
  }
  // The host is a member of this fixture, so the registered pointer is withdrawn before the member
  // is destroyed.
  void TearDown() override {
    SetWizardPageHost(nullptr);
    EventDialogTest::TearDown();
  }

  // The row of the trade; -1 when it is not listed.
  static int RowOf(const Dlg& dialog, const std::string& transId) {
    // Searched by trade id because Update removes rows, which shifts the indexes of those left.
    for (size_t i = 0; i < dialog.Rows().size(); ++i)
      if (dialog.Text(static_cast<int>(i), Dlg::kTransId) == transId) return static_cast<int>(i);
    return -1;
  }
  // Takes a table name with an optional where clause. The result is text, so it is compared with
  // "2", not 2.
  static std::string Count(const std::string& tableAndWhere) {
    return ScalarOf("select count(*) from " + tableAndWhere);
  }

  ChooserHost host;
  int refreshes = 0;
};

TEST_F(AutoOptionEvents, FindProposesByExpiryAndListsOnlyWhatIsOpen) {
  const std::string expiredCall = Trade("XYZC", TransActionBuyCall, 2, 1.5, "2009-03-02 10:00:00");
  const std::string expiredPut = Trade("XYZP", TransActionSalePutToOpen, 3, 2, "2009-10-01 10:00:00");
  const std::string runningCall = Trade("XYZF", TransActionBuyCall, 1, 4, "2010-05-03 10:00:00");
  // Bought and sold again: fully grouped.
  const std::string closedCall = Trade("XYZF", TransActionBuyCall, 5, 3, "2010-04-01 10:00:00");
  // These 5 close the 5 bought the day before. The single XYZF contract bought in May stays open,
  // so a closed lot has to drop out without taking its symbol along.
  Trade("XYZF", TransActionSaleCall, 5, 3.5, "2010-04-02 10:00:00");
  const std::string indexCall = Trade("SPXC", TransActionBuyCall, 1, 20, "2010-05-04 10:00:00");
  Start();

  Dlg dialog;
  dialog.OnInitDialog();
  EXPECT_TRUE(dialog.Rows().empty());
  qmtest::RecordingProgress progress;
  dialog.OnFind();
  EXPECT_EQ(host.modes, std::vector<int>{5});
  // Six trades are stored; the closed XYZF purchase and its sale are left out, which leaves four.
  ASSERT_EQ(dialog.Rows().size(), 4u);
  EXPECT_EQ(RowOf(dialog, closedCall), -1);
  EXPECT_EQ(progress.Window().Captions(), std::vector<std::string>{Dlg::kWorkingCaption});
  EXPECT_EQ(progress.Window().Texts().back(), Dlg::kFinishedText);
  EXPECT_EQ(progress.Window().Percents().back(), 100);

  // For the three boxes, 1 is ticked, 0 is an empty box and -1 is no box at all. Bought calls have
  // no Assign box and the sold put has no Exer box. Of the options still running, the equity call
  // has no Expire box, while the index call has an empty one.
  const struct {
    std::string id;
    const char* no;
    const char* expireAs;
    int expire, assign, exer;
    const char* exercise;
    const char* settled;
    const char* type;
    Dlg::Editor settledEditor;
  } cases[] = {
      // Sorted by expiry; numbered without the grouped trade's gap.
      {expiredCall, "  1", "06/20/2009", 1, -1, 0, "06/20/2009", "", "Equity", Dlg::kNoEditor},
      {expiredPut, "  2", "01/16/2010", 1, 0, -1, "", "", "Equity", Dlg::kNoEditor},
      {runningCall, "  3", "07/17/2010", -1, -1, 0, "06/15/2010", "", "Equity", Dlg::kNoEditor},
      {indexCall, "  4", "12/18/2010", 0, -1, 0, "06/15/2010", "0.00", "Index", Dlg::kNumberEditor},
  };
  // Case i must sit in row i, so the order of the table checks the sorting as well.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.id);
    const int row = static_cast<int>(i);
    // Fatal, because the checks below read this row by its index.
    ASSERT_EQ(RowOf(dialog, c.id), row);
    EXPECT_EQ(dialog.Text(row, Dlg::kNo), c.no);
    EXPECT_EQ(dialog.Text(row, Dlg::kExpireAs), c.expireAs);
    EXPECT_EQ(dialog.Check(row, Dlg::kExpire), c.expire);
    EXPECT_EQ(dialog.Check(row, Dlg::kAssign), c.assign);
    EXPECT_EQ(dialog.Check(row, Dlg::kExer), c.exer);
    EXPECT_EQ(dialog.Text(row, Dlg::kExercise), c.exercise);
    EXPECT_EQ(dialog.Text(row, Dlg::kSettled), c.settled);
    EXPECT_EQ(dialog.Text(row, Dlg::kType), c.type);
    EXPECT_EQ(dialog.OnListClick(row, Dlg::kSettled), c.settledEditor);
    // Strike and Amount are numbers to edit in every row; Opened a date
    // between the row's own dates.
    EXPECT_EQ(dialog.OnListClick(row, Dlg::kStrike), Dlg::kNumberEditor);
    EXPECT_EQ(dialog.OnListClick(row, Dlg::kOpened), Dlg::kDateEditor);
    // The limits belong to the click on Opened just above and must be read before the next click
    // moves the editor. The expected minimum is parsed from the cell's text, which carries no time
    // of day.
    EXPECT_EQ(qmtest::ShowPacked(dialog.EditMinDate()),
              qmtest::ShowPacked(HDateTime(ParseDateTime(dialog.Text(row, Dlg::kOpened))).GetValue()));
    EXPECT_EQ(DateToText(dialog.EditMaxDate()), c.expireAs);
    // The exercise date can be edited exactly where the row has an Exer box, ticked or not.
    EXPECT_EQ(dialog.OnListClick(row, Dlg::kExercise), c.exer == -1 ? Dlg::kNoEditor : Dlg::kDateEditor);
    EXPECT_EQ(dialog.OnListClick(row, Dlg::kSymbol), Dlg::kNoEditor);
    dialog.EndEdit();
  }
  EXPECT_EQ(dialog.Text(0, Dlg::kSymbol), "XYZC");
  EXPECT_EQ(dialog.Text(0, Dlg::kQty), "2");
  EXPECT_EQ(dialog.Text(0, Dlg::kOpened), "03/02/2009");
  EXPECT_EQ(dialog.Text(0, Dlg::kAction), "Buy Call");
  EXPECT_EQ(dialog.Rows()[3].securityType, SecurityTypeCallIndexOption);
  // Not every row is ticked in any column.
  for (int column : {Dlg::kExpire, Dlg::kAssign, Dlg::kExer}) EXPECT_EQ(dialog.HeaderImage(column), 1);
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
}

TEST_F(AutoOptionEvents, TheChooserGivesAllAccountsOrTheOneAccount) {
  Trade("XYZC", TransActionBuyCall, 1, 1, "2009-03-02 10:00:00", 1);
  Trade("XYZC", TransActionBuyCall, 2, 1, "2009-03-03 10:00:00", 2);
  Start();
  // The cases share one database, and the last one deletes account 2, so it has to stay last.
  const struct {
    const char* name;
    std::string choice;
    bool secondAccountGone;
    std::string filter;
    // Account 1 holds one trade and account 2 one trade, so the row count shows whose trades were
    // listed.
    size_t rows;
  } cases[] = {
      {"all of two accounts", "All", false, "-1", 2},
      {"one chosen of two", "Marked", false, "2", 1},
      {"all of the one account", "All", true, "1", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.secondAccountGone) {
      // Account 2's trades go along with it, leaving one row. With a single account left, "All"
      // yields that account's own id, "1", instead of "-1".
      ASSERT_TRUE(Exec("delete from trans_table where acct_id = 2"));
      ASSERT_TRUE(Exec("delete from accts_table where acct_id = 2"));
    }
    host.choice = c.choice;
    Dlg dialog;
    dialog.OnInitDialog();
    dialog.OnFind();
    EXPECT_EQ(dialog.AccountFilter(), c.filter);
    EXPECT_EQ(dialog.Rows().size(), c.rows);
  }
}

// The blocks run in order on one database: the later ones delete the trades and then the accounts
// that the earlier ones need.
TEST_F(AutoOptionEvents, NoAccountACancelledChooserAndAFailingQuery) {
  Trade("XYZC", TransActionBuyCall, 1, 1, "2009-03-02 10:00:00");
  Start();
  {
    // Cancelled: nothing happens.
    host.choice.clear();
    Dlg dialog;
    dialog.OnInitDialog();
    dialog.OnFind();
    EXPECT_TRUE(dialog.AccountFilter().empty());
    EXPECT_TRUE(qmtest::Messages().Messages().empty());
    host.choice = "All";
  }
  {
    // The option query fails: its job ends, and the list stays empty.
    ASSERT_TRUE(Exec("rename table sym_table to sym_table_away"));
    qmtest::RecordingProgress progress;
    Dlg dialog;
    dialog.OnInitDialog();
    dialog.OnFind();
    // Renamed back before anything is checked, since the blocks below need the table again.
    ASSERT_TRUE(Exec("rename table sym_table_away to sym_table"));
    EXPECT_TRUE(dialog.Rows().empty());
    // The progress window must be closed on the failure path too, and exactly once.
    EXPECT_EQ(progress.Window().Ends(), 1);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{Dlg::kQueryFailedMessage});
  }
  {
    // No open option: said so.
    qmtest::Messages().Clear();
    ASSERT_TRUE(Exec("delete from trans_table"));
    Dlg dialog;
    dialog.OnInitDialog();
    dialog.OnFind();
    EXPECT_TRUE(dialog.Rows().empty());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{
                                  "No open option positions were found; nothing to exercise, assign or expire."});
  }
  {
    qmtest::Messages().Clear();
    ASSERT_TRUE(Exec("delete from trans_table"));
    ASSERT_TRUE(Exec("delete from accts_table"));
    Dlg dialog;
    dialog.OnInitDialog();
    dialog.OnFind();
    EXPECT_TRUE(dialog.Rows().empty());
    // With no account at all, the message is about the missing account, not about missing open
    // positions.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{Dlg::kNoAccountMessage});
  }
}

TEST_F(AutoOptionEvents, TicksKeepOneBoxPerRowAndTheHeaderFollows) {
  Trade("XYZC", TransActionBuyCall, 2, 1.5, "2009-03-02 10:00:00");
  Trade("XYZP", TransActionSalePutToOpen, 3, 2, "2009-10-01 10:00:00");
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnFind();
  ASSERT_EQ(dialog.Rows().size(), 2u);
  // Both rows proposed for Expire: the header shows the ticked box.
  EXPECT_EQ(dialog.HeaderImage(Dlg::kExpire), 2);
  // Ticking Exer takes the tick away from Expire in the same row, which also costs the header its
  // ticked box.
  dialog.ToggleCheck(0, Dlg::kExer);
  EXPECT_EQ(dialog.Check(0, Dlg::kExer), 1);
  EXPECT_EQ(dialog.Check(0, Dlg::kExpire), 0);
  EXPECT_EQ(dialog.HeaderImage(Dlg::kExpire), 1);
  // A cell without a box is not ticked.
  dialog.ToggleCheck(0, Dlg::kAssign);
  EXPECT_EQ(dialog.Check(0, Dlg::kAssign), -1);
  dialog.ToggleCheck(1, Dlg::kAssign);
  EXPECT_EQ(dialog.Check(1, Dlg::kAssign), 1);
  EXPECT_EQ(dialog.Check(1, Dlg::kExpire), 0);
  // Unticking Assign does not bring back the Expire proposal that it replaced, so a row may end
  // with no tick.
  dialog.ToggleCheck(1, Dlg::kAssign);
  EXPECT_EQ(dialog.Check(1, Dlg::kAssign), 0);
  EXPECT_EQ(dialog.Check(1, Dlg::kExpire), 0);
}

TEST_F(AutoOptionEvents, EditsAreWrittenBackAndCloseStoresANumberFirst) {
  // An index option, because Settled has no editor in an equity row.
  Trade("SPXC", TransActionBuyCall, 1, 20, "2010-05-04 10:00:00");
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnFind();
  ASSERT_EQ(dialog.Rows().size(), 1u);
  ASSERT_EQ(dialog.OnListClick(0, Dlg::kExpireAs), Dlg::kDateEditor);
  EXPECT_EQ(DateToText(dialog.EditDate()), "12/18/2010");
  // Committing the date both stores it in the cell and closes the editor, so no separate EndEdit
  // is needed.
  dialog.CommitDate(HDateTime(2010, 9, 17).GetValue());
  EXPECT_EQ(dialog.Text(0, Dlg::kExpireAs), "09/17/2010");
  EXPECT_EQ(dialog.EditorKind(), Dlg::kNoEditor);

  // Stored numbers get thousands separators and are rounded to six decimals: 1,100.1234567 becomes
  // 1,100.123457. Text that is no number is stored as 0.
  const struct {
    int column;
    const char* typed;
    const char* stored;
  } numbers[] = {
      {Dlg::kSettled, "1234.5", "1,234.5"},
      {Dlg::kStrike, "1,100.1234567", "1,100.123457"},
      {Dlg::kAmount, "abc", "0"},
  };
  for (const auto& n : numbers) {
    SCOPED_TRACE(n.typed);
    // Opened anew for each number, since the OnClose of the previous round ended the edit instead
    // of the dialog.
    ASSERT_EQ(dialog.OnListClick(0, n.column), Dlg::kNumberEditor);
    dialog.SetEditText(n.typed);
    // Close while the number is edited: stored, and the dialog stays open.
    dialog.OnClose();
    EXPECT_FALSE(dialog.HasEnded());
    EXPECT_EQ(dialog.Text(0, n.column), n.stored);
  }
  // With no editor open, the same call now ends the dialog, and its result is Cancel.
  dialog.OnClose();
  EXPECT_TRUE(dialog.HasEnded());
  EXPECT_EQ(dialog.EndResult(), kAnswerCancel);
}

TEST_F(AutoOptionEvents, UpdateRecordsTheValidRowsAndNamesTheWrongBoxAfterThem) {
  const std::string expiredCall = Trade("XYZC", TransActionBuyCall, 2, 1.5, "2009-03-02 10:00:00");
  const std::string expiredPut = Trade("XYZP", TransActionSalePutToOpen, 3, 2, "2009-10-01 10:00:00");
  const std::string runningCall = Trade("XYZF", TransActionBuyCall, 1, 4, "2010-05-03 10:00:00");
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnFind();
  // The rows are sorted by expiry: 0 is the expired call, 1 the put, 2 the running call. The
  // expected flags and errors below rely on this order.
  ASSERT_EQ(dialog.Rows().size(), 3u);

  // Nothing ticked: said, nothing else.
  for (int row = 0; row < 3; ++row) dialog.SetCheck(row, Dlg::kExpire, dialog.Check(row, Dlg::kExpire) == 1 ? 0 : dialog.Check(row, Dlg::kExpire));
  dialog.OnUpdate();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Dlg::kNothingTickedMessage});
  EXPECT_EQ(refreshes, 0);
  qmtest::Messages().Clear();

  // The expired call exercised instead of expired; the put expired; the
  // running bought call given an Assign tick it cannot have.
  dialog.ToggleCheck(RowOf(dialog, expiredCall), Dlg::kExer);
  dialog.ToggleCheck(RowOf(dialog, expiredPut), Dlg::kExpire);
  // SetCheck writes the cell directly. ToggleCheck would leave a cell without a box at -1, so it
  // could not produce this wrong tick.
  dialog.SetCheck(RowOf(dialog, runningCall), Dlg::kAssign, 1);
  std::vector<bool> valid;
  std::map<int, int> errors;
  {
    // Validated on a copy, so that whatever ValidateRows changes there, the wrong tick is still in
    // place for the OnUpdate below.
    Dlg copy = dialog;
    copy.ValidateRows(valid, errors);
    EXPECT_EQ(valid, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(errors, (std::map<int, int>{{2, 2}}));
    // Rows flagged false are skipped and the rest keep their order, so three rows give two events.
    const std::vector<AutoOptionEvent> events = copy.BuildEvents(valid);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].m_Kind, EventTypeExercise);
    EXPECT_EQ(events[0].m_TradeId, expiredCall);
    EXPECT_EQ(events[0].m_Quantity, "2");
    // An expired option is exercised as of its expiry, not as of the day Update is pressed.
    EXPECT_EQ(events[0].m_Date, "06/20/2009");
    EXPECT_EQ(events[1].m_Kind, EventTypeExpire);
    EXPECT_EQ(events[1].m_Date, "01/16/2010");
    EXPECT_DOUBLE_EQ(events[1].m_Price, 0.0);
  }
  dialog.OnUpdate();
  // One message: what was recorded, then the wrong box.
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{std::string("2 option positions closed: 1 exercised, 1 expired.\n\n") +
                                                     Dlg::kCheckboxMessage});
  // Two events, but a single refresh for the whole run.
  EXPECT_EQ(refreshes, 1);
  // The two valid rows left the list; the wrong box was cleared.
  ASSERT_EQ(dialog.Rows().size(), 1u);
  EXPECT_EQ(dialog.Text(0, Dlg::kTransId), runningCall);
  EXPECT_EQ(dialog.Check(0, Dlg::kAssign), 0);
  EXPECT_EQ(Count("event_table where event_type = " + std::to_string(EventTypeExercise)), "1");
  EXPECT_EQ(Count("event_table where event_type = " + std::to_string(EventTypeExpire)), "1");
  // The total confirms that the running call left no event of any other kind.
  EXPECT_EQ(Count("event_table"), "2");

  // Found again: what was closed is no longer offered.
  Dlg again;
  // A fresh dialog has no rows of its own, so this Find shows what was really stored rather than
  // what the first dialog removed from its list.
  again.OnInitDialog();
  again.OnFind();
  ASSERT_EQ(again.Rows().size(), 1u);
  EXPECT_EQ(again.Text(0, Dlg::kTransId), runningCall);
}

TEST_F(AutoOptionEvents, AFailedRunLeavesTheListAsItWas) {
  Trade("XYZC", TransActionBuyCall, 2, 1.5, "2009-03-02 10:00:00");
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnFind();
  ASSERT_EQ(dialog.Rows().size(), 1u);
  // The row passes the checks and the run fails when it stores the event, so the processing
  // message is expected rather than the checkbox one.
  Refuse("refuse_events", "before insert", "event_table");
  dialog.OnUpdate();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Dlg::kProcessingFailedMessage});
  ASSERT_EQ(dialog.Rows().size(), 1u);
  // The tick survives the failure, so the same Update can be tried again without a new Find.
  EXPECT_EQ(dialog.Check(0, Dlg::kExpire), 1);
  EXPECT_EQ(Count("event_table"), "0");
  EXPECT_EQ(refreshes, 0);
}

TEST_F(AutoOptionEvents, AnExpiredCallBecomesAShortTermLossOfItsPremium) {
  ASSERT_TRUE(Exec(
      "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_strike, sym_exp_date, "
      "sym_cont_size) values ('XYZA', 'XYZA', 1, 'XYZ', 30000000, '2009-01-17 12:00:00', 100000000)"));
  TransRecord rec = qmtest::TradeRecord("XYZA", TransActionBuyCall, 1, 2, "2008-12-01 10:00:00");
  // Two dollars a share for one contract of 100, and 1.00 commission.
  rec.Set(TransColumnCommission, "1");
  rec.Set(TransColumnTotal, "201");
  const std::string call = qmtest::StoreTrade(rec);
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnFind();
  const int row = RowOf(dialog, call);
  ASSERT_GE(row, 0);
  EXPECT_EQ(dialog.Check(row, Dlg::kExpire), 1);
  EXPECT_EQ(dialog.Text(row, Dlg::kExpireAs), "01/17/2009");
  dialog.OnUpdate();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"1 option position closed: 1 expired."});
  EXPECT_EQ(RowOf(dialog, call), -1);
  EXPECT_EQ(refreshes, 1);

  // The expiry adds a closing trade of its own; apart from the purchase it is the one trade in
  // XYZA.
  const std::string close = ScalarOf("select trans_id from trans_table where sym_name = 'XYZA' and trans_id <> " + call);
  ASSERT_FALSE(close.empty());
  EXPECT_DOUBLE_EQ(StrToDouble(ScalarOf("select trans_total from trans_table where trans_id = " + close)), 0.0);
  const HTaxGroupPair* pair = PairClosedBy(close);
  // Fatal, because the pair is dereferenced below.
  ASSERT_NE(pair, nullptr);
  HTable rows;
  HReportTotals totals(&rows);
  HGainLossLines::BuildDetail(totals, *pair);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][4], "01/17/2009");
  // Held from 12/01/2008 to 01/17/2009, which is 47 days and well under a year.
  EXPECT_EQ(rows[0][9], "0") << "short term";
  // Cost is 2 x 100 + 1 = 201 and proceeds are 0, so the gain is 0 - 201 = -201; the commission is
  // part of the loss.
  EXPECT_NEAR(totals.m_Gain[1], -201.0, 0.005);
}

}  // namespace
