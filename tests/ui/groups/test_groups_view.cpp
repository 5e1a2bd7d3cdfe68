// The Groups screen's window in the main window over the embedded database:
// trades stored and grouped by the engine, the clock pinned, the choices made
// through the controls and the commands through the frame, the workbench's
// messages recorded in their order, groups made and locked through the real
// stores, and the lot list printed into PDF files read back with pdftotext.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPageLayout>
#include <QPrinter>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "import/wizard/WizardPage.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "performance/PerfEditDialogs.h"
#include "screens/EngineStartup.h"
#include "screens/PageRegistry.h"
#include "screens/accounts/HPrintLabelsDialog.h"
#include "screens/framework/ControlIds.h"
#include "screens/framework/ReportCriteria.h"
#include "screens/groups/GroupsViewRules.h"
#include "screens/groups/HManualLotsScreen.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/shell/ScreenWindowTestSupport.h"
#include "ui/controls/CHoverButton.h"
#include "ui/controls/GChoiceComboBox.h"
#include "ui/controls/GChooserButton.h"
#include "ui/controls/GDataListBox.h"
#include "ui/controls/GDataListCtrl.h"
#include "ui/controls/GDateCell.h"
#include "ui/controls/GViewListCtrl.h"
#include "ui/dialogs/PrintSupport.h"
#include "ui/groups/CTaxView.h"
#include "ui/reports/CReportsView.h"
#include "ui/shell/frame/CAcctsView.h"
#include "ui/shell/frame/FileCommands.h"

