// The program under Xvfb: in the gain/loss reconciliation wizard a year is
// typed into Year at a typist's speed over the year shown, then a row's Show
// Details pressed. The year typed is the one taken (the wizard's dates are
// that year's), and the wizard folds beside the rows and stays folded, the
// main window keeping the keyboard.
#include <gtest/gtest.h>

#include <cstdio>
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

namespace {

struct Placed {
  bool found = false;
  long long x = 0, y = 0, w = 0, h = 0;
};

// Every "geometry TITLE X Y W H" line the driver printed for the title.
std::vector<Placed> GeometriesOf(const std::vector<std::string>& lines, const std::string& title) {
  std::vector<Placed> all;
  const std::string prefix = "geometry " + title + " ";
  for (const std::string& line : lines) {
    if (line.rfind(prefix, 0) != 0) continue;
    Placed p;
    p.found = std::sscanf(line.c_str() + prefix.size(), "%lld %lld %lld %lld", &p.x, &p.y, &p.w, &p.h) == 4;
    all.push_back(p);
  }
  return all;
}

}  // namespace

TEST(ShellProcesses, AYearTypedIntoTheWizardIsTakenAndShowDetailsFoldsItUnderXvfb) {
  const std::string xvfb = platform::FindProgram("xvfb-run");
  ASSERT_FALSE(xvfb.empty()) << "xvfb-run is not installed (tools/setup-debian.sh installs it)";
  const std::string home = shelltest::FreshHome("wizard-year");
  // Three accounts of buys and sales from 2005 to 2010.
  ASSERT_EQ(qmtest::RunProbe({home, "histories", "300"}).rfind("state History 1:", 0), 0u);
  std::ofstream(home + "/quillmark.ini") << "[Settings]\nstartup_tip=0\n";
  const shelltest::DriveWalk walk("wizard-year");
  const std::string picture = walk.files + "/wizard-year-rows.png";

  const std::string wizard = "window:Reconcile Gain/Loss";
  const shelltest::Run run = walk.Drive(xvfb, "1280x1024", home, {
           "title:Quillmark - Accounts", "main", "keys:alt+t", "menus:1", "keys:g", wizard,
           // The first account; its totals load behind a job's window.
           "keys:Down", "quiet", "quiet", wizard, "geometry:Reconcile Gain/Loss",
           // Through Range Type to Year: 2008 typed over the year shown, then
           // on to Period; the totals reload for the year typed.
           "keys:Tab Tab", "type:2008", "keys:Tab", "quiet", "geometry:Reconcile Gain/Loss",
           // On to a) Sales' Show Details, pressed.
           "keys:Tab space", "handled",
           // The main window shows the rows and has the keyboard; the wizard
           // has folded beside them and stays so.
           "title:Quillmark - Transactions", "keyboard:main", "handled", "handled", "handled",
           "geometry:Reconcile Gain/Loss", "keyboard:main", "shot:" + picture,
           // Back to the wizard whole (its strip's letter in the main
           // window); closed.
           "keys:alt+r", "handled", wizard, "geometry:Reconcile Gain/Loss", "keys:alt+l",
           "gone:Reconcile Gain/Loss", "exit"});
  const std::vector<std::string>& lines = run.lines;
  EXPECT_EQ(run.status, 0) << shelltest::AllLines(lines);
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(lines.back(), "drive ok") << walk.Told(run);
  EXPECT_TRUE(qmtest::LeaveForLooking(picture, QM_SMOKE_OUT));

  const std::vector<Placed> places = GeometriesOf(lines, "Reconcile Gain/Loss");
  ASSERT_EQ(places.size(), 4u) << shelltest::AllLines(lines);
  const Placed& whole = places[1];
  const Placed& aside = places[2];
  // Folded to its strip while the rows are shown, whole again after.
  EXPECT_LT(aside.w * aside.h * 4, whole.w * whole.h) << shelltest::AllLines(lines);
  EXPECT_EQ(places[3].w * places[3].h, whole.w * whole.h) << shelltest::AllLines(lines);
}

// A year typed into Year at a typist's pace, 8 to 100 ms between keys, one
// walk at each pace, all at once: "2007" typed over 2010, each key arriving
// while the totals may be reloading behind a job's window, then Tab on to
// Period, Tab to a) Sales' Show Details and Space, all at the same pace. The
// wizard takes the year typed whole, not a year its first keys pass on the
// way, and no key is lost to a reload: Show Details hands the wizard's range
// to the Transactions screen, and the program stores that range at its exit
// as 01/01/2007 to 12/31/2007, with no message.
TEST(ShellProcesses, AYearTypedIntoTheWizardAtATypistsPaceIsTakenWholeUnderXvfb) {
  const std::string xvfb = platform::FindProgram("xvfb-run");
  ASSERT_FALSE(xvfb.empty()) << "xvfb-run is not installed (tools/setup-debian.sh installs it)";
  const std::vector<int> paces = {8, 30, 100};
  auto walkAt = [&xvfb, &paces](int pace) {
    const std::string name = "wizard-year-pace-" + std::to_string(pace);
    const std::string home = shelltest::FreshHome(name);
    // Three accounts of buys and sales from 2005 to 2010.
    if (qmtest::RunProbe({home, "histories", "300"}).rfind("state History 1:", 0) != 0)
      return name + ": the history was not made";
    std::ofstream(home + "/quillmark.ini") << "[Settings]\nstartup_tip=0\n";
    const shelltest::DriveWalk walk(name);
    const std::string picture = walk.files + "/" + name + ".png";
    const std::string wizard = "window:Reconcile Gain/Loss";
    const shelltest::Run run = walk.Drive(
        xvfb, "1280x1024", home,
        {"title:Quillmark - Accounts", "main", "keys:alt+t", "menus:1", "keys:g", wizard,
         // The first account, its totals loaded; through Range Type to Year,
         // 2010 chosen there (its totals loaded) and back to Year.
         "keys:Down", "quiet", "quiet", wizard, "keys:Tab Tab", "type:2010", "keys:Tab", "quiet",
         "keys:shift+Tab", "quiet",
         // 2007 typed over 2010 at the pace, then Tab to Period and on to
         // a) Sales' Show Details, pressed at the same pace: the
         // Transactions screen takes the wizard's range.
         "pace:" + std::to_string(pace), "type:2007", "keys:Tab", "keys:Tab space", "pace:0", "handled",
         "title:Quillmark - Transactions", "keyboard:main", "quiet", "shot:" + picture, "exit"});
    const std::string told = qmtest::ReadBytes(walk.messages);
    const std::string range = qmtest::RunProbe({home, "range"});
    if (run.lines.empty() || run.lines.back() != "drive ok" || !told.empty() ||
        range != "range 01/01/2007 12/31/2007")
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
