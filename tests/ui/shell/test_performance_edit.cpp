// Editing from the Performance screen's window over the embedded database:
// the buttons follow the selection and the dialogs that exist, a right click
// offers the list's menu, the Delete key sends the selected lots to the
// screen, and an option added through the ROI entry dialog is listed.
#include <gtest/gtest.h>

#include <QAbstractButton>

#include <QApplication>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "model/accounts/HSession.h"
#include "performance/COptionsROIEntryDlg.h"
#include "performance/HPerformanceActions.h"
#include "performance/PerfEditDialogs.h"
#include "performance/PerformanceControlIds.h"
#include "screens/PageRegistry.h"
#include "screens/transactions/TransactionRemoval.h"
#include "screens/framework/ReportCriteria.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/shell/ScreenWindowTestSupport.h"
#include "ui/controls/CHoverButton.h"
#include "ui/controls/GChoiceComboBox.h"
#include "ui/controls/GChooserButton.h"
#include "ui/controls/GDataListCtrl.h"
#include "ui/performance/CPerformanceView.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/CWelcomeView.h"
#include "ui/shell/frame/TransEditMenu.h"

namespace {

using qmtest::Exec;

// Plays the option ROI entry dialog: both prices typed, then Add/Modify.
class RoiPlayer : public WizardPageHost {
 public:
  // The user's own source is chosen before the prices are typed. Cancel is returned even after the
  // option has been added, so the test shows that the add takes effect without an OK from the
  // dialog.
  int ShowPage(WizardPageModel& page) override {
    auto* dialog = dynamic_cast<COptionsROIEntryDlg*>(&page);
    if (!dialog) return kAnswerCancel;
    ++shown;
    dialog->OnUserSource();
    dialog->SetOptionPriceText("5.5");
    dialog->SetStockPriceText("151");
    dialog->OnAddModify();
    return kAnswerCancel;
  }
  int shown = 0;
};

class PerformanceEditTest : public shelltest::ScreenWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartWindowTest(true));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_cur_price, sym_under, sym_strike, "
                     "sym_desc, sym_show_roi) values ('AAA', 'AAA', 0, 12000000, null, 0, 'alpha', 0), "
                     "('BBB', 'BBB', 0, 20000000, null, 0, 'beta', 0), "
                     "('AAA 10C', 'AAAC', 1, 2000000, 'AAA', 10000000, 'alpha call', 0)"));
    // One open lot of 100 shares for each stock and none for the option, so the unrealized list
    // has two rows, AAA and BBB.
    for (const char* symbol : {"AAA", "BBB"}) {
      TransRecord rec = qmtest::TradeRecord(symbol, TransActionBuy, 100, 10, "2009-01-05 10:00:00", 1);
      qmtest::StoreTrade(rec);
    }
    // The range takes in the purchases of January 5, 2009.
    ApplyDateRange(COleDateTime(2009, 1, 1, 0, 0, 0), COleDateTime(2010, 12, 31, 0, 0, 0));
    // The dialogs are global and the buttons depend on which of them are set, so each test starts
    // with none but the sheet. The sheet only records its request and answers Cancel; a test adds
    // the other dialogs it needs.
    PerformanceEditDialogs() = PerfEditDialogs();
    PerformanceEditDialogs().transactionSheet = [this](const TransSheetRequest& request) {
      m_sheets.push_back(request);
      return platform::kIdCancel;
    };
  }
  void TearDown() override {
    // The recorder holds a pointer to this fixture, so it is dropped before the fixture goes away.
    PerformanceEditDialogs() = PerfEditDialogs();
    shelltest::ScreenWindowTest::TearDown();
  }

  void Open() {
    ASSERT_TRUE(StartEngine());
    m_view = OpenWindow<CPerformanceView>(CMainFrame::kPerformance, QSize(1100, 760), [this](CPerformanceView& view) {
      view.SetMessageObserver([this](int code, std::intptr_t arg) {
        // The message carries only an address, so the selection is copied while the message is
        // being handled.
        if (code == PageMsgDelete) m_deleted.push_back(*reinterpret_cast<const TransactionSelection*>(arg));
      });
    });
    ASSERT_NE(m_view, nullptr);
    Settle();
    auto* accounts = dynamic_cast<GChoiceComboBox*>(m_view->Control(ctl::kAccountChooser));
    ASSERT_NE(accounts, nullptr);
    // The account is looked up by its text, so the test does not depend on where it stands in the
    // list. The view's change handler is then called directly to make it take the new account.
    const int item = accounts->findText("Main");
    ASSERT_GE(item, 0);
    accounts->SetCurSel(item);
    m_view->OnAccountChange();
    dynamic_cast<GChooserButton*>(m_view->Control(ctl::kPerfModeChooser))->SetCurSel(0);
    Settle();
  }
  // The view's type number is used as its position in the chooser, so the two have to stay in the
  // same order.
  void ShowView(int view) {
    dynamic_cast<GChooserButton*>(m_view->Control(ctl::kPerfViewChooser))->SetCurSel(view);
    Settle();
  }
  GDataListCtrl* Table(int id) { return dynamic_cast<GDataListCtrl*>(m_view->Control(id)); }
  bool Enabled(int id) { return m_view->Control(id)->isEnabled(); }
  // Selects through real mouse clicks, so the view hears of it as it would from a user. The first
  // click is plain and starts a new selection, later ones hold Ctrl and add to it: {0, 1} is a
  // click on row 0 and a Ctrl click on row 1. The rows have to be in sight, since the click goes
  // to the cell's place on the screen.
  void SelectRows(GDataListCtrl* table, const std::vector<int>& rows) {
    table->setFocus();
    table->clearSelection();
    for (size_t i = 0; i < rows.size(); ++i) {
      const QRect cell = table->visualRect(table->model()->index(rows[i], 1));
      QTest::mouseClick(table->viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                        cell.center());
    }
    Settle();
  }

  CPerformanceView* m_view = nullptr;
  std::vector<TransSheetRequest> m_sheets;
  std::vector<TransactionSelection> m_deleted;
};

