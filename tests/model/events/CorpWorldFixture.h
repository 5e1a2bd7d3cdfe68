#pragma once
// The fixtures of the tests that enter histories into CorpDiffStore's World:
// WorldTest gives each test a world on a fresh database; FreshApplicationTest
// enters steps as the windows follow them up and compares the store, right
// after a change and again after a start, with a fresh application of the
// final history in a fresh database.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/Enumerations.h"
#include "model/events/CorpActionEngine.h"
#include "model/tax/HGroupManager.h"
#include "tests/model/events/CorpDiffScenario.h"
#include "tests/model/events/CorpDiffStore.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

namespace corpdiff {

// A start, as a step.
inline Step Restart() { return Step(); }

// What the user does to a made lot, as a step.
inline Step MadeLotStep(const MadeLotOp& op) {
  Step s;
  s.kind = StepKind::MadeLot;
  s.op = op;
  return s;
}

// The sale matched by hand to qty of the lot the action made from the origin.
inline Step Designation(const std::string& action, const std::string& origin, const std::string& sale, double qty) {
  MadeLotOp op;
  op.kind = OpKind::Designate;
  op.action = action;
  op.origin = origin;
  op.sale = sale;
  op.qty = qty;
  return MadeLotStep(op);
}

// Lines only in the store ("-") and only in the fresh application ("+").
inline std::string Diff(const Snapshot& store, const Snapshot& fresh) {
  std::ostringstream out;
  for (const std::string& line : store)
    if (std::find(fresh.begin(), fresh.end(), line) == fresh.end()) out << "  - " << line << "\n";
  for (const std::string& line : fresh)
    if (std::find(store.begin(), store.end(), line) == store.end()) out << "  + " << line << "\n";
  return out.str();
}

// A world on the test's fresh database, its program-wide objects dropped
// after the test.
class WorldTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    qmtest::DatabaseTest::SetUp();
  }
  void TearDown() override { m_world.Forget(); }

  // The grouping read with wash sales on or off.
  static void Washing(bool on) {
    HGroupManager* manager = GetGroupManager();
    ASSERT_NE(manager, nullptr);
    manager->SetWashSale(on);
    manager->ReloadAndRegroup();
  }
  static void WithWashSales() { Washing(true); }
  static void WithoutWashSales() { Washing(false); }

  World m_world;
};

// Changes made through the windows' own paths, compared with a fresh
// application of the same final history.
class FreshApplicationTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    qmtest::Messages().Clear();
    ASSERT_TRUE(m_world.Reset());
  }
  void TearDown() override {
    WorldTest::TearDown();
    qmtest::Messages().Clear();
  }

  // Enters the steps, each followed up as the windows do.
  void Enter(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      const Outcome outcome = m_world.Enter(step);
      ASSERT_FALSE(outcome.refused || outcome.refusedByEdit || outcome.absent || outcome.skipped)
          << step.Describe(m_now) << ": " << outcome.notices;
      step.ApplyTo(m_now);
    }
  }

  // What a window's change follow-up does once the change is stored: the
  // queued actions applied, the dirty symbols regrouped.
  static void FollowUp() {
    CorpActionEngine::Instance()->ApplyPending();
    GetGroupManager()->RegroupIfDirty();
  }

  // The store now (unless onlyAfterAStart) and after a start, each against a
  // fresh application in a fresh database, which enterFresh makes; "" when
  // both agree.
  std::string AgainstFresh(const std::function<void(World&)>& enterFresh, bool onlyAfterAStart = false) {
    const Snapshot now = m_world.Read();
    m_world.Enter(Restart());
    const Snapshot started = m_world.Read();
    const std::map<std::string, std::string> blocked = CorpActionEngine::Instance()->GetBlocked();
    EXPECT_TRUE(m_world.Reset());
    enterFresh(m_world);
    const Snapshot fresh = m_world.Read();
    std::string report;
    if (!onlyAfterAStart && now != fresh)
      report += "after the change, store (-) against a fresh application (+):\n" + Diff(now, fresh);
    if (started != fresh)
      report += "after a start, store (-) against a fresh application (+):\n" + Diff(started, fresh);
    for (const auto& [symbol, from] : blocked) report += "a start refused to apply " + symbol + " again\n";
    return report;
  }
  // The same with the fresh application of the description: its trades in
  // date order, then its actions, then what the user did to the made lots.
  std::string AgainstFresh(const Description& final, bool onlyAfterAStart = false) {
    return AgainstFresh([&final](World& world) { world.EnterFresh(final); }, onlyAfterAStart);
  }

  static std::string Scalar(const std::string& sql) { return qmtest::ScalarOf(sql); }

  Description m_now;
};

}  // namespace corpdiff
