// A program killed inside a change's transaction, in a probe process of its
// own: after the change was written but before its re-apply, after the
// re-apply but before the commit, and after the commit. The next start finds
// the change and its re-apply both stored or both absent: the split's lot as
// stored is the lot a fresh application of the split makes over the history
// as stored, and the change is there only when the commit was.
#include <gtest/gtest.h>

#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/ProbeProcess.h"
#include "tests/support/TestEnvironment.h"

namespace {

// What a start finds with nothing changed: the sale of 20 in Main (a sale,
// account 1) and the split's lot of 160.
const char* const kUnchanged = "sale=2/1 made=1:160@20 fresh=1:160@20";

struct Kill {
  const char* writer;
  const char* point;
  const char* found;  // what the next start finds
};

TEST(CommitKill, AKillInsideAChangeLeavesItAndItsReapplyBothOrNeither) {
  const std::vector<Kill> kills = {
      {"delete", "written", kUnchanged},
      {"delete", "reapplied", kUnchanged},
      {"delete", "committed", "sale=none made=1:200@20 fresh=1:200@20"},
      {"move", "written", kUnchanged},
      {"move", "reapplied", kUnchanged},
      {"move", "committed", "sale=2/2 made=1:200@20 fresh=1:200@20"},
      {"action", "written", kUnchanged},
      {"action", "reapplied", kUnchanged},
  };
  // Each on its own home, all at once.
  std::vector<std::string> homes;
  std::vector<std::unique_ptr<qmtest::Probe>> probes;
  for (const Kill& kill : kills) {
    homes.push_back(qmtest::MakeTempFolder(std::string("commit_kill_") + kill.writer + "_" + kill.point));
    probes.push_back(std::make_unique<qmtest::Probe>(QM_COMMIT_PROBE,
                                                     std::vector<std::string>{homes.back(), kill.writer, kill.point}));
  }
  for (size_t i = 0; i < kills.size(); ++i) {
    SCOPED_TRACE(std::string(kills[i].writer) + " killed at " + kills[i].point);
    EXPECT_EQ(probes[i]->Line(), "seeded");
    EXPECT_EQ(probes[i]->Line(), std::string("at ") + kills[i].point);
    probes[i]->Signal(SIGKILL);
    EXPECT_EQ(probes[i]->Wait(), 128 + SIGKILL);
  }
  probes.clear();
  for (size_t i = 0; i < kills.size(); ++i)
    probes.push_back(std::make_unique<qmtest::Probe>(QM_COMMIT_PROBE, std::vector<std::string>{homes[i], "state"}));
  for (size_t i = 0; i < kills.size(); ++i) {
    SCOPED_TRACE(std::string(kills[i].writer) + " killed at " + kills[i].point);
    EXPECT_EQ(probes[i]->Line(), kills[i].found);
    EXPECT_EQ(probes[i]->Wait(), 0);
  }
}

}  // namespace
