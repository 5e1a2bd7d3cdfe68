// The forms of the trade-moving dialogs behind the real page host, with the
// engine running, driven by the keyboard alone: a symbol renamed with the
// destination typed in lower case; trades found, ticked and moved to another
// account; option events undone over a range.
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "platform/TimeZone.h"
#include "screens/EngineStartup.h"
#include "screens/maintenance/CRenameSymbolDlg.h"
#include "screens/maintenance/CTransferAcctDlg.h"
#include "screens/maintenance/CUndoEventDlg.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/ui/dialogs/ColumnWidthCheck.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/controls/GCheckListCtrl.h"
#include "ui/dialogs/maintenance/CRenameSymbolForm.h"
#include "ui/controls/GDateCell.h"
#include "ui/dialogs/maintenance/CTransferAcctForm.h"
#include "ui/dialogs/maintenance/CUndoEventForm.h"
#include <QAbstractButton>
#include <QLabel>
#include <QRadioButton>
#include <map>

#include "tests/ui/controls/UiTestSupport.h"

namespace {

using importui::Control;
using importui::FormScript;
using importui::Key;
using importui::Shown;
using importui::Type;

// Runs the rename, transfer and undo dialogs modally against a database that the fixture fills
// with two accounts and two symbols. A test stores its trades, starts the engine, queues its key
// presses as a step of a FormScript and then calls DoModal, which does not return until that step
// has closed the form. The step therefore has to be queued before DoModal and has to end with the
// form closed, by Escape or by the action that finishes the dialog. What was stored is read back
// with SQL afterwards.
class MoveTradesFormsTest : public importui::FormTest {
 protected:
  // An ASSERT that fails here makes googletest skip the test body, so the tests may count on both
  // accounts and both symbols. The Down presses in the tests depend on Main standing above Second
  // in the combos.
  void SetUp() override {
    RegisterEnumerations();
    importui::FormTest::SetUp();
    qmtest::ForgetProgramWide();
    platform::SetStandardBiasOverride(0);
    qmui::RegisterRenameSymbolForm();
    qmui::RegisterTransferAcctForm();
    qmui::RegisterUndoEventForm();
    // Shown() is compared with complete lists of messages, so one left from an earlier test would
    // fail the comparison.
    qmtest::Messages().Clear();
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Second"));
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                             "('AAA', 'AAA', 0, 'Alpha Inc'), ('AAB', 'AAB', 0, 'Alpha New')"));
  }
  void TearDown() override {
    qmtest::ForgetProgramWide();
    platform::ClearStandardBiasOverride();
    importui::FormTest::TearDown();
  }
  // Stores one trade at a price of 10 and returns its trans_id as text, ready to be joined into
  // SQL or compared with a list cell. The default date serves the tests in which the day does not
  // matter.
  static std::string Trade(const std::string& symbol, int action, double qty, int account,
                           const std::string& when = "2010-01-05 10:00:00") {
    TransRecord rec = qmtest::TradeRecord(symbol, action, qty, 10, when, account);
    return qmtest::StoreTrade(rec);
  }
  // Built with the fixture object, before SetUp runs, so the accounts and trades are already
  // stored under the pinned time. Noon on 15 June 2010 lies after the option expiry of 19 March
  // that the undo test stores.
  qmtest::PinnedClock m_clock{2010, 6, 15, 12, 0, 0};
};

