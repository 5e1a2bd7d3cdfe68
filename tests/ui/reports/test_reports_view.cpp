// The Reports screen's window in the main window over the embedded database:
// trades stored and regrouped with wash sales on, the clock pinned, the
// choices made through the controls and the commands through the frame, and
// the reports printed into PDF files read back with pdftotext.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QTest>
#include <QHeaderView>
#include <QLabel>
#include <QPaintEvent>
#include <QRegion>
#include <QRegularExpression>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QStatusBar>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "import/wizard/WizardPage.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "model/tax/HGroupManager.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "screens/PageRegistry.h"
#include "screens/accounts/HPrintLabelsDialog.h"
#include "screens/framework/ControlIds.h"
#include "screens/framework/ReportCriteria.h"
#include "screens/reports/HReportsScreen.h"
#include "screens/reports/ReportsViewRules.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/shell/ScreenWindowTestSupport.h"
#include "ui/controls/ColourStatics.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GChoiceComboBox.h"
#include "ui/controls/GChooserButton.h"
#include "ui/controls/GDataListCtrl.h"
#include "ui/controls/GDateCell.h"
#include "ui/dialogs/PrintSupport.h"
#include "ui/reports/CReportsView.h"
#include "ui/shell/frame/CAcctsView.h"
#include "ui/shell/frame/CPropDlg.h"
#include "ui/shell/frame/FileCommands.h"
#include "ui/shell/frame/PreferencePageForms.h"
#include "ui/shell/frame/PreferencesMenu.h"

namespace {

using platform::COleDateTime;

using shelltest::LandscapePdf;

std::string PdfText(const std::string& path) { return shelltest::RunPdfTool("pdftotext", path); }

class ReportsViewTest : public shelltest::ScreenWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartWindowTest(true));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                             "('AAA', 'AAA', 0, 'alpha'), ('BBB', 'BBB', 0, 'beta')"));
    // AAA: a loss washed by the purchase three weeks later; BBB a plain gain.
    Trade("AAA", TransActionBuy, 100, 10, "2003-01-10 10:00:00");
    Trade("AAA", TransActionSale, 100, 8, "2003-03-03 10:00:00");
    Trade("AAA", TransActionBuy, 100, 9, "2003-03-24 10:00:00");
    Trade("AAA", TransActionSale, 100, 12, "2003-08-01 10:00:00");
    Trade("BBB", TransActionBuy, 50, 20, "2003-02-03 10:00:00");
    Trade("BBB", TransActionSale, 50, 25, "2003-09-02 10:00:00");
    CClientPreferences* prefs = HSession::Instance()->GetPreferences();
    ASSERT_NE(prefs, nullptr);
    prefs->SetString(ClientPrefWashSale, "true");
    prefs->SetString(ClientPrefDateAcquire, "false");
    ASSERT_TRUE(prefs->Save());
    ApplyDateRange(COleDateTime(2003, 1, 1, 0, 0, 0), COleDateTime(2003, 12, 31, 0, 0, 0));
    m_folder = qmtest::MakeTempFolder("reports_view");
    m_printer.setOutputFormat(QPrinter::PdfFormat);
    m_printer.setResolution(300);
    m_printer.setPageOrientation(QPageLayout::Portrait);
    qmui::SetAppPrinter(&m_printer);
    SetWizardPageHost(&m_pages);
    m_pages.play = [this](WizardPageModel& page) {
      auto* labels = dynamic_cast<HPrintLabelsDialog*>(&page);
      if (!labels) return kAnswerCancel;
      m_labelAccounts.push_back(labels->Account());
      m_labelBrokers.push_back(labels->Broker());
      m_labelRestricted.push_back(labels->IsRestricted());
      if (!m_acceptLabels) return kAnswerCancel;
      labels->SetFootNote("Prepared for the review");
      labels->OnContinue();
      return kAnswerOk;
    };
  }

  static void Trade(const std::string& symbol, int action, double qty, double price, const std::string& when) {
    TransRecord rec = qmtest::TradeRecord(symbol, action, qty, price, when, 1);
    qmtest::StoreTrade(rec);
  }

  void Open(bool withAccounts = false) {
    ASSERT_TRUE(StartEngine());
    m_view = OpenWindow<CReportsView>(
        CMainFrame::kReports, QSize(1100, 760),
        [this](CReportsView& view) {
          view.SetMessageObserver([this](int code, std::intptr_t arg) { m_sent.emplace_back(code, arg); });
          view.PrintFlow().SetPrintAsker([this](QPrinter&, int count, QWidget*) {
            ++m_asked;
            m_pageCount = count;
            return true;
          });
        },
        [withAccounts](CMainFrame& frame) {
          if (withAccounts) CAcctsView::Register(frame);
        });
    ASSERT_NE(m_view, nullptr);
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
  void SetDates(const COleDateTime& from, const COleDateTime& to) {
    m_view->FromDate()->SetTime(from);
    m_view->OnFromDateChange();
    m_view->ToDate()->SetTime(to);
    m_view->OnToDateChange();
    Settle();
  }
  std::vector<std::string> ListColumn(int listId, int cell) const {
    std::vector<std::string> out;
    GDataListCtrl* list = m_view->List(listId);
    HRow row;
    for (int i = 0; i < list->GetCount(); ++i)
      if (list->GetRow(i, row) >= 0 && row.size() > static_cast<size_t>(cell)) out.push_back(row[cell]);
    return out;
  }
  std::string PaneText(int pane) {
    CommandState state;
    m_view->OnUpdateCommand(pane, state);
    return state.text;
  }
  int Sent(int code) const {
    return static_cast<int>(std::count_if(m_sent.begin(), m_sent.end(), [code](auto& s) { return s.first == code; }));
  }
  int LandscapeMessages() const {
    int count = 0;
    for (const auto& shown : qmtest::Messages().Messages())
      count += shown.text == reportsview::kLandscapeMessage;
    return count;
  }
  void PrintInto(const std::string& name) {
    m_path = m_folder + "/" + name;
    m_printer.setOutputFileName(QString::fromStdString(m_path));
    m_sent.clear();
    qmtest::Messages().Clear();
  }

  CReportsView* m_view = nullptr;
  shelltest::ScriptedPages m_pages;
  QPrinter m_printer{QPrinter::HighResolution};
  std::string m_folder, m_path;
  std::vector<std::pair<int, std::intptr_t>> m_sent;
  std::vector<std::string> m_labelAccounts, m_labelBrokers;
  std::vector<bool> m_labelRestricted;
  int m_asked = 0, m_pageCount = 0;
  bool m_acceptLabels = true;
};

