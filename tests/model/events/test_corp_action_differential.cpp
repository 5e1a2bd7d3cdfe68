// The corporate-action differential test. For each seed a small random
// history (two accounts, buys and sales, a short and its cover), the actions
// of one plan (every kind the engine applies, linked symbols, an Equivalent
// Symbols event on some seeds) and edits afterwards (earlier-dated buys and
// sales added, trades deleted, re-dated and changed, a made lot moved and
// noted, matched by hand, locked, journaled out, its account marked to
// market, a start) are entered twice:
// history first, and actions first with the history shuffled. After every
// step the store and the grouping must equal a fresh application of the same
// actions over the same history in a fresh database, compared without ids.
// A change the engine refuses is taken back and must have changed nothing.
//
// QM_CORP_DIFF_SEEDS=N runs seeds 1..N instead of the fixed ones
// (QM_CORP_DIFF_FIRST=F starts them at F);
// QM_CORP_DIFF_SEED=S runs seed S alone (tools/corp-diff.sh);
// QM_CORP_DIFF_DUMP=1 prints the store and the fresh application after
// every step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/Enumerations.h"
#include "tests/model/events/CorpDiffScenario.h"
#include "tests/model/events/CorpDiffStore.h"
#include "tests/support/TestDatabase.h"

namespace {

using namespace corpdiff;

// The seeds every run checks: two of every plan.
const std::uint32_t kFixedSeeds = 22;

std::vector<std::uint32_t> SeedsToRun() {
  std::vector<std::uint32_t> seeds;
  if (const char* one = std::getenv("QM_CORP_DIFF_SEED")) {
    seeds.push_back(static_cast<std::uint32_t>(std::strtoul(one, nullptr, 10)));
    return seeds;
  }
  std::uint32_t count = kFixedSeeds;
  if (const char* many = std::getenv("QM_CORP_DIFF_SEEDS")) count = static_cast<std::uint32_t>(std::strtoul(many, nullptr, 10));
  std::uint32_t first = 1;
  if (const char* from = std::getenv("QM_CORP_DIFF_FIRST")) first = static_cast<std::uint32_t>(std::strtoul(from, nullptr, 10));
  for (std::uint32_t seed = first; seed <= count; ++seed) seeds.push_back(seed);
  return seeds;
}

// Lines only in the store ("-") and only in the fresh application ("+").
std::string Diff(const Snapshot& store, const Snapshot& fresh) {
  std::ostringstream out;
  size_t i = 0, j = 0;
  int shown = 0;
  auto show = [&](char sign, const std::string& line) {
    if (++shown <= 40) out << "    " << sign << " " << line << "\n";
  };
  while (i < store.size() || j < fresh.size()) {
    if (j == fresh.size() || (i < store.size() && store[i] < fresh[j])) {
      show('-', store[i++]);
    } else if (i == store.size() || fresh[j] < store[i]) {
      show('+', fresh[j++]);
    } else {
      ++i;
      ++j;
    }
  }
  if (shown > 40) out << "    ... " << shown - 40 << " more lines differ\n";
  return out.str();
}

bool IsTradeStep(const Step& step) {
  return step.kind == StepKind::AddTrade || step.kind == StepKind::DeleteTrade || step.kind == StepKind::ChangeTrade;
}

// The store's lines without the grouping and without the lines of the trade
// the step changed (as it was and as the step made it).
Snapshot StoredBeyond(const Snapshot& lines, const std::vector<std::string>& trade) {
  Snapshot kept;
  for (const std::string& line : lines) {
    if (line.rfind("lot ", 0) == 0) continue;
    bool mentions = false;
    for (const std::string& t : trade) mentions = mentions || line.find(t) != std::string::npos;
    if (!mentions) kept.push_back(line);
  }
  return kept;
}

// The content of a trade as the store's lines show it.
std::string Content(const TradeSpec& t) {
  return t.symbol + " acct " + std::to_string(t.account) + " action " + std::to_string(t.action) + " " +
         t.date.substr(6, 4) + "-" + t.date.substr(0, 2) + "-" + t.date.substr(3, 2) + " " + Num(t.qty) + " @ " +
         Num(t.price);
}

// "" when a refused step changed nothing but its own trade.
std::string RefusalDiff(const Snapshot& before, const Snapshot& after, const Step& step, const Description& d) {
  std::vector<std::string> trade = {Content(step.trade)};
  if (const TradeSpec* old = d.Trade(step.trade.key)) trade.push_back(Content(*old));
  const Snapshot a = StoredBeyond(after, trade), b = StoredBeyond(before, trade);
  return a == b ? std::string() : Diff(a, b);
}

class CorpActionDifferentialTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    qmtest::DatabaseTest::SetUp();
  }
  void TearDown() override { m_world.Forget(); }

  // The fresh application of the description, read once per description.
  const Snapshot& Fresh(const Description& d) {
    const std::string key = d.Key();
    auto it = m_fresh.find(key);
    if (it != m_fresh.end()) return it->second;
    EXPECT_TRUE(m_world.Reset());
    m_world.EnterFresh(d);
    return m_fresh[key] = m_world.Read();
  }

  // Enters the steps in one order; "" when every step equals the fresh
  // application, else the first step that differs, told in full.
  std::string Run(const Scenario& scenario, const char* order, const std::vector<Step>& steps) {
    struct Seen {
      std::string step;
      Description description;
      Snapshot store;
      std::string notices;
    };
    std::vector<Seen> seen;
    // The store's side first, a snapshot after every step; then the fresh
    // applications, each in a database of its own.
    if (!m_world.Reset()) return "the world could not be set up";
    Description now;
    Snapshot before = m_world.Read();
    for (const Step& step : steps) {
      Seen s;
      s.step = step.Describe(now);
      const Outcome outcome = m_world.Enter(step);
      s.notices = outcome.notices;
      if (outcome.refused && IsTradeStep(step)) {
        // What a refused change leaves: everything but the trade itself as
        // it was before the step.
        const std::string changed = RefusalDiff(before, m_world.Read(), step, now);
        if (!changed.empty()) {
          std::ostringstream out;
          out << "seed " << scenario.seed << ", " << order << ", step " << seen.size() + 1 << ": " << s.step
              << "\n" << scenario.Describe() << "  the change was refused, but the store changed beyond the trade:\n"
              << "  the user was told:\n    " << s.notices << "  after the refusal (-) against before the step (+):\n"
              << changed << "  (QM_CORP_DIFF_SEED=" << scenario.seed << " runs this seed alone)\n";
          return out.str();
        }
      }
      const bool tradeStep = IsTradeStep(step);
      if (outcome.absent) {
        s.step += "  (not stored: its entry was taken back)";
      } else if (outcome.refusedByEdit) {
        s.step += "  (refused by the edit rules)";
      } else if (outcome.refused && tradeStep) {
        // Refused: taken back; the store must be as before the step.
        m_world.Revert(step, now);
        s.step += "  (refused, taken back)";
        ++m_refusals[PlanName(scenario.plan)];
      } else if (outcome.refused && step.kind == StepKind::AddAction) {
        s.step += "  (refused)";
      } else {
        if (outcome.refused) s.step += "  (a refusal told)";
        if (outcome.skipped) s.step += "  (no such lot)";
        step.ApplyTo(now);
      }
      s.description = now;
      s.store = m_world.Read();
      before = s.store;
      seen.push_back(std::move(s));
    }
    for (size_t n = 0; n < seen.size(); ++n) {
      const Snapshot& fresh = Fresh(seen[n].description);
      if (std::getenv("QM_CORP_DIFF_DUMP")) {
        std::cout << "=== " << order << " step " << n + 1 << ": " << seen[n].step << "\n";
        for (const auto& l : seen[n].store) std::cout << "  S " << l << "\n";
        for (const auto& l : fresh) std::cout << "  F " << l << "\n";
      }
      if (fresh == seen[n].store) continue;
      std::ostringstream out;
      out << "seed " << scenario.seed << ", " << order << ", step " << n + 1 << " of " << seen.size() << ": "
          << seen[n].step << "\n"
          << scenario.Describe() << "  steps:\n";
      for (size_t k = 0; k <= n; ++k) out << "    " << k + 1 << ". " << seen[k].step << "\n";
      if (!seen[n].notices.empty()) out << "  the user was told:\n    " << seen[n].notices;
      out << "  store (-) against a fresh application (+):\n" << Diff(seen[n].store, fresh);
      out << "  (QM_CORP_DIFF_SEED=" << scenario.seed << " runs this seed alone)\n";
      return out.str();
    }
    return "";
  }

  World m_world;
  std::map<std::string, Snapshot> m_fresh;
  std::map<std::string, int> m_refusals;  // refused and taken back, by plan
};

