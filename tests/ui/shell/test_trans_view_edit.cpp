// Editing from the Transactions screen's window in the main window over the
// embedded database: Add and Modify by button, key, double click and the
// frame's command, the row menu's repairs on the stored trades with the trade
// selected again, Adjust Trades # Sequence with its dialog, and the
// modification the other screens open, with the dialogs recorded through the
// editing dialogs' set.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/transactions/HTransDAO.h"
#include "screens/EditDialogs.h"
#include "screens/transactions/HTransactionScreen.h"
#include "screens/transactions/TransEditing.h"
#include "screens/transactions/TransViewRules.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/shell/ScreenWindowTestSupport.h"
#include "ui/controls/GChooserButton.h"
#include "ui/controls/GDataListBox.h"
#include "ui/controls/GViewListCtrl.h"
#include "ui/performance/CPerformanceView.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/TransEditMenu.h"
#include "ui/transactions/CAdjustTimeDlg.h"
#include "ui/transactions/CTransView.h"

namespace {

using qmtest::Exec;
using namespace transview;
using namespace transedit;

std::vector<int> Ids(const std::vector<MenuItem>& items) {
  std::vector<int> ids;
  for (const MenuItem& item : items)
    if (!item.separator) ids.push_back(item.id);
  return ids;
}

class TransViewEditTest : public shelltest::ScreenWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartWindowTest(true));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                     "('AAA', 'AAA', 0, 'alpha'), ('BBB', 'BBB', 0, 'beta')"));
    m_buy = Trade("AAA", TransActionBuy, 100, "2009-01-05 10:00:00");
    m_sell = Trade("AAA", TransActionSale, 100, "2009-03-03 15:30:00", "10");
    m_other = Trade("BBB", TransActionBuy, 100, "2009-05-05 10:00:00");
    ApplyDateRange(COleDateTime(2009, 1, 1, 0, 0, 0), COleDateTime(2009, 12, 31, 0, 0, 0));
    EditDialogs() = EditDialogSet();
    EditDialogs().transactionSheet = [this](const TransSheetRequest& r) {
      m_opened.push_back("sheet " + std::to_string(r.mode) + " " + r.key + " " + std::to_string(r.action));
      return platform::kIdOk;
    };
    EditDialogs().chooseTransactionType = [this](int filter, int& type, int& action) {
      m_opened.push_back("chooser " + std::to_string(filter));
      type = 0;
      action = TransActionShortSale;
      return true;
    };
  }
  void TearDown() override {
    EditDialogs() = EditDialogSet();
    for (const char* trigger : {"refuse_time"}) Exec(std::string("drop trigger if exists ") + trigger);
    ScreenWindowTest::TearDown();
  }
  static std::string Trade(const std::string& symbol, int action, double qty, const std::string& when,
                           const std::string& commission = "") {
    TransRecord rec = qmtest::TradeRecord(symbol, action, qty, 10, when, 1);
    if (!commission.empty()) rec.Set(TransColumnCommission, commission);
    return qmtest::StoreTrade(rec);
  }

  void Open() {
    ASSERT_TRUE(StartEngine());
    m_view = OpenWindow<CTransView>(CMainFrame::kTransactions, QSize(1200, 760), {},
                                    [](CMainFrame& frame) { CPerformanceView::Register(frame); });
    ASSERT_NE(m_view, nullptr);
    Settle();
  }
  GChooserButton* Chooser(int id) { return dynamic_cast<GChooserButton*>(m_view->Control(id)); }
  GViewListCtrl* List() { return m_view->List(); }
  void Choose(int chooser, int choice) {
    Chooser(chooser)->SetCurSel(choice);
    Settle();
  }
  // The display index of the trade's row; -1 when it is not listed.
  int RowOf(const std::string& id) {
    for (int i = 0; i < List()->GetCount(); ++i) {
      HRow row;
      List()->GetRow(i, row);
      if (row.size() > kTransCellTransId && row[kTransCellTransId] == id) return i;
    }
    return -1;
  }
  std::string SelectedId() {
    HRow row;
    const int mark = List()->GetCurSel();
    if (mark < 0 || List()->GetRow(mark, row) < 0) return "";
    return row[kTransCellTransId];
  }
  // A click on the trade's row.
  void Select(const std::string& id) {
    const QRect cell = List()->visualRect(List()->model()->index(RowOf(id), 2));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    Settle();
  }
  // A right click on the trade's row, the item chosen from what is offered.
  std::vector<int> RightClick(const std::string& id, int choose) {
    std::vector<int> offered;
    m_view->SetRowMenuChooser([&](const std::vector<MenuItem>& items) {
      for (const MenuItem& item : items)
        if (!item.separator) offered.push_back(item.id);
      return choose;
    });
    const QRect cell = List()->visualRect(List()->model()->index(RowOf(id), 2));
    emit List()->customContextMenuRequested(cell.center());
    Settle();
    return offered;
  }
  // A column as stored: dates as "YYYY-MM-DD HH:MM:SS", numbers in
  // millionths.
  static std::string Stored(const std::string& id, const std::string& column) {
    const std::string value =
        column == "trans_dttrade" ? "date_format(trans_dttrade, '%Y-%m-%d %H:%i:%s')" : column + " + 0";
    return qmtest::ScalarOf("select " + value + " from trans_table where trans_id = " + id);
  }

  CTransView* m_view = nullptr;
  std::vector<std::string> m_opened;
  std::string m_buy, m_sell, m_other;
};

