// The Transactions screen's window in the main window over the embedded
// database: the first category, the selection shared with the Performance
// screen, the date range, the totals over their columns, typing and the
// deletion of trades, driven by real key and mouse events on the offscreen
// platform.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QHeaderView>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "model/transactions/HTransDAO.h"
#include "platform/MessageBox.h"
#include "platform/ProgressJob.h"
#include "performance/PerformanceControlIds.h"
#include "screens/framework/ControlIds.h"
#include "screens/framework/ReportCriteria.h"
#include "screens/transactions/HTransactionScreen.h"
#include "screens/transactions/TransViewRules.h"
#include "screens/transactions/TransactionRemoval.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "tests/ui/shell/ScreenWindowTestSupport.h"
#include "ui/controls/CProgressDialog.h"
#include "ui/controls/ColourStatics.h"
#include "ui/controls/GChoiceComboBox.h"
#include "ui/controls/GChooserButton.h"
#include "ui/controls/GDataListBox.h"
#include "ui/controls/GDateCell.h"
#include "ui/controls/GViewListCtrl.h"
#include "ui/performance/CPerformanceView.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/transactions/CTransView.h"

namespace {

using qmtest::Exec;
using namespace transview;

class TransViewTest : public shelltest::ScreenWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartWindowTest(true));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Second"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                     "('AAA', 'AAA', 0, 'alpha'), ('BBB', 'BBB', 0, 'beta'), ('CCC', 'CCC', 0, 'gamma')"));
    Trade("AAA", TransActionBuy, 100, 10, "2009-01-05 10:00:00", 1);
    Trade("AAA", TransActionSale, 100, 12.5, "2009-03-03 10:00:00", 1);
    Trade("BBB", TransActionBuy, 100, 20, "2009-02-02 10:00:00", 1);
    Trade("CCC", TransActionBuy, 10, 30, "2009-05-05 10:00:00", 2);
    ApplyDateRange(COleDateTime(2009, 1, 1, 0, 0, 0), COleDateTime(2009, 12, 31, 0, 0, 0));
  }
  static void Trade(const std::string& symbol, int action, double qty, double price, const std::string& when,
                    int account) {
    TransRecord rec = qmtest::TradeRecord(symbol, action, qty, price, when, account);
    qmtest::StoreTrade(rec);
  }

  // The main window with the Transactions screen shown; the Performance
  // screen registered beside it.
  void Open() {
    ASSERT_TRUE(StartEngine());
    m_view = OpenWindow<CTransView>(
        CMainFrame::kTransactions, QSize(1200, 760),
        [this](CTransView& view) {
          view.SetMessageObserver([this](int code, std::intptr_t) { m_sent.push_back(code); });
        },
        [](CMainFrame& frame) { CPerformanceView::Register(frame); });
    ASSERT_NE(m_view, nullptr);
    Settle();
  }

  GChooserButton* Chooser(int id) { return dynamic_cast<GChooserButton*>(m_view->Control(id)); }
  GChoiceComboBox* Accounts() { return dynamic_cast<GChoiceComboBox*>(m_view->Control(CTransView::kAccountCombo)); }
  GDataListBox* Securities() { return dynamic_cast<GDataListBox*>(m_view->Control(CTransView::kSecurities)); }
  GDateCell* Date(int id) { return dynamic_cast<GDateCell*>(m_view->Control(id)); }
  GViewListCtrl* List() { return m_view->List(); }
  void Choose(int chooser, int choice) {
    Chooser(chooser)->SetCurSel(choice);
    Settle();
  }
  int Rows() { return List()->GetCount(); }
  int StoredTrades() { return HTransDAO().CountTransactions(); }

  CTransView* m_view = nullptr;
  std::vector<int> m_sent;
};

TEST_F(TransViewTest, AFreshScreenShowsAllTransactionsWhateverTheCriteriaHold) {
  HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
  criteria.m_View = 8;
  criteria.m_RangeType = 1;
  criteria.m_Year = 0;
  criteria.m_AccountId = "-1";
  criteria.m_AccountName = "All";
  ApplyAppCriteria(criteria);
  Open();
  EXPECT_EQ(m_view->Category(), kViewAll);
  EXPECT_EQ(dynamic_cast<GBitmapFrame*>(m_view->Control(CTransView::kDescription))->Caption(), "All Transactions");
  EXPECT_EQ(Rows(), 4);
  EXPECT_EQ(m_view->StatusText(), "4 Transactions Total");
  EXPECT_EQ(m_frame->UpdateCommand(CMainFrame::kPaneTotal).text, "4 Transactions Total");
  // The columns of "Transactions - All": Position, CA, Alert, Broker ID and
  // Type hidden; Symbol shown.
  for (int c : {kColCa, kColPosition, kColAlert, kColBrokerId, kColType})
    EXPECT_EQ(List()->columnWidth(c), 0) << c;
  EXPECT_GT(List()->columnWidth(kColSymbol), 0);
}

