// The Performance screen's window in the main window over the embedded
// database: its choosers, the sixteen view kinds with their tables, totals and
// buttons, the column fitting and the totals under their columns, the date
// range, the selection shared with the other screens, the layout and the
// keyboard, driven by real key and mouse events on the offscreen platform.
#include <gtest/gtest.h>

#include <QLabel>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "performance/HPerformanceScreen.h"
#include "screens/ChangeNotification.h"
#include "screens/framework/HPage.h"
#include "screens/framework/ReportCriteria.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/shell/ScreenWindowTestSupport.h"
#include "ui/controls/CHoverButton.h"
#include "ui/controls/ColourStatics.h"
#include "ui/controls/GChoiceComboBox.h"
#include "ui/controls/GChooserButton.h"
#include "ui/controls/GDataListBox.h"
#include "ui/controls/GDataListCtrl.h"
#include "ui/controls/GDateCell.h"
#include "ui/performance/CPerformanceView.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/CWelcomeView.h"

namespace {

using qmtest::Exec;

// Turns a date into year-month-day text so that failures read plainly. The time of day is dropped:
// 3 February 2009 at 14:30 gives "2009-02-03". The ten characters and the closing null fit the
// buffer.
std::string Day(const COleDateTime& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.GetYear(), d.GetMonth(), d.GetDay());
  return text;
}

// SetUp fills the database, and Open starts the engine and shows the screen, so a test that wants
// trades there from the beginning calls AddTrades before Open. The helpers read controls by id
// through m_view and therefore need Open first. Messages the view sends are collected in m_sent; a
// test clears that list, acts, and then asks Sent. Expected dates count on a today of 15 June
// 2011.
class PerformanceViewTest : public shelltest::ScreenWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartWindowTest(true));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Second"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                     "('AAA', 'AAA', 0, 'alpha'), ('BBB', 'BBB', 0, 'beta'), ('CCC', 'CCC', 0, 'gamma')"));
    // The shared range covers all of 2009, which takes in every trade of AddTrades, so a test
    // needs no range of its own to see them.
    ApplyDateRange(COleDateTime(2009, 1, 1, 0, 0, 0), COleDateTime(2009, 12, 31, 0, 0, 0));
  }

  // Two realized pairs in account 1 and an open position in account 2.
  static void AddTrades() {
    // By price alone the AAA pair gains 100 x (12.5 - 10) = 250 and the BBB short gains 100 x (20
    // - 15) = 500. CCC is bought and not sold, so account 2 has a symbol but no realized pair.
    Trade("AAA", TransActionBuy, 100, 10, "2009-01-05 10:00:00", 1);
    Trade("AAA", TransActionSale, 100, 12.5, "2009-03-03 10:00:00", 1);
    Trade("BBB", TransActionShortSale, 100, 20, "2009-02-02 10:00:00", 1);
    Trade("BBB", TransActionBuyToCover, 100, 15, "2009-04-01 10:00:00", 1);
    Trade("CCC", TransActionBuy, 10, 30, "2009-05-05 10:00:00", 2);
  }
  // Stores one trade straight into the database. No screen is told about it here; a test that adds
  // trades while the window is open has to send the notice itself.
  static void Trade(const std::string& symbol, int action, double qty, double price, const std::string& when,
                    int account) {
    TransRecord rec = qmtest::TradeRecord(symbol, action, qty, price, when, account);
    qmtest::StoreTrade(rec);
  }

  // The main window with the Performance screen shown, and the Welcome
  // screen to switch to.
  void Open() {
    ASSERT_TRUE(StartEngine());
    m_view = OpenWindow<CPerformanceView>(CMainFrame::kPerformance, QSize(1100, 760), [this](CPerformanceView& view) {
      // Records each message code with its argument, in the order sent, for Sent to search.
      view.SetMessageObserver([this](int code, std::intptr_t arg) { m_sent.push_back({code, arg}); });
    });
    ASSERT_NE(m_view, nullptr);
    Settle();
  }

  GChooserButton* Chooser(int id) { return dynamic_cast<GChooserButton*>(m_view->Control(id)); }
  GDataListCtrl* Table(int id) { return dynamic_cast<GDataListCtrl*>(m_view->Control(id)); }
  GChoiceComboBox* Combo(int id) { return dynamic_cast<GChoiceComboBox*>(m_view->Control(id)); }
  GDateCell* Date(int id) { return dynamic_cast<GDateCell*>(m_view->Control(id)); }
  GDataListBox* Securities() { return dynamic_cast<GDataListBox*>(m_view->Control(ctl::kPerfSecurityList)); }
  // Asks for the control's own hidden flag, not for its visibility on screen, so the answer does
  // not depend on whether the window or a parent is shown.
  bool Shown(int id) { return !m_view->Control(id)->isHidden(); }

  void Choose(int chooser, int choice) {
    Chooser(chooser)->SetCurSel(choice);
    Settle();
  }
  // Finds the account by name because its position in the list is not fixed. The handler is then
  // called by hand, since the test counts on it to pass the new account on.
  void ChooseAccount(const std::string& name) {
    GChoiceComboBox* accounts = Combo(ctl::kAccountChooser);
    const int item = accounts->findText(QString::fromStdString(name));
    ASSERT_GE(item, 0) << name;
    accounts->SetCurSel(item);
    m_view->OnAccountChange();
    Settle();
  }
  // Where a column of a table starts in the view, and its width.
  int ColumnLeft(GDataListCtrl* table, int column) {
    QHeaderView* header = table->horizontalHeader();
    // The section position already accounts for sideways scrolling, so the result can lie left of
    // the table. It is mapped into the view's coordinates to be compared directly with the
    // geometry of the totals, which are children of the view and not of the table.
    return header->mapTo(m_view, QPoint(header->sectionViewportPosition(column), 0)).x();
  }
  // Returns the shown ids as a set, so one comparison catches both a control that is missing and
  // one left over from the view before.
  std::set<int> ShownOf(std::initializer_list<int> ids) {
    std::set<int> shown;
    for (int id : ids)
      if (Shown(id)) shown.insert(id);
    return shown;
  }
  // Without a control any message of that code counts. With one, the raw address must match, so
  // the caller has to pass the same base class pointer that the view sends.
  bool Sent(int code, const void* control = nullptr) {
    for (const auto& [c, arg] : m_sent)
      if (c == code && (!control || arg == reinterpret_cast<std::intptr_t>(control))) return true;
    return false;
  }

  CPerformanceView* m_view = nullptr;
  std::vector<std::pair<int, std::intptr_t>> m_sent;
};

