// Closing the main window while a job runs: the window manager's request is
// answered with a question; a job that can roll back is stopped and the
// window closes after it, one that cannot is waited for; No keeps both.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "platform/MessageBox.h"
#include "platform/ProgressJob.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/shell/ScreenWindowTestSupport.h"
#include "tests/ui/shell/ShellTestSupport.h"
#include "ui/controls/CProgressDialog.h"
#include "ui/shell/frame/JobCloseGuard.h"

namespace {

constexpr std::uint32_t kProtocols = 301;
constexpr std::uint32_t kDelete = 302;

class JobCloseGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::EnsureWidgetsApplication();
    qmtest::Messages().Clear();
    m_dialog = std::make_unique<CProgressDialog>();
    m_runner = std::make_unique<platform::WorkerProgressRunner>(m_dialog.get());
    platform::SetProgressRunner(m_runner.get());
    m_frame = std::make_unique<QWidget>();
    m_frame->show();
    m_guard = std::make_unique<JobCloseGuard>(m_frame.get(), kProtocols, kDelete);
  }
  void TearDown() override {
    platform::SetProgressRunner(nullptr);
    qmtest::Messages().Clear();
  }

  // The window manager asks the frame to close once the progress dialog
  // shows (and a job that can roll back has offered Cancel); whether the
  // guard took the request. answered is set once the guard's question has
  // been answered and the answer acted on (both happen in one turn of the
  // event loop).
  void CloseWhileShown(bool& taken, bool cancelable, std::atomic<bool>& answered) {
    shelltest::WhenModal(
        [this, &taken, &answered](QWidget* modal) {
          EXPECT_EQ(modal, m_dialog.get());
          taken = m_guard->HandleClientMessage(static_cast<std::uint32_t>(m_frame->winId()), kProtocols, kDelete);
          if (!taken) {
            answered = true;
            return;
          }
          auto* poll = new QTimer(qApp);
          poll->setInterval(5);
          QObject::connect(poll, &QTimer::timeout, poll, [poll, &answered] {
            if (qmtest::Messages().Messages().empty()) return;
            poll->stop();
            poll->deleteLater();
            answered = true;
          });
          poll->start();
        },
        [cancelable] { return !cancelable || platform::IsRunningJobCancelable(); });
  }

  // A job that offers Cancel when asked to, runs until the close request
  // has been answered, and stops at a cancel.
  static bool Job(const platform::ProgressReport& report, bool cancelable, std::atomic<bool>& stopped,
                  const std::atomic<bool>& answered) {
    if (cancelable) report.OfferCancel();
    while (!answered.load() && !report.Canceled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (report.Canceled()) {
      stopped = true;
      return false;
    }
    return true;
  }

  std::unique_ptr<CProgressDialog> m_dialog;
  std::unique_ptr<platform::WorkerProgressRunner> m_runner;
  std::unique_ptr<QWidget> m_frame;
  std::unique_ptr<JobCloseGuard> m_guard;
};

TEST_F(JobCloseGuardTest, OutsideAJobOrForAnotherRequestTheWindowClosesAsUsual) {
  const auto window = static_cast<std::uint32_t>(m_frame->winId());
  EXPECT_FALSE(m_guard->HandleClientMessage(window, kProtocols, kDelete));
  platform::JobScope job;
  EXPECT_FALSE(m_guard->HandleClientMessage(window + 1, kProtocols, kDelete));
  EXPECT_FALSE(m_guard->HandleClientMessage(window, kProtocols, kDelete + 1));
  EXPECT_FALSE(m_guard->HandleClientMessage(window, kProtocols + 1, kDelete));
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
}

TEST_F(JobCloseGuardTest, WhileTheWindowClosesAtOnceARequestDuringAJobGoesToItUnasked) {
  // As during the load beside the window: a job runs, no modal window.
  const auto window = static_cast<std::uint32_t>(m_frame->winId());
  platform::JobScope job;
  bool atOnce = true;
  m_guard->SetClosesAtOnce([&atOnce] { return atOnce; });
  EXPECT_FALSE(m_guard->HandleClientMessage(window, kProtocols, kDelete));
  // Once it no longer holds, the request is answered with the question.
  atOnce = false;
  qmtest::Messages().Answer(platform::kIdNo);
  EXPECT_TRUE(m_guard->HandleClientMessage(window, kProtocols, kDelete));
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, JobCloseGuard::kWaitQuestion);
  EXPECT_TRUE(m_frame->isVisible());
}

TEST_F(JobCloseGuardTest, AJobThatCanRollBackIsStoppedAndTheWindowClosesAfterIt) {
  struct Case {
    bool cancelable;
    int answer;
    const char* question;
    bool stopped;
    bool closed;
  };
  const Case cases[] = {
      {true, platform::kIdYes, JobCloseGuard::kStopQuestion, true, true},
      {true, platform::kIdNo, JobCloseGuard::kStopQuestion, false, false},
      {false, platform::kIdYes, JobCloseGuard::kWaitQuestion, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    SCOPED_TRACE(c.answer);
    qmtest::Messages().Clear();
    qmtest::Messages().Answer(c.answer);
    m_frame->show();
    m_guard = std::make_unique<JobCloseGuard>(m_frame.get(), kProtocols, kDelete);
    bool taken = false;
    std::atomic<bool> stopped{false}, answered{false};
    CloseWhileShown(taken, c.cancelable, answered);
    const bool ok = platform::RunWithProgress("Working", [&](const platform::ProgressReport& report) {
      return Job(report, c.cancelable, stopped, answered);
    });
    // Work kept back for the end of the job runs from the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return taken; }, 120000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(taken);
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
    EXPECT_EQ(qmtest::Messages().Messages()[0].text, c.question);
    EXPECT_EQ(stopped.load(), c.stopped);
    EXPECT_EQ(ok, !c.stopped);
    EXPECT_EQ(m_frame->isVisible(), !c.closed);
  }
}

}  // namespace