TEST_F(TransViewTest, CriteriaNotListedOrOutOfRangeTakeTheDefaults) {
  HReportCriteria criteria;
  criteria.m_AccountId = "77";
  criteria.m_AccountName = "Gone";
  criteria.m_Symbol = "ZZZ";
  criteria.m_Mode = kModeBySymbol;
  criteria.m_RangeType = -4;
  criteria.m_Year = 1950;  // a year the lists lack
  criteria.m_PeriodIndex = -3;
  criteria.m_From.SetStatus(COleDateTime::invalid);
  ApplyAppCriteria(criteria);
  Open();
  EXPECT_EQ(Accounts()->currentIndex(), 0);
  EXPECT_EQ(Securities()->GetCurSel(), 0);
  EXPECT_EQ(Chooser(CTransView::kRangeChooser)->GetCurSel(), 1);
  EXPECT_EQ(Chooser(CTransView::kYearChooser)->GetCurSel(), 0);
  EXPECT_EQ(Chooser(CTransView::kPeriodChooser)->GetCurSel(), 0);
  COleDateTime from;
  ASSERT_TRUE(Date(CTransView::kFromDate)->GetTime(from));
  EXPECT_EQ(from.GetYear(), 2011);  // now, on the pinned clock
}

TEST_F(TransViewTest, ThePerformanceScreensChoicesShowHereAfterASwitch) {
  Open();
  m_frame->SwitchView(CMainFrame::kPerformance);
  Settle();
  auto* perf = dynamic_cast<CPerformanceView*>(m_frame->GetView(CMainFrame::kPerformance));
  ASSERT_NE(perf, nullptr);
  auto* accounts = dynamic_cast<GChoiceComboBox*>(perf->Control(ctl::kAccountChooser));
  accounts->SetCurSel(accounts->findText("Second"));
  perf->OnAccountChange();
  Settle();
  dynamic_cast<GChooserButton*>(perf->Control(ctl::kPerfRangeTypeChooser))->SetCurSel(1);
  Settle();
  // The year lists run from the earliest trade's year: the last year of the
  // list (this year) chosen there shows here.
  auto* years = dynamic_cast<GChooserButton*>(perf->Control(ctl::kPerfYearChooser));
  const int lastYear = years->GetCount() - 1;
  ASSERT_GT(lastYear, 1);
  years->SetCurSel(lastYear);
  Settle();
  dynamic_cast<GChooserButton*>(perf->Control(ctl::kPerfPeriodChooser))->SetCurSel(2);
  Settle();
  dynamic_cast<GChooserButton*>(perf->Control(ctl::kPerfModeChooser))->SetCurSel(kModeBySymbol);
  Settle();

  m_frame->SwitchView(CMainFrame::kTransactions);
  Settle();
  EXPECT_EQ(Accounts()->currentText().toStdString(), "Second");
  EXPECT_EQ(Chooser(CTransView::kRangeChooser)->GetCurSel(), 1);
  EXPECT_EQ(Chooser(CTransView::kYearChooser)->GetCurSel(), lastYear);
  EXPECT_EQ(Chooser(CTransView::kPeriodChooser)->GetCurSel(), 2);
  EXPECT_EQ(m_view->Mode(), kModeBySymbol);
  ASSERT_GE(Securities()->GetCurSel(), 0);
  EXPECT_EQ(Securities()->GetText(Securities()->GetCurSel()), "CCC");
  // By Symbol mode: the securities list shows, the Symbol column hides.
  EXPECT_TRUE(Securities()->isVisible());
  EXPECT_EQ(List()->columnWidth(kColSymbol), 0);
}