// ---------------------------------------------------------------- choosers

TEST_F(PerformanceViewTest, ChoosersAndANewViewOnTheRealizedBarChart) {
  Open();
  // Each case gives a chooser, its number of entries and the choices that carry a separator. The
  // year chooser has 12 entries: "All" and the eleven years from 2001 to 2011.
  struct Case {
    int id;
    int count;
    std::set<int> separators;
  } cases[] = {{ctl::kPerfModeChooser, 12, {}},
               {ctl::kPerfViewChooser, 16, {2, 3, 5, 9, 15}},
               {ctl::kPerfPeriodChooser, 9, {1, 5}},
               {ctl::kPerfRangeTypeChooser, 3, {}},
               {ctl::kPerfYearChooser, 12, {}},
               {ctl::kPerfPeriodValueChooser, 5, {}}};
  for (const Case& c : cases) {
    GChooserButton* chooser = Chooser(c.id);
    EXPECT_EQ(chooser->GetCount(), c.count) << c.id;
    for (int choice = 0; choice < chooser->GetCount(); ++choice) {
      // A separator already there is not added again.
      const bool had = !chooser->AddSeparator(choice);
      // AddSeparator doubles as the question whether a separator exists. When it did add one, that
      // one is taken away again, so the chooser is left as it was found.
      if (!had) chooser->RemoveSeparator(choice);
      EXPECT_EQ(had, c.separators.count(choice) == 1) << c.id << " choice " << choice;
    }
  }
  std::string text;
  Chooser(ctl::kPerfYearChooser)->GetItemText(0, text);
  EXPECT_EQ(text, "All");
  Chooser(ctl::kPerfYearChooser)->GetItemText(1, text);
  EXPECT_EQ(text, "2001");
  Chooser(ctl::kPerfYearChooser)->GetItemText(11, text);
  EXPECT_EQ(text, "2011");
  Chooser(ctl::kPerfRangeTypeChooser)->GetItemText(2, text);
  // The doubled ampersand is how Qt button text writes a single visible one; a lone ampersand
  // would mark a keyboard shortcut.
  EXPECT_EQ(text, "From Date && Period");

  EXPECT_EQ(m_view->DisplayView(), PerfViewTypeGLChartGrp);
  EXPECT_TRUE(Shown(ctl::kPerfChart));
  EXPECT_TRUE(Shown(ctl::kPerfChartCaption));
  EXPECT_EQ(dynamic_cast<GBitmapFrame*>(m_view->Control(1312))->Caption(), "Bar Chart (Realized Gain/Loss)");
  // The shared criteria must name the same view as the window, because other screens read the
  // selection from there.
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_View, PerfViewTypeGLChartGrp);
  EXPECT_EQ(m_view->m_ToolTips.GetToolTip(1220), "View Gain Losses,Summary,Charts etc.");
  QWidget* viewChooser = m_view->Control(ctl::kPerfViewChooser);
  EXPECT_EQ(m_view->ToolTipTextAt(viewChooser->geometry().center()), "View Gain Losses,Summary,Charts etc.");
  EXPECT_FALSE(Shown(1486));

  // The periods a year offers: none but "All" for all years; in the current
  // year (mid-June) neither "All" nor the periods not begun.
  Choose(ctl::kPerfRangeTypeChooser, 1);
  GChooserButton* period = Chooser(ctl::kPerfPeriodChooser);
  Choose(ctl::kPerfYearChooser, 0);
  // For all years, choice 0 is the only period left enabled, and the selection has to rest on it.
  for (int choice = 0; choice < 9; ++choice) EXPECT_EQ(period->IsDisabled(choice), choice != 0) << choice;
  EXPECT_EQ(period->GetCurSel(), 0);
  Choose(ctl::kPerfYearChooser, 11);
  const std::set<int> blocked = {0, 4, 8};
  for (int choice = 0; choice < 9; ++choice) EXPECT_EQ(period->IsDisabled(choice), blocked.count(choice) == 1) << choice;
  // Period 0 was selected under "All" but is disabled for the current year, so the selection
  // cannot stay there and moves to choice 5. The criteria below must follow this move too, though
  // the test did not pick the period itself.
  EXPECT_EQ(period->GetCurSel(), 5);
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_Year, TaxYearForRange(1));  // the last entry, by its value
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_PeriodIndex, 5);
}

// ---------------------------------------------------------------- kinds

