/*
 * Runs HTable's sort, row removal and copying, and the text comparisons behind dates and numbers,
 * on small tables held in memory. The sort tests build rows from literal cells, sort them in place
 * and read one column back as strings to compare with an expected order. Where equal keys matter,
 * a second cell holds the row's original position, so the result shows which row moved where. No
 * table is shared between tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CompareText.h"
#include "core/HTable.h"

namespace {

// A table of two-cell rows: cell 0 the sort key, cell 1 the row's label.
HTable MakeTable(const std::vector<std::string>& keys) {
  // The label is the starting position: keys {"b", "a"} give the rows {"b", "0"} and {"a", "1"}.
  HTable table;
  for (std::size_t i = 0; i < keys.size(); ++i) table.push_back(HRow{keys[i], std::to_string(i)});
  return table;
}

std::vector<std::string> Column(const HTable& table, std::size_t column) {
  std::vector<std::string> out;
  for (const HRow& row : table) out.push_back(column < row.size() ? row[column] : "<none>");
  return out;
}

}  // namespace

TEST(HTable, SortOrdersByTheColumnKind) {
  struct Case {
    std::vector<std::string> keys;
    int kind;
    bool ascending;
    std::vector<std::string> expected;
  };
  // Integer keys are read from their leading digits, so "-10x" counts as -10, while text compares
  // character by character and puts "100" before "9". An empty date sorts before real ones when
  // ascending and after them when descending. The twenty-digit key is too large for 64 bits and
  // must still land above "1".
  const std::vector<Case> cases = {
      {{"10", "9", "100"}, kSortInteger, true, {"9", "10", "100"}},
      {{"10", "9", "100"}, kSortText, true, {"10", "100", "9"}},
      {{"10", "9", "100"}, kSortInteger, false, {"100", "10", "9"}},
      {{"$1,234.50", "999"}, kSortNumber, true, {"999", "$1,234.50"}},
      {{"999", "$1,234.50"}, kSortAmount, true, {"999", "$1,234.50"}},
      {{"999", "$1,234.50"}, kSortInteger, true, {"$1,234.50", "999"}},  // reads as 0
      {{"1,500", "2"}, kSortInteger, true, {"1,500", "2"}},              // reads as 1
      {{" -5", "+3", "-10x"}, kSortInteger, true, {"-10x", " -5", "+3"}},
      {{"12.5%", "abc", "-1"}, kSortNumber, false, {"12.5%", "abc", "-1"}},
      {{"01/05/2009", "2008-12-31", ""}, kSortDate, true, {"", "2008-12-31", "01/05/2009"}},
      {{"01/05/2009", "", "2008-12-31"}, kSortDate, false, {"01/05/2009", "2008-12-31", ""}},
      {{"a", "B", "b", "A"}, kSortText, true, {"A", "B", "a", "b"}},
      {{"\xC3\xA9", "z"}, kSortText, true, {"z", "\xC3\xA9"}},  // bytes compare unsigned
      {{"99999999999999999999", "1"}, kSortInteger, true, {"1", "99999999999999999999"}},
  };
  for (const Case& c : cases) {
    HTable table = MakeTable(c.keys);
    table.Sort(0, c.ascending, c.kind);
    EXPECT_EQ(Column(table, 0), c.expected) << "kind " << c.kind << " asc " << c.ascending;
  }
}

// Descending order is not the ascending result reversed. For the integer keys, ascending gives
// labels 2, 4, 0, 1, 3; a plain reversal would give 3, 1, 0, 4, 2, but the rows equal to 7 must
// stay as 0, 1, 3. One expected list serves each kind because the larger key always sits at
// positions 0, 1 and 3.
TEST(HTable, SortIsStableForEveryKindInBothDirections) {
  // Equal keys in different spellings per kind, so that equal cells really
  // compare equal rather than being identical texts.
  const std::vector<std::pair<int, std::vector<std::string>>> kinds = {
      {kSortDate, {"2009-01-05", "01/05/2009", "2008-12-31", "1/5/2009", "2008-12-31"}},
      {kSortInteger, {"7", "07", "3", "+7", "3abc"}},
      {kSortText, {"k", "k", "a", "k", "a"}},
      {kSortNumber, {"1,000", "1000", "5", "$1000", "5%"}},
      {kSortAmount, {"1,000", "1000", "5", "$1000", "5%"}},
  };
  for (const auto& [kind, keys] : kinds) {
    HTable up = MakeTable(keys);
    up.Sort(0, true, kind);
    EXPECT_EQ(Column(up, 1), (std::vector<std::string>{"2", "4", "0", "1", "3"})) << kind;
    HTable down = MakeTable(keys);
    down.Sort(0, false, kind);
    EXPECT_EQ(Column(down, 1), (std::vector<std::string>{"0", "1", "3", "2", "4"})) << kind;
  }
}

// The least important key is sorted first. Cell 2 goes from 1, 2, 3, 4 to 3, 4, 2, 1 after the
// dates, then to 4, 1, 3, 2 after the symbols; an unstable sort could lose the date order within a
// symbol.
TEST(HTable, SortSuccessiveKeysKeepEarlierOrder) {
  HTable table;
  table.push_back(HRow{"IBM", "2009-02-01", "2"});
  table.push_back(HRow{"AAPL", "2009-03-01", "1"});
  table.push_back(HRow{"IBM", "2009-01-01", "3"});
  table.push_back(HRow{"AAPL", "2009-01-01", "4"});
  table.Sort(2, true, kSortInteger);
  table.Sort(1, true, kSortDate);
  table.Sort(0, true, kSortText);
  EXPECT_EQ(Column(table, 2), (std::vector<std::string>{"4", "1", "3", "2"}));
}

TEST(HTable, SortLeavesTheTableAloneWhenItCannotSort) {
  // The keys start out of order, so a sort that wrongly went ahead would show.
  HTable table = MakeTable({"b", "a"});
  const std::vector<std::string> before = Column(table, 0);
  table.Sort(2, true, kSortText);  // beyond the first row's cells
  EXPECT_EQ(Column(table, 0), before);
  table.Sort(-1, true, kSortText);
  EXPECT_EQ(Column(table, 0), before);
  table.Sort(0, true, 5);
  EXPECT_EQ(Column(table, 0), before);
  table.Sort(0, true, -1);
  EXPECT_EQ(Column(table, 0), before);
  HTable empty;
  empty.Sort(0, true, kSortText);
  EXPECT_TRUE(empty.empty());
}

TEST(HTable, RowsShorterThanTheColumnSortAsEmptyCells) {
  HTable table;
  table.push_back(HRow{"x", "5"});
  // This row has no cell 1; it counts as zero and so comes before 1 and 5.
  table.push_back(HRow{"y"});
  table.push_back(HRow{"z", "1"});
  table.Sort(1, true, kSortNumber);
  EXPECT_EQ(Column(table, 0), (std::vector<std::string>{"y", "z", "x"}));
}

TEST(HTable, EraseRowClearClearAndCopies) {
  HTable table = MakeTable({"a", "b", "c"});
  table.eraseRow(3);  // equal to the row count: nothing
  // The cast gives the largest possible index, which a bounds check written as index + 1 would
  // wrap to 0 and let through.
  table.eraseRow(static_cast<std::size_t>(-1));
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[2][0], "c");

  table.eraseRow(1);  // cells gone, the row stays for the caller to remove
  ASSERT_EQ(table.size(), 3u);
  EXPECT_TRUE(table[1].empty());
  table.m_Rows.erase(table.m_Rows.begin() + 1);
  EXPECT_EQ(Column(table, 0), (std::vector<std::string>{"a", "c"}));
  // Index 5 is past the two remaining rows and changes nothing; unlike eraseRow, RemoveRow(0)
  // takes the row itself out.
  table.RemoveRow(5);
  table.RemoveRow(0);
  EXPECT_EQ(Column(table, 0), (std::vector<std::string>{"c"}));

  // A copy holds its own cells: clearing one leaves the other intact.
  HTable copy = table;
  table.clear();
  EXPECT_TRUE(table.empty());
  ASSERT_EQ(copy.size(), 1u);
  EXPECT_EQ(copy[0][0], "c");

  table.push_back(HRow{"new"});
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0][0], "new");
}

// Equal values must give false in both directions, since the standard sorts need a strict
// ordering. Text that is no number reads as 0: "abc" is below "0.5" but not below "0".
TEST(CompareText, DateAndNumberComparisonsAreStrict) {
  EXPECT_TRUE(CompareDateText("2008-12-31", "01/05/2009", true));
  EXPECT_FALSE(CompareDateText("2008-12-31", "01/05/2009", false));
  EXPECT_TRUE(CompareDateText("01/05/2009", "2008-12-31", false));
  EXPECT_TRUE(CompareDateText("not a date", "2008-12-31", true));
  EXPECT_FALSE(CompareDateText("2009-01-05", "01/05/2009", true));
  EXPECT_FALSE(CompareDateText("2009-01-05", "01/05/2009", false));

  EXPECT_TRUE(CompareNumberText("999", "$1,234.50", true));
  EXPECT_TRUE(CompareNumberText("$1,234.50", "999", false));
  EXPECT_TRUE(CompareNumberText("abc", "0.5", true));
  EXPECT_FALSE(CompareNumberText("abc", "0", true));
  EXPECT_FALSE(CompareNumberText("1,000", "1000", true));
  EXPECT_FALSE(CompareNumberText("1,000", "1000", false));
}
