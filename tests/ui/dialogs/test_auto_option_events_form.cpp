// The automatic exercise/assign/expire form and the Apply Reminder form
// through the real page host on a temporary home: Find through the account
// chooser, the check cells worked by Tab and Space, Update, a number edited
// in place and stored by Close, and the reminder's choices with the position
// history that leaves the form open.
#include <string>

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "platform/TimeZone.h"
#include "screens/EngineStartup.h"
#include "screens/edit/CAutoExerciseAssignExpireDlg.h"
#include "screens/edit/CModifyReminderDlg.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "tests/ui/dialogs/ColumnWidthCheck.h"
#include "ui/controls/GXListCtrl.h"
#include "ui/dialogs/edit/AccountForms.h"
#include "ui/dialogs/edit/CAccountSelectionDlg.h"
#include "ui/dialogs/edit/CAutoExerciseAssignExpireForm.h"
#include "ui/dialogs/edit/CModifyReminderForm.h"

namespace {

using importui::Click;
using importui::Control;
using importui::FormScript;
using Dlg = CAutoExerciseAssignExpireDlg;
using Reminder = CModifyReminderDlg;

// Each test runs against a ledger holding one account, the stock XYZ and a bought call on it on
// either side of its expiry, with the clock pinned to June 1, 2009. DoModal blocks until its form
// ends, so a test queues its steps in a FormScript first. The steps are used up in order, one for
// each form that comes up, the account chooser included. A step works the widgets, then compares
// what the form shows with what the dialog behind it holds. After DoModal returns, the test looks
// at the answer, and where it matters at the stored rows and messages.
class AutoOptionFormTest : public importui::FormTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    importui::FormTest::SetUp();
    qmtest::ForgetProgramWide();
    // A bias of zero keeps the stored times independent of the time zone of the machine that runs
    // the test. It is program-wide, so TearDown has to clear it.
    platform::SetStandardBiasOverride(0);
    qmui::RegisterAccountForms();
    qmui::RegisterAutoExerciseAssignExpireForm();
    qmui::RegisterModifyReminderForm();
    qmtest::Messages().Clear();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    // Strikes and contract sizes are whole numbers scaled by a million: 50000000 is a strike of
    // 50, and 100000000 is 100 shares to a contract.
    ASSERT_TRUE(qmtest::Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_strike, sym_exp_date, "
        "sym_cont_size, cur_name) values ('XYZ', 'XYZ', 0, NULL, NULL, NULL, NULL, 'USD'), "
        "('XYZC', 'XYZC', 1, 'XYZ', 50000000, '2009-01-17 12:00:00', 100000000, 'USD'), "
        "('XYZF', 'XYZF', 1, 'XYZ', 55000000, '2009-12-19 12:00:00', 100000000, 'USD')"));
    // XYZC ran out on January 17, 2009, before the pinned June 1, so Find should propose its
    // expiry. XYZF below runs until December 19 and should get no such proposal.
    TransRecord expired = qmtest::TradeRecord("XYZC", TransActionBuyCall, 2, 3, "2008-12-01 10:00:00");
    qmtest::StoreTrade(expired);
    TransRecord running = qmtest::TradeRecord("XYZF", TransActionBuyCall, 1, 4, "2009-03-02 10:00:00");
    qmtest::StoreTrade(running);
    ASSERT_TRUE(StartEngine());
  }
  void TearDown() override {
    // The reminder test's handler refers to a counter on that test's stack. Clearing it here also
    // covers a test that returns early on a failed ASSERT.
    qmui::SetPositionHistoryHandler(nullptr);
    qmtest::ForgetProgramWide();
    platform::ClearStandardBiasOverride();
    importui::FormTest::TearDown();
  }

  // As a member, the clock is pinned before SetUp runs and let go only after TearDown, so the
  // engine start sees the same day as the test.
  qmtest::PinnedClock clock{2009, 6, 1};
};

