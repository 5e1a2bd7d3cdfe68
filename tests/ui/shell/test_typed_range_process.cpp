// The program under Xvfb: on the Transactions screen a From date typed, Tab
// and a To date typed at once after it, all sent by the display before the
// From date's reload has shown its job's window. Every key arrives where it
// was typed: the To date reaches To whole (here a date that is no date, so
// the program says so, naming To), none is lost or taken by From.
#include <gtest/gtest.h>

#include <fstream>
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
