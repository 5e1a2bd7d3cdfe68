// The transaction entry page's form in a bare dialog beside a Cancel button,
// over the page model with a scripted sheet: real keys and mouse clicks on
// the symbol, the amount edits, the markers and the date pickers, the focus
// after a refusal, and the tab order.
#include <cstdint>
#include <memory>
#include <string>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "core/Enumerations.h"
#include "core/EnumTypes.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/HSymbolCache.h"
#include "screens/edit/CPropAddTransBasicPage.h"
#include "tests/screens/TransSheetScript.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/StateGuard.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GDateCell.h"
#include "ui/dialogs/edit/CPropAddTransBasicForm.h"

namespace {

using importui::Control;
using Page = CPropAddTransBasicPage;

class TransEntryFormTest : public importui::FormTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    importui::FormTest::SetUp();
    qmtest::Messages().Clear();
    HSymbolCache::Destroy();
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc, cur_name) values "
                             "('IBM', 'IBM', 0, 'IBM Corp', 'USD')"));
    HSymbolCache::Instance(false)->LoadAll();
    sheet.page = &page;
    sheet.symbols = {"IBM"};
    Page::Items actions;
    for (int action : {TransActionBuy, TransActionCash})
      actions.emplace_back(HEnum::GetEnum("TransAction")->GetFriendlyString(action), action);
    page.SetActionItems(actions);
    page.SetAccountItems({{"Main", 1}});
    page.SetSymbolItems(sheet.symbols);

    dialogOwner = std::make_unique<QDialog>();
    QDialog& dialog = *dialogOwner;
    auto* layout = new QVBoxLayout(&dialog);
    form = new CPropAddTransBasicForm(page, &dialog);
    layout->addWidget(form);
    cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    layout->addWidget(cancel);
    form->SetCancelButton(cancel);
    form->OnInitDialog();
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, qmtest::kStateGuardMs));
  }
  void TearDown() override {
    dialogOwner.reset();
    HSymbolCache::Destroy();
    importui::FormTest::TearDown();
  }
  QLineEdit* Edit(int id) { return Control<QLineEdit>(form, id); }
  QLineEdit* SymbolLine() { return Control<QComboBox>(form, Page::kSymbolCombo)->lineEdit(); }

  qmtest::PinnedClock clock{2024, 3, 15, 12, 0, 0};
  qmtest::TransSheetScript sheet;
  Page page{sheet};
  std::unique_ptr<QDialog> dialogOwner;
  CPropAddTransBasicForm* form = nullptr;
  QPushButton* cancel = nullptr;
};

// Typed into the closed Action list at a typist's pace, keys about 120 ms
// apart, "Buy to" is one search, its blank included: the action that begins
// with it is chosen and the page told, and the list stays closed.
TEST_F(TransEntryFormTest, TextTypedIntoTheClosedActionListIsOneSearch) {
  Page::Items actions;
  for (int action : {TransActionBuy, TransActionBuyReinvest, TransActionSale, TransActionShortSale,
                     TransActionBuyToCover, TransActionIncomeMisc, TransActionCash})
    actions.emplace_back(HEnum::GetEnum("TransAction")->GetFriendlyString(action), action);
  page.SetActionItems(actions);
  form->Refresh();
  auto* action = Control<QComboBox>(form, Page::kActionCombo);
  ASSERT_EQ(action->count(), 7);
  action->setCurrentIndex(2);
  action->setFocus();
  ASSERT_TRUE(qmtest::WaitUntil([&] { return action->hasFocus(); }));
  std::uint64_t stamp = 50000;
  for (const QChar c : QStringLiteral("Buy to")) {
    const int key = c == QLatin1Char(' ') ? int(Qt::Key_Space) : int(c.toUpper().unicode());
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, key, Qt::NoModifier, QString(c));
      event.setTimestamp(stamp);
      QApplication::sendEvent(action, &event);
    }
    QCoreApplication::processEvents();
    stamp += 120;
  }
  const bool listOpen = action->view()->isVisible();
  if (listOpen) action->hidePopup();
  EXPECT_FALSE(listOpen);
  EXPECT_EQ(action->currentText().toStdString(), "Buy to Cover");
  EXPECT_EQ(page.ActionIndex(), 4);
  // After a pause a new text begins: "I" chooses Income Misc.
  QTest::keyClick(action, Qt::Key_I);
  EXPECT_EQ(action->currentText().toStdString(), "Income Misc.");
  EXPECT_EQ(page.ActionIndex(), 5);
}

