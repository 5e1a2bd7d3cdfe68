// The one refresh that follows a change of stored data: every open screen is
// refreshed once through the main window, whatever path the change took; no
// refresh path calls itself. While a job's progress dialog is open, change
// follow-ups and work handed to the window wait and run once after it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/EnumTypes.h"
#include "import/HTransImporter.h"
#include "ledgerbase/Database.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/TransRecord.h"
#include "platform/ProgressJob.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "screens/framework/HPage.h"
#include "screens/framework/UiThread.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "ui/shell/app/AppSettings.h"
#include "tests/ui/shell/ScreenWindowTestSupport.h"
#include "ui/controls/CProgressDialog.h"
#include "ui/controls/UiThread.h"
#include "ui/performance/CPerformanceView.h"
#include "ui/shell/frame/CAcctsView.h"
#include "ui/shell/frame/CMainFrame.h"

namespace {

// A page that counts the full refreshes asked of it.
class CountingPage : public HPage {
 public:
  CountingPage() : HPage(90, "Counting Page") {}
  void attach(IPageHost* host) override { m_host = host; }
  void requestRefreshAll() override {
    ++requests;
    HPage::requestRefreshAll();
  }
  void refresh() override {
    BeginRefresh();
    EndRefresh();
  }
  void refreshAll() override {
    BeginRefreshAll();
    refresh();
    EndRefreshAll();
  }
  int requests = 0;
};

// A screen window that counts its refreshes.
class CountingView : public QWidget, public ScreenView {
 public:
  explicit CountingView(QWidget* parent) : QWidget(parent) {}
  void RefreshScreen() override { ++refreshes; }
  int refreshes = 0;
};

class ScreenRefreshTest : public shelltest::ScreenWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartWindowTest(true));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                     "('AAA', 'AAA', 0, 'alpha')"));
    Trade(TransActionBuy, "2009-01-05 10:00:00");
  }
  void TearDown() override {
    RefreshScreensThrough(nullptr);
    SetChangeFollowUpPoster({});
    SetUiThreadPoster({});
    platform::SetKeptWorkPoster({});
    platform::SetProgressRunner(nullptr);
    m_runner.reset();
    m_progress.reset();
    m_page.reset();
    shelltest::ScreenWindowTest::TearDown();
  }

  static std::string Trade(int action, const std::string& when) {
    TransRecord rec = qmtest::TradeRecord("AAA", action, 100, 10, when, 1);
    return qmtest::StoreTrade(rec);
  }

  // The engine, and the main window with the Accounts, Performance and a
  // counting screen made, the Welcome screen shown, its refresh installed as
  // the shell installs it; then a counting page.
  void Open() {
    ASSERT_TRUE(StartEngine());
    RefreshScreensThrough(nullptr);
    OpenWindow<CPerformanceView>(CMainFrame::kPerformance, QSize(1000, 700), {}, [this](CMainFrame& frame) {
      RefreshScreensThrough(&frame);
      CAcctsView::Register(frame);
      frame.RegisterScreen(CMainFrame::kResearch, [this](QWidget* parent) { return m_view = new CountingView(parent); });
    });
    m_frame->SwitchView(CMainFrame::kAccounts);
    m_frame->SwitchView(CMainFrame::kResearch);
    m_frame->SwitchView(CMainFrame::kWelcome);
    ASSERT_NE(m_view, nullptr);
    m_page = std::make_unique<CountingPage>();
    Settle();
    m_view->refreshes = 0;
  }

  // The shell's progress dialog and posters.
  void InstallJobs() {
    m_progress = std::make_unique<CProgressDialog>();
    m_runner = std::make_unique<platform::WorkerProgressRunner>(m_progress.get());
    platform::SetProgressRunner(m_runner.get());
    platform::SetKeptWorkPoster([](std::function<void()> fn) { PostToUiThread(std::move(fn)); });
    SetUiThreadPoster([](std::function<void()> fn) { PostWhenNoJob(std::move(fn)); });
    SetChangeFollowUpPoster([](std::function<void()> fn) { PostWhenNoJob(std::move(fn)); });
  }

  CountingView* m_view = nullptr;
  std::unique_ptr<CountingPage> m_page;
  std::unique_ptr<CProgressDialog> m_progress;
  std::unique_ptr<platform::WorkerProgressRunner> m_runner;
};

