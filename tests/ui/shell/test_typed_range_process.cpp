// The program under Xvfb: on the Transactions screen a From date typed, Tab
// and a To date typed after it, at once or at a typist's pace, while the
// From date's reload shows its job's window and closes it. Every key arrives
// where it was typed: the To date reaches To whole, none is lost or taken by
// From.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "tests/support/ProbeProcess.h"
#include "tests/support/TestFolders.h"
#include "tests/support/TestHelpers.h"
#include "tests/ui/shell/DriveWalk.h"
#include "tests/ui/shell/ShellTestSupport.h"

TEST(ShellProcesses, AToDateTypedAtOnceAfterTheFromDatesTabArrivesWholeUnderXvfb) {
  const std::string xvfb = platform::FindProgram("xvfb-run");
  ASSERT_FALSE(xvfb.empty()) << "xvfb-run is not installed (tools/setup-debian.sh installs it)";
  const std::string home = shelltest::FreshHome("typed-range");
  // Three accounts of buys and sales over several years.
  ASSERT_EQ(qmtest::RunProbe({home, "histories", "300"}).rfind("state History 1:", 0), 0u);
  std::ofstream(home + "/quillmark.ini") << "[Settings]\nstartup_tip=0\n";
  const shelltest::DriveWalk walk("typed-range");

  const shelltest::Run run = walk.Drive(xvfb, "1280x800", home, {
           "title:Quillmark - Accounts", "main", "keys:alt+v", "menus:1", "keys:t",
           "title:Quillmark - Transactions", "quiet",
           // Date Range Type: From & To Dates; then From.
           "keys:alt+d", "handled", "keys:Up", "quiet", "keys:Tab", "handled",
           // Typed at once: the From date reloads the list behind a job's
           // window while the rest is on its way.
           "type:02/01/2009", "keys:Tab", "type:13/31/2010",
           "log:\"13/31/2010\" in To is not a date", "dismiss:Quillmark", "quiet", "exit"});
  const std::vector<std::string>& lines = run.lines;
  EXPECT_EQ(run.status, 0) << shelltest::AllLines(lines);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "drive ok") << walk.Told(run);
  const std::string told = qmtest::ReadBytes(walk.messages);
  EXPECT_EQ(told.rfind("Quillmark: \"13/31/2010\" in To is not a date. Please type a date from 01/01/1900 to ", 0), 0u)
      << told;
  EXPECT_EQ(told.find('\n'), told.size() - 1) << told;
}

// Dates typed at a typist's pace, 8 to 100 ms between keys, one walk at
// each pace, all at once: "03/01/2013" into From reloads the list behind a
// job's window while Tab and "11/30/2013" are typed, their keys arriving
// before that window has the keyboard, while it has it and at it once it has
// closed. Every key reaches the field it was typed into, in order: each walk
// ends with From 03/01/2013 and To 11/30/2013 (as the program stores them at
// its exit) and no message, never with a key lost, a To date taken by From
// or a date half typed.
TEST(ShellProcesses, DatesTypedAtATypistsPaceDuringAReloadArriveWholeInTheirFieldsUnderXvfb) {
  const std::string xvfb = platform::FindProgram("xvfb-run");
  ASSERT_FALSE(xvfb.empty()) << "xvfb-run is not installed (tools/setup-debian.sh installs it)";
  const std::vector<int> paces = {8, 15, 30, 60, 100};
  auto walkAt = [&xvfb, &paces](int pace) {
    const std::string name = "typed-pace-" + std::to_string(pace);
    const std::string home = shelltest::FreshHome(name);
    if (qmtest::RunProbe({home, "histories", "300"}).rfind("state History 1:", 0) != 0)
      return name + ": the history was not made";
    std::ofstream(home + "/quillmark.ini") << "[Settings]\nstartup_tip=0\n";
    const shelltest::DriveWalk walk(name);
    const std::string picture = walk.files + "/" + name + ".png";
    const shelltest::Run run = walk.Drive(
        xvfb, "1280x800", home,
        {"title:Quillmark - Accounts", "main", "keys:alt+v", "menus:1", "keys:t", "title:Quillmark - Transactions",
         "quiet", "keys:alt+d", "handled", "keys:Up", "quiet", "keys:Tab", "handled",
         "pace:" + std::to_string(pace), "type:03/01/2013", "keys:Tab", "type:11/30/2013", "pace:0", "quiet",
         "shot:" + picture, "exit"});
    const std::string told = qmtest::ReadBytes(walk.messages);
    const std::string range = qmtest::RunProbe({home, "range"});
    if (run.lines.empty() || run.lines.back() != "drive ok" || !told.empty() ||
        range != "range 03/01/2013 11/30/2013")
      return name + ": " + range + "\n" + walk.Told(run);
    if (pace == paces.front()) qmtest::LeaveForLooking(picture, QM_SMOKE_OUT);
    return std::string();
  };
  std::vector<std::future<std::string>> walks;
  for (int pace : paces) walks.push_back(std::async(std::launch::async, walkAt, pace));
  for (auto& w : walks) {
    const std::string fault = w.get();
    EXPECT_TRUE(fault.empty()) << fault;
  }
}