namespace {

using platform::COleDateTime;
using shelltest::LandscapePdf;
using Sent = std::vector<std::pair<int, std::intptr_t>>;

std::string PdfText(const std::string& path) { return shelltest::RunPdfTool("pdftotext", path); }

std::intptr_t Arg(QWidget* list) {
  return reinterpret_cast<std::intptr_t>(static_cast<IControl*>(dynamic_cast<GDataListCtrl*>(list)));
}

// A Groups screen whose model refuses to lay pages out.
class RefusingView : public CTaxView {
 public:
  using CTaxView::CTaxView;
  int SendPageMessage(int code, std::intptr_t arg) override {
    if (code == PageMsgPreparePrint) return -1;
    return CTaxView::SendPageMessage(code, arg);
  }
};

class GroupsViewTest : public shelltest::ScreenWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartWindowTest(true));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Second"));
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                             "('AAA', 'AAA', 0, 'alpha'), ('BBB', 'BBB', 0, 'beta')"));
    // AAA: the sale goes with the first buy; the second buy stays open.
    m_buy1 = Trade("AAA", TransActionBuy, 100, 10, "2010-01-04 10:00:00");
    m_buy2 = Trade("AAA", TransActionBuy, 100, 20, "2010-02-01 10:00:00");
    m_sale = Trade("AAA", TransActionSale, 100, 15, "2010-03-01 10:00:00");
    m_bbbBuy = Trade("BBB", TransActionBuy, 50, 5, "2010-01-05 10:00:00", 2);
    Trade("BBB", TransActionSale, 20, 6, "2010-04-01 10:00:00", 2);
    // Every year, the whole year.
    HReportCriteria criteria;
    criteria.m_RangeType = 1;
    criteria.m_Year = 0;
    criteria.m_PeriodIndex = 0;
    criteria.m_AccountId = "-1";
    criteria.m_AccountName = "All";
    criteria.m_View = 5;
    criteria.m_Symbol = "AAA";
    ApplyAppCriteria(criteria);
    m_folder = qmtest::MakeTempFolder("groups_view");
    m_printer.setOutputFormat(QPrinter::PdfFormat);
    m_printer.setResolution(300);
    m_printer.setPageOrientation(QPageLayout::Portrait);
    qmui::SetAppPrinter(&m_printer);
    qmui::SetPrintOrientation(1);
    SetWizardPageHost(&m_pages);
    m_pages.play = [this](WizardPageModel& page) {
      auto* labels = dynamic_cast<HPrintLabelsDialog*>(&page);
      if (!labels) {
        ++m_otherPages;
        return kAnswerCancel;
      }
      m_labelAccounts.push_back(labels->Account());
      labels->SetFootNote("Prepared for the review");
      labels->OnContinue();
      return kAnswerOk;
    };
  }
  void TearDown() override {
    PerformanceEditDialogs().modifyTransaction = nullptr;
    shelltest::ScreenWindowTest::TearDown();
  }

  static std::string Trade(const std::string& symbol, int action, double qty, double price, const std::string& when,
                           int account = 1) {
    TransRecord rec = qmtest::TradeRecord(symbol, action, qty, price, when, account);
    return qmtest::StoreTrade(rec);
  }

  template <class View = CTaxView>
  void Open(const std::function<void(CMainFrame&)>& registerMore = {}) {
    ASSERT_TRUE(StartEngine());
    m_view = OpenWindow<CTaxView>(
        CMainFrame::kGroups, QSize(1100, 760),
        [this](CTaxView& view) {
          view.SetMessageObserver([this](int code, std::intptr_t arg) { m_sent.emplace_back(code, arg); });
          view.PrintFlow().SetPrintAsker([this](QPrinter&, int count, QWidget*) {
            ++m_asked;
            m_pageCount = count;
            return true;
          });
        },
        [registerMore](CMainFrame& frame) {
          if constexpr (!std::is_same_v<View, CTaxView>)
            frame.RegisterScreen(CMainFrame::kGroups, [](QWidget* parent) { return new View(parent); });
          if (registerMore) registerMore(frame);
        });
    ASSERT_NE(m_view, nullptr);
    QApplication::setActiveWindow(m_frame.get());
    Settle();
  }

  GChooserButton* Chooser(int id) const { return m_view->Chooser(id); }
  void Choose(int id, int choice) {
    Chooser(id)->SetCurSel(choice);
    Settle();
  }
  void ChooseAccount(const std::string& name) {
    GChoiceComboBox* accounts = m_view->Accounts();
    const int item = accounts->findText(QString::fromStdString(name));
    ASSERT_GE(item, 0) << name;
    accounts->setCurrentIndex(item);
    accounts->activated(item);
    Settle();
  }
  GDataListCtrl* List(int id) const { return m_view->List(id); }
  // The item of the list whose key (cell 0) is the text; -1 when none.
  static int Find(GDataListCtrl* list, const std::string& key) {
    for (int i = 0; i < list->GetCount(); ++i) {
      HRow row;
      if (list->GetRow(i, row) >= 0 && !row.empty() && row[0] == key) return i;
    }
    return -1;
  }
  // Selects the item as a user's choice does (through the view's selection).
  static void Select(GDataListCtrl* list, int item) {
    ASSERT_GE(item, 0);
    list->selectionModel()->select(list->model()->index(item, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->selectionModel()->setCurrentIndex(list->model()->index(item, 0), QItemSelectionModel::NoUpdate);
    Settle();
  }
  static std::vector<int> Selection(GDataListCtrl* list) {
    std::vector<int> items;
    list->GetSelection(items);
    return items;
  }
  bool Enabled(int id) const { return m_view->Control(id)->isEnabled(); }
  int Count(int code) const {
    return static_cast<int>(std::count_if(m_sent.begin(), m_sent.end(), [code](auto& s) { return s.first == code; }));
  }
  int Shown(const std::string& text, unsigned int icon) const {
    int count = 0;
    for (const auto& shown : qmtest::Messages().Messages())
      count += shown.text == text && (shown.flags & 0xF0u) == icon;
    return count;
  }
  void PrintInto(const std::string& name) {
    m_path = m_folder + "/" + name;
    m_printer.setOutputFileName(QString::fromStdString(m_path));
    m_sent.clear();
    qmtest::Messages().Clear();
  }
  // The pair of the current grouping that closes with the trade.
  static const HTaxGroupPair* PairOfClose(const std::string& closeId) {
    HGroupManager* manager = GetGroupManager();
    if (!manager || !manager->GetGroups()) return nullptr;
    for (const auto& entry : *manager->GetGroups())
      if (entry.second->m_Close && entry.second->m_Close->m_Id == closeId) return entry.second;
    return nullptr;
  }

  CTaxView* m_view = nullptr;
  shelltest::ScriptedPages m_pages;
  QPrinter m_printer{QPrinter::HighResolution};
  std::string m_folder, m_path;
  std::string m_buy1, m_buy2, m_sale, m_bbbBuy;
  Sent m_sent;
  std::vector<std::string> m_labelAccounts;
  int m_asked = 0, m_pageCount = 0, m_otherPages = 0;
};

TEST_F(GroupsViewTest, AFreshScreenShowsItsViewDatesFallBackAndAllCashIsNeverChosen) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // View 5 in the criteria, view 1 on the screen; its lots listed.
  EXPECT_EQ(Chooser(CTaxView::kViewChooser)->GetCurSel(), 1);
  EXPECT_EQ(m_view->View(), 1);
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_View, 1);
  EXPECT_EQ(m_view->Control(CTaxView::kTotalAmount)->isVisible(), true);
  // "All Cash" is greyed: code lands beside it.
  Choose(CTaxView::kModeChooser, groupsview::kModeCash);
  EXPECT_NE(Chooser(CTaxView::kModeChooser)->GetCurSel(), groupsview::kModeCash);
  EXPECT_NE(m_view->Mode(), groupsview::kModeCash);
  EXPECT_TRUE(Chooser(CTaxView::kModeChooser)->IsDisabled(groupsview::kModeCash));

  // The dates: a From that is none falls back to 1995, a To to 2005, and a
  // From after To pulls To back to From's day.
  Choose(CTaxView::kRangeChooser, 0);
  EXPECT_TRUE(m_view->FromDate()->isVisible());
  m_view->FromDate()->ClearTime();
  m_view->OnFromDateChanged();
  m_view->ToDate()->ClearTime();
  m_view->OnToDateChanged();
  COleDateTime from, to;
  ASSERT_TRUE(m_view->FromDate()->GetTime(from));
  ASSERT_TRUE(m_view->ToDate()->GetTime(to));
  EXPECT_EQ(from, COleDateTime(1995, 1, 1, 0, 0, 0));
  EXPECT_EQ(to, COleDateTime(2005, 12, 31, 0, 0, 0));
  m_view->FromDate()->SetTime(COleDateTime(2007, 3, 4, 10, 30, 0));
  m_view->OnFromDateChanged();
  ASSERT_TRUE(m_view->ToDate()->GetTime(to));
  EXPECT_EQ(to, COleDateTime(2007, 3, 4, 0, 0, 0));
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_From, COleDateTime(2007, 3, 4, 10, 30, 0));
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_To, COleDateTime(2007, 3, 4, 0, 0, 0));

  // Modify and Delete with nothing selected do nothing.
  Choose(CTaxView::kModeChooser, 0);
  Choose(CTaxView::kRangeChooser, 1);
  Choose(CTaxView::kViewChooser, 0);
  ASSERT_GT(m_view->LotList()->GetCount(), 0);
  m_view->LotList()->ClearSelection();
  m_view->UpdateEditButtons();
  EXPECT_FALSE(Enabled(CTaxView::kDelete));
  EXPECT_FALSE(Enabled(CTaxView::kModify));
  m_sent.clear();
  m_view->OnDelete();
  m_view->OnModify();
  m_view->LotList()->setFocus();
  QTest::keyClick(m_view->LotList(), Qt::Key_Delete);
  EXPECT_EQ(Count(CTaxView::kMsgDelete), 0);
  // Typing reaches only the account box and the pickers.
  m_sent.clear();
  QTest::keyClicks(m_view->LotList(), "abc");
  EXPECT_TRUE(m_sent.empty());
}

