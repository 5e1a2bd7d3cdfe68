// The program in processes of its own on temporary homes: starts and exits,
// the version upgrade, a failed start, the hand-over from a second start to
// the running one, the smoke run of qmpro under Xvfb, and starts on a large
// home with menus and commands chosen by keys during the load.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

#include "core/HDateTime.h"
#include "platform/InstanceHandOff.h"
#include "platform/Process.h"
#include "tests/support/ProbeProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestFolders.h"
#include "tests/support/TestHelpers.h"
#include "tests/ui/shell/ShellTestSupport.h"

namespace fs = std::filesystem;
using shelltest::FreshHome;
using shelltest::RunProbe;
using shelltest::RunQmpro;

namespace {

std::string IniValue(const std::string& home, const std::string& key) {
  std::ifstream in(home + "/quillmark.ini");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "<none>";
}

void SetIniValue(const std::string& home, const std::string& key, const std::string& value) {
  std::ifstream in(home + "/quillmark.ini");
  std::string text, line;
  bool done = false;
  while (std::getline(in, line)) {
    if (line.rfind(key + "=", 0) == 0) {
      line = key + "=" + value;
      done = true;
    }
    text += line + "\n";
  }
  if (!done) text += key + "=" + value + "\n";
  std::ofstream(home + "/quillmark.ini") << text;
}

std::vector<std::string> Dumps(const std::string& home) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(home))
    if (std::regex_match(e.path().filename().string(), std::regex("Old_QM_Backup_[0-9]+\\.bk"))) out.push_back(e.path());
  return out;
}

// How long a test waits for the next line of a driver under Xvfb: a guard
// only, longer than the drivers' own (which then print what failed).
constexpr int kDriverLineGuardMs = 900000;

// How many of the driver's lines begin with the prefix ("screenshot PATH ")
// and give more than a few colours after it: the pictures this run saved.
// Leaves every picture of a run's folder in the build folder.
bool LeavePicturesForLooking(const std::string& folder) {
  bool left = true;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".png") left = qmtest::LeaveForLooking(entry.path().string(), QM_SMOKE_OUT) && left;
  return left;
}

int Saved(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) n += std::atoi(l.c_str() + prefix.size()) >= 16;
  return n;
}

TEST(ShellProcesses, AFreshHomeStartsOnAccountsAndEndsInOrder) {
  const std::string home = FreshHome("fresh");
  shelltest::Run run = RunProbe(home, {});
  ASSERT_EQ(run.status, 0) << testing::PrintToString(run.lines);
  EXPECT_EQ(run.Line("started"), "started state=0 view=126 title=Quillmark - Accounts trans_cur=USD rpt_cur=USD engine=1");
  EXPECT_TRUE(run.Has("ended engine=0"));
  EXPECT_TRUE(Dumps(home).empty());
  EXPECT_EQ(IniValue(home, "current_qm_ver"), "3.7.00.10.12.09");
  EXPECT_EQ(IniValue(home, "last_screen"), "126");
  // The window's geometry was written when it closed: a first start takes four
  // fifths of the (offscreen, 800 x 600) screen's width.
  EXPECT_EQ(IniValue(home, "Width"), "640");
  // The desktop entry names the program, and no file type was made its default.
  const std::string entry = qmtest::ReadBytes(qmtest::TestHome() + "/xdg-data/applications/quillmark.desktop");
  EXPECT_NE(entry.find("application/x-ofx"), std::string::npos) << entry;
  EXPECT_EQ(qmtest::ReadBytes(qmtest::TestHome() + "/xdg-config/mimeapps.list").find("quillmark.desktop"),
            std::string::npos);

  // The next start opens what the last one left, with nothing to bring over.
  shelltest::Run again = RunProbe(home, {});
  ASSERT_EQ(again.status, 0) << testing::PrintToString(again.lines);
  EXPECT_TRUE(Dumps(home).empty());
}

TEST(ShellProcesses, AStartBesideTheWindowShowsWelcomeWhileLoadingThenWhatAStartBeforeItShows) {
  const std::string home = FreshHome("beside");
  ASSERT_EQ(RunProbe(home, {}).status, 0);
  SetIniValue(home, "last_screen", "137");
  const shelltest::Run before = RunProbe(home, {});
  ASSERT_EQ(before.status, 0) << testing::PrintToString(before.lines);
  SetIniValue(home, "last_screen", "137");
  const shelltest::Run beside = RunProbe(home, {"--beside"});
  ASSERT_EQ(beside.status, 0) << testing::PrintToString(beside.lines);
  // The window is up on the Welcome screen while the engine starts.
  EXPECT_EQ(beside.Line("loading"), "loading view=131 title=Quillmark - Welcome loading=1");
  // Once it has started, the start goes on as one that waited for it.
  EXPECT_EQ(beside.Line("started"), before.Line("started"));
  EXPECT_EQ(beside.Line("started").rfind("started state=0 view=137 ", 0), 0u) << beside.Line("started");
  EXPECT_TRUE(beside.Has("ended engine=0"));
}

TEST(ShellProcesses, ACommandGivenWhileTheEngineLoadsBesideTheWindowRunsOnceItHasStarted) {
  const std::string home = FreshHome("beside-command");
  ASSERT_EQ(RunProbe(home, {}).status, 0);
  // View > Transactions, sent while loading: it waits for the engine (and
  // for the first screen the start shows), then runs.
  const shelltest::Run run = RunProbe(home, {"--beside", "--command", "32773"});
  ASSERT_EQ(run.status, 0) << testing::PrintToString(run.lines);
  EXPECT_EQ(run.Line("loading"), "loading view=131 title=Quillmark - Welcome loading=1");
  EXPECT_EQ(run.Line("command"), "command 32773 handled=1 view=127 engine=1 loading=0");
  EXPECT_EQ(IniValue(home, "last_screen"), "127");
}