TEST_F(AutoOptionFormTest, FindTabSpaceUpdateAndANumberStoredByClose) {
  FormScript script;
  Dlg dialog;
  script.Then([&](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Automatically Exercise/Assign/Expire Options");
    auto* list = Control<GXListCtrl>(form, Dlg::kList);
    ASSERT_EQ(list->GetColumnCount(), 16);
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(list->GetColumnImage(Dlg::kExer), 1);
    // Find asks for the account first (its own form, below).
    QTimer::singleShot(0, form, [form] { Click(form, Dlg::kFindButton); });
  });
  script.Then([&](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Select an Account");
    QTest::mouseClick(static_cast<CAccountSelectionDlg*>(form)->ContinueButton(), Qt::LeftButton);
    // Back on the list once the chooser has gone and the rows are shown.
    QTimer::singleShot(50, [&] {
      // The chooser is closing by now, so its pointer is not used here. The automatic form is
      // looked up as the modal window left active.
      auto* auto_form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(auto_form, nullptr);
      auto* list = Control<GXListCtrl>(auto_form, Dlg::kList);
      ASSERT_EQ(list->GetItemCount(), 2);
      EXPECT_EQ(list->GetItemTextTrimmed(0, Dlg::kSymbol), "XYZC");
      // A ticked cell reads 1 and a cleared one 0. XYZF reads -1, as its expiry is still ahead.
      EXPECT_EQ(list->GetCellCheck(0, Dlg::kExpire), 1);
      EXPECT_EQ(list->GetCellCheck(1, Dlg::kExpire), -1);
      EXPECT_EQ(list->GetItemValue(0), static_cast<std::uint32_t>(SecurityTypeCall));
      // Right from the first cell to Exer, Space ticks it: Expire is
      // cleared. (Tab leaves the list; the arrows walk its cells.)
      list->setFocus();
      list->setCurrentIndex(list->model()->index(0, 0));
      // One Right for each column: starting at column 0, kExer presses end in column kExer, as
      // long as the arrows skip no column between.
      for (int i = 0; i < Dlg::kExer; ++i) QTest::keyClick(list, Qt::Key_Right);
      EXPECT_EQ(list->currentIndex().column(), Dlg::kExer);
      QTest::keyClick(list, Qt::Key_Space);
      // dialog.Check asks the dialog and GetCellCheck the list, so a tick that reaches only one of
      // the two is noticed.
      EXPECT_EQ(dialog.Check(0, Dlg::kExer), 1);
      EXPECT_EQ(dialog.Check(0, Dlg::kExpire), 0);
      EXPECT_EQ(list->GetCellCheck(0, Dlg::kExpire), 0);
      // Space again clears it; then back to Expire, as proposed.
      QTest::keyClick(list, Qt::Key_Space);
      EXPECT_EQ(dialog.Check(0, Dlg::kExer), 0);
      // Expire lies three columns to the left of Exer. A change in the column order has to be
      // followed here.
      QTest::keyClick(list, Qt::Key_Left);
      QTest::keyClick(list, Qt::Key_Left);
      QTest::keyClick(list, Qt::Key_Left);
      ASSERT_EQ(list->currentIndex().column(), Dlg::kExpire);
      // Tab takes the keyboard out of the list.
      QTest::keyClick(list, Qt::Key_Tab);
      EXPECT_FALSE(list->hasFocus());
      list->setFocus();
      list->setCurrentIndex(list->model()->index(0, Dlg::kExpire));
      // A single Space brings Expire to 1, so it still stood at 0: clearing Exer had not put the
      // proposed tick back.
      QTest::keyClick(list, Qt::Key_Space);
      EXPECT_EQ(dialog.Check(0, Dlg::kExpire), 1);
      Click(auto_form, Dlg::kUpdateButton);
      // Update takes the stored row out of the list, so XYZF moves up and row 0 means XYZF from
      // here on.
      ASSERT_EQ(list->GetItemCount(), 1);
      EXPECT_EQ(list->GetItemTextTrimmed(0, Dlg::kSymbol), "XYZF");
      // The strike edited in place and stored by Close, which keeps the
      // dialog open.
      QRect cell;
      ASSERT_TRUE(list->GetCellRect(0, Dlg::kStrike, &cell));
      // The click goes to the viewport, because the cell's rectangle is measured there and not
      // from the list's outer frame.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
      auto* number = Control<QLineEdit>(auto_form, Dlg::kNumberEdit);
      ASSERT_TRUE(number->isVisible());
      // With the old strike selected, the typing replaces it; otherwise the digits would be mixed
      // with those already there.
      number->selectAll();
      QTest::keyClicks(number, "1234.5");
      Click(auto_form, Dlg::kCloseButton);
      EXPECT_TRUE(auto_form->isVisible());
      EXPECT_FALSE(number->isVisible());
      EXPECT_EQ(list->GetItemTextTrimmed(0, Dlg::kStrike), "1,234.5");
      EXPECT_EQ(dialog.Text(0, Dlg::kStrike), "1,234.5");
      // The Opened date in the picker, bounded by the row's dates.
      ASSERT_TRUE(list->GetCellRect(0, Dlg::kOpened, &cell));
      QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
      auto* picker = Control<QDateEdit>(auto_form, Dlg::kDatePicker);
      ASSERT_TRUE(picker->isVisible());
      // The lower bound is the day XYZF was bought, March 2, and the upper one its expiry,
      // December 19.
      EXPECT_EQ(picker->minimumDate(), QDate(2009, 3, 2));
      EXPECT_EQ(picker->maximumDate(), QDate(2009, 12, 19));
      picker->setDate(QDate(2009, 3, 5));
      // Return stores the date and hides the picker. With no edit left open, the Close that
      // follows ends the dialog, unlike the first one.
      QTest::keyClick(picker, Qt::Key_Return);
      EXPECT_FALSE(picker->isVisible());
      EXPECT_EQ(dialog.Text(0, Dlg::kOpened), "03/05/2009");
      Click(auto_form, Dlg::kCloseButton);
    });
  });
  // Close answers kIdCancel even though Update has stored an event, so the answer does not tell
  // whether anything changed.
  EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
  // The single row is XYZC's expiry. The strike and date edited on XYZF add no event.
  EXPECT_EQ(importui::Rows("select event_type from event_table"), std::vector<std::string>{"6"});
  // The one expiry the update stored is told once, and nothing else.
  EXPECT_EQ(importui::Shown(), std::vector<std::string>{"1 option position closed: 1 expired."});
}