TEST_F(ReportsViewTest, ScheduleDShowsTheRegroupedPairsWithTheStandardReportState) {
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(m_view->Kind(), 0);
  EXPECT_TRUE(m_view->List(1075)->isVisible());
  EXPECT_FALSE(m_view->List(1347)->isVisible());
  EXPECT_GT(m_view->List(1075)->GetCount(), 0);
  EXPECT_EQ(m_view->StandardText(), "Standard Report");
  EXPECT_EQ(m_view->ExplanationText(), "");
  EXPECT_EQ(PaneText(CMainFrame::kPaneWashSale), "Wash Sale Adjust: ON");
  EXPECT_EQ(PaneText(CMainFrame::kPaneDatePrefs), "Date Preferences: ON");

  // A range longer than a year.
  SetDates(COleDateTime(2003, 1, 1, 0, 0, 0), COleDateTime(2004, 1, 1, 0, 0, 0));
  EXPECT_EQ(m_view->CalendarSpan(), 1);
  EXPECT_EQ(m_view->ExplanationText(), "Not 365 days");
  EXPECT_EQ(m_view->StandardText(), "");
  // Form 4797 and 6781 have no wash-sale state.
  Choose(ctl::kViewChooser, 3);
  EXPECT_EQ(PaneText(CMainFrame::kPaneWashSale), "");
  EXPECT_EQ(m_view->ExplanationText(), "Not 365 days");
  Choose(ctl::kViewChooser, 4);
  EXPECT_TRUE(m_view->List(1367)->isVisible());
  EXPECT_FALSE(m_view->List(1075)->isVisible());
}

// The parts of a screen that the paint events of it and its children cover,
// in the screen's coordinates.
class PaintedParts : public QObject {
 public:
  explicit PaintedParts(QWidget* screen) : m_screen(screen) {
    m_screen->installEventFilter(this);
    for (QWidget* child : m_screen->findChildren<QWidget*>()) child->installEventFilter(this);
  }
  ~PaintedParts() override {
    m_screen->removeEventFilter(this);
    for (QWidget* child : m_screen->findChildren<QWidget*>()) child->removeEventFilter(this);
  }
  QRegion painted;
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Paint && widget)
      painted += static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(m_screen, QPoint(0, 0)));
    return false;
  }

 private:
  QWidget* m_screen;
};

// A change of view paints the whole screen again: nothing of the view before
// (the Wash Sale Event Summary's totals under the header) stays drawn.
TEST_F(ReportsViewTest, AChangeOfViewPaintsTheWholeScreen) {
  Open();
  for (int before : {static_cast<int>(ReportsViewTypeWashSales), 0}) {
    SCOPED_TRACE(before);
    Choose(ctl::kViewChooser, before);
    PaintedParts parts(m_view);
    Choose(ctl::kViewChooser, before == 0 ? 6 : 0);
    // The screen's own painting reaches everywhere its shown controls do not
    // cover (they draw themselves).
    QRegion own(m_view->rect());
    for (QWidget* child : m_view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (child->isVisible()) own -= child->geometry();
    const QRegion left = own - parts.painted;
    EXPECT_TRUE(left.isEmpty()) << "left unpainted from y " << left.boundingRect().y() << " to "
                                << left.boundingRect().bottom();
  }
}

TEST_F(ReportsViewTest, BySymbolListsOnlyTheChosenSymbolsPairs) {
  HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
  criteria.m_Symbol = "BBB";
  ApplyAppCriteria(criteria);
  ASSERT_NO_FATAL_FAILURE(Open());
  ChooseAccount("Main");
  Choose(ctl::kModeChooser, 11);
  EXPECT_EQ(GetQuillmarkApp()->selectedSymbol, "BBB");
  EXPECT_EQ(GetQuillmarkApp()->selectedAccountId, "1");
  EXPECT_EQ(m_view->ExplanationText(), "Mode = By Symbol (BBB)");
  std::vector<std::string> described = ListColumn(1075, 1);
  for (const std::string& d : ListColumn(1076, 1)) described.push_back(d);
  ASSERT_FALSE(described.empty());
  for (const std::string& d : described) EXPECT_NE(d.find("BBB"), std::string::npos) << d;
  SetDates(COleDateTime(2003, 1, 1, 0, 0, 0), COleDateTime(2003, 6, 30, 0, 0, 0));
  EXPECT_EQ(m_view->ExplanationText(), "Mode = By Symbol (BBB) & Not 365 days");
}

// With no symbol chosen on any screen the screen, which has no list of its
// own to choose one from, shows the report of every symbol rather than one
// of nothing, and says so; chosen there or carried from another screen.
TEST_F(ReportsViewTest, BySymbolWithoutASymbolShowsEverySymbol) {
  HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
  criteria.m_Symbol.clear();
  criteria.m_Mode = 11;
  ApplyAppCriteria(criteria);
  ASSERT_NO_FATAL_FAILURE(Open());
  ChooseAccount("Main");
  for (const char* how : {"carried", "chosen here"}) {
    SCOPED_TRACE(how);
    if (std::string(how) == "chosen here") Choose(ctl::kModeChooser, 11);
    EXPECT_EQ(m_view->Mode(), 0);
    EXPECT_EQ(Chooser(ctl::kModeChooser)->GetCurSel(), 0);
    EXPECT_EQ(m_view->ExplanationText().find("By Symbol"), std::string::npos) << m_view->ExplanationText();
    // Both symbols' sales.
    std::string described;
    for (int list : {1075, 1076})
      for (const std::string& d : ListColumn(list, 1)) described += d + ";";
    EXPECT_NE(described.find("AAA"), std::string::npos) << described;
    EXPECT_NE(described.find("BBB"), std::string::npos) << described;
  }
}

TEST_F(ReportsViewTest, PostMay5ColumnsFollowTheRangesEnd) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const struct {
    COleDateTime to;
    bool shown;
  } cases[] = {{COleDateTime(2003, 5, 6, 0, 0, 0), true},
               {COleDateTime(2003, 12, 31, 0, 0, 0), true},
               {COleDateTime(2003, 5, 5, 0, 0, 0), false},
               {COleDateTime(2004, 1, 1, 0, 0, 0), false}};
  for (const auto& c : cases) {
    SetDates(COleDateTime(2003, 1, 1, 0, 0, 0), c.to);
    SCOPED_TRACE(c.to.GetMonth());
    EXPECT_EQ(m_view->PostMay5(), c.shown);
    QHeaderView* header = m_view->List(1075)->horizontalHeader();
    EXPECT_EQ(header->sectionSize(7) > 0, c.shown);
    EXPECT_EQ(m_view->Control(1101)->isVisible(), c.shown);
    // The columns fill the list: "Gain/(Loss)" takes the hidden column's width.
    int sum = 0;
    for (int col = 0; col < header->count(); ++col) sum += header->sectionSize(col);
    EXPECT_EQ(sum, m_view->List(1075)->viewport()->width() - 1);
  }
}

