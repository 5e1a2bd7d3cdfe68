// The origins of the lots corporate actions made, as the wash-sale pass
// reads them: each made lot followed back to the user's purchase through
// every action on the way, its shares per share bought, the symbols it was
// held under, and the symbols a made lot ties together.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/tax/HWashOrigins.h"

namespace {

using Link = HWashOrigins::Link;

Link Made(std::int64_t made, const std::string& symbol, std::int64_t from, const std::string& fromSymbol,
          double scale, bool beside = false) {
  Link link;
  link.made = made;
  link.symbol = symbol;
  link.from = from;
  link.fromSymbol = fromSymbol;
  link.scale = scale;
  link.beside = beside;
  return link;
}

std::vector<std::string> Sorted(std::vector<std::string> list) {
  std::sort(list.begin(), list.end());
  return list;
}

TEST(WashOrigins, AMadeLotStandsForThePurchaseThroughEveryActionOnTheWay) {
  HWashOrigins origins;
  // Purchase 10 of AAA: a 2-for-1 split makes 20 and, of its lot, a half
  // share sold (21); a 3-for-1 merger into BBB makes 30 of 20; a spin-off of
  // BBB keeps 31 of 30 and makes 32 of CCC beside it, 1 for 2. Purchase 40
  // of EEE is only split. Rows in any order.
  origins.Build({Made(32, "CCC", 30, "BBB", 0.5, true), Made(30, "BBB", 20, "AAA", 3.0), Made(20, "AAA", 10, "AAA", 2.0),
                 Made(21, "AAA", 10, "AAA", 2.0), Made(31, "BBB", 30, "BBB", 1.0), Made(41, "EEE", 40, "EEE", 1.5)});
  struct Case {
    const char* trade;
    std::int64_t purchase;
    double scale;
    std::vector<std::string> heldAs;
  };
  const Case cases[] = {{"20", 10, 2.0, {}},      {"21", 10, 2.0, {}},      {"30", 10, 6.0, {"AAA"}},
                        {"31", 10, 6.0, {"AAA"}}, {"32", 10, 3.0, {}},      {"41", 40, 1.5, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trade);
    const HWashOrigins::Origin* origin = origins.Find(c.trade);
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(origin->purchase, c.purchase);
    EXPECT_DOUBLE_EQ(origin->scale, c.scale);
    EXPECT_EQ(Sorted(origin->heldAs), c.heldAs);
  }
  // The user's own trades are no made lots.
  for (const char* trade : {"10", "40", "99", "", "x1"}) EXPECT_EQ(origins.Find(trade), nullptr) << trade;
  // The merger ties AAA and BBB; a spin-off's target and a symbol only
  // split are tied to nothing.
  EXPECT_EQ(Sorted(origins.TiedWith("AAA")), (std::vector<std::string>{"AAA", "BBB"}));
  EXPECT_EQ(Sorted(origins.TiedWith("BBB")), (std::vector<std::string>{"AAA", "BBB"}));
  EXPECT_EQ(origins.TiedWith("CCC"), std::vector<std::string>{"CCC"});
  EXPECT_EQ(origins.TiedWith("EEE"), std::vector<std::string>{"EEE"});
  EXPECT_EQ(origins.Ties().size(), 2u);
}

TEST(WashOrigins, TwoMergersIntoOneTargetTieAllThree) {
  HWashOrigins origins;
  origins.Build({Made(2, "CCC", 1, "AAA", 1.0), Made(4, "CCC", 3, "BBB", 2.0)});
  EXPECT_EQ(Sorted(origins.TiedWith("BBB")), (std::vector<std::string>{"AAA", "BBB", "CCC"}));
}

// Rows that lead round in a circle (no store holds them, but a bad one
// could) end the walk: every lot still gets an origin.
TEST(WashOrigins, RowsThatLeadRoundInACircleEndTheWalk) {
  HWashOrigins origins;
  origins.Build({Made(50, "AAA", 51, "AAA", 2.0), Made(51, "AAA", 50, "AAA", 2.0)});
  EXPECT_NE(origins.Find("50"), nullptr);
  EXPECT_NE(origins.Find("51"), nullptr);
}

}  // namespace