TEST_F(CorpActionDifferentialTest, EveryStepEqualsAFreshApplicationOfTheSameActions) {
  const std::vector<std::uint32_t> seeds = SeedsToRun();
  std::vector<std::string> failures;
  for (std::uint32_t seed : seeds) {
    const Scenario scenario = Generator(seed).Make();
    m_fresh.clear();
    m_world.NewScenario();
    for (const std::string& failure :
         {Run(scenario, "history first", scenario.HistoryFirst()),
          Run(scenario, "actions first, history shuffled", scenario.ActionsFirst())})
      if (!failure.empty()) failures.push_back(failure);
  }
  // The refusals are allowed, but a plan that refuses much is worth a look.
  std::ostringstream refused;
  for (const auto& [plan, count] : m_refusals) refused << "  " << plan << ": " << count << "\n";
  std::cout << seeds.size() << " seeds; changes refused and taken back:\n" << refused.str();
  std::string report;
  for (const std::string& failure : failures) report += "\n" + failure;
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << seeds.size() * 2
                                << " runs differ from a fresh application:" << report;
}

// The generator is a pure function of the seed: a failure found once is found
// again with its seed.
TEST(CorpActionDifferentialScenario, ASeedMakesTheSameScenarioEveryTime) {
  for (std::uint32_t seed : {1u, 7u, 23u}) {
    const Scenario a = Generator(seed).Make();
    const Scenario b = Generator(seed).Make();
    Description da, db;
    for (const Step& s : a.ActionsFirst()) s.ApplyTo(da);
    for (const Step& s : b.ActionsFirst()) s.ApplyTo(db);
    EXPECT_EQ(da.Key(), db.Key()) << seed;
    EXPECT_FALSE(da.actions.empty());
  }
}

}  // namespace