TEST_F(TransViewTest, AMovedDatePullsTheOtherToItsDayAtMidnight) {
  Open();
  Choose(CTransView::kRangeChooser, 0);
  GDateCell* from = Date(CTransView::kFromDate);
  GDateCell* to = Date(CTransView::kToDate);
  struct Case {
    bool moveFrom;
    COleDateTime moved, expected;
    const char* said;  // what the status bar says afterwards
  };
  const Case cases[] = {
      {true, COleDateTime(2010, 3, 4, 15, 30, 0), COleDateTime(2010, 3, 4, 0, 0, 0),
       "From is after To, so To moved to 03/04/2010 with it."},
      {false, COleDateTime(2008, 7, 8, 9, 10, 0), COleDateTime(2008, 7, 8, 0, 0, 0),
       "To is before From, so From moved to 07/08/2008 with it."},
      // Within the range nothing else moves and nothing is said.
      {true, COleDateTime(2009, 6, 1, 0, 0, 0), COleDateTime(2009, 12, 31, 0, 0, 0), ""},
      {false, COleDateTime(2009, 6, 1, 0, 0, 0), COleDateTime(2009, 1, 1, 0, 0, 0), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    m_frame->statusBar()->clearMessage();
    ASSERT_TRUE(from->SetTime(COleDateTime(2009, 1, 1, 0, 0, 0)));
    ASSERT_TRUE(to->SetTime(COleDateTime(2009, 12, 31, 0, 0, 0)));
    if (c.moveFrom) {
      ASSERT_TRUE(from->SetTime(c.moved));
      m_view->OnFromDateChanged();
    } else {
      ASSERT_TRUE(to->SetTime(c.moved));
      m_view->OnToDateChanged();
    }
    COleDateTime other;
    ASSERT_TRUE((c.moveFrom ? to : from)->GetTime(other));
    EXPECT_TRUE(other == c.expected) << c.moveFrom;
    const HReportCriteria& criteria = GetQuillmarkApp()->GetCriteria();
    EXPECT_TRUE((c.moveFrom ? criteria.m_To : criteria.m_From) == c.expected) << c.moveFrom;
    EXPECT_EQ(m_frame->statusBar()->currentMessage().toStdString(), c.said);
  }
}

// The note that one end of the range followed the other belongs to that
// moment: it goes when either date changes again, when the pickers give way
// to the Year and Period choosers, or when another screen shows; a range
// that follows the program's selection (as at a start) is no change of the
// user's and shows none.
TEST_F(TransViewTest, TheRangeNoteGoesWhenWhatItSpokeOfChanges) {
  Open();
  Choose(CTransView::kRangeChooser, 0);
  GDateCell* from = Date(CTransView::kFromDate);
  GDateCell* to = Date(CTransView::kToDate);
  const std::string said = "From is after To, so To moved to 03/04/2010 with it.";
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"From moved again", [&] { ASSERT_TRUE(from->SetTime(COleDateTime(2010, 2, 1, 0, 0, 0))); }},
      {"To moved", [&] { ASSERT_TRUE(to->SetTime(COleDateTime(2010, 6, 1, 0, 0, 0))); }},
      {"Year and Period chosen", [&] { Choose(CTransView::kRangeChooser, 1); }},
      {"another screen", [&] { m_frame->SwitchView(CMainFrame::kPerformance); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_frame->SwitchView(CMainFrame::kTransactions);
    Choose(CTransView::kRangeChooser, 0);
    ASSERT_TRUE(from->SetTime(COleDateTime(2009, 1, 1, 0, 0, 0)));
    ASSERT_TRUE(to->SetTime(COleDateTime(2009, 12, 31, 0, 0, 0)));
    ASSERT_TRUE(from->SetTime(COleDateTime(2010, 3, 4, 15, 30, 0)));
    m_view->OnFromDateChanged();
    Settle();
    ASSERT_EQ(m_frame->statusBar()->currentMessage().toStdString(), said);
    c.change();
    Settle();
    EXPECT_EQ(m_frame->statusBar()->currentMessage().toStdString(), "");
  }

  // The range the program's selection holds, taken as at a start: its From
  // lies after the To shown, and nothing is said of it.
  m_frame->SwitchView(CMainFrame::kTransactions);
  Choose(CTransView::kRangeChooser, 0);
  ASSERT_TRUE(from->SetTime(COleDateTime(2009, 1, 1, 0, 0, 0)));
  ASSERT_TRUE(to->SetTime(COleDateTime(2009, 12, 31, 0, 0, 0)));
  Settle();
  m_frame->statusBar()->clearMessage();
  HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
  criteria.m_RangeType = 0;
  criteria.m_From = COleDateTime(2010, 3, 1, 0, 0, 0);
  criteria.m_To = COleDateTime(2010, 12, 31, 0, 0, 0);
  ApplyAppCriteria(criteria);
  m_view->SyncFromCriteria();
  Settle();
  COleDateTime shownFrom, shownTo;
  ASSERT_TRUE(from->GetTime(shownFrom));
  ASSERT_TRUE(to->GetTime(shownTo));
  EXPECT_TRUE(shownFrom == COleDateTime(2010, 3, 1, 0, 0, 0));
  EXPECT_TRUE(shownTo == COleDateTime(2010, 12, 31, 0, 0, 0));
  EXPECT_EQ(m_frame->statusBar()->currentMessage().toStdString(), "");
}

TEST_F(TransViewTest, AFromDateTypedByKeysMovesTheRangeAndWhatIsNoDateIsRefused) {
  Open();
  Choose(CTransView::kRangeChooser, 0);
  GDateCell* from = Date(CTransView::kFromDate);
  ASSERT_TRUE(from->SetTime(COleDateTime(2009, 1, 1, 0, 0, 0)));
  m_view->OnFromDateChanged();
  struct Case {
    const char* typed;
    int year, month, day;  // the From date of the range afterwards
    const char* message;   // a piece of the message shown, or null for none
  };
  const Case cases[] = {
      {"06/15/2009", 2009, 6, 15, nullptr},
      // Today (06/15/2011) bounds the whole date, not the day typed before the year.
      {"12/31/2010", 2010, 12, 31, nullptr},
      {"02/30/2010", 2010, 12, 31,
       "\"02/30/2010\" in From is not a date. Please type a date from 01/01/1900 to 06/15/2011 as MM/DD/YYYY."},
      {"06/16/2011", 2010, 12, 31, "06/16/2011 in From is outside the dates it takes."},
      {"01/01/2200", 2010, 12, 31, "01/01/2200 in From is outside the dates it takes."},
      {"01/01/1850", 2010, 12, 31, "01/01/1850 in From is outside the dates it takes."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    qmtest::Messages().Clear();
    List()->setFocus(Qt::TabFocusReason);
    from->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(from, c.typed);
    Settle();
    const HReportCriteria& criteria = GetQuillmarkApp()->GetCriteria();
    EXPECT_EQ(criteria.m_From.GetYear(), c.year);
    EXPECT_EQ(criteria.m_From.GetMonth(), c.month);
    EXPECT_EQ(criteria.m_From.GetDay(), c.day);
    if (c.message == nullptr) {
      EXPECT_TRUE(qmtest::Messages().Messages().empty());
    } else {
      ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
      EXPECT_NE(qmtest::Messages().Messages()[0].text.find(c.message), std::string::npos) << qmtest::Messages().Messages()[0].text;
    }
  }
}

// The left edge of a column's heading in the view, as the sideways scroll
// has moved it.
int ColumnLeftIn(QWidget* view, GViewListCtrl* list, int column) {
  QHeaderView* header = list->horizontalHeader();
  return header->mapTo(view, QPoint(header->sectionViewportPosition(column), 0)).x();
}

// Every total is readable and unambiguous: one that shows lies inside the
// part of its own column that is in view, holds its whole text, and keeps
// apart from every other total shown; one whose column has too little in
// view shows nothing at all (no width). Returns the totals shown.
std::vector<int> ExpectTotalsWholeAndApart(CTransView* view, const std::string& where) {
  GViewListCtrl* list = view->List();
  QHeaderView* header = list->horizontalHeader();
  QWidget* rows = list->viewport();
  const int shownLeft = rows->mapTo(view, QPoint(0, 0)).x();
  const int shownRight = shownLeft + rows->width();
  std::vector<int> shown;
  std::vector<QRect> places;
  for (const TotalColumn& t : kTotalColumns) {
    auto* total = dynamic_cast<QLabel*>(view->Control(t.total));
    if (!total || !total->isVisible() || total->width() == 0) continue;
    const std::string name = where + ": total " + std::to_string(t.total) + " \"" + total->text().toStdString() + "\"";
    const QRect at = total->geometry();
    const int left = ColumnLeftIn(view, list, t.column);
    EXPECT_FALSE(header->isSectionHidden(t.column) || header->sectionSize(t.column) == 0) << name;
    EXPECT_GE(at.left(), std::max(left, shownLeft)) << name;
    EXPECT_LE(at.right() + 1, std::min(left + header->sectionSize(t.column), shownRight)) << name;
    EXPECT_GE(total->contentsRect().width(), total->fontMetrics().horizontalAdvance(total->text())) << name;
    for (const QRect& other : places)
      EXPECT_FALSE(at.adjusted(-2, 0, 2, 0).intersects(other)) << name << " meets another total";
    places.push_back(at);
    shown.push_back(t.total);
  }
  return shown;
}

bool Shows(const std::vector<int>& shown, int total) {
  return std::find(shown.begin(), shown.end(), total) != shown.end();
}

TEST_F(TransViewTest, TotalsStayOverTheirColumnsAfterADragAndAScroll) {
  Open();
  QWidget* amount = m_view->Control(kTotalAmount);
  ASSERT_TRUE(amount->isVisible());
  ASSERT_TRUE(Shows(ExpectTotalsWholeAndApart(m_view, "first"), kTotalAmount));
  EXPECT_GE(amount->geometry().left(), ColumnLeftIn(m_view, List(), kColAmount));
  // A divider dragged wider moves the total with its column.
  QHeaderView* header = List()->horizontalHeader();
  const int before = amount->geometry().left();
  header->resizeSection(kColPrice, header->sectionSize(kColPrice) + 150);
  QApplication::processEvents();
  EXPECT_GT(amount->geometry().left(), before);
  ExpectTotalsWholeAndApart(m_view, "dragged");
  // A sideways scroll to the end brings the whole column, and its total,
  // into view.
  QScrollBar* bar = List()->horizontalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  QApplication::processEvents();
  EXPECT_TRUE(Shows(ExpectTotalsWholeAndApart(m_view, "scrolled"), kTotalAmount));
}

// A column scrolled partly out of view at either edge keeps its total while
// the part in view holds it whole, and shows none once too little is left;
// never a cut total beside its neighbour's.
TEST_F(TransViewTest, ATotalShowsWholeOrNotAtAllAsItsColumnLeavesTheView) {
  Open();
  // Scrolled by pixels, a column can stand partly out at the left edge too.
  List()->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  QHeaderView* header = List()->horizontalHeader();
  // Wide columns before and after, so that the Amount column can stand at
  // either edge of the rows.
  header->resizeSection(kColPrice, header->sectionSize(kColPrice) + 1400);
  header->resizeSection(kColAccount, header->sectionSize(kColAccount) + 1400);
  QApplication::processEvents();
  QLabel* amount = dynamic_cast<QLabel*>(m_view->Control(kTotalAmount));
  ASSERT_NE(amount, nullptr);
  const int need = amount->sizeHint().width();
  const int column = header->sectionSize(kColAmount);
  ASSERT_GT(column, need + 20);
  QScrollBar* bar = List()->horizontalScrollBar();
  const int port = List()->viewport()->width();
  const int start = header->sectionPosition(kColAmount);
  const struct {
    const char* where;
    int scroll;
    bool shows;
  } cases[] = {
      {"whole in view", start - 10, true},
      {"a sliver left at the left edge", start + column - 6, false},
      {"room left at the left edge", start + column - (need + 12), true},
      {"a sliver left at the right edge", start - port + 6, false},
      {"room left at the right edge", start - port + need + 12, true},
  };
  for (const auto& c : cases) {
    ASSERT_GE(c.scroll, bar->minimum()) << c.where;
    ASSERT_LE(c.scroll, bar->maximum()) << c.where;
    bar->setValue(c.scroll);
    QApplication::processEvents();
    const std::vector<int> shown = ExpectTotalsWholeAndApart(m_view, c.where);
    EXPECT_EQ(Shows(shown, kTotalAmount), c.shows) << c.where;
    if (!c.shows) EXPECT_EQ(amount->width(), 0) << c.where;
  }
}

// At a narrow window, every column that carries a total is wide enough for
// it, so each total shows whole once its column is scrolled into view, even
// one wider than every value of its column.
TEST_F(TransViewTest, EveryTotalFitsItsColumnAtANarrowWindow) {
  ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                   "('BIG', 'BIG', 0, 'large')"));
  for (int i = 1; i <= 9; ++i)
    Trade("BIG", TransActionBuy, 987654, 9876.5, "2009-07-0" + std::to_string(i) + " 10:00:00", 1);
  Open();
  for (const QSize& size : {QSize(1200, 760), QSize(500, 320)}) {
    m_frame->resize(size);
    Settle();
    const std::string where = std::to_string(size.width()) + "x" + std::to_string(size.height());
    QHeaderView* header = List()->horizontalHeader();
    QScrollBar* bar = List()->horizontalScrollBar();
    for (const TotalColumn& t : kTotalColumns) {
      auto* total = dynamic_cast<QLabel*>(m_view->Control(t.total));
      if (!total || total->isHidden() || header->isSectionHidden(t.column) || header->sectionSize(t.column) == 0)
        continue;
      EXPECT_GT(header->sectionSize(t.column), total->fontMetrics().horizontalAdvance(total->text()))
          << where << " \"" << total->text().toStdString() << "\"";
      // The column scrolled just into view at the left edge.
      bar->setValue(std::min(bar->maximum(), header->sectionPosition(t.column)));
      QApplication::processEvents();
      const std::vector<int> shown = ExpectTotalsWholeAndApart(m_view, where);
      EXPECT_TRUE(Shows(shown, t.total)) << where << " \"" << total->text().toStdString() << "\"";
    }
    bar->setValue(0);
    QApplication::processEvents();
  }
}