// Both accounts hold a trade in AAA, but the rename is narrowed to Main, so the trade of 50 in
// Second is the control that has to keep its symbol.
TEST_F(MoveTradesFormsTest, RenameByKeyboardTakesTheTypedDestinationInUpperCase) {
  Trade("AAA", TransActionBuy, 100, 1);
  Trade("AAA", TransActionBuy, 50, 2);
  ASSERT_TRUE(StartEngine());
  using Dlg = CRenameSymbolDlg;
  FormScript script;
  script.Then([&](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Symbol - Rename/Change Name");
    auto* account = Control<QComboBox>(form, Dlg::kAccountCombo);
    auto* from = Control<QComboBox>(form, Dlg::kFromCombo);
    auto* to = Control<QComboBox>(form, Dlg::kToCombo);
    ASSERT_TRUE(account && from && to);
    EXPECT_EQ(account->currentText(), "All");
    EXPECT_EQ(from->currentText(), "AAA");
    EXPECT_EQ(Control<QLineEdit>(form, Dlg::kFromDescription)->text(), "Alpha Inc");
    ASSERT_EQ(QApplication::focusWidget(), account);
    // "Main" is the entry below "All".
    Key(form, Qt::Key_Down);
    EXPECT_EQ(account->currentText(), "Main");
    // Tab to the source, past its description, into the destination.
    Key(form, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), from);
    Key(form, Qt::Key_Tab);
    Key(form, Qt::Key_Tab);
    // An editable combo may hand the focus to its inner line edit, so either of the two counts as
    // having arrived.
    ASSERT_TRUE(QApplication::focusWidget() == to || QApplication::focusWidget() == to->lineEdit());
    Type(form, "aab");
    EXPECT_EQ(to->currentText(), "AAB");
    EXPECT_EQ(Control<QLineEdit>(form, Dlg::kToDescription)->text(), "Alpha New");
    // Tab past the description to Update and press it; the dialog stays open.
    Key(form, Qt::Key_Tab);
    Key(form, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Control(form, Dlg::kUpdateButton));
    Key(form, Qt::Key_Space);
    // Two trades in AAA are stored and one of them is in Main, hence the count of 1. The full list
    // is compared, so an additional message would fail here too.
    EXPECT_EQ(Shown(),
              std::vector<std::string>{"1 Transactions transferred from symbol \"AAA\" to symbol \"AAB\" successfully"});
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(account->currentText(), "Main");
    EXPECT_EQ(from->currentText(), "AAB");
    Key(form, Qt::Key_Escape);
  });
  CRenameSymbolDlg dialog;
  dialog.DoModal();
  EXPECT_EQ(qmtest::ScalarOf("select group_concat(concat(acct_id, ' ', sym_name) order by acct_id) from trans_table"),
            "1 AAB,2 AAA");
}

// Two trades are found and one is ticked, so the second shows that the transfer goes by the tick
// and not by the search result.
TEST_F(MoveTradesFormsTest, TransferByKeyboardFindsTicksAndMoves) {
  const std::string first = Trade("AAA", TransActionBuy, 100, 1, "2010-01-05 10:00:00");
  const std::string second = Trade("AAB", TransActionBuy, 50, 1, "2010-01-06 10:00:00");
  ASSERT_TRUE(StartEngine());
  using Dlg = CTransferAcctDlg;
  FormScript script;
  script.Then([&](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Transfer Account/Transactions");
    auto* from = Control<QComboBox>(form, Dlg::kFromCombo);
    auto* to = Control<QComboBox>(form, Dlg::kToCombo);
    auto* list = Control<GCheckListCtrl>(form, Dlg::kTransactionList);
    ASSERT_TRUE(from && to && list);
    EXPECT_EQ(from->currentText(), "Main");
    EXPECT_FALSE(Control(form, Dlg::kUpdateButton)->isEnabled());
    ASSERT_EQ(QApplication::focusWidget(), from);
    // To: "Second"; back to Find and press it.
    Key(form, Qt::Key_Tab);
    // The Tab order is From, Find, To: the first press lands on Find and this one on To, which is
    // why a single Backtab returns to Find below.
    Key(form, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), to);
    Key(form, Qt::Key_Down);
    EXPECT_EQ(to->currentText(), "Second");
    Key(form, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), Control(form, Dlg::kFindButton));
    Key(form, Qt::Key_Space);
    ASSERT_EQ(list->GetRowCount(), 2);
    // The earlier trade has to be in row 0, as the tick below is set by position while the final
    // queries go by trans_id.
    EXPECT_EQ(list->GetCellText(0, Dlg::kColId), first);
    // Space ticks the current row; the second stays unticked.
    ASSERT_EQ(QApplication::focusWidget(), list);
    Key(form, Qt::Key_Space);
    EXPECT_EQ(list->GetCheck(0, Dlg::kColSelect), 2);
    EXPECT_EQ(list->GetCheck(1, Dlg::kColSelect), 1);
    Key(form, Qt::Key_Tab);
    // Tab passes over disabled widgets, so arriving here also proves that Update, disabled when
    // the form opened, has been enabled since.
    ASSERT_EQ(QApplication::focusWidget(), Control(form, Dlg::kUpdateButton));
    // The answer has to be waiting before the press, because the question is asked and answered
    // while the press is still being handled.
    qmtest::Messages().Answer(platform::kIdYes);
    Key(form, Qt::Key_Space);
  });
  CTransferAcctDlg dialog;
  EXPECT_EQ(dialog.DoModal(), platform::kIdOk);
  EXPECT_TRUE(dialog.Transferred());
  EXPECT_EQ(Shown(),
            (std::vector<std::string>{CTransferAcctDlg::kQuestion, "1 transaction transferred from Main to Second."}));
  EXPECT_EQ(qmtest::ScalarOf("select acct_id from trans_table where trans_id = " + first), "2");
  EXPECT_EQ(qmtest::ScalarOf("select acct_id from trans_table where trans_id = " + second), "1");
}

