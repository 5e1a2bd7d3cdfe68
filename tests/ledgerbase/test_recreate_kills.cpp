// Whole-database operations killed part-way: a re-creation (new empty data,
// the data manager's new database and upgrade) and a restore, each run by the
// probe in a process of its own and killed at its steps and after a range of
// delays. Every next start must open the database with the old data or the
// new, whole, and nothing left beside it.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ProbeProcess.h"
#include "tests/support/TestEnvironment.h"

namespace {

using qmtest::Probe;
using qmtest::RunProbe;

const char* const kOldData = "data=old:40";
const std::string kOld = "state old:40 seeds=whole";
const std::string kEmpty = "state none seeds=whole";

std::vector<std::string> Args(const std::string& home, const std::string& mode, const std::string& file,
                              std::vector<std::string> options) {
  std::vector<std::string> args = {home, mode};
  if (!file.empty()) args.push_back(file);
  args.insert(args.end(), options.begin(), options.end());
  return args;
}

// Runs the operation to its end; gives its milliseconds (0 when it failed).
int RunWhole(const std::vector<std::string>& args, std::string& foundAtStart) {
  Probe p(args);
  foundAtStart = p.Line();
  EXPECT_EQ(p.Line(), "go");
  const std::string done = p.Line();
  EXPECT_EQ(done.rfind("done ", 0), 0u) << done;
  p.Wait();
  return done.rfind("done ", 0) == 0 ? std::max(1, std::atoi(done.c_str() + 5)) : 0;
}

// Starts the operation, kills it delayMs after it began (it may have ended
// by then); gives the state its start found.
std::string KillAfter(const std::vector<std::string>& args, int delayMs) {
  Probe p(args);
  const std::string found = p.Line();
  EXPECT_EQ(p.Line(), "go") << found;
  std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  p.Signal(SIGKILL);
  p.Wait();
  return found;
}

// Starts the operation and kills it when it reaches the step; gives the
// state its start found.
std::string KillAtStep(const std::vector<std::string>& args, const std::string& step) {
  Probe p(args);
  const std::string found = p.Line();
  EXPECT_EQ(p.Line(), "go") << found;
  EXPECT_EQ(p.Line(), "at " + step) << found;
  p.Signal(SIGKILL);
  p.Wait();
  return found;
}

struct Operation {
  std::string mode;
  std::string file;
  std::string newState;  // what a finished operation leaves
};

// Kills the operation after delays spread over the time one whole run takes
// (and past it); each next start must find the old data or the new. Every
// run first puts the old data in place. Gives the outcomes seen.
std::set<std::string> KillLoop(const std::string& home, const Operation& op, int kills) {
  std::string found;
  const int whole = RunWhole(Args(home, op.mode, op.file, {kOldData}), found);
  if (whole == 0) return {};
  std::set<std::string> seen;
  auto check = [&](const std::string& state, const std::string& after) {
    EXPECT_TRUE(state == kOld || state == op.newState) << op.mode << " killed at " << after << ": " << state;
    seen.insert(state);
  };
  std::string previous = "the whole run";
  for (int k = 0; k <= kills; ++k) {
    const int delay = whole * k / kills + (k == kills ? 20 : 0);
    check(KillAfter(Args(home, op.mode, op.file, {kOldData}), delay), previous);
    previous = std::to_string(delay) + " ms";
  }
  check(RunProbe({home, "state"}), previous);
  return seen;
}

// A home with the old data, and a full backup of other data (new:N) in it.
std::string HomeWithBackup(const std::string& name, const std::string& newData, std::string& backup) {
  const std::string home = qmtest::MakeTempFolder(name);
  backup = home + "/new.bk";
  const size_t colon = newData.find(':');
  EXPECT_EQ(RunProbe({home, "data", newData.substr(0, colon), newData.substr(colon + 1)}),
            "state " + newData + " seeds=whole");
  std::string found;
  EXPECT_GT(RunWhole(Args(home, "backup", backup, {}), found), 0);
  return home;
}

TEST(WholeDatabaseKills, ARecreationKilledAtEachStepLeavesTheOldDatabaseOrTheWholeNewOne) {
  const std::string home = qmtest::MakeTempFolder("recreate-steps");
  // Steps of the new tables' build, then the switch and after it. Each run
  // first puts the old data back; its start reports what the last kill left.
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"database", kOld}, {"seeds", kOld}, {"switch", kOld}, {"switched", kEmpty}};
  std::string after = "";
  for (const auto& [step, expected] : steps) {
    const std::string found = KillAtStep(Args(home, "recreate", "", {kOldData, "at=" + step}), step);
    if (!after.empty()) EXPECT_EQ(found, after);
    after = expected;
  }
  EXPECT_EQ(RunProbe({home, "state"}), after);
}

TEST(WholeDatabaseKills, AnUpgradeKilledAtEachStepKeepsTheDataWhole) {
  const std::string home = qmtest::MakeTempFolder("upgrade-steps");
  // Before the dump is loaded into the new tables, after it, after the
  // switch. Each start reports what the kill before it left.
  std::string after = "";
  for (const std::string step : {"seeds", "switch", "switched"}) {
    const std::string found = KillAtStep(Args(home, "upgrade", "", {kOldData, "at=" + step}), step);
    if (!after.empty()) EXPECT_EQ(found, kOld) << "killed at " << after;
    after = step;
  }
  EXPECT_EQ(RunProbe({home, "state"}), kOld) << "killed at " << after;
}

// The data manager's new empty database and upgrade replace the database the
// same way as the re-creation does; the upgrade's own step (the load into
// the new tables) is killed above.
TEST(WholeDatabaseKills, KillsAnywhereInARecreationOrARestoreLeaveTheOldDataOrTheNew) {
  std::string backup;
  const std::string home = HomeWithBackup("kill-loop", "new:1000", backup);
  const std::vector<std::pair<Operation, int>> operations = {
      {{"recreate", "", kEmpty}, 6},
      {{"restore", backup, "state new:1000 seeds=whole"}, 6},
  };
  for (const auto& [op, kills] : operations) {
    SCOPED_TRACE(op.mode);
    std::set<std::string> seen = KillLoop(home, op, kills);
    EXPECT_FALSE(seen.empty());
  }
}

}  // namespace