// The date column keeps room for a whole date however narrow or wide the
// window; the other columns give it the room.
TEST_F(TransViewTest, TheDateColumnShowsAWholeDateAtEverySize) {
  Open();
  const int date = List()->fontMetrics().horizontalAdvance(QStringLiteral("07/31/2018"));
  for (const QSize& size : {QSize(760, 520), QSize(1200, 760), QSize(1900, 1000)}) {
    m_frame->resize(size);
    Settle();
    EXPECT_GT(List()->columnWidth(kColTransacted), date) << size.width();
    EXPECT_GE(List()->columnWidth(kColTransacted), List()->WholeDateWidths()[kColTransacted]) << size.width();
    // The hidden columns stay hidden.
    EXPECT_EQ(List()->columnWidth(kColAlert), 0) << size.width();
  }
}

// Every shown column holds its heading and its widest value whole: at the
// program's first size, at a narrow window and at one smaller than the
// screen's least room (which scrolls the screen instead of squeezing it).
// A value far down the list counts as much as one in view.
TEST_F(TransViewTest, EveryColumnShowsItsHeadingAndWidestValueWhole) {
  for (int i = 0; i < 60; ++i)
    Trade("AAA", TransActionBuy, 1, 10, "2009-06-0" + std::to_string(1 + i % 9) + " 10:00:00", 1);
  ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                   "('WIDESYMBOL', 'WIDESYMBOL', 0, 'long')"));
  TransRecord wide = qmtest::TradeRecord("WIDESYMBOL", TransActionBuy, 1234567, 9876.54321,
                                         "2009-12-30 10:00:00", 1);
  qmtest::StoreTrade(wide);
  Open();
  for (const QSize& size : {QSize(1280, 800), QSize(900, 600), QSize(500, 320)}) {
    m_frame->resize(size);
    Settle();
    const std::string where = std::to_string(size.width()) + "x" + std::to_string(size.height());
    ASSERT_GT(List()->GetCount(), 60) << where;
    shelltest::ExpectColumnsWhole(*List(), where);
    // The screen never has less than its least room; the window scrolls it.
    EXPECT_GE(m_view->width(), m_view->minimumSizeHint().width()) << where;
    EXPECT_GE(m_view->height(), m_view->minimumSizeHint().height()) << where;
    shelltest::ExpectNoOverlaps(*m_view, where);
    shelltest::SaveShot(*m_frame, "layout-transactions-" + where);
  }
}

