// The transaction sheet's form over its model on a temporary home: a trade
// typed with real keys and stored by the Add button, the sheet staying open
// for the next one, the risk tab's fields following the list choice, and
// Escape on the entry tab closing the whole sheet.
#include <memory>
#include <string>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTest>

#include "core/EnumTypes.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "screens/EditDialogs.h"
#include "core/AppState.h"
#include "screens/edit/CAddTransPropDlg.h"
#include "tests/screens/ScreenTestSupport.h"
#include "model/transactions/HTransDAO.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/StateGuard.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GDateCell.h"
#include "ui/dialogs/edit/CAddTransPropForm.h"

namespace {

using importui::Control;
using Page = CPropAddTransBasicPage;
using Adv = CPropAddTransAdvPage;

class TransSheetFormTest : public importui::FormTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    importui::FormTest::SetUp();
    qmtest::Messages().Clear();
    HSymbolCache::Destroy();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc, cur_name) values "
                             "('IBM', 'IBM', 0, 'IBM Corp', 'USD')"));
    HSymbolCache::Instance(false)->LoadAll();
    form = std::make_unique<CAddTransPropForm>(sheet);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), qmtest::kStateGuardMs));
  }
  void TearDown() override {
    form.reset();
    HSymbolCache::Destroy();
    importui::FormTest::TearDown();
  }
  void Type(int id, const QString& text) {
    QLineEdit* edit = Control<QLineEdit>(form.get(), id);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }

  qmtest::PinnedClock clock{2010, 12, 16, 12, 0, 0};
  CAddTransPropDlg sheet;
  std::unique_ptr<CAddTransPropForm> form;
};

