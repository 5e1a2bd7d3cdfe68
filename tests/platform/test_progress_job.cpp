#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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
  const bool ok = platform::RunWithProgress("outer", [&](const platform::ProgressReport&) {
    // The job's own nested job ends before the outer one: nothing runs yet.
    platform::RunWithProgress("inner", [](const platform::ProgressReport&) { return true; });
    return true;
  });
  EXPECT_TRUE(ok);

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
