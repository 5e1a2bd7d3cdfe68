// The fitted list columns kept wide enough for their dates: a column below its
// minimum takes the room it needs from the others, in proportion.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "screens/framework/ColumnWidths.h"

namespace {

TEST(ColumnWidths, DateColumnsAreRaisedAndTheOthersGiveTheRoom) {
  struct Case {
    const char* what;
    std::vector<int> widths, minimums, expected;
  } cases[] = {
      {"wide enough already", {100, 60, 40}, {80, 0, 0}, {100, 60, 40}},
      {"raised, the others give in proportion", {50, 124, 74}, {80, 0, 0}, {80, 104, 64}},
      {"hidden columns stay hidden", {0, 50, 150}, {80, 80, 0}, {0, 80, 120}},
      {"two dates", {40, 40, 220}, {80, 80, 0}, {80, 80, 140}},
      {"no other column can give: wider than the room", {40, 24}, {80, 0}, {80, 24}},
      {"the others keep their own minimums", {40, 90, 54}, {80, 80, 0}, {80, 80, 24}},
      {"fewer minimums than columns", {40, 100, 60}, {80}, {80, 73, 47}},
  };
  for (const Case& c : cases) {
    std::vector<int> widths = c.widths;
    // The shortfall is shared by what a column has above its own minimum, and the expected widths
    // take 24 as the least for a column without one. For 50, 124, 74 the first lacks 30; the
    // others can spare 100 and 50, so they give 20 and 10.
    columnwidths::KeepMinimums(widths, c.minimums);
    EXPECT_EQ(widths, c.expected) << c.what;
  }
}

TEST(ColumnWidths, TheRoomStaysTheSameWhenTheOthersCanGiveIt) {
  std::vector<int> widths = {33, 71, 97, 13, 58, 41};
  // The two raises need 44 and 8, 52 in all, which the remaining columns can spare, so the sum
  // must not move.
  const int room = std::accumulate(widths.begin(), widths.end(), 0);
  columnwidths::KeepMinimums(widths, {77, 0, 0, 0, 66, 0});
  EXPECT_EQ(widths[0], 77);
  EXPECT_EQ(widths[4], 66);
  EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), room);
  // 13 is the narrowest width at the start, so nothing may be squeezed below it.
  for (int w : widths) EXPECT_GE(w, 13);
}

}  // namespace