TEST_F(TransViewEditTest, AddAndModifyOpenTheirDialogsByButtonKeyAndDoubleClick) {
  Open();
  auto* add = dynamic_cast<QAbstractButton*>(m_view->Control(CTransView::kAdd));
  auto* modify = dynamic_cast<QAbstractButton*>(m_view->Control(CTransView::kModify));
  ASSERT_TRUE(add->isEnabled());
  EXPECT_FALSE(modify->isEnabled());
  QTest::mouseClick(add, Qt::LeftButton);
  EXPECT_EQ(m_opened, (std::vector<std::string>{"chooser 0", "sheet -1  3"}));

  // A change rebuilds the list (the selection goes): each way selects first.
  m_opened.clear();
  Select(m_sell);
  ASSERT_TRUE(modify->isEnabled());
  QTest::mouseClick(modify, Qt::LeftButton);
  Settle();
  EXPECT_EQ(m_opened.size(), 1u);
  Select(m_sell);
  QTest::keyClick(List(), Qt::Key_Return);
  Settle();
  EXPECT_EQ(m_opened.size(), 2u);
  // A double click's first click selects the row.
  Select(m_sell);
  const QRect cell = List()->visualRect(List()->model()->index(RowOf(m_sell), 2));
  QTest::mouseDClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  Settle();
  EXPECT_EQ(m_opened, std::vector<std::string>(3, "sheet 1 " + m_sell + " -1"));

  // The row menu's Modify, and below the rows only Add.
  m_opened.clear();
  Select(m_sell);
  RightClick(m_sell, kItemModify);
  EXPECT_EQ(m_opened, std::vector<std::string>{"sheet 1 " + m_sell + " -1"});
  EXPECT_EQ(Ids(m_view->RowMenuItems(-1)), std::vector<int>{kItemAdd});
}

TEST_F(TransViewEditTest, CtrlTAddsAndOtherScreensModifyWithoutLeavingTheirScreen) {
  Open();
  m_frame->SwitchView(CMainFrame::kPerformance);
  Settle();
  ASSERT_TRUE(m_frame->UpdateCommand(CMainFrame::kCmdAddTransaction).enabled);
  EXPECT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdAddTransaction));
  EXPECT_EQ(m_opened, (std::vector<std::string>{"chooser 0", "sheet -1  3"}));
  EXPECT_EQ(m_frame->GetCurrentViewId(), CMainFrame::kPerformance);

  // The modification the other screens open runs the Transactions screen's
  // rules: an unrestricted Buy opens the sheet to modify it.
  m_opened.clear();
  transeditmenu::InstallTransactionEditing(*m_frame);
  ASSERT_TRUE(EditDialogs().modifyTransaction);
  EXPECT_TRUE(EditDialogs().modifyTransaction(m_buy, "Buy", "AAA", 100, 0));
  EXPECT_EQ(m_opened, std::vector<std::string>{"sheet 1 " + m_buy + " -1"});
  EXPECT_EQ(m_frame->GetCurrentViewId(), CMainFrame::kPerformance);
  transeditmenu::RemoveTransactionEditing();
}