TEST_F(ReportsViewTest, ListsAndTotalsLieByTheLayoutAndFollowTheScroll) {
  ASSERT_NO_FATAL_FAILURE(Open());
  m_frame->resize(QSize(1100, 530 + (m_frame->height() - m_view->height())));
  Settle();
  ASSERT_EQ(m_view->height(), 530);
  const struct {
    int id, top, bottom;
  } parts[] = {{1075, 135, 299}, {1076, 345, 409}, {1077, 455, 519}};
  for (const auto& p : parts) {
    const QRect r = m_view->List(p.id)->geometry();
    EXPECT_EQ(r.top(), p.top) << p.id;
    EXPECT_EQ(r.top() + r.height(), p.bottom) << p.id;
  }
  QWidget* sells = m_view->Control(1096);
  EXPECT_EQ(sells->y(), 121);
  // The last column made wide enough to scroll, then a 50-pixel scroll.
  GDataListCtrl* part1 = m_view->List(1075);
  part1->setColumnWidth(6, part1->columnWidth(6) + 300);
  Settle();
  const int before = sells->x();
  part1->horizontalScrollBar()->setValue(50);
  Settle();
  EXPECT_EQ(sells->x(), before - 50);
  // Scrolled far enough, the first total reaches the view's edge and stays.
  part1->horizontalScrollBar()->setValue(part1->horizontalScrollBar()->maximum());
  Settle();
  EXPECT_GE(sells->x(), 0);
  EXPECT_LE(sells->x() + sells->width(), m_view->width() - 10);
}

// The caption frames over the report lists ("Part I Short-Term
// Gains/(Losses)" and the others) hold their captions whole inside their
// border, in every report kind, at the program's size and at a window
// smaller than the screen's least room: each is as tall as its bold caption
// with the border and as wide as its text, and runs over no list, total or
// other caption of its panel. The Display Mode and Display View choosers
// keep room for their widest choice there too.
TEST_F(ReportsViewTest, CaptionFramesHoldTheirCaptionsWholeAtEverySize) {
  ASSERT_NO_FATAL_FAILURE(Open());
  for (const QSize& size : {QSize(1100, 760), QSize(500, 320)}) {
    m_frame->resize(size);
    Settle();
    for (int kind = 0; kind < reportsview::kKindCount; ++kind) {
      Choose(ctl::kViewChooser, kind);
      ASSERT_EQ(m_view->Kind(), kind);
      const std::string where = std::to_string(size.width()) + "x" + std::to_string(size.height()) + " kind " +
                                std::to_string(kind);
      const reportsview::Panel& panel = reportsview::PanelOf(kind);
      std::vector<std::pair<const QWidget*, int>> others;
      for (int id : panel.lists) others.emplace_back(m_view->List(id), id);
      for (int id : panel.texts)
        if (m_view->Control(id)->isVisibleTo(m_view) && m_view->Control(id)->width() > 0)
          others.emplace_back(m_view->Control(id), id);
      for (int id : panel.frames) {
        auto* frame = dynamic_cast<GBitmapFrame*>(m_view->Control(id));
        ASSERT_NE(frame, nullptr) << id;
        ASSERT_TRUE(frame->isVisibleTo(m_view)) << where << " frame " << id;
        QFont bold = frame->font();
        bold.setWeight(QFont::Bold);
        const QFontMetrics metrics(bold);
        const std::string name = where + " \"" + frame->Caption().toStdString() + "\"";
        EXPECT_GE(frame->height(), metrics.height() + GBitmapFrame::kTop + GBitmapFrame::kBottom) << name;
        EXPECT_GE(frame->width(),
                  metrics.horizontalAdvance(frame->Caption()) + GBitmapFrame::kLeft + GBitmapFrame::kRight)
            << name;
        for (const auto& [other, otherId] : others)
          EXPECT_FALSE(frame->geometry().intersects(other->geometry())) << name << " runs over " << otherId;
        others.emplace_back(frame, id);
      }
      // Every column shows its heading and its values whole.
      for (int id : panel.lists) shelltest::ExpectColumnsWhole(*m_view->List(id), where);
      // Every label shown holds its text on its line.
      for (QLabel* label : m_view->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(m_view) || label->width() == 0 || label->wordWrap() || label->text().isEmpty())
          continue;
        // The text as shown: a label of a field draws its Alt letter
        // underlined, without the "&" that marks it.
        QString shown = label->text();
        if (label->buddy()) shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(shown))
            << where << " \"" << label->text().toStdString() << "\"";
      }
      // The choosers show their widest choice; nothing runs over another.
      for (int id : {ctl::kModeChooser, ctl::kViewChooser})
        EXPECT_GE(Chooser(id)->width(), Chooser(id)->sizeHint().width()) << where << " chooser " << id;
      shelltest::ExpectNoOverlaps(*m_view, where);
      shelltest::SaveShot(*m_frame, "layout-reports-" + std::to_string(size.width()) + "-kind" + std::to_string(kind));
    }
  }
}

