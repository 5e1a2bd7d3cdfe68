// "Lock/Unlock Groups" and "Smart Time" through their form behind the real
// page host: the controls each mode shows, the radios switching which date
// can be edited by the keyboard alone, and OK and Cancel ending the dialog.
#include <string>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/Enumerations.h"
#include "model/accounts/HSession.h"
#include "screens/maintenance/CLockToggleDialog.h"
#include "tests/support/PinnedClock.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/controls/GDateCell.h"
#include "ui/dialogs/maintenance/CLockToggleForm.h"

namespace {

using importui::Control;
using importui::FormScript;
using importui::Key;
using Dlg = CLockToggleDialog;

// Gives each test the form registered, the client "default" selected and a fixed current day. A
// test queues its FormScript step first and calls DoModal afterwards, because DoModal returns only
// once the step's last key has ended the dialog.
class LockToggleFormTest : public importui::FormTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    importui::FormTest::SetUp();
    qmui::RegisterLockToggleForm();
    // A fatal failure here makes GoogleTest skip the test body, so no dialog is opened without a
    // client.
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  }
  // As a member it is set before SetUp runs and holds until the fixture is destroyed, so the date
  // limits don't depend on the day of the run.
  qmtest::PinnedClock m_clock{2010, 1, 15};
};

TEST_F(LockToggleFormTest, TheRadiosChooseTheEditableDateAndCancelEnds) {
  FormScript script;
  script.Then([](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Lock/Unlock Groups");
    EXPECT_EQ(Control<QLabel>(form, Dlg::kIntro)->text(), "This will lock or unlock your gain/loss results.");
    EXPECT_FALSE(Control<QComboBox>(form, Dlg::kAccounts)->isVisible());
    EXPECT_FALSE(Control<QLabel>(form, Dlg::kStartLabel)->isVisible());
    auto* lock = Control<QRadioButton>(form, Dlg::kLockRadio);
    auto* unlock = Control<QRadioButton>(form, Dlg::kUnlockRadio);
    auto* first = Control<GDateCell>(form, Dlg::kFirstDate);
    auto* second = Control<GDateCell>(form, Dlg::kSecondDate);
    EXPECT_TRUE(lock->isChecked());
    EXPECT_TRUE(lock->hasFocus());
    EXPECT_EQ(first->GetState(), GDateCell::kNormal);
    EXPECT_EQ(second->GetState(), GDateCell::kReadOnly);
    EXPECT_EQ(first->RangeFirst(), QDate(1900, 1, 1));
    // The latest date allowed is the pinned day, so this value must change together with m_clock.
    EXPECT_EQ(first->RangeLast(), QDate(2010, 1, 15));
    // The arrow key works because the lock radio has the focus: it checks the unlock radio, and
    // the two dates swap between editable and read-only.
    Key(form, Qt::Key_Down);
    EXPECT_TRUE(unlock->isChecked());
    EXPECT_EQ(first->GetState(), GDateCell::kReadOnly);
    EXPECT_EQ(second->GetState(), GDateCell::kNormal);
    Key(form, Qt::Key_Escape);
  });
  Dlg dialog(0);
  EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
  // The radio choice is still readable from the dialog object after Cancel.
  EXPECT_EQ(dialog.CheckedRadio(), Dlg::kUnlockRadio);
}

TEST_F(LockToggleFormTest, SmartTimeShowsTheAccountAndDatesAndOkEnds) {
  // Stored before the dialog opens, so that the list has an account to show and OK is enabled for
  // the Return key.
  ASSERT_TRUE(qmtest::InsertAccount(4, "Tools"));
  FormScript script;
  script.Then([](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Smart Time");
    EXPECT_FALSE(Control<QRadioButton>(form, Dlg::kLockRadio)->isVisible());
    EXPECT_FALSE(Control<QLabel>(form, Dlg::kRestrictText)->isVisible());
    auto* accounts = Control<QComboBox>(form, Dlg::kAccounts);
    EXPECT_TRUE(accounts->isVisible());
    EXPECT_EQ(accounts->currentText(), "Tools");
    EXPECT_EQ(Control<QLabel>(form, Dlg::kEndLabel)->text(), "End Date:");
    EXPECT_EQ(Control<GDateCell>(form, Dlg::kSecondDate)->GetState(), GDateCell::kNormal);
    EXPECT_TRUE(Control<QPushButton>(form, Dlg::kOk)->isEnabled());
    Key(form, Qt::Key_Return);
  });
  Dlg dialog(1);
  EXPECT_EQ(dialog.DoModal(), platform::kIdOk);
}

// No account is inserted here, so OK stays disabled and the step leaves by Escape, which gives
// kIdCancel.
TEST_F(LockToggleFormTest, SmartTimeWithoutAccountsHasOkOff) {
  FormScript script;
  script.Then([](QDialog* form) {
    EXPECT_FALSE(Control<QPushButton>(form, Dlg::kOk)->isEnabled());
    Key(form, Qt::Key_Escape);
  });
  Dlg dialog(1);
  EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
}

}  // namespace