// Every shown column of the lot list and of the workbench's lists holds its
// heading and widest value whole, at the program's first size, at a narrow
// window and at one smaller than the screen's least room, where the window
// scrolls the screen rather than running its labels and buttons together.
TEST_F(GroupsViewTest, EveryColumnShowsItsHeadingAndWidestValueWhole) {
  ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                           "('WIDESYMBOL', 'WIDESYMBOL', 0, 'long')"));
  Trade("WIDESYMBOL", TransActionBuy, 1234567, 9876.54321, "2010-05-03 10:00:00");
  Trade("WIDESYMBOL", TransActionSale, 21.06, 9876.54321, "2010-06-01 10:00:00");
  Open();
  ChooseAccount("All");
  for (int view : {0, groupsview::kViewManual}) {
    Choose(CTaxView::kViewChooser, view);
    for (const QSize& size : {QSize(1280, 800), QSize(900, 600), QSize(500, 320)}) {
      m_frame->resize(size);
      Settle();
      const std::string where =
          "view " + std::to_string(view) + " " + std::to_string(size.width()) + "x" + std::to_string(size.height());
      if (view == groupsview::kViewManual) {
        for (int id : {CTaxView::kCloseList, CTaxView::kOpenList, CTaxView::kGroupsList, CTaxView::kTradesList})
          shelltest::ExpectColumnsWhole(*List(id), where + " list " + std::to_string(id));
      } else {
        ASSERT_GT(List(CTaxView::kList)->GetCount(), 0) << where;
        shelltest::ExpectColumnsWhole(*List(CTaxView::kList), where);
      }
      EXPECT_GE(m_view->width(), m_view->minimumSizeHint().width()) << where;
      EXPECT_GE(m_view->height(), m_view->minimumSizeHint().height()) << where;
      shelltest::ExpectNoOverlaps(*m_view, where);
      shelltest::SaveShot(*m_frame, "layout-groups-" + std::to_string(view) + "-" + std::to_string(size.width()) +
                                        "x" + std::to_string(size.height()));
    }
  }
}