TEST_F(ReportsViewTest, CommandsAndTheAccountsLinksPickTheReport) {
  ASSERT_NO_FATAL_FAILURE(Open(true));
  m_frame->SwitchView(CMainFrame::kAccounts);
  Settle();
  auto* accounts = dynamic_cast<CAcctsView*>(m_frame->GetView(CMainFrame::kAccounts));
  ASSERT_NE(accounts, nullptr);
  const int main = accounts->AccountBox()->findText("Main");
  ASSERT_GE(main, 0);
  accounts->AccountBox()->setCurrentIndex(main);
  accounts->AccountBox()->activated(main);
  Settle();
  const struct {
    int link, kind;
  } links[] = {{CAcctsView::kLinkScheduleD, 0}, {CAcctsView::kLinkAllGroups, 6}, {CAcctsView::kLinkWashSale, 5}};
  for (const auto& l : links) {
    m_frame->SwitchView(CMainFrame::kAccounts);
    Settle();
    accounts->Button(l.link)->click();
    Settle();
    EXPECT_EQ(m_frame->GetCurrentViewId(), CMainFrame::kReports) << l.link;
    EXPECT_EQ(m_view->Kind(), l.kind) << l.link;
  }
  // While the wash summary is disabled 32817 does nothing.
  Choose(ctl::kViewChooser, 0);
  Chooser(ctl::kViewChooser)->SetDisabledRows({5});
  EXPECT_TRUE(m_frame->RouteCommand(CReportsView::kCmdShowWashSales));
  Settle();
  EXPECT_EQ(m_view->Kind(), 0);
  // 32858 returns to the standard report.
  Choose(ctl::kModeChooser, 2);
  Choose(ctl::kViewChooser, 6);
  EXPECT_TRUE(m_frame->RouteCommand(CReportsView::kCmdStandardReportFromPrefs));
  Settle();
  EXPECT_EQ(m_view->Mode(), 0);
  EXPECT_EQ(m_view->Kind(), 0);

  // The account rows carry their selector into the shared criteria; a range
  // chosen here is the one every screen finds.
  ChooseAccount("All Taxable");
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_AccountId, "-2");
  SetDates(COleDateTime(2003, 2, 1, 0, 0, 0), COleDateTime(2003, 11, 30, 0, 0, 0));
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_From, COleDateTime(2003, 2, 1, 0, 0, 0));
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_To, COleDateTime(2003, 11, 30, 0, 0, 0));
  // A bad choice changes nothing.
  const HReportCriteria kept = GetQuillmarkApp()->GetCriteria();
  m_view->Accounts()->setCurrentIndex(-1);
  m_view->OnAccountChange();
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_AccountId, kept.m_AccountId);
}

TEST_F(ReportsViewTest, CheckClicksTurnTheGroupsCheckAndSurviveARegroup) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Choose(ctl::kViewChooser, 6);
  GDataListCtrl* groups = m_view->List(ctl::kGroupsList);
  ASSERT_GT(groups->GetCount(), 0);
  // Every group starts included.
  for (int i = 0; i < groups->GetCount(); ++i) EXPECT_TRUE(groups->GetCheck(i)) << i;
  // The BBB pair's row.
  int item = -1;
  HRow row;
  for (int i = 0; i < groups->GetCount() && item < 0; ++i)
    if (groups->GetRow(i, row) >= 0 && row[1].find("BBB") != std::string::npos) item = i;
  ASSERT_GE(item, 0);
  const QRect cell = groups->visualRect(groups->model()->index(item, 0));
  const int rowY = cell.center().y();
  const int inset = groups->viewport()->x();

  m_sent.clear();
  QTest::mouseClick(groups->viewport(), Qt::LeftButton, {}, QPoint(40 - inset, rowY));
  Settle();
  EXPECT_TRUE(groups->GetCheck(item));
  EXPECT_EQ(Sent(PageMsgCheck), 0);
  EXPECT_EQ(groups->GetCurSel(), item);
  // The chosen group's trades.
  EXPECT_GT(m_view->List(ctl::kGroupDetailsList)->GetCount(), 0);

  QTest::mouseClick(groups->viewport(), Qt::LeftButton, {}, QPoint(10 - inset, rowY));
  Settle();
  EXPECT_FALSE(groups->GetCheck(item));
  ASSERT_EQ(Sent(PageMsgCheck), 1);
  for (const auto& [code, arg] : m_sent)
    if (code == PageMsgCheck) EXPECT_EQ(arg, item);

  // Left out of Schedule D ...
  Choose(ctl::kViewChooser, 0);
  auto hasBBB = [this] {
    for (int id : {1075, 1076})
      for (const std::string& d : ListColumn(id, 1))
        if (d.find("BBB") != std::string::npos) return true;
    return false;
  };
  EXPECT_FALSE(hasBBB());
  // ... also after its symbol was regrouped, and shown unticked again.
  GetGroupManager()->ReloadAndRegroup();
  NotifyAllPages();
  m_frame->RefreshAllScreens();
  Settle();
  EXPECT_FALSE(hasBBB());
  Choose(ctl::kViewChooser, 6);
  bool found = false;
  for (int i = 0; i < groups->GetCount(); ++i)
    if (groups->GetRow(i, row) >= 0 && row[1].find("BBB") != std::string::npos) {
      found = true;
      EXPECT_FALSE(groups->GetCheck(i));
    }
  EXPECT_TRUE(found);
}

