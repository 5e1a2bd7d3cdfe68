// The Reports screen's Schedule D list by keys in a window smaller than the
// screen (800 x 420): each Right brings the next column the user sees into
// the window, so Gain/(Loss) is reached in as many presses as columns lie
// before it, and Left brings each back, Description last; and at the
// default size the columns are laid out again after every reload, so the
// widest gain shows whole after a switch from an account whose report is
// empty and after leaving By Symbol. Pictures of the window are saved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "platform/Process.h"
#include "screens/framework/ControlIds.h"
#include "screens/framework/ReportCriteria.h"
#include "screens/reports/ReportsViewRules.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/StateGuard.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/shell/ScreenWindowTestSupport.h"
#include "ui/controls/GChoiceComboBox.h"
#include "ui/controls/GChooserButton.h"
#include "ui/controls/GDataListCtrl.h"
#include "ui/reports/CReportsView.h"

namespace {

using platform::COleDateTime;

// Set in the run under Xvfb: the folder its pictures go to.
const char* const kArrowShots = "QM_REPORTS_ARROWS_SHOTS";

// A picture of the window: what the display shows of it under Xvfb, the
// window drawn into a picture otherwise.
void Shot(QWidget& window, const std::string& name) {
  const char* folder = std::getenv(kArrowShots);
  if (!folder) {
    shelltest::SaveShot(window, name);
    return;
  }
  QApplication::processEvents();
  QPixmap shot;
  qmtest::WaitUntil([&] {
    shot = window.screen()->grabWindow(window.winId());
    return !shot.isNull() && shot.toImage().pixel(shot.width() / 2, 2) != 0u;
  });
  EXPECT_TRUE(shot.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"))) << name;
}

class ReportsArrows : public shelltest::ScreenWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartWindowTest(true));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Empty"));
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                             "('AAA', 'AAA', 0, 'alpha'), ('BBB', 'BBB', 0, 'beta')"));
    // A gain wide enough to need its column's room.
    Trade("AAA", TransActionBuy, 1000, 10, "2003-01-10 10:00:00");
    Trade("AAA", TransActionSale, 1000, 1147.4, "2003-03-03 10:00:00");
    // Sales enough for the list to scroll.
  for (int day = 1; day <= 28; ++day) {
    const std::string dd = (day < 10 ? "0" : "") + std::to_string(day);
    Trade("AAA", TransActionBuy, 10, 10, "2003-04-" + dd + " 10:00:00");
    Trade("AAA", TransActionSale, 10, 11, "2003-05-" + dd + " 10:00:00");
  }
  Trade("BBB", TransActionBuy, 50, 20, "2003-02-03 10:00:00");
    Trade("BBB", TransActionSale, 50, 25, "2003-09-02 10:00:00");
    CClientPreferences* prefs = HSession::Instance()->GetPreferences();
    ASSERT_NE(prefs, nullptr);
    prefs->SetString(ClientPrefDateAcquire, "false");
    ASSERT_TRUE(prefs->Save());
    ApplyDateRange(COleDateTime(2003, 1, 1, 0, 0, 0), COleDateTime(2003, 12, 31, 0, 0, 0));
  }
  static void Trade(const std::string& symbol, int action, double qty, double price, const std::string& when) {
    TransRecord rec = qmtest::TradeRecord(symbol, action, qty, price, when, 1);
    qmtest::StoreTrade(rec);
  }
  void Open(QSize size) {
    ASSERT_TRUE(StartEngine());
    m_view = OpenWindow<CReportsView>(CMainFrame::kReports, size);
    ASSERT_NE(m_view, nullptr);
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
  // The column of the heading; -1 when none.
  static int ColumnOf(GDataListCtrl* list, const char* heading) {
    QHeaderView* header = list->horizontalHeader();
    for (int c = 0; c < header->count(); ++c)
      if (list->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == QLatin1String(heading)) return c;
    return -1;
  }

  CReportsView* m_view = nullptr;
};

TEST_F(ReportsArrows, AtEightHundredByFourHundredTwentyEachArrowReachesTheNextColumnShown) {
  ASSERT_NO_FATAL_FAILURE(Open(QSize(1100, 760)));
  m_frame->resize(QSize(800, 420));
  Settle();
  auto* scroll = m_frame->findChild<QScrollArea*>(QStringLiteral("ScreenScroller"));
  ASSERT_NE(scroll, nullptr);
  ASSERT_GT(m_view->width(), scroll->viewport()->width()) << "the screen is wider than the window";
  QApplication::setActiveWindow(m_frame.get());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get(), qmtest::kStateGuardMs));
  GDataListCtrl* list = m_view->List(reportsview::ListsOfKind(0).front());
  ASSERT_NE(list, nullptr);
  ASSERT_GT(list->GetCount(), 0);
  QHeaderView* header = list->horizontalHeader();
  const int description = ColumnOf(list, "Description");
  const int gain = ColumnOf(list, "Gain/(Loss)");
  ASSERT_GE(description, 0);
  ASSERT_GE(gain, 0);
  // The columns the user sees, left to right, from Description to
  // Gain/(Loss).
  std::vector<int> shown;
  for (int visual = header->visualIndex(description); visual <= header->visualIndex(gain); ++visual) {
    const int logical = header->logicalIndex(visual);
    if (!header->isSectionHidden(logical) && header->sectionSize(logical) > 0) shown.push_back(logical);
  }
  ASSERT_GE(shown.size(), 3u);
  // The whole heading of the column lies in the window.
  const auto inWindow = [&](int column) {
    const QRect section(header->sectionViewportPosition(column), 0, header->sectionSize(column), header->height());
    const QRect there(header->viewport()->mapTo(scroll->viewport(), section.topLeft()), section.size());
    return scroll->viewport()->rect().contains(there);
  };
  list->setFocus(Qt::TabFocusReason);
  Settle();
  QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Home);
  Settle();
  EXPECT_EQ(list->currentIndex().column(), description);
  EXPECT_TRUE(inWindow(description));
  for (size_t press = 1; press < shown.size(); ++press) {
    QTest::keyClick(list, Qt::Key_Right);
    Settle();
    EXPECT_EQ(list->currentIndex().column(), shown[press]) << "Right, press " << press;
    EXPECT_TRUE(inWindow(shown[press])) << "Right, press " << press;
  }
  EXPECT_TRUE(inWindow(gain)) << "Gain/(Loss) not reached in " << shown.size() - 1 << " presses";
  Shot(*m_frame, "reports-800x420-arrows-gain");
  for (size_t press = shown.size() - 1; press-- > 0;) {
    QTest::keyClick(list, Qt::Key_Left);
    Settle();
    EXPECT_EQ(list->currentIndex().column(), shown[press]) << "Left, back to the column " << press;
    EXPECT_TRUE(inWindow(shown[press])) << "Left, back to the column " << press;
  }
  EXPECT_TRUE(inWindow(description)) << "Description not brought back";
  Shot(*m_frame, "reports-800x420-arrows-description");
}