TEST_F(GroupsViewTest, EqualColumnPreferencesGiveDateAndSymbolOrActionInBySymbolMode) {
  CClientPreferences* prefs = HSession::Instance()->GetPreferences();
  ASSERT_NE(prefs, nullptr);
  prefs->SetString(ClientPrefGroup1stCol, "4");
  prefs->SetString(ClientPrefGroup2ndCol, "4");
  prefs->SetString(ClientPrefGroup1stSort, "0");
  prefs->SetString(ClientPrefGroup2ndSort, "0");
  ASSERT_TRUE(prefs->Save());
  ASSERT_NO_FATAL_FAILURE(Open());
  QHeaderView* header = m_view->LotList()->horizontalHeader();
  auto firstThree = [header] {
    return std::vector<int>{header->logicalIndex(0), header->logicalIndex(1), header->logicalIndex(2)};
  };
  EXPECT_EQ(firstThree(), (std::vector<int>{0, 1, 2}));
  Choose(CTaxView::kModeChooser, groupsview::kModeBySymbol);
  EXPECT_EQ(firstThree(), (std::vector<int>{0, 1, 3}));
  // By Symbol mode hides "Symbol" and shows the securities; another mode
  // brings the column back.
  EXPECT_EQ(header->sectionSize(groupsview::kColSymbol), 0);
  EXPECT_TRUE(m_view->Securities()->isVisible());
  Choose(CTaxView::kModeChooser, 0);
  EXPECT_GT(header->sectionSize(groupsview::kColSymbol), 0);
  EXPECT_FALSE(m_view->Securities()->isVisible());
  // The totals stand over their columns, inside them.
  const int amountLeft =
      header->mapTo(m_view, QPoint(header->sectionViewportPosition(groupsview::kColAmount), 0)).x();
  const QRect amount = m_view->Control(CTaxView::kTotalAmount)->geometry();
  EXPECT_GT(amount.width(), 0);
  EXPECT_GE(amount.left(), amountLeft);
  EXPECT_LE(amount.right() + 1, amountLeft + header->sectionSize(groupsview::kColAmount));
}

TEST_F(GroupsViewTest, TheWorkbenchFollowsTheModeAndTheCommandsOfOtherScreens) {
  ASSERT_NO_FATAL_FAILURE(Open([](CMainFrame& frame) { CAcctsView::Register(frame); }));
  // View 14 from mode 0 switches to By Symbol.
  Choose(CTaxView::kViewChooser, groupsview::kViewManual);
  EXPECT_EQ(m_view->Mode(), groupsview::kModeBySymbol);
  EXPECT_TRUE(List(CTaxView::kGroupsList)->isVisible());
  EXPECT_FALSE(m_view->LotList()->isVisible());
  EXPECT_FALSE(m_view->Control(CTaxView::kOpenChooser)->isVisible());
  // Another mode returns to view 0.
  Choose(CTaxView::kModeChooser, 1);
  EXPECT_EQ(m_view->View(), 0);
  EXPECT_TRUE(m_view->LotList()->isVisible());
  EXPECT_FALSE(List(CTaxView::kGroupsList)->isVisible());

  // 32807: the workbench on "Manual Groups".
  EXPECT_TRUE(m_frame->RouteCommand(CTaxView::kCmdManualGroups));
  Settle();
  EXPECT_EQ(m_view->Mode(), groupsview::kModeBySymbol);
  EXPECT_EQ(m_view->View(), groupsview::kViewManual);
  EXPECT_EQ(Chooser(CTaxView::kGroupsChooser)->GetCurSel(), 1);
  // 32857: the unmatched sales of every year.
  EXPECT_TRUE(m_frame->RouteCommand(CTaxView::kCmdReviewUnmatched));
  Settle();
  EXPECT_EQ(m_view->View(), 2);
  EXPECT_EQ(m_view->Mode(), 0);
  EXPECT_EQ(Chooser(CTaxView::kYearChooser)->GetCurSel(), 0);
  EXPECT_EQ(Chooser(CTaxView::kPeriodChooser)->GetCurSel(), 0);
  EXPECT_EQ(Chooser(CTaxView::kRangeChooser)->GetCurSel(), 1);

  // The Accounts screen's Manual Groups link sends 32807 here.
  m_frame->SwitchView(CMainFrame::kAccounts);
  Settle();
  auto* accounts = dynamic_cast<CAcctsView*>(m_frame->GetView(CMainFrame::kAccounts));
  ASSERT_NE(accounts, nullptr);
  const int main = accounts->AccountBox()->findText("Main");
  ASSERT_GE(main, 0);
  accounts->AccountBox()->setCurrentIndex(main);
  accounts->AccountBox()->activated(main);
  Settle();
  ASSERT_TRUE(accounts->Button(CAcctsView::kLinkManualGroups)->isEnabled());
  accounts->Button(CAcctsView::kLinkManualGroups)->click();
  Settle();
  EXPECT_EQ(m_frame->GetCurrentViewId(), CMainFrame::kGroups);
  EXPECT_EQ(m_view->View(), groupsview::kViewManual);
  EXPECT_EQ(m_view->Accounts()->currentText(), "Main");
}

