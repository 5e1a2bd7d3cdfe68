// "Add/Modify Option Estimate Entry" through its form: the preset option
// shown, the Internet source making the prices read-only, the symbol typed
// in upper case and cut at 20 characters, a refused price leaving the form
// open as typed, and Add/Modify storing both prices and closing with OK.
#include <string>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/Enumerations.h"
#include "model/accounts/HSymbolCache.h"
#include "performance/COptionsROIEntryDlg.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/dialogs/edit/COptionsROIEntryForm.h"

namespace {

using importui::Click;
using importui::Control;
using importui::FormScript;
using Dlg = COptionsROIEntryDlg;

// Edits option prices through a modal form and checks what reaches sym_table. The fixture stores
// one stock, IBM, and two calls on it, then loads the symbol cache, which has to come after the
// inserts to hold them. A symbol set before DoModal opens the form for modifying; without one it
// opens for adding. The form step is queued first, since DoModal returns once that step has closed
// the form.
class OptionRoiFormTest : public importui::FormTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    importui::FormTest::SetUp();
    qmui::RegisterOptionsRoiForm();
    HSymbolCache::Destroy();
    // Prices and strikes are stored in millionths: 6000000 is the 6.000000 that the form shows for
    // IBM 90C. sym_show_roi starts at 0 in the three rows, so a 1 at the end comes from the
    // dialog.
    ASSERT_TRUE(qmtest::Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_cur_price, sym_fee, sym_under, sym_strike, "
        "sym_desc, cur_name, sym_show_roi) values ('IBM', 'IBM', 0, 150000000, 0, null, 0, 'IBM Corp', 'USD', 0), "
        "('IBM 100C', 'IBMA', 1, 4500000, 0, 'IBM', 100000000, 'IBM Jan 100 call', 'USD', 0), "
        "('IBM 90C', 'IBMB', 1, 6000000, 0, 'IBM', 90000000, 'IBM Jan 90 call', 'USD', 0)"));
    HSymbolCache::Instance(false)->LoadAll();
  }
  void TearDown() override {
    HSymbolCache::Destroy();
    importui::FormTest::TearDown();
  }
};

TEST_F(OptionRoiFormTest, APresetOptionIsModifiedThroughTheForm) {
  FormScript script;
  script.Then([](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Add/Modify Option Estimate Entry ");
    auto* combo = Control<QComboBox>(form, Dlg::kSymbolCombo);
    ASSERT_NE(combo, nullptr);
    // Three symbols are stored, but the stock itself is not offered, which leaves the two calls.
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), "IBM 90C");
    EXPECT_EQ(Control<QPushButton>(form, Dlg::kAddModifyButton)->text(), "Modify");
    auto* optionPrice = Control<QLineEdit>(form, Dlg::kOptionPriceEdit);
    auto* stockPrice = Control<QLineEdit>(form, Dlg::kStockPriceEdit);
    EXPECT_EQ(optionPrice->text(), "6.000000");
    EXPECT_EQ(Control<QLineEdit>(form, Dlg::kStrikeEdit)->text(), "90.000000");
    EXPECT_EQ(Control<QLineEdit>(form, Dlg::kUnderlyingEdit)->text(), "IBM");
    // Internet at start: the prices are read-only and Update is on.
    EXPECT_TRUE(optionPrice->isReadOnly());
    EXPECT_TRUE(Control(form, Dlg::kUpdateButton)->isEnabled());
    Click(form, Dlg::kUserRadio);
    EXPECT_FALSE(optionPrice->isReadOnly());
    EXPECT_FALSE(Control(form, Dlg::kUpdateButton)->isEnabled());

    // A price with two full stops is refused; the form stays as typed.
    optionPrice->selectAll();
    QTest::keyClicks(optionPrice, "1.2.3");
    Click(form, Dlg::kAddModifyButton);
    EXPECT_EQ(importui::Shown(), std::vector<std::string>{Dlg::kNumericMessage});
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(optionPrice->text(), "1.2.3");

    // The refused text is still in the field, so it is selected for the typing to replace it.
    optionPrice->selectAll();
    QTest::keyClicks(optionPrice, "7.25");
    stockPrice->selectAll();
    QTest::keyClicks(stockPrice, "152");
    Click(form, Dlg::kAddModifyButton);
  });
  Dlg dialog;
  dialog.SetSymbol("IBM 90C");
  EXPECT_EQ(dialog.DoModal(), platform::kIdOk);
  // The stock price goes to the underlying's own row, from 150 to 152, and the option price to IBM
  // 90C, which is also flagged. IBM 100C stays as it was, at 4.5.
  EXPECT_EQ(importui::Rows("select sym_name, sym_cur_price, sym_show_roi from sym_table where sym_name like 'IBM%' "
                           "order by sym_name"),
            (std::vector<std::string>{"IBM|152|0", "IBM 100C|4.5|0", "IBM 90C|7.25|1"}));
}

TEST_F(OptionRoiFormTest, TheTypedSymbolIsUpperCaseAndCutAtTwentyCharacters) {
  FormScript script;
  script.Then([](QDialog* form) {
    EXPECT_EQ(Control<QPushButton>(form, Dlg::kAddModifyButton)->text(), "Add");
    auto* combo = Control<QComboBox>(form, Dlg::kSymbolCombo);
    ASSERT_NE(combo, nullptr);
    QLineEdit* edit = combo->lineEdit();
    edit->selectAll();
    // 21 letters are typed, and the u at the end is dropped.
    QTest::keyClicks(edit, "abcdefghijklmnopqrstu");
    EXPECT_EQ(edit->text(), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(edit->cursorPosition(), 20);
    Click(form, Dlg::kCloseButton);
  });
  Dlg dialog;
  // Close ends the dialog as Cancel, and the typed symbol leaves no IBM row flagged.
  EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
  EXPECT_EQ(importui::Rows("select count(*) from sym_table where sym_show_roi = 1 and sym_name like 'IBM%'"), std::vector<std::string>{"0"});
}

}  // namespace
