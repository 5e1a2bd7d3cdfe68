/*
 * Checks the order that CompareCellText gives two cells for each column kind, and the kind that
 * ColumnKindAt picks for a column. The table test asks the comparator with the cells both ways
 * round, so each row states one result per direction. The last test feeds both functions to a
 * stable sort, as a list does, where ties and kinds without an order show by the rows keeping
 * their places.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/CompareText.h"
#include "core/HTable.h"

namespace {

// Which of two cells comes first in each direction: -1 a first, 1 b first, 0
// equal (false both ways).
int Order(const std::string& a, const std::string& b, int kind, bool ascending) {
  // A sort needs a strict "comes before", so at most one of the two answers may be true and two
  // false ones mean a tie. For the integers "1,500" and "200" ascending, ab is false and ba true,
  // which gives 1.
  const bool ab = CompareCellText(a, b, kind, ascending), ba = CompareCellText(b, a, kind, ascending);
  EXPECT_FALSE(ab && ba) << a << " / " << b;
  return ab ? -1 : (ba ? 1 : 0);
}

TEST(ColumnOrder, EachKindComparesItsWay) {
  // A tie must be 0 in both directions and any other pair must change sign. A descending order
  // made by negating the ascending answer would call both cells of a tie first.
  struct Case {
    int kind;
    std::string a, b;
    int ascending, descending;
  } cases[] = {
      {kSortDate, "12/31/2008", "12/31/2008 10:00:00", -1, 1},
      {kSortDate, "", "1/1/2008", -1, 1},
      {kSortDate, "2008-12-31", "12/31/2008", 0, 0},
      {kSortDate, "1/1/2008", "12/31/2008", -1, 1},
      // Integer columns read whole numbers, grouping included.
      {kSortInteger, "1,500", "200", 1, -1},
      {kSortInteger, "$1,234.50", "1234.5", 0, 0},
      {kSortNumber, "$1,234.50", "1234.5", 0, 0},
      {kSortAmount, "$1,234.50", "1234.5", 0, 0},
      {kSortAmount, "", "0.00", 0, 0},
      {kSortAmount, "", "0.01", -1, 1},
      {kSortAmount, "-5", "", -1, 1},
      {kSortAmount, "(5.00)", "0", 0, 0},
      {kSortInteger, "5", "5.0", 0, 0},
      {kSortText, "B", "a", -1, 1},
      {kSortText, "abc", "abd", -1, 1},
      {kSortText, "10", "9", -1, 1},
      {7, "b", "a", 0, 0},
      {7, "1", "2", 0, 0},
      {-1, "b", "a", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Order(c.a, c.b, c.kind, true), c.ascending) << c.kind << ": " << c.a << " / " << c.b;
    EXPECT_EQ(Order(c.a, c.b, c.kind, false), c.descending) << c.kind << ": " << c.a << " / " << c.b;
  }
}

TEST(ColumnOrder, AColumnWithoutAKindIsText) {
  const std::vector<int> kinds = {kSortDate, kSortAmount};
  EXPECT_EQ(ColumnKindAt(kinds, 0), kSortDate);
  EXPECT_EQ(ColumnKindAt(kinds, 1), kSortAmount);
  // Index 2 is one past the two kinds and -1 lies before them; both fall back to text.
  EXPECT_EQ(ColumnKindAt(kinds, 2), kSortText);
  EXPECT_EQ(ColumnKindAt(kinds, -1), kSortText);
  EXPECT_EQ(ColumnKindAt({}, 0), kSortText);
}

// A list's sort: a stable sort by the comparator of the column's kind.
std::vector<std::string> Sorted(std::vector<std::string> cells, const std::vector<int>& kinds, int column,
                                bool ascending) {
  const int kind = ColumnKindAt(kinds, column);
  std::stable_sort(cells.begin(), cells.end(), [&](const std::string& a, const std::string& b) {
    return CompareCellText(a, b, kind, ascending);
  });
  return cells;
}

TEST(ColumnOrder, ListsSortByTheKindOfTheColumn) {
  const std::vector<int> kinds = {kSortDate, kSortInteger, 7};
  EXPECT_EQ(Sorted({"12/31/2008 10:00:00", "", "12/31/2008", "1/1/2008"}, kinds, 0, true),
            (std::vector<std::string>{"", "1/1/2008", "12/31/2008", "12/31/2008 10:00:00"}));
  EXPECT_EQ(Sorted({"12/31/2008", "", "1/1/2008"}, kinds, 0, false),
            (std::vector<std::string>{"12/31/2008", "1/1/2008", ""}));
  // By number 30 comes before 200 and 1,500; as text "1,500" would come first.
  EXPECT_EQ(Sorted({"1,500", "200", "30"}, kinds, 1, true), (std::vector<std::string>{"30", "200", "1,500"}));
  // A kind above 4 leaves the rows as they are; a column without a kind is
  // text.
  EXPECT_EQ(Sorted({"c", "a", "b"}, kinds, 2, true), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(Sorted({"a", "B", "10", "9"}, kinds, 3, true), (std::vector<std::string>{"10", "9", "B", "a"}));
}

}  // namespace
