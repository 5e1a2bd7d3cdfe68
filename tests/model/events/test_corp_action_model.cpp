// The program against an independent model of the rules (CorpLotModel.h):
// for each seed a random history of several symbols in two accounts over
// three years and the actions of one plan (merger chains, a spin-off into a
// symbol with its own split, two mergers into one target, a made lot moved to
// another account, split chains with fractions sold and a return of capital
// beyond the basis, a liquidation) are entered through the program's entry
// points (CorpDiffStore.h), history first and actions first, with a start
// somewhere between. After every step the realized gains by year and term
// and the open quantity and cost by account and symbol must equal the
// model's. No history holds a designation or lock of the user's, so a change
// the engine refuses is a failure too.
//
// QM_CORP_MODEL_SEEDS=N runs seeds 1..N instead of the fixed ones (of them,
// QM_CORP_MODEL_SLICE=k/n those that leave k over by n);
// QM_CORP_MODEL_SEED=S runs seed S alone (tools/corp-model.sh), and
// QM_CORP_MODEL_TRACE=1 tells the model's wash steps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Enumerations.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransActionRules.h"
#include "tests/model/events/CorpWorldFixture.h"
#include "tests/model/events/CorpLotModel.h"
#include "tests/model/events/CorpModelScenario.h"
#include "tests/model/events/CorpProgramFigures.h"
#include "tests/support/TestDatabase.h"

namespace {

using namespace corpmodel;

// Every plan five times.
const std::uint32_t kFixedSeeds = 40;

std::vector<std::uint32_t> SeedsToRun() {
  if (const char* one = std::getenv("QM_CORP_MODEL_SEED"))
    return {static_cast<std::uint32_t>(std::strtoul(one, nullptr, 10))};
  std::uint32_t count = kFixedSeeds;
  if (const char* many = std::getenv("QM_CORP_MODEL_SEEDS"))
    count = static_cast<std::uint32_t>(std::strtoul(many, nullptr, 10));
  // QM_CORP_MODEL_SLICE=k/n: the seeds that leave k over by n (a tool runs
  // n copies side by side).
  std::uint32_t slice = 0, slices = 1;
  if (const char* part = std::getenv("QM_CORP_MODEL_SLICE"))
    if (std::sscanf(part, "%u/%u", &slice, &slices) != 2 || slices == 0) slice = 0, slices = 1;
  std::vector<std::uint32_t> seeds;
  for (std::uint32_t seed = 1; seed <= count; ++seed)
    if (seed % slices == slice) seeds.push_back(seed);
  return seeds;
}

// Wash sales on, as the program starts.
class CorpActionModelTest : public corpdiff::WorldTest {
 protected:

