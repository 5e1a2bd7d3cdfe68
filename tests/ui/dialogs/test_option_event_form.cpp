// The option event dialogs through their forms on a temporary home: an
// option chosen in the list and expired with the Add button, and an exercise
// reaching the share designation form, which shows its stage and counts and
// closes with Close leaving nothing stored.
#include <string>

#include <QComboBox>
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
#include "screens/edit/CExerciseAssignExpire2Dlg.h"
#include "screens/edit/CExerciseAssignExpireDlg.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/ui/dialogs/ColumnWidthCheck.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/controls/GCheckListCtrl.h"
#include "ui/controls/GDateCell.h"
#include "ui/dialogs/edit/CExerciseAssignExpireForm.h"

namespace {

using importui::Click;
using importui::Control;
using importui::FormScript;
using Dlg = CExerciseAssignExpireDlg;
using Dlg2 = CExerciseAssignExpire2Dlg;

// Takes a bought call through the option event dialog: expired in part, exercised as far as the
// share designation form, or given a date by hand. The fixture stores the symbols and the trade
// and loads the symbol cache; a test queues its form steps in a FormScript, and DoModal then runs
// them and returns once the form is closed. An exercise opens a second form while the first is
// still inside its Add click, so that test queues two steps. Events and trades are read with SQL
// after DoModal.
class OptionEventFormTest : public importui::FormTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    importui::FormTest::SetUp();
    platform::SetStandardBiasOverride(0);
    qmui::RegisterOptionEventForms();
    qmtest::Messages().Clear();
    HSymbolCache::Destroy();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_strike, sym_exp_date, "
        "sym_cont_size, cur_name) values ('XYZ', 'XYZ', 0, NULL, NULL, NULL, NULL, 'USD'), "
        "('XYZC', 'XYZC', 1, 'XYZ', 50000000, '2009-01-17 12:00:00', 100000000, 'USD')"));
    // The cache is dropped before the inserts and loaded after them; loaded earlier it would lack
    // the two symbols. A test that inserts a further symbol has to drop and load it again.
    HSymbolCache::Instance(false)->LoadAll();
    TransRecord rec = qmtest::TradeRecord("XYZC", TransActionBuyCall, 2, 3, "2008-12-01 10:00:00");
    // The total agrees with the rest of the record: 2 contracts of 100 shares at 3 are 600. The
    // contract size is stored as 100000000, in millionths like the strike of 50000000, which is
    // 50.
    rec.Set(TransColumnTotal, "600");
    call = qmtest::StoreTrade(rec);
  }
  void TearDown() override {
    HSymbolCache::Destroy();
    platform::ClearStandardBiasOverride();
    importui::FormTest::TearDown();
  }
  // Holds for tests in which XYZC is the one trade stored. A test that adds a second trade has to
  // look for its row itself, since the count of 1 would fail.
  static void SelectFirstOption(QDialog* form) {
    auto* list = Control<GCheckListCtrl>(form, Dlg::kOptionList);
    ASSERT_EQ(list->GetRowCount(), 1);
    list->SelectItem(0);
  }

  // On 1 June 2009 XYZC, which expired on 17 January, is past its expiry, while an option of 1
  // July is not; the dates the form shows depend on this.
  qmtest::PinnedClock clock{2009, 6, 1};
  std::string call;
};