// The three steps meet the three dialogs below in the order they are run: exercise, expired,
// cancelled.
TEST_F(AutoOptionFormTest, TheReminderFormShowsTheHistoryAndStaysOpen) {
  int histories = 0;
  qmui::SetPositionHistoryHandler([&] { ++histories; });
  FormScript script;
  script.Then([&](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Apply Reminder");
    EXPECT_EQ(Control<QLabel>(form, Reminder::kTitleText)->text(), "This is an Exercise Reminder Transaction.");
    EXPECT_EQ(Control<QRadioButton>(form, Reminder::kFirstRadio)->text(),
              "Add an Exercise event for the same quantity.");
    EXPECT_FALSE(Control<QRadioButton>(form, Reminder::kExpireThisRadio)->isVisible());
    EXPECT_TRUE(Control<QRadioButton>(form, Reminder::kHistoryRadio)->isChecked());
    EXPECT_EQ(Control<QLabel>(form, Reminder::kNoteText)->text().toStdString(), Reminder::kNote);
    // The history choice is preselected, so this OK calls the handler and leaves the form up. Only
    // the second OK, with another choice made, ends it.
    Click(form, Reminder::kOkButton);
    EXPECT_EQ(histories, 1);
    EXPECT_TRUE(form->isVisible());
    Click(form, Reminder::kFirstRadio);
    Click(form, Reminder::kOkButton);
  });
  script.Then([&](QDialog* form) {
    // An expired call's reminder: the expiry choices.
    EXPECT_EQ(Control<QLabel>(form, Reminder::kTitleText)->text(), "This is an Expired Option Reminder Transaction.");
    EXPECT_EQ(Control<QRadioButton>(form, Reminder::kFirstRadio)->text(), "Expire all Old Options Contracts.");
    EXPECT_TRUE(Control<QRadioButton>(form, Reminder::kExpireThisRadio)->isVisible());
    EXPECT_EQ(Control<QLabel>(form, Reminder::kNoteText)->text().toStdString(), Reminder::kExpiredNote);
    Click(form, Reminder::kExpireThisRadio);
    Click(form, Reminder::kOkButton);
  });
  script.Then([&](QDialog* form) { QTest::keyClick(form, Qt::Key_Escape); });

  Reminder exercise;
  // January 10 is before XYZC's expiry on January 17; the expiry reminder below is dated January
  // 20, after it.
  exercise.SetReminder("XYZC", HDateTime(2009, 1, 10, 12, 0, 0).GetValue(), TransActionPutExerciseRemind);
  EXPECT_EQ(exercise.DoModal(), platform::kIdOk);
  // kIdOk alone does not mean applied: this form ends with it too, yet WasApplied stays false,
  // while the expiry below sets it.
  EXPECT_FALSE(exercise.WasApplied());
  Reminder expired;
  expired.SetReminder("XYZC", HDateTime(2009, 1, 20, 12, 0, 0).GetValue(), TransActionCallExpireRemind);
  EXPECT_EQ(expired.DoModal(), platform::kIdOk);
  EXPECT_TRUE(expired.WasApplied());
  Reminder cancelled;
  cancelled.SetReminder("XYZC", HDateTime(2009, 1, 20, 12, 0, 0).GetValue(), TransActionJournalOutRemind);
  EXPECT_EQ(cancelled.DoModal(), platform::kIdCancel);
  EXPECT_FALSE(cancelled.WasApplied());
  // Still one: neither the expiry choice nor Escape asked for the history.
  EXPECT_EQ(histories, 1);
}

