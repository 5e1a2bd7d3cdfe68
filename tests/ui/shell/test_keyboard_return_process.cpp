// The program under Xvfb, with no window manager to give the keyboard back
// and the pointer off every window: after File > Archive Prior Tax Year(s)
// has told that the account is not reconciled and closed, and after the
// dialog is closed by its Close button, the program itself has given the
// main window the keyboard, and Alt+F typed at once opens its File menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "tests/support/ProbeProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestFolders.h"
#include "tests/support/TestHelpers.h"
#include "tests/ui/shell/DriveWalk.h"
#include "tests/ui/shell/ShellTestSupport.h"

namespace fs = std::filesystem;

TEST(ShellProcesses, AfterArchivesMessageAndDialogTheKeyboardIsBackInTheMainWindowUnderXvfb) {
  const std::string xvfb = platform::FindProgram("xvfb-run");
  ASSERT_FALSE(xvfb.empty()) << "xvfb-run is not installed (tools/setup-debian.sh installs it)";
  const std::string home = shelltest::FreshHome("keyboard-return");
  // An account with trades and a closed round trip of 2009; it is not
  // reconciled, so Archive stops with its message.
  ASSERT_EQ(qmtest::RunProbe({home, "data", "Main", "20"}).rfind("state Main:20", 0), 0u);
  ASSERT_EQ(qmtest::RunProbe({home, "closed", "ACME", "2009"}).rfind("state Main:22", 0), 0u);
  std::ofstream(home + "/quillmark.ini") << "[Settings]\nstartup_tip=0\n";
  const shelltest::DriveWalk walk("keyboard-return");
  const std::string picture = walk.files + "/keyboard-return.png";

  const std::string archive = "window:Archive Prior Tax Year(s)";
  const shelltest::Run run = walk.Drive(xvfb, "1280x800", home, {
           "title:Quillmark - Accounts", "main", "pointer:2,2",
           // File > Archive Prior Tax Year(s), Continue: the message, Return
           // in it, and the dialog closes after it.
           "keys:alt+f", "menus:1", "keys:h", archive, "keys:alt+n", "log:This account has not been reconciled",
           "dismiss:Quillmark: Reconcile Process Stopped", "gone:Archive Prior Tax Year(s)",
           // The keyboard is back where the user was, given by the program.
           "keyboard:main", "keys:alt+f", "menus:1", "shot:" + picture, "keys:Escape", "nomenus",
           // Again, the dialog closed by its Close button.
           "keys:alt+f", "menus:1", "keys:h", archive, "keys:alt+c", "gone:Archive Prior Tax Year(s)",
           "keyboard:main", "keys:alt+f", "menus:1", "keys:Escape", "nomenus", "exit"});
  const std::vector<std::string>& lines = run.lines;
  EXPECT_EQ(run.status, 0) << shelltest::AllLines(lines);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "drive ok") << walk.Told(run);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "keyboard Quillmark - Accounts"), 2)
      << shelltest::AllLines(lines);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "exit 0"), lines.end()) << shelltest::AllLines(lines);
  EXPECT_TRUE(qmtest::LeaveForLooking(picture, QM_SMOKE_OUT));
}