TEST_F(ReportsViewTest, WashSummaryAndGroupDetailsPrintLandscapeOnceAndEndPortrait) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const struct {
    int kind;
    const char* file;
    const char* title;
  } cases[] = {{5, "wash.pdf", "Wash Sale"}, {6, "groups.pdf", "AAA"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Choose(ctl::kViewChooser, c.kind);
    PrintInto(c.file);
    ASSERT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdPrint));
    EXPECT_EQ(LandscapeMessages(), 1);
    EXPECT_EQ(Sent(PageMsgPreparePrint), 1);
    EXPECT_TRUE(LandscapePdf(m_path));
    EXPECT_EQ(qmui::GetPrintOrientation(), 1);
    EXPECT_EQ(m_view->PrintModel(), nullptr);
    EXPECT_FALSE(m_view->PrintFlow().IsLandscapeSwitched());
    EXPECT_TRUE(m_labelRestricted.back());
    const std::string text = PdfText(m_path);
    EXPECT_NE(text.find(c.title), std::string::npos) << text;
    EXPECT_NE(text.find("Prepared for the review"), std::string::npos) << text;
  }
}

TEST_F(ReportsViewTest, ScheduleDPrintsAsThePrinterIsSetAndForm6781TurnsOnlyWithPostMay5) {
  ASSERT_NO_FATAL_FAILURE(Open());
  PrintInto("scheduled.pdf");
  ASSERT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdPrint));
  EXPECT_EQ(LandscapeMessages(), 0);
  EXPECT_FALSE(LandscapePdf(m_path));
  EXPECT_FALSE(m_labelRestricted.back());
  const std::string text = PdfText(m_path);
  EXPECT_NE(text.find("Schedule D"), std::string::npos) << text;
  EXPECT_NE(text.find("BBB"), std::string::npos) << text;
  // "All": several accounts and brokers.
  EXPECT_EQ(m_labelAccounts.back(), "Several");
  EXPECT_EQ(m_labelBrokers.back(), "Several");

  Choose(ctl::kViewChooser, 4);
  SetDates(COleDateTime(2003, 1, 1, 0, 0, 0), COleDateTime(2004, 1, 1, 0, 0, 0));
  ASSERT_FALSE(m_view->PostMay5());
  PrintInto("form6781.pdf");
  ASSERT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdPrint));
  EXPECT_EQ(LandscapeMessages(), 0);
  SetDates(COleDateTime(2003, 1, 1, 0, 0, 0), COleDateTime(2003, 12, 31, 0, 0, 0));
  ASSERT_TRUE(m_view->PostMay5());
  PrintInto("form6781-may5.pdf");
  ASSERT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdPrint));
  EXPECT_EQ(LandscapeMessages(), 1);
  EXPECT_TRUE(LandscapePdf(m_path));
  EXPECT_EQ(qmui::GetPrintOrientation(), 1);
}

TEST_F(ReportsViewTest, CancelledLabelsLeaveThePrinterAsItWas) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ChooseAccount("Main");
  Choose(ctl::kViewChooser, 5);
  m_acceptLabels = false;
  PrintInto("cancelled.pdf");
  m_frame->RouteCommand(CMainFrame::kCmdPrint);
  EXPECT_EQ(LandscapeMessages(), 1);
  EXPECT_EQ(m_asked, 0);
  EXPECT_EQ(qmui::GetPrintOrientation(), 1);
  EXPECT_FALSE(m_view->PrintFlow().IsLandscapeSwitched());
  EXPECT_EQ(m_view->PrintModel(), nullptr);
  EXPECT_EQ(m_labelAccounts.back(), "Main");
  // Schedule D "as the printer is set" then prints in portrait.
  m_acceptLabels = true;
  Choose(ctl::kViewChooser, 0);
  PrintInto("after.pdf");
  ASSERT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdPrint));
  EXPECT_FALSE(LandscapePdf(m_path));
}

TEST_F(ReportsViewTest, PrintFromThePreviewReusesItsLabelsWithoutASecondPrepare) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Choose(ctl::kViewChooser, 5);
  PrintInto("preview.pdf");
  m_view->PrintFlow().SetPreviewShown(shelltest::ChoosePreviewPrint);
  ASSERT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdPrintPreview));
  Settle();
  EXPECT_EQ(m_pages.shown, 1);
  EXPECT_EQ(Sent(PageMsgPreparePrint), 1);
  EXPECT_EQ(m_asked, 1);
  EXPECT_EQ(LandscapeMessages(), 1);
  EXPECT_TRUE(LandscapePdf(m_path));
  EXPECT_EQ(qmui::GetPrintOrientation(), 1);
  EXPECT_EQ(m_view->PrintModel(), nullptr);
  EXPECT_EQ(m_frame->GetPrintPreviewView(), nullptr);
  const std::string text = PdfText(m_path);
  EXPECT_NE(text.find("Prepared for the review"), std::string::npos) << text;
}

