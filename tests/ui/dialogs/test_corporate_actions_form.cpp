// "Corporate Actions" through its form: a split entered with clicks and
// keys (a refused quantity emptied on the spot), the stored action listed
// and loaded again, and Tab following the layout.
#include <string>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpEventTable.h"
#include "screens/edit/CCorporateActionsDlg.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "tests/ui/dialogs/ColumnWidthCheck.h"
#include "ui/controls/GCheckListCtrl.h"
#include "ui/dialogs/edit/CCorporateActionsForm.h"

namespace {

using importui::Click;
using importui::Control;
using importui::FormScript;
using Dlg = CCorporateActionsDlg;

class CorporateActionsFormTest : public importui::FormTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    importui::FormTest::SetUp();
    qmui::RegisterCorporateActionsForm();
    qmtest::Messages().Clear();
    HSymbolCache::Destroy();
    CorpEventTable::DestroyInstance();
    for (const char* symbol : {"AAA", "XYZ"})
      ASSERT_TRUE(HSymbolCache::Instance(false)->AddNewSymbol(symbol, SecurityTypeStock));
  }
  void TearDown() override {
    CorpEventTable::DestroyInstance();
    HSymbolCache::Destroy();
    qmtest::Messages().Clear();
    importui::FormTest::TearDown();
  }

  // Clicks the list's row showing the symbol (or action) in the column.
  static void ClickRow(GCheckListCtrl* list, int column, const std::string& text) {
    for (int item = 0; item < list->GetRowCount(); ++item)
      if (list->GetCellText(item, column) == text) {
        const QRect cell = list->visualRect(list->model()->index(item, column));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        return;
      }
    ADD_FAILURE() << "no row " << text;
  }
  static std::string CellOf(GCheckListCtrl* list, int keyColumn, const std::string& key, int column) {
    for (int item = 0; item < list->GetRowCount(); ++item)
      if (list->GetCellText(item, keyColumn) == key) return list->GetCellText(item, column);
    return "<none>";
  }
  static void Choose(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
};