TEST(ShellProcesses, AnEarlierVersionsDataIsBroughtOverOnce) {
  const std::string home = FreshHome("upgrade");
  ASSERT_EQ(RunProbe(home, {}).status, 0);
  SetIniValue(home, "current_qm_ver", "3.6.00.09.01.01");
  SetIniValue(home, "last_screen", "127");
  shelltest::Run run = RunProbe(home, {});
  ASSERT_EQ(run.status, 0) << testing::PrintToString(run.lines);
  EXPECT_EQ(Dumps(home).size(), 1u);
  EXPECT_EQ(IniValue(home, "last_qm_ver"), "3.6.00.09.01.01");
  EXPECT_EQ(IniValue(home, "current_qm_ver"), "3.7.00.10.12.09");
  // The upgrade forgot the last screen, so the start showed Accounts.
  EXPECT_EQ(IniValue(home, "last_screen"), "126");
  ASSERT_EQ(RunProbe(home, {}).status, 0);
  EXPECT_EQ(Dumps(home).size(), 1u);
}

TEST(ShellProcesses, AnUpgradeWhoseSafetyCopyCannotBeWrittenSaysWhyAndKeepsTheData) {
  const std::string home = FreshHome("upgrade-unwritable");
  ASSERT_EQ(RunProbe(home, {}).status, 0);
  const std::string state = qmtest::RunProbe({home, "data", "Kept", "3"});
  ASSERT_EQ(state.rfind("state ", 0), 0u) << state;
  SetIniValue(home, "current_qm_ver", "3.6.00.09.01.01");
  // A file where the data folder should be: the safety copy cannot be written.
  const std::string folder = home + "/qm_data_files";
  fs::remove_all(folder);
  std::ofstream(folder) << "not a folder";

  shelltest::Run run = RunProbe(home, {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.Line("message "),
            "message Unable to Initialize new Database.|The safety copy of the data could not be written; nothing "
            "was changed.")
      << testing::PrintToString(run.lines);
  EXPECT_EQ(IniValue(home, "current_qm_ver"), "3.6.00.09.01.01");
  EXPECT_EQ(qmtest::RunProbe({home, "state"}), state);

  // Once the folder can take it, the data comes over whole.
  fs::remove(folder);
  shelltest::Run next = RunProbe(home, {});
  ASSERT_EQ(next.status, 0) << testing::PrintToString(next.lines);
  EXPECT_EQ(Dumps(home).size(), 1u);
  EXPECT_EQ(IniValue(home, "current_qm_ver"), "3.7.00.10.12.09");
  EXPECT_EQ(qmtest::RunProbe({home, "state"}), state);
}

TEST(ShellProcesses, AStartStoppedBeforeItsExitKeepsTheVersionAndTheData) {
  const std::string home = FreshHome("stopped");
  const std::string report = home + "/../stopped-report.txt";
  platform::ChildProcess program;
  platform::ProcessOptions options;
  options.extraEnvironment["QT_QPA_PLATFORM"] = "offscreen";
  options.extraEnvironment["QUILLMARK_SHARE"] = QM_RESOURCES;
  options.extraEnvironment["XDG_DATA_HOME"] = qmtest::TestHome() + "/xdg-data";
  options.extraEnvironment["QUILLMARK_STARTUP_REPORT"] = report;
  // No greeting holds the start.
  std::ofstream(home + "/quillmark.ini") << "[Settings]\nstartup_tip=0\n";
  ASSERT_TRUE(program.Start({QM_QMPRO, "--home", home}, options));
  // The report's first line: the window is up and the event loop runs (the
  // guard is only against a program that hangs).
  const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (qmtest::ReadBytes(report).empty() && program.Running() && std::chrono::steady_clock::now() < guard)
    usleep(50000);
  ASSERT_FALSE(qmtest::ReadBytes(report).empty());
  program.Terminate();
  EXPECT_EQ(IniValue(home, "current_qm_ver"), "3.7.00.10.12.09");
  shelltest::Run next = RunProbe(home, {});
  ASSERT_EQ(next.status, 0) << testing::PrintToString(next.lines);
  EXPECT_TRUE(Dumps(home).empty());
}

TEST(ShellProcesses, AStartAsksForTheAdministratorsPassword) {
  const std::string home = FreshHome("password");
  shelltest::Run first = RunProbe(home, {"--set-password", "s3cret"});
  ASSERT_TRUE(first.Has("password set")) << testing::PrintToString(first.lines);
  struct Case {
    std::vector<std::string> args;
    int status;
    int asked;
    int wrong;
  } cases[] = {
      {{"--answer", "s3cret"}, 0, 1, 0},
      {{"--answer", "wrong", "--answer", "s3cret"}, 0, 2, 1},
      {{}, 1, 1, 0},  // cancelled
      {{"--answer", "a", "--answer", "b", "--answer", "c"}, 1, 3, 3},
  };
  for (const Case& c : cases) {
    shelltest::Run run = RunProbe(home, c.args);
    EXPECT_EQ(run.status, c.status) << testing::PrintToString(run.lines);
    int asked = 0, wrong = 0;
    for (const std::string& l : run.lines) {
      asked += l == "asked Password:";
      wrong += l == "message The password is not correct.";
    }
    EXPECT_EQ(asked, c.asked) << testing::PrintToString(run.lines);
    EXPECT_EQ(wrong, c.wrong);
    EXPECT_EQ(!run.Line("started").empty(), c.status == 0);
    EXPECT_TRUE(run.Has("ended engine=0"));
  }
}

TEST(ShellProcesses, AStartThatCannotOpenTheDatabaseSaysWhyAndEnds) {
  const std::string home = FreshHome("broken");
  std::ofstream(home + "/mysql") << "not a folder";
  shelltest::Run run = RunProbe(home, {});
  EXPECT_EQ(run.status, 1);
  const std::string message = run.Line("message ");
  EXPECT_EQ(message.rfind("message Unable to Initialize new Database.|", 0), 0u) << message;
  EXPECT_GT(message.size(), std::string("message Unable to Initialize new Database.|").size());
  EXPECT_TRUE(run.Has("failed"));
  EXPECT_TRUE(run.Has("ended engine=0"));
}

// How long a test waits for a probe's next line: a guard against one that
// hangs (a start on a busy machine takes long).
constexpr int kChildLineGuardMs = 600000;

// The probe holding a home until its stop file appears.
class HeldProgram {
 public:
  explicit HeldProgram(const std::string& home, const std::vector<std::string>& more = {})
      : m_stop(home + "/../" + fs::path(home).filename().string() + ".stop") {
    platform::ProcessOptions options;
    options.extraEnvironment["QT_QPA_PLATFORM"] = "offscreen";
    options.extraEnvironment["QUILLMARK_SHARE"] = QM_RESOURCES;
    options.extraEnvironment["XDG_DATA_HOME"] = qmtest::TestHome() + "/xdg-data";
    std::vector<std::string> args{QM_SHELL_PROBE, home, "--hold", m_stop};
    args.insert(args.end(), more.begin(), more.end());
    m_child.Start(args, options);
  }
  ~HeldProgram() { Stop(); }
  bool WaitFor(const std::string& prefix, std::string* found = nullptr) {
    std::string line;
    while (m_child.ReadLine(line, kChildLineGuardMs)) {
      m_lines.push_back(line);
      if (line.rfind(prefix, 0) == 0) {
        if (found) *found = line;
        return true;
      }
    }
    return false;
  }
  int Stop() {
    if (!m_child.Running()) return m_status;
    std::ofstream(m_stop) << "stop";
    std::string line;
    while (m_child.ReadLine(line, kChildLineGuardMs)) m_lines.push_back(line);
    m_status = m_child.Wait();
    return m_status;
  }
  int Count(const std::string& line) const {
    int n = 0;
    for (const std::string& l : m_lines) n += l == line;
    return n;
  }
  const std::vector<std::string>& Lines() const { return m_lines; }
  // Whether every window that opened before the first line with the prefix
  // (lines "OPEN..." and "CLOSED") had closed before it, and one had opened:
  // the order the program printed them in, whenever the test read them.
  bool ClosedBefore(const std::string& open, const std::string& closed, const std::string& prefix) const {
    int opened = 0, shut = 0;
    for (const std::string& l : m_lines) {
      if (l.rfind(prefix, 0) == 0) return opened > 0 && opened == shut;
      opened += l.rfind(open, 0) == 0;
      shut += l == closed;
    }
    return false;
  }

 private:
  std::string m_stop;
  platform::ChildProcess m_child;
  std::vector<std::string> m_lines;
  int m_status = -1;
};

TEST(ShellProcesses, ASecondStartHandsItsFileToTheRunningOneAndEnds) {
  const std::string home = FreshHome("handoff");
  const std::string files = qmtest::MakeTempFolder("handoff-files");
  const std::string trades = files + "/My Trades.qif";
  std::ofstream(trades) << "!Type:Invst\n";
  HeldProgram first(home);
  ASSERT_TRUE(first.WaitFor("ready")) << testing::PrintToString(first.Lines());

  // With a file (its path split at the blank, as a shell passes it): the
  // first takes it once, and the second ends after it was handled.
  shelltest::Run second = RunQmpro(home, {files + "/My", "Trades.qif"});
  EXPECT_EQ(second.status, 0);
  std::string line;
  ASSERT_TRUE(first.WaitFor("handoff", &line));
  EXPECT_EQ(line, "handoff " + trades);
  ASSERT_TRUE(first.WaitFor("message", &line));
  EXPECT_EQ(line, "message You cannot import data without an account.|Please add an account first.");

  // Without a file, a directory or a missing file: it only comes forward.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{}, {files}, {files + "/missing.qif"}}) {
    shelltest::Run other = RunQmpro(home, words);
    EXPECT_EQ(other.status, 0);
    ASSERT_TRUE(first.WaitFor("handoff", &line));
    EXPECT_EQ(line, "handoff ");
  }
  EXPECT_EQ(first.Stop(), 0);
  EXPECT_EQ(first.Count("handoff " + trades), 1);
  EXPECT_EQ(first.Count("message You cannot import data without an account.|Please add an account first."), 1);
}

