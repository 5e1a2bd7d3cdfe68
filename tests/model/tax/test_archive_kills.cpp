// The prior-year archive and its restore killed between the file and the
// commit, in a probe process of their own: the next start finds every unit
// whole or absent (the trades stored once, the archive file complete), and a
// restore after it stores no trade a second time.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "tests/support/ProbeProcess.h"
#include "tests/support/TestEnvironment.h"

namespace {

using qmtest::Probe;
using qmtest::RunProbe;

// Account "main" with two lots bought and sold in 2009 (archived at the end
// of 2009) and one of 2011 (stays): six trades.
std::string MakeHome(const std::string& name) {
  const std::string home = qmtest::MakeTempFolder(name);
  EXPECT_EQ(RunProbe({home, "data", "main", "0"}), "state main:0 seeds=whole");
  EXPECT_EQ(RunProbe({home, "closed", "AAA", "2009"}), "state main:2 seeds=whole");
  EXPECT_EQ(RunProbe({home, "closed", "BBB", "2009"}), "state main:4 seeds=whole");
  EXPECT_EQ(RunProbe({home, "closed", "CCC", "2011"}), "state main:6 seeds=whole");
  return home;
}

void Kill(const std::vector<std::string>& args, const std::string& step) {
  Probe p(args);
  EXPECT_EQ(p.Line(), "at " + step);
  EXPECT_EQ(p.Wait(), 128 + SIGKILL);
}

TEST(ArchiveKills, AnArchiveKilledBeforeItsDeletionCommitsLeavesTheTradesAndAWholeFile) {
  const std::string home = MakeHome("archive_kill_commit");
  const std::string file = home + "/Tax_YR_Archive_2009.ar";
  Kill({home, "archive", file, "archive commit"}, "archive commit");
  // The deletion never committed: every trade is stored, and the file that
  // was already in place holds the four archived ones whole.
  EXPECT_EQ(RunProbe({home, "archivestate", file}), "archive trades=6 file=4 pending=0");
  // Restoring that file stores none of them a second time: nothing of it is
  // left to restore.
  EXPECT_EQ(RunProbe({home, "restorearchive", file, ""}), "nothing left");
  EXPECT_EQ(RunProbe({home, "archivestate", file}), "archive trades=6 file=4 pending=0");
}

TEST(ArchiveKills, ARestoreKilledBeforeItsCommitLeavesNothingAndRestoresOnceAfter) {
  const std::string home = MakeHome("archive_kill_restore");
  const std::string file = home + "/Tax_YR_Archive_2009.ar";
  EXPECT_EQ(RunProbe({home, "archive", file, ""}), "archived");
  EXPECT_EQ(RunProbe({home, "archivestate", file}), "archive trades=2 file=4 pending=0");
  Kill({home, "restorearchive", file, "restore commit"}, "restore commit");
  EXPECT_EQ(RunProbe({home, "archivestate", file}), "archive trades=2 file=4 pending=0");
  EXPECT_EQ(RunProbe({home, "restorearchive", file, ""}), "restored");
  EXPECT_EQ(RunProbe({home, "archivestate", file}), "archive trades=6 file=4 pending=0");
  // A second restore of the same file adds nothing: nothing is left.
  EXPECT_EQ(RunProbe({home, "restorearchive", file, ""}), "nothing left");
  EXPECT_EQ(RunProbe({home, "archivestate", file}), "archive trades=6 file=4 pending=0");
}

}  // namespace