TEST_F(GroupsViewTest, WorkbenchListsSendTheirMessagesInOrder) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(m_frame->RouteCommand(CTaxView::kCmdManualGroups));
  Settle();
  Choose(CTaxView::kGroupsChooser, 0);
  ASSERT_EQ(m_view->Securities()->GetText(m_view->Securities()->GetCurSel()), "AAA");
  GDataListCtrl* close = List(CTaxView::kCloseList);
  GDataListCtrl* open = List(CTaxView::kOpenList);
  GDataListCtrl* groups = List(CTaxView::kGroupsList);
  ASSERT_GE(Find(close, m_sale), 0);
  ASSERT_GT(groups->GetCount(), 0);

  // A group chosen first.
  groups->setFocus();
  Select(groups, 0);
  // Selecting a close clears groups and opens, then the focus and the
  // selection of the close, then of the opens.
  close->clearFocus();
  groups->setFocus();
  m_sent.clear();
  Select(close, Find(close, m_sale));
  ASSERT_GE(m_sent.size(), 3u);
  EXPECT_EQ(Sent(m_sent.begin(), m_sent.begin() + 3),
            (Sent{{CTaxView::kMsgFocusChange, Arg(close)}, {CTaxView::kMsgSelChange, Arg(close)},
                  {CTaxView::kMsgSelChange, Arg(open)}}));
  EXPECT_TRUE(Selection(groups).empty());
  EXPECT_EQ(Selection(close).size(), 1u);
  // Selecting an open keeps the close and clears the group.
  const int buy2 = Find(open, m_buy2);
  ASSERT_GE(buy2, 0);
  open->setFocus();
  m_sent.clear();
  Select(open, buy2);
  ASSERT_FALSE(m_sent.empty());
  EXPECT_EQ(m_sent.back(), (std::pair<int, std::intptr_t>{CTaxView::kMsgSelChange, Arg(open)}));
  for (const auto& s : m_sent)
    if (s.first == CTaxView::kMsgFocusChange) EXPECT_EQ(s.second, Arg(close));
  EXPECT_EQ(Selection(close).size(), 1u);
  EXPECT_EQ(Selection(open).size(), 1u);
  EXPECT_TRUE(Selection(groups).empty());
  // The pair is complete: Group is offered.
  EXPECT_TRUE(Enabled(CTaxView::kGroup));
  // A group chosen clears both sides.
  m_sent.clear();
  Select(groups, 0);
  EXPECT_TRUE(Selection(close).empty());
  EXPECT_TRUE(Selection(open).empty());
  ASSERT_FALSE(m_sent.empty());
  EXPECT_EQ(m_sent.front(), (std::pair<int, std::intptr_t>{CTaxView::kMsgSelChange, Arg(groups)}));
}

