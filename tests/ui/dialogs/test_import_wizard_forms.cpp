// The import wizard through its Qt forms: a file of an unknown layout from
// the profile choice to stored trades, and a QIF file, each page driven with
// clicks and keys on the offscreen platform.
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>

#include "core/Enumerations.h"
#include "core/ProgramGlobals.h"
#include "import/HTransImporter.h"
#include "import/ImportEntry.h"
#include "import/wizard/CImportConfirmTransActionsDlg.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "tests/support/TestHelpers.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"

namespace {

using importui::Click;
using importui::Control;
using importui::DragRange;
using importui::FormScript;
using importui::Rows;
using importui::Shown;

// A broker's statement of an unknown layout: a title, a keyword line before
// the heading, ";" between fields, a total line after the trades. The IBM
// buy's amount disagrees with its quantity, price and commission.
const char* const kAcmeStatement =
    "Acme Brokerage\r\nStatement for March\r\nTrades\r\n"
    "Trade Date;Activity;Symbol;Description;Shares;Price;Commission;Misc. Fee;Amount\r\n"
    "03/02/2026;Bought;XYZ;Xyz Corp;100;10;5;0;1005\r\n"
    "03/03/2026;Buy;IBM;Intl Business;10;100;1;0;1005\r\n"
    "03/05/2026;SOLD TO OPEN;XYZ;Xyz Corp;20;11;2;0;218\r\n"
    "Total\r\n"
    "Positions\r\nXYZ;80\r\n";

class ImportWizardFormsTest : public importui::ImportFormTest {
 protected:
  void SetUp() override {
    importui::FormTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(ChooseMainWithIbm());
    m_folder = qmtest::MakeTempFolder("wizardforms");
  }
};

// The grid column whose heading reads the text; -1 when none does.
int ColumnHeaded(QTableView* grid, const QString& heading) {
  for (int c = 0; c < grid->model()->columnCount(); ++c)
    if (grid->model()->headerData(c, Qt::Horizontal).toString() == heading) return c;
  return -1;
}

// The row of the action list whose first column reads the word; -1 when none.
int RowOf(QTableView* list, const QString& word) {
  for (int r = 0; r < list->model()->rowCount(); ++r)
    if (list->model()->index(r, 0).data().toString() == word) return r;
  return -1;
}

TEST_F(ImportWizardFormsTest, AnUnknownLayoutGoesThroughEveryPageToStoredTrades) {
  const std::string path = Write("acme-march.csv", kAcmeStatement);
  FormScript script;
  // 1a: a new profile, named by typing.
  script.Then([](QDialog* form) {
    EXPECT_TRUE(Control<QRadioButton>(form, 1533)->isChecked());
    QTest::keyClicks(Control(form, 1164), "Acme Trades");
    QTest::keyClick(form, Qt::Key_Return);
  });
  // 1b: the keyword "Trades" before the heading, marked with the mouse.
  script.Then([](QDialog* form) {
    Click(form, 1510);
    DragRange(Control<GEditListCtrlBase>(form, 1577), 2, 0, 6);
    EXPECT_EQ(Control<QLabel>(form, 1585)->text(), "3");
    EXPECT_EQ(Control<QLabel>(form, 1586)->text(), "1-6");
    Click(form, 1);
  });
  // 1c: the first data row as offered, by keyboard.
  script.Then([](QDialog* form) { QTest::keyClick(form, Qt::Key_Return); });
  // 1d: the end keyword "Total".
  script.Then([](QDialog* form) {
    Click(form, 1667);
    auto* preview = Control<GEditListCtrlBase>(form, 1577);
    int total = -1;
    for (int i = 0; i < preview->LineCount(); ++i)
      if (preview->Lines()[i].text == "Total") total = i;
    ASSERT_GE(total, 0);
    DragRange(preview, total, 0, 5);
    EXPECT_EQ(preview->Lines()[total].highlightStart, 0);
    EXPECT_EQ(preview->Lines()[total].highlightEnd, 5);
    Click(form, 1);
  });
  // 2: the separator ";" typed as another separator.
  script.Then([](QDialog* form) {
    Click(form, 1469);
    auto* other = form->findChildren<QLineEdit*>().front();
    QTest::keyClicks(other, ";");
    Click(form, 1);
  });
  // 3: "Shares" was not recognised; its column becomes the quantity.
  script.Then([](QDialog* form) {
    auto* grid = Control<QTableView>(form, 1303);
    const int shares = ColumnHeaded(grid, "Extra?: Shares");
    const int quantity = ColumnHeaded(grid, "Quantity");
    ASSERT_GE(shares, 2);
    ASSERT_GE(quantity, 2);
    grid->setCurrentIndex(grid->model()->index(0, shares));
    auto* heading = Control<QPushButton>(form, 1197);
    ASSERT_TRUE(heading->isEnabled());
    heading->menu()->actions().at(quantity - 2)->trigger();
    EXPECT_EQ(grid->model()->headerData(shares, Qt::Horizontal).toString(), "Quantity");
    Click(form, 1);
  });
  // 4: the keyword "buy" typed for the word Buy, then Continue.
  script.Then([](QDialog* form) {
    auto* list = Control<QTableView>(form, 1302);
    int buy = -1;
    for (int r = 0; r < list->model()->rowCount(); ++r)
      if (list->model()->index(r, 0).data().toString() == "Buy") buy = r;
    ASSERT_GE(buy, 0);
    list->setCurrentIndex(list->model()->index(buy, 1));
    QTest::keyClick(list, Qt::Key_F2);
    auto* editor = list->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "buy");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(qmtest::WaitUntil([list] { return RowOf(list, "buy*") >= 0; }));
    Click(form, 1);
  });
  // The main page: the counts, then Continue runs the timed steps.
  script.Then([](QDialog* form) {
    EXPECT_EQ(Control<QLabel>(form, 1440)->text(), "3");
    EXPECT_EQ(Control<QLabel>(form, 1441)->text(), "1");
    EXPECT_EQ(Control<QLabel>(form, 1442)->text(), "1");
    QTest::keyClick(form, Qt::Key_Return);
  });
  // Resolve: XYZ is a stock.
  script.Then([](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Import - Resolve Undefined Symbols 2a of 3");
    auto* list = Control<QTreeWidget>(form, 1150);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "XYZ");
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(0));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
    Click(form, 1297);
  });
  // The IBM buy's amount: both previews, recalculated by the default choice.
  script.Then([](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Recalculate missing or inconsistent data fields");
    auto* imported = Control<QTableWidget>(form, 1456);
    auto* recalculated = Control<QTableWidget>(form, 1064);
    EXPECT_EQ(imported->item(0, 1)->text(), "IBM");
    EXPECT_EQ(imported->item(0, 9)->text().remove(',').toDouble(), 1005.0);
    EXPECT_EQ(recalculated->item(0, 9)->text().remove(',').toDouble(), 1001.0);
    EXPECT_TRUE(Control<QRadioButton>(form, 1475)->isChecked());
    QTest::keyClick(form, Qt::Key_Return);
  });

  HTransImporter importer;
  EXPECT_TRUE(importer.ImportTransactionFile(path));
  EXPECT_EQ((std::vector<std::string>{"Import Successful!"}), Shown());
  EXPECT_EQ((std::vector<std::string>{"1|XYZ|0|100.000000|1005000000", "1|IBM|0|10.000000|1001000000",
                                      "1|XYZ|3|20.000000|218000000"}),
            Rows("select acct_id, sym_name, trans_action, trans_qty, abs(trans_total) from trans_table "
                 "order by trans_dttrade, trans_id"));
  EXPECT_EQ("Trades", qmtest::ScalarOf("select imp_prec_kword from imp_profile_table where "
                                       "imp_profile_name = 'Acme Trades'"));
  EXPECT_EQ("Total", qmtest::ScalarOf("select imp_end_kword from imp_profile_table where "
                                      "imp_profile_name = 'Acme Trades'"));
}


