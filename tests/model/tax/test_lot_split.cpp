// A lot shared out between its washed parts and the rest: each washed part's
// loss is its shares' exact loss rounded once, its adjustment that loss or
// the disallowed amount where less, and the parts add up to the lot's rounded
// sales price and cost.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "core/TextConv.h"
#include "model/tax/HLotSplit.h"

namespace {

struct Take {
  bool washed;
  double units, sales, cost, disallowed;
  HLotSplit::Part expected;
  bool newRun = false;  // the washed parts from here on are another run
};

struct Case {
  const char* name;
  double units;
  std::vector<Take> parts;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class LotSplitCases : public testing::TestWithParam<Case> {};

TEST_P(LotSplitCases, PartsTakeTheirFiguresAndAddUpToTheLot) {
  const Case& c = GetParam();
  HLotSplit split(c.units, 2);
  double sales = 0.0, cost = 0.0, exactSales = 0.0, exactCost = 0.0;
  for (std::size_t i = 0; i < c.parts.size(); ++i) {
    SCOPED_TRACE(i);
    const Take& t = c.parts[i];
    if (t.newRun) split.NextWashedRun();
    const HLotSplit::Part p = t.washed ? split.Washed(t.units, t.sales, t.cost, t.disallowed)
                                       : split.Plain(t.units, t.sales, t.cost);
    EXPECT_NEAR(p.sales, t.expected.sales, 1e-9);
    EXPECT_NEAR(p.cost, t.expected.cost, 1e-9);
    EXPECT_NEAR(p.gain, t.expected.gain, 1e-9);
    EXPECT_NEAR(p.wash, t.expected.wash, 1e-9);
    sales += p.sales;
    cost += p.cost;
    exactSales += t.sales;
    exactCost += t.cost;
  }
  // The parts add up to the lot's rounded figures.
  EXPECT_NEAR(sales, RoundTo(exactSales, 2), 1e-9);
  EXPECT_NEAR(cost, RoundTo(exactCost, 2), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Lots, LotSplitCases,
    testing::Values(
        // 10.5 bought at 50 and sold at 40, 4.95 commission on each: 4.25
        // washed lose 114.90 x 4.25 / 10.5 = 46.507, 46.51; the rest 68.39.
        Case{"fractional lot",
             10.5,
             {{true, 4.25, 415.05 * 4.25 / 10.5, 529.95 * 4.25 / 10.5, 46.51, {168.00, 214.51, -46.51, 46.51}},
              {false, 6.25, 415.05 * 6.25 / 10.5, 529.95 * 6.25 / 10.5, 0.0, {247.05, 315.44, -68.39, 0.0}}}},
        // The same with less disallowed than the part loses.
        Case{"wash below the loss",
             10.5,
             {{true, 4.25, 415.05 * 4.25 / 10.5, 529.95 * 4.25 / 10.5, 20.0, {168.00, 214.51, -46.51, 20.0}},
              {false, 6.25, 415.05 * 6.25 / 10.5, 529.95 * 6.25 / 10.5, 0.0, {247.05, 315.44, -68.39, 0.0}}}},
        // Two washed parts of 0.506 each: 0.51 and 0.50, the loss of both
        // rounded once (1.01), as the wash steps disallow them.
        Case{"two washed parts",
             3,
             {{true, 1, 1.0, 1.506, 0.51, {1.00, 1.51, -0.51, 0.51}},
              {true, 1, 1.0, 1.506, 0.50, {1.00, 1.50, -0.50, 0.50}},
              {false, 1, 1.0, 1.506, 0.0, {1.00, 1.51, -0.51, 0.0}}}},
        // Every unit washed: the adjustment is the loss disallowed, never the
        // cent more the line's rounded figures show.
        Case{"all washed", 10, {{true, 10, 100.0, 110.004, 9.99, {100.00, 110.00, -10.00, 9.99}}}},
        // Two washed parts of runs of their own (portions the wash-sale pass
        // washes apart): each loss rounded on its own, 0.51 and 0.51; the
        // rest takes what is left of the lot's 4.52.
        Case{"two runs",
             3,
             {{true, 1, 1.0, 1.506, 0.51, {1.00, 1.51, -0.51, 0.51}},
              {true, 1, 1.0, 1.506, 0.51, {1.00, 1.51, -0.51, 0.51}, true},
              {false, 1, 1.0, 1.506, 0.0, {1.00, 1.50, -0.50, 0.0}}}},
        // Fractional units taken to the millionth: the last part is the one
        // that reaches the lot's units, whatever the sum's binary remainder.
        Case{"thirds",
             10,
             {{true, 3.333333, 66.66666, 99.99999, 33.33, {66.67, 100.00, -33.33, 33.33}},
              {false, 6.666667, 133.33334, 200.00001, 0.0, {133.33, 200.00, -66.67, 0.0}}}},
        // A washed part at a gain is not adjusted.
        Case{"washed at a gain",
             2,
             {{true, 1, 12.0, 10.0, 5.0, {12.00, 10.00, 2.00, 0.0}},
              {false, 1, 12.0, 10.0, 0.0, {12.00, 10.00, 2.00, 0.0}}}}));

// Shared at once, the rest of the lot goes to the last part not washed: the
// washed parts, before and after it, each show their own loss rounded once
// (0.51), so their adjustments can be the loss their runs disallow; the
// plain part takes 1.50 of the lot's 4.52. A lot washed whole gives the rest
// to its last part.
TEST(LotSplitShare, TheRestGoesToTheLastPartNotWashed) {
  const std::vector<HLotSplit::Part> parts = HLotSplit::Share(
      {{1, 1.0, 1.506, true, true}, {1, 1.0, 1.506, false, false}, {1, 1.0, 1.506, true, true}}, 2);
  ASSERT_EQ(parts.size(), 3u);
  const double costs[] = {1.51, 1.50, 1.51};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_NEAR(parts[i].sales, 1.00, 1e-9) << i;
    EXPECT_NEAR(parts[i].cost, costs[i], 1e-9) << i;
    EXPECT_NEAR(parts[i].gain, 1.00 - costs[i], 1e-9) << i;
  }
  const std::vector<HLotSplit::Part> whole =
      HLotSplit::Share({{1, 1.0, 1.506, true, true}, {1, 1.0, 1.506, true, true}, {1, 1.0, 1.506, true, true}}, 2);
  EXPECT_NEAR(whole[0].cost + whole[1].cost + whole[2].cost, 4.52, 1e-9);
  EXPECT_NEAR(whole[2].cost, 1.50, 1e-9);
}

}  // namespace