// Each Alt letter of the transfer form reaches one control: Alt+F presses
// Find at once (the account label once took F too, so that Alt+F only
// moved between the two).
TEST_F(MoveTradesFormsTest, TransferLettersAreDistinctAndAltFFinds) {
  Trade("AAA", TransActionBuy, 100, 1, "2010-01-05 10:00:00");
  ASSERT_TRUE(StartEngine());
  using Dlg = CTransferAcctDlg;
  FormScript script;
  script.Then([&](QDialog* form) {
    std::map<QChar, QString> letters;
    // Notes the letter behind the first ampersand of a text, in lower case, so that "&Find" and
    // "&from" would clash on f. A text with no ampersand, or with its first one at the very end,
    // is passed over. After a clash the later text replaces the earlier in the map and the scan
    // goes on, so one run can report several clashes.
    auto take = [&](const QString& text) {
      const int at = text.indexOf('&');
      if (at < 0 || at + 1 >= text.size()) return;
      const QChar letter = text.at(at + 1).toLower();
      EXPECT_FALSE(letters.count(letter)) << "Alt+" << QString(letter).toStdString() << " of \""
                                          << text.toStdString() << "\" and \"" << letters[letter].toStdString()
                                          << "\"";
      letters[letter] = text;
    };
    // In Qt a label's letter works by moving the focus to its buddy, so a label without one takes
    // no letter and is left out.
    for (const QLabel* label : form->findChildren<QLabel*>())
      if (label->buddy()) take(label->text());
    for (const QAbstractButton* button : form->findChildren<QAbstractButton*>()) take(button->text());
    EXPECT_TRUE(letters.count('f'));
    auto* list = Control<GCheckListCtrl>(form, Dlg::kTransactionList);
    ASSERT_TRUE(list);
    qmtest::PressMnemonic(form, Qt::Key_F);
    EXPECT_EQ(list->GetRowCount(), 1);
    Key(form, Qt::Key_Escape);
  });
  CTransferAcctDlg dialog;
  dialog.DoModal();
}