TEST_F(ReportsViewTest, PreferencesPickTheAcquiredColumnAndTheStandardReportCommandReturns) {
  ASSERT_NO_FATAL_FAILURE(Open());
  QHeaderView* header = m_view->List(1075)->horizontalHeader();
  EXPECT_EQ(header->sectionSize(1), 0);
  EXPECT_GT(header->sectionSize(2), 0);
  // The preferences sheet chose the acquired date.
  HSession::Instance()->GetPreferences()->SetString(ClientPrefDateAcquire, "true");
  m_view->ApplyAcquiredDateColumn();
  EXPECT_GT(header->sectionSize(1), 0);
  EXPECT_EQ(header->sectionSize(2), 0);
  m_view->OnActivateView(true);
  Settle();
  EXPECT_EQ(PaneText(CMainFrame::kPaneDatePrefs), "Date Preferences: OFF");
  // The report preferences changed: the model rebuilds its tables.
  m_sent.clear();
  m_view->UpdateReportPreferences();
  EXPECT_EQ(Sent(CReportsView::kMsgUpdateReportPref), 1);

  // File > Preview Standard Report from another choice: mode 0, kind 0.
  Choose(ctl::kModeChooser, 2);
  Choose(ctl::kViewChooser, 6);
  m_view->PrintFlow().SetPreviewShown([](QPrintPreviewDialog& dialog) { shelltest::WhenModal([&dialog](QWidget*) { dialog.reject(); }); });
  EXPECT_TRUE(m_frame->RouteCommand(CFileCommands::kCmdPreviewStandardReport));
  Settle();
  EXPECT_EQ(m_view->Mode(), 0);
  EXPECT_EQ(m_view->Kind(), 0);
  EXPECT_EQ(m_pages.shown, 1);
  // The preview's report stays laid out for a print from it.
  EXPECT_TRUE(m_view->PrintFlow().IsPrepared());
  EXPECT_EQ(qmui::GetPrintOrientation(), 1);
}

// Wash sales switched on the preferences sheet while the Reports screen is
// shown: the report, its status text and the status-bar panes say so at
// once, without another screen chosen in between.
TEST_F(ReportsViewTest, WashSalesSwitchedInThePreferencesShowAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Open());
  auto paneLabel = [this](int pane) {
    auto* label = m_frame->statusBar()->findChild<QLabel*>(QStringLiteral("Pane%1").arg(pane));
    return label ? label->text().toStdString() : std::string("<none>");
  };
  struct Case {
    int button;  // 1136 "Off", 1137 "On"
    const char* standard;
    const char* explanation;
    const char* pane;
    const char* datePane;
  } cases[] = {
      {1136, "", "Wash Sale is Off", "Wash Sale Adjust: OFF", ""},
      {1137, "Standard Report", "", "Wash Sale Adjust: ON", "Date Preferences: ON"},
  };
  for (const Case& c : cases) {
    prefsmenu::SetSheetObserver([&c](CPropDlg& sheet) {
      sheet.Tabs()->setCurrentWidget(sheet.WashPage());
      qobject_cast<QRadioButton*>(FindDialogControl(sheet.WashPage(), c.button))->click();
      sheet.accept();
    });
    m_sent.clear();
    prefsmenu::ShowPreferences(*m_frame, 1);
    prefsmenu::SetSheetObserver(nullptr);
    // No settling: what the sheet's follow-up did by itself.
    EXPECT_EQ(m_view->StandardText(), c.standard) << c.button;
    EXPECT_EQ(m_view->ExplanationText(), c.explanation) << c.button;
    EXPECT_EQ(PaneText(CMainFrame::kPaneWashSale), c.pane) << c.button;
    EXPECT_EQ(PaneText(CMainFrame::kPaneDatePrefs), c.datePane) << c.button;
    EXPECT_EQ(paneLabel(CMainFrame::kPaneWashSale), c.pane) << c.button;
    // The report was regrouped and built again, and no other screen was shown.
    EXPECT_EQ(m_frame->GetCurrentViewId(), CMainFrame::kReports);
    EXPECT_EQ(Sent(PageMsgActivatePage), 0) << c.button;
  }
}

TEST_F(ReportsViewTest, TypingReachesOnlyTheAccountBoxAndTheDates) {
  ASSERT_NO_FATAL_FAILURE(Open());
  QWidget* mode = m_view->Control(ctl::kModeChooser);
  const int before = Chooser(ctl::kModeChooser)->GetCurSel();
  QTest::keyClicks(mode, "x");
  EXPECT_EQ(Chooser(ctl::kModeChooser)->GetCurSel(), before);
  // Tooltips by control id.
  EXPECT_EQ(m_view->m_ToolTips.GetToolTipLine(1187), "List to Show Groups.");
  EXPECT_EQ(m_view->m_ToolTips.GetToolTipLine(1100), "Switches the view to the Reports screen.");
}

}  // namespace

namespace {

// By Symbol over a symbol the account reports on no tax form, printed with
// File > Print Schedule D before the Reports screen was ever shown: the
// screen model has no tax-form report to print.
class ReportsNotPrintableTest : public ReportsViewTest {
 protected:
  void SetUp() override {
    ReportsViewTest::SetUp();
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                             "('CCC', 'CCC', 13, 'conversion')"));
    HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
    criteria.m_Mode = 11;
    criteria.m_Symbol = "CCC";
    criteria.m_AccountId = "1";
    criteria.m_AccountName = "Main";
    ApplyAppCriteria(criteria);
    GetQuillmarkApp()->selectedSymbol = "CCC";
    GetQuillmarkApp()->selectedAccountId = "1";
  }
};

