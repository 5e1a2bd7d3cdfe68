// Lots an action made exist from the action's date: no sale dated before it
// takes one, whatever symbol or account the lot is in; and a chain of
// actions whose earlier action no longer makes a lot takes the later
// actions' own fraction and gain pairs with it. Each history is entered
// through the program's entry points (the store and the change follow-up,
// the corporate-action file's check and insert, Move to Account), history
// first and actions first with a start between, and checked against its
// figures worked by hand, then again after another start.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/Enumerations.h"
#include "tests/model/events/CorpWorldFixture.h"
#include "tests/model/events/CorpProgramFigures.h"
#include "tests/support/TestDatabase.h"

namespace {

using corpdiff::ActionSpec;
using corpdiff::MadeLotOp;
using corpdiff::MakeAction;
using corpdiff::MakeTrade;
using corpdiff::Step;
using corpdiff::StepKind;
using corpdiff::TradeSpec;

struct HandCase {
  const char* name;
  std::vector<TradeSpec> trades;
  std::vector<ActionSpec> actions;
  std::vector<MadeLotOp> moves;
  // The realized gain of each year (every year not listed: none).
  std::map<int, double> gains;
  // What stays open: quantity and cost by account and symbol.
  std::map<std::pair<int, std::string>, std::pair<double, double>> open;
};

MadeLotOp Move(const std::string& action, const std::string& origin) {
  MadeLotOp op;
  op.kind = corpdiff::OpKind::MoveAndNote;
  op.action = action;
  op.origin = origin;
  return op;
}

// "" when the grouping shows the case's figures.
std::string Check(const HandCase& c) {
  const corpmodel::Figures figures = corpmodel::ProgramFigures();
  std::ostringstream out;
  std::map<int, double> gains;
  for (const auto& [key, value] : figures.gains) gains[std::get<2>(key)] += value;
  for (const auto& [year, gain] : c.gains) gains.emplace(year, 0.0);
  for (const auto& [year, gain] : gains) {
    auto expected = c.gains.find(year);
    const double want = expected == c.gains.end() ? 0.0 : expected->second;
    if (std::fabs(gain - want) >= 0.005)
      out << "  " << year << " gain " << corpmodel::Money(gain) << " where " << corpmodel::Money(want) << "\n";
  }
  auto open = figures.open;
  for (const auto& [key, value] : c.open) open.emplace(key, std::make_pair(0.0, 0.0));
  for (const auto& [key, held] : open) {
    auto expected = c.open.find(key);
    const std::pair<double, double> want = expected == c.open.end() ? std::make_pair(0.0, 0.0) : expected->second;
    if (std::fabs(held.first - want.first) > 1e-6 || std::fabs(held.second - want.second) >= 0.005)
      out << "  open " << key.second << " in account " << key.first << ": " << held.first << " costing "
          << corpmodel::Money(held.second) << " where " << want.first << " costing " << corpmodel::Money(want.second)
          << "\n";
  }
  return out.str();
}

class CorpActionLotDatesTest : public corpdiff::WorldTest {
 protected:

  // Enters the case in the order given with a start between the actions
  // and the trades, then starts again; the figures after the last step and
  // after the start.
  void Run(const HandCase& c, bool actionsFirst) {
    const std::string order = actionsFirst ? "actions first" : "history first";
    m_world.NewScenario();
    ASSERT_TRUE(m_world.Reset());
    WithoutWashSales();
    std::vector<Step> steps;
    auto trades = [&] {
      for (const TradeSpec& t : c.trades) steps.push_back(corpdiff::AddTrade(t));
    };
    auto actions = [&] {
      for (const ActionSpec& a : c.actions) steps.push_back(corpdiff::AddAction(a));
    };
    const Step start = corpdiff::Restart();
    // A start between the two halves.
    if (actionsFirst) {
      actions();
      steps.push_back(start);
      trades();
    } else {
      trades();
      steps.push_back(start);
      actions();
    }
    for (const MadeLotOp& op : c.moves) steps.push_back(corpdiff::MadeLotStep(op));
    for (const Step& step : steps) {
      const corpdiff::Outcome outcome = m_world.Enter(step);
      if (step.kind == StepKind::Restart) WithoutWashSales();
      EXPECT_FALSE(outcome.refused || outcome.skipped)
          << c.name << ", " << order << ": " << step.Describe(corpdiff::Description()) << "\n" << outcome.notices;
    }
    EXPECT_EQ(Check(c), "") << c.name << ", " << order;
    const corpdiff::Outcome started = m_world.Enter(start);
    WithoutWashSales();
    EXPECT_FALSE(started.refused) << c.name << ", " << order << ", after a start:\n" << started.notices;
    EXPECT_EQ(Check(c), "") << c.name << ", " << order << ", after a start";
  }
};

// A buy of 100 AAA @ 10 on 01/10/2011; 100 of the target (or in the other
// account) @ 50 on 02/10/2011, 50 of them sold @ 40 on 06/10/2011; the
// action on 03/01/2012 brings the AAA lot in. The 2011 sale takes the
// target's own lot: a loss of 500.00; open are the made lot at the AAA
// lot's 1,000 and 50 of the target's at 2,500.
TEST_F(CorpActionLotDatesTest, ASaleNeverTakesALotMadeAfterIt) {
  auto withOwnSale = [](const std::string& symbol, int account) {
    return std::vector<TradeSpec>{MakeTrade("t1", "AAA", TransActionBuy, 1, "01/10/2011", 100, 10),
                                  MakeTrade("t2", symbol, TransActionBuy, account, "02/10/2011", 100, 50),
                                  MakeTrade("t3", symbol, TransActionSale, account, "06/10/2011", 50, 40)};
  };
  ActionSpec spin = MakeAction("a1", CorpEventTypeSpinOff, "AAA", "DDD", "03/01/2012", "1", "1");
  spin.oldBasis = "80";
  spin.newBasis = "20";
  const std::vector<HandCase> cases = {
      {"merger into a target that sold before it",
       withOwnSale("BBB", 1),
       {MakeAction("a1", CorpEventTypeMerge, "AAA", "BBB", "03/01/2012", "1", "1")},
       {},
       {{2011, -500.0}},
       {{{1, "BBB"}, {150.0, 3500.0}}}},
      // The spin-off keeps 100 AAA at 80 % of the cost and makes 100 DDD at
      // the other 200.
      {"spin-off into a target that sold before it",
       withOwnSale("DDD", 1),
       {spin},
       {},
       {{2011, -500.0}},
       {{{1, "AAA"}, {100.0, 800.0}}, {{1, "DDD"}, {150.0, 2700.0}}}},
      // The split makes 200 @ 5 of the first lot, moved to account 2, and
      // 100 @ 25 of what account 2 held.
      {"a split's lot moved to an account that sold before it",
       withOwnSale("AAA", 2),
       {MakeAction("a1", CorpEventTypeSplit, "AAA", "AAA", "03/01/2012", "2", "1")},
       {Move("a1", "t1")},
       {{2011, -500.0}},
       {{{2, "AAA"}, {300.0, 3500.0}}}},
  };
  for (const HandCase& c : cases) {
    Run(c, false);
    Run(c, true);
  }
}

// Actions that close, one after another, the lot the one before made, with
// fractions sold or a gain beyond the basis; the lot is bought and sold
// whole in 2011, before every action. Entered actions first, each action is
// applied to the buy and taken back whole by the sale: nothing is refused,
// the sale is matched to its buy and nothing stays open.
TEST_F(CorpActionLotDatesTest, AChainTakesItsOwnPairsWithTheLotItNoLongerMakes) {
  const std::vector<HandCase> cases = {
      // 110 AAA make 165 BBB, which make 82 CCC and half a share sold.
      {"merger chain selling fractions",
       {MakeTrade("t1", "AAA", TransActionBuy, 1, "04/26/2011", 110, 20),
        MakeTrade("t2", "AAA", TransActionSale, 1, "07/11/2011", 110, 25)},
       {MakeAction("a1", CorpEventTypeMerge, "AAA", "BBB", "03/01/2012", "3", "2", FractMgmtSellFractions),
        MakeAction("a2", CorpEventTypeMerge, "BBB", "CCC", "06/01/2012", "1", "2", FractMgmtSellFractions)},
       {},
       {{2011, 550.0}},
       {}},
      // 101 AAA make 151.5, which make 50 and half a share sold.
      {"split then reverse split selling fractions",
       {MakeTrade("t1", "AAA", TransActionBuy, 1, "04/26/2011", 101, 30),
        MakeTrade("t2", "AAA", TransActionSale, 1, "07/11/2011", 101, 40)},
       {MakeAction("a1", CorpEventTypeSplit, "AAA", "AAA", "03/01/2012", "3", "2"),
        MakeAction("a2", CorpEventTypeRevSplit, "AAA", "AAA", "06/01/2012", "1", "3", FractMgmtSellFractions)},
       {},
       {{2011, 1010.0}},
       {}},
      // 100 AAA @ 30 make 200 @ 15, to which 20 a share returned would be
      // a gain of 1,000.00 in 2012.
      {"split then return of capital beyond the basis",
       {MakeTrade("t1", "AAA", TransActionBuy, 1, "04/26/2011", 100, 30),
        MakeTrade("t2", "AAA", TransActionSale, 1, "07/11/2011", 100, 35)},
       {MakeAction("a1", CorpEventTypeSplit, "AAA", "AAA", "03/01/2012", "2", "1"),
        [] {
          ActionSpec roc = MakeAction("a2", CorpEventTypeReturnCapital, "AAA", "AAA", "06/01/2012", "0", "0");
          roc.price = "20";
          return roc;
        }()},
       {},
       {{2011, 500.0}},
       {}},
  };
  for (const HandCase& c : cases) {
    Run(c, true);
    Run(c, false);
  }
}

}  // namespace
