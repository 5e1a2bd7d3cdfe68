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
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/controls/GCheckListCtrl.h"
#include "ui/dialogs/maintenance/CRenameSymbolForm.h"
#include "ui/dialogs/maintenance/CTransferAcctForm.h"

namespace {

using importui::Control;
using importui::FormScript;
using importui::Key;
using importui::Shown;
using importui::Type;

class MoveTradesFormsTest : public importui::FormTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    importui::FormTest::SetUp();
    qmtest::ForgetProgramWide();
    platform::SetStandardBiasOverride(0);
    qmui::RegisterRenameSymbolForm();
    qmui::RegisterTransferAcctForm();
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
  static std::string Trade(const std::string& symbol, int action, double qty, int account,
                           const std::string& when = "2010-01-05 10:00:00") {
    TransRecord rec = qmtest::TradeRecord(symbol, action, qty, 10, when, account);
    return qmtest::StoreTrade(rec);
  }
  qmtest::PinnedClock m_clock{2010, 6, 15, 12, 0, 0};
};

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
    ASSERT_TRUE(QApplication::focusWidget() == to || QApplication::focusWidget() == to->lineEdit());
    Type(form, "aab");
    EXPECT_EQ(to->currentText(), "AAB");
    EXPECT_EQ(Control<QLineEdit>(form, Dlg::kToDescription)->text(), "Alpha New");
    // Tab past the description to Update and press it; the dialog stays open.
    Key(form, Qt::Key_Tab);
    Key(form, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Control(form, Dlg::kUpdateButton));
    Key(form, Qt::Key_Space);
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
    Key(form, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), to);
    Key(form, Qt::Key_Down);
    EXPECT_EQ(to->currentText(), "Second");
    Key(form, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), Control(form, Dlg::kFindButton));
    Key(form, Qt::Key_Space);
    ASSERT_EQ(list->GetRowCount(), 2);
    EXPECT_EQ(list->GetCellText(0, Dlg::kColId), first);
    // Space ticks the current row; the second stays unticked.
    ASSERT_EQ(QApplication::focusWidget(), list);
    Key(form, Qt::Key_Space);
    EXPECT_EQ(list->GetCheck(0, Dlg::kColSelect), 2);
    EXPECT_EQ(list->GetCheck(1, Dlg::kColSelect), 1);
    Key(form, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Control(form, Dlg::kUpdateButton));
    qmtest::Messages().Answer(platform::kIdYes);
    Key(form, Qt::Key_Space);
  });
  CTransferAcctDlg dialog;
  EXPECT_EQ(dialog.DoModal(), platform::kIdOk);
  EXPECT_TRUE(dialog.Transferred());
  EXPECT_EQ(Shown(), std::vector<std::string>{CTransferAcctDlg::kQuestion});
  EXPECT_EQ(qmtest::ScalarOf("select acct_id from trans_table where trans_id = " + first), "2");
  EXPECT_EQ(qmtest::ScalarOf("select acct_id from trans_table where trans_id = " + second), "1");
}

}  // namespace