  // Enters the steps in one order; "" when every step agrees with the
  // model, else the first that does not, told in full.
  std::string Run(const ModelScenario& scenario, const char* order, const std::vector<corpdiff::Step>& steps) {
    m_world.NewScenario();
    if (!m_world.Reset()) return "the world could not be set up";
    WithWashSales();
    corpdiff::Description now;
    std::vector<std::string> told;
    for (const corpdiff::Step& step : steps) {
      std::string line = step.Describe(now);
      const corpdiff::Outcome outcome = m_world.Enter(step);
      if (step.kind == corpdiff::StepKind::Restart) WithWashSales();
      if (outcome.skipped) line += "  (no such lot)";
      told.push_back(line);
      std::string failure;
      if (outcome.refused || outcome.refusedByEdit || outcome.absent)
        failure = "  the step was refused; the user was told:\n    " + outcome.notices;
      else if (!outcome.skipped)  // (a move of a lot that is not there moves nothing)
        step.ApplyTo(now);
      if (failure.empty()) {
        const std::string differ = Compare(ProgramFigures(), LotModel::Run(now));
        if (!differ.empty())
          failure = "  the program against the model:\n" + differ + "  the program's pairs:\n" + ProgramPairs();
      }
      if (failure.empty()) continue;
      std::ostringstream out;
      out << "seed " << scenario.seed << ", " << order << ", step " << told.size() << " of " << steps.size()
          << ": " << line << "\n"
          << scenario.Describe() << "  steps:\n";
      for (std::size_t k = 0; k < told.size(); ++k) out << "    " << k + 1 << ". " << told[k] << "\n";
      out << failure << "  (QM_CORP_MODEL_SEED=" << scenario.seed << " runs this seed alone)\n";
      return out.str();
    }
    return "";
  }
};

TEST_F(CorpActionModelTest, EveryStepAgreesWithTheModelOfTheRules) {
  const std::vector<std::uint32_t> seeds = SeedsToRun();
  std::vector<std::string> failures;
  for (std::uint32_t seed : seeds) {
    const ModelScenario scenario = ModelGenerator(seed).Make();
    for (const std::string& failure : {Run(scenario, "history first", scenario.HistoryFirst()),
                                       Run(scenario, "actions first, history shuffled", scenario.ActionsFirst())})
      if (!failure.empty()) failures.push_back(failure);
  }
  std::string report;
  for (const std::string& failure : failures) report += "\n" + failure;
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << seeds.size() * 2
                                << " runs disagree with the model:" << report;
}

// The model on the smallest histories whose figures are known by hand: a
// check of the model itself, apart from the program.
TEST(CorpLotModel, GivesTheFiguresWorkedByHand) {
  using corpdiff::ActionSpec;
  using corpdiff::TradeSpec;
  const auto trade = corpdiff::MakeTrade;
  const auto action = [](const std::string& key, int type, const std::string& symbol, const std::string& target,
                         const std::string& date, const std::string& newQty, const std::string& oldQty) {
    return corpdiff::MakeAction(key, type, symbol, target, date, newQty, oldQty);
  };
  struct Case {
    const char* name;
    corpdiff::Description history;
    double gain2011;
    double openCost;
  };
  const TradeSpec buyA = trade("t1", "AAA", TransActionBuy, 1, "01/10/2011", 100, 10);
  // The target, or the other account, buys and sells part before the action.
  auto own = [&](const std::string& symbol, int account) {
    return std::vector<TradeSpec>{buyA, trade("t2", symbol, TransActionBuy, account, "02/10/2011", 100, 50),
                                  trade("t3", symbol, TransActionSale, account, "06/10/2011", 50, 40)};
  };
  ActionSpec spin = action("a1", CorpEventTypeSpinOff, "AAA", "DDD", "03/01/2012", "1", "1");
  spin.oldBasis = "80";
  spin.newBasis = "20";
  corpdiff::MadeLotOp move;
  move.action = "a1";
  move.origin = "t1";
  // Each ends with a 2011 loss of 50 x (40 - 50) and 3,500 of open cost:
  // the made lot at the origin's 1,000, the rest of the other lot at 2,500.
  const std::vector<Case> cases = {
      {"merger into a target sold before it",
       {own("BBB", 1), {action("a1", CorpEventTypeMerge, "AAA", "BBB", "03/01/2012", "1", "1")}, {}},
       -500.0,
       3500.0},
      {"spin-off into a target sold before it", {own("DDD", 1), {spin}, {}}, -500.0, 3500.0},
      {"a split's lot moved to an account that sold before it",
       {own("AAA", 2), {action("a1", CorpEventTypeSplit, "AAA", "AAA", "03/01/2012", "2", "1")}, {move}},
       -500.0,
       3500.0},
  };
  for (const Case& c : cases) {
    const Figures figures = LotModel::Run(c.history, false);
    const double gain = figures.YearGain(2011);
    double cost = 0;
    for (const auto& [key, value] : figures.open) cost += value.second;
    EXPECT_NEAR(gain, c.gain2011, 1e-9) << c.name;
    EXPECT_NEAR(cost, c.openCost, 1e-9) << c.name;
  }
  // The holding term: the day after a year and a day is long term; a lot
  // bought on 28 February 2011 turns long on 1 March 2012.
  EXPECT_EQ(Term(20030315, 20040315), 1);
  EXPECT_EQ(Term(20030315, 20040316), 2);
  EXPECT_EQ(Term(20110228, 20120229), 1);
  EXPECT_EQ(Term(20110228, 20120301), 2);
  EXPECT_EQ(Term(20120228, 20130301), 2);
  EXPECT_EQ(Term(20120228, 20130228), 1);
}

// The generator is a pure function of the seed.
TEST(CorpActionModelScenario, ASeedMakesTheSameScenarioEveryTime) {
  for (std::uint32_t seed : {1u, 5u, 12u}) {
    const ModelScenario a = ModelGenerator(seed).Make();
    const ModelScenario b = ModelGenerator(seed).Make();
    EXPECT_EQ(a.Describe(), b.Describe()) << seed;
    EXPECT_EQ(a.startAt, b.startAt) << seed;
  }
}

}  // namespace