TEST(ShellProcesses, ASecondStartDuringSignInIsToldToRetryAndHandsOverOnceSignedIn) {
  const std::string home = FreshHome("signin");
  ASSERT_TRUE(RunProbe(home, {"--set-password", "s3cret"}).Has("password set"));
  const std::string files = qmtest::MakeTempFolder("signin-files");
  const std::string trades = files + "/trades.qif";
  std::ofstream(trades) << "!Type:Invst\n";
  const std::string gate = files + "/signed-in";
  HeldProgram first(home, {"--answer", "s3cret", "--answer-when", gate});
  ASSERT_TRUE(first.WaitFor("asked Password:")) << testing::PrintToString(first.Lines());

  // The password prompt is open: the second start is told the program is
  // busy and ends with a failure, its file not taken.
  shelltest::Run during = RunProbe(home, {"--", trades});
  EXPECT_EQ(during.status, 1) << testing::PrintToString(during.lines);
  EXPECT_TRUE(during.Has("busy")) << testing::PrintToString(during.lines);

  // Signed in, the next one hands its file over.
  std::ofstream(gate) << "go";
  ASSERT_TRUE(first.WaitFor("ready")) << testing::PrintToString(first.Lines());
  shelltest::Run after = RunProbe(home, {"--", trades});
  EXPECT_EQ(after.status, 0);
  EXPECT_TRUE(after.Has("handed-off"));
  std::string line;
  ASSERT_TRUE(first.WaitFor("handoff", &line));
  EXPECT_EQ(line, "handoff " + trades);
  EXPECT_EQ(first.Stop(), 0);
  EXPECT_EQ(first.Count("handoff " + trades), 1);
}