TEST_F(PerformanceEditTest, TheUnrealizedListsButtonsMenuAndDeleteKeyFollowItsSelection) {
  Open();
  ShowView(PerfViewTypeUnreal);
  GDataListCtrl* table = Table(ctl::kPerfUnrealizedList);
  ASSERT_EQ(table->GetCount(), 2);
  // Without the transaction type chooser nothing can be added; without the
  // Transactions view's modification nothing modified.
  EXPECT_FALSE(Enabled(1489));
  SelectRows(table, {0});
  EXPECT_TRUE(Enabled(1490));
  EXPECT_FALSE(Enabled(1491));
  // It is enough for this dialog to be set; its answer plays no part in enabling the button.
  // Setting it tells the view nothing, so the buttons are updated by hand.
  PerformanceEditDialogs().modifyTransaction = [](const std::string&, const std::string&, const std::string&, double,
                                                  PackedTime) { return false; };
  m_view->UpdateButtons();
  EXPECT_TRUE(Enabled(1491));
  // Modifying works on one lot at a time, so a second selected lot turns button 1491 off again
  // while 1490 stays on.
  SelectRows(table, {0, 1});
  EXPECT_TRUE(Enabled(1490));
  EXPECT_FALSE(Enabled(1491));

  // The Delete key sends both lots to the screen as one request.
  qmtest::Messages().Answer(platform::kIdNo);
  QTest::keyClick(table, Qt::Key_Delete);
  Settle();
  ASSERT_EQ(m_deleted.size(), 1u);
  EXPECT_EQ(m_deleted[0].size(), 2u);
  std::vector<int> selection;
  table->GetSelection(selection);
  EXPECT_TRUE(selection.empty());

  // A right click on a lot offers to close it.
  std::vector<std::string> offered;
  // The chooser stands in for the popup menu, which would otherwise wait for a user. It notes the
  // texts offered, and its answer of 1 picks the single item.
  m_view->SetEditMenuChooser([&](const std::vector<HPerformanceActions::MenuItem>& items) {
    for (const auto& item : items) offered.push_back(item.text);
    return 1;
  });
  const QRect cell = table->visualRect(table->model()->index(1, 1));
  // The deletion attempt left nothing selected, so the lot is selected first; the menu signal is
  // then sent by hand in place of a right click.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  emit table->customContextMenuRequested(cell.center());
  Settle();
  EXPECT_EQ(offered, std::vector<std::string>{"Close this Position"});
  ASSERT_EQ(m_sheets.size(), 1u);
  EXPECT_EQ(m_sheets[0].mode, 9);
  // Closing a bought lot means selling it, and the second row is BBB.
  EXPECT_EQ(m_sheets[0].row.Get(TransColumnAction), std::to_string(TransActionSale));
  EXPECT_EQ(m_sheets[0].row.Get(TransColumnSymName), "BBB");
}

