// Tools > "Options - Automatic Exercise/Assign Dialog" and the Apply
// Reminder dialog as the main window reaches them: the menu item enabled once
// the dialogs are installed and opening the dialog, the editing set's
// reminder entry telling whether an option event completes the reminder, and
// the position history shown on the Transactions screen while the reminder
// form stays open.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "screens/EditDialogs.h"
#include "screens/edit/CAutoExerciseAssignExpireDlg.h"
#include "screens/edit/CModifyReminderDlg.h"
#include "screens/transactions/TransViewRules.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/shell/ScreenWindowTestSupport.h"
#include "ui/controls/DialogIds.h"
#include "ui/dialogs/QtPageHost.h"
#include "ui/shell/frame/AutoOptionEventsMenu.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/transactions/CTransView.h"

namespace {

using qmtest::Exec;
using Reminder = CModifyReminderDlg;

// Both ways of playing a dialog are used on this fixture: ScriptedPages answers the page model in
// code, while QtPageHost puts up a real form that is clicked. Each test creates or opens the frame
// first, then installs the dialogs on it, then sets the page host, because the menu item and
// applyReminder put their pages up through that host.
class AutoOptionEventsMenuTest : public shelltest::ScreenWindowTest {
 protected:
  void SetUp() override {
    // A fatal failure inside a helper only returns from the helper, so the macro is needed to stop
    // SetUp as well.
    ASSERT_NO_FATAL_FAILURE(StartWindowTest(true));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    // XYZC is an option on XYZ that expires on 2011-01-22. The reminder dates in the tests are
    // chosen to fall on either side of that day.
    ASSERT_TRUE(Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_strike, sym_exp_date, "
        "sym_cont_size) values ('XYZ', 'XYZ', 0, NULL, NULL, NULL, NULL), "
        "('XYZC', 'XYZC', 1, 'XYZ', 50000000, '2011-01-22 12:00:00', 100000000)"));
    TransRecord call = qmtest::TradeRecord("XYZC", TransActionBuyCall, 1, 2, "2010-11-01 10:00:00");
    qmtest::StoreTrade(call);
    TransRecord stock = qmtest::TradeRecord("XYZ", TransActionBuy, 100, 20, "2010-11-02 10:00:00");
    qmtest::StoreTrade(stock);
  }
  void TearDown() override {
    // gtest runs TearDown even when a test stopped at an early ASSERT, so this call also has to
    // work where the dialogs were never installed. It comes before the base class's own teardown
    // because the installation was given the frame.
    autooptionsmenu::RemoveAutoOptionDialogs();
    shelltest::ScreenWindowTest::TearDown();
  }
  // Finds an action by the command id kept in its data, not by its text. Submenus are not
  // searched, and an action without a number reads as 0, so an id of 0 could match a separator.
  QAction* ToolsItem(int id) const {
    for (QMenu* menu : m_frame->Popups())
      if (menu->objectName() == "ToolsMenu")
        for (QAction* action : menu->actions())
          if (action->data().toInt() == id) return action;
    return nullptr;
  }
};

TEST_F(AutoOptionEventsMenuTest, TheToolsItemOpensTheDialogOnceInstalled) {
  ASSERT_TRUE(StartEngine());
  m_frame = std::make_unique<CMainFrame>(&m_settings);
  QAction* item = ToolsItem(autooptionsmenu::kCmdAutomaticExercise);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text().toStdString(), "Options - A&utomatic Exercise/Assign Dialog");
  // Checked before the installation so that the enabled state below can only come from
  // InstallAutoOptionDialogs.
  EXPECT_FALSE(m_frame->UpdateCommand(autooptionsmenu::kCmdAutomaticExercise).enabled);

  autooptionsmenu::InstallAutoOptionDialogs(*m_frame);
  EXPECT_TRUE(m_frame->UpdateCommand(autooptionsmenu::kCmdAutomaticExercise).enabled);
  shelltest::ScriptedPages pages;
  std::vector<std::string> captions;
  pages.play = [&](WizardPageModel& page) {
    captions.push_back(page.Caption());
    return kAnswerCancel;
  };
  SetWizardPageHost(&pages);
  item->trigger();
  // Comparing the whole list fails both when no page came up and when a second one followed.
  EXPECT_EQ(captions, std::vector<std::string>{CAutoExerciseAssignExpireDlg::kTitle});
}

