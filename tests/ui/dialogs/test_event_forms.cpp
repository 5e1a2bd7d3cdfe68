// "Journal Out Events" and "Mark-to-Market Adjustments" through their forms
// behind the real page host, with the engine running: a lot picked, a
// refused and an accepted quantity, the event deleted again; an account
// refreshed, a price typed through the key filter and the event applied.
#include <initializer_list>
#include <set>
#include <string>

#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "platform/TimeZone.h"
#include "screens/EngineStartup.h"
#include "screens/edit/CJournalOutDlg.h"
#include "screens/edit/CMarkToMarketDlg.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/StateGuard.h"
#include "tests/ui/dialogs/ColumnWidthCheck.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/controls/GCheckListCtrl.h"
#include "ui/controls/GEditListCtrl.h"
#include "ui/dialogs/edit/CJournalOutForm.h"
#include "ui/dialogs/edit/CMarkToMarketForm.h"

namespace {

using importui::Click;
using importui::Control;
using importui::FormScript;
using importui::Shown;

// Runs the journal-out and mark-to-market dialogs modally over a small prepared database and
// checks the widgets and the rows they store. Each test stores its trades before the engine
// starts, hands a step to a FormScript and then calls DoModal, during which the step works on the
// live form. The step's last click is Close, so that DoModal returns and the tables can be
// queried. Program-wide state and the time bias are reset around each test.
class EventFormsTest : public importui::FormTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    importui::FormTest::SetUp();
    qmtest::ForgetProgramWide();
    // A bias of zero keeps the days and times compared below independent of the machine's time
    // zone. TearDown clears the override, which would otherwise reach into later tests.
    platform::SetStandardBiasOverride(0);
    qmui::RegisterJournalOutForm();
    qmui::RegisterMarkToMarketForm();
    qmtest::Messages().Clear();
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Marked"));
    // Only account 2 carries the mark-to-market flag; it is the one the mark-to-market form is
    // expected to open on.
    ASSERT_TRUE(qmtest::Exec("update accts_table set acct_mtom = 1 where acct_id = 2"));
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('XYZ', 'XYZ', 0)"));
  }
  void TearDown() override {
    qmtest::ForgetProgramWide();
    platform::ClearStandardBiasOverride();
    importui::FormTest::TearDown();
  }
  // Stores a buy of XYZ at 10 and returns the id StoreTrade gives it, which the journal form later
  // shows for the lot. The purchase day, 2 March 2009, lies before every event day used here, so
  // the lot is already open on each of them.
  static std::string Trade(double qty, int account) {
    TransRecord rec = qmtest::TradeRecord("XYZ", TransActionBuy, qty, 10, "2009-03-02 10:00:00", account);
    return qmtest::StoreTrade(rec);
  }
  // Selects through the selection model, with no mouse or focus involved. ClearAndSelect drops the
  // earlier selection and Rows widens the one index to its whole row, so column 1 is only a way to
  // name the row.
  static void SelectRow(GCheckListCtrl* list, int row) {
    list->selectionModel()->select(list->model()->index(row, 1),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  // Fixes now at noon on 15 June 2010. The latest day allowed for a journal event and the 31
  // December 2009 offered for mark-to-market are both expected from it. As a member it is in place
  // before SetUp runs and is released only after TearDown.
  qmtest::PinnedClock m_clock{2010, 6, 15, 12, 0, 0};
};

// Follows one lot of 100 through a refused quantity, a partial journal of 40 and a deletion. A
// failed ASSERT inside the step leaves only the lambda, not the test.
TEST_F(EventFormsTest, JournalOutFormJournalsAndDeletesThroughItsModel) {
  const std::string buy = Trade(100, 1);
  ASSERT_TRUE(StartEngine());
  using Dlg = CJournalOutDlg;
  FormScript script;
  script.Then([&](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Journal Out Events");
    auto* lots = Control<GCheckListCtrl>(form, Dlg::kLotList);
    auto* events = Control<GCheckListCtrl>(form, Dlg::kEventList);
    auto* quantity = Control<QLineEdit>(form, Dlg::kQuantityEdit);
    auto* date = Control<QDateEdit>(form, Dlg::kEventDatePicker);
    ASSERT_TRUE(lots && events && quantity && date);
    ASSERT_EQ(lots->GetRowCount(), 1);
    EXPECT_FALSE(Control(form, Dlg::kJournalButton)->isEnabled());
    EXPECT_FALSE(Control(form, Dlg::kDeleteButton)->isEnabled());
    EXPECT_EQ(date->maximumDate(), QDate(2010, 6, 15));

    SelectRow(lots, 0);
    EXPECT_EQ(quantity->text(), "100");
    EXPECT_EQ(Control<QLineEdit>(form, Dlg::kTransIdEdit)->text().toStdString(), buy);
    ASSERT_TRUE(Control(form, Dlg::kJournalButton)->isEnabled());
    quantity->selectAll();
    // The field lets the exponent be typed; the refusal comes with the click on Journal and leaves
    // the text selected, ready to be overtyped.
    QTest::keyClicks(quantity, "1e3");
    Click(form, Dlg::kJournalButton);
    EXPECT_EQ(Shown(), std::vector<std::string>{Dlg::kInvalidQuantityMessage});
    EXPECT_EQ(quantity->text(), "1e3");
    EXPECT_EQ(quantity->selectedText(), "1e3") << "the whole text selected again";

    quantity->selectAll();
    QTest::keyClicks(quantity, "40");
    date->setDate(QDate(2009, 4, 1));
    Click(form, Dlg::kJournalButton);
    ASSERT_EQ(events->GetRowCount(), 1);
    // 100 bought less 40 journaled leaves 60 open. The event is already in the table while the
    // form is open, so Journal stores at once and does not wait for the form to close.
    EXPECT_EQ(lots->GetCellText(0, Dlg::kLotAvailable), "60");
    EXPECT_EQ(qmtest::ScalarOf("select event_qty from event_table"), "40.000000");

    SelectRow(events, 0);
    EXPECT_EQ(quantity->text(), "40");
    EXPECT_EQ(date->date(), QDate(2009, 4, 1));
    Click(form, Dlg::kDeleteButton);
    EXPECT_EQ(events->GetRowCount(), 0);
    // Deleting the event returns its 40 to the lot: 60 + 40 = 100.
    EXPECT_EQ(lots->GetCellText(0, Dlg::kLotAvailable), "100");
    Click(form, Dlg::kCloseButton);
  });
  CJournalOutDlg dialog;
  // Close ends the form with the cancel id. That undoes nothing, as journaling and deleting took
  // effect at their own clicks.
  EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from event_table"), "0");
}

// A day typed into Event Date before a lot is clicked stays the event's day;
// with none typed, clicking a lot offers today.
TEST_F(EventFormsTest, JournalOutStoresTheEventOnADayTypedBeforeTheLotWasChosen) {
  // A lot for each case; each event takes a whole lot out of the list.
  Trade(100, 1);
  Trade(100, 1);
  ASSERT_TRUE(StartEngine());
  using Dlg = CJournalOutDlg;
  const struct {
    const char* typed;  // into Event Date, before the lot is clicked
    QDate day;          // the event's day
  } cases[] = {{"09/01/2009", QDate(2009, 9, 1)}, {nullptr, QDate(2010, 6, 15)}};
  // Events stored by earlier passes. The database is kept from case to case, so the first pass
  // expects 1 event and the second 2.
  int stored = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed ? c.typed : "none typed");
    qmtest::Messages().Clear();
    FormScript script;
    script.Then([&](QDialog* form) {
      form->activateWindow();
      // Tab and Alt+J are sent as keys to the form, and keyboard focus and shortcuts need an
      // active window.
      ASSERT_TRUE(QTest::qWaitForWindowActive(form, qmtest::kStateGuardMs));
      auto* lots = Control<GCheckListCtrl>(form, Dlg::kLotList);
      auto* events = Control<GCheckListCtrl>(form, Dlg::kEventList);
      auto* date = Control<QDateEdit>(form, Dlg::kEventDatePicker);
      ASSERT_TRUE(lots && events && date);
      ASSERT_GE(lots->GetRowCount(), 1);
      if (c.typed) {
        // From the event list Tab reaches the date at its month.
        events->setFocus();
        importui::Key(form, Qt::Key_Tab);
        ASSERT_TRUE(date->hasFocus());
        importui::Type(form, c.typed);
        // Month first: 09/01/2009 is 1 September, not 9 January.
        ASSERT_EQ(date->date(), c.day);
      }
      QTest::mouseClick(lots->viewport(), Qt::LeftButton, Qt::NoModifier,
                        lots->visualRect(lots->model()->index(0, Dlg::kLotSymbol)).center());
      std::set<int> selected;
      lots->GetSelectedItems(selected);
      ASSERT_EQ(selected.size(), 1u);
      EXPECT_EQ(date->date(), c.day);
      importui::Key(form, Qt::Key_J, Qt::AltModifier);
      EXPECT_TRUE(qmtest::WaitUntil([events, stored] { return events->GetRowCount() == stored + 1; }));
      Click(form, Dlg::kCloseButton);
    });
    CJournalOutDlg dialog;
    dialog.DoModal();
    // Counted up only after DoModal: the step reads stored by reference and still needs the old
    // value.
    ++stored;
    const std::string day = c.day.toString("yyyy-MM-dd").toStdString();
    EXPECT_EQ(qmtest::ScalarOf("select count(*) from event_table"), std::to_string(stored));
    EXPECT_EQ(qmtest::ScalarOf("select date(event_date) from event_table order by event_id desc limit 1"), day);
    EXPECT_EQ(qmtest::ScalarOf("select date(trans_dttrade) from trans_table where trans_action = " +
                               std::to_string(TransActionJournalOut) + " order by trans_id desc limit 1"),
              day)
        << "the generated Journal Out trade";
    EXPECT_TRUE(qmtest::Messages().Messages().empty());
  }
}