TEST_F(CorporateActionsFormTest, ASplitTypedAndAddedIsStoredListedAndLoadedAgain) {
  FormScript script;
  script.Then([](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Corporate Actions");
    auto* summary = Control<GCheckListCtrl>(form, Dlg::kSummaryList);
    auto* details = Control<GCheckListCtrl>(form, Dlg::kDetailsList);
    ASSERT_EQ(summary->GetRowCount(), 2);
    EXPECT_EQ(summary->GetCellText(0, Dlg::kSumCount), "0");
    EXPECT_EQ(summary->GetCellText(0, Dlg::kSumApplied), "Yes");
    EXPECT_FALSE(Control(form, Dlg::kAddButton)->isEnabled());
    EXPECT_FALSE(Control(form, Dlg::kApplyButton)->isEnabled());
    EXPECT_FALSE(Control(form, Dlg::kOldQtyEdit)->isEnabled());

    ClickRow(summary, Dlg::kSumSymbol, "XYZ");
    EXPECT_EQ(Control<QComboBox>(form, Dlg::kOldSymbolCombo)->currentText(), "XYZ");
    Choose(Control<QComboBox>(form, Dlg::kActionCombo), "Split");
    auto* oldQty = Control<QLineEdit>(form, Dlg::kOldQtyEdit);
    auto* newQty = Control<QLineEdit>(form, Dlg::kNewQtyEdit);
    ASSERT_TRUE(oldQty->isEnabled());
    ASSERT_TRUE(Control(form, Dlg::kFractionCombo)->isEnabled());
    EXPECT_FALSE(Control(form, Dlg::kPriceEdit)->isEnabled());
    // The fourth digit is refused at once: the field emptied and focused.
    oldQty->setFocus();
    QTest::keyClicks(oldQty, "1234");
    EXPECT_EQ(importui::Shown(), std::vector<std::string>{"Quantity cannot be greater than 999.999999"});
    EXPECT_EQ(oldQty->text(), "");
    EXPECT_TRUE(oldQty->hasFocus());
    oldQty->clear();
    QTest::keyClicks(oldQty, "1");
    EXPECT_EQ(oldQty->text(), "1");
    EXPECT_FALSE(Control(form, Dlg::kAddButton)->isEnabled());
    newQty->setFocus();
    QTest::keyClicks(newQty, "3");
    auto* note = Control<QLineEdit>(form, Dlg::kNoteEdit);
    note->setFocus();
    QTest::keyClicks(note, "three for one");
    Click(form, Dlg::kAddButton);
    EXPECT_EQ(importui::Shown().size(), 1u);

    // Stored, listed first under XYZ, and the fields cleared.
    EXPECT_EQ(CellOf(summary, Dlg::kSumSymbol, "XYZ", Dlg::kSumCount), "1");
    ASSERT_EQ(details->GetRowCount(), 1);
    EXPECT_EQ(details->GetCellText(0, Dlg::kDetAction), "Split");
    EXPECT_EQ(details->GetCellText(0, Dlg::kDetNewQty), "3");
    EXPECT_EQ(details->GetCellText(0, Dlg::kDetApplied), "No");
    EXPECT_EQ(oldQty->text(), "");
    EXPECT_TRUE(Control(form, Dlg::kApplyButton)->isEnabled());

    // Selected again: loaded, and it may be changed or deleted.
    ClickRow(details, Dlg::kDetAction, "Split");
    EXPECT_EQ(oldQty->text(), "1");
    EXPECT_EQ(newQty->text(), "3");
    EXPECT_EQ(note->text(), "three for one");
    EXPECT_EQ(Control<QLineEdit>(form, Dlg::kCaNumEdit)->text(), "1");
    EXPECT_TRUE(Control(form, Dlg::kModifyButton)->isEnabled());
    EXPECT_TRUE(Control(form, Dlg::kDeleteButton)->isEnabled());
    EXPECT_FALSE(Control(form, Dlg::kAddButton)->isEnabled());

    // Tab follows the layout: note, quantity, symbol, quantity.
    note->setFocus();
    QTest::keyClick(note, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), oldQty);
    QTest::keyClick(oldQty, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Control(form, Dlg::kOldSymbolCombo));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), newQty);
    Click(form, Dlg::kCloseButton);
  });
  Dlg dialog;
  EXPECT_EQ(dialog.DoModal(), kAnswerCancel);
  EXPECT_TRUE(dialog.IsModified());
  EXPECT_EQ(importui::Rows("select sym_name, event_type, event_divisor, event_multiple, event_desc, ca_applied "
                           "from corp_event_table where event_type is not null"),
            std::vector<std::string>{"XYZ|0|1.000000|3.000000|three for one|0"});
}

TEST_F(CorporateActionsFormTest, TheDetailsShowTheDateAndSymbolsWhole) {
  FormScript script;
  script.Then([](QDialog* form) {
    auto* summary = Control<GCheckListCtrl>(form, Dlg::kSummaryList);
    auto* details = Control<GCheckListCtrl>(form, Dlg::kDetailsList);
    ClickRow(summary, Dlg::kSumSymbol, "XYZ");
    Choose(Control<QComboBox>(form, Dlg::kActionCombo), "Split");
    auto* oldQty = Control<QLineEdit>(form, Dlg::kOldQtyEdit);
    oldQty->setFocus();
    QTest::keyClicks(oldQty, "2");
    auto* newQty = Control<QLineEdit>(form, Dlg::kNewQtyEdit);
    newQty->setFocus();
    QTest::keyClicks(newQty, "3");
    Click(form, Dlg::kAddButton);
    ASSERT_EQ(details->GetRowCount(), 1);
    importui::ExpectColumnsWhole(*details, {Dlg::kDetDate, Dlg::kDetAction, Dlg::kDetOldSymbol, Dlg::kDetNewQty});
    importui::ExpectColumnsWhole(*summary, {Dlg::kSumSymbol, Dlg::kSumType});
    Click(form, Dlg::kCloseButton);
  });
  Dlg dialog;
  dialog.DoModal();
}

}  // namespace