TEST_F(GroupsViewTest, ClearOnAnEmptyScreenAndFailuresAreTold) {
  HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
  criteria.m_AccountName = "Second";
  criteria.m_AccountId = "2";
  criteria.m_Symbol = "BBB";
  ApplyAppCriteria(criteria);
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(m_frame->RouteCommand(CTaxView::kCmdManualGroups));
  Settle();
  // Nothing chosen: Clear still sends the three selection changes, then the
  // clear itself.
  m_sent.clear();
  m_view->OnClear();
  GDataListCtrl* open = List(CTaxView::kOpenList);
  EXPECT_EQ(m_sent, (Sent{{CTaxView::kMsgSelChange, Arg(List(CTaxView::kGroupsList))},
                          {CTaxView::kMsgSelChange, Arg(List(CTaxView::kCloseList))},
                          {CTaxView::kMsgSelChange, Arg(open)},
                          {CTaxView::kMsgClear, Arg(open)}}));
  // Group without a pair: the model refuses and the user is told.
  qmtest::Messages().Clear();
  m_view->OnGroup();
  EXPECT_EQ(Shown(groupsview::kGroupFailed, platform::kMbIconError), 1);

  // One account keeps the Account columns hidden after a resize; "All"
  // shows and fits them.
  ASSERT_EQ(m_view->Accounts()->currentText(), "Second");
  m_frame->resize(QSize(1300, 800));
  Settle();
  for (int id : {CTaxView::kOpenList, CTaxView::kCloseList})
    EXPECT_EQ(List(id)->horizontalHeader()->sectionSize(5), 0) << id;
  ChooseAccount("All");
  m_frame->resize(QSize(1200, 780));
  Settle();
  for (int id : {CTaxView::kOpenList, CTaxView::kCloseList, CTaxView::kGroupsList, CTaxView::kTradesList}) {
    QHeaderView* header = List(id)->horizontalHeader();
    EXPECT_GT(header->sectionSize(5), 0) << id;
    int sum = 0;
    for (int c = 0; c < header->count(); ++c) sum += header->sectionSize(c);
    EXPECT_EQ(sum, List(id)->viewport()->width() - 1) << id;
  }
}