TEST_F(ReportsArrows, AtTheDefaultSizeTheWidestGainShowsWholeAfterEveryReload) {
  // The screen opens on the account whose report is empty.
  HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
  criteria.m_AccountId = "2";
  criteria.m_AccountName = "Empty";
  ApplyAppCriteria(criteria);
  ASSERT_NO_FATAL_FAILURE(Open(QSize(1024, 819)));
  GDataListCtrl* list = m_view->List(reportsview::ListsOfKind(0).front());
  ASSERT_NE(list, nullptr);
  const int gain = ColumnOf(list, "Gain/(Loss)");
  ASSERT_GE(gain, 0);
  ASSERT_EQ(list->GetCount(), 0);
  // Gain/(Loss) wide enough for its values, and every column shown within
  // the list's rows as they show, none cut at the right.
  const auto whole = [&] {
    QHeaderView* header = list->horizontalHeader();
    int right = 0;
    for (int c = 0; c < header->count(); ++c)
      if (!header->isSectionHidden(c) && header->sectionSize(c) > 0)
        right = std::max(right, header->sectionViewportPosition(c) + header->sectionSize(c));
    return list->GetCount() > 0 && list->columnWidth(gain) >= list->WholeWidths()[static_cast<size_t>(gain)] &&
           header->sectionViewportPosition(gain) >= 0 && right <= list->viewport()->width();
  };
  // Then the account with trades.
  ChooseAccount("Main");
  EXPECT_TRUE(whole()) << "after an empty report: " << list->columnWidth(gain) << " of "
                       << list->WholeWidths()[static_cast<size_t>(gain)];
  // By Symbol on the symbol of small figures, then every symbol again.
  criteria = GetQuillmarkApp()->GetCriteria();
  criteria.m_Symbol = "BBB";
  ApplyAppCriteria(criteria);
  m_view->Chooser(ctl::kModeChooser)->SetCurSel(11);
  Settle();
  ASSERT_EQ(list->GetCount(), 1);
  m_view->Chooser(ctl::kModeChooser)->SetCurSel(0);
  Settle();
  ASSERT_GT(list->GetCount(), 2);
  EXPECT_TRUE(whole()) << "after By Symbol: " << list->columnWidth(gain) << " of "
                       << list->WholeWidths()[static_cast<size_t>(gain)];
  shelltest::SaveShot(*m_frame, "reports-default-after-by-symbol");
}

// On a real display (this program runs itself again under Xvfb): the
// arrows' walk at 800 x 420, its pictures left beside the test program.
TEST(ReportsArrowsOnScreen, UnderXvfbTheArrowsWalkTheColumnsAtEightHundredByFourHundredTwenty) {
  if (std::getenv(kArrowShots)) GTEST_SKIP() << "the inner run";
  const std::string xvfb = platform::FindProgram("xvfb-run");
  ASSERT_FALSE(xvfb.empty()) << "xvfb-run is not installed (tools/setup-debian.sh installs it)";
  const std::string folder = qmtest::MakeTempFolder("reportsarrowshots");
  platform::ProcessOptions options;
  options.extraEnvironment["QT_QPA_PLATFORM"] = "xcb";
  options.extraEnvironment[kArrowShots] = folder;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const int status = platform::RunProcess(
      {xvfb, "-a", "-s", "-screen 0 1440x900x24", self,
       "--gtest_filter=ReportsArrows.AtEightHundredByFourHundredTwentyEachArrowReachesTheNextColumnShown"},
      options);
  EXPECT_EQ(status, 0);
  const std::filesystem::path beside = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ui" / "reports";
  std::filesystem::create_directories(beside);
  for (const char* name : {"reports-800x420-arrows-gain.png", "reports-800x420-arrows-description.png"}) {
    const std::string shot = folder + "/" + name;
    EXPECT_FALSE(QImage(QString::fromStdString(shot)).isNull()) << name;
    std::error_code ec;
    const std::string part = (beside / ("." + std::string(name) + "." + std::to_string(getpid()))).string();
    std::filesystem::copy_file(shot, part, std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec) std::filesystem::rename(part, beside / name, ec);
    EXPECT_FALSE(ec) << name << ": " << ec.message();
  }
}

}  // namespace
