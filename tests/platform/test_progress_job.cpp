#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/HeapReuse.h"
#include "platform/MessageBox.h"
#include "platform/ProgressJob.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestEnvironment.h"

namespace {

enum class Outcome { Succeeds, Fails, ThrowsException, ThrowsOther };

struct JobCase {
  const char* name;
  Outcome outcome;
  bool expected;
};

const JobCase kJobCases[] = {
    {"succeeds", Outcome::Succeeds, true},
    {"fails", Outcome::Fails, false},
    {"throws an exception", Outcome::ThrowsException, false},
    {"throws something else", Outcome::ThrowsOther, false},
};

// A job that reports two steps and then ends as its case says; it notes the
// thread it ran on.
platform::ProgressJob MakeJob(Outcome outcome, std::thread::id& ranOn) {
  return [outcome, &ranOn](const platform::ProgressReport& report) -> bool {
    ranOn = std::this_thread::get_id();
    report.SetStatusText("Contacting Site");
    report.SetPercent(5);
    report.SetStatusText("Downloading Results");
    report.SetPercent(180);  // more than all
    switch (outcome) {
      case Outcome::Succeeds: return true;
      case Outcome::Fails: return false;
      case Outcome::ThrowsException: throw std::runtime_error("lost");
      case Outcome::ThrowsOther: throw 42;
    }
    return false;
  };
}

}  // namespace

TEST(ProgressJob, DefaultRunnerRunsTheJobOnAWorkerAndReturnsItsResult) {
  platform::SetProgressRunner(nullptr);
  for (const JobCase& c : kJobCases) {
    SCOPED_TRACE(c.name);
    std::thread::id ranOn;
    EXPECT_EQ(platform::RunWithProgress("Updating", MakeJob(c.outcome, ranOn)), c.expected);
    EXPECT_NE(ranOn, std::thread::id());
    EXPECT_NE(ranOn, std::this_thread::get_id());
  }
  EXPECT_FALSE(platform::RunWithProgress("Updating", platform::ProgressJob()));
}

TEST(ProgressJob, WindowShowsTheReportsAndAlwaysEnds) {
  for (const JobCase& c : kJobCases) {
    SCOPED_TRACE(c.name);
    qmtest::RecordingProgress progress;
    std::thread::id ranOn;
    EXPECT_EQ(platform::RunWithProgress("Price Update", MakeJob(c.outcome, ranOn)), c.expected);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    const auto& window = progress.Window();
    EXPECT_EQ(window.Captions(), std::vector<std::string>{"Price Update"});
    EXPECT_EQ(window.Texts(), (std::vector<std::string>{"Contacting Site", "Downloading Results"}));
    EXPECT_EQ(window.Percents(), (std::vector<int>{5, 100}));
    EXPECT_EQ(window.Ends(), 1);
    EXPECT_EQ(window.ModalRuns(), 1);
  }
}