TEST_F(TransEntryFormTest, TheSymbolIsUpperCaseRefusedOverItsLimitAndLookedUpOnLeaving) {
  QLineEdit* line = SymbolLine();
  Control<QComboBox>(form, Page::kSymbolCombo)->setFocus();
  QTest::keyClicks(line, QString("a").repeated(500));
  EXPECT_EQ(line->text(), QString("A").repeated(500));
  EXPECT_EQ(page.Text(Page::kSymbolCombo), std::string(500, 'A'));
  // Leaving it, the user is told the limit; the symbol stays whole and is
  // not looked up.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text,
            "The Symbol field takes at most 20 characters; the text typed has 500. Please shorten it.");
  EXPECT_EQ(line->text().size(), 500);
  EXPECT_EQ(sheet.calls["SelectSymbol"], 0);
  qmtest::Messages().Clear();

  // Toward Cancel nothing changes.
  line->clear();
  QTest::keyClicks(line, "ibm");
  page.SetText(Page::kDescriptionEdit, "old");
  form->Refresh();
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_EQ(sheet.calls["SelectSymbol"], 0);
  EXPECT_EQ(Edit(Page::kDescriptionEdit)->text(), "old");
  // Toward the quantity the symbol is looked up.
  line->setFocus();
  Edit(Page::kQuantityEdit)->setFocus();
  EXPECT_EQ(sheet.calls["SelectSymbol"], 1);
  EXPECT_EQ(Edit(Page::kDescriptionEdit)->text(), "IBM Corp");
  // Left empty, the description is cleared.
  line->setFocus();
  line->selectAll();
  QTest::keyClick(line, Qt::Key_Delete);
  Edit(Page::kQuantityEdit)->setFocus();
  EXPECT_EQ(Edit(Page::kDescriptionEdit)->text(), "");
}