TEST(ShellProcesses, AFileHandedOverWhileAModalWindowIsOpenIsTakenAtOnceAndOpenedAfterIt) {
  const std::string home = FreshHome("modal");
  const std::string files = qmtest::MakeTempFolder("modal-files");
  const std::string trades = files + "/trades.qif";
  std::ofstream(trades) << "!Type:Invst\n";
  const std::string closed = files + "/closed";
  HeldProgram first(home, {"--modal-until", closed});
  ASSERT_TRUE(first.WaitFor("modal open")) << testing::PrintToString(first.Lines());

  // The modal window stays open until the test closes it below: the second
  // start is answered, and ends, while it is open.
  shelltest::Run second = RunProbe(home, {"--", trades});
  EXPECT_EQ(second.status, 0) << testing::PrintToString(second.lines);
  EXPECT_TRUE(second.Has("handed-off"));

  std::ofstream(closed) << "closed";
  std::string line;
  ASSERT_TRUE(first.WaitFor("handoff", &line)) << testing::PrintToString(first.Lines());
  EXPECT_EQ(line, "handoff " + trades);
  EXPECT_TRUE(first.ClosedBefore("modal open", "modal closed", "handoff"))
      << "opened under the modal window: " << testing::PrintToString(first.Lines());
  EXPECT_EQ(first.Stop(), 0);
}

TEST(ShellProcesses, AFileHandedOverDuringTheGreetingWaitsForItAsForAnyDialog) {
  const std::string home = FreshHome("greeting");
  const std::string files = qmtest::MakeTempFolder("greeting-files");
  const std::string trades = files + "/trades.qif";
  std::ofstream(trades) << "!Type:Invst\n";
  const std::string closed = files + "/closed";
  HeldProgram first(home, {"--greeting-until", closed});
  ASSERT_TRUE(first.WaitFor("page open")) << testing::PrintToString(first.Lines());

  // The greeting is open: the second start hands its file over and ends.
  shelltest::Run second = RunProbe(home, {"--", trades});
  EXPECT_EQ(second.status, 0) << testing::PrintToString(second.lines);
  EXPECT_TRUE(second.Has("handed-off")) << testing::PrintToString(second.lines);

  // The file is opened once the greeting has closed, not under it.
  std::ofstream(closed) << "closed";
  std::string line;
  ASSERT_TRUE(first.WaitFor("handoff", &line)) << testing::PrintToString(first.Lines());
  EXPECT_EQ(line, "handoff " + trades);
  EXPECT_TRUE(first.ClosedBefore("page open", "page closed", "handoff"))
      << "opened under the greeting: " << testing::PrintToString(first.Lines());
  EXPECT_EQ(first.Stop(), 0);
}

// A second start hands its file over while the data load beside the window;
// the load then fails: the program ends, and its message names the file it
// took and does not import (the second start was told it was taken).
TEST(ShellProcesses, AFileHandedOverDuringALoadThatFailsIsNamedInTheFailure) {
  const std::string home = FreshHome("handoff-failed-load");
  ASSERT_EQ(RunProbe(home, {}).status, 0);
  // The data set the start loads is not there: the load fails.
  const std::string state = qmtest::RunProbe({home, "noclient"});
  ASSERT_EQ(state.rfind("state", 0), 0u) << state;
  const std::string files = qmtest::MakeTempFolder("handoff-failed-load-files");
  const std::string trades = files + "/trades.qif";
  std::ofstream(trades) << "!Type:Invst\n";
  const shelltest::Run run = RunProbe(home, {"--beside", "--hand-over", trades});
  EXPECT_EQ(run.status, 1) << testing::PrintToString(run.lines);
  EXPECT_TRUE(run.Has("second taken")) << testing::PrintToString(run.lines);
  EXPECT_EQ(run.Line("message "),
            "message Unable to load data|The file handed over by another start was not imported:|" + trades)
      << testing::PrintToString(run.lines);
  EXPECT_TRUE(run.Has("failed")) << testing::PrintToString(run.lines);
  EXPECT_EQ(run.Line("handoff "), "") << "carried out after the failure";
}