TEST_F(TransViewEditTest, RepairsFromTheRowMenuChangeTheStoredTradeAndSelectItAgain) {
  Open();
  Choose(CTransView::kViewChooser, kViewReconciliation);
  ASSERT_EQ(List()->GetCount(), 3);
  Select(m_sell);
  // Between the Buy of its symbol and another symbol's trade: Earlier, not
  // Later.
  const std::vector<int> offered = RightClick(m_sell, kItemSplit);
  EXPECT_EQ(offered, (std::vector<int>{kItemEarlier, kItemMakeShort, kItemCopyToOpen, kItemSplit, kItemModify,
                                       kItemAdd, kItemDelete}));
  // Split: 50 and 50 (the position after the Sell is 0), a second apart,
  // the commission shared.
  EXPECT_EQ(HTransDAO().CountTransactions(), 4);
  EXPECT_EQ(Stored(m_sell, "trans_qty"), "50000000");
  EXPECT_EQ(Stored(m_sell, "trans_commission"), "5000000");
  const std::string rest = qmtest::ScalarOf("select max(trans_id) + 0 from trans_table");
  EXPECT_EQ(Stored(rest, "trans_qty"), "50000000");
  EXPECT_EQ(Stored(rest, "trans_commission"), "5000000");
  // The list shows both parts, the trade is selected again and the pairs
  // were made anew.
  ASSERT_EQ(List()->GetCount(), 4);
  EXPECT_EQ(SelectedId(), m_sell);
  ASSERT_NE(GetGroupManager(), nullptr);
  ASSERT_NE(GetGroupManager()->GetGroups(), nullptr);
  EXPECT_NE(GetGroupManager()->GetGroups()->FindByTransaction(rest), nullptr);

  // Earlier: the Sell moves before the Buy, and is found there.
  RightClick(m_sell, kItemEarlier);
  EXPECT_EQ(RowOf(m_sell), RowOf(m_buy) - 1);
  EXPECT_EQ(SelectedId(), m_sell);

  // Copy To Close of the Buy: a Sell one second later.
  Select(m_buy);
  RightClick(m_buy, kItemCopyToClose);
  EXPECT_EQ(HTransDAO().CountTransactions(), 5);
  EXPECT_EQ(SelectedId(), m_buy);
  const std::string copy = qmtest::ScalarOf("select max(trans_id) + 0 from trans_table");
  EXPECT_EQ(Stored(copy, "trans_action"), std::to_string(TransActionSale));
  EXPECT_EQ(RowOf(copy), RowOf(m_buy) + 1);
}