TEST_F(ReportsNotPrintableTest, TaxFormsRefuseWhileTheWashSummaryPrintsAndEndsPortrait) {
  ASSERT_TRUE(StartEngine());
  m_frame = std::make_unique<CMainFrame>(&m_settings);
  CReportsView::Register(*m_frame);
  CWelcomeView::Register(*m_frame);
  m_frame->SwitchView(CMainFrame::kReports);
  m_frame->SetStarted(true);
  m_frame->SwitchView(CMainFrame::kWelcome);
  m_frame->show();
  m_view = dynamic_cast<CReportsView*>(m_frame->GetView(CMainFrame::kReports));
  ASSERT_NE(m_view, nullptr);
  m_view->PrintFlow().SetPrintAsker([this](QPrinter&, int, QWidget*) {
    ++m_asked;
    return true;
  });
  Settle();
  ASSERT_FALSE(m_view->Model()->IsPrintable());
  for (int kind : {0, 1, 2, 3}) {
    SCOPED_TRACE(kind);
    Choose(ctl::kViewChooser, kind);
    PrintInto("refused.pdf");
    EXPECT_TRUE(m_frame->RouteCommand(CFileCommands::kCmdPrintScheduleD));
    ASSERT_FALSE(qmtest::Messages().Messages().empty());
    EXPECT_EQ(qmtest::Messages().Messages().back().text, reportsview::kNotPrintableMessage);
    EXPECT_EQ(m_pages.shown, 0);
    EXPECT_EQ(m_asked, 0);
  }
  Choose(ctl::kViewChooser, 5);
  PrintInto("wash.pdf");
  ASSERT_TRUE(m_frame->RouteCommand(CFileCommands::kCmdPrintScheduleD));
  EXPECT_EQ(LandscapeMessages(), 1);
  EXPECT_EQ(m_asked, 1);
  EXPECT_TRUE(LandscapePdf(m_path));
  EXPECT_EQ(qmui::GetPrintOrientation(), 1);
  EXPECT_EQ(m_view->PrintModel(), nullptr);
  EXPECT_FALSE(m_view->PrintFlow().IsLandscapeSwitched());
  EXPECT_EQ(m_frame->GetCurrentViewId(), CMainFrame::kWelcome);
}

}  // namespace

namespace {

// On Group Details, the groups list reached by Tab with no group chosen: the
// first Down chooses the first group (not the second), Tab goes on out of the
// list, and the list shows its focus mark while it has the keyboard.
TEST_F(ReportsViewTest, TheGroupsListTabbedIntoTakesItsFirstRowOnDownAndShowsItsFocus) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Choose(ctl::kViewChooser, 6);
  GDataListCtrl* groups = m_view->List(ctl::kGroupsList);
  ASSERT_GT(groups->GetCount(), 1);
  groups->ClearSelection();
  groups->selectionModel()->clear();
  QApplication::setActiveWindow(m_view->window());
  m_view->Control(1290)->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(qmtest::WaitUntil([&] { return m_view->Control(1290)->hasFocus(); }));
  const QImage unfocused = groups->grab().toImage();
  for (int press = 0; press < 60 && !groups->hasFocus(); ++press)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_TRUE(groups->hasFocus());
  EXPECT_EQ(groups->GetCurSel(), -1);
  EXPECT_NE(groups->grab().toImage(), unfocused);
  QTest::keyClick(groups, Qt::Key_Down);
  Settle();
  EXPECT_EQ(groups->GetCurSel(), 0);
  QTest::keyClick(groups, Qt::Key_Down);
  EXPECT_EQ(groups->GetCurSel(), 1);
  QTest::keyClick(groups, Qt::Key_Tab);
  EXPECT_FALSE(groups->hasFocus());
}

}  // namespace

namespace {

// Every control Tab stops at on Schedule D and Group Details shows that it
// has the keyboard (the lists among them): drawn with the focus it differs
// from itself drawn without. The screen's own button is no Tab stop.
TEST_F(ReportsViewTest, EveryTabStopShowsItsFocus) {
  ASSERT_NO_FATAL_FAILURE(Open());
  for (int view : {0, 6}) {
    Choose(ctl::kViewChooser, view);
    const std::vector<QWidget*> walked = shelltest::TabWalk(m_view, m_view->Control(1290));
    ASSERT_GE(walked.size(), 5u) << view;
    EXPECT_NE(walked.back(), walked[walked.size() - 2]) << view << ": " << shelltest::ControlNames(walked);
    EXPECT_EQ(std::find(walked.begin(), walked.end(), m_view->Control(1100)), walked.end()) << view;
    // Round from the last stop to the first, with no stop between them.
    EXPECT_EQ(shelltest::ControlOf(m_view, QApplication::focusWidget()), m_view->Control(1290))
        << view << ": " << shelltest::ControlName(QApplication::focusWidget());
    int lists = 0;
    for (size_t i = 0; i < walked.size(); ++i) {
      QWidget* control = walked[i];
      lists += dynamic_cast<GDataListCtrl*>(control) != nullptr;
      QWidget* other = walked[(i + 1) % walked.size()];
      other->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(qmtest::WaitUntil([&] { return !control->hasFocus() || control == other; }));
      const QImage without = control->grab().toImage();
      control->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(
          qmtest::WaitUntil([&] { return shelltest::ControlOf(m_view, QApplication::focusWidget()) == control; }));
      EXPECT_NE(control->grab().toImage(), without) << view << ": " << shelltest::ControlName(control);
      if (const char* shots = std::getenv("QM_FOCUS_SHOTS"))
        m_view->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/reports-%1-%2.png").arg(view).arg(i));
    }
    EXPECT_GE(lists, 1) << view;
  }
}

}  // namespace