TEST(ShellProcesses, ASecondStartThatFindsNoAnswerIsRefused) {
  const std::string home = FreshHome("refused");
  // A process that holds the home without taking hand-overs.
  qmtest::Probe holder({home, "hold"});
  ASSERT_EQ(holder.Line(), "ready");
  shelltest::Run run = RunProbe(home, {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.Line("message Unable to Initialize new Database.").empty(), false)
      << testing::PrintToString(run.lines);
  holder.EndInput();
  EXPECT_EQ(holder.Wait(), 0);
}

TEST(ShellProcesses, SmokeUnderXvfbAsAPersonStartsIt) {
  const std::string xvfb = platform::FindProgram("xvfb-run");
  ASSERT_FALSE(xvfb.empty()) << "xvfb-run is not installed (tools/setup-debian.sh installs it)";
  const std::string home = FreshHome("smoke");
  // A home with an account and its trades: the start shows the Accounts
  // screen.
  ASSERT_EQ(qmtest::RunProbe({home, "data", "Harbor Brokerage", "3"}).rfind("error", 0), std::string::npos);
  // A lot bought and sold last year, the year the Reports screen starts on.
  ASSERT_EQ(qmtest::RunProbe({home, "closed", "HBR", std::to_string(TaxYearForRange(1) - 1)}).rfind("error", 0),
            std::string::npos);
  // A sale no buy covers: the Groups screen starts on the unmatched sales.
  ASSERT_EQ(qmtest::RunProbe({home, "unmatched", "UNM", std::to_string(TaxYearForRange(1) - 1)}).rfind("error", 0),
            std::string::npos);
  // The pictures are taken in the run's own folder and left in the build
  // folder once checked.
  const std::string shots = qmtest::MakeTempFolder("smoke-shots");
  platform::ChildProcess smoke;
  platform::ProcessOptions options;
  options.extraEnvironment["QUILLMARK_SHARE"] = QM_RESOURCES;
  options.extraEnvironment["XDG_DATA_HOME"] = qmtest::TestHome() + "/xdg-data";
  options.extraEnvironment["XDG_CONFIG_HOME"] = qmtest::TestHome() + "/xdg-config";
  // The real X platform of the Xvfb display, not the tests' offscreen one.
  options.extraEnvironment["QT_QPA_PLATFORM"] = "xcb";
  ASSERT_TRUE(smoke.Start(
      {xvfb, "-a", "-s", "-screen 0 1280x800x24", QM_SHELL_SMOKE, QM_QMPRO, home, shots}, options));
  std::vector<std::string> lines;
  std::string line;
  // The driver's own guards (minutes for each state) end a hung run first.
  while (smoke.ReadLine(line, kDriverLineGuardMs)) lines.push_back(line);
  EXPECT_EQ(smoke.WaitAtMost(shelltest::kEndGuardMs), 0) << shelltest::AllLines(lines);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "smoke ok") << shelltest::AllLines(lines);
  for (const char* letter : {"F", "E", "V", "T", "S", "H"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("popup ") + letter + " ok"), lines.end()) << letter;
  EXPECT_TRUE(fs::exists(shots + "/qmpro-smoke.png"));
  EXPECT_TRUE(fs::exists(shots + "/qmpro-transactions.png"));
  EXPECT_TRUE(fs::exists(shots + "/qmpro-reports.png"));
  EXPECT_TRUE(fs::exists(shots + "/qmpro-groups.png"));
  EXPECT_TRUE(fs::exists(shots + "/qmpro-research.png"));
  // The preferences sheet's Tax Reports and Associated File Types pages.
  EXPECT_TRUE(fs::exists(shots + "/qmpro-preferences-6.png"));
  EXPECT_TRUE(fs::exists(shots + "/qmpro-preferences-8.png"));
  // File > Import of a ".qif" file asked "Associate .qif Files" first.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "associate question Associate .qif Files"), lines.end());
  // The home has an account with trades: its first start greets a returning
  // user with the advice of the Accounts screen it opens on; Help > Helpful
  // Advice showed the Reports screen's advice.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "greeting Helpful Advice/Tip"), lines.end());
  EXPECT_TRUE(fs::exists(shots + "/qmpro-welcome.png"));
  EXPECT_TRUE(fs::exists(shots + "/qmpro-helpful-advice.png"));
  // Tools > Duplicate Transaction - Discovery reached the duplicates dialog.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "duplicates dialog ok"), lines.end());
  EXPECT_TRUE(fs::exists(shots + "/duplicates-dialog.png"));
  // The time to the window, for the record (not a measure the test holds to).
  for (const std::string& l : lines)
    if (l.rfind("window ", 0) == 0 || l.rfind("reports ", 0) == 0) std::printf("%s\n", l.c_str());
  // F6 showed the Reports screen last.
  EXPECT_EQ(IniValue(home, "last_screen"), "137");
  EXPECT_TRUE(LeavePicturesForLooking(shots));
}

// Starts qmpro on a fresh home with one account under Xvfb, types the keys
// and checks the dialog of that title opened and its picture was saved (in
// the run's own folder, its path to picture when given; then left in the
// build folder). A probe step given (its words after the home) puts more
// data in place.
void OpenDialogByKeys(const std::string& name, const std::string& keys, const std::string& title,
                      std::vector<std::string> moreData = {}, std::string* shot = nullptr) {
  const std::string xvfb = platform::FindProgram("xvfb-run");
  ASSERT_FALSE(xvfb.empty()) << "xvfb-run is not installed (tools/setup-debian.sh installs it)";
  const std::string home = FreshHome(name);
  ASSERT_EQ(qmtest::RunProbe({home, "data", "Harbor Brokerage", moreData.empty() ? "3" : "0"}).rfind("error", 0),
            std::string::npos);
  if (!moreData.empty()) {
    moreData.insert(moreData.begin(), home);
    ASSERT_EQ(qmtest::RunProbe(moreData).rfind("error", 0), std::string::npos);
  }
  const std::string shots = qmtest::MakeTempFolder(name + "-shots");
  const std::string picture = shots + "/" + name + ".png";
  if (shot) *shot = picture;
  platform::ChildProcess smoke;
  platform::ProcessOptions options;
  options.extraEnvironment["QUILLMARK_SHARE"] = QM_RESOURCES;
  options.extraEnvironment["XDG_DATA_HOME"] = qmtest::TestHome() + "/xdg-data";
  options.extraEnvironment["QT_QPA_PLATFORM"] = "xcb";
  ASSERT_TRUE(smoke.Start({xvfb, "-a", "-s", "-screen 0 1280x800x24", QM_SHELL_SMOKE, QM_QMPRO, home, shots,
                           keys, name + ".png"},
                          options));
  std::vector<std::string> lines;
  std::string line;
  while (smoke.ReadLine(line, kDriverLineGuardMs)) lines.push_back(line);
  EXPECT_EQ(smoke.WaitAtMost(shelltest::kEndGuardMs), 0) << shelltest::AllLines(lines);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "smoke ok") << shelltest::AllLines(lines);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "dialog " + title), lines.end()) << shelltest::AllLines(lines);
  EXPECT_EQ(Saved(lines, "screenshot " + picture + " "), 1) << shelltest::AllLines(lines);
  EXPECT_TRUE(qmtest::LeaveForLooking(picture, QM_SMOKE_OUT));
}