TEST_F(PerformanceViewTest, EachKindShowsItsTableTotalsButtonsAndTitle) {
  Open();
  // These three lists hold the ids that are tested in every case, not only those expected to show,
  // so a table, total or button that a view forgets to hide fails too.
  const std::initializer_list<int> tables = {1483, 1488, 1051, 1493, 1316, 1494};
  const std::initializer_list<int> totals = {1240, 1241, 1242, 1243, 1244, 1955, 1845, 1484, 1487, 1485, 1486, 1492};
  const std::initializer_list<int> buttons = {1107, 1489, 1490, 1491};
  // View 3 appears twice because its totals depend on the mode: 1240 joins the other four only in
  // mode 11.
  struct Case {
    int view;
    int mode;
    int table;  // 0: the chart
    std::set<int> totals;
    std::set<int> buttons;
  } cases[] = {
      {0, 0, 1483, {1484, 1487, 1485, 1492}, {1107, 1489, 1490, 1491}},
      {1, 0, 1483, {1484, 1487, 1485, 1492}, {1107, 1489, 1490, 1491}},
      {2, 0, 1488, {}, {1107, 1489, 1490, 1491}},
      {3, 0, 1051, {1244, 1241, 1242, 1243}, {1107, 1489, 1490, 1491}},
      {3, 11, 1051, {1240, 1244, 1241, 1242, 1243}, {1107, 1489, 1490, 1491}},
      {4, 0, 1493, {1241, 1242, 1955, 1845, 1243}, {1107, 1489, 1490, 1491}},
      {5, 0, 1316, {}, {}},
      {6, 0, 1494, {1241, 1242, 1243}, {}},
      {7, 0, 1493, {1241, 1242, 1955, 1845, 1243}, {}},
      {8, 0, 1494, {1241, 1242, 1955, 1845, 1243}, {}},
      {9, 0, 0, {}, {}},
      {10, 0, 0, {}, {}},
      {11, 11, 0, {}, {}},
      {12, 0, 0, {}, {}},
      {13, 0, 0, {}, {}},
      {14, 0, 0, {}, {}},
      {15, 11, 0, {}, {1107}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("view " + std::to_string(c.view) + " mode " + std::to_string(c.mode));
    // The mode is set before the view, because a change of mode can move the view: from view 15,
    // choosing mode 0 leads to view 0. The view chosen last is the one the checks are about.
    Choose(ctl::kPerfModeChooser, c.mode);
    Choose(ctl::kPerfViewChooser, c.view);
    EXPECT_EQ(m_view->DisplayView(), c.view);
    EXPECT_EQ(m_view->DisplayMode(), c.mode);
    std::set<int> table;
    if (c.table) table.insert(c.table);
    EXPECT_EQ(ShownOf(tables), table);
    // The chart and its caption stand in for a table: exactly one of the two kinds is on screen in
    // each case.
    EXPECT_EQ(Shown(ctl::kPerfChart), c.table == 0);
    EXPECT_EQ(Shown(ctl::kPerfChartCaption), c.table == 0);
    EXPECT_EQ(ShownOf(totals), c.totals);
    EXPECT_EQ(ShownOf(buttons), c.buttons);
    EXPECT_EQ(dynamic_cast<GBitmapFrame*>(m_view->Control(1312))->Caption().toStdString(),
              CPerformanceView::TitleOf(c.view));
    // The title frame gives way in mode 11, yet its caption is still kept up to date, as the check
    // before this one shows.
    EXPECT_EQ(Shown(1312), c.mode != 11);
  }
  EXPECT_EQ(CPerformanceView::TitleOf(7), "Realized Gain/Loss Summary, Options View");
}

TEST_F(PerformanceViewTest, MarketTimingAndBySymbolModePullEachOther) {
  Open();
  Choose(ctl::kPerfModeChooser, 0);
  // View 15 exists only together with mode 11, so choosing the view brings the mode along and
  // shows the security list.
  Choose(ctl::kPerfViewChooser, 15);
  EXPECT_EQ(m_view->DisplayMode(), 11);
  EXPECT_EQ(m_view->DisplayView(), 15);
  EXPECT_TRUE(Shown(ctl::kPerfSecurityList));
  // The pull in the other direction: leaving mode 11 cannot keep view 15, so the view falls back
  // to 0 and the list goes away. The criteria must hold the settled pair, not the combination that
  // was passed through.
  Choose(ctl::kPerfModeChooser, 0);
  EXPECT_EQ(m_view->DisplayMode(), 0);
  EXPECT_EQ(m_view->DisplayView(), 0);
  EXPECT_FALSE(Shown(ctl::kPerfSecurityList));
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_Mode, 0);
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_View, 0);
}

// ---------------------------------------------------------------- columns

TEST_F(PerformanceViewTest, ColumnSetsByViewKind) {
  Open();
  // Both tables serve two views each: 1493 is used by views 4 and 7, and 1494 by views 6 and 8.
  // The column sets are therefore switched on a live table whenever the view changes.
  GDataListCtrl* options = Table(1493);
  GDataListCtrl* details = Table(1494);
  // Each table is visited in both of its views in turn, so columns hidden by the first must come
  // back in the second. In 1493, going from view 4 to view 7 opens column 0 and closes 5 and 6,
  // while 3 stays closed in both.
  struct Case {
    int view;
    GDataListCtrl* table;
    std::vector<int> hidden;
    std::vector<int> shown;
  } cases[] = {{4, options, {0, 3}, {5, 6}}, {7, options, {3, 5, 6}, {0}}, {6, details, {13, 14}, {12}},
               {8, details, {12}, {13, 14}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("view " + std::to_string(c.view));
    Choose(ctl::kPerfViewChooser, c.view);
    for (int column : c.hidden) {
      // A hidden column is one of width 0 that is also locked; a shown one must have lost its lock
      // again.
      EXPECT_EQ(c.table->columnWidth(column), 0) << column;
      EXPECT_TRUE(c.table->Header()->IsColumnLocked(column)) << column;
    }
    for (int column : c.shown) {
      EXPECT_GT(c.table->columnWidth(column), 0) << column;
      EXPECT_FALSE(c.table->Header()->IsColumnLocked(column)) << column;
    }
    // The columns fill the table.
    int total = 0;
    for (int column = 0; column < c.table->Header()->count(); ++column) total += c.table->columnWidth(column);
    // Two pixels of slack allow for the rounding when the widths are scaled to whole pixels.
    EXPECT_NEAR(total, c.table->viewport()->width(), 2);
  }
  // The options table's order from left to right.
  const std::vector<std::string> headings = {"Date Closed", "Symbol", "Description", "Action", "Qty",
                                             "Price", "Mkt.", "Sales", "Cost", "Stock (G/L)",
                                             "Option (G/L)", "% Change", "(G/L)/RP"};
  for (size_t c = 0; c < headings.size(); ++c)
    EXPECT_EQ(options->model()->headerData(static_cast<int>(c), Qt::Horizontal).toString().toStdString(),
              headings[c]);
  // Copies of the details leave the description and both actions out.
  EXPECT_EQ(details->Header()->ExcludedColumns(), (std::set<int>{1, 3, 7}));
  EXPECT_FALSE(details->IsSortingEnabled());
  EXPECT_FALSE(Table(1316)->IsSortingEnabled());
  EXPECT_FALSE(options->IsSortingEnabled());
  // Of the four tables checked here, only the unrealized one sorts; its columns can also be
  // dragged, which the test of the dragged totals builds on.
  EXPECT_TRUE(Table(1051)->IsSortingEnabled());
  EXPECT_TRUE(Table(1051)->horizontalHeader()->sectionsMovable());
  EXPECT_FALSE(details->horizontalHeader()->sectionsMovable());
}

// The fitted columns show every heading and value whole: side by side when
// they fit, sideways scrolled (the table or the screen) when the window is
// too narrow for them; a
// heading given just its own width is not cut.
TEST_F(PerformanceViewTest, FittedColumnsShowTheirHeadingsAndValuesWhole) {
  AddTrades();
  Open();
  ChooseAccount("Main");
  for (int view : {5, 6, 3}) {
    Choose(ctl::kPerfViewChooser, view);
    GDataListCtrl* table = view == 5 ? Table(1316) : view == 6 ? Table(1494) : nullptr;
    if (!table) continue;
    for (const int width : {1100, 640}) {
      SCOPED_TRACE(testing::Message() << "view " << view << " width " << width);
      m_view->window()->resize(width, 760);
      Settle();
      QHeaderView* header = table->horizontalHeader();
      int sum = 0;
      for (int c = 0; c < header->count(); ++c) {
        const int w = table->columnWidth(c);
        // Columns closed for this view have no width on purpose, so they are left out of the sum
        // and of the checks on readable headings and values.
        if (w == 0 || header->isSectionHidden(c)) continue;
        sum += w;
        EXPECT_GE(w, table->Header()->HeadingWidth(c)) << header->model()->headerData(c, Qt::Horizontal).toString().toStdString();
        EXPECT_GE(w, table->ValueWidth(c)) << c;
      }
      if (width == 1100) {
        // At the full width nothing may be left to scroll, which means the fitted columns stand
        // side by side within the table.
        EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0) << sum;
      } else {
        // Too narrow a window scrolls sideways: the table when its columns
        // need more than its room, the screen when the window is below the
        // screen's least room.
        EXPECT_TRUE(table->horizontalScrollBar()->maximum() > 0 || m_view->width() > width) << sum;
      }
    }
    // Back to full width, so that the next view is fitted from the same starting size.
    m_view->window()->resize(1100, 760);
    Settle();
  }
}

