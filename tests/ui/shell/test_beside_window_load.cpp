// A load beside the shown window: it counts as a running job (work handed
// over meanwhile waits for its end), the screens take no input meanwhile,
// its follow-up runs once (also when a popup menu is kept open), and a
// caller that needs the data waits for it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ProgressJob.h"
#include "tests/ui/shell/ShellTestSupport.h"
#include "ui/shell/frame/BesideWindowLoad.h"

namespace {

class BesideWindowLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::EnsureWidgetsApplication();
    // As the program does: kept work runs from the event loop once the last
    // job has ended.
    platform::SetKeptWorkPoster([](std::function<void()> fn) {
      QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
    });
    m_window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(m_window.get());
    m_outside = new QLineEdit(m_window.get());
    m_screens = new QWidget(m_window.get());
    m_field = new QLineEdit(m_screens);
    layout->addWidget(m_outside);
    layout->addWidget(m_screens);
    m_window->show();
  }
  void TearDown() override {
    m_load.reset();
    platform::SetKeptWorkPoster({});
  }

  // A load that runs until the test lets it end.
  void Make(bool outcome) {
    m_load = std::make_unique<BesideWindowLoad>(
        m_screens, "Loading data",
        [this, outcome] {
          while (!m_release.load()) std::this_thread::yield();
          return outcome;
        },
        [this](bool ok) { m_order.push_back(ok ? "finished ok" : "finished failed"); });
  }
  // Runs the event loop until the load's follow-up has run, then what it
  // left queued.
  void EndLoad() {
    m_release = true;
    while (m_load->Loading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
  }

  std::unique_ptr<QWidget> m_window;
  QLineEdit* m_outside = nullptr;
  QWidget* m_screens = nullptr;
  QLineEdit* m_field = nullptr;
  std::unique_ptr<BesideWindowLoad> m_load;
  std::atomic<bool> m_release{false};
  std::vector<std::string> m_order;
};

TEST_F(BesideWindowLoadTest, WorkHandedOverWhileLoadingWaitsForTheFollowUp) {
  Make(true);
  m_load->Start();
  EXPECT_TRUE(m_load->Loading());
  EXPECT_TRUE(platform::IsJobRunning());
  platform::RunWhenNoJob([this] { m_order.push_back("kept"); });
  QCoreApplication::processEvents();
  EXPECT_TRUE(m_order.empty());
  EndLoad();
  EXPECT_FALSE(m_load->Loading());
  EXPECT_FALSE(platform::IsJobRunning());
  EXPECT_EQ(m_order, (std::vector<std::string>{"finished ok", "kept"}));
}

TEST_F(BesideWindowLoadTest, TheScreensTakeNoKeysWhileLoadingTheRestOfTheWindowDoes) {
  Make(true);
  m_load->Start();
  QTest::keyClicks(m_field, "ab");
  QTest::keyClicks(m_outside, "cd");
  EXPECT_EQ(m_field->text(), "");
  EXPECT_EQ(m_outside->text(), "cd");
  EndLoad();
  QTest::keyClicks(m_field, "ef");
  EXPECT_EQ(m_field->text(), "ef");
}

TEST_F(BesideWindowLoadTest, WaitReturnsTheOutcomeOnceTheFollowUpHasRunAndItRunsOnce) {
  struct Case {
    bool outcome;
    const char* finished;
  } cases[] = {{true, "finished ok"}, {false, "finished failed"}};
  for (const Case& c : cases) {
    m_order.clear();
    m_release = false;
    Make(c.outcome);
    m_load->Start();
    // The load ends while the caller waits for it.
    std::thread release([this] { m_release = true; });
    EXPECT_EQ(m_load->Wait(), c.outcome);
    release.join();
    EXPECT_FALSE(m_load->Loading());
    EXPECT_EQ(m_order, (std::vector<std::string>{c.finished}));
    // The event loop finds nothing left to do.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_order, (std::vector<std::string>{c.finished}));
    EXPECT_EQ(m_load->Wait(), c.outcome);
    EXPECT_EQ(m_order.size(), 1u);
    m_load.reset();
  }
}

TEST_F(BesideWindowLoadTest, APopupMenuKeptOpenWhenTheLoadEndsIsClosedAndTheFollowUpRuns) {
  // The user opens a menu during the load and leaves it open (or opens it
  // again and again): the start still ends, once the menu has been closed
  // for the user.
  Make(true);
  m_load->Start();
  QMenu menu(m_window.get());
  menu.addAction(QStringLiteral("Import"));
  menu.popup(m_window->mapToGlobal(QPoint(0, 0)));
  ASSERT_EQ(QApplication::activePopupWidget(), &menu);
  EndLoad();
  EXPECT_EQ(m_order, (std::vector<std::string>{"finished ok"}));
  EXPECT_FALSE(menu.isVisible());
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_FALSE(platform::IsJobRunning());
}

TEST_F(BesideWindowLoadTest, AnExitDuringTheLoadWaitsForItAndRunsNoFollowUp) {
  Make(true);
  m_load->Start();
  platform::RunWhenNoJob([this] { m_order.push_back("kept"); });
  std::thread release([this] { m_release = true; });
  m_load.reset();
  release.join();
  EXPECT_FALSE(platform::IsJobRunning());
  QCoreApplication::processEvents();
  EXPECT_EQ(m_order, (std::vector<std::string>{"kept"}));
}

}  // namespace