// Each named column at least as wide as its widest text with the room the
// list's cells draw around it: two blanks on either side and the grid line.
void ExpectCellsWhole(const GCheckListCtrl& list, std::initializer_list<int> columns) {
  const QFontMetrics metrics(list.font());
  // With a blank 4 pixels wide the room is 4 * 4 + 2 = 18, so a text of 50 pixels needs a column
  // of at least 68.
  const int room = 4 * metrics.horizontalAdvance(QLatin1Char(' ')) + 2;
  for (int column : columns)
    for (int item = 0; item < list.GetRowCount(); ++item) {
      const QString text = QString::fromStdString(list.GetCellText(item, column));
      EXPECT_GE(list.columnWidth(column), metrics.horizontalAdvance(text) + room)
          << "\"" << text.toStdString() << "\" cut in column " << column;
    }
}

// The lots and the events show their dates, account names and quantities
// whole, a long account name too; the events' headings show whole while the
// list is still empty.
TEST_F(EventFormsTest, JournalOutListsShowTheirValuesWhole) {
  ASSERT_TRUE(qmtest::Exec("update accts_table set acct_name = 'Fidelity Retirement Brokerage' where acct_id = 1"));
  Trade(66.01722, 1);
  ASSERT_TRUE(StartEngine());
  using Dlg = CJournalOutDlg;
  FormScript script;
  script.Then([&](QDialog* form) {
    auto* lots = Control<GCheckListCtrl>(form, Dlg::kLotList);
    auto* events = Control<GCheckListCtrl>(form, Dlg::kEventList);
    ASSERT_TRUE(lots && events);
    ASSERT_EQ(lots->GetRowCount(), 1);
    // Lets pending layout and resize events run, as column widths measured before them might not
    // be final.
    QCoreApplication::processEvents();
    importui::ExpectHeadingsWhole(*events, {Dlg::kEventSymbol, Dlg::kEventDate, Dlg::kEventTransId,
                                            Dlg::kEventAccount, Dlg::kEventQty});
    ExpectCellsWhole(*lots, {Dlg::kLotSymbol, Dlg::kLotDate, Dlg::kLotTransId, Dlg::kLotAccount, Dlg::kLotAvailable,
                             Dlg::kLotPrice});
    SelectRow(lots, 0);
    auto* quantity = Control<QLineEdit>(form, Dlg::kQuantityEdit);
    quantity->selectAll();
    QTest::keyClicks(quantity, "21.06216");
    Control<QDateEdit>(form, Dlg::kEventDatePicker)->setDate(QDate(2009, 4, 1));
    Click(form, Dlg::kJournalButton);
    ASSERT_EQ(events->GetRowCount(), 1);
    ExpectCellsWhole(*events, {Dlg::kEventSymbol, Dlg::kEventDate, Dlg::kEventTransId, Dlg::kEventAccount,
                               Dlg::kEventQty});
    Click(form, Dlg::kCloseButton);
  });
  CJournalOutDlg dialog;
  dialog.DoModal();
}