// The editing buttons under the tables are as wide as their captions need
// ("Update Price" whole, not cut at both ends) in every view that shows them
// and at every size; they stay clear of each other.
TEST_F(PerformanceViewTest, TheButtonsUnderTheTablesHoldTheirCaptions) {
  AddTrades();
  Open();
  ChooseAccount("Main");
  struct Probe : CHoverButton {
    static const QFont& FontOf(const CHoverButton& b) { return static_cast<const Probe&>(b).ButtonFont(); }
  };
  for (int view : {int(PerfViewTypeOpenRisk), int(PerfViewTypeUnreal), int(PerfViewTypeMarketTiming)}) {
    Choose(ctl::kPerfViewChooser, view);
    for (const QSize& size : {QSize(1280, 800), QSize(500, 320)}) {
      m_view->window()->resize(size);
      Settle();
      std::vector<QRect> placed;
      // Each button is compared with those placed before it, so every pair of visible buttons is
      // checked once.
      for (int id : {1489, 1491, 1490, 1107}) {
        auto* button = dynamic_cast<CHoverButton*>(m_view->Control(id));
        ASSERT_NE(button, nullptr) << id;
        // Visibility is asked relative to the view, so a button counts as shown even if something
        // above the view is not.
        if (!button->isVisibleTo(m_view)) continue;
        // Measured in the font the button itself draws with; a width taken in another font could
        // pass while the caption is cut.
        const int text = QFontMetrics(Probe::FontOf(*button)).horizontalAdvance(button->text());
        EXPECT_GT(button->width(), text + 4) << button->text().toStdString() << " view " << view << " width "
                                             << size.width();
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        for (const QRect& other : placed) EXPECT_FALSE(other.intersects(button->geometry())) << id;
        placed.push_back(button->geometry());
      }
      // If a view showed none of the buttons, the loop above would check nothing and still pass;
      // this makes that case fail.
      EXPECT_FALSE(placed.empty()) << view;
      shelltest::ExpectNoOverlaps(*m_view, "view " + std::to_string(view) + " width " + std::to_string(size.width()));
      shelltest::SaveShot(*m_frame, "layout-performance-" + std::to_string(view) + "-" +
                                        std::to_string(size.width()) + "x" + std::to_string(size.height()));
    }
  }
}

TEST_F(PerformanceViewTest, SummarySymbolColumnByModeAndTablesOfZeroWidth) {
  Open();
  Choose(ctl::kPerfViewChooser, 5);
  GDataListCtrl* summary = Table(1316);
  EXPECT_GT(summary->columnWidth(1), 0);
  Choose(ctl::kPerfModeChooser, 11);
  // Mode 11 works on one chosen symbol, and the symbol column of the summary closes.
  EXPECT_EQ(summary->columnWidth(1), 0);
  // Without room the widths stay as set: 65 before the scaling.
  Choose(ctl::kPerfModeChooser, 0);
  // The table is squeezed by hand and fitted by a direct call, because no window size would give
  // it a width of 0.
  summary->resize(0, summary->height());
  m_view->FitSummaryColumns();
  EXPECT_EQ(summary->columnWidth(1), 65);

  // A details table of zero width keeps its widths; its totals stay in
  // their row and show nothing while no column has room for them.
  Choose(ctl::kPerfViewChooser, 6);
  GDataListCtrl* details = Table(1494);
  details->resize(0, details->height());
  std::vector<int> widths;
  for (int c = 0; c < 17; ++c) widths.push_back(details->columnWidth(c));
  QWidget* sales = m_view->Control(1243);
  // Moves the total well away from its row first, so that finding it at y 131 afterwards proves
  // that FitColumns placed it, not that it was there all along.
  sales->move(500, 400);
  m_view->FitColumns();
  for (int c = 0; c < 17; ++c) EXPECT_EQ(details->columnWidth(c), widths[static_cast<size_t>(c)]) << c;
  EXPECT_EQ(sales->y(), 131);
  // A total without room is given width 0 instead of being hidden, so tests that ask whether a
  // total can be seen look at its width.
  EXPECT_EQ(sales->width(), 0);
  // Given its room again, the total stands whole inside its column.
  details->resize(m_view->width() - 22, details->height());
  m_view->AlignTotals();
  EXPECT_GT(sales->width(), 0);
  // Both edges are checked against column 4: the total may not start before it nor run past its
  // right side.
  EXPECT_GE(sales->x(), ColumnLeft(details, 4));
  EXPECT_LE(sales->x() + sales->width(), ColumnLeft(details, 4) + details->columnWidth(4));
  // The totals over columns of figures end where their figures end (the
  // unrealized ones too); the labels beside the risk totals do not.
  for (int id : {1240, 1241, 1242, 1243, 1244, 1955, 1492}) {
    auto* total = qobject_cast<QLabel*>(m_view->Control(id));
    ASSERT_NE(total, nullptr) << id;
    EXPECT_TRUE(total->alignment() & Qt::AlignRight) << id;
  }
  EXPECT_FALSE(qobject_cast<QLabel*>(m_view->Control(1484))->alignment() & Qt::AlignRight);
}