TEST(ProgressJob, AJobsQuestionsReachThePresenter) {
  qmtest::RecordingProgress progress;
  qmtest::Messages().Answer(platform::kIdRetry);
  qmtest::Messages().AnswerText("s3cret");
  int button = 0;
  std::string passphrase;
  bool ok = platform::RunWithProgress("Restore", [&](const platform::ProgressReport& report) {
    report.SetStatusText("Reading");
    button = platform::PresentMessage("The file is busy.", "Quillmark", platform::kMbRetryCancel);
    return platform::AskText("Passphrase of the backup", "Quillmark", true, passphrase);
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(button, platform::kIdRetry);
  EXPECT_EQ(passphrase, "s3cret");
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, "The file is busy.");
  ASSERT_EQ(qmtest::Messages().Questions().size(), 1u);
  EXPECT_TRUE(qmtest::Messages().Questions()[0].secret);
  EXPECT_EQ(progress.Window().Ends(), 1);
}

namespace {

// Work handed over while jobs run waits, in its order, until the last one
// has ended; with a poster the end only posts it, without one it runs at
// once; a job started by kept work runs its own kept work after the rest.
TEST(ProgressJob, WorkHandedOverDuringAJobRunsOnceAfterTheLastJobEnds) {
  std::vector<std::string> order;
  platform::RunWhenNoJob([&] { order.push_back("idle"); });
  EXPECT_EQ(order, std::vector<std::string>{"idle"});
  EXPECT_FALSE(platform::IsJobRunning());

  order.clear();
  {
    platform::JobScope outer;
    EXPECT_TRUE(platform::IsJobRunning());
    platform::RunWhenNoJob([&] { order.push_back("first"); });
    {
      platform::JobScope inner;
      platform::RunWhenNoJob([&] {
        order.push_back("second");
        // Kept work that runs a job and hands over more meanwhile.
        platform::JobScope itsJob;
        platform::RunWhenNoJob([&] { order.push_back("fourth"); });
      });
    }
    platform::RunWhenNoJob([&] { order.push_back("third"); });
    EXPECT_TRUE(order.empty());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third", "fourth"}));
  EXPECT_FALSE(platform::IsJobRunning());

  // With a poster, the last job's end only posts the run.
  std::vector<std::function<void()>> posted;
  platform::SetKeptWorkPoster([&posted](std::function<void()> fn) { posted.push_back(std::move(fn)); });
  order.clear();
  {
    platform::JobScope job;
    platform::RunWhenNoJob([&] { order.push_back("kept"); });
  }
  EXPECT_TRUE(order.empty());
  ASSERT_EQ(posted.size(), 1u);
  posted[0]();
  EXPECT_EQ(order, std::vector<std::string>{"kept"});
  platform::SetKeptWorkPoster({});
}

}  // namespace

namespace {

// A window whose modal loop runs a piece of work of its own first, as an
// event handled in a real window's loop would, then waits for the job's end.
class LoopWorkWindow : public qmtest::RecordingProgressWindow {
 public:
  std::function<void()> duringLoop;
  std::string whyNot;
  void RunModal() override {
    if (duringLoop && !ranLoopWork) {
      ranLoopWork = true;
      duringLoop();
    }
    qmtest::RecordingProgressWindow::RunModal();
  }
  bool ranLoopWork = false;
  std::string WhyNotModalHere() const override { return whyNot; }
};

bool Inner(const platform::ProgressReport&) { return true; }

}  // namespace

// A job is never started inside another: from the outer job's worker, from
// the loop its starter runs meanwhile, with a window another job shows or
// with a window that cannot run its loop here. Each such start is told
// with both jobs' names; checked, it is refused and its work never runs;
// unchecked, it runs at once on the thread that started it, and the outer
// job goes on either way.
TEST(ProgressJob, AJobStartedInsideAnotherIsToldAndRefusedOrRunAtOnce) {
  struct Case {
    const char* name;
    // Starts the inner job inside an outer one; the inner job's result and
    // the thread its work ran on, and what the start was told as.
    std::function<bool(std::atomic<int>& ran, std::thread::id& ranOn)> run;
    const char* told;
  };
  const std::vector<Case> cases = {
      {"from the outer job's worker",
       [](std::atomic<int>& ran, std::thread::id& ranOn) {
         qmtest::RecordingProgress progress;
         bool inner = true;
         std::thread::id worker;
         EXPECT_TRUE(platform::RunWithProgress("Importing File...", [&](const platform::ProgressReport&) {
           worker = std::this_thread::get_id();
           inner = platform::RunWithProgress("Expiring Options...", [&](const platform::ProgressReport&) {
             ++ran;
             ranOn = std::this_thread::get_id();
             return true;
           });
           return true;
         }));
         EXPECT_EQ(progress.Window().Captions(), std::vector<std::string>{"Importing File..."});
         if (ran) EXPECT_EQ(ranOn, worker);
         return inner;
       },
       "\"Expiring Options...\" was started from the worker of the job \"Importing File...\""},
      {"from the outer job's worker, through a runner of its own",
       [](std::atomic<int>& ran, std::thread::id& ranOn) {
         bool inner = true;
         EXPECT_TRUE(platform::RunWithProgress("Restoring data...", [&](const platform::ProgressReport&) {
           inner = platform::WorkerProgressRunner().Run("Loading", [&](const platform::ProgressReport&) {
             ++ran;
             ranOn = std::this_thread::get_id();
             return true;
           });
           return true;
         }));
         return inner;
       },
       "\"Loading\" was started from the worker of the job \"Restoring data...\""},
      {"in the loop of the outer job's starter",
       [](std::atomic<int>& ran, std::thread::id& ranOn) {
         LoopWorkWindow window;
         platform::WorkerProgressRunner runner(&window);
         bool inner = true;
         window.duringLoop = [&] {
           inner = platform::RunWithProgress("Refreshing", [&](const platform::ProgressReport&) {
             ++ran;
             ranOn = std::this_thread::get_id();
             return true;
           });
         };
         platform::SetProgressRunner(&runner);
         EXPECT_TRUE(platform::RunWithProgress("Recalculating", Inner));
         platform::SetProgressRunner(nullptr);
         return inner;
       },
       "\"Refreshing\" was started on the thread that runs the loop of the job \"Recalculating\""},
      {"with the window another thread's job shows",
       [](std::atomic<int>& ran, std::thread::id& ranOn) {
         qmtest::RecordingProgressWindow window;
         std::promise<void> started, release;
         std::thread other([&] {
           platform::WorkerProgressRunner(&window).Run("Sync", [&](const platform::ProgressReport&) {
             started.set_value();
             release.get_future().wait();
             return true;
           });
         });
         started.get_future().wait();
         const bool inner = platform::WorkerProgressRunner(&window).Run("Backup", [&](const platform::ProgressReport&) {
           ++ran;
           ranOn = std::this_thread::get_id();
           return true;
         });
         release.set_value();
         other.join();
         EXPECT_EQ(window.Captions(), std::vector<std::string>{"Sync"});
         return inner;
       },
       "\"Backup\" was started with the window of the running job \"Sync\""},
      {"with a window that cannot run its loop here",
       [](std::atomic<int>& ran, std::thread::id& ranOn) {
         LoopWorkWindow window;
         window.whyNot = "the progress window belongs to the user-interface thread";
         const bool inner = platform::WorkerProgressRunner(&window).Run("Expiring", [&](const platform::ProgressReport&) {
           ++ran;
           ranOn = std::this_thread::get_id();
           return true;
         });
         EXPECT_TRUE(window.Captions().empty());
         return inner;
       },
       "\"Expiring\" cannot show its window here: the progress window belongs to the user-interface thread"},
  };
  for (const Case& c : cases) {
    for (const bool refuse : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (refuse ? ", refused" : ", run at once"));
      qmtest::ExpectedJobNesting expected(refuse);
      const int before = platform::JobNestingReports();
      std::atomic<int> ran{0};
      std::thread::id ranOn;
      const bool inner = c.run(ran, ranOn);
      EXPECT_EQ(inner, !refuse);
      EXPECT_EQ(ran.load(), refuse ? 0 : 1);
      EXPECT_EQ(platform::JobNestingReports(), before + 1);
      ASSERT_EQ(expected.Told().size(), 1u);
      EXPECT_EQ(expected.Told()[0], std::string(c.told) + (refuse ? "; refused" : "; run at once on this thread"));
      EXPECT_FALSE(platform::IsThreadInJob());
      EXPECT_FALSE(platform::IsJobRunning());
    }
  }
}

// One job after another, and jobs side by side on threads of their own with
// windows of their own, are no nesting.
TEST(ProgressJob, JobsAfterEachOtherOrSideBySideAreNotNested) {
  const int before = platform::JobNestingReports();
  qmtest::RecordingProgress progress;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(platform::RunWithProgress("Step", Inner));
  std::vector<std::thread> threads;
  std::vector<qmtest::RecordingProgressWindow> windows(4);
  for (auto& window : windows)
    threads.emplace_back([&window] {
      EXPECT_FALSE(platform::IsThreadInJob());
      EXPECT_TRUE(platform::WorkerProgressRunner(&window).Run("Side", [](const platform::ProgressReport&) {
        return platform::IsThreadInJob();
      }));
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(platform::JobNestingReports(), before);
  EXPECT_EQ(progress.Window().Ends(), 3);
}

// A job that let go of much leaves it to be given back once it has ended,
// without the caller waiting for it.
TEST(ProgressJob, WhatAJobLetGoOfIsGivenBackAfterItEnds) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers keep a heap of their own";
#endif
  KeepFreedHeapForReuse();
  const std::uint64_t before = WaitForFreedHeapGivenBack();
  ASSERT_TRUE(platform::RunWithProgress("Let go", [](const platform::ProgressReport&) {
    std::vector<std::vector<char>> blocks(64 * 1024);
    for (std::vector<char>& block : blocks) block.assign(1024, 'x');
    return true;
  }));
  EXPECT_GT(WaitForFreedHeapGivenBack(), before);
}

// The system refuses the thread that gives freed memory back: the job's
// result stands as the job returned it and nothing is thrown; once threads
// start again, the give-backs do too.
TEST(ProgressJob, AGiveBackThreadRefusedAtItsStartLeavesTheJobsResultUnchanged) {
  platform::SetProgressRunner(nullptr);
  int refused = 0;
  SetFreedHeapThreadStarter([&refused](std::function<void()>) {
    ++refused;
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  for (const JobCase& c : kJobCases) {
    SCOPED_TRACE(c.name);
    std::thread::id ranOn;
    bool ok = !c.expected;
    EXPECT_NO_THROW(ok = platform::RunWithProgress("Updating", MakeJob(c.outcome, ranOn)));
    EXPECT_EQ(ok, c.expected);
  }
  // Each job's give-back tried to start the thread again.
  EXPECT_EQ(refused, 4);
  SetFreedHeapThreadStarter({});
  EXPECT_TRUE(platform::RunWithProgress("Let go", [](const platform::ProgressReport&) { return true; }));
  // The give-back asked for is done by the thread that now started.
  WaitForFreedHeapGivenBack();
}
