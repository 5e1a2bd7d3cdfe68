// What the Groups screen's window decides itself: the date fallbacks of its
// range, the column order and sort marks from the client preferences, the
// manual lists' widths by account choice, the workbench's guides, and the
// fitting of columns to a list's width.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/groups/GroupsViewRules.h"

namespace {

using namespace groupsview;
using platform::COleDateTime;

TEST(GroupsViewRules, DatesOutsideTheYearsFallBackAndAnInvertedRangeFollowsTheMovedEnd) {
  const int first = 1900, last = 2011;
  const struct {
    COleDateTime given;
    COleDateTime from;
    COleDateTime to;
  } cases[] = {
      {COleDateTime(1899, 12, 31, 0, 0, 0), COleDateTime(1995, 1, 1, 0, 0, 0), COleDateTime(2005, 12, 31, 0, 0, 0)},
      {COleDateTime(2012, 1, 2, 0, 0, 0), COleDateTime(1995, 1, 1, 0, 0, 0), COleDateTime(2005, 12, 31, 0, 0, 0)},
      {COleDateTime(), COleDateTime(1995, 1, 1, 0, 0, 0), COleDateTime(2005, 12, 31, 0, 0, 0)},
      {COleDateTime(1900, 1, 1, 0, 0, 0), COleDateTime(1900, 1, 1, 0, 0, 0), COleDateTime(1900, 1, 1, 0, 0, 0)},
      {COleDateTime(2011, 12, 31, 23, 59, 59), COleDateTime(2011, 12, 31, 23, 59, 59),
       COleDateTime(2011, 12, 31, 23, 59, 59)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FromFallback(c.given, first, last), c.from) << c.given.GetYear();
    EXPECT_EQ(ToFallback(c.given, first, last), c.to) << c.given.GetYear();
  }
}

TEST(GroupsViewRules, ColumnPreferencesOrderTheListAndMarkItsSort) {
  const struct {
    bool bySymbol;
    SortPreferences prefs;
    bool apply;
    int first, second;
    bool firstAscending, secondAscending;
  } cases[] = {
      // Either preference unset: nothing changes.
      {false, {-1, 3, 0, 0}, false, kColDate, kColSymbol, true, true},
      {false, {4, -1, 0, 0}, false, kColDate, kColSymbol, true, true},
      // Two columns, the second descending.
      {false, {9, 5, 0, 1}, true, kColAmount, kColQuantity, true, false},
      // Equal columns: Date and Symbol, or Date and Action in By Symbol mode.
      {false, {4, 4, 1, 0}, true, kColDate, kColSymbol, false, true},
      {true, {4, 4, 0, 0}, true, kColDate, kColAction, true, true},
      // Symbol is hidden in By Symbol mode: Action stands for it.
      {true, {2, 5, 0, 0}, true, kColAction, kColQuantity, true, true},
      {true, {2, 3, 0, 0}, true, kColDate, kColAction, true, true},
      // A preference naming no column of the list.
      {false, {40, 5, 0, 0}, true, kColDate, kColSymbol, true, true},
  };
  for (const auto& c : cases) {
    const ColumnOrder order = ApplyColumnPreferences(c.bySymbol, c.prefs);
    const std::string at = std::to_string(c.prefs.firstColumn) + "/" + std::to_string(c.prefs.secondColumn);
    ASSERT_EQ(order.apply, c.apply) << at;
    if (!c.apply) continue;
    EXPECT_EQ(order.first, c.first) << at;
    EXPECT_EQ(order.second, c.second) << at;
    EXPECT_EQ(order.firstAscending, c.firstAscending) << at;
    EXPECT_EQ(order.secondAscending, c.secondAscending) << at;
    ASSERT_EQ(order.order.size(), static_cast<size_t>(kColumnCount)) << at;
    EXPECT_EQ(order.order[0], kColNo);
    EXPECT_EQ(order.order[1], c.first);
    EXPECT_EQ(order.order[2], c.second);
    // The others follow in index order.
    for (size_t i = 4; i < order.order.size(); ++i) EXPECT_LT(order.order[i - 1], order.order[i]) << at;
  }
}

TEST(GroupsViewRules, ManualWidthsHideTheAccountColumnsForOneAccount) {
  const struct {
    ManualList list;
    std::vector<int> one;
    std::vector<int> several;
  } cases[] = {
      {kOpenList, {72, 72, 62, 62, 72, 0}, {62, 62, 52, 52, 62, 40}},
      {kCloseList, {72, 72, 62, 62, 72, 0}, {62, 62, 52, 52, 62, 40}},
      {kGroupsList, {25, 82, 82, 90, 90, 0, 87, 87, 87}, {25, 70, 70, 80, 80, 70, 75, 75, 70}},
      {kTradesList, {115, 100, 65, 65, 110, 0, 115, 90}, {100, 90, 50, 50, 90, 100, 100, 70}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ManualWidths(c.list, true), c.one) << c.list;
    EXPECT_EQ(ManualWidths(c.list, false), c.several) << c.list;
    EXPECT_EQ(c.one[static_cast<size_t>(ManualAccountColumn(c.list))], 0) << c.list;
    EXPECT_EQ(std::string(ManualColumns(c.list)[static_cast<size_t>(ManualAccountColumn(c.list))].heading),
              "Account")
        << c.list;
  }
  const struct {
    const char* text;
    bool exact;
    bool noCase;
  } names[] = {{"All", false, false},          {"All Taxable", false, false}, {"All Non-Taxable", false, false},
               {"all taxable", true, false},   {"Main", true, true},          {"Allied", true, true}};
  for (const auto& n : names) {
    EXPECT_EQ(IsOneAccount(n.text), n.exact) << n.text;
    EXPECT_EQ(IsOneAccountNoCase(n.text), n.noCase) << n.text;
  }
}

TEST(GroupsViewRules, GuidesSplitTheWorkbenchAndColumnsFitTheWidth) {
  const struct {
    int w, h;
    int x, y1, y2;
  } guides[] = {{1000, 700, 575, 387, 512}, {600, 340, 375, 207, 332}, {300, 200, 375, 207, 332}};
  for (const auto& g : guides) {
    const Guides got = ManualGuides(g.w, g.h);
    EXPECT_EQ(got.x, g.x) << g.w;
    EXPECT_EQ(got.y1, g.y1) << g.h;
    EXPECT_EQ(got.y2, g.y2) << g.h;
    EXPECT_EQ(got.top, 150);
  }
  const struct {
    std::vector<int> widths;
    int client;
    bool leaveLastOut;
    std::vector<int> fitted;
  } fits[] = {
      // Each but the last scaled and truncated; the last the rest less 1.
      {{100, 100, 100}, 600, false, {200, 200, 199}},
      {{29, 78, 0, 90}, 394, false, {58, 156, 0, 179}},
      // The hidden Account column stays out of the sum.
      {{72, 72, 62, 62, 72, 0}, 680, true, {144, 144, 124, 124, 143, 0}},
      {{62, 62, 52, 52, 62, 40}, 330, false, {62, 62, 52, 52, 62, 39}},
      // Nothing to fit.
      {{0, 0}, 500, false, {}},
      {{10, 20}, 0, false, {}},
  };
  for (const auto& f : fits)
    EXPECT_EQ(FitManualColumns(f.widths, f.client, f.leaveLastOut), f.fitted) << f.client;
  EXPECT_EQ(FitColumns({100, 100, 100}, 600), (std::vector<int>{200, 200, 199}));
}

}  // namespace