TEST_F(PerformanceViewTest, UnrealizedOrderFromThePreferencesAndDraggedTotals) {
  Open();
  CClientPreferences* prefs = HSession::Instance()->GetPreferences();
  ASSERT_NE(prefs, nullptr);
  // The two preferences name the columns that lead, and the others follow in ascending order: 5
  // and 2 give 5, 2, 0, 1, 3 and so on. Two equal values, or a -1, leave the plain order. In mode
  // 11 column 0 takes the first place, so 6 and 7 give 0, 7, 1, 2, with 6 back among the rest.
  struct Case {
    int first, second, mode;
    std::vector<int> order;
  } cases[] = {{4, 4, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
               {-1, 3, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
               {5, 2, 0, {5, 2, 0, 1, 3, 4, 6, 7, 8, 9}},
               {6, 7, 11, {0, 7, 1, 2, 3, 4, 5, 6, 8, 9}},
               {6, 7, 0, {6, 7, 0, 1, 2, 3, 4, 5, 8, 9}}};
  GDataListCtrl* unrealized = Table(1051);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "," + std::to_string(c.second));
    prefs->SetInt(ClientPrefPerf1stCol, c.first);
    prefs->SetInt(ClientPrefPerf2ndCol, c.second);
    // The preferences are written before the choosers are set. Several cases in a row use the same
    // mode and view, so choosing an entry that is already selected must still apply the new order.
    Choose(ctl::kPerfModeChooser, c.mode);
    Choose(ctl::kPerfViewChooser, 3);
    std::vector<int> order;
    // Walks the positions from left to right and asks which column stands at each, since moving a
    // column changes its position but not its number.
    for (int visual = 0; visual < 10; ++visual) order.push_back(unrealized->horizontalHeader()->logicalIndex(visual));
    EXPECT_EQ(order, c.order);
  }
  // A Gain/Loss column dragged to the front keeps its total above it.
  prefs->SetInt(ClientPrefPerf1stCol, 0);
  // Preferences 0 and 1 bring back the plain order, so the drag starts from a known state.
  prefs->SetInt(ClientPrefPerf2ndCol, 1);
  Choose(ctl::kPerfModeChooser, 0);
  Choose(ctl::kPerfViewChooser, 3);
  QHeaderView* header = unrealized->horizontalHeader();
  // The column's present position is looked up, since moveSection takes positions and not column
  // numbers.
  header->moveSection(header->visualIndex(7), 0);
  // Column 7 is now the first, so it starts at the table's left edge, 11, plus the width of the
  // frame.
  EXPECT_EQ(ColumnLeft(unrealized, 7), 11 + unrealized->frameWidth());
  const QRect total = m_view->Control(1242)->geometry();
  EXPECT_GT(total.width(), 0);
  EXPECT_GE(total.left(), ColumnLeft(unrealized, 7));
  // QRect's right edge is the last pixel inside, one less than left plus width; the added 1 makes
  // it comparable with the end of the column.
  EXPECT_LE(total.right() + 1, ColumnLeft(unrealized, 7) + header->sectionSize(7));
}

// ---------------------------------------------------------------- end to end

TEST_F(PerformanceViewTest, RealizedDetailsOverTheFixtureWithTotalsUnderTheirColumns) {
  AddTrades();
  HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
  const HEnum* types = HEnum::GetEnum("SecurityType");
  ASSERT_NE(types, nullptr);
  // The criteria hold the security type by its display text and not by its number, so the
  // enumeration has to translate it.
  criteria.m_SecurityType = types->GetFriendlyString(SecurityTypeStock);
  // Set before Open, so that the new window has to take the type from the shared criteria; the
  // combo is checked for it below.
  ApplyAppCriteria(criteria);
  Open();
  ChooseAccount("Main");
  EXPECT_EQ(Combo(ctl::kPerfSecurityTypeChooser)->currentText().toStdString(), criteria.m_SecurityType);
  Choose(ctl::kPerfViewChooser, 6);
  GDataListCtrl* details = Table(1494);
  // The AAA sale and the BBB cover are the two closed pairs of account 1. The assertion stops the
  // test here, as the loop reads both rows.
  ASSERT_EQ(details->GetCount(), 2);
  std::set<std::string> symbols;
  for (int i = 0; i < 2; ++i) {
    HRow row;
    details->GetRow(i, row);
    symbols.insert(row[1]);
  }
  EXPECT_EQ(symbols, (std::set<std::string>{"AAA", "BBB"}));
  EXPECT_NE(dynamic_cast<QLabel*>(m_view->Control(1242))->text(), "$0.0000");

  // Each total shows whole inside the part of its column in view, or not
  // at all; the totals of columns wholly in view show.
  auto expectUnder = [&](const char* when) {
    SCOPED_TRACE(when);
    QWidget* rows = details->viewport();
    // The part of the rows in view, in the view's coordinates. The right limit also stops 10
    // pixels before the view's edge, so a table reaching further does not count as visible there.
    const int shownLeft = rows->mapTo(m_view, QPoint(0, 0)).x();
    const int shownRight = std::min(shownLeft + rows->width(), m_view->width() - 10);
    const std::pair<int, int> under[] = {{4, 1243}, {8, 1241}, {12, 1242}};
    for (const auto& [column, id] : under) {
      auto* total = dynamic_cast<QLabel*>(m_view->Control(id));
      ASSERT_NE(total, nullptr) << id;
      const int left = ColumnLeft(details, column);
      const int right = left + details->columnWidth(column);
      // Only a column that lies wholly in view must show its total. For one cut by an edge, width
      // 0 is accepted, but a total that does show must fit the visible part.
      if (left >= shownLeft && right <= shownRight) EXPECT_GT(total->width(), 0) << id;
      if (total->width() == 0) continue;
      EXPECT_GE(total->x(), std::max(left, shownLeft)) << id;
      EXPECT_LE(total->x() + total->width(), std::min(right, shownRight)) << id;
      // The label's inner width must hold the whole text, so a total may not be shown with digits
      // cut off.
      EXPECT_GE(total->contentsRect().width(), total->fontMetrics().horizontalAdvance(total->text())) << id;
    }
    // The column numbers above mean something only under these headings, so the headings are
    // pinned along with them.
    EXPECT_EQ(details->model()->headerData(4, Qt::Horizontal).toString(), "Sales");
    EXPECT_EQ(details->model()->headerData(8, Qt::Horizontal).toString(), "Cost");
    EXPECT_EQ(details->model()->headerData(12, Qt::Horizontal).toString(), "Gain/Loss");
  };
  expectUnder("fitted");
  // A wide first column, then the table scrolled sideways.
  details->horizontalHeader()->resizeSection(0, 700);
  Settle();
  expectUnder("resized");
  QScrollBar* scroll = details->horizontalScrollBar();
  ASSERT_GT(scroll->maximum(), 0);
  // Half way leaves columns cut or out of view on the left as well, the side the first two passes
  // did not reach.
  scroll->setValue(scroll->maximum() / 2);
  Settle();
  expectUnder("scrolled");
  // A picture is saved only if the variable names a file; the test's result does not depend on it.
  if (const char* out = std::getenv("QM_PERF_VIEW_SHOT_DETAILS")) m_view->grab().save(QString::fromLocal8Bit(out));
}

