// The program under Xvfb, driven as a person would: a year archived whose
// Journal Out sat on the lot a split made, the split corrected to 3 for 1
// while the year was archived; File > Restore Prior Tax Year(s) of the
// archive makes the Journal Out again on the lot the split makes now and says
// so. The screens' figures (Tax Reports' 2012 line, Performance's Unrealized
// Gain/Loss) are left as pictures beside the build for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "tests/support/ProbeProcess.h"
#include "tests/support/TestFolders.h"
#include "tests/support/TestHelpers.h"
#include "tests/ui/shell/DriveWalk.h"
#include "tests/ui/shell/ShellTestSupport.h"

// 100 AAA @ 40 bought 01/10/2012, split 2:1 on 06/01/2012, 50 of the split's
// lot journaled out 08/01/2012, 150 sold @ 25 on 10/01/2012; 2012 archived,
// then the split corrected to 3:1. By hand after the restore: 300 - 50 - 150
// = 100 AAA held at 40 / 3 = 13.333333; the 2012 sale of 150 @ 25 has
// proceeds 3,750.00, cost 150 x 13.333333 = 2,000.00, gain 1,750.00.
TEST(ShellProcesses, RestoreMakesAJournalOutAgainOnTheLotACorrectedSplitMakesUnderXvfb) {
  const std::string xvfb = platform::FindProgram("xvfb-run");
  ASSERT_FALSE(xvfb.empty()) << "xvfb-run is not installed (tools/setup-debian.sh installs it)";
  const std::string home = shelltest::FreshHome("remade-journal");
  const shelltest::DriveWalk walk("remade-journal");
  const std::string archive = walk.files + "/year2012.ar";
  ASSERT_EQ(qmtest::RunProbe({home, "splitjournalarchive", archive}),
            "splitjournal trades=0 file=5 split=3:1 applied=1");
  std::ofstream(home + "/quillmark.ini") << "[Settings]\nstartup_tip=0\n";
  const std::string restored = walk.files + "/remade-journal-restored.png";
  const std::string reports = walk.files + "/remade-journal-tax-reports.png";
  const std::string held = walk.files + "/remade-journal-unrealized.png";

  const shelltest::Run run = walk.Drive(xvfb, "1280x1024", home, {
           // File > Restore Prior Tax Year(s); the archive typed into the
           // chooser's file name and taken.
           "title:Quillmark - Accounts", "main", "keys:alt+f", "menus:1", "keys:y",
           "window:Restore Tax Archive...", "type:" + archive, "accept:Restore Tax Archive...",
           "log:Archived data restored successfully.", "shot:" + restored, "dismiss:Quillmark", "main", "quiet",
           // View > Tax Reports: the realized line.
           "keys:alt+v", "menus:1", "keys:r", "quiet", "shot:" + reports,
           // View > Performance, its Display View from Bar Chart (Realized
           // Gain/Loss) up six to Unrealized Gain/Loss: what is held.
           "keys:alt+v", "menus:1", "keys:p", "quiet", "keys:alt+w", "handled",
           "keys:Up", "quiet", "keys:Up", "quiet", "keys:Up", "quiet", "keys:Up", "quiet", "keys:Up", "quiet",
           "keys:Up", "quiet", "shot:" + held, "exit"});
  const std::vector<std::string>& lines = run.lines;
  EXPECT_EQ(run.status, 0) << shelltest::AllLines(lines);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "drive ok") << walk.Told(run);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "exit 0"), lines.end()) << shelltest::AllLines(lines);
  // The closing message, whole: the buy and the sale restored, the split's
  // two trades made again by the split as it stands, and the Journal Out of
  // 50 made again on the 300-share lot.
  EXPECT_EQ(qmtest::ReadBytes(walk.messages),
            "Quillmark: Archived data restored successfully.|2 trades were restored.|2 trades of the archive, made "
            "by corporate actions changed or deleted since, were not restored; the corporate actions as they stand "
            "now made 2 trades in their place.||These corporate actions were changed or deleted since the archive "
            "was written; the restored trades were adjusted by the corporate actions as they stand now:|  Split of "
            "AAA on 06/01/2012||These events were made again on the lots the corporate actions as they stand now "
            "make:|  The Journal Out of AAA on 08/01/2012 sat on 200 AAA opened 01/10/2012, a lot the Split of AAA "
            "on 06/01/2012 made; that action was changed or deleted since. The event was made again on 300 AAA "
            "opened 01/10/2012, the lot that holds those shares now: 50 AAA taken out on 08/01/2012.\n");
  // The buy, the split's closing trade and its lot, the Journal Out's trade
  // and the sale: nothing left out, nothing twice.
  EXPECT_EQ(qmtest::RunProbe({home, "state"}), "state Harbor Brokerage:5 seeds=whole");
  for (const std::string& shot : {restored, reports, held}) EXPECT_TRUE(qmtest::LeaveForLooking(shot, QM_SMOKE_OUT));
}
