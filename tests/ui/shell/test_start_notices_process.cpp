// What the corporate-action engine finds while a start loads the data is
// told once the window is up, by the start itself: not left for the user's
// next, unrelated change.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/ProbeProcess.h"
#include "tests/ui/shell/ShellTestSupport.h"

namespace {

const char* const kMended =
    "message Corporate actions were applied again to trades entered after them that were held on their dates: ACME.";

// The index of the first line that starts with the prefix; -1 when none.
long IndexOf(const shelltest::Run& run, const std::string& prefix) {
  for (size_t i = 0; i < run.lines.size(); ++i)
    if (run.lines[i].rfind(prefix, 0) == 0) return static_cast<long>(i);
  return -1;
}

}  // namespace

// A split applied at one start, then a buy dated before it stored without
// it: the next start applies the split to that buy and says so before it
// ends, whether the data load before the window or beside it.
TEST(ShellProcesses, TheStartTellsWhatTheCorporateActionsBroughtUpToDateOnceItsWindowIsUp) {
  for (const bool beside : {false, true}) {
    SCOPED_TRACE(beside ? "beside the window" : "before the window");
    const std::string home = shelltest::FreshHome(beside ? "start-notices-beside" : "start-notices");
    ASSERT_EQ(qmtest::RunProbe({home, "data", "Harbor Brokerage", "0"}).rfind("error", 0), std::string::npos);
    ASSERT_EQ(qmtest::RunProbe({home, "split"}), "split applied=0 links=0 reopened=");
    const shelltest::Run first = shelltest::RunProbe(home, {});
    ASSERT_EQ(first.status, 0) << shelltest::AllLines(first.lines);
    // The pending split applied: nothing to tell.
    EXPECT_EQ(IndexOf(first, "message Corporate actions"), -1) << shelltest::AllLines(first.lines);
    ASSERT_EQ(qmtest::RunProbe({home, "splitbuy"}), "split applied=1 links=2 reopened=200@20.00,100@22.00");

    const std::vector<std::string> args = beside ? std::vector<std::string>{"--beside"} : std::vector<std::string>{};
    const shelltest::Run next = shelltest::RunProbe(home, args);
    ASSERT_EQ(next.status, 0) << shelltest::AllLines(next.lines);
    const long told = IndexOf(next, kMended);
    const long started = IndexOf(next, "started ");
    ASSERT_NE(told, -1) << shelltest::AllLines(next.lines);
    ASSERT_NE(started, -1) << shelltest::AllLines(next.lines);
    // Told by the start itself, once.
    EXPECT_LT(told, started) << shelltest::AllLines(next.lines);
    EXPECT_EQ(std::count(next.lines.begin(), next.lines.end(), std::string(kMended)), 1);
    EXPECT_EQ(qmtest::RunProbe({home, "splitstate"}),
              "split applied=1 links=3 reopened=200@20.00,100@22.00,80@15.00");
  }
}