TEST_F(PerformanceViewTest, ChoosingAnAccountByKeyboardTellsTheModel) {
  AddTrades();
  HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
  criteria.m_SecurityType = HEnum::GetEnum("SecurityType")->GetFriendlyString(SecurityTypeStock);
  ApplyAppCriteria(criteria);
  Open();
  GChoiceComboBox* accounts = Combo(ctl::kAccountChooser);
  ASSERT_GE(accounts->count(), 2);
  // Drops the messages from opening the window, so the one found below can only come from the key
  // press.
  m_sent.clear();
  accounts->setFocus();
  const int before = accounts->currentIndex();
  QTest::keyClick(accounts, Qt::Key_Down);
  Settle();
  EXPECT_EQ(accounts->currentIndex(), before + 1);
  // The combo box has several base classes, and their addresses within one object may differ.
  // Casting by way of HDataControl to IControl gives the address the view sends.
  EXPECT_TRUE(Sent(1, static_cast<IControl*>(static_cast<HDataControl*>(accounts))));
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_AccountName, accounts->currentText().toStdString());
  // The change of account must leave the security type set before Open as it was.
  EXPECT_EQ(Combo(ctl::kPerfSecurityTypeChooser)->currentText().toStdString(), criteria.m_SecurityType);
  // Typing in the box works too.
  QTest::keyClicks(accounts, "S");
  Settle();
  EXPECT_EQ(accounts->currentText(), "Second");
}

// ---------------------------------------------------------------- range

TEST_F(PerformanceViewTest, FromDateAndPeriodRanges) {
  Open();
  // Goes through the year range first, so that choice 2 has to swap the controls of another range
  // type instead of starting from a new window.
  Choose(ctl::kPerfRangeTypeChooser, 1);
  Choose(ctl::kPerfRangeTypeChooser, 2);
  GDateCell* from = Date(1225);
  GDateCell* to = Date(1226);
  // In this range To is worked out from From and the period, so it cannot be typed into.
  EXPECT_EQ(to->GetState(), GDateCell::kReadOnly);
  EXPECT_TRUE(Shown(1315));
  EXPECT_TRUE(Shown(1314));
  EXPECT_TRUE(Shown(1238));
  EXPECT_FALSE(Shown(1229));
  EXPECT_EQ(m_view->DateRangeType(), 2);
  // The criteria do not store the chooser's index: choice 2 of the screen is kept as range type 1.
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_RangeType, 1);

  // From is moved to the start of the period holding the given day and To to its end. Wednesday 5
  // March 2008 with the week span gives Sunday the 2nd to Saturday the 8th. February ends on the
  // 29th in 2008, and both ends of May fall into the quarter from April to June.
  struct Case {
    int span;
    COleDateTime start;
    const char* from;
    const char* to;
  } cases[] = {{0, COleDateTime(2009, 2, 15, 0, 0, 0), "2009-02-15", "2009-02-15"},
               {1, COleDateTime(2008, 3, 5, 0, 0, 0), "2008-03-02", "2008-03-08"},
               {2, COleDateTime(2009, 2, 15, 0, 0, 0), "2009-02-01", "2009-02-28"},
               {2, COleDateTime(2008, 2, 15, 0, 0, 0), "2008-02-01", "2008-02-29"},
               {3, COleDateTime(2009, 5, 1, 0, 0, 0), "2009-04-01", "2009-06-30"},
               {3, COleDateTime(2009, 5, 31, 0, 0, 0), "2009-04-01", "2009-06-30"},
               {4, COleDateTime(2009, 7, 4, 0, 0, 0), "2009-01-01", "2009-12-31"},
               // A period that has not ended yet ends today.
               {4, COleDateTime(2011, 3, 1, 0, 0, 0), "2011-01-01", "2011-06-15"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.span) + " " + Day(c.start));
    Choose(ctl::kPerfPeriodValueChooser, c.span);
    ASSERT_TRUE(from->SetTime(c.start));
    // The date is put in from code, so the handler that a user's change would reach is called
    // directly; it does the moving of From and To that is checked below.
    m_view->OnFromDateChange();
    COleDateTime f, t;
    ASSERT_TRUE(from->GetTime(f));
    ASSERT_TRUE(to->GetTime(t));
    EXPECT_EQ(Day(f), c.from);
    EXPECT_EQ(Day(t), c.to);
  }

  // Next with 1 Year from 1 January 2008, clicked.
  Choose(ctl::kPerfPeriodValueChooser, 4);
  ASSERT_TRUE(from->SetTime(COleDateTime(2008, 1, 1, 0, 0, 0)));
  m_view->OnFromDateChange();
  // Control 1314 goes forward by one whole period per click: from 2008 the first click gives 2009
  // and the second 2010.
  for (const char* year : {"2009", "2010"}) {
    QTest::mouseClick(m_view->Control(1314), Qt::LeftButton);
    COleDateTime f, t;
    ASSERT_TRUE(from->GetTime(f));
    ASSERT_TRUE(to->GetTime(t));
    EXPECT_EQ(Day(f), std::string(year) + "-01-01");
    EXPECT_EQ(Day(t), std::string(year) + "-12-31");
  }
  // Control 1315 goes the other way, from 2010 back to 2009.
  QTest::mouseClick(m_view->Control(1315), Qt::LeftButton);
  COleDateTime f;
  ASSERT_TRUE(from->GetTime(f));
  EXPECT_EQ(Day(f), "2009-01-01");
}