TEST_F(GroupsViewTest, GroupingByHandReachesTheReportsAndLocksAndUnlocks) {
  ASSERT_NO_FATAL_FAILURE(Open([](CMainFrame& frame) { CReportsView::Register(frame); }));
  ASSERT_TRUE(m_frame->RouteCommand(CTaxView::kCmdManualGroups));
  Settle();
  Choose(CTaxView::kGroupsChooser, 0);
  const HTaxGroupPair* before = PairOfClose(m_sale);
  ASSERT_NE(before, nullptr);
  ASSERT_EQ(before->m_Open->m_Id, m_buy1);
  GDataListCtrl* close = List(CTaxView::kCloseList);
  GDataListCtrl* open = List(CTaxView::kOpenList);
  GDataListCtrl* groups = List(CTaxView::kGroupsList);
  Select(close, Find(close, m_sale));
  Select(open, Find(open, m_buy2));
  ASSERT_TRUE(Enabled(CTaxView::kGroup));
  dynamic_cast<QAbstractButton*>(m_view->Control(CTaxView::kGroup))->click();
  Settle();
  // The sale now goes with the second buy, in a manual group listed here.
  const HTaxGroupPair* after = PairOfClose(m_sale);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->m_Open->m_Id, m_buy2);
  EXPECT_EQ(after->m_GroupType, GroupTypeManual);
  const int item = Find(groups, std::to_string(after->m_Id));
  ASSERT_GE(item, 0);
  HRow row;
  groups->GetRow(item, row);
  EXPECT_EQ(row[1], "1");

  // Lock, then Unlock: the kind's lock mark and the buttons follow.
  Select(groups, item);
  ASSERT_TRUE(Enabled(CTaxView::kLock));
  EXPECT_FALSE(Enabled(CTaxView::kUnlock));
  dynamic_cast<QAbstractButton*>(m_view->Control(CTaxView::kLock))->click();
  Settle();
  const int locked = Find(groups, std::to_string(PairOfClose(m_sale)->m_Id));
  ASSERT_GE(locked, 0);
  groups->GetRow(locked, row);
  EXPECT_EQ(row[1], "4");
  Select(groups, locked);
  EXPECT_TRUE(Enabled(CTaxView::kUnlock));
  EXPECT_FALSE(Enabled(CTaxView::kLock));
  dynamic_cast<QAbstractButton*>(m_view->Control(CTaxView::kUnlock))->click();
  Settle();
  const int unlocked = Find(groups, std::to_string(PairOfClose(m_sale)->m_Id));
  ASSERT_GE(unlocked, 0);
  groups->GetRow(unlocked, row);
  EXPECT_EQ(row[1], "1");

  // The Reports screen's Simplified Schedule D-1 reports the sale against
  // the second buy's cost.
  m_frame->SwitchView(CMainFrame::kReports);
  Settle();
  auto* reports = dynamic_cast<CReportsView*>(m_frame->GetView(CMainFrame::kReports));
  ASSERT_NE(reports, nullptr);
  reports->Chooser(ctl::kViewChooser)->SetCurSel(ReportsViewTypeSchD);
  Settle();
  bool found = false;
  for (int list : {1075, 1076}) {
    GDataListCtrl* part = reports->List(list);
    for (int i = 0; i < part->GetCount(); ++i) {
      HRow cells;
      part->GetRow(i, cells);
      std::string joined;
      for (const std::string& c : cells) joined += c + "|";
      if (joined.find("AAA") != std::string::npos && joined.find("2,000.00") != std::string::npos) found = true;
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(GroupsViewTest, ModifyHandsTheMarkedTradeOnAndAddStaysOnTheScreen) {
  struct Call {
    std::string id, action, symbol;
    double quantity;
  };
  std::vector<Call> calls;
  bool changed = false;
  PerformanceEditDialogs().modifyTransaction = [&](const std::string& id, const std::string& action,
                                                   const std::string& symbol, double quantity, PackedTime) {
    calls.push_back({id, action, symbol, quantity});
    return changed;
  };
  ASSERT_NO_FATAL_FAILURE(Open());
  Choose(CTaxView::kViewChooser, 0);
  GViewListCtrl* list = m_view->LotList();
  const int item = Find(list, m_buy2);
  ASSERT_GE(item, 0);
  Select(list, item);
  ASSERT_TRUE(Enabled(CTaxView::kModify));
  ASSERT_TRUE(Enabled(CTaxView::kDelete));
  m_sent.clear();
  dynamic_cast<QAbstractButton*>(m_view->Control(CTaxView::kModify))->click();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].id, m_buy2);
  EXPECT_EQ(calls[0].symbol, "AAA");
  EXPECT_EQ(calls[0].quantity, 100);
  EXPECT_FALSE(calls[0].action.empty());
  // Nothing changed: nothing refreshed.
  EXPECT_EQ(Count(CTaxView::kMsgSelChange), 0);
  EXPECT_EQ(m_frame->GetCurrentViewId(), CMainFrame::kGroups);
  // A changed trade refreshes the lists through the account's handler.
  changed = true;
  Select(list, Find(list, m_buy2));
  m_sent.clear();
  m_view->OnModify();
  ASSERT_FALSE(m_sent.empty());
  EXPECT_EQ(m_sent.front(), (std::pair<int, std::intptr_t>{
                                CTaxView::kMsgSelChange,
                                reinterpret_cast<std::intptr_t>(static_cast<IControl*>(m_view->Accounts()))}));

  // Add asks for the kind of transaction to add (its dialog follows) and
  // the screen stays.
  int chooserRuns = 0;
  PerformanceEditDialogs().chooseTransactionType = [&](int filter, int&, int&) {
    EXPECT_EQ(filter, 0);
    ++chooserRuns;
    return false;
  };
  dynamic_cast<QAbstractButton*>(m_view->Control(CTaxView::kAdd))->click();
  Settle();
  PerformanceEditDialogs().chooseTransactionType = nullptr;
  EXPECT_EQ(chooserRuns, 1);
  EXPECT_EQ(m_frame->GetCurrentViewId(), CMainFrame::kGroups);

  // Delete sends the selected trades with their actions and symbols.
  TransactionSelection deleted;
  m_view->SetMessageObserver([&](int code, std::intptr_t arg) {
    if (code == CTaxView::kMsgDelete) deleted = *reinterpret_cast<const TransactionSelection*>(arg);
  });
  Select(list, Find(list, m_buy2));
  qmtest::Messages().Answer(platform::kIdNo);
  EXPECT_TRUE(m_frame->RouteCommand(CTaxView::kCmdDelete));
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted.begin()->first, m_buy2);
  EXPECT_EQ(deleted.begin()->second.symbol, "AAA");
  EXPECT_TRUE(Selection(list).empty());
  // The Delete key does the same where the focus is.
  deleted.clear();
  Select(list, Find(list, m_bbbBuy));
  list->setFocus();
  qmtest::Messages().Answer(platform::kIdNo);
  QTest::keyClick(list, Qt::Key_Delete);
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted.begin()->first, m_bbbBuy);
}