TEST_F(MoveTradesFormsTest, UndoByKeyboardUndoesTheChosenAccountsExpiries) {
  ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_exp_date, "
                           "sym_cont_size) values ('AAAC', 'AAAC', 1, 'AAA', '2010-03-19 12:00:00', 100000000)"));
  // An expiry in each account: the option trade, its expiring trade, their
  // option group and the event.
  std::vector<std::string> expiring;
  // Fills expiring in account order: element 0 belongs to Main and element 1 to Second, which the
  // queries at the end rely on.
  for (int account : {1, 2}) {
    const std::string open = Trade("AAAC", TransActionBuyCall, 1, account);
    expiring.push_back(Trade("AAAC", TransActionExpireBuyCall, 1, account, "2010-03-19 12:00:00"));
    // Quantities are stored in millionths, so 1000000 is the one contract traded above. The group
    // ties the opening trade to the expiring one by their ids, so both have to be stored first.
    ASSERT_TRUE(qmtest::Exec("insert into grp_table (grp_qty, grp_open_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, "
                             "grp_type, trans_id_open, trans_id_close, grp_locked) values (1000000, 1000000, 0, 0, 0, " +
                             std::to_string(GroupTypeQMManagedOption) + ", " + open + ", " + expiring.back() + ", 0)"));
    ASSERT_TRUE(qmtest::Exec("insert into event_table (event_type, event_date, event_qty, trans_id, gen_trans_id) "
                             "values (6, '2010-03-19 12:00:00', 1000000, " + expiring.back() + ", NULL)"));
  }
  ASSERT_TRUE(StartEngine());
  using Dlg = CUndoEventDlg;
  FormScript script;
  script.Then([&](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Undo Exercise/Assign/Expire Events");
    auto* account = Control<QComboBox>(form, Dlg::kAccountCombo);
    auto* event = Control<QComboBox>(form, Dlg::kEventCombo);
    auto* from = Control<GDateCell>(form, Dlg::kFromDate);
    auto* range = Control<QRadioButton>(form, Dlg::kRangeRadio);
    ASSERT_TRUE(account && event && from && range);
    EXPECT_EQ(from->GetState(), GDateCell::kReadOnly);
    ASSERT_EQ(QApplication::focusWidget(), account);
    Key(form, Qt::Key_Down);
    Key(form, Qt::Key_Down);
    EXPECT_EQ(account->currentText(), "Second");
    Key(form, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), event);
    for (int i = 0; i < 3; ++i) Key(form, Qt::Key_Down);
    EXPECT_EQ(event->currentText(), "Expire");
    // The range radio by the arrow keys makes the cells editable; back to
    // "All".
    Key(form, Qt::Key_Tab);
    // In a group of radio buttons an arrow key both moves the focus and checks the button it
    // reaches, so no Space is needed.
    Key(form, Qt::Key_Down);
    EXPECT_TRUE(range->isChecked());
    EXPECT_EQ(from->GetState(), GDateCell::kNormal);
    Key(form, Qt::Key_Up);
    EXPECT_FALSE(range->isChecked());
    EXPECT_EQ(from->GetState(), GDateCell::kReadOnly);
    // Enter runs OK.
    Key(form, Qt::Key_Return);
  });
  CUndoEventDlg dialog;
  EXPECT_EQ(dialog.DoModal(), platform::kIdOk);
  EXPECT_EQ(Shown(), std::vector<std::string>{
                         "1 option expiry event undone; their trades and groups were taken back."});
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table where trans_id = " + expiring[0]), "1");
  // The undo takes away the expiring trade of Second together with its event, while Main keeps
  // both, so one event of the two is left.
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table where trans_id = " + expiring[1]), "0");
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from event_table"), "1");
}

TEST_F(MoveTradesFormsTest, TransferListShowsDatesAndQuantitiesWhole) {
  // A large quantity and a date in each row: found, they show whole.
  Trade("AAA", TransActionBuy, 1234567.5, 1, "2010-12-28 10:00:00");
  Trade("AAB", TransActionBuy, 98765, 1, "2010-11-30 10:00:00");
  ASSERT_TRUE(StartEngine());
  using Dlg = CTransferAcctDlg;
  FormScript script;
  script.Then([&](QDialog* form) {
    auto* list = Control<GCheckListCtrl>(form, Dlg::kTransactionList);
    ASSERT_TRUE(list);
    Control<QComboBox>(form, Dlg::kToCombo)->setCurrentIndex(1);
    importui::Click(form, Dlg::kFindButton);
    ASSERT_EQ(list->GetRowCount(), 2);
    // The widths can be judged only with rows in the list, so this comes after Find and after the
    // row count is asserted.
    importui::ExpectColumnsWhole(*list, {Dlg::kColDate, Dlg::kColSymbol, Dlg::kColQuantity, Dlg::kColAmount});
    Key(form, Qt::Key_Escape);
  });
  CTransferAcctDlg dialog;
  dialog.DoModal();
}

}  // namespace