TEST_F(PerformanceViewTest, FromAndToPushEachOther) {
  Open();
  Choose(ctl::kPerfRangeTypeChooser, 0);
  GDateCell* from = Date(1225);
  GDateCell* to = Date(1226);
  EXPECT_EQ(to->GetState(), GDateCell::kNormal);
  EXPECT_FALSE(Shown(1315));
  // To is set without calling its handler, so the range is left the wrong way round, From in May
  // after To in March, until the handler of From puts it right.
  ASSERT_TRUE(to->SetTime(COleDateTime(2009, 3, 1, 0, 0, 0)));
  ASSERT_TRUE(from->SetTime(COleDateTime(2009, 5, 10, 14, 30, 0)));
  m_view->OnFromDateChange();
  COleDateTime f, t;
  ASSERT_TRUE(to->GetTime(t));
  EXPECT_EQ(Day(t), "2009-05-10");
  // From carried 14:30, but only its date is handed over; To starts at midnight.
  EXPECT_EQ(t.GetHour(), 0);
  // The same in the other direction: To set before From pulls From back to the same day.
  ASSERT_TRUE(to->SetTime(COleDateTime(2009, 2, 3, 0, 0, 0)));
  m_view->OnToDateChange();
  ASSERT_TRUE(from->GetTime(f));
  EXPECT_EQ(Day(f), "2009-02-03");
  EXPECT_EQ(Day(GetQuillmarkApp()->GetCriteria().m_From), "2009-02-03");
  EXPECT_EQ(Day(GetQuillmarkApp()->GetCriteria().m_To), "2009-02-03");
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_RangeType, 0);
}

// ---------------------------------------------------------------- shared selection

TEST_F(PerformanceViewTest, SelectionChosenElsewhereIsFollowedOnReturn) {
  AddTrades();
  Open();
  // Mode 11 brings up the security list, which the rest of the test reads.
  Choose(ctl::kPerfModeChooser, 11);
  ChooseAccount("Main");
  EXPECT_EQ(Securities()->GetCount(), 2);  // AAA and BBB
  m_frame->SwitchView(CMainFrame::kWelcome);
  Settle();
  HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
  // Plays the part of another screen: account and symbol change in the shared criteria while this
  // window is not shown. The account's id and name are changed together, so they go on naming the
  // same account.
  criteria.m_AccountId = "2";
  criteria.m_AccountName = "Second";
  criteria.m_Symbol = "CCC";
  ApplyAppCriteria(criteria);
  m_frame->SwitchView(CMainFrame::kPerformance);
  Settle();
  EXPECT_EQ(Combo(ctl::kAccountChooser)->currentText(), "Second");
  ASSERT_EQ(Securities()->GetCount(), 1);
  // The list was rebuilt for the new account, and the symbol from the criteria is the one selected
  // in it.
  EXPECT_EQ(Securities()->GetText(Securities()->GetCurSel()), "CCC");

  // A symbol that is gone selects the first item.
  m_frame->SwitchView(CMainFrame::kWelcome);
  criteria = GetQuillmarkApp()->GetCriteria();
  criteria.m_AccountId = "1";
  criteria.m_AccountName = "Main";
  criteria.m_Symbol = "GONE";
  ApplyAppCriteria(criteria);
  m_frame->SwitchView(CMainFrame::kPerformance);
  Settle();
  EXPECT_EQ(Combo(ctl::kAccountChooser)->currentText(), "Main");
  // The account is still followed although its symbol does not exist; the list falls back to its
  // first entry and not to an empty selection.
  EXPECT_EQ(Securities()->GetCurSel(), 0);
  EXPECT_EQ(Securities()->GetText(0), "AAA");
  if (const char* out = std::getenv("QM_PERF_VIEW_SHOT_BY_SYMBOL")) m_view->grab().save(QString::fromLocal8Bit(out));
}

TEST_F(PerformanceViewTest, LeavingWithoutASecuritySendsDeactivationAndDefersRebuilds) {
  Open();
  ChooseAccount("Main");
  Choose(ctl::kPerfViewChooser, 6);
  // Checks the starting state that the test is about: no security is chosen and there are no rows,
  // as no trades have been stored yet.
  ASSERT_EQ(Securities()->GetCurSel(), -1);
  ASSERT_EQ(Table(1494)->GetCount(), 0);
  HPerformanceScreen* model = m_view->Model();
  ASSERT_TRUE(model->IsActive());
  m_sent.clear();
  m_frame->SwitchView(CMainFrame::kWelcome);
  // Code 21 goes out when the screen is left, even though there is no security to name; code 20 is
  // its counterpart on showing the screen again.
  EXPECT_TRUE(Sent(21));
  EXPECT_FALSE(model->IsActive());

  // Trades arrive while another screen is shown: nothing is rebuilt then.
  AddTrades();
  // The hooks are installed before the change is announced, so that the notice reaches the pages.
  InstallPageHooks();
  NotifyStoredChange({"AAA", "BBB", "CCC"});
  Settle();
  // A hidden screen only notes that it has to rebuild. The row count stays at 0 here, and the two
  // realized trades appear once the screen is shown again and the mark is cleared.
  EXPECT_TRUE(model->IsRefreshAllPending());
  EXPECT_EQ(Table(1494)->GetCount(), 0);
  m_frame->SwitchView(CMainFrame::kPerformance);
  Settle();
  EXPECT_FALSE(model->IsRefreshAllPending());
  EXPECT_EQ(Table(1494)->GetCount(), 2);
}