TEST_F(TransSheetFormTest, ATradeTypedWithKeysIsStoredAndTheSheetStaysOpenForTheNext) {
  EXPECT_EQ(form->windowTitle(), "Add Transactions");
  EXPECT_EQ(form->OkButton()->text(), "&Add");
  EXPECT_FALSE(form->OkButton()->isEnabled());
  Type(Page::kQuantityEdit, "100");
  Type(Page::kPriceEdit, "50");
  QTest::mouseClick(form->RecalculateButton(), Qt::LeftButton);
  ASSERT_TRUE(form->OkButton()->isEnabled());
  QTest::mouseClick(form->OkButton(), Qt::LeftButton);
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table where sym_name = 'IBM'"), "1");
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(Control<QLineEdit>(form.get(), Page::kQuantityEdit)->text(), "");
  EXPECT_FALSE(form->OkButton()->isEnabled());

  // The risk fields, the margin choice among them, wait for a monitored or
  // watched trade.
  form->Tabs()->setCurrentIndex(1);
  EXPECT_FALSE(Control<QLineEdit>(form.get(), Adv::kStopLossEdit)->isEnabled());
  EXPECT_FALSE(Control<QRadioButton>(form.get(), Adv::kNoMarginRadio)->isEnabled());
  EXPECT_FALSE(Control<QRadioButton>(form.get(), Adv::kMarginRadio)->isEnabled());
  form->Tabs()->setCurrentIndex(0);
  QRadioButton* watch = Control<QRadioButton>(form.get(), Page::kWatchListRadio);
  ASSERT_TRUE(watch->isEnabled());
  watch->click();
  ASSERT_EQ(sheet.BasicPage().GetListChoice(), Page::kWatchList);
  form->Tabs()->setCurrentIndex(1);
  EXPECT_TRUE(Control<QLineEdit>(form.get(), Adv::kStopLossEdit)->isEnabled());
  EXPECT_TRUE(Control<QRadioButton>(form.get(), Adv::kNoMarginRadio)->isEnabled());
  EXPECT_TRUE(Control<QLineEdit>(form.get(), Adv::kRiskPointsEdit)->isReadOnly());
  QTest::mouseClick(Control<QRadioButton>(form.get(), Adv::kRiskChangeRadio), Qt::LeftButton);
  EXPECT_FALSE(Control<QLineEdit>(form.get(), Adv::kRiskChangeEdit)->isReadOnly());
  EXPECT_TRUE(Control<QLineEdit>(form.get(), Adv::kStopLossEdit)->isReadOnly());
  // The risk figures take every key; Ctrl+A selects the shown percentage
  // and what is typed replaces it.
  QLineEdit* change = Control<QLineEdit>(form.get(), Adv::kRiskChangeEdit);
  change->setFocus();
  change->end(false);
  QTest::keyClick(change, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(change, "12.5");
  EXPECT_EQ(change->text(), "12.5");
  // The price update waits for a symbol; the risk profile opens the
  // preferences on the sheet's account.
  EXPECT_EQ(Control<QPushButton>(form.get(), CAddTransPropForm::kUpdatePriceButton)->isEnabled(),
            !sheet.BasicPage().Text(Page::kSymbolCombo).empty());
  QPushButton* profile = Control<QPushButton>(form.get(), CAddTransPropForm::kRiskProfileButton);
  ASSERT_TRUE(profile->isEnabled());
  std::vector<std::string> opened;
  EditDialogs().frameCommand = [&](int command) {
    opened.push_back(std::to_string(command) + " " + GetQuillmarkApp()->GetCriteria().m_AccountName);
  };
  QTest::mouseClick(profile, Qt::LeftButton);
  EditDialogs().frameCommand = nullptr;
  EXPECT_EQ(opened, std::vector<std::string>{"32820 Main"});
  if (const char* out = std::getenv("QM_SHEET_PICTURE")) form->grab().save(QString::fromUtf8(out));

  form->Tabs()->setCurrentIndex(0);
  Control<QLineEdit>(form.get(), Page::kNoteEdit)->setFocus();
  QTest::keyClick(Control<QLineEdit>(form.get(), Page::kNoteEdit), Qt::Key_Escape);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(sheet.HasEnded());
}

// The numbers of the sheet are refused where they are typed, naming the
// field's range, and Alt+A is the Add button's letter (no "a" typed).
TEST_F(TransSheetFormTest, BadNumbersStopAtTheirFieldAndAltAAdds) {
  const struct {
    int id;
    QString bad, good;
    const char* message;
  } cases[] = {
      {Page::kQuantityEdit, "1,0", "100", "The quantity that you entered is invalid. It takes 0 to 1,000,000,000."},
      {Page::kPriceEdit, "-5", "50", "The price is not a valid number. It takes 0 to 200,000."},
      {Page::kCommissionEdit, QString("9").repeated(30), "1", "Commission is not a valid number. It takes 0 to 100,000."},
      {Page::kFxEdit, QString("1").repeated(30), "1", "FX is not a valid number. It takes 0.000001 to 1,000."},
      {Page::kFxEdit, "0", "1", "FX must be more than 0. It takes 0.000001 to 1,000."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bad.toStdString());
    qmtest::Messages().Clear();
    Type(c.id, c.bad);
    QLineEdit* edit = Control<QLineEdit>(form.get(), c.id);
    QTest::keyClick(edit, Qt::Key_Tab);
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
    EXPECT_EQ(qmtest::Messages().Messages()[0].text, c.message);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), c.bad);
    qmtest::Messages().Clear();
    Type(c.id, c.good);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(qmtest::Messages().Messages().empty());
  }
  QTest::mouseClick(form->RecalculateButton(), Qt::LeftButton);
  ASSERT_TRUE(form->OkButton()->isEnabled());
  EXPECT_EQ(form->OkButton()->shortcut(), QKeySequence(Qt::ALT | Qt::Key_A));
  QLineEdit* note = Control<QLineEdit>(form.get(), Page::kNoteEdit);
  note->setFocus();
  // Through the window, as the keyboard delivers it.
  QTest::keyClick(form->windowHandle(), Qt::Key_A, Qt::AltModifier);
  EXPECT_EQ(note->text(), "");
  // The button shows itself pressed before it clicks: wait for the trade.
  EXPECT_TRUE(QTest::qWaitFor(
      [] { return qmtest::ScalarOf("select count(*) from trans_table where sym_name = 'IBM'") == "1"; },
      qmtest::kStateGuardMs));
  EXPECT_EQ(qmtest::ScalarOf("select coalesce(trans_note_user, '') from trans_table where sym_name = 'IBM'"), "");
  EXPECT_TRUE(qmtest::Messages().Messages().empty());

  // A watched trade's risk change over 100% stops at its field too.
  QRadioButton* watch = Control<QRadioButton>(form.get(), Page::kWatchListRadio);
  ASSERT_TRUE(watch->isEnabled());
  watch->click();
  form->Tabs()->setCurrentIndex(1);
  QTest::mouseClick(Control<QRadioButton>(form.get(), Adv::kRiskChangeRadio), Qt::LeftButton);
  QLineEdit* change = Control<QLineEdit>(form.get(), Adv::kRiskChangeEdit);
  ASSERT_FALSE(change->isReadOnly());
  change->setFocus();
  QTest::keyClick(change, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(change, "150");
  QTest::keyClick(change, Qt::Key_Tab);
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text,
            "Value of risk change should not be greater than 100%. It takes 0% to 100%.");
  EXPECT_TRUE(change->hasFocus());
}