// Goes from an empty form to a stored event: Refresh lists the marked account's holding, the price
// is typed into its cell, and Apply turns it into an event and a trade at that price.
TEST_F(EventFormsTest, MarkToMarketFormRefusesWhatIsNoPriceAndApplies) {
  Trade(100, 2);
  ASSERT_TRUE(StartEngine());
  using Dlg = CMarkToMarketDlg;
  FormScript script;
  script.Then([&](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Mark-to-Market Adjustments");
    auto* account = Control<QComboBox>(form, Dlg::kAccountCombo);
    auto* date = Control<QDateEdit>(form, Dlg::kDatePicker);
    auto* symbols = Control<GEditListCtrl>(form, Dlg::kSymbolList);
    auto* events = Control<GCheckListCtrl>(form, Dlg::kEventList);
    ASSERT_TRUE(account && date && symbols && events);
    EXPECT_EQ(account->currentText(), "Marked");
    EXPECT_EQ(date->date(), QDate(2009, 12, 31));
    EXPECT_FALSE(Control(form, Dlg::kApplyButton)->isEnabled());
    EXPECT_FALSE(Control(form, Dlg::kImportButton)->isEnabled());

    Click(form, Dlg::kRefreshButton);
    ASSERT_EQ(symbols->rowCount(), 1);
    EXPECT_EQ(symbols->CellText(0, Dlg::kColSymbol), "XYZ");
    EXPECT_EQ(symbols->CellText(0, Dlg::kColShares), "100");
    ASSERT_TRUE(Control(form, Dlg::kApplyButton)->isEnabled());

    // The symbol is never edited; the price takes every key, and what is no
    // price is refused by name with the editor kept open as typed.
    symbols->EditCell(0, Dlg::kColSymbol);
    EXPECT_EQ(symbols->ActiveEditor(), nullptr);
    symbols->EditCell(0, Dlg::kColPrice);
    auto* editor = qobject_cast<QLineEdit*>(symbols->ActiveEditor());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "1a5-.x5");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(Shown(), std::vector<std::string>{
                           "The Price field takes a number; \"1a5-.x5\" is not one. Please correct it."});
    // The same editor object is still open with its text selected, so the keys typed next replace
    // it without a selectAll.
    ASSERT_EQ(symbols->ActiveEditor(), editor);
    EXPECT_EQ(editor->text().toStdString(), "1a5-.x5");
    EXPECT_EQ(editor->selectedText().toStdString(), "1a5-.x5");
    // Drops the refusal so that the empty checks after it see only what the good price and Apply
    // bring up.
    qmtest::Messages().Clear();
    QTest::keyClicks(editor, "15.5");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(symbols->CellText(0, Dlg::kColPrice), "15.5");

    Click(form, Dlg::kApplyButton);
    EXPECT_TRUE(Shown().empty()) << testing::PrintToString(Shown());
    ASSERT_EQ(events->GetRowCount(), 1);
    EXPECT_EQ(symbols->rowCount(), 0);
    EXPECT_FALSE(Control(form, Dlg::kApplyButton)->isEnabled());
    EXPECT_FALSE(Control(form, Dlg::kRefreshButton)->isEnabled()) << "the event's day is the last event now";
    Click(form, Dlg::kCloseButton);
  });
  CMarkToMarketDlg dialog;
  dialog.DoModal();
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from m2m_event_table"), "1");
  // The trade generated by Apply is stamped with the last second of the event's day, which is how
  // the query tells it from the buy of 2 March.
  EXPECT_EQ(qmtest::ScalarOf("select trans_unitprice from trans_table where trans_dttrade = '2009-12-31 23:59:59'"),
            "15.5");
}

}  // namespace