// Starts qmpro on a fresh home with one account's trades under Xvfb, types
// the keys into the main window and checks the screen's picture was saved
// (in the run's own folder, its path to picture when given; then left in
// the build folder to be looked at) and the program ended cleanly.
void ShootScreenByKeys(const std::string& name, const std::string& keys, std::string* shotPath = nullptr) {
  const std::string xvfb = platform::FindProgram("xvfb-run");
  ASSERT_FALSE(xvfb.empty()) << "xvfb-run is not installed (tools/setup-debian.sh installs it)";
  const std::string home = FreshHome(name);
  ASSERT_EQ(qmtest::RunProbe({home, "data", "Harbor Brokerage", "3"}).rfind("error", 0), std::string::npos);
  const std::string shots = qmtest::MakeTempFolder(name + "-shots");
  const std::string picture = shots + "/" + name + ".png";
  if (shotPath) *shotPath = picture;
  platform::ChildProcess smoke;
  platform::ProcessOptions options;
  options.extraEnvironment["QUILLMARK_SHARE"] = QM_RESOURCES;
  options.extraEnvironment["XDG_DATA_HOME"] = qmtest::TestHome() + "/xdg-data";
  options.extraEnvironment["QT_QPA_PLATFORM"] = "xcb";
  ASSERT_TRUE(smoke.Start({xvfb, "-a", "-s", "-screen 0 1280x800x24", QM_SHELL_SMOKE, QM_QMPRO, home, shots,
                           "screen " + keys, name + ".png"},
                          options));
  std::vector<std::string> lines;
  std::string line;
  while (smoke.ReadLine(line, kDriverLineGuardMs)) lines.push_back(line);
  smoke.WaitAtMost(shelltest::kEndGuardMs);
  // The screen was shot (by this run) with more than a few colours and the
  // program ended as asked.
  int colours = 0;
  const std::string shot = "screen " + picture + " ";
  for (const std::string& l : lines)
    if (l.rfind(shot, 0) == 0) colours = std::atoi(l.c_str() + shot.size());
  EXPECT_GE(colours, 16) << shelltest::AllLines(lines);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "exit 0"), lines.end()) << shelltest::AllLines(lines);
  EXPECT_TRUE(qmtest::LeaveForLooking(picture, QM_SMOKE_OUT));
}

// Starts qmpro under Xvfb on a home of 20,000 trades in three accounts, the
// given number of times, through the smoke driver's --menus-during-load mode
// (the File menu opened and closed by keys throughout each start's load, or
// the keys typed once the window shows; the load held until then, so that
// it still runs however fast the machine is), with one thread spinning per
// processor beside it; the driver's lines and what the program wrote to its
// error output.
struct LargeHomeStarts {
  std::vector<std::string> lines;
  std::string errors;
  int Count(const std::string& prefix) const {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }
};

void StartOnALargeHome(const std::string& name, int starts, const std::string& keys, LargeHomeStarts& run) {
  const std::string xvfb = platform::FindProgram("xvfb-run");
  ASSERT_FALSE(xvfb.empty()) << "xvfb-run is not installed (tools/setup-debian.sh installs it)";
  const std::string home = FreshHome(name);
  const std::string made = qmtest::RunProbe({home, "histories", "20000"});
  ASSERT_EQ(made.rfind("state History 1:", 0), 0u) << made;
  // No greeting, and no upgrade: the data are of the version that runs.
  std::ofstream(home + "/quillmark.ini") << "[Settings]\nstartup_tip=0\ncurrent_qm_ver=3.7.00.10.12.09\n";
  const std::string log = home + "-errors.txt";
  platform::ChildProcess driver;
  platform::ProcessOptions options;
  options.extraEnvironment["QUILLMARK_SHARE"] = QM_RESOURCES;
  options.extraEnvironment["XDG_DATA_HOME"] = qmtest::TestHome() + "/xdg-data";
  options.extraEnvironment["QT_QPA_PLATFORM"] = "xcb";
  const unsigned busy = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::string> args = {xvfb, "-a", "-s", "-screen 0 1280x800x24", QM_SHELL_SMOKE, "--menus-during-load",
                                   QM_QMPRO, home, log, std::to_string(starts), std::to_string(busy)};
  if (!keys.empty()) args.push_back(keys);
  ASSERT_TRUE(driver.Start(args, options));
  std::string line;
  // Each start ends within the driver's guard (ten minutes) or counts as not
  // ended.
  while (driver.ReadLine(line, kDriverLineGuardMs)) run.lines.push_back(line);
  EXPECT_EQ(driver.WaitAtMost(shelltest::kEndGuardMs), 0) << testing::PrintToString(run.lines);
  run.errors = qmtest::ReadBytes(log);
}

// What the program must never write: a widget or timer used off its thread,
// a modal loop entered inside another, a thread sanitizer's report.
void ExpectNoThreadFaults(const std::string& errors) {
  for (const char* fault : {"ThreadSanitizer", "Timers cannot be started from another thread",
                            "Recursive call detected", "different thread", "outside the GUI thread"})
    EXPECT_EQ(errors.find(fault), std::string::npos) << fault << "\n" << errors;
}

TEST(ShellProcesses, EveryStartOnALargeHomeEndsWithTheFileMenuOpenedAndClosedThroughoutItsLoad) {
  LargeHomeStarts run;
  ASSERT_NO_FATAL_FAILURE(StartOnALargeHome("menus-during-load", 3, "", run));
  ASSERT_FALSE(run.lines.empty());
  // Each start ended (its report's end line), also the first, whose menu
  // was left open from the moment the window showed; every Alt+F opened the
  // menu and every Escape closed it again while the others loaded.
  EXPECT_EQ(run.lines.back(), "menus ok") << testing::PrintToString(run.lines);
  EXPECT_EQ(run.Count("start "), 3) << testing::PrintToString(run.lines);
  for (const std::string& l : run.lines)
    if (l.rfind("start ", 0) == 0) {
      EXPECT_NE(l.find(" ended "), std::string::npos) << l;
      // The window answered while the data loaded: the menu opened before
      // the start had ended.
      int loading = 0;
      const size_t at = l.find(" loading=");
      if (at != std::string::npos) loading = std::atoi(l.c_str() + at + 9);
      EXPECT_GE(loading, 1) << l;
    }
  ExpectNoThreadFaults(run.errors);
}