TEST_F(AutoOptionFormTest, FoundRowsShowLongSymbolsAndAmountsWhole) {
  // The 21-character name carries its own terms: expiry 090117, C for call, and 00052500 in
  // thousandths, a strike of 52.5, which matches the 52500000 stored.
  ASSERT_TRUE(qmtest::Exec(
      "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_strike, sym_exp_date, "
      "sym_cont_size, cur_name) values ('XYZ   090117C00052500', 'XYZ   090117C00052500', 1, 'XYZ', 52500000, "
      "'2009-01-17 12:00:00', 100000000, 'USD')"));
  // The symbol was written straight to the table after the engine had started, so the cache is
  // dropped to keep it from answering without the new row.
  HSymbolCache::Destroy();
  TransRecord rec = qmtest::TradeRecord("XYZ   090117C00052500", TransActionBuyCall, 1234, 30, "2008-12-02 10:00:00");
  qmtest::StoreTrade(rec);
  FormScript script;
  Dlg dialog;
  script.Then([&](QDialog* form) {
    // Find runs the account chooser (below) and fills the list before it returns.
    QTimer::singleShot(0, form, [form] {
      Click(form, Dlg::kFindButton);
      auto* list = Control<GXListCtrl>(form, Dlg::kList);
      ASSERT_GE(list->GetItemCount(), 2);
      importui::ExpectColumnsWhole(*list, {Dlg::kSymbol, Dlg::kStrike, Dlg::kOpened, Dlg::kAction, Dlg::kQty,
                                           Dlg::kAmount, Dlg::kTransId});
      // No cell is being edited, so one Close is enough to end the dialog.
      Click(form, Dlg::kCloseButton);
    });
  });
  script.Then([&](QDialog* form) {
    QTest::mouseClick(static_cast<CAccountSelectionDlg*>(form)->ContinueButton(), Qt::LeftButton);
  });
  EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
}

}  // namespace