// A long account name widens the account panel up to a quarter of the
// window and no further: past that the chooser cuts it with an ellipsis
// and shows it whole in its tooltip, and the Mode and View choosers keep
// their room left of the date range's label, at the first size and at a
// narrow one.
TEST_F(TransViewTest, ALongAccountNameIsCutBeforeItPushesTheChoosers) {
  const std::string name = "Harbor Securities Joint Tenancy with Rights of Survivorship 0042";
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(3, name));
  Open();
  for (const QSize& size : {QSize(770, 590), QSize(800, 420)}) {
    m_frame->resize(size);
    Settle();
    const std::string where = std::to_string(size.width()) + "x" + std::to_string(size.height());
    int item = -1;
    for (int i = 0; i < Accounts()->count(); ++i)
      if (Accounts()->itemText(i).toStdString() == name) item = i;
    ASSERT_GE(item, 0) << where;
    Accounts()->setCurrentIndex(item);
    Settle();
    EXPECT_LE(Accounts()->width(), std::max(110, m_view->width() / 4)) << where;
    EXPECT_EQ(Accounts()->toolTip().toStdString(), name) << where;
    const QWidget* rangeLabel = m_view->Control(1213);
    ASSERT_NE(rangeLabel, nullptr);
    for (int id : {CTransView::kModeChooser, CTransView::kViewChooser}) {
      const QWidget* chooser = m_view->Control(id);
      ASSERT_NE(chooser, nullptr);
      EXPECT_LT(chooser->geometry().right(), rangeLabel->geometry().left()) << where << " " << id;
      EXPECT_GE(chooser->width(), 100) << where << " " << id;
    }
    shelltest::SaveShot(*m_frame, "transactions-long-account-" + where);
    Accounts()->setCurrentIndex(0);
    Settle();
    EXPECT_TRUE(Accounts()->toolTip().isEmpty()) << "a name shown whole needs no tooltip";
  }
}