// ---------------------------------------------------------------- layout and keys

TEST_F(PerformanceViewTest, LayoutBySizeAndMode) {
  Open();
  Choose(ctl::kPerfViewChooser, 6);
  m_view->resize(900, 300);
  GDataListCtrl* details = Table(1494);
  // A client lower than the screen's least room is laid out as that high:
  // at least 340, and room for the chart's least height between the view
  // controls (y 202) and the buttons (51 from the bottom).
  const int least = m_view->minimumSizeHint().height();
  EXPECT_GE(least, 340);
  EXPECT_GE(least, 202 + m_view->Control(ctl::kPerfChart)->minimumHeight() + 51);
  EXPECT_EQ(m_view->LayoutHeight(), least);
  // The table keeps 11 pixels free at both sides, starts at y 145 and ends 51 above the bottom of
  // the laid out height, not of the smaller real one. At a least height of 340 it would be 340 -
  // 51 - 145 = 144 high.
  EXPECT_EQ(details->geometry(), QRect(11, 145, 900 - 22, least - 51 - 145));
  EXPECT_EQ(m_view->Control(1224)->geometry(), QRect(900 - 135, 33, 120, 16));
  Choose(ctl::kPerfModeChooser, 11);
  // In mode 11 the table makes room for the security list, which runs from x 10 to 145; the table
  // begins 15 pixels after it.
  EXPECT_EQ(details->x(), 160);
  EXPECT_EQ(m_view->Control(ctl::kPerfSecurityList)->geometry(), QRect(10, 160, 135, least - 10 - 160));
  Choose(ctl::kPerfModeChooser, 0);
  EXPECT_EQ(details->x(), 11);
  m_view->resize(900, 600);
  // Now the window is higher than the least height, so the real height counts and the table ends
  // at 549.
  EXPECT_EQ(details->geometry().bottom() + 1, 600 - 51);
  // The button row of a table view.
  Choose(ctl::kPerfViewChooser, 3);
  // The row of buttons is placed from the middle: 450 - 240 = 210 for the first. The buttons stand
  // 100 pixels apart, so 1107 in the fourth place starts at 510.
  EXPECT_EQ(m_view->Control(1489)->geometry(), QRect(900 / 2 - 240, 600 - 41, 80, 30));
  EXPECT_EQ(m_view->Control(1107)->x(), 900 / 2 - 240 + 3 * 100);
  QImage shot = m_view->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::black));
  // The selector panel begins 81 pixels left of its Display Mode chooser
  // (further right than 159 when the account chooser grew for its names).
  const int panelLeft = m_view->Control(ctl::kPerfModeChooser)->x() - 81;
  EXPECT_GE(panelLeft, 159);
  // Sampled 3 pixels inside the panel's left edge, found from the chooser's position, so the check
  // still hits the panel when a longer account name pushes it to the right.
  EXPECT_EQ(shot.pixelColor(panelLeft + 3, 89 - 2), QColor(222, 223, 165));
  if (const char* out = std::getenv("QM_PERF_VIEW_SHOT")) shot.save(QString::fromLocal8Bit(out));
}

TEST_F(PerformanceViewTest, TypingReachesOnlyTheAccountsBoxAndTheDates) {
  AddTrades();
  Open();
  ChooseAccount("Main");
  Choose(ctl::kPerfViewChooser, 6);
  GDataListCtrl* details = Table(1494);
  ASSERT_EQ(details->GetCount(), 2);
  details->SetCurSel(0);
  details->setFocus();
  // The BBB row is there to be found, but a letter typed into the table must not move the
  // selection from row 0.
  QTest::keyClicks(details, "b");
  EXPECT_EQ(details->GetCurSel(), 0);

  Choose(ctl::kPerfRangeTypeChooser, 0);
  GDateCell* from = Date(1225);
  ASSERT_TRUE(from->SetTime(COleDateTime(2009, 3, 13, 0, 0, 0)));
  from->setFocus();
  from->setSelectedSection(QDateTimeEdit::DaySection);
  // Both digits go into the day section, so 13 becomes 25 with month and year untouched. The
  // criteria must follow while typing, as Return is not pressed here.
  QTest::keyClicks(from, "25");
  COleDateTime f;
  ASSERT_TRUE(from->GetTime(f));
  EXPECT_EQ(Day(f), "2009-03-25");
  EXPECT_EQ(Day(GetQuillmarkApp()->GetCriteria().m_From), "2009-03-25");

  // The Performance button does nothing; 1486 never shows.
  QTest::mouseClick(m_view->Control(1008), Qt::LeftButton);
  EXPECT_EQ(m_frame->GetCurrentViewId(), CMainFrame::kPerformance);
  EXPECT_TRUE(m_view->Control(1486)->isHidden());
}

}  // namespace

namespace {

TEST_F(PerformanceViewTest, F4ShowsTheScreenAgain) {
  Open();
  m_frame->SwitchView(CMainFrame::kWelcome);
  // Cleared after switching away, so a code 20 found later can only come from the key.
  m_sent.clear();
  // Refreshes the state of the commands for the screen now shown, before the action is asked
  // whether it is enabled.
  m_frame->UpdateAllCommands();
  QAction* action = m_frame->Action(CMainFrame::kCmdViewPerformance);
  ASSERT_NE(action, nullptr);
  EXPECT_TRUE(action->isEnabled());
  // The key works as a shortcut of the window, and Qt delivers shortcuts only to an active window,
  // so the test waits for that before it presses F4.
  m_frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get(), 120000));
  QTest::keyClick(m_frame.get(), Qt::Key_F4);
  Settle();
  EXPECT_EQ(m_frame->GetCurrentViewId(), CMainFrame::kPerformance);
  EXPECT_TRUE(Sent(20));
  EXPECT_TRUE(m_view->Model()->IsActive());
}

}  // namespace