// Two digits typed into a section of a time are that section's value: out of
// its range they are refused naming the field, the time as it was; in range
// the time takes them.
TEST_F(TransSheetFormTest, ATypedHourOrMinuteOutOfRangeIsRefused) {
  const struct {
    QDateTimeEdit::Section section;
    const char* typed;
    const char* time;  // shown afterwards
    const char* message;
  } cases[] = {
      {QDateTimeEdit::HourSection, "99", "09:00:00 AM", "Transacted time: 99 is not an hour. The hour takes 1 to 12."},
      {QDateTimeEdit::MinuteSection, "75", "09:00:00 AM",
       "Transacted time: 75 is not a minute. The minute takes 0 to 59."},
      {QDateTimeEdit::HourSection, "11", "11:00:00 AM", nullptr},
      {QDateTimeEdit::MinuteSection, "45", "09:45:00 AM", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    qmtest::Messages().Clear();
    auto* time = Control<QTimeEdit>(form.get(), Page::kTradeTime);
    time->setTime(QTime(9, 0, 0));
    time->setFocus();
    time->setSelectedSection(c.section);
    QTest::keyClicks(time, c.typed);
    EXPECT_EQ(time->text(), c.time);
    if (c.message) {
      ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
      EXPECT_EQ(qmtest::Messages().Messages()[0].text, c.message);
      EXPECT_EQ(time->currentSection(), c.section);
      // Typed again, the section takes the new digits.
      QTest::keyClicks(time, "10");
      EXPECT_EQ(time->sectionText(c.section), "10");
    } else {
      EXPECT_TRUE(qmtest::Messages().Messages().empty());
    }
    if (const char* out = std::getenv("QM_TIME_PICTURE"))
      form->grab().save(QString::fromUtf8(out) + "." + c.typed + ".png");
  }
}

// However the keys reach the hour - Tab from the date, Home from the end of
// the time - its digits are typed over it whole: a second digit that makes
// no hour is refused naming the field, even where the time would have waited
// for it ("1" then "9"), and never dropped without a word.
TEST_F(TransSheetFormTest, AnHourTypedWithKeysIsTakenWholeOrRefusedByName) {
  const struct {
    const char* name;
    bool fromEnd;       // Shift+Tab from the settled date, then Home; else Tab from the date
    const char* typed;
    const char* time;   // shown afterwards
    const char* message;
  } cases[] = {
      {"Tab, 19", false, "19", "09:00:00 AM", "Transacted time: 19 is not an hour. The hour takes 1 to 12."},
      {"Home, 99", true, "99", "09:00:00 AM", "Transacted time: 99 is not an hour. The hour takes 1 to 12."},
      {"Home, 11", true, "11", "11:00:00 AM", nullptr},
      {"Tab, 0930", false, "0930", "09:30:00 AM", nullptr},
      // A separator after the digits that moved the edit on is that move.
      {"Tab, 9:9", false, "9:9", "09:09:00 AM", nullptr},
      {"Tab, 10:7", false, "10:7", "10:07:00 AM", nullptr},
      {"Tab, 9:09:7", false, "9:09:7", "09:09:07 AM", nullptr},
  };
  auto* time = Control<QTimeEdit>(form.get(), Page::kTradeTime);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    time->setTime(QTime(9, 0, 0));
    qmtest::Messages().Clear();
    if (c.fromEnd) {
      Control<QWidget>(form.get(), Page::kSettleDate)->setFocus();
      importui::Key(form.get(), Qt::Key_Backtab);
      ASSERT_TRUE(time->hasFocus());
      importui::Key(form.get(), Qt::Key_Home);
    } else {
      Control<QWidget>(form.get(), Page::kTradeDate)->setFocus();
      importui::Key(form.get(), Qt::Key_Tab);
      ASSERT_TRUE(time->hasFocus());
    }
    importui::Type(form.get(), c.typed);
    EXPECT_EQ(time->text(), c.time);
    std::vector<std::string> shown;
    for (const auto& message : qmtest::Messages().Messages()) shown.push_back(message.text);
    EXPECT_EQ(shown, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
  }
}

// A time typed with the separators a keyboard sends (Shift held for ":")
// means what was typed, in either time of the sheet: "9:9" is 09:09, and an
// hour 0 in the 12-hour times is midnight, 12 AM, over a morning or an
// afternoon time alike, never noon; 12 stays noon.
TEST_F(TransSheetFormTest, ATimeTypedAsAKeyboardSendsItMeansWhatWasTyped) {
  const struct {
    const char* name;
    int field;
    QTime before;
    const char* keys;
    QTime time;  // afterwards
  } cases[] = {
      {"9:9", Page::kTradeTime, QTime(9, 0, 0), "9:9", QTime(9, 9, 0)},
      {"9:9 in the settled time", Page::kSettleTime, QTime(9, 0, 0), "9:9", QTime(9, 9, 0)},
      {"10:5:7", Page::kTradeTime, QTime(9, 0, 0), "10:5:7", QTime(10, 5, 7)},
      {"0:0:0 over an afternoon", Page::kTradeTime, QTime(14, 30, 15), "0:0:0", QTime(0, 0, 0)},
      {"0:0:0 over a morning", Page::kTradeTime, QTime(9, 30, 15), "0:0:0", QTime(0, 0, 0)},
      {"0:0:0 in the settled time", Page::kSettleTime, QTime(14, 30, 15), "0:0:0", QTime(0, 0, 0)},
      {"00:00:00 over an afternoon", Page::kTradeTime, QTime(14, 30, 15), "00:00:00", QTime(0, 0, 0)},
      {"0, Tab over an afternoon", Page::kTradeTime, QTime(14, 30, 15), "0\t", QTime(0, 30, 15)},
      {"12:0:0 over an afternoon", Page::kTradeTime, QTime(14, 30, 15), "12:0:0", QTime(12, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* time = Control<QTimeEdit>(form.get(), c.field);
    time->setTime(c.before);
    qmtest::Messages().Clear();
    // Into the time by Tab from its date.
    Control<QWidget>(form.get(), c.field == Page::kTradeTime ? Page::kTradeDate : Page::kSettleDate)->setFocus();
    importui::Key(form.get(), Qt::Key_Tab);
    ASSERT_TRUE(time->hasFocus());
    importui::TypeAsKeyboard(form.get(), c.keys);
    // Left for the quantity, the time holds what was typed.
    Control<QWidget>(form.get(), Page::kQuantityEdit)->setFocus();
    EXPECT_EQ(time->time(), c.time) << time->text().toStdString();
    std::vector<std::string> shown;
    for (const auto& message : qmtest::Messages().Messages()) shown.push_back(message.text);
    EXPECT_EQ(shown, std::vector<std::string>{});
  }
}

// A field that takes no typing looks it: the description of a symbol typed
// new is drawn on the window's colour and takes no focus, by a click or by
// Tab; the quantity beside it is white and takes keys.
TEST_F(TransSheetFormTest, TheDescriptionTakesNoTypingAndLooksReadOnly) {
  auto* combo = Control<QComboBox>(form.get(), Page::kSymbolCombo);
  ASSERT_TRUE(combo && combo->lineEdit());
  QLineEdit* symbol = combo->lineEdit();
  symbol->setFocus();
  symbol->selectAll();
  QTest::keyClicks(symbol, "NEWSYM");
  auto* description = Control<QLineEdit>(form.get(), Page::kDescriptionEdit);
  auto* quantity = Control<QLineEdit>(form.get(), Page::kQuantityEdit);
  const QColor window = form->palette().color(QPalette::Window);
  EXPECT_TRUE(description->isReadOnly());
  EXPECT_EQ(description->palette().color(QPalette::Base), window);
  EXPECT_FALSE(quantity->isReadOnly());
  EXPECT_NE(quantity->palette().color(QPalette::Base), window);
  // A click leaves the focus where it was, and what is typed next goes there.
  const QString shown = description->text();
  QTest::mouseClick(description, Qt::LeftButton);
  EXPECT_TRUE(symbol->hasFocus());
  importui::Type(form.get(), "X");
  EXPECT_EQ(description->text(), shown);
  EXPECT_EQ(symbol->text(), "NEWSYMX");
  // Tab from the symbol passes it by.
  importui::Key(form.get(), Qt::Key_Tab);
  EXPECT_FALSE(description->hasFocus());
  EXPECT_NE(QApplication::focusWidget(), nullptr);
  // The risk figures not chosen look read-only too, the chosen one white.
  form->Tabs()->setCurrentIndex(1);
  QRadioButton* watch = Control<QRadioButton>(form.get(), Page::kWatchListRadio);
  form->Tabs()->setCurrentIndex(0);
  watch->click();
  form->Tabs()->setCurrentIndex(1);
  QTest::mouseClick(Control<QRadioButton>(form.get(), Adv::kRiskChangeRadio), Qt::LeftButton);
  EXPECT_EQ(Control<QLineEdit>(form.get(), Adv::kStopLossEdit)->palette().color(QPalette::Base), window);
  EXPECT_NE(Control<QLineEdit>(form.get(), Adv::kRiskChangeEdit)->palette().color(QPalette::Base), window);
}

// A trade the sheet shows but may not move in time - the stock side of an
// exercise or assignment (its event's own mode) and a locked trade (opened
// only to be looked at) - shows its transacted and settled days, read-only.
TEST_F(TransSheetFormTest, TradesWhoseDatesCannotChangeStillShowThem) {
  TransRecord buy = qmtest::TradeRecord("IBM", TransActionBuy, 100, 50, "2009-03-02 09:30:00");
  buy.Set(TransColumnDtSettle, "2009-03-05 09:30:00");
  buy.Set(TransColumnDtJrnl, "2009-03-05 09:30:00");
  const std::string id = qmtest::StoreTrade(buy);
  ASSERT_FALSE(id.empty());
  form->hide();
  for (const int mode : {7, 14}) {
    SCOPED_TRACE(mode);
    CAddTransPropDlg viewed;
    viewed.SetMode(mode, id);
    CAddTransPropForm shown(viewed);
    shown.show();
    shown.grab();
    const std::pair<int, const char*> cells[] = {{Page::kTradeDate, "03/02/2009"}, {Page::kSettleDate, "03/05/2009"}};
    for (const auto& [cellId, day] : cells) {
      GDateCell* cell = Control<GDateCell>(&shown, cellId);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->GetState(), GDateCell::kReadOnly);
      COleDateTime value;
      ASSERT_TRUE(cell->GetTime(value));
      EXPECT_EQ(value.Format(std::string("%m/%d/%Y")), day);
      QLineEdit* cover = cell->findChild<QLineEdit*>("dateCellCover");
      ASSERT_NE(cover, nullptr);
      EXPECT_TRUE(cover->isVisible());
      EXPECT_EQ(cover->text().toStdString(), day);
    }
    if (const char* out = std::getenv("QM_SHEET_VIEW_PICTURE"))
      shown.grab().save(QString::fromUtf8(out) + QString::number(mode) + ".png");
    shown.hide();
  }
}

}  // namespace