TEST_F(OptionEventFormTest, AnOptionChosenInTheListIsExpiredByAdd) {
  FormScript script;
  script.Then([&](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Exercise/Assign/Expire Options - Part 1");
    EXPECT_FALSE(Control<QPushButton>(form, Dlg::kAddButton)->isEnabled());
    SelectFirstOption(form);
    EXPECT_EQ(Control<QLineEdit>(form, Dlg::kQuantityEdit)->text(), "2");
    EXPECT_EQ(Control<QLineEdit>(form, Dlg::kSharesEdit)->text(), "200");
    EXPECT_EQ(Control<QLineEdit>(form, Dlg::kTransIdEdit)->text().toStdString(), call);
    auto* action = Control<QComboBox>(form, Dlg::kActionCombo);
    EXPECT_EQ(action->currentText(), "Exercise");
    // Assign is refused on a bought call.
    action->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, which Qt sends for a choice made by the user,
    // so the test emits it to run the dialog's handling of the choice.
    emit action->activated(1);
    EXPECT_EQ(action->currentText(), "Exercise");
    action->setCurrentIndex(2);
    emit action->activated(2);
    // The count takes every key; what is no whole number keeps Add back and
    // is refused by name when the field is left.
    auto* quantity = Control<QLineEdit>(form, Dlg::kQuantityEdit);
    quantity->setFocus();
    quantity->selectAll();
    for (const char* typed : {"1x", "1.5", "-1"}) {
      SCOPED_TRACE(typed);
      // Selects the text left by the round before, so that the next entry replaces it instead of
      // being added to it.
      QTest::keyClick(quantity, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(quantity, typed);
      EXPECT_EQ(quantity->text().toStdString(), typed);
      EXPECT_FALSE(Control<QPushButton>(form, Dlg::kAddButton)->isEnabled());
      // Leaving the field is what brings up the message. The focus has to be back in the field
      // with the text unchanged, so that the entry can be corrected.
      QTest::keyClick(quantity, Qt::Key_Tab);
      EXPECT_TRUE(quantity->hasFocus());
      EXPECT_EQ(quantity->text().toStdString(), typed);
    }
    EXPECT_EQ(importui::Shown(),
              (std::vector<std::string>{
                  Dlg::kAssignInvalidMessage,
                  "The Quantity field takes a whole number; \"1x\" is not one. Please correct it.",
                  "The Quantity field takes a whole number; \"1.5\" is not one. Please correct it.",
                  "The Quantity field takes no negative number; \"-1\" is below zero. Please correct it."}));
    QTest::keyClick(quantity, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(quantity, "1");
    EXPECT_EQ(Control<QLineEdit>(form, Dlg::kSharesEdit)->text(), "100");
    ASSERT_TRUE(Control<QPushButton>(form, Dlg::kAddButton)->isEnabled());
    Click(form, Dlg::kAddButton);
    // Listed again with one contract open.
    auto* list = Control<GCheckListCtrl>(form, Dlg::kOptionList);
    ASSERT_EQ(list->GetRowCount(), 1);
    EXPECT_EQ(list->GetCellText(0, 6), "1 of 2");
    Click(form, Dlg::kCloseButton);
  });
  Dlg dialog;
  dialog.DoModal();
  EXPECT_EQ(importui::Shown().size(), 4u);
  // event_qty is in millionths, so 1000000 reads as 1 contract; 6 is the type stored for Expire.
  EXPECT_EQ(importui::Rows("select event_type, round(event_qty/1000000) from event_table"),
            std::vector<std::string>{"6|1"});
}

// A typed event date and then Expire chosen: the expiry takes its expiration
// date, and the user is told the typed day is not the one recorded; back on
// Exercise, a newly typed date stays.
TEST_F(OptionEventFormTest, ATypedDateMeetsAChangedActionWithAWord) {
  FormScript script;
  script.Then([&](QDialog* form) {
    SelectFirstOption(form);
    auto* date = Control<GDateCell>(form, Dlg::kDatePicker);
    auto* action = Control<QComboBox>(form, Dlg::kActionCombo);
    date->setFocus();
    date->setDate(QDate(2009, 1, 9));
    action->setCurrentIndex(2);
    emit action->activated(2);
    EXPECT_EQ(action->currentText(), "Expire");
    EXPECT_EQ(date->date(), QDate(2009, 1, 17));
    EXPECT_EQ(importui::Shown(),
              std::vector<std::string>{"Event Date: an Expire event is recorded on the option's expiration date "
                                       "(01/17/2009), not on 01/09/2009 as typed."});
    // Saves a picture of the form when QM_EVENT_PICTURE names a file; with the variable unset
    // nothing is written and the checks are the same.
    if (const char* out = std::getenv("QM_EVENT_PICTURE")) form->grab().save(QString::fromUtf8(out));
    action->setCurrentIndex(0);
    emit action->activated(0);
    date->setDate(QDate(2009, 1, 12));
    // Choosing Exercise while it is already chosen runs the same handling again, and 12 January
    // has to survive it without a second message.
    action->setCurrentIndex(0);
    emit action->activated(0);
    EXPECT_EQ(date->date(), QDate(2009, 1, 12));
    EXPECT_EQ(importui::Shown().size(), 1u);
    Click(form, Dlg::kCloseButton);
  });
  Dlg dialog;
  dialog.DoModal();
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from event_table"), "0");
}

TEST_F(OptionEventFormTest, AnExerciseReachesTheShareDesignationForm) {
  FormScript script;
  script.Then([&](QDialog* form) {
    SelectFirstOption(form);
    // The day before the expiry, picked in the date field.
    auto* date = Control<GDateCell>(form, Dlg::kDatePicker);
    date->setFocus();
    date->setDate(QDate(2009, 1, 16));
    EXPECT_EQ(date->date(), QDate(2009, 1, 16));
    // The share designation form runs inside Add, once this step is done.
    QTimer::singleShot(0, form, [form] {
      // Add does not return until the share designation form is closed, so a direct click would
      // hold up this step while the second one has to run. The timer lets this step end first; Add
      // then runs the second form to its end, and Close shuts the first. The form pointer is
      // captured by value because the step's own variables are gone by then.
      Click(form, Dlg::kAddButton);
      Click(form, Dlg::kCloseButton);
    });
  });
  script.Then([&](QDialog* form) {
    EXPECT_EQ(form->windowTitle(),
              "Exercise/Assign/Expire Options - Part 2 (Designate & Associate the Stock Buys Event)");
    EXPECT_TRUE(Control<QRadioButton>(form, Dlg2::kNakedRadio)->isChecked());
    EXPECT_FALSE(Control<GCheckListCtrl>(form, Dlg2::kEligibleList)->isEnabled());
    // Both contracts are exercised, 2 x 100 = 200 shares. Naked counts the full 200 as selected,
    // so OK is enabled at once; Covered starts again from 0, which disables it.
    EXPECT_EQ(Control<QLabel>(form, Dlg2::kNeededLabel)->text(), "200 Shares are needed to finish this event.");
    EXPECT_EQ(Control<QLabel>(form, Dlg2::kSelectedLabel)->text(), "200 Shares Selected.");
    // Exercising a bought call buys the stock, so the buy label shows and the sale label does not.
    EXPECT_TRUE(Control<QLabel>(form, Dlg2::kBuyLabel)->isVisible());
    EXPECT_FALSE(Control<QLabel>(form, Dlg2::kSaleLabel)->isVisible());
    EXPECT_TRUE(Control<QPushButton>(form, Dlg2::kOkButton)->isEnabled());
    Click(form, Dlg2::kCoveredRadio);
    EXPECT_TRUE(Control<GCheckListCtrl>(form, Dlg2::kEligibleList)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(form, Dlg2::kOkButton)->isEnabled());
    EXPECT_EQ(Control<QLabel>(form, Dlg2::kSelectedLabel)->text(), "0 Shares Selected.");
    Click(form, Dlg2::kCloseButton);
  });
  Dlg dialog;
  dialog.DoModal();
  EXPECT_TRUE(importui::Shown().empty()) << testing::PrintToString(importui::Shown());
  EXPECT_EQ(importui::Rows("select count(*) from event_table"), std::vector<std::string>{"0"});
  // The one trade left is the call from SetUp: closing the second form gave up the exercise
  // without storing a stock trade.
  EXPECT_EQ(importui::Rows("select count(*) from trans_table"), std::vector<std::string>{"1"});
}

// An option that expires a month after today: the date field shows the very
// date the dialog holds, today for an exercise and the expiration date for
// an expiry, and the expiry is stored on the date shown.
TEST_F(OptionEventFormTest, TheDateFieldShowsTheDateHeldForAnOptionExpiringAfterToday) {
  ASSERT_TRUE(qmtest::Exec(
      "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_strike, sym_exp_date, "
      "sym_cont_size, cur_name) values ('XYZJ', 'XYZJ', 1, 'XYZ', 50000000, '2009-07-01 23:59:59', 100000000, "
      "'USD')"));
  HSymbolCache::Destroy();
  HSymbolCache::Instance(false)->LoadAll();
  TransRecord rec = qmtest::TradeRecord("XYZJ", TransActionBuyCall, 1, 3, "2009-05-01 10:00:00");
  const std::string july = qmtest::StoreTrade(rec);
  FormScript script;
  script.Then([&](QDialog* form) {
    auto* list = Control<GCheckListCtrl>(form, Dlg::kOptionList);
    // XYZC is listed too, so the row is found by trans_id. -1 stands for not found and ends the
    // step before SelectItem could get it.
    int row = -1;
    for (int i = 0; i < list->GetRowCount(); ++i)
      if (list->GetCellText(i, 0) == july) row = i;
    ASSERT_GE(row, 0);
    list->SelectItem(row);
    auto* date = Control<GDateCell>(form, Dlg::kDatePicker);
    auto* action = Control<QComboBox>(form, Dlg::kActionCombo);
    EXPECT_EQ(action->currentText(), "Exercise");
    EXPECT_EQ(date->date(), QDate(2009, 6, 1));
    action->setCurrentIndex(2);
    emit action->activated(2);
    EXPECT_EQ(date->date(), QDate(2009, 7, 1));
    // An expiry needs no shares designated, so Add returns without a second form and can be
    // clicked directly here.
    Click(form, Dlg::kAddButton);
    Click(form, Dlg::kCloseButton);
  });
  Dlg dialog;
  dialog.DoModal();
  EXPECT_TRUE(importui::Shown().empty()) << testing::PrintToString(importui::Shown());
  EXPECT_EQ(importui::Rows("select date(event_date) from event_table where event_type = 6"),
            std::vector<std::string>{"2009-07-01"});
}

// The symbol has 21 characters, three of them spaces inside it, and the trade is for 1234
// contracts, so both the Symbol and the Open column get long text. The second row expected is XYZC
// from SetUp.
TEST_F(OptionEventFormTest, TheOptionListShowsALongSymbolWhole) {
  ASSERT_TRUE(qmtest::Exec(
      "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_strike, sym_exp_date, "
      "sym_cont_size, cur_name) values ('XYZ   090117C00052500', 'XYZ   090117C00052500', 1, 'XYZ', 52500000, "
      "'2009-01-17 12:00:00', 100000000, 'USD')"));
  HSymbolCache::Destroy();
  HSymbolCache::Instance(false)->LoadAll();
  TransRecord rec = qmtest::TradeRecord("XYZ   090117C00052500", TransActionBuyCall, 1234, 3, "2008-12-02 10:00:00");
  qmtest::StoreTrade(rec);
  FormScript script;
  script.Then([&](QDialog* form) {
    auto* list = Control<GCheckListCtrl>(form, Dlg::kOptionList);
    ASSERT_EQ(list->GetRowCount(), 2);
    // Trans. ID., Date, Transaction, Symbol, Strike, Price, Open.
    importui::ExpectColumnsWhole(*list, {1, 2, 3, 4, 6});
    Click(form, Dlg::kCloseButton);
  });
  Dlg dialog;
  dialog.DoModal();
}

}  // namespace