// The warnings Qt prints while it lives.
class QtWarnings {
 public:
  QtWarnings() : m_previous(qInstallMessageHandler(&QtWarnings::Record)) { Texts().clear(); }
  ~QtWarnings() { qInstallMessageHandler(m_previous); }
  static std::vector<std::string>& Texts() {
    static std::vector<std::string> texts;
    return texts;
  }

 private:
  static void Record(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg) Texts().push_back(text.toStdString());
  }
  QtMessageHandler m_previous;
};

// True while an in-place editor of the list is open.
bool OpenEditor(QTableView* list) {
  for (QWidget* child : list->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->isVisible()) return true;
  return false;
}

// Edits on the action page that come one right after another, faster than
// the form's event loop comes round (a fast typist, a busy machine): the
// next cell's editor is open, and its choice made, before anything the last
// commit may have left for later has run. Every choice and keyword is kept,
// in the row it was made in, and no editor's commit goes astray.
TEST_F(ImportWizardFormsTest, ActionWordEditsInQuickSuccessionAreAllKept) {
  const std::map<std::string, std::string> guesses = {
      {"Bought", GuessTransAction("Bought")}, {"Div", GuessTransAction("Div")},
      {"ReinvDiv", GuessTransAction("ReinvDiv")}, {"Sold", GuessTransAction("Sold")},
      {"Sold Short", GuessTransAction("Sold Short")}};
  CImportConfirmTransActionsDlg page;
  page.m_FileKind = 1;
  page.m_Guesses = &guesses;
  QtWarnings warnings;
  FormScript script;
  script.Then([](QDialog* form) {
    auto* list = Control<QTableView>(form, 1302);
    ASSERT_NE(list, nullptr);
    // Opens the cell's editor by F2.
    auto open = [list](const QString& word, int column) -> QWidget* {
      const int row = RowOf(list, word);
      EXPECT_GE(row, 0) << word.toStdString();
      if (row < 0) return nullptr;
      list->setFocus();
      list->setCurrentIndex(list->model()->index(row, column));
      QTest::keyClick(list, Qt::Key_F2);
      QWidget* editor = QApplication::focusWidget();
      EXPECT_TRUE(editor && list->viewport()->isAncestorOf(editor)) << word.toStdString();
      return editor && list->viewport()->isAncestorOf(editor) ? editor : nullptr;
    };
    // Ends the edit by the key; then what was posted so far is delivered
    // once, in the order posted: anything the earlier edits left for later,
    // then this editor's commit. What the commit posts waits for the next
    // edit.
    auto end = [](QWidget* editor, Qt::Key key) {
      QTest::keyClick(editor, key);
      QCoreApplication::sendPostedEvents();
    };
    auto choose = [&](QWidget* editor, const QString& action, Qt::Key key = Qt::Key_Return) {
      auto* box = qobject_cast<QComboBox*>(editor);
      ASSERT_NE(box, nullptr);
      ASSERT_GE(box->findText(action), 0) << action.toStdString();
      box->setCurrentIndex(box->findText(action));
      end(box, key);
    };
    choose(open("Div", 2), "Income Dividend");
    choose(open("ReinvDiv", 2), "Buy - Reinvest");
    // A keyword ended by Tab, which opens the action of its row; the action
    // chosen there goes with the keyword's group.
    QWidget* keyword = open("Sold", 1);
    ASSERT_NE(keyword, nullptr);
    QTest::keyClicks(keyword, "sold");
    end(keyword, Qt::Key_Tab);
    choose(QApplication::focusWidget(), "Short Sell");
    ASSERT_GE(RowOf(list, "sold*"), 0);
    EXPECT_EQ(list->model()->index(RowOf(list, "sold*"), 2).data().toString(), "Short Sell");
    // The next choice finds the rows the list shows.
    choose(open("Bought", 2), "Buy to Cover");
    // Whatever was left for later runs now; then Continue.
    ASSERT_TRUE(qmtest::WaitUntil([list] { return !OpenEditor(list); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->model()->index(RowOf(list, "ReinvDiv"), 2).data().toString(), "Buy - Reinvest");
    Click(form, 1);
  });
  EXPECT_EQ(page.DoModal(), kAnswerOk);
  EXPECT_EQ(page.m_ActionMap, (std::map<std::string, std::string>{{"bought", "Buy to Cover"},
                                                                  {"div", "Income Dividend"},
                                                                  {"reinvdiv", "Buy - Reinvest"},
                                                                  {"sold", "Short Sell"}}));
  for (const std::string& text : QtWarnings::Texts())
    EXPECT_EQ(text.find("editor"), std::string::npos) << text;
}

}  // namespace