TEST(ShellProcesses, ACommandChosenByKeysWhileALargeHomeLoadsRunsOnceTheStartHasEnded) {
  // Help > About, chosen as the window shows: it waits for the load and the
  // rest of the start, then opens.
  LargeHomeStarts run;
  ASSERT_NO_FATAL_FAILURE(StartOnALargeHome("command-during-load", 2, "alt+h a", run));
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back(), "menus ok") << testing::PrintToString(run.lines);
  EXPECT_EQ(run.Count("start "), 2) << testing::PrintToString(run.lines);
  for (const std::string& l : run.lines)
    if (l.rfind("start ", 0) == 0) {
      EXPECT_NE(l.find(" ended "), std::string::npos) << l;
      EXPECT_NE(l.find("title=Quillmark - Accounts"), std::string::npos) << l;
      EXPECT_NE(l.find("dialog=About Quillmark"), std::string::npos) << l;
      // The keys were typed while the load was held: chosen during it.
      EXPECT_NE(l.find(" keys=loading"), std::string::npos) << l;
    }
  ExpectNoThreadFaults(run.errors);
}

TEST(ShellProcesses, WashSalesSwitchedOverTheReportsScreenShowThereAtOnceUnderXvfb) {
  // F6 shows the Tax Reports screen; View > Properties opens the sheet,
  // Ctrl+Tab its Wash Sales page, Alt+F chooses "Off", Alt+N "On", and Enter
  // is OK. Turned off, the screen reads "Wash Sale is Off" and the status bar
  // "Wash Sale Adjust: OFF"; turned on again, "Standard Report" and "Wash
  // Sale Adjust: ON", without another screen chosen in between.
  const std::string sheet = " screen:Reports alt+v o window:Quillmark ctrl+Tab ";
  const std::string off = sheet + "alt+f Return gone:Quillmark screen:Reports";
  const std::string on = sheet + "alt+n Return gone:Quillmark screen:Reports";
  std::string offPath, onPath;
  ShootScreenByKeys("reports-wash-off", "F6" + off, &offPath);
  // A click on the screen's empty band gives the main window the keyboard
  // again after the sheet (no window manager runs here).
  ShootScreenByKeys("reports-wash-on", "F6" + off + " click:700,240" + on, &onPath);
  // The screen changed between the two: the second switch took.
  const QImage offShot(QString::fromStdString(offPath));
  const QImage onShot(QString::fromStdString(onPath));
  ASSERT_FALSE(offShot.isNull());
  ASSERT_FALSE(onShot.isNull());
  EXPECT_NE(offShot, onShot);
}

// The first visit to the Research screen keeps the window drawn: shot at
// once after View > Research, while the browser panes start, it shows the
// window, not a black one.
TEST(ShellProcesses, TheFirstVisitToResearchKeepsTheWindowDrawnUnderXvfb) {
  ShootScreenByKeys("research-first", "alt+v e");
}

// On a 1440 x 900 screen the first window takes four fifths of it; the
// Performance screen's Realized Gain/Loss Details, chosen with the mouse from
// the view list, is saved for a look at its whole headings.
TEST(ShellProcesses, TheFirstWindowFitsA1440By900Screen) {
  const std::string xvfb = platform::FindProgram("xvfb-run");
  ASSERT_FALSE(xvfb.empty()) << "xvfb-run is not installed (tools/setup-debian.sh installs it)";
  const std::string home = FreshHome("first-window");
  ASSERT_EQ(qmtest::RunProbe({home, "data", "Harbor Brokerage", "3"}).rfind("error", 0), std::string::npos);
  ASSERT_EQ(qmtest::RunProbe({home, "closed", "HBR", std::to_string(TaxYearForRange(1) - 1)}).rfind("error", 0),
            std::string::npos);
  const std::string shots = qmtest::MakeTempFolder("first-window-shots");
  const std::string picture = shots + "/performance-1440.png";
  platform::ChildProcess smoke;
  platform::ProcessOptions options;
  options.extraEnvironment["QUILLMARK_SHARE"] = QM_RESOURCES;
  options.extraEnvironment["XDG_DATA_HOME"] = qmtest::TestHome() + "/xdg-data";
  options.extraEnvironment["QT_QPA_PLATFORM"] = "xcb";
  // View > Performance, then the Display View list and its "Realized
  // Gain/Loss Details" (the window sits centred at 144, 90).
  ASSERT_TRUE(smoke.Start({xvfb, "-a", "-s", "-screen 0 1440x900x24", QM_SHELL_SMOKE, QM_QMPRO, home, shots,
                           "screen alt+v p screen:Performance click:508,224 click:485,360", "performance-1440.png"},
                          options));
  std::vector<std::string> lines;
  std::string line;
  while (smoke.ReadLine(line, kDriverLineGuardMs)) lines.push_back(line);
  EXPECT_EQ(smoke.WaitAtMost(shelltest::kEndGuardMs), 0) << shelltest::AllLines(lines);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "smoke ok") << shelltest::AllLines(lines);
  int width = 0, height = 0;
  for (const std::string& l : lines) std::sscanf(l.c_str(), "frame %dx%d", &width, &height);
  EXPECT_GE(width, 1150);
  EXPECT_GE(height, 720);
  EXPECT_EQ(Saved(lines, "screen " + picture + " "), 1) << shelltest::AllLines(lines);
  EXPECT_TRUE(qmtest::LeaveForLooking(picture, QM_SMOKE_OUT));
}

TEST(ShellProcesses, TheReconcileWizardOpensFromTheToolsMenuUnderXvfb) {
  // Tools > "Reconcile Gain/Loss" by the mnemonics; the first account chosen
  // with the arrow key, then Continue to the status page with its steps.
  // The wizard loads its totals behind a job's window before it shows, and
  // again (a job) after each choice.
  OpenDialogByKeys("reconcile-wizard", "alt+t g window:Reconcile quiet Down quiet window:Reconcile alt+c quiet",
                   "Reconcile Gain/Loss");
}

TEST(ShellProcesses, TheSecurityDialogOpensFromTheEditMenuUnderXvfb) {
  // Edit by its mnemonic, then "Symbol(s) - Add/Modify" by its own.
  OpenDialogByKeys("security-dialog", "alt+e s", "Add/Modify Security");
}

