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
#include <map>
#include <set>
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

// Every plan four times.
const std::uint32_t kFixedSeeds = 4 * kModelPlanCount;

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

// The model's wash sales on the histories worked by hand: a loss of
// 1,387.20 replaced by 15 of its 40 shares (bought the day after) held across
// a symbol change or a split; a loss of 1,000 wholly replaced by 100 shares a
// split turns into 200, sold half in 2012 and half, long term from the
// tacked date 03/11/2012, in 2014; a fraction a split sells below its cost,
// never washed against its own purchase.
TEST(CorpLotModel, WashesAsWorkedByHand) {
  using corpdiff::MakeAction;
  using corpdiff::MakeTrade;
  const std::vector<corpdiff::TradeSpec> replaced = {
      MakeTrade("t1", "AAA", TransActionBuy, 1, "07/17/2011", 40, 65.46),
      MakeTrade("t2", "AAA", TransActionSale, 1, "04/11/2012", 40, 30.78),
      MakeTrade("t3", "AAA", TransActionBuy, 1, "04/12/2012", 15, 43.18)};
  const std::vector<corpdiff::TradeSpec> halves = {
      MakeTrade("t1", "AAA", TransActionBuy, 1, "03/01/2012", 100, 40),
      MakeTrade("t2", "AAA", TransActionSale, 1, "05/15/2012", 100, 30),
      MakeTrade("t3", "AAA", TransActionBuy, 1, "05/25/2012", 100, 42),
      MakeTrade("t4", "AAA", TransActionSale, 1, "09/04/2012", 100, 30),
      MakeTrade("t5", "AAA", TransActionSale, 1, "03/03/2014", 100, 30)};
  corpdiff::ActionSpec below = MakeAction("a1", CorpEventTypeSplit, "AAA", "AAA", "06/01/2012", "3", "2");
  below.fractions = FractMgmtCloseAtPrice;
  below.price = "5";
  struct Case {
    const char* name;
    corpdiff::Description history;
    std::map<GainKey, double> gains;
    double disallowed2012;
    std::map<HoldingKey, std::pair<double, double>> open;
  };
  const std::vector<Case> cases = {
      {"a symbol change of the replacement",
       {replaced, {MakeAction("a1", CorpEventTypeMerge, "AAA", "BBB", "06/01/2012", "1", "1")}, {}},
       {{{1, "AAA", 2012, 1}, -867.00}},
       520.20,
       {{{1, "BBB"}, {15, 1167.90}}}},
      {"a split of the replacement",
       {replaced, {MakeAction("a1", CorpEventTypeSplit, "AAA", "AAA", "06/01/2012", "2", "1")}, {}},
       {{{1, "AAA", 2012, 1}, -867.00}},
       520.20,
       {{{1, "AAA"}, {30, 1167.90}}}},
      {"a split of a replacement sold in two years",
       {halves, {MakeAction("a1", CorpEventTypeSplit, "AAA", "AAA", "06/01/2012", "2", "1")}, {}},
       {{{1, "AAA", 2012, 1}, -1000.00 + 1000.00 + 400.00}, {{1, "AAA", 2014, 2}, 400.00}},
       1000.00,
       {}},
      {"a fraction sold below its cost",
       {{MakeTrade("t1", "AAA", TransActionBuy, 1, "05/11/2012", 121, 37.10)}, {below}, {}},
       {{{1, "AAA", 2012, 1}, -9.87}},
       0.0,
       {{{1, "AAA"}, {181, 4476.73}}}},
  };
  for (const Case& c : cases) {
    const Figures figures = LotModel::Run(c.history);
    std::map<GainKey, double> gains;
    for (const auto& [key, value] : figures.gains)
      if (std::fabs(value) >= 0.005) gains[key] = value;
    EXPECT_EQ(gains.size(), c.gains.size()) << c.name;
    for (const auto& [key, value] : c.gains) EXPECT_NEAR(gains[key], value, 0.005) << c.name;
    EXPECT_NEAR(figures.YearDisallowed(2012), c.disallowed2012, 0.005) << c.name;
    EXPECT_EQ(figures.open.size(), c.open.size()) << c.name;
    for (const auto& [key, held] : c.open) {
      EXPECT_NEAR(figures.open.at(key).first, held.first, 1e-9) << c.name;
      EXPECT_NEAR(figures.open.at(key).second, held.second, 0.005) << c.name;
    }
  }
}

// The suite's seeds meet every shape of history the comparison is for: each
// kind of wash sale across an action (as the model meets it, over every
// step's history), a short held across an action, a commission on a lot an
// action carried, and every kind of change after the history.
TEST(CorpActionModelScenario, TheSuitesSeedsMeetEveryShape) {
  std::set<std::string>& shapes = LotModel::Shapes();
  shapes.clear();
  for (std::uint32_t seed = 1; seed <= kFixedSeeds; ++seed) {
    const ModelScenario scenario = ModelGenerator(seed).Make();
    corpdiff::Description now;
    for (const corpdiff::Step& step : scenario.HistoryFirst()) {
      const corpdiff::Description before = now;
      step.ApplyTo(now);
      LotModel::Run(now);
      switch (step.kind) {
        case corpdiff::StepKind::DeleteTrade: shapes.insert("a sale deleted"); break;
        case corpdiff::StepKind::ChangeTrade:
          if (const corpdiff::TradeSpec* old = before.Trade(step.trade.key))
            shapes.insert(old->date != step.trade.date ? "a buy re-dated across an action" : "a buy changed");
          break;
        case corpdiff::StepKind::DeleteAction: shapes.insert("an action deleted"); break;
        case corpdiff::StepKind::ChangeAction: shapes.insert("an action's ratio changed"); break;
        default: break;
      }
    }
    const corpdiff::Description& d = now;
    for (const corpdiff::ActionSpec& a : scenario.steps.actions)
      for (const corpdiff::TradeSpec& t : scenario.steps.history) {
        const int day = corpdiff::DayOrder(a.date);
        if (t.action == TransActionShortSale && corpdiff::DayOrder(t.date) < day)
          for (const corpdiff::TradeSpec& cover : d.trades)
            if (cover.action == TransActionBuyToCover && corpdiff::DayOrder(cover.date) > day)
              shapes.insert("a short held across an action");
        if (t.action == TransActionBuy && t.commission > 0 && t.symbol == a.symbol && corpdiff::DayOrder(t.date) < day)
          shapes.insert("a commission on a lot an action carried");
      }
  }
  const std::vector<std::string> wanted = {"a short's loss washed",
                                           "a short sale as a replacement",
                                           "a fraction an action sold below its cost washed",
                                           "a carried loss passed on",
                                           "a replacement a merger or symbol change moved to another symbol",
                                           "a replacement a split made more shares of",
                                           "a replacement a reverse split made fewer shares of",
                                           "loss, then an action over the replacement bought before it",
                                           "an action over the replacement, then the loss",
                                           "a loss of shares an action made",
                                           "loss, an action, then the replacement bought",
                                           "a sale deleted",
                                           "a buy re-dated across an action",
                                           "a buy changed",
                                           "an action deleted",
                                           "an action's ratio changed",
                                           "a short held across an action",
                                           "a commission on a lot an action carried"};
  for (const std::string& shape : wanted) EXPECT_TRUE(shapes.count(shape)) << "no seed meets: " << shape;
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
