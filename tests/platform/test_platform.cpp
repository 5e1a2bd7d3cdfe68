#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/InstanceLock.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"
#include "platform/StringTable.h"
#include "platform/TimeZone.h"
#include "tests/support/StateGuard.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

TEST(ProgramFolder, HomeComesFromArgumentThenEnvironment) {
  std::string keep = platform::ProgramHome();
  EXPECT_EQ(keep, qmtest::TestHome());

  std::string other = qmtest::MakeTempFolder("home-arg");
  char a0[] = "qmpro", a1[] = "--home", a3[] = "file.csv";
  std::string dir = other;
  char* argv[] = {a0, a1, dir.data(), a3, nullptr};
  int argc = 4;
  ASSERT_TRUE(platform::TakeHomeArgument(argc, argv));
  EXPECT_EQ(argc, 2);
  EXPECT_STREQ(argv[1], "file.csv");
  EXPECT_EQ(platform::ProgramHome(), other);

  char* bad[] = {a0, a1, nullptr};
  int badc = 2;
  EXPECT_FALSE(platform::TakeHomeArgument(badc, bad));
  platform::SetProgramHome(keep);
}

TEST(ProgramFolder, BackslashFoldersBecomePaths) {
  EXPECT_EQ(platform::NativePath("a\\qm_data_files\\Logs"), "a/qm_data_files/Logs");
}

