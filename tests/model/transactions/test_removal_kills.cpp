// A removal of trades killed at each of its steps, in a probe process of its
// own: the next start leaves either the trades stored and no record of them,
// or the trades gone and their record complete; never a record of trades
// that are still stored.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/ProbeProcess.h"
#include "tests/support/TestEnvironment.h"

namespace {

using qmtest::Probe;
using qmtest::RunProbe;

// The pending marks a removal left in the home's data folder.
int PendingMarks(const std::string& home) {
  int marks = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(home + "/qm_data_files", error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 8 && name.compare(name.size() - 8, 8, ".pending") == 0) ++marks;
  }
  return marks;
}

TEST(RemovalKills, AKillAtEachStepLeavesTheTradesOrTheirWholeRecord) {
  struct Case {
    const char* step;      // where the removal is killed ("" for none)
    int pendingAfterKill;  // pending marks the kill leaves
    const char* settled;   // what the next start finds
  };
  const Case cases[] = {
      {"place", 1, "removal trades=2000 recorded=0 pending=0"},
      {"delete", 1, "removal trades=2000 recorded=0 pending=0"},
      {"commit", 1, "removal trades=2000 recorded=0 pending=0"},
      {"settle", 1, "removal trades=0 recorded=2000 pending=0"},
      {"", 0, "removal trades=0 recorded=2000 pending=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    const std::string home = qmtest::MakeTempFolder(std::string("removal_kill_") + c.step);
    ASSERT_EQ(RunProbe({home, "data", "main", "2000"}), "state main:2000 seeds=whole");
    {
      Probe p({home, "remove", c.step});
      if (*c.step) {
        EXPECT_EQ(p.Line(), std::string("at ") + c.step);
        EXPECT_EQ(p.Wait(), 128 + SIGKILL);
      } else {
        EXPECT_EQ(p.Line(), "removed");
        EXPECT_EQ(p.Wait(), 0);
      }
    }
    EXPECT_EQ(PendingMarks(home), c.pendingAfterKill);
    EXPECT_EQ(RunProbe({home, "removal"}), c.settled);
  }
}

// The excess trades of a reconciliation go to a file the user chose, which
// may already hold an earlier file: a kill at each step leaves the trades
// stored and the earlier file as it was, or the trades gone and the new file
// whole; never a file of trades that are still stored.
TEST(RemovalKills, AKillAtEachStepOfARemovalToAChosenFileLeavesOneWholeUnit) {
  struct Case {
    const char* step;
    const char* settled;
  };
  const Case cases[] = {
      {"place", "removedto trades=300 file=1 pending=0"},
      {"delete", "removedto trades=300 file=1 pending=0"},
      {"commit", "removedto trades=300 file=1 pending=0"},
      {"settle", "removedto trades=0 file=300 pending=0"},
      {"", "removedto trades=0 file=300 pending=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    const std::string home = qmtest::MakeTempFolder(std::string("removal_to_kill_") + c.step);
    const std::string file = home + "/chosen.csv";
    {
      // An earlier file at the chosen place: a header and one row.
      std::ofstream earlier(file, std::ios::binary);
      earlier << "header\r\nearlier row\r\n";
    }
    ASSERT_EQ(RunProbe({home, "data", "main", "300"}), "state main:300 seeds=whole");
    {
      Probe p({home, "removeto", file, c.step});
      if (*c.step) {
        EXPECT_EQ(p.Line(), std::string("at ") + c.step);
        EXPECT_EQ(p.Wait(), 128 + SIGKILL);
        EXPECT_EQ(PendingMarks(home), 1);
      } else {
        EXPECT_EQ(p.Line(), "removed");
        EXPECT_EQ(p.Wait(), 0);
      }
    }
    EXPECT_EQ(RunProbe({home, "removedto", file}), c.settled);
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
    EXPECT_FALSE(std::filesystem::exists(file + ".prev"));
  }
}

}  // namespace