TEST_F(TransViewEditTest, AdjustSequenceMovesTheMarkedTradeThroughItsDialog) {
  // A trade moves within its day: the sale is made the same day's.
  ASSERT_TRUE(Exec("update trans_table set trans_dttrade = '2009-01-05 15:30:00' where trans_id = " + m_sell));
  Open();
  Choose(CTransView::kModeChooser, kModeBySymbol);
  Choose(CTransView::kViewChooser, kViewPositions);
  ASSERT_EQ(List()->GetCount(), 2);
  Select(m_buy);
  // Without the dialog the command is off.
  EXPECT_FALSE(m_frame->UpdateCommand(CTransView::kCmdAdjustSequence).enabled);
  std::vector<int> told;
  bool moveUp = false;
  EditDialogs().adjustSequence = [&](int position, bool& up) {
    told.push_back(position);
    up = moveUp;
    return platform::kIdOk;
  };
  ASSERT_TRUE(m_frame->UpdateCommand(CTransView::kCmdAdjustSequence).enabled);
  const std::string buyTime = Stored(m_buy, "trans_dttrade");
  const std::string sellTime = Stored(m_sell, "trans_dttrade");
  // Move Down on the first row: the times of day are exchanged and the
  // selection moves down.
  EXPECT_TRUE(m_frame->RouteCommand(CTransView::kCmdAdjustSequence));
  Settle();
  EXPECT_EQ(told, std::vector<int>{0});
  EXPECT_EQ(Stored(m_buy, "trans_dttrade").substr(0, 10), buyTime.substr(0, 10));
  EXPECT_EQ(Stored(m_buy, "trans_dttrade").substr(11), sellTime.substr(11));
  EXPECT_EQ(Stored(m_sell, "trans_dttrade").substr(11), buyTime.substr(11));
  EXPECT_EQ(List()->GetCurSel(), 1);
  // The last row is told as -1; a store that refuses leaves the selection.
  ASSERT_TRUE(Exec("create trigger refuse_time before update on trans_table for each row "
                   "signal sqlstate '45000' set message_text = 'refused by test'"));
  moveUp = true;
  EXPECT_TRUE(m_frame->RouteCommand(CTransView::kCmdAdjustSequence));
  Settle();
  EXPECT_EQ(told, (std::vector<int>{0, -1}));
  EXPECT_EQ(List()->GetCurSel(), 1);
  EXPECT_FALSE(m_view->MoveTransactionTime(0, true));
  EXPECT_FALSE(m_view->MoveTransactionTime(1, false));

  // Other categories, modes or selections do not offer it.
  Choose(CTransView::kViewChooser, kViewAll);
  EXPECT_FALSE(m_frame->UpdateCommand(CTransView::kCmdAdjustSequence).enabled);
}

TEST_F(TransViewEditTest, TheSequenceDialogOffersTheDirectionsOfTheRowsPlace) {
  struct Case {
    int state;
    bool upEnabled, downEnabled, upChecked;
  };
  const Case cases[] = {{0, false, true, false}, {-1, true, false, true}, {3, true, true, true},
                        {-2, false, false, true}};
  for (const Case& c : cases) {
    CAdjustTimeDlg dialog;
    dialog.SetPositionState(c.state);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Adjust Trades # Sequence");
    EXPECT_EQ(dialog.MoveUp()->isEnabled(), c.upEnabled) << c.state;
    EXPECT_EQ(dialog.MoveDown()->isEnabled(), c.downEnabled) << c.state;
    EXPECT_EQ(dialog.MoveUp()->isChecked(), c.upChecked) << c.state;
    EXPECT_EQ(dialog.IsUp(), c.upChecked) << c.state;
    if (c.state == 3) {
      QTest::mouseClick(dialog.MoveDown(), Qt::LeftButton, Qt::NoModifier,
                        QPoint(4, dialog.MoveDown()->height() / 2));
      EXPECT_FALSE(dialog.IsUp());
    }
    dialog.reject();
  }
}

// Without a mouse or a Menu key: Shift+F10 opens the marked row's menu as
// the Menu key does; with Ctrl either opens the list's heading menu instead.
TEST_F(TransViewEditTest, TheRowMenuOpensByTheMenuKeyAndByShiftF10) {
  Open();
  Select(m_sell);
  const std::vector<int> sellMenu = Ids(m_view->RowMenuItems(RowOf(m_sell)));
  ASSERT_FALSE(sellMenu.empty());
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool rowMenu;  // else the heading menu
  };
  const Case cases[] = {
      {"Menu", Qt::Key_Menu, Qt::NoModifier, true},
      {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier, true},
      {"Ctrl+Menu", Qt::Key_Menu, Qt::ControlModifier, false},
      {"Ctrl+Shift+F10", Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> offered;
    m_view->SetRowMenuChooser([&](const std::vector<MenuItem>& items) {
      offered = Ids(items);
      return 0;
    });
    // A heading menu that pops up is noted and closed.
    bool headingMenu = false;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        headingMenu = !menu->actions().isEmpty();
        menu->close();
      }
    });
    closer.start();
    List()->setFocus();
    QTest::keyClick(List(), c.key, c.mods);
    closer.stop();
    Settle();
    if (c.rowMenu) {
      EXPECT_EQ(offered, sellMenu);
      EXPECT_FALSE(headingMenu);
    } else {
      EXPECT_TRUE(offered.empty());
      EXPECT_TRUE(headingMenu);
    }
  }
}

}  // namespace
