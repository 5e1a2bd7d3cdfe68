// "Reconcile - Best Fit" through its form behind the real page host, by the
// keyboard alone: Start off until a box is ticked, the inputs following the
// boxes, and Cancel ending the dialog.
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "core/Enumerations.h"
#include "model/accounts/HSession.h"
#include "screens/maintenance/CReconBestGuessDlg.h"
#include "tests/support/PinnedClock.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/controls/GDateCell.h"
#include "ui/dialogs/maintenance/CReconBestGuessForm.h"

namespace {

using importui::Control;
using importui::FormScript;
using importui::Key;
using Dlg = CReconBestGuessDlg;

// The form's enabling rules are checked in one pass over a ledger with a single account. A script
// step, queued before DoModal blocks, ticks one box after the other and reads which controls are
// on after each. Once the form is gone, the dialog object is asked for the same ticks, which shows
// that they reached it and not just the widgets.
class BestFitFormTest : public importui::FormTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    importui::FormTest::SetUp();
    qmui::RegisterReconBestGuessForm();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    ASSERT_TRUE(qmtest::InsertAccount(4, "Tools"));
  }
  qmtest::PinnedClock m_clock{2010, 1, 15};
};

TEST_F(BestFitFormTest, TheBoxesEnableStartAndTheInputs) {
  FormScript script;
  script.Then([](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Reconcile - Best Fit");
    EXPECT_FALSE(Control<QCheckBox>(form, Dlg::kZeroCrossing)->isVisible());
    EXPECT_FALSE(Control<QCheckBox>(form, Dlg::kLongShort)->isVisible());
    auto* start = Control<QPushButton>(form, Dlg::kStart);
    EXPECT_EQ(start->text(), "Start");
    EXPECT_FALSE(start->isEnabled());
    auto* accounts = Control<QComboBox>(form, Dlg::kAccounts);
    EXPECT_EQ(accounts->itemText(0), "All");
    EXPECT_EQ(Control<QComboBox>(form, Dlg::kGrouping)->count(), 5);
    auto* smart = Control<QCheckBox>(form, Dlg::kSmartTime);
    EXPECT_TRUE(smart->hasFocus());
    // Only "2. Expire Options": the dates, symbol and grouping are off.
    Key(form, Qt::Key_Tab);
    // The focus starts on the smart time box, so one Tab reaches the expire box and Space ticks
    // it.
    Key(form, Qt::Key_Space);
    EXPECT_TRUE(Control<QCheckBox>(form, Dlg::kExpireOptions)->isChecked());
    EXPECT_TRUE(start->isEnabled());
    EXPECT_TRUE(accounts->isEnabled());
    for (int id : {Dlg::kStartDate, Dlg::kEndDate, Dlg::kSymbols, Dlg::kGrouping})
      EXPECT_FALSE(FindDialogControl(form, id)->isEnabled()) << id;
    // The expire box stays ticked here, so one box that needs the inputs is enough to turn them
    // on.
    smart->setFocus();
    Key(form, Qt::Key_Space);
    for (int id : {Dlg::kStartDate, Dlg::kEndDate, Dlg::kSymbols, Dlg::kGrouping})
      EXPECT_TRUE(FindDialogControl(form, id)->isEnabled()) << id;
    Key(form, Qt::Key_Escape);
  });
  Dlg dialog(-1);
  EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
  // Escape ends the dialog but does not take the ticks back, so both can still be read.
  EXPECT_TRUE(dialog.IsChecked(Dlg::kSmartTime));
  EXPECT_TRUE(dialog.IsChecked(Dlg::kExpireOptions));
}

}  // namespace