// The status bar counts the rows the list shows beside the client's total.
TEST_F(TransViewTest, TheStatusBarCountsTheRowsShown) {
  Open();
  EXPECT_EQ(m_view->StatusText(), "4 Transactions Total");
  const int main = Accounts()->findText("Main");
  ASSERT_GE(main, 0);
  Accounts()->setCurrentIndex(main);
  emit Accounts()->activated(main);
  Settle();
  ASSERT_EQ(Rows(), 3) << "the Main account's";
  EXPECT_EQ(m_view->StatusText(), "3 Transactions Shown of 4 Transactions Total");
}

TEST_F(TransViewTest, TypingInTheListChangesNothing) {
  Open();
  List()->setFocus();
  List()->SetCurSel(1);
  m_sent.clear();
  QTest::keyClicks(List(), "bzq 12");
  Settle();
  EXPECT_EQ(List()->GetCurSel(), 1);
  EXPECT_TRUE(m_sent.empty());
  EXPECT_EQ(Rows(), 4);
}

TEST_F(TransViewTest, DeleteOnTwoRowsAsksAndNoRemovesNothing) {
  Open();
  const int before = StoredTrades();
  List()->setFocus();
  QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualRect(List()->model()->index(0, 2)).center());
  QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    List()->visualRect(List()->model()->index(1, 2)).center());
  std::vector<int> selected;
  List()->GetSelection(selected);
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_TRUE(m_frame->UpdateCommand(CTransView::kCmdDelete).enabled);
  qmtest::Messages().Answer(platform::kIdNo);
  QTest::keyClick(List(), Qt::Key_Delete);
  Settle();
  ASSERT_FALSE(qmtest::Messages().Messages().empty());
  // The question names the two trades selected.
  const std::string question = qmtest::Messages().Messages().back().text;
  EXPECT_NE(question.find("remove these 2 transactions"), std::string::npos) << question;
  std::size_t named = 0;
  for (std::size_t at = question.find("Trans. ID "); at != std::string::npos; at = question.find("Trans. ID ", at + 1))
    ++named;
  EXPECT_EQ(named, 2u) << question;
  EXPECT_EQ(StoredTrades(), before);
  EXPECT_EQ(Rows(), 4);
}

TEST_F(TransViewTest, CommandsOfOtherScreensChooseTheirViews) {
  HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
  criteria.m_Symbol = "BB";
  ApplyAppCriteria(criteria);
  Open();
  ASSERT_TRUE(m_frame->RouteCommand(32877));
  Settle();
  EXPECT_EQ(m_view->Category(), kViewFind);
  EXPECT_EQ(Chooser(CTransView::kRangeChooser)->GetCurSel(), 1);
  EXPECT_EQ(Chooser(CTransView::kYearChooser)->GetCurSel(), 0);
  EXPECT_EQ(Chooser(CTransView::kPeriodChooser)->GetCurSel(), 0);
  EXPECT_TRUE(m_view->Control(CTransView::kFindNow)->isVisible());

  ASSERT_TRUE(m_frame->RouteCommand(32863));
  Settle();
  EXPECT_EQ(m_view->Mode(), kModeBySymbol);
  EXPECT_EQ(m_view->Category(), kViewPositions);
  ASSERT_GE(Securities()->GetCurSel(), 0);
  EXPECT_EQ(Securities()->GetText(Securities()->GetCurSel()), "BBB");

  // The menu's "all dates" command from another screen shows this one.
  m_frame->SwitchView(CMainFrame::kPerformance);
  Settle();
  ASSERT_TRUE(m_frame->UpdateCommand(CMainFrame::kCmdTransactionsAllDates).enabled);
  ASSERT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdTransactionsAllDates));
  Settle();
  EXPECT_EQ(m_frame->GetCurrentViewId(), CMainFrame::kTransactions);
  EXPECT_EQ(m_view->Mode(), 0);
  EXPECT_EQ(Chooser(CTransView::kYearChooser)->GetCurSel(), 0);
}

TEST_F(TransViewTest, AStockInBySymbolModeFallsBackFromExercised) {
  Open();
  Choose(CTransView::kViewChooser, 11);
  ASSERT_EQ(m_view->Category(), 11);
  Choose(CTransView::kModeChooser, kModeBySymbol);
  ASSERT_GT(Securities()->GetCount(), 0);
  Settle();
  EXPECT_EQ(m_view->Category(), kViewAll);
  EXPECT_TRUE(Chooser(CTransView::kViewChooser)->IsDisabled(11));
  EXPECT_FALSE(Chooser(CTransView::kViewChooser)->IsDisabled(16));
}