TEST(SettingsStore, ValuesSurviveReloadAndStayInTheirSection) {
  auto& s = platform::SettingsStore::Instance();
  ASSERT_TRUE(s.SetString("Settings", "LastScreen", "Accounts"));
  ASSERT_TRUE(s.SetInt("Settings", "LogLevel", 3));
  ASSERT_TRUE(s.SetString("Login", "LastScreen", "other\nline"));
  s.Reload();
  EXPECT_EQ(s.GetString("Settings", "LastScreen"), "Accounts");
  EXPECT_EQ(s.GetInt("Settings", "LogLevel", 0), 3);
  EXPECT_EQ(s.GetString("Login", "LastScreen"), "otherline");
  EXPECT_EQ(s.GetInt("Settings", "Missing", 7), 7);
  EXPECT_EQ(s.GetInt("Settings", "LastScreen", 9), 9);
  EXPECT_TRUE(std::filesystem::exists(s.FilePath()));
  // It may hold the data passphrase.
  EXPECT_EQ(std::filesystem::status(s.FilePath()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(InstanceLock, OneHolderAHomeAndFreeAgainOnRelease) {
  std::string home = qmtest::MakeTempFolder("lock-home");
  platform::InstanceLock first, second;
  std::string error;
  ASSERT_TRUE(first.Acquire(home, error)) << error;
  EXPECT_TRUE(first.Acquire(home, error));  // taking it again is harmless
  EXPECT_FALSE(second.Acquire(home, error));
  EXPECT_NE(error.find("already running with the data folder " + home), std::string::npos) << error;
  first.Release();
  EXPECT_TRUE(second.Acquire(home, error)) << error;
  platform::InstanceLock elsewhere;
  EXPECT_FALSE(elsewhere.Acquire(home + "/missing/folder", error));
  EXPECT_NE(error.find("cannot be used"), std::string::npos) << error;
}

TEST(Messages, ScriptedPresenterRecordsAndAnswers) {
  qmtest::Messages().Answer(platform::kIdNo);
  EXPECT_EQ(platform::PresentMessage("Delete?", "Quillmark", platform::kMbYesNo), platform::kIdNo);
  EXPECT_EQ(platform::PresentMessage("Done", "Quillmark", platform::kMbOk), platform::kIdOk);
  ASSERT_EQ(qmtest::Messages().Messages().size(), 2u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, "Delete?");
}

TEST(Messages, WorkerThreadsAreAnsweredByTheScript) {
  constexpr int kWorkers = 4;
  for (int i = 0; i < kWorkers; ++i) {
    qmtest::Messages().Answer(platform::kIdNo);
    qmtest::Messages().AnswerText("typed");
  }
  std::vector<int> buttons(kWorkers, 0);
  std::vector<std::string> texts(kWorkers);
  std::vector<std::thread> workers;
  for (int i = 0; i < kWorkers; ++i) {
    workers.emplace_back([i, &buttons, &texts] {
      buttons[i] = platform::PresentMessage("Go on?", "Quillmark", platform::kMbYesNo);
      if (!platform::AskText("Passphrase", "Quillmark", true, texts[i])) texts[i] = "cancelled";
    });
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(buttons, std::vector<int>(kWorkers, platform::kIdNo));
  EXPECT_EQ(texts, std::vector<std::string>(kWorkers, "typed"));
  EXPECT_EQ(qmtest::Messages().Messages().size(), size_t(kWorkers));
  EXPECT_EQ(qmtest::Messages().Questions().size(), size_t(kWorkers));
  EXPECT_EQ(qmtest::Messages().PendingTexts(), 0u);
}

TEST(StringTable, UnknownIdIsEmpty) {
  platform::RegisterStrings({{61001, "Unable to load data"}});
  EXPECT_EQ(platform::LoadStringById(61001), "Unable to load data");
  EXPECT_EQ(platform::LoadStringById(61002), "");
}

TEST(Process, ArgumentsReachTheProgramUnchangedByAnyShell) {
  std::string dir = qmtest::MakeTempFolder("proc");
  std::string out = dir + "/out.txt";
  // A text a shell would expand or split must arrive as one argument.
  std::string tricky = "a b; $(touch " + dir + "/pwned) `x` *";
  int rc = platform::RunProcess({"/bin/sh", "-c", "printf '%s' \"$1\" > \"$2\"", "sh", tricky, out});
  EXPECT_EQ(rc, 0);
  std::ifstream in(out);
  std::string got((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(got, tricky);
  EXPECT_FALSE(std::filesystem::exists(dir + "/pwned"));
  EXPECT_EQ(platform::RunProcess({"/nonexistent/program"}), -1);
}

TEST(Process, StandardInputAndEnvironmentReachTheChild) {
  std::string dir = qmtest::MakeTempFolder("proc-stdin");
  std::string out = dir + "/out.txt";
  platform::ProcessOptions o;
  o.feedStdin = true;
  o.stdinText = "secret-pass";
  o.extraEnvironment["QM_USER"] = "admin";
  int rc = platform::RunProcess({"/bin/sh", "-c", "read p; printf '%s:%s' \"$QM_USER\" \"$p\" > \"$1\"", "sh", out}, o);
  EXPECT_EQ(rc, 0);
  std::ifstream in(out);
  std::string got((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(got, "admin:secret-pass");
}

TEST(Process, AWaitLimitLeavesASlowProgramRunningAndReapsItLater) {
  // A program that ends gives its status through a bounded wait (the bound
  // here only a guard: a busy machine may take a while to start a shell).
  platform::ProcessOptions quick;
  quick.waitLimitMs = 120000;
  EXPECT_EQ(platform::RunProcess({"/bin/sh", "-c", "exit 4"}, quick), 4);
  // One that cannot end before the test lets it is left running once the
  // limit is up.
  const std::string go = qmtest::MakeTempFolder("proc-limit") + "/go";
  platform::ProcessOptions o;
  o.waitLimitMs = 300;
  EXPECT_EQ(platform::RunProcess({"/bin/sh", "-c", "while [ ! -e \"$1\" ]; do sleep 0.05; done", "sh", go}, o),
            platform::kStillRunning);
  // Once it ends it is reaped: neither it nor any zombie is left among our
  // children (one never reaped stays, and the guard runs out).
  const auto children = [&go] {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      const size_t close = line.rfind(')');
      if (close == std::string::npos) continue;
      char state = 0;
      long parent = 0;
      if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) != 2 || parent != ::getpid()) continue;
      std::ifstream cmdline(entry.path() / "cmdline");
      const std::string words((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
      if (state == 'Z' || words.find(go) != std::string::npos) ++n;
    }
    return n;
  };
  EXPECT_GT(children(), 0);
  std::ofstream(go) << "go";
  const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (children() > 0 && std::chrono::steady_clock::now() < guard)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(children(), 0);
}

// PATH pointed at one folder for the life of the object.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& folder) {
    const char* old = std::getenv("PATH");
    m_old = old ? old : "";
    setenv("PATH", folder.c_str(), 1);
  }
  ~ScopedPath() { setenv("PATH", m_old.c_str(), 1); }

 private:
  std::string m_old;
};

TEST(Process, OpenUrlTellsWhetherABrowserTookTheAddressAndLeavesNoDefunctChild) {
  struct Case {
    const char* name;
    int exitStatus;  // of the hand-off program; -1: there is none on PATH
    bool opened;
  };
  for (const Case& c : {Case{"no hand-off", -1, false}, Case{"no browser found", 3, false},
                        Case{"the browser failed", 4, false}, Case{"handed over", 0, true}}) {
    SCOPED_TRACE(c.name);
    const std::string folder = qmtest::MakeTempFolder("browser");
    const std::string pidFile = folder + "/pid";
    const std::string urlFile = folder + "/url";
    if (c.exitStatus >= 0) {
      const std::string script = folder + "/xdg-open";
      std::ofstream(script) << "#!/bin/sh\necho $$ > '" << pidFile << "'\nprintf '%s' \"$1\" > '" << urlFile
                            << "'\nexit " << c.exitStatus << "\n";
      std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    ScopedPath path(folder);
    // Each hand-off here ends: waited for as long as a machine busy with
    // other work may take to run it, so its status is the answer.
    EXPECT_EQ(platform::OpenUrl("https://help.example/screens?a=1&b=2", qmtest::kStateGuardMs), c.opened);
    if (c.exitStatus < 0) continue;
    EXPECT_EQ(qmtest::ReadBytes(urlFile), "https://help.example/screens?a=1&b=2");
    // The hand-off has ended and was waited for: no process of its id is
    // left, not even a defunct one.
    long pid = 0;
    std::ifstream(pidFile) >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid))) << pid;
  }
}

TEST(Process, ChildOutputIsReadLineByLine) {
  struct Case {
    std::string script;
    bool feed;
    std::vector<std::string> lines;
    int status;
  };
  const Case cases[] = {
      {"printf 'one\\r\\ntwo\\n\\nlast'; exit 3", false, {"one", "two", "", "last"}, 3},
      {"read a; read b; echo \"$b-$a\"", true, {"second-first"}, 0},
      {"exit 0", false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    platform::ProcessOptions options;
    options.feedStdin = c.feed;
    options.stdinText = "first\nsecond\n";
    platform::ChildProcess child;
    ASSERT_TRUE(child.Start({"/bin/sh", "-c", c.script}, options));
    EXPECT_TRUE(child.Running());
    std::vector<std::string> got;
    std::string line;
    while (child.ReadLine(line, qmtest::kStateGuardMs)) got.push_back(line);
    EXPECT_EQ(got, c.lines);
    EXPECT_EQ(child.Wait(), c.status);
    EXPECT_FALSE(child.Running());
  }
  platform::ChildProcess missing;
  EXPECT_FALSE(missing.Start({"/nonexistent/program"}));
  EXPECT_FALSE(missing.Running());
}

TEST(Process, TerminateEndsAChildThatWaits) {
  // The test process blocks the stop signals to watch them; a child must not
  // inherit that, or it could not be asked to end. (The program reads its
  // own mask: a shell may block signals for a moment while it waits.)
  platform::ChildProcess mask;
  ASSERT_TRUE(mask.Start({"/bin/grep", "SigBlk", "/proc/self/status"}));
  std::string line;
  ASSERT_TRUE(mask.ReadLine(line, qmtest::kStateGuardMs));
  EXPECT_EQ(line, "SigBlk:\t0000000000000000");
  mask.Wait();

  platform::ChildProcess child;
  ASSERT_TRUE(child.Start({"/bin/sh", "-c", "echo ready; exec sleep 600"}));
  ASSERT_TRUE(child.ReadLine(line, qmtest::kStateGuardMs));
  EXPECT_EQ(line, "ready");
  EXPECT_EQ(child.Terminate(), -1);  // ended by the signal
  EXPECT_FALSE(child.Running());

  // A bounded wait gives a child that ends in time its status, and ends one
  // that does not.
  platform::ChildProcess quick;
  ASSERT_TRUE(quick.Start({"/bin/sh", "-c", "exit 3"}));
  EXPECT_EQ(quick.WaitAtMost(qmtest::kStateGuardMs), 3);
  platform::ChildProcess stuck;
  ASSERT_TRUE(stuck.Start({"/bin/sh", "-c", "exec sleep 600"}));
  EXPECT_EQ(stuck.WaitAtMost(100), -1);
  EXPECT_FALSE(stuck.Running());
}

TEST(TimeZone, StandardBiasIgnoresDaylightSaving) {
  {
    qmtest::ScopedTz zone("America/New_York");
    EXPECT_EQ(platform::StandardBiasMinutes(), 300);
  }
  {
    qmtest::ScopedTz zone("Europe/Berlin");
    EXPECT_EQ(platform::StandardBiasMinutes(), -60);
  }
  qmtest::ScopedTz zone("UTC");
  EXPECT_EQ(platform::StandardBiasMinutes(), 0);
  platform::SetStandardBiasOverride(480);
  EXPECT_EQ(platform::StandardBiasMinutes(), 480);
  platform::ClearStandardBiasOverride();
}