TEST_F(ScreenRefreshTest, EveryChangeRefreshesEveryOpenScreenOnceThroughTheWindow) {
  Open();
  HPage* accounts = FindPage(PageIdAccounts);
  HPage* performance = FindPage(PageIdPerformance);
  ASSERT_NE(accounts, nullptr);
  ASSERT_NE(performance, nullptr);
  const struct {
    const char* path;
    std::function<void()> change;
  } cases[] = {
      {"a stored change", [] { NotifyStoredChange({"AAA"}); }},
      {"a bulk change", [] { DataChanged(true); }},
      {"an importer's notice", [] { HTransImporter::NotifyScreens(); }},
      {"a plain notice", [] { NotifyAllPages(); }},
  };
  for (const auto& c : cases) {
    m_view->refreshes = 0;
    m_page->requests = 0;
    c.change();
    Settle();
    EXPECT_EQ(m_view->refreshes, 1) << c.path;
    EXPECT_EQ(m_page->requests, 1) << c.path;
    // The hidden screens' models are due for their full refresh.
    EXPECT_TRUE(accounts->IsRefreshAllPending()) << c.path;
    EXPECT_TRUE(performance->IsRefreshAllPending()) << c.path;
  }
}

TEST_F(ScreenRefreshTest, AFollowUpAskedForDuringAJobRunsOnceAfterItsProgressDialogCloses) {
  Open();
  InstallJobs();
  HGroupManager* groups = GetGroupManager();
  ASSERT_NE(groups, nullptr);
  const int before = groups->RegroupsRun();
  bool handedOverRan = false;
  int handedOverAt = -1;
  const bool ok = platform::RunWithProgress("Importing", [&](const platform::ProgressReport&) {
    // As an import's option expiry does: trades change inside the job's
    // transaction and their symbol is announced.
    Database* db = Database::Instance();
    if (!db->BeginTransaction()) return false;
    Trade(TransActionSale, "2009-03-03 10:00:00");
    NotifyStoredChange({"AAA"});
    // A file handed to the window meanwhile.
    PostWhenNoJob([&] {
      handedOverRan = true;
      handedOverAt = groups->RegroupsRun();
    });
    // The dialog's loop has handled what was handed to the window so far
    // (the hand-over first: the calls run in order) before the job ends.
    std::atomic<bool> looked{false};
    PostToUiThread([&looked] { looked = true; });
    while (!looked.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return db->EndTransaction(1);
  });
  ASSERT_TRUE(ok);
  EXPECT_EQ(groups->RegroupsRun(), before) << "regrouped while the job ran";
  EXPECT_FALSE(handedOverRan);
  EXPECT_EQ(m_view->refreshes, 0);

  // The follow-up runs from the event loop once the dialog has closed.
  EXPECT_TRUE(QTest::qWaitFor([&] { return handedOverRan && m_view->refreshes >= 1; }, 120000));
  Settle();
  EXPECT_EQ(groups->RegroupsRun(), before + 1);
  EXPECT_TRUE(handedOverRan);
  EXPECT_EQ(handedOverAt, before + 1);
  EXPECT_EQ(m_view->refreshes, 1);
  // The sale is paired once the follow-up ran.
  EXPECT_EQ(groups->GetDirtySymbols().size(), 0u);
}

TEST(ScreenRefreshPaths, NotifyingBeforeAnyScreenExistsEndsAndNoHookCallsItself) {
  shelltest::EnsureWidgetsApplication();
  AppSettings settings;
  {
    CMainFrame frame(&settings);
    RefreshScreensThrough(&frame);
    NotifyAllPages();
    HTransImporter::NotifyScreens();
    QApplication::processEvents();
  }
  // The frame has gone: the hook calls nothing.
  NotifyAllPages();
  QApplication::processEvents();

  // A hook that comes back to the refresh is not entered again.
  int calls = 0;
  SetRefreshHooks({}, [&calls] {
    ++calls;
    NotifyAllPages();
    HTransImporter::NotifyScreens();
  });
  NotifyAllPages();
  EXPECT_EQ(calls, 1);
  SetRefreshHooks({}, {});
}

}  // namespace