// Tab walks the screen in the reading order of its layout: the screen
// buttons, the account, Display Mode and View, the date range (From before
// To, or Year and Period), then the security-type box, the Find row, the
// list and its buttons; in every face of the screen. Each labelled field has
// an Alt letter of its own that takes the keyboard to it.
TEST_F(TransViewTest, TabWalksTheReadingOrderAndEachLabelledFieldHasItsLetter) {
  Open();
  struct Case {
    const char* face;
    int range;
    int mode;
    int view;
  };
  for (const Case& c : {Case{"year and period", 1, 0, kViewAll}, Case{"dates and Find", 0, 0, 4},
                        Case{"By Symbol", 0, kModeBySymbol, kViewAll}}) {
    Choose(CTransView::kRangeChooser, c.range);
    Choose(CTransView::kModeChooser, c.mode);
    Choose(CTransView::kViewChooser, c.view);
    const std::vector<QWidget*> expected = shelltest::ReadingOrder(m_view);
    ASSERT_GE(expected.size(), 12u) << c.face;
    // The five other screens' buttons, then the account.
    EXPECT_EQ(expected[5], Accounts()) << c.face;
    const std::vector<QWidget*> walked = shelltest::TabWalk(m_view, expected.front());
    EXPECT_EQ(walked, expected) << c.face << "\nwalked: " << shelltest::ControlNames(walked)
                                << "\nlayout: " << shelltest::ControlNames(expected);
    shelltest::ExpectEveryFieldLabelHasItsLetter(m_view, c.face);
  }
}

// A chooser with the focus takes the keys as a drop-down list does: typed
// digits choose the year, Down and Up step to the next and previous, and the
// list follows each choice.
TEST_F(TransViewTest, TheYearChooserTakesTypedDigitsAndArrows) {
  Open();
  Choose(CTransView::kRangeChooser, 1);
  GChooserButton* year = Chooser(CTransView::kYearChooser);
  Choose(CTransView::kYearChooser, 0);
  ASSERT_EQ(Rows(), 4);
  QApplication::setActiveWindow(m_frame.get());
  year->setFocus();
  struct Case {
    const char* typed;
    Qt::Key key;
    const char* shown;
    int rows;
  };
  // The years run from the first trade's, 2009, to this year, 2011.
  for (const Case& c : {Case{"2010", Qt::Key_unknown, "2010", 0}, Case{"", Qt::Key_Up, "2009", 4},
                        Case{"", Qt::Key_Down, "2010", 0}, Case{"2009", Qt::Key_unknown, "2009", 4},
                        Case{"a", Qt::Key_unknown, "All", 4}}) {
    if (*c.typed) QTest::keyClicks(year, QString::fromLatin1(c.typed));
    if (c.key != Qt::Key_unknown) QTest::keyClick(year, c.key);
    Settle();
    EXPECT_EQ(year->GetText(), c.shown) << c.typed;
    // Typed text is told once the typing pauses: the screen follows then.
    auto chosen = [] {
      const int year = GetQuillmarkApp()->GetCriteria().m_Year;
      return year <= 0 ? std::string("All") : std::to_string(year);
    };
    EXPECT_TRUE(qmtest::WaitUntil([&] { return chosen() == c.shown; })) << c.shown << ": " << chosen();
    EXPECT_TRUE(qmtest::WaitUntil([&] { return Rows() == c.rows; })) << c.shown << ": " << Rows();
  }
}

// A year typed into the closed Year chooser at a typist's pace (keys 150 ms
// apart, the screen's loop running between them) is one search: the screen
// is not told of the years passed on the way, and is told of the year typed
// once the typing pauses.
TEST_F(TransViewTest, AYearTypedAtATypistsPaceReloadsTheScreenOnceForThatYear) {
  Open();
  Choose(CTransView::kRangeChooser, 1);
  GChooserButton* year = Chooser(CTransView::kYearChooser);
  Choose(CTransView::kYearChooser, 0);
  QApplication::setActiveWindow(m_frame.get());
  year->setFocus();
  const int before = GetQuillmarkApp()->GetCriteria().m_Year;
  std::vector<int> years;
  std::uint64_t stamp = 700000;
  for (const QChar c : QStringLiteral("2010")) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, int(c.unicode()), Qt::NoModifier, QString(c));
      event.setTimestamp(stamp);
      QApplication::sendEvent(year, &event);
    }
    QCoreApplication::processEvents();
    years.push_back(GetQuillmarkApp()->GetCriteria().m_Year);
    stamp += 150;
  }
  EXPECT_EQ(year->GetText(), "2010");
  // Nothing told while typing ("2" alone would have been 2009).
  EXPECT_EQ(years, std::vector<int>(4, before));
  EXPECT_TRUE(qmtest::WaitUntil([] { return GetQuillmarkApp()->GetCriteria().m_Year == 2010; }));
  EXPECT_TRUE(qmtest::WaitUntil([&] { return Rows() == 0; }));
}

