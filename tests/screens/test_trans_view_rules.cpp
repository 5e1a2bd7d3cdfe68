// The Transactions screen window's own rules: what each category shows, the
// categories a security allows, the column order from the preferences, the
// edit buttons, the column fitting and the commands of other screens.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "screens/transactions/TransViewRules.h"

namespace {

using namespace transview;

// Checks the functions that decide what the Transactions screen shows, with no window or database:
// plain values go in and a small result comes back, mostly compared against tables of cases. A
// category number and the By Symbol flag choose totals, widths and sorting; preferences and a
// stored text then settle the column order. SetupCategory reports the totals to hide, so Shown
// turns that set into the visible ones by walking kTotalColumns.
std::set<int> Shown(const std::set<int>& hidden) {
  std::set<int> shown;
  for (const TotalColumn& t : kTotalColumns)
    if (!hidden.count(t.total)) shown.insert(t.total);
  return shown;
}

TEST(TransViewRulesTest, EachCategoryShowsItsTotals) {
  const std::set<int> allButQuantityAndPosition = {kTotalCommission, kTotalFees, kTotalAmount, kTotalBasisAdj};
  const std::set<int> noCommission = {kTotalAmount, kTotalBasisAdj};
  struct Case {
    int view;
    bool bySymbol;
    std::set<int> shown;
  };
  // The last two rows use numbers that are no category and hide nothing. That 24 is outside the
  // range follows from the loop below, which wants the quantity total hidden for each number under
  // kCategoryCount.
  const Case cases[] = {
      {0, false, allButQuantityAndPosition},
      {0, true, allButQuantityAndPosition},
      {1, false, allButQuantityAndPosition},
      {4, true, allButQuantityAndPosition},
      {16, false, allButQuantityAndPosition},
      {15, false, noCommission},
      {17, true, noCommission},
      {18, false, noCommission},
      {19, false, noCommission},
      {20, false, allButQuantityAndPosition},
      {24, false, Shown({})},
      {-1, true, Shown({})},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Shown(SetupCategory(c.view, c.bySymbol).hiddenTotals), c.shown) << c.view << " " << c.bySymbol;
  // "Total Position" only over the position categories in By Symbol mode.
  for (int view = 0; view < kCategoryCount; ++view)
    for (bool bySymbol : {false, true}) {
      const bool shown = !SetupCategory(view, bySymbol).hiddenTotals.count(kTotalPosition);
      // Both conditions are needed: category 14 shows the position total by symbol and hides it
      // otherwise, and category 4 hides it either way.
      const bool expected = bySymbol && (view == 1 || view == 2 || view == 3 || view == 14);
      EXPECT_EQ(shown, expected) << view << " " << bySymbol;
      EXPECT_TRUE(SetupCategory(view, bySymbol).hiddenTotals.count(kTotalQuantity)) << view;
    }
}

TEST(TransViewRulesTest, EachCategorySetsItsColumns) {
  struct Case {
    int view;
    // Only the columns listed are compared, so a width missing from a case is left unchecked.
    std::vector<std::pair<int, int>> widths;  // column, width
    std::set<int> printExcluded;
    bool sorting;
    bool find;
  };
  const Case cases[] = {
      {0,
       {{kColCa, 0}, {kColPosition, 0}, {kColAlert, 0}, {kColBrokerId, 0}, {kColQc, 20}, {kColFx, 20},
        {kColCommission, 70}, {kColFees, 60}, {kColBasisAdj, 60}},
       {},
       true,
       false},
      {1, {{kColPosition, 80}, {kColCa, 80}, {kColAlert, 0}}, {kColQc, kColFx, kColAccount}, false, false},
      {2, {{kColPosition, 80}, {kColCa, 0}}, {kColAccount}, false, false},
      {3,
       {{kColQc, 0}, {kColFx, 0}, {kColCommission, 0}, {kColFees, 0}, {kColBasisAdj, 0}, {kColPosition, 80},
        {kColAlert, 80}, {kColBrokerId, 80}, {kColCa, 0}},
       {},
       false,
       false},
      {4, {{kColPosition, 0}}, {}, true, true},
      {14, {{kColPosition, 80}, {kColCa, 0}}, {}, true, false},
  };
  for (const Case& c : cases) {
    const CategorySetup setup = SetupCategory(c.view, false);
    for (const auto& [column, width] : c.widths) EXPECT_EQ(setup.widths[column], width) << c.view << " " << column;
    EXPECT_EQ(setup.printExcluded, c.printExcluded) << c.view;
    // Each of these three columns must be in exactly one of the two print sets. Category 2
    // excludes only the account column, so the other two have to be in the included set.
    for (int column : {kColQc, kColFx, kColAccount})
      EXPECT_EQ(setup.printIncluded.count(column) == 1, c.printExcluded.count(column) == 0) << c.view;
    EXPECT_EQ(setup.sorting, c.sorting) << c.view;
    EXPECT_EQ(setup.findControls, c.find) << c.view;
  }
  EXPECT_EQ(SetupCategory(3, false).description, "Positions - Reconciliation");
  EXPECT_EQ(SetupCategory(18, false).description, "Interest (Misc.)");
  // A number outside the categories gives an empty description.
  EXPECT_EQ(SetupCategory(30, false).description, "");
}

TEST(TransViewRulesTest, TransactedShowsItsTimeOnlyInTheReconciliation) {
  for (int view = 0; view < kCategoryCount; ++view)
    EXPECT_EQ(ApplyColumnPreferences(view, false, {}).transactedAsText, view == kViewReconciliation) << view;
  // The column table keeps its date kind; showing the column as text is decided per category by
  // ApplyColumnPreferences, not by changing the shared table.
  EXPECT_EQ(kColumns[kColTransacted].kind, kKindDate);
}

TEST(TransViewRulesTest, BySymbolCategoriesFollowTheSecurityType) {
  struct Case {
    bool chosen;
    int type;
    std::set<int> available;
  };
  // Complement over all categories, used in both directions: it writes the expected sets by what
  // is missing, and below turns the unavailable set into the available one.
  auto allBut = [](std::set<int> out) {
    std::set<int> in;
    for (int v = 0; v < kCategoryCount; ++v)
      if (!out.count(v)) in.insert(v);
    return in;
  };
  // With no security chosen only categories 0 to 4 remain, whatever the type says. Cash, type 11,
  // adds 15 to those; the other chosen types start from the full list and lose a few.
  const Case cases[] = {
      {false, 0, {0, 1, 2, 3, 4}},
      {true, 11, {0, 1, 2, 3, 4, 15}},
      {true, 0, allBut({11, 12, 13, 14, 15, 19})},
      {true, 2, allBut({15, 16, 19})},
      {true, 9, allBut({11, 12, 13, 14, 15, 16, 19})},
      {true, 6, allBut({11, 12, 13, 14, 15})},
      {true, 7, allBut({11, 12, 13, 14, 15, 16})},
      {true, 13, allBut({})},
  };
  for (const Case& c : cases) {
    const std::set<int> out = UnavailableCategories(true, c.chosen, c.type);
    EXPECT_EQ(allBut(out), c.available) << c.chosen << " " << c.type;
  }
  // Outside By Symbol mode nothing is ruled out, even with no security chosen.
  EXPECT_TRUE(UnavailableCategories(false, false, 0).empty());
  // A chosen "Exercised" on a stock falls back to "Transactions - All".
  EXPECT_EQ(AvailableCategory(11, UnavailableCategories(true, true, 0)), 0);
  // Category 16 is allowed for a stock, so it comes back unchanged instead of falling back to 0.
  EXPECT_EQ(AvailableCategory(16, UnavailableCategories(true, true, 0)), 16);
}

TEST(TransViewRulesTest, PreferencesGiveTheColumnOrderAndSortMarks) {
  struct Case {
    int view;
    bool bySymbol;
    SortPreferences prefs;
    int first, second;
    bool firstAscending, secondAscending;
    std::vector<int> leading;
  };
  // Preferences are first column, second column, then a flag for each where 1 means descending.
  // Column 0 leads, the two sort columns follow, and the rest keep their numeric order. In
  // category 0, {4, 7, 1, 1} accepts 4 but replaces 7 by 1, giving 0, 4, 1, 2 with both
  // descending. A -1 in either place drops both columns, so {-1, 4, 1, 0} sorts by 2 and 1, yet
  // the flags still count. Categories 1 to 3 ignore columns and flags alike.
  const Case cases[] = {
      {0, false, {5, 5, 0, 0}, 2, 1, true, true, {0, 2, 1, 3}},
      {0, true, {5, 5, 0, 0}, 2, 4, true, true, {0, 2, 4, 1}},
      {0, false, {-1, 4, 1, 0}, 2, 1, false, true, {0, 2, 1}},
      {5, false, {9, -1, 0, 1}, 2, 1, true, false, {0, 2, 1}},
      {0, false, {7, 4, 0, 0}, 2, 4, true, true, {0, 2, 4, 1}},
      {0, false, {4, 7, 1, 1}, 4, 1, false, false, {0, 4, 1, 2}},
      {0, true, {1, 9, 0, 0}, 2, 9, true, true, {0, 2, 9, 1}},
      {0, true, {9, 1, 0, 0}, 9, 4, true, true, {0, 9, 4, 1}},
      {1, true, {9, 4, 1, 1}, 1, 2, true, true, {0, 1, 2, 3, 4}},
      {2, true, {9, 4, 1, 1}, 2, 19, true, true, {0, 2, 19, 1}},
      {2, false, {9, 4, 1, 1}, 1, 2, true, true, {0, 1, 2, 3}},
      {3, true, {9, 4, 1, 1}, 2, 1, true, true, {0, 2, 1, 3}},
      {3, false, {}, 1, 2, true, true, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    const ColumnOrder order = ApplyColumnPreferences(c.view, c.bySymbol, c.prefs);
    EXPECT_EQ(order.first, c.first) << c.view << " " << c.prefs.firstColumn << "," << c.prefs.secondColumn;
    EXPECT_EQ(order.second, c.second) << c.view << " " << c.prefs.firstColumn << "," << c.prefs.secondColumn;
    EXPECT_EQ(order.firstAscending, c.firstAscending) << c.view;
    EXPECT_EQ(order.secondAscending, c.secondAscending) << c.view;
    // Must be fatal: the next check builds a range from the start of this vector and would run
    // past the end of a short one.
    ASSERT_EQ(order.order.size(), static_cast<size_t>(kColumnCount));
    EXPECT_EQ(std::vector<int>(order.order.begin(), order.order.begin() + c.leading.size()), c.leading) << c.view;
    // Categories 1 and 3 keep their rows as they are; category 2 is sorted again although its sort
    // columns are fixed too.
    EXPECT_EQ(order.resort, c.view != 1 && c.view != 3) << c.view;
  }
}

// A column order the user set is the order while the sort preferences are
// those it was set under; a text that is no whole order is passed over.
TEST(TransViewRulesTest, AStoredColumnOrderHoldsUnderItsSortPreferences) {
  // The reversed order is a full permutation that no default gives, since those begin with column
  // 0. An order equal to it can therefore only have come from the stored text.
  std::vector<int> moved;
  for (int c = kColumnCount - 1; c >= 0; --c) moved.push_back(c);
  const SortPreferences prefs{5, 4, 0, 1};
  const std::string stored = FormatStoredColumnOrder(moved, prefs);
  std::vector<int> read;
  int first = 0, second = 0;
  // The text gives back the column order and the two sort columns it was saved under.
  ASSERT_TRUE(ParseStoredColumnOrder(stored, read, first, second));
  EXPECT_EQ(read, moved);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(second, 4);
  struct Case {
    std::string text;
    SortPreferences prefs;
    bool kept;
  };
  // The text is used only if its sort columns match the preferences, so {5, 2} drops what was
  // saved under {5, 4}, while a pair of -1 matches itself. It must also be complete: three columns
  // are too few, and a text cut at the semicolon has lost its sort columns. The "19,19" case swaps
  // the first two numbers for a repeated one, so the count is right but a column is missing.
  // Leading junk spoils the whole text.
  const Case cases[] = {
      {stored, prefs, true},
      {stored, {5, 2, 0, 1}, false},
      {FormatStoredColumnOrder(moved, {-1, -1, 0, 0}), {-1, -1, 0, 0}, true},
      {"", prefs, false},
      {"0,1,2;5,4", prefs, false},
      {stored.substr(0, stored.find(';')), prefs, false},
      {"19,19" + stored.substr(stored.find(',', 3)), prefs, false},
      {"x" + stored, prefs, false},
  };
  for (const Case& c : cases) {
    const ColumnOrder order = ApplyColumnPreferences(kViewAll, false, c.prefs, c.text);
    EXPECT_EQ(order.order == moved, c.kept) << c.text;
    // The sort marks stay the preferences'.
    EXPECT_EQ(order.first, ApplyColumnPreferences(kViewAll, false, c.prefs).first) << c.text;
  }
}

TEST(TransViewRulesTest, EditButtonsFollowTheSelection) {
  struct Case {
    int selected;
    bool markedHasKey, bySymbol, chosen;
    bool modify, remove, research;
  };
  // One selected row enables all three buttons, but only if the marked row has a key. Two rows can
  // be removed with or without a key and never modified; research comes on for them in the case
  // where By Symbol is on and a security is chosen. With nothing selected all stay off, even if
  // the marked row has a key.
  const Case cases[] = {
      {0, false, false, false, false, false, false}, {1, true, false, false, true, true, true},
      {1, false, false, false, false, false, false}, {2, false, false, false, false, true, false},
      {2, true, false, false, false, true, false},   {2, true, true, true, false, true, true},
      {0, true, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    const EditButtons b = UpdateEditButtons(c.selected, c.markedHasKey, c.bySymbol, c.chosen);
    EXPECT_EQ(b.modify, c.modify) << c.selected << c.markedHasKey;
    EXPECT_EQ(b.remove, c.remove) << c.selected << c.markedHasKey;
    EXPECT_EQ(b.research, c.research) << c.selected << c.markedHasKey << c.bySymbol << c.chosen;
  }
  EXPECT_EQ(StatusText(42), "42 Transactions Total");
  EXPECT_EQ(StatusText(42, 42), "42 Transactions Total");
  // The shown count is mentioned only when it is below the total; -1 and a count above the total
  // both give the plain text.
  EXPECT_EQ(StatusText(-1, 42), "42 Transactions Total");
  EXPECT_EQ(StatusText(50, 42), "42 Transactions Total") << "rows that are no trades";
  EXPECT_EQ(StatusText(19, 36), "19 Transactions Shown of 36 Transactions Total");
  // Only the shown count switches to the singular.
  EXPECT_EQ(StatusText(1, 36), "1 Transaction Shown of 36 Transactions Total");
}

TEST(TransViewRulesTest, FittingScalesEveryColumnButTheLast) {
  // The widths add up to 400, so 800 doubles them: 100 becomes 200. The last would become 400 but
  // is set to 50 instead.
  EXPECT_EQ(FitColumns({100, 100, 200}, 800), (std::vector<int>{200, 200, 50}));
  // The last column counts in the sum though it is not scaled: 20 * 100 / 81 is 24.69, cut to 24.
  // A width of 0 stays 0.
  EXPECT_EQ(FitColumns({20, 0, 61}, 100), (std::vector<int>{24, 0, 50}));
  // With no width to share out, or no room to fit into, the result is empty, so a caller must
  // check for that before using it by column.
  EXPECT_TRUE(FitColumns({0, 0}, 500).empty());
  EXPECT_TRUE(FitColumns({10, 10}, 0).empty());
}

TEST(TransViewRulesTest, CommandsOfOtherScreensChooseModeViewAndRange) {
  struct Case {
    int command, mode, view;
    bool allYears, selectSymbol;
  };
  // The first nine commands leave the year range alone and the last five ask for all years; only
  // 32863 changes the mode and also wants a symbol selected. Two commands may lead to one
  // category, as 32897 and 32859 do with 8.
  const Case cases[] = {
      {32895, 0, 0, false, false},  {32896, 0, 5, false, false},  {32897, 0, 8, false, false},
      {32859, 0, 8, false, false},  {32853, 0, 6, false, false},  {32854, 0, 9, false, false},
      {32855, 0, 7, false, false},  {32856, 0, 10, false, false}, {32898, 0, 14, false, false},
      {32877, 0, 4, true, false},   {32862, 0, 22, true, false},  {32869, 0, 23, true, false},
      {32870, 0, -1, true, false},  {32863, 11, 1, true, true},
  };
  for (const Case& c : cases) {
    // A new choice for each command, so a field left unset cannot pass on a value from the case
    // before.
    CommandChoice choice;
    ASSERT_TRUE(CommandChoiceOf(c.command, choice)) << c.command;
    EXPECT_EQ(choice.mode, c.mode) << c.command;
    EXPECT_EQ(choice.view, c.view) << c.command;
    EXPECT_EQ(choice.allYears, c.allYears) << c.command;
    EXPECT_EQ(choice.selectSymbol, c.selectSymbol) << c.command;
  }
  CommandChoice choice;
  // A command the rules do not know is reported by the return value, so callers must test it
  // before reading the choice.
  EXPECT_FALSE(CommandChoiceOf(32810, choice));
}

}  // namespace
