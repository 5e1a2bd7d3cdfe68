// The program under Xvfb with the job check on, driven as a person would
// through the reconciliation tools, the group tools and the discovery
// dialogs on a home with trades:
// each dialog is opened from the Tools menu and made to do what starts its
// job. No job starts inside another one (with the check on such a start is
// refused, told on standard error as "nested job", and ends the program with
// status 3), and the program ends normally.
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

namespace {

constexpr char kWizard[] = "Reconcile Gain/Loss";

}  // namespace

TEST(ShellProcesses, TheReconcileAndGroupToolsRunTheirJobsOneAfterAnotherUnderXvfb) {
  const std::string xvfb = platform::FindProgram("xvfb-run");
  ASSERT_FALSE(xvfb.empty()) << "xvfb-run is not installed (tools/setup-debian.sh installs it)";
  const std::string home = shelltest::FreshHome("job-walk");
  // Three accounts of buys and sales over several years.
  const std::string made = qmtest::RunProbe({home, "histories", "300"});
  ASSERT_EQ(made.rfind("state History 1:", 0), 0u) << made;
  // No greeting at the start.
  std::ofstream(home + "/quillmark.ini") << "[Settings]\nstartup_tip=0\n";
  const shelltest::DriveWalk walk("job-walk");
  const std::string picture = walk.files + "/job-walk-wizard.png";

  const std::string wizard = std::string("window:") + kWizard;
  const shelltest::Run run = walk.Drive(xvfb, "1280x800", home, {
           "title:Quillmark - Accounts", "main",
           // Tools > Reconcile Gain/Loss: the wizard loads its totals behind
           // a job's window before it shows. The first account chosen (the
           // wizard's refresh runs the invalid-trade search as a job), then
           // Continue to the review steps.
           "keys:alt+t", "menus:1", "keys:g", wizard, "keys:Down", "quiet", "quiet", wizard, "keys:alt+c", "quiet",
           "quiet", wizard, "shot:" + picture,
           // Step 1: Update opens the user's 1099 totals; Escape closes them.
           "keys:alt+u", "window:User Provided 1099 Sale Totals", "keys:Escape",
           "gone:User Provided 1099 Sale Totals", "quiet", wizard,
           // Step 1: Reconcile opens Reconcile Transactions for the account;
           // Save stores the ticks as a job; Escape closes it and the wizard
           // refreshes (a job again).
           "keys:alt+r", "window:Reconcile Transactions", "quiet", "keys:alt+s", "quiet", "quiet",
           "window:Reconcile Transactions", "keys:Escape",
           "gone:Reconcile Transactions", "quiet", wizard, "keys:alt+l", std::string("gone:") + kWizard,
           // Tools > Smart Time, OK: the pass runs and says what it moved.
           "main", "keys:alt+t", "menus:1", "keys:m", "window:Smart Time", "keys:Return",
           "log:needed a new trade time", "dismiss:Quillmark", "gone:Smart Time",
           // Tools > Lock/Unlock Groups, OK: the groups are locked and counted.
           "main", "keys:alt+t", "menus:1", "keys:k", "window:Lock/Unlock Groups", "keys:Return", "log:locked.",
           "dismiss:Quillmark", "gone:Lock/Unlock Groups",
           // Tools > Reconcile - Best Fit: both passes ticked, Start; one
           // message says what they did.
           "main", "keys:alt+t", "menus:1", "keys:i", "window:Reconcile - Best Fit", "keys:space Tab space Return",
           "log:Smart Time found", "dismiss:Quillmark", "gone:Reconcile - Best Fit",
           // Tools > Original Lot(s) from Fills Discovery: Find, for every
           // account; the search is a job and says it found nothing.
           "main", "keys:alt+t", "menus:1", "keys:v", "window:Original Lot(s) From Fills Discovery", "keys:alt+f",
           "window:Find Original Lots", "keys:alt+o", "log:No transactions were found.", "dismiss:Quillmark",
           "quiet", "window:Original Lot(s) From Fills Discovery", "keys:alt+c",
           "gone:Original Lot(s) From Fills Discovery",
           // Tools > Confirm Amount Calculations: Find, for every account.
           "main", "keys:alt+t", "menus:1", "keys:c", "window:Recalculate Missing or Inconsistent Data Fields",
           "keys:alt+f", "window:Find Math Errors", "keys:alt+o", "dismiss:Quillmark", "quiet",
           "window:Recalculate Missing or Inconsistent Data Fields", "keys:alt+c",
           "gone:Recalculate Missing or Inconsistent Data Fields",
           // Tools > Reconcile Transactions on its own: Save, then Escape.
           "main", "keys:alt+t", "menus:1", "keys:t", "window:Reconcile Transactions", "quiet", "keys:alt+s", "quiet",
           "quiet", "window:Reconcile Transactions", "keys:Escape", "gone:Reconcile Transactions",
           // Tools > Reconcile an Account: Recalculate, Save and Find Missing,
           // each a job; Find Missing says what it found.
           "main", "keys:alt+t", "menus:1", "keys:a", "window:Reconcile an Account", "quiet", "keys:alt+r", "quiet",
           "quiet", "keys:alt+s", "quiet", "quiet", "window:Reconcile an Account", "keys:alt+f",
           "log:No added transaction waits for review", "dismiss:Quillmark", "window:Reconcile an Account",
           "keys:alt+c", "gone:Reconcile an Account (Missing Position Discovery)",
           // Tools > Sequence Errors Discovery: Find, for every account; the
           // search and the list's filling are jobs.
           "main", "keys:alt+t", "menus:1", "keys:q", "window:Find and Fix Sequence Errors", "keys:alt+f",
           "window:Find Sequence Errors", "keys:alt+o", "log:No transactions were found", "dismiss:Quillmark",
           "window:Find and Fix Sequence Errors", "keys:alt+c", "gone:Find and Fix Sequence Errors",
           // Tools > Long/Short Transaction Discovery: Find, past the warning;
           // the search's end says it found nothing.
           "main", "keys:alt+t", "menus:1", "keys:l", "window:Long/Short Transaction Discovery", "keys:alt+f",
           "window:Find Long/Short Transactions", "keys:alt+o", "log:One or more Accounts are not reconciled",
           "dismiss:Quillmark", "dismiss:Quillmark", "quiet", "quiet", "window:Long/Short Transaction Discovery", "keys:alt+c",
           "gone:Long/Short Transaction Discovery", "exit"});
  const std::vector<std::string>& lines = run.lines;
  EXPECT_EQ(run.status, 0) << shelltest::AllLines(lines);
  const std::string stderrText = qmtest::ReadBytes(walk.errors);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "drive ok") << walk.Told(run);
  // Ended by File > Exit with status 0: no job start was refused.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "exit 0"), lines.end()) << shelltest::AllLines(lines);
  for (const char* fault : {"nested job", "Recursive call detected", "Timers cannot be started from another thread",
                            "QObject::startTimer", "Cannot create children for a parent"})
    EXPECT_EQ(stderrText.find(fault), std::string::npos) << fault << "\n" << stderrText;
  EXPECT_TRUE(qmtest::LeaveForLooking(picture, QM_SMOKE_OUT));
}
