// The import wizard by keyboard alone: every page of a file of an unknown
// layout completed with Tab, the arrows, Space, Enter and typed text.
#include <fstream>
#include <set>
#include <string>

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTimer>

#include "core/Enumerations.h"
#include "core/ProgramGlobals.h"
#include "import/HTransImporter.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "tests/support/TestHelpers.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"

namespace {

using importui::Control;
using importui::FormScript;
using importui::Key;
using importui::Rows;
using importui::Type;

const char* const kStatement =
    "Acme Brokerage\r\nTrades\r\n"
    "Trade Date;Activity;Symbol;Description;Shares;Price;Commission;Misc. Fee;Amount\r\n"
    "03/02/2026;Bought;XYZ;Xyz Corp;100;10;5;0;1005\r\n"
    "03/03/2026;Buy;IBM;Intl Business;10;100;1;0;1005\r\n"
    "Total\r\n";

class ImportKeyboardTest : public importui::ImportFormTest {
 protected:
  void SetUp() override {
    importui::FormTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(ChooseMainWithIbm());
  }
};

// The name of the focused widget's dialog id, for the failure messages.
int FocusId() { return DialogId(QApplication::focusWidget()); }

// Moves the focus with Tab (or Shift+Tab) until the control of the id has it.
void TabTo(QWidget* form, int id, Qt::Key key = Qt::Key_Tab) {
  for (int i = 0; i < 40 && FocusId() != id; ++i) Key(form, key);
  ASSERT_EQ(FocusId(), id);
}

// Shift+Tab into the group of radio buttons, then the arrows to the one of
// the id, which they check.
void ChooseRadio(QWidget* form, std::set<int> group, int id) {
  for (int i = 0; i < 40 && !group.count(FocusId()); ++i) Key(form, Qt::Key_Backtab);
  ASSERT_TRUE(group.count(FocusId())) << FocusId();
  for (int i = 0; i < 6 && FocusId() != id; ++i) Key(form, Qt::Key_Up);
  for (int i = 0; i < 6 && FocusId() != id; ++i) Key(form, Qt::Key_Down);
  ASSERT_EQ(FocusId(), id);
  auto* radio = Control<QAbstractButton>(form, id);
  if (!radio->isChecked()) Key(form, Qt::Key_Space);
  ASSERT_TRUE(radio->isChecked());
}

void Down(QWidget* form, int times) {
  for (int i = 0; i < times; ++i) Key(form, Qt::Key_Down);
}

TEST_F(ImportKeyboardTest, EveryPageIsCompletedWithTheKeyboard) {
  const std::string path = qmtest::MakeTempFolder("keyboard") + "/acme.csv";
  std::ofstream(path, std::ios::binary) << kStatement;
  FormScript script;
  // 1a: the name field has the focus.
  script.Then([](QDialog* form) {
    ASSERT_EQ(FocusId(), 1164);
    Type(form, "Keys");
    Key(form, Qt::Key_Return);
  });
  // 1b: to the radio buttons, down to the keyword, back to the preview, the
  // keyword's line marked with Space.
  script.Then([](QDialog* form) {
    ASSERT_EQ(FocusId(), 1577);
    ChooseRadio(form, {1198, 1510, 1457}, 1510);
    TabTo(form, 1577);
    Down(form, 1);
    Key(form, Qt::Key_Space);
    EXPECT_EQ(Control<QLabel>(form, 1585)->text(), "2");
    Key(form, Qt::Key_Return);
  });
  script.Then([](QDialog* form) { Key(form, Qt::Key_Return); });
  // 1d: "Keyword", then the line "Total".
  script.Then([](QDialog* form) {
    ChooseRadio(form, {1666, 1667}, 1667);
    TabTo(form, 1577);
    auto* preview = Control<GEditListCtrlBase>(form, 1577);
    Down(form, preview->LineCount() - 1);
    ASSERT_EQ(preview->Lines()[preview->currentIndex().row()].text, "Total");
    Key(form, Qt::Key_Space);
    Key(form, Qt::Key_Return);
  });
  // 2: "Other:" and ";".
  script.Then([](QDialog* form) {
    ASSERT_EQ(FocusId(), 1468);
    Key(form, Qt::Key_Down);
    ASSERT_EQ(FocusId(), 1469);
    Key(form, Qt::Key_Tab);
    Type(form, ";");
    Key(form, Qt::Key_Return);
  });
  // 3: the "Shares" column chosen with the arrows, its heading changed to
  // "Quantity" through the button's menu.
  script.Then([](QDialog* form) {
    auto* grid = Control<QTableView>(form, 1303);
    ASSERT_EQ(FocusId(), 1303);
    int shares = -1, quantity = -1;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
      const QString heading = grid->model()->headerData(c, Qt::Horizontal).toString();
      if (heading == "Extra?: Shares") shares = c;
      if (heading == "Quantity") quantity = c;
    }
    ASSERT_GE(shares, 2);
    ASSERT_GE(quantity, 2);
    for (int c = grid->currentIndex().isValid() ? grid->currentIndex().column() : -1; c < shares; ++c)
      Key(form, Qt::Key_Right);
    ASSERT_EQ(grid->currentIndex().column(), shares);
    Key(form, Qt::Key_Backtab);
    ASSERT_EQ(FocusId(), 1197);
    // The button's menu, once it is open, by keys.
    auto* poll = new QTimer(form);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, quantity] {
      QWidget* menu = QApplication::activePopupWidget();
      if (!menu || !menu->isVisible()) return;
      poll->stop();
      poll->deleteLater();
      for (int i = 0; i <= quantity - 2; ++i) QTest::keyClick(menu, Qt::Key_Down);
      QTest::keyClick(menu, Qt::Key_Return);
    });
    poll->start();
    Key(form, Qt::Key_Space);
    EXPECT_TRUE(qmtest::WaitUntil(
        [grid, shares] { return grid->model()->headerData(shares, Qt::Horizontal).toString() == "Quantity"; }));
    EXPECT_EQ(grid->model()->headerData(shares, Qt::Horizontal).toString(), "Quantity");
    Key(form, Qt::Key_Return);
  });
  // 4: the word Buy's keyword typed into its second column.
  script.Then([](QDialog* form) {
    auto* list = Control<QTableView>(form, 1302);
    ASSERT_EQ(FocusId(), 1302);
    while (list->currentIndex().row() < list->model()->rowCount() - 1 &&
           list->currentIndex().siblingAtColumn(0).data().toString() != "Buy")
      Key(form, Qt::Key_Down);
    ASSERT_EQ(list->currentIndex().siblingAtColumn(0).data().toString(), "Buy");
    Key(form, Qt::Key_Left);
    Key(form, Qt::Key_F2);
    Type(form, "buy");
    Key(form, Qt::Key_Return);
    // The keyword's editor closes and hands the keys back to the list.
    ASSERT_TRUE(qmtest::WaitUntil([] { return FocusId() == 1302; }));
    Key(form, Qt::Key_Return);
  });
  script.Then([](QDialog* form) { Key(form, Qt::Key_Return); });
  // Resolve: Space ticks XYZ as a stock.
  script.Then([](QDialog* form) {
    ASSERT_EQ(FocusId(), 1150);
    Key(form, Qt::Key_Space);
    Key(form, Qt::Key_Return);
  });
  // The amount: recomputed by the default choice.
  script.Then([](QDialog* form) { Key(form, Qt::Key_Return); });

  HTransImporter importer;
  EXPECT_TRUE(importer.ImportTransactionFile(path));
  EXPECT_EQ((std::vector<std::string>{"1|XYZ|100.000000|1005000000", "1|IBM|10.000000|1001000000"}),
            Rows("select acct_id, sym_name, trans_qty, abs(trans_total) from trans_table order by trans_dttrade"));
}

}  // namespace