TEST_F(PerformanceEditTest, AnOptionAddedThroughTheRoiDialogIsListed) {
  RoiPlayer player;
  SetWizardPageHost(&player);
  Open();
  ShowView(PerfViewTypeOptionsROI);
  EXPECT_EQ(Table(ctl::kPerfRoiList)->GetCount(), 0);
  // Here the button is on although no transaction type chooser is set: in this view it opens the
  // ROI entry dialog instead.
  EXPECT_TRUE(Enabled(1489));
  QTest::mouseClick(m_view->Control(1489), Qt::LeftButton);
  Settle();
  EXPECT_EQ(player.shown, 1);
  GDataListCtrl* roi = Table(ctl::kPerfRoiList);
  ASSERT_EQ(roi->GetCount(), 1);
  HRow row;
  roi->GetRow(0, row);
  EXPECT_EQ(row[1], "AAA 10C");
  // The option price typed in the dialog has also reached the symbol's own record.
  EXPECT_EQ(qmtest::ScalarOf("select sym_cur_price from sym_table where sym_name = 'AAA 10C'"), "5.5");
}

}  // namespace

namespace {

TEST_F(PerformanceEditTest, TheEditMenusPositionCommandsReachTheWindowInAnyView) {
  Open();
  ShowView(PerfViewTypeGLDetails);
  CommandState state;
  // The return value says that the view knows the command, and the state says whether it can be
  // used now. The two are checked apart, since a known command may still be disabled.
  ASSERT_TRUE(m_view->OnUpdateCommand(32821, state));
  EXPECT_FALSE(state.enabled);  // no transaction type chooser yet
  std::vector<int> filters;
  PerformanceEditDialogs().chooseTransactionType = [&](int filter, int& type, int& action) {
    filters.push_back(filter);
    type = SecurityTypeStock;
    action = TransActionBuy;
    return true;
  };
  // The state is replaced by a new one within the call, so the result of the earlier query cannot
  // carry over.
  ASSERT_TRUE(m_view->OnUpdateCommand(32819, state = CommandState()));
  EXPECT_TRUE(state.enabled);
  EXPECT_TRUE(m_view->OnCommand(32819));
  EXPECT_TRUE(m_view->OnCommand(32821));
  // Both commands ask the chooser with the same filter; they differ in the mode the sheet is
  // opened with, 4 for the first and 2 for the second.
  EXPECT_EQ(filters, (std::vector<int>{2, 2}));
  ASSERT_EQ(m_sheets.size(), 2u);
  EXPECT_EQ(m_sheets[0].mode, 4);
  EXPECT_EQ(m_sheets[1].mode, 2);
  EXPECT_EQ(m_sheets[1].action, TransActionBuy);
}

TEST_F(PerformanceEditTest, ModifyOnAnOpenLotRunsTheTransactionsScreensRulesWhereItStands) {
  Open();
  // This needs the frame, so it comes after the window is open. It supplies the modification that
  // the button waits for, while the recording sheet from the setup stays in place.
  transeditmenu::InstallTransactionEditing(*m_frame);
  ShowView(PerfViewTypeUnreal);
  GDataListCtrl* table = Table(ctl::kPerfUnrealizedList);
  ASSERT_EQ(table->GetCount(), 2);
  SelectRows(table, {0});
  ASSERT_TRUE(Enabled(1491));
  QTest::mouseClick(dynamic_cast<QAbstractButton*>(m_view->Control(1491)), Qt::LeftButton);
  Settle();
  // Nothing restricts the Buy: the sheet modifies it, and the Performance
  // screen stays.
  ASSERT_EQ(m_sheets.size(), 1u);
  EXPECT_EQ(m_sheets[0].mode, 1);
  // The sheet is given the key of a stored trade, so it changes that trade and does not enter a
  // new one.
  EXPECT_FALSE(m_sheets[0].key.empty());
  EXPECT_EQ(m_frame->GetCurrentViewId(), CMainFrame::kPerformance);
  // Taken out while the frame it was installed with still exists.
  transeditmenu::RemoveTransactionEditing();
}

TEST_F(PerformanceEditTest, SpaceOnTheFocusedAddButtonOpensTheTypeChooser) {
  std::vector<int> filters;
  // Set before the window opens, so the Add button is already enabled when the view first sets its
  // buttons. Returning false means no type was chosen, and the chooser's calls are all that is
  // counted here.
  PerformanceEditDialogs().chooseTransactionType = [&](int filter, int&, int&) {
    filters.push_back(filter);
    return false;
  };
  Open();
  ShowView(PerfViewTypeUnreal);
  QWidget* add = m_view->Control(1489);
  ASSERT_TRUE(add->isVisible() && add->isEnabled());
  // Keyboard focus takes effect only in the active window, so the window is activated before the
  // button gets the focus.
  QApplication::setActiveWindow(add->window());
  add->setFocus();
  QTest::keyClick(add, Qt::Key_Space);
  EXPECT_EQ(filters, std::vector<int>{0});
  // Typing elsewhere on the screen still reaches nothing.
  QWidget* list = m_view->Control(ctl::kPerfUnrealizedList);
  // The filters still hold the one entry from before, so Space in the list did not open the
  // chooser a second time.
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(filters, std::vector<int>{0});
}

}  // namespace