namespace {

// In a window of 800 x 420, smaller than the screen, every chooser and date
// of the criteria panel and every column of the report's lists is reached
// by keys and then lies in view: each field by Tab and by its label's Alt
// letter, each column heading by the arrows in its list (moving the current
// cell along a list with rows, stepping the headings of an empty one). The
// window scrolls with the keyboard; pictures of it are saved.
TEST_F(ReportsViewTest, AtEightHundredByFourHundredTwentyEveryChooserAndColumnIsReachedByKeys) {
  ASSERT_NO_FATAL_FAILURE(Open());
  m_frame->resize(QSize(800, 420));
  Settle();
  auto* scroll = m_frame->findChild<QScrollArea*>(QStringLiteral("ScreenScroller"));
  ASSERT_NE(scroll, nullptr);
  ASSERT_GT(m_view->width(), scroll->viewport()->width()) << "the screen is wider than the window";
  QApplication::setActiveWindow(m_frame.get());
  // Where a rectangle of a widget lies in the window's view of the screen.
  const auto inView = [&](QWidget* widget, const QRect& rect) {
    return QRect(widget->mapTo(scroll->viewport(), rect.topLeft()), rect.size());
  };
  const QRect window = scroll->viewport()->rect();
  struct Case {
    const char* name;
    int kind;
    int rangeType;
    std::vector<std::pair<int, Qt::Key>> fields;
  };
  const std::vector<std::pair<int, Qt::Key>> common = {
      {ctl::kModeChooser, Qt::Key_M}, {ctl::kViewChooser, Qt::Key_W}, {ctl::kRangeTypeChooser, Qt::Key_D}};
  const Case cases[] = {{"schedule-d-dates", 0, 0, {{ctl::kFromDate, Qt::Key_R}, {ctl::kToDate, Qt::Key_O}}},
                        {"schedule-d-year", 0, 1, {{ctl::kYearChooser, Qt::Key_Y}, {ctl::kPeriodChooser, Qt::Key_P}}},
                        {"wash-sales", 5, 0, {{ctl::kFromDate, Qt::Key_R}, {ctl::kToDate, Qt::Key_O}}},
                        {"group-details", 6, 1, {{ctl::kYearChooser, Qt::Key_Y}, {ctl::kPeriodChooser, Qt::Key_P}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Choose(ctl::kViewChooser, c.kind);
    Choose(ctl::kRangeTypeChooser, c.rangeType);
    ASSERT_EQ(m_view->Kind(), c.kind);
    std::vector<std::pair<int, Qt::Key>> fields = common;
    fields.insert(fields.end(), c.fields.begin(), c.fields.end());
    // Each field by its letter, from the far side of the screen.
    for (const auto& [id, letter] : fields) {
      QWidget* field = m_view->Control(id);
      ASSERT_TRUE(field->isVisibleTo(m_view)) << id;
      m_view->Control(1290)->setFocus(Qt::TabFocusReason);
      scroll->horizontalScrollBar()->setValue(id == ctl::kModeChooser || id == ctl::kViewChooser
                                                  ? scroll->horizontalScrollBar()->maximum()
                                                  : 0);
      qmtest::PressMnemonic(m_view, letter);
      Settle();
      EXPECT_TRUE(field->hasFocus() || field->isAncestorOf(QApplication::focusWidget())) << id;
      EXPECT_TRUE(window.contains(inView(field, field->rect()))) << id << " not in view after its letter";
      if (id == ctl::kRangeTypeChooser) shelltest::SaveShot(*m_frame, std::string("reports-800x420-") + c.name);
    }
    // Each by Tab: every stop lies in view once it has the keyboard.
    const std::vector<QWidget*> walked = shelltest::TabWalk(m_view, m_view->Control(1290));
    for (const auto& [id, letter] : fields)
      EXPECT_NE(std::find(walked.begin(), walked.end(), m_view->Control(id)), walked.end()) << id << " not a Tab stop";
    m_view->Control(1290)->setFocus(Qt::TabFocusReason);
    for (size_t step = 1; step < walked.size(); ++step) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      Settle();
      QWidget* stop = shelltest::ControlOf(m_view, QApplication::focusWidget());
      ASSERT_NE(stop, nullptr);
      const QRect shown = inView(stop, stop->rect());
      // A list wider or taller than the window shows its top left part.
      EXPECT_TRUE(shown.width() > window.width() || shown.height() > window.height()
                      ? window.contains(shown.topLeft())
                      : window.contains(shown))
          << shelltest::ControlName(stop) << " not in view after Tab";
    }
    // Every column heading of every list by the arrows in its list.
    for (int id : reportsview::ListsOfKind(c.kind)) {
      GDataListCtrl* list = m_view->List(id);
      if (!list->isVisibleTo(m_view)) continue;
      QHeaderView* header = list->horizontalHeader();
      std::vector<int> unseen;
      for (int logical = 0; logical < header->count(); ++logical)
        if (!header->isSectionHidden(logical) && header->sectionSize(logical) > 0) unseen.push_back(logical);
      const auto look = [&] {
        Settle();
        for (auto it = unseen.begin(); it != unseen.end();) {
          const QRect section(header->sectionViewportPosition(*it), 0, header->sectionSize(*it), 1);
          const QRect shown = inView(header->viewport(), section);
          const bool whole = shown.left() >= 0 && shown.right() < window.width() && section.left() >= 0 &&
                             section.right() < header->viewport()->width();
          it = whole ? unseen.erase(it) : it + 1;
        }
      };
      list->setFocus(Qt::TabFocusReason);
      Settle();
      if (list->GetCount() > 0) QTest::keyClick(list, Qt::Key_Down);
      QTest::keyClick(list, Qt::Key_Home);
      look();
      for (int press = 0; press < header->count() + 2; ++press) {
        QTest::keyClick(list, Qt::Key_Right);
        look();
      }
      EXPECT_TRUE(unseen.empty()) << "list " << id << ": " << unseen.size() << " column(s) never in view, the first "
                                  << (unseen.empty() ? -1 : unseen.front());
      if (id == reportsview::ListsOfKind(c.kind).front())
        shelltest::SaveShot(*m_frame, std::string("reports-800x420-") + c.name + "-last-column");
    }
  }
  // The letters of the labelled fields, each its own.
  for (int rangeType : {0, 1}) {
    Choose(ctl::kViewChooser, 0);
    Choose(ctl::kRangeTypeChooser, rangeType);
    shelltest::ExpectEveryFieldLabelHasItsLetter(m_view, "range type " + std::to_string(rangeType));
  }
  // Reached by its letter, the Display Mode chooser takes the next mode
  // from the keys.
  Choose(ctl::kModeChooser, 0);
  qmtest::PressMnemonic(m_view, Qt::Key_M);
  ASSERT_TRUE(Chooser(ctl::kModeChooser)->hasFocus());
  QTest::keyClick(Chooser(ctl::kModeChooser), Qt::Key_Down);
  ASSERT_TRUE(qmtest::WaitUntil([&] { return m_view->Mode() == 1; }));
}

}  // namespace