TEST(ShellProcesses, TheJournalOutAndMarkToMarketDialogsOpenFromTheEditMenuUnderXvfb) {
  // Edit by its mnemonic, then each item by its own.
  OpenDialogByKeys("journal-out", "alt+e j", "Journal Out Events");
  OpenDialogByKeys("mark-to-market", "alt+e k", "Mark-to-Market Adjustments");
}

TEST(ShellProcesses, TheCorporateActionsDialogOpensFromTheEditMenuUnderXvfb) {
  // Edit by its mnemonic, then "Symbol(s) - Corporate Actions" by its own.
  OpenDialogByKeys("corporate-actions", "alt+e c", "Corporate Actions");
}

TEST(ShellProcesses, ThePositionRepairDialogsOpenFromTheToolsMenuUnderXvfb) {
  // Tools by its mnemonic, then each item by its own. The account's trades
  // have no broker positions yet: the red light shows beside the status.
  std::string shot;
  OpenDialogByKeys("reconcile-account", "alt+t a", "Reconcile an Account (Missing Position Discovery)", {}, &shot);
  const QImage picture(QString::fromStdString(shot));
  int red = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) red += picture.pixel(x, y) == qRgb(255, 0, 0);
  EXPECT_GE(red, 64);
  // An unmatched sale is the walk's case.
  OpenDialogByKeys("reconcile-baseline", "alt+t b", "Invalid Baseline Transaction", {"unmatched", "ZQX", "2009"});
  OpenDialogByKeys("confirm-calculations", "alt+t c", "Recalculate Missing or Inconsistent Data Fields");
}

TEST(ShellProcesses, TheOptionEventDialogOpensFromTheToolsMenuUnderXvfb) {
  // Tools by its mnemonic, then "Options - Manual Exercise/Assign Dialog" by
  // its own, over a call still open that expires after today.
  OpenDialogByKeys("option-events", "alt+t o", "Exercise/Assign/Expire Options - Part 1", {"opencall", "ACMEC"});
}

TEST(ShellProcesses, TheGroupToolDialogsOpenFromTheToolsMenuUnderXvfb) {
  // Tools by its mnemonic, then each item by its own.
  OpenDialogByKeys("lots-from-fills", "alt+t v", "Original Lot(s) From Fills Discovery");
  OpenDialogByKeys("lock-groups", "alt+t k", "Lock/Unlock Groups");
  OpenDialogByKeys("smart-time", "alt+t m", "Smart Time");
  OpenDialogByKeys("best-fit", "alt+t i", "Reconcile - Best Fit");
}

TEST(ShellProcesses, TheAutomaticOptionEventsDialogOpensFromTheToolsMenuUnderXvfb) {
  // Tools by its mnemonic, then "Options - Automatic Exercise/Assign Dialog"
  // by its own.
  OpenDialogByKeys("auto-options", "alt+t u", "Automatically Exercise/Assign/Expire Options");
}

TEST(ShellProcesses, ApplyReminderOpensForAReminderTradeUnderXvfb) {
  // The Transactions screen with every date shown; its only trades are a
  // call and its exercise reminder, the second row, which the smoke driver
  // marks; Enter modifies it.
  OpenDialogByKeys("apply-reminder", "Return", "Apply Reminder",
                   {"reminder", "ACMEC", std::to_string(TaxYearForRange(1))});
}

TEST(ShellProcesses, TheDiscoveryDialogsOpenFromTheToolsMenuUnderXvfb) {
  // Tools by its mnemonic, then "Sequence Errors Discovery" and
  // "Long/Short Transaction Discovery" by their own.
  OpenDialogByKeys("sequence-errors", "alt+t q", "Find and Fix Sequence Errors");
  OpenDialogByKeys("long-short", "alt+t l", "Long/Short Transaction Discovery");
}

TEST(ShellProcesses, TheReconcileDialogOpensFromTheToolsMenuUnderXvfb) {
  // Tools by its mnemonic, then "Reconcile Transactions" by its own.
  OpenDialogByKeys("reconcile-1099", "alt+t t", "Reconcile Transactions");
}

TEST(ShellProcesses, TheTransactionSheetOpensByCtrlTUnderXvfb) {
  // Edit > Transaction(s) - Add/Modify by its accelerator: "Select
  // Transaction Type" first, where Right opens Stock, Down marks its Buy and
  // Enter confirms; the home has no stock symbol yet, so the sheet warns
  // first and Enter goes on.
  OpenDialogByKeys("transaction-sheet", "ctrl+t Right Down Return Return", "Add Transactions");
}

TEST(ShellProcesses, TheTradeMovingDialogsOpenFromTheirMenusUnderXvfb) {
  // Edit by its mnemonic, then "Symbol(s) - Rename/Change Name" and
  // "Transaction(s) - Move to Account" by their own; Tools, then "Options -
  // Undo Exercise/Assign".
  // A stock with trades, so that the lists show it.
  OpenDialogByKeys("rename-symbol", "alt+e r", "Symbol - Rename/Change Name", {"closed", "HBR", "2009"});
  OpenDialogByKeys("move-to-account", "alt+e m", "Transfer Account/Transactions");
  OpenDialogByKeys("undo-option-events", "alt+t d", "Undo Exercise/Assign/Expire Events");
}

TEST(ShellProcesses, TheTransactionTypeChooserOpensByCtrlTUnderXvfb) {
  // Edit > Transaction(s) - Add/Modify by its accelerator.
  OpenDialogByKeys("type-chooser", "ctrl+t", "Select Transaction Type");
}

TEST(ShellProcesses, TheExportAndArchiveDialogsOpenFromTheFileMenuUnderXvfb) {
  // File by its mnemonic, then Export > "To Tax Software", and "Archive
  // Prior Tax Year(s)", each by its own.
  OpenDialogByKeys("export-dialog", "alt+f t x", "Export As");
  OpenDialogByKeys("archive-dialog", "alt+f h", "Archive Prior Tax Year(s)");
}

}  // namespace