// A date typed into From or To is taken, and the first Tab after it goes on
// to the next field, as it does without typing.
TEST_F(TransViewTest, TheFirstTabAfterATypedDateLeavesTheField) {
  Open();
  Choose(CTransView::kRangeChooser, 0);
  QApplication::setActiveWindow(m_frame.get());
  struct Case {
    int field;
    const char* typed;
    int next;
    QDate taken;
  };
  for (const Case& c : {Case{CTransView::kFromDate, "02/01/2009", CTransView::kToDate, QDate(2009, 2, 1)},
                        Case{CTransView::kToDate, "3/3/2009", CTransView::kList, QDate(2009, 3, 3)},
                        Case{CTransView::kFromDate, "1/5/2009", CTransView::kToDate, QDate(2009, 1, 5)}}) {
    GDateCell* cell = Date(c.field);
    cell->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(qmtest::WaitUntil([&] { return cell->hasFocus(); })) << c.typed;
    for (const char* k = c.typed; *k; ++k) QTest::keyClick(QApplication::focusWidget(), *k);
    Settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    Settle();
    EXPECT_FALSE(cell->hasFocus()) << c.typed;
    EXPECT_EQ(shelltest::ControlOf(m_view, QApplication::focusWidget()), m_view->Control(c.next))
        << c.typed << ": " << shelltest::ControlName(QApplication::focusWidget());
    EXPECT_EQ(cell->date(), c.taken) << c.typed;
  }
}

// The program's progress window, with the end of each job held until a
// condition holds (read on the job's worker): keys are typed while the job's
// window shows.
class HeldProgressWindow : public platform::ProgressWindow {
 public:
  explicit HeldProgressWindow(CProgressDialog& dialog) : m_dialog(dialog) {}
  std::function<bool()> holdUntil;
  std::atomic<int> jobs{0};

  void Begin(const std::string& caption) override {
    ++jobs;
    m_dialog.Begin(caption);
  }
  void SetStatusText(const std::string& text) override { m_dialog.SetStatusText(text); }
  void SetPercent(int percent) override { m_dialog.SetPercent(percent); }
  void RunModal() override { m_dialog.RunModal(); }
  void End() override {
    // A generous bound, so that a test whose keys never come fails rather
    // than hangs.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (holdUntil && !holdUntil() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    m_dialog.End();
  }
  void OfferCancel() override { m_dialog.OfferCancel(); }
  void RequestCancel() override { m_dialog.RequestCancel(); }
  bool CancelRequested() const override { return m_dialog.CancelRequested(); }
  std::string WhyNotModalHere() const override { return m_dialog.WhyNotModalHere(); }

 private:
  CProgressDialog& m_dialog;
};

// A From date typed, Tab, and a To date typed right after, at a typist's
// 40 ms a key: the From date's change reloads the list behind the progress
// window, and the Tab and the first keys of the To date are typed while it
// shows. After the job the window manager gives the main window the keyboard
// back only after a key typed at it. Every key arrives: both dates are taken
// whole, nothing is refused, the focus is in To.
TEST_F(TransViewTest, ADateTypedWithTabAndTheNextDateTypedAtATypistsPaceArriveWhole) {
  Open();
  Choose(CTransView::kRangeChooser, 0);
  CProgressDialog progress;
  HeldProgressWindow held(progress);
  platform::WorkerProgressRunner runner(&held);
  platform::SetProgressRunner(&runner);
  struct Cleanup {
    ~Cleanup() { platform::SetProgressRunner(nullptr); }
  } cleanup;
  GDateCell* from = Date(CTransView::kFromDate);
  GDateCell* to = Date(CTransView::kToDate);
  QApplication::setActiveWindow(m_frame.get());
  from->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(qmtest::WaitUntil([&] { return from->hasFocus(); }));
  qmtest::Messages().Clear();

  const QString typed = QStringLiteral("02/01/2009\t08/31/2010");
  qmtest::Typist typist(m_frame.get(), 40);
  // The From date's job lasts until the Tab and "08/" have been typed.
  held.holdUntil = [&typist] { return typist.Typed() >= 14; };
  typist.afterKey = [this] {
    if (!QApplication::activeModalWidget() && QApplication::activeWindow() != m_frame.get())
      m_frame->activateWindow();
  };
  typist.Type(typed);
  EXPECT_TRUE(qmtest::WaitUntil([&] {
    return typist.Done() && !platform::IsJobRunning() && !progress.HoldsTypedKeys() && to->date() == QDate(2010, 8, 31);
  })) << "To shows \"" << to->findChild<QLineEdit*>()->text().toStdString() << "\"";
  EXPECT_EQ(held.jobs.load(), 2) << "the From and To dates reload the list once each";
  EXPECT_EQ(from->date(), QDate(2009, 2, 1));
  EXPECT_EQ(to->findChild<QLineEdit*>()->text().toStdString(), "08/31/2010");
  EXPECT_EQ(m_frame->focusWidget(), to);
  EXPECT_TRUE(qmtest::Messages().Messages().empty()) << qmtest::Messages().Messages().front().text;
  const HReportCriteria& criteria = GetQuillmarkApp()->GetCriteria();
  EXPECT_EQ(criteria.m_From.GetMonth(), 2);
  EXPECT_EQ(criteria.m_To.GetYear(), 2010);
}

}  // namespace
