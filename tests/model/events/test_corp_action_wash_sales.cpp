// Wash sales across corporate actions: a lot an action made stands for the
// purchase it came from, counted in the shares bought, under the symbol it
// was bought under as well as its own, and never a replacement of its own
// purchase's loss; the disallowed loss follows every share the replacement
// became. Each history is entered through the program's entry points (the
// store and the change follow-up, the corporate-action file's check and
// insert), history first and actions first with a start between, wash sales
// on, and checked against its figures worked by hand, then again after
// another start.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/Enumerations.h"
#include "model/events/CorpActionEngine.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HTaxSubGroup.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransActionRules.h"
#include "tests/model/events/CorpProgramFigures.h"
#include "tests/model/events/CorpWorldFixture.h"
#include "tests/support/TestDatabase.h"

namespace {

using corpdiff::ActionSpec;
using corpdiff::MakeAction;
using corpdiff::MakeTrade;
using corpdiff::Step;
using corpdiff::StepKind;
using corpdiff::TradeSpec;

struct HandCase {
  const char* name;
  std::vector<TradeSpec> trades;
  std::vector<ActionSpec> actions;
  std::map<int, double> gains;       // every year not listed: none
  std::map<int, double> disallowed;  // every year not listed: none
  std::map<std::pair<int, std::string>, std::pair<double, double>> open;
};

void CompareYears(const char* what, const std::map<int, double>& found, const std::map<int, double>& wanted,
                  std::ostringstream& out) {
  std::map<int, std::pair<double, double>> years;
  for (const auto& [year, value] : found) years[year].first = value;
  for (const auto& [year, value] : wanted) years[year].second = value;
  for (const auto& [year, both] : years)
    if (std::fabs(both.first - both.second) >= 0.005)
      out << "  " << year << " " << what << " " << corpmodel::Money(both.first) << " where "
          << corpmodel::Money(both.second) << "\n";
}

// "" when the grouping shows the case's figures: each year's gain as filed
// (the loss less what is disallowed), the disallowed total, and what stays
// open by account and symbol (quantity, and cost with the adjustments it
// carries; a short's cost is what its sale brought).
std::string Check(const HandCase& c) {
  const corpmodel::Figures figures = corpmodel::ProgramFigures();
  std::map<int, double> gains, disallowed;
  for (const auto& [key, value] : figures.gains) gains[std::get<2>(key)] += value;
  for (const auto& [key, value] : figures.disallowed) disallowed[std::get<2>(key)] += value;
  std::ostringstream out;
  CompareYears("gain", gains, c.gains, out);
  CompareYears("disallowed", disallowed, c.disallowed, out);
  auto open = figures.open;
  for (const auto& [key, value] : figures.openShort) open[key] = value;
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

class CorpActionWashSalesTest : public corpdiff::WorldTest {
 protected:
  // Enters the case in the order given with a start between the actions
  // and the trades, then starts again; the figures after the last step and
  // after the start.
  void Run(const HandCase& c, bool actionsFirst) {
    const std::string order = actionsFirst ? "actions first" : "history first";
    m_world.NewScenario();
    EXPECT_TRUE(m_world.Reset());
    WithWashSales();
    std::vector<Step> steps;
    auto trades = [&] {
      for (const TradeSpec& t : c.trades) steps.push_back(corpdiff::AddTrade(t));
    };
    auto actions = [&] {
      for (const ActionSpec& a : c.actions) steps.push_back(corpdiff::AddAction(a));
    };
    const Step start = corpdiff::Restart();
    if (actionsFirst) {
      actions();
      steps.push_back(start);
      trades();
    } else {
      trades();
      steps.push_back(start);
      actions();
    }
    for (const Step& step : steps) {
      const corpdiff::Outcome outcome = m_world.Enter(step);
      if (step.kind == StepKind::Restart) WithWashSales();
      EXPECT_FALSE(outcome.refused || outcome.skipped)
          << c.name << ", " << order << ": " << step.Describe(corpdiff::Description()) << "\n" << outcome.notices;
    }
    EXPECT_EQ(Check(c), "") << c.name << ", " << order;
    const corpdiff::Outcome started = m_world.Enter(start);
    WithWashSales();
    EXPECT_FALSE(started.refused) << c.name << ", " << order << ", after a start:\n" << started.notices;
    EXPECT_EQ(Check(c), "") << c.name << ", " << order << ", after a start";
  }
};

ActionSpec Action(int type, const std::string& symbol, const std::string& target, const std::string& newQty,
                  const std::string& oldQty) {
  return MakeAction("a1", type, symbol, target, "06/01/2012", newQty, oldQty);
}

// Buy 40 AAA @ 65.46 on 07/17/2011, sell them @ 30.78 on 04/11/2012 (a loss
// of 1,387.20), buy 15 @ 43.18 on 04/12/2012, then an action on
// 06/01/2012. 15 shares were bought back: 15/40 of the loss, 520.20, is
// disallowed, 2012 files -867.00, and the lot the action made costs the
// purchase's 647.70 and the 520.20, whatever its shares and symbol.
TEST_F(CorpActionWashSalesTest, AReplacementCountsTheSharesBoughtUnderEverySymbolItHeld) {
  const std::vector<TradeSpec> trades = {MakeTrade("t1", "AAA", TransActionBuy, 1, "07/17/2011", 40, 65.46),
                                         MakeTrade("t2", "AAA", TransActionSale, 1, "04/11/2012", 40, 30.78),
                                         MakeTrade("t3", "AAA", TransActionBuy, 1, "04/12/2012", 15, 43.18)};
  const std::vector<HandCase> cases = {
      {"a symbol change of the replacement",
       trades,
       {Action(CorpEventTypeMerge, "AAA", "BBB", "1", "1")},
       {{2012, -867.00}},
       {{2012, 520.20}},
       {{{1, "BBB"}, {15, 1167.90}}}},
      {"a merger of the replacement, 3 for 1",
       trades,
       {Action(CorpEventTypeMerge, "AAA", "BBB", "3", "1")},
       {{2012, -867.00}},
       {{2012, 520.20}},
       {{{1, "BBB"}, {45, 1167.90}}}},
      {"a split of the replacement, 2 for 1",
       trades,
       {Action(CorpEventTypeSplit, "AAA", "AAA", "2", "1")},
       {{2012, -867.00}},
       {{2012, 520.20}},
       {{{1, "AAA"}, {30, 1167.90}}}},
      {"a reverse split of the replacement, 1 for 3 (the fraction kept)",
       trades,
       {Action(CorpEventTypeRevSplit, "AAA", "AAA", "1", "3")},
       {{2012, -867.00}},
       {{2012, 520.20}},
       {{{1, "AAA"}, {5, 1167.90}}}},
  };
  for (const HandCase& c : cases)
    for (bool actionsFirst : {false, true}) Run(c, actionsFirst);
}

// A loss of 1,000 on 05/15/2012 (100 bought @ 40 on 03/01/2012, sold @ 30),
// replaced by 100 @ 42 on 05/25/2012; the action on 06/01/2012 turns the
// replacement into other shares, half of them sold on 09/04/2012 and half on
// 03/03/2014. The whole loss is disallowed and shared by every share the
// replacement became, each half carrying 500 and the tacked date 03/11/2012
// (long term in 2014).
TEST_F(CorpActionWashSalesTest, TheDisallowedLossFollowsEveryShareTheReplacementBecame) {
  auto history = [](const std::string& later, double each, double price) {
    return std::vector<TradeSpec>{MakeTrade("t1", "AAA", TransActionBuy, 1, "03/01/2012", 100, 40),
                                  MakeTrade("t2", "AAA", TransActionSale, 1, "05/15/2012", 100, 30),
                                  MakeTrade("t3", "AAA", TransActionBuy, 1, "05/25/2012", 100, 42),
                                  MakeTrade("t4", later, TransActionSale, 1, "09/04/2012", each, price),
                                  MakeTrade("t5", later, TransActionSale, 1, "03/03/2014", each, price)};
  };
  const std::vector<HandCase> cases = {
      // 200 @ 21: each sale costs 2,100 + 500 against 3,000.
      {"a split, 2 for 1",
       history("AAA", 100, 30),
       {Action(CorpEventTypeSplit, "AAA", "AAA", "2", "1")},
       {{2012, 400.00}, {2014, 400.00}},
       {{2012, 1000.00}},
       {}},
      // 50 @ 84: each sale costs 2,100 + 500 against 2,750.
      {"a reverse split, 1 for 2",
       history("AAA", 25, 110),
       {Action(CorpEventTypeRevSplit, "AAA", "AAA", "1", "2")},
       {{2012, 150.00}, {2014, 150.00}},
       {{2012, 1000.00}},
       {}},
      {"a merger, 2 for 1",
       history("BBB", 100, 30),
       {Action(CorpEventTypeMerge, "AAA", "BBB", "2", "1")},
       {{2012, 400.00}, {2014, 400.00}},
       {{2012, 1000.00}},
       {}},
  };
  for (const HandCase& c : cases)
    for (bool actionsFirst : {false, true}) Run(c, actionsFirst);
}

// Buy 121 AAA @ 37.10 on 05/11/2012; a 3-for-2 split on 06/01/2012 closes
// the half share at 5.00: 12.37 of the purchase's 4,489.10 against 2.50, a
// loss of 9.87 that no share of the same purchase replaces. 181 shares stay
// at the rest, 4,476.73.
TEST_F(CorpActionWashSalesTest, AFractionSoldBelowItsCostIsNeverWashedAgainstItsOwnPurchase) {
  ActionSpec split = Action(CorpEventTypeSplit, "AAA", "AAA", "3", "2");
  split.fractions = FractMgmtCloseAtPrice;
  split.price = "5";
  const HandCase c = {"a fraction closed below its cost",
                      {MakeTrade("t1", "AAA", TransActionBuy, 1, "05/11/2012", 121, 37.10)},
                      {split},
                      {{2012, -9.87}},
                      {},
                      {{{1, "AAA"}, {181, 4476.73}}}};
  for (bool actionsFirst : {false, true}) Run(c, actionsFirst);
}

// A loss of 1,000 on 03/20/2012 (100 bought @ 50, sold @ 40), replaced by
// 50 @ 10 on 04/02/2012; a return of capital of 12 a share on 06/01/2012
// takes the replacement's cost to 0 and books the 100 beyond it as a gain.
// The gain is no shares bought: 50 shares replace 50, 500.00 is disallowed
// and carried by the lot the action reopened, 2012 files -1,000 + 500 + 100.
TEST_F(CorpActionWashSalesTest, AReturnOfCapitalsGainBeyondTheBasisIsNoReplacement) {
  ActionSpec roc = Action(CorpEventTypeReturnCapital, "AAA", "AAA", "0", "0");
  roc.price = "12";
  const HandCase c = {"a return of capital beyond the replacement's basis",
                      {MakeTrade("t1", "AAA", TransActionBuy, 1, "03/01/2012", 100, 50),
                       MakeTrade("t2", "AAA", TransActionSale, 1, "03/20/2012", 100, 40),
                       MakeTrade("t3", "AAA", TransActionBuy, 1, "04/02/2012", 50, 10)},
                      {roc},
                      {{2012, -400.00}},
                      {{2012, 500.00}},
                      {{{1, "AAA"}, {50, 500.00}}}};
  for (bool actionsFirst : {false, true}) Run(c, actionsFirst);
}

// A loss of 200 on 08/15/2011 (20 bought @ 40, sold @ 30) replaced by the
// purchase of 51 @ 12 on 08/20/2011, one share of it sold on 08/25/2011; a
// 2-for-3 merger on 09/01/2011 keeps 33 BBB and sells the third of a share
// at 20, and a return of capital of 1.50 on 11/01/2011 reopens the 33. The
// purchase's shares replace in the order its lots came to be, whatever order
// they were entered in: the share sold (10.00), the fraction (5.00), the 33
// shares (185.00).
TEST_F(CorpActionWashSalesTest, APurchasesLotsReplaceInTheOrderTheyCameToBe) {
  ActionSpec merger = MakeAction("a1", CorpEventTypeMerge, "AAA", "BBB", "09/01/2011", "2", "3");
  merger.fractions = FractMgmtCloseAtPrice;
  merger.price = "20";
  ActionSpec roc = MakeAction("a2", CorpEventTypeReturnCapital, "BBB", "BBB", "11/01/2011", "0", "0");
  roc.price = "1.5";
  // 2011: the loss all disallowed, the share's 18 less 10, the fraction's
  // 0.67 less 5; the 33 shares cost 594 less 49.50, and carry 185.
  const HandCase c = {"a purchase's lots made by a merger and a return of capital",
                      {MakeTrade("t1", "AAA", TransActionBuy, 1, "07/01/2011", 20, 40),
                       MakeTrade("t2", "AAA", TransActionSale, 1, "08/15/2011", 20, 30),
                       MakeTrade("t3", "AAA", TransActionBuy, 1, "08/20/2011", 51, 12),
                       MakeTrade("t4", "AAA", TransActionSale, 1, "08/25/2011", 1, 30)},
                      {merger, roc},
                      {{2011, 3.67}},
                      {{2011, 200.00}},
                      {{{1, "BBB"}, {33, 729.50}}}};
  for (bool actionsFirst : {false, true}) Run(c, actionsFirst);
}

// Account 1 holds 60 AAA, account 2 is short 20 across a return of capital
// of 1.50: the action leaves the short as it is on purpose, and no start
// applies the symbol again for it or says so.
TEST_F(CorpActionWashSalesTest, AShortAReturnOfCapitalLeftIsNoLotItMissed) {
  ActionSpec roc = Action(CorpEventTypeReturnCapital, "AAA", "AAA", "0", "0");
  roc.price = "1.5";
  const HandCase c = {"a short across a return of capital",
                      {MakeTrade("t1", "AAA", TransActionBuy, 1, "03/05/2012", 60, 20),
                       MakeTrade("t2", "AAA", TransActionShortSale, 2, "03/06/2012", 20, 21)},
                      {roc},
                      {},
                      {},
                      {{{1, "AAA"}, {60, 1110.00}}, {{2, "AAA"}, {20, 420.00}}}};
  for (bool actionsFirst : {false, true}) {
    Run(c, actionsFirst);
    // Each start looks for lots the actions missed.
    for (int start = 0; start < 2; ++start) {
      m_world.Enter(corpdiff::Restart());
      CorpActionEngine* engine = CorpActionEngine::Instance();
      ASSERT_NE(engine, nullptr);
      ASSERT_TRUE(engine->ApplyAll());
      GetGroupManager()->RegroupIfDirty();
      std::string told;
      for (const std::string& notice : engine->TakeNotices()) told += notice + "\n";
      EXPECT_EQ(told, "") << "start " << start + 1 << (actionsFirst ? ", actions first" : ", history first");
      WithWashSales();
      EXPECT_EQ(Check(c), "") << c.name << ", start " << start + 1;
    }
  }
}

}  // namespace
