// The program under Xvfb on a 1280 x 1024 screen, its main window at the
// size it first takes there: Tools > Reconcile Gain/Loss, an account chosen
// and a row's Show Details. The main window shows the rows and has the
// keyboard; the wizard, with no room beside that window, has folded to a
// strip that lies over little of it, so the rows stay in sight; the strip
// brings the wizard back whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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

namespace {

struct Placed {
  bool found = false;
  long long x = 0, y = 0, w = 0, h = 0;
};

// The last "geometry TITLE X Y W H" line the driver printed for the title.
Placed GeometryOf(const std::vector<std::string>& lines, const std::string& title) {
  Placed p;
  const std::string prefix = "geometry " + title + " ";
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0)
      p.found = std::sscanf(line.c_str() + prefix.size(), "%lld %lld %lld %lld", &p.x, &p.y, &p.w, &p.h) == 4;
  return p;
}

}  // namespace

TEST(ShellProcesses, AWizardDetailLeavesItsRowsInSightUnderXvfb) {
  const std::string xvfb = platform::FindProgram("xvfb-run");
  ASSERT_FALSE(xvfb.empty()) << "xvfb-run is not installed (tools/setup-debian.sh installs it)";
  const std::string home = shelltest::FreshHome("wizard-detail");
  // Three accounts of buys and sales over several years.
  ASSERT_EQ(qmtest::RunProbe({home, "histories", "300"}).rfind("state History 1:", 0), 0u);
  std::ofstream(home + "/quillmark.ini") << "[Settings]\nstartup_tip=0\n";
  const shelltest::DriveWalk walk("wizard-detail");
  const std::string picture = walk.files + "/wizard-detail-rows.png";

  const std::string wizard = "window:Reconcile Gain/Loss";
  const shelltest::Run run = walk.Drive(xvfb, "1280x1024", home, {
           "title:Quillmark - Accounts", "main", "keys:alt+t", "menus:1", "keys:g", wizard,
           // The first account; its totals load behind a job's window.
           "keys:Down", "quiet", "quiet", wizard,
           // From the account through Range Type, Year and Period to b)
           // Sells' Show Details, pressed.
           "keys:Tab Tab Tab Tab space", "handled",
           // The main window shows the sales and has the keyboard, given by
           // the program.
           "title:Quillmark - Transactions", "keyboard:main", "handled", "handled", "geometry:main",
           "geometry:Reconcile Gain/Loss", "shot:" + picture,
           // Back to the wizard (its strip's button), whole again; closed.
           wizard, "keys:alt+r", "handled", "geometry:Reconcile Gain/Loss", wizard, "keys:alt+l",
           "gone:Reconcile Gain/Loss", "exit"});
  const std::vector<std::string>& lines = run.lines;
  EXPECT_EQ(run.status, 0) << shelltest::AllLines(lines);
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(lines.back(), "drive ok") << walk.Told(run);
  EXPECT_TRUE(qmtest::LeaveForLooking(picture, QM_SMOKE_OUT));

  // Where the windows lay while the rows were shown, and the wizard after.
  const Placed main = GeometryOf(lines, "Quillmark - Transactions");
  std::vector<Placed> wizardPlaces;
  for (const std::string& l : lines)
    if (l.rfind("geometry Reconcile Gain/Loss ", 0) == 0) wizardPlaces.push_back(GeometryOf({l}, "Reconcile Gain/Loss"));
  ASSERT_TRUE(main.found) << shelltest::AllLines(lines);
  ASSERT_EQ(wizardPlaces.size(), 2u) << shelltest::AllLines(lines);
  const Placed& aside = wizardPlaces[0];
  const Placed& back = wizardPlaces[1];
  const long long overW = std::max(0LL, std::min(aside.x + aside.w, main.x + main.w) - std::max(aside.x, main.x));
  const long long overH = std::max(0LL, std::min(aside.y + aside.h, main.y + main.h) - std::max(aside.y, main.y));
  EXPECT_LE(overW * overH * 10, main.w * main.h) << "the wizard lies over the rows\n" << shelltest::AllLines(lines);
  // The whole wizard is larger than its strip.
  EXPECT_GT(back.w * back.h, aside.w * aside.h) << shelltest::AllLines(lines);
}
