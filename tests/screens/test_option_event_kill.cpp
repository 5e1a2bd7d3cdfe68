// A program killed while an assignment's sale stage is open, in a probe
// process of its own: the next start finds no buy of the underlying without
// its event. The delivered buy generated in the buy stage is stored only
// with the sale stage's event, so the kill leaves neither.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "tests/support/ProbeProcess.h"
#include "tests/support/TestEnvironment.h"

namespace {

TEST(OptionEventKill, AKillAtTheSaleStageLeavesNoBuyWithoutItsEvent) {
  const std::string home = qmtest::MakeTempFolder("option_event_kill");
  {
    qmtest::Probe assign(QM_EVENT_PROBE, {home, "assign"});
    ASSERT_EQ(assign.Line(), "sale stage");
    assign.Signal(SIGKILL);
    EXPECT_EQ(assign.Wait(), 128 + SIGKILL);
  }
  qmtest::Probe start(QM_EVENT_PROBE, {home, "start"});
  EXPECT_EQ(start.Line(), "xyz buys=0 sales=0 events=0");
  EXPECT_EQ(start.Wait(), 0);
}

}  // namespace