TEST_F(AutoOptionEventsMenuTest, TheReminderEntryTellsWhetherAnOptionEventFollows) {
  ASSERT_TRUE(StartEngine());
  m_frame = std::make_unique<CMainFrame>(&m_settings);
  autooptionsmenu::InstallAutoOptionDialogs(*m_frame);
  ASSERT_TRUE(static_cast<bool>(EditDialogs().applyReminder));
  shelltest::ScriptedPages pages;
  // The lambda captures this by reference, so the loop below changes the scripted answer without
  // setting play again.
  int choice = Reminder::kFirstRadio;
  pages.play = [&](WizardPageModel& page) {
    // A cast to a reference throws when the page is of another type, so a wrong dialog fails the
    // test.
    auto& reminder = dynamic_cast<Reminder&>(page);
    reminder.SetChoice(choice);
    reminder.OnOK();
    return reminder.EndResult();
  };
  SetWizardPageHost(&pages);
  const struct {
    const char* name;
    PackedTime date;
    int action;
    int choice;
    int result;
    bool optionReminder;
  } cases[] = {
      {"exercise reminder", HDateTime(2010, 12, 1, 10).GetValue(), TransActionCallExerciseRemind,
       Reminder::kFirstRadio, platform::kIdOk, true},
      {"journal out before expiry", HDateTime(2010, 12, 1, 10).GetValue(), TransActionJournalOutRemind,
       Reminder::kFirstRadio, platform::kIdOk, false},
      {"journal out after expiry, expire this", HDateTime(2011, 2, 1, 10).GetValue(), TransActionJournalOutRemind,
       Reminder::kExpireThisRadio, platform::kIdOk, true},
      {"cancelled", HDateTime(2010, 12, 1, 10).GetValue(), TransActionJournalOutRemind, 0, platform::kIdCancel,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    choice = c.choice;
    // A choice of 0 marks the cancelled case. It replaces play for good, so that row must stay
    // last: a row after it would be cancelled too.
    if (!c.choice)
      pages.play = [](WizardPageModel& page) {
        page.OnCancel();
        return kAnswerCancel;
      };
    // The flag goes in as true for the exercise reminder and false for a journal out, and
    // applyReminder may change it. Only the third row must turn it over: 2011-02-01 is past the
    // expiry and the expire choice is taken, so false becomes true.
    bool optionReminder = c.action != TransActionJournalOutRemind;
    EXPECT_EQ(EditDialogs().applyReminder("XYZC", c.date, c.action, optionReminder), c.result);
    EXPECT_EQ(optionReminder, c.optionReminder);
  }
}

TEST_F(AutoOptionEventsMenuTest, ThePositionHistoryShowsOnTheTransactionsScreenWhileTheFormStaysOpen) {
  ASSERT_TRUE(StartEngine());
  CTransView* view = OpenWindow<CTransView>(CMainFrame::kTransactions, QSize(1200, 760));
  ASSERT_NE(view, nullptr);
  // Leaving the Transactions screen first makes the later view check prove that the OK click
  // brought it back.
  m_frame->SwitchView(CMainFrame::kWelcome);
  Settle();
  autooptionsmenu::InstallAutoOptionDialogs(*m_frame);
  qmui::QtPageHost host(m_frame.get());
  SetWizardPageHost(&host);
  bool acted = false;
  // Set up before applyReminder is called, since that call returns only after the form closes; the
  // clicks run while it waits.
  shelltest::WhenModal([&](QWidget* form) {
    acted = true;
    EXPECT_EQ(form->windowTitle(), "Apply Reminder");
    auto* ok = dynamic_cast<QPushButton*>(FindDialogControl(form, Reminder::kOkButton));
    ASSERT_NE(ok, nullptr);
    // This first OK is clicked before the test picks a radio button. It must show the history of
    // XYZC and leave the form up; the second OK, after the pick, ends it with kIdOk.
    QTest::mouseClick(ok, Qt::LeftButton);
    Settle();
    EXPECT_EQ(m_frame->GetCurrentViewId(), CMainFrame::kTransactions);
    EXPECT_EQ(view->Mode(), transview::kModeBySymbol);
    EXPECT_EQ(view->Category(), transview::kViewPositions);
    EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_Symbol, "XYZC");
    EXPECT_TRUE(form->isVisible());
    auto* first = dynamic_cast<QRadioButton*>(FindDialogControl(form, Reminder::kFirstRadio));
    ASSERT_NE(first, nullptr);
    // Qt takes a click on a radio button only over its indicator and label, so the click goes near
    // the left edge; the centre of a wide button could miss.
    QTest::mouseClick(first, Qt::LeftButton, Qt::NoModifier, QPoint(4, first->height() / 2));
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  bool optionReminder = true;
  EXPECT_EQ(EditDialogs().applyReminder("XYZC", HDateTime(2010, 12, 1, 10).GetValue(),
                                        TransActionCallExerciseRemind, optionReminder),
            platform::kIdOk);
  // Without this, a form that never appeared would skip the checks in the callback unnoticed.
  EXPECT_TRUE(acted);
  EXPECT_TRUE(optionReminder);
}

}  // namespace