TEST_F(TransEntryFormTest, AmountEditsTakeEveryKeyRefuseAtTheFieldWithItsRangeAndAreReformattedOnLeaving) {
  // Each amount left holding what it does not take: the message names the
  // field and its range, the text stays as typed (never read as another
  // number) and the field keeps the focus.
  const QString thirty = QStringLiteral("123456789012345678901234567890");
  const struct {
    int id;
    QString typed;
    const char* message;
  } cases[] = {
      {Page::kQuantityEdit, "1O.5", "The quantity that you entered is invalid. It takes 0 to 1,000,000,000."},
      {Page::kPriceEdit, "-5", "The price is not a valid number. It takes 0 to 200,000."},
      {Page::kPriceEdit, "1234567.5", "The price is too large. It takes 0 to 200,000."},
      {Page::kCommissionEdit, thirty, "Commission is not a valid number. It takes 0 to 100,000."},
      {Page::kFxEdit, thirty, "FX is not a valid number. It takes 0.000001 to 1,000."},
      {Page::kFxEdit, "1,5", "FX is not a valid number. It takes 0.000001 to 1,000."},
      {Page::kTotalEdit, "x", "Total amount is not valid. It takes 0 to 1,000,000,000."},
      {Page::kMiscEdit, "5,", "MISC Fee is not a valid number. It takes 0 to 100,000."},
      {Page::kSecEdit, "-1", "SEC Fee is not a valid number. It takes 0 to 100,000."},
      {Page::kFedTaxEdit, "100,000.01", "The Fed. Tax is too large. It takes 0 to 100,000."},
      {Page::kBasisAdjEdit, "-100,000.01",
       "Basis Adjustment can not be less than -100,000.00. It takes -100,000 to 100,000."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    qmtest::Messages().Clear();
    QLineEdit* edit = Edit(c.id);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, c.typed);
    EXPECT_EQ(edit->text(), c.typed);
    QTest::keyClick(edit, Qt::Key_Tab);
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
    EXPECT_EQ(qmtest::Messages().Messages()[0].text, c.message);
    EXPECT_EQ(edit->text(), c.typed);
    EXPECT_EQ(page.Text(c.id), c.typed.toStdString());
    EXPECT_TRUE(edit->hasFocus());
    // Emptied, the field is left without a word.
    qmtest::Messages().Clear();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(qmtest::Messages().Messages().empty());
    EXPECT_FALSE(edit->hasFocus());
  }

  // Ctrl+A selects it all as anywhere; a number the field takes replaces it
  // and is reformatted on leaving.
  QLineEdit* quantity = Edit(Page::kQuantityEdit);
  quantity->setFocus();
  QTest::keyClick(quantity, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(quantity, "1234567.5");
  EXPECT_EQ(quantity->text(), "1234567.5");
  QTest::keyClick(quantity, Qt::Key_Tab);
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
  EXPECT_EQ(quantity->text(), "1,234,567.5");
  EXPECT_DOUBLE_EQ(page.Value(Page::kQuantity), 1234567.5);
  QLineEdit* price = Edit(Page::kPriceEdit);
  EXPECT_TRUE(price->hasFocus());
  QTest::keyClick(price, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(price, "199999.5");
  QTest::keyClick(price, Qt::Key_Tab);
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
  EXPECT_EQ(price->text(), "199999.5");

  // A minus sign reaches the basis adjustment, which takes it; a text the
  // page holds that Recalculate or Add refuses gets the same message, and the
  // refused field the focus with its text selected.
  QLineEdit* basis = Edit(Page::kBasisAdjEdit);
  basis->setFocus();
  QTest::keyClick(basis, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(basis, Qt::Key_Minus, Qt::KeypadModifier);
  QTest::keyClicks(basis, "7");
  EXPECT_EQ(basis->text(), "-7");
  Edit(Page::kNoteEdit)->setFocus();
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
  EXPECT_TRUE(page.ValidateBasisAdjustment());
  page.SetText(Page::kCommissionEdit, "-5");
  form->Refresh();
  EXPECT_FALSE(page.ValidateCommission());
  form->ApplyFocusRequest();
  QLineEdit* commission = Edit(Page::kCommissionEdit);
  EXPECT_TRUE(commission->hasFocus());
  EXPECT_EQ(commission->selectedText(), commission->text());
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, "Commission is not a valid number. It takes 0 to 100,000.");
}

TEST_F(TransEntryFormTest, DoubleClicksMoveTheMarkerExceptOntoPriceForCash) {
  auto* total = Control<QLabel>(form, Page::kTotalMarker);
  auto* price = Control<QLabel>(form, Page::kPriceMarker);
  auto* quantityLabel = Control<QLabel>(form, Page::kQuantityLabel);
  EXPECT_EQ(total->text(), "(*):");
  EXPECT_TRUE(total->font().bold());
  QTest::mouseDClick(price, Qt::LeftButton);
  EXPECT_EQ(price->text(), "(*):");
  EXPECT_EQ(total->text(), "( ):");
  QTest::mouseDClick(quantityLabel, Qt::LeftButton);
  EXPECT_EQ(Control<QLabel>(form, Page::kQuantityMarker)->text(), "(*):");
  sheet.securityType = SecurityTypeCash;
  QTest::mouseDClick(price, Qt::LeftButton);
  EXPECT_EQ(price->text(), "( ):");
  EXPECT_EQ(page.MarkedCell(), Page::kCellQuantity);
}

TEST_F(TransEntryFormTest, DatePickersStopAtTodayAndTheSettledDateFollows) {
  auto* trade = Control<GDateCell>(form, Page::kTradeDate);
  auto* settle = Control<GDateCell>(form, Page::kSettleDate);
  EXPECT_EQ(trade->maximumDate(), QDate(2024, 3, 15));
  EXPECT_EQ(trade->minimumDate(), QDate(1900, 1, 1));
  trade->setFocus();
  trade->setDate(QDate(2024, 3, 16));
  EXPECT_EQ(trade->date(), QDate(2024, 3, 15));
  trade->setDate(QDate(2023, 7, 4));
  EXPECT_EQ(page.DateTime(Page::kTradeDate).GetDay(), 4);
  EXPECT_EQ(settle->date(), QDate(2023, 7, 4));
  // Journal In: the settled date stays.
  QTest::mouseClick(Control<QCheckBox>(form, Page::kJournalInCheck), Qt::LeftButton);
  EXPECT_TRUE(page.IsJournalIn());
  trade->setDate(QDate(2023, 7, 5));
  EXPECT_EQ(settle->date(), QDate(2023, 7, 4));
  // Watch List, then Transaction List: Journal In is off and the date follows.
  importui::Click(form, Page::kWatchListRadio);
  EXPECT_FALSE(Control<QCheckBox>(form, Page::kJournalInCheck)->isChecked());
  EXPECT_FALSE(Control<QCheckBox>(form, Page::kJournalInCheck)->isEnabled());
  importui::Click(form, Page::kTransactionListRadio);
  EXPECT_TRUE(Control<QCheckBox>(form, Page::kJournalInCheck)->isEnabled());
  trade->setDate(QDate(2023, 7, 6));
  EXPECT_EQ(settle->date(), QDate(2023, 7, 6));
}

// Tab follows the layout and passes by the fields that take no typing (the
// description, the exercise/assign adjustment).
TEST_F(TransEntryFormTest, TabFollowsTheLayout) {
  const int expected[] = {Page::kActionCombo,    Page::kJournalInCheck, Page::kAccountCombo,  Page::kSymbolCombo,
                          Page::kTradeDate,      Page::kTradeTime,      Page::kSettleDate,    Page::kSettleTime,
                          Page::kQuantityEdit,   Page::kPriceEdit,      Page::kCommissionEdit, Page::kFxEdit,
                          Page::kTotalEdit,      Page::kMiscEdit,       Page::kSecEdit,       Page::kFedTaxEdit,
                          Page::kBasisAdjEdit,   Page::kTransactionListRadio, Page::kNoteEdit};
  QWidget* first = Control(form, Page::kActionCombo);
  first->setFocus();
  std::vector<int> seen;
  // Tab steps through a picker's sections before it leaves the picker.
  for (int presses = 0; presses < 60 && seen.size() < std::size(expected); ++presses) {
    QWidget* focused = QApplication::focusWidget();
    while (focused && !DialogId(focused) && focused->parentWidget()) focused = focused->parentWidget();
    if (seen.empty() || seen.back() != DialogId(focused)) seen.push_back(DialogId(focused));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(seen, std::vector<int>(std::begin(expected), std::end(expected)));
}

}  // namespace