TEST_F(GroupsViewTest, PrintingTheLotsLandscapeOnceWithTheirLabels) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // Not on the workbench.
  Choose(CTaxView::kViewChooser, groupsview::kViewManual);
  PrintInto("manual.pdf");
  EXPECT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdPrint));
  EXPECT_EQ(Shown(groupsview::kPrintRefused, platform::kMbIconInformation), 1);
  EXPECT_TRUE(m_labelAccounts.empty());
  EXPECT_EQ(m_asked, 0);
  EXPECT_FALSE(std::filesystem::exists(m_path));

  // View 5 with "All Taxable": "Several", landscape once, portrait after.
  Choose(CTaxView::kModeChooser, 0);
  Choose(CTaxView::kViewChooser, 5);
  ChooseAccount("All Taxable");
  PrintInto("grouped.pdf");
  ASSERT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdPrint));
  EXPECT_EQ(Shown(groupsview::kLandscapeMessage, platform::kMbIconWarning), 1);
  EXPECT_EQ(m_labelAccounts.back(), "Several");
  EXPECT_TRUE(LandscapePdf(m_path));
  EXPECT_EQ(qmui::GetPrintOrientation(), 1);
  EXPECT_FALSE(m_view->PrintFlow().IsLandscapeSwitched());
  const std::string text = PdfText(m_path);
  EXPECT_NE(text.find("(included in Tax Reports)"), std::string::npos) << text;
  EXPECT_NE(text.find("AAA"), std::string::npos) << text;

  // Print Preview, then its Print: no second labels dialog, no second layout.
  const size_t labels = m_labelAccounts.size();
  PrintInto("preview.pdf");
  m_view->PrintFlow().SetPreviewShown(shelltest::ChoosePreviewPrint);
  ASSERT_TRUE(m_frame->RouteCommand(CFileCommands::kCmdPreviewGroups));
  Settle();
  EXPECT_EQ(m_labelAccounts.size(), labels + 1);
  EXPECT_EQ(Count(PageMsgPreparePrint), 1);
  EXPECT_TRUE(LandscapePdf(m_path));
  EXPECT_EQ(qmui::GetPrintOrientation(), 1);
  EXPECT_EQ(m_frame->GetPrintPreviewView(), nullptr);

  // File > Print Groups from another screen, which stays shown.
  m_frame->SwitchView(CMainFrame::kWelcome);
  PrintInto("from-menu.pdf");
  ASSERT_TRUE(m_frame->RouteCommand(CFileCommands::kCmdPrintGroups));
  EXPECT_EQ(m_frame->GetCurrentViewId(), CMainFrame::kWelcome);
  EXPECT_TRUE(LandscapePdf(m_path));
}

TEST_F(GroupsViewTest, AJobWhoseLayoutIsRefusedStillEndsInPortrait) {
  ASSERT_NO_FATAL_FAILURE(Open<RefusingView>());
  Choose(CTaxView::kViewChooser, 5);
  for (bool preview : {false, true}) {
    SCOPED_TRACE(preview);
    PrintInto(preview ? "refused-preview.pdf" : "refused.pdf");
    ASSERT_TRUE(m_frame->RouteCommand(preview ? CMainFrame::kCmdPrintPreview : CMainFrame::kCmdPrint));
    Settle();
    EXPECT_EQ(Shown(groupsview::kLandscapeMessage, platform::kMbIconWarning), 1);
    EXPECT_EQ(qmui::GetPrintOrientation(), 1);
    EXPECT_FALSE(m_view->PrintFlow().IsLandscapeSwitched());
    EXPECT_EQ(m_view->PrintFlow().Source(), nullptr);
    EXPECT_EQ(m_frame->GetPrintPreviewView(), nullptr);
    EXPECT_EQ(m_asked, 0);
  }
}

// Tab walks the screen in the reading order of its layout: the screen
// buttons, the account, Display Mode and View, the date range (From before
// To, or Year and Period), then the security-type box and the list face (the
// list and its buttons) or the manual face (the ungrouped lists, the group's
// buttons and trades, the groups chooser and list). Each labelled field has
// an Alt letter of its own that takes the keyboard to it.
TEST_F(GroupsViewTest, TabWalksTheReadingOrderAndEachLabelledFieldHasItsLetter) {
  Open();
  struct Case {
    const char* face;
    int range;
    int mode;
    int view;
  };
  for (const Case& c : {Case{"year and period", 1, 0, 1}, Case{"dates", 0, 0, 5},
                        Case{"By Symbol", 1, groupsview::kModeBySymbol, 1},
                        Case{"manual", 0, groupsview::kModeBySymbol, groupsview::kViewManual}}) {
    Choose(CTaxView::kRangeChooser, c.range);
    Choose(CTaxView::kModeChooser, c.mode);
    Choose(CTaxView::kViewChooser, c.view);
    const std::vector<QWidget*> expected = shelltest::ReadingOrder(m_view);
    ASSERT_GE(expected.size(), 12u) << c.face;
    // The five other screens' buttons, then the account.
    EXPECT_EQ(expected[5], m_view->Accounts()) << c.face;
    const std::vector<QWidget*> walked = shelltest::TabWalk(m_view, expected.front());
    EXPECT_EQ(walked, expected) << c.face << "\nwalked: " << shelltest::ControlNames(walked)
                                << "\nlayout: " << shelltest::ControlNames(expected);
    shelltest::ExpectEveryFieldLabelHasItsLetter(m_view, c.face);
  }
}

}  // namespace
