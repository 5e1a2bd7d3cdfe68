#pragma once
#include <array>
#include <set>
#include <string>
#include <vector>

// What the Transactions screen's window decides itself, without Qt: the list
// each category shows, the categories a security allows in By Symbol mode,
// the column order and sort marks, the edit buttons, the status text, the
// column fitting and the commands other screens post to it.
namespace transview {

// The columns of the transaction list (column c shows row cell c + 1).
enum Column : int {
  kColNo = 0,
  kColSymbol = 1,
  kColTransacted = 2,
  kColCa = 3,
  kColAction = 4,
  kColOpenClose = 5,
  kColQuantity = 6,
  kColPosition = 7,
  kColAlert = 8,
  kColPrice = 9,
  kColQc = 10,
  kColFx = 11,
  kColCommission = 12,
  kColFees = 13,
  kColBasisAdj = 14,
  kColAmount = 15,
  kColAccount = 16,
  kColBrokerId = 17,
  kColType = 18,
  kColQmId = 19,
  kColumnCount = 20,
};

// Column kinds of the list: 0 date, 1 integer, 2 text, 3 and 4 number.
enum ColumnKind : int { kKindDate = 0, kKindInteger = 1, kKindText = 2 };

struct ColumnInfo {
  const char* heading;
  bool right;
  int width;
  int kind;
};
extern const std::array<ColumnInfo, kColumnCount> kColumns;

// The six totals above the list and the column each stands over.
enum Total : int {
  kTotalQuantity = 1250,
  kTotalCommission = 1251,
  kTotalFees = 1252,
  kTotalAmount = 1253,
  kTotalBasisAdj = 1254,
  kTotalPosition = 1263,
};
struct TotalColumn {
  int total;
  int column;
};
extern const std::array<TotalColumn, 6> kTotalColumns;

constexpr int kModeBySymbol = 11;
constexpr int kCategoryCount = 24;
constexpr int kViewAll = 0;
constexpr int kViewPositions = 1;
constexpr int kViewPositionsOpen = 2;
constexpr int kViewReconciliation = 3;
constexpr int kViewFind = 4;

// How a category sets the list up.
struct CategorySetup {
  // The description label's text ("" for a category out of range).
  std::string description;
  // Each column's width, -1 where the category leaves it as it is; a width
  // of 0 hides the column (it then cannot be resized and is not printed).
  std::array<int, kColumnCount> widths{};
  // Columns taken into and out of the print-exclusion set.
  std::set<int> printExcluded;
  std::set<int> printIncluded;
  bool sorting = true;
  std::set<int> hiddenTotals;
  // The Find controls ("Within:", "Search:", the field, the text, Find Now).
  bool findControls = false;
};
CategorySetup SetupCategory(int view, bool bySymbol);

// The description of a category; "" out of range.
std::string CategoryDescription(int view);

// The categories the View chooser greys in a mode: in By Symbol mode by the
// chosen security's type (chosen false: none is chosen), none otherwise.
std::set<int> UnavailableCategories(bool bySymbol, bool chosen, int securityType);
// The category to show: the current one, or 0 when it is unavailable.
int AvailableCategory(int current, const std::set<int>& unavailable);

// The sort columns, directions and column order of a category.
struct ColumnOrder {
  int first = kColTransacted;
  int second = kColSymbol;
  bool firstAscending = true;
  bool secondAscending = true;
  // Every column, in the order shown from left to right.
  std::vector<int> order;
  // "Transacted" shows date and time (a text column) rather than the date.
  bool transactedAsText = false;
  // The list re-sorts by the two marks.
  bool resort = true;
};
// The client preferences trans_1st_col, trans_2nd_col, trans_1st_sort and
// trans_2nd_sort (keys 18 to 21).
struct SortPreferences {
  int firstColumn = -1;
  int secondColumn = -1;
  int firstSort = 0;
  int secondSort = 0;
};
// stored: the column order the user set by moving columns
// (FormatStoredColumnOrder); it is the order while the sort preferences are
// those it was set under, so that choosing other sort columns in the
// preferences shows them first again.
ColumnOrder ApplyColumnPreferences(int view, bool bySymbol, const SortPreferences& prefs,
                                   const std::string& stored = std::string());
// The text that keeps a column order the user set: the columns from left to
// right and the first and second sort preferences, "2,0,1,...;1,2".
std::string FormatStoredColumnOrder(const std::vector<int>& order, const SortPreferences& prefs);
// The order of such a text; false unless it names every column once.
bool ParseStoredColumnOrder(const std::string& text, std::vector<int>& order, int& firstColumn, int& secondColumn);

// The edit buttons after a change of the list's selection.
struct EditButtons {
  bool modify = false;
  bool remove = false;
  bool research = false;  // Research and Charts
};
// selected: the rows selected; markedHasKey: the row at the selection mark
// is a stored transaction.
EditButtons UpdateEditButtons(int selected, bool markedHasKey, bool bySymbol, bool securityChosen);

// The status-bar text: "%d Transactions Total".
std::string StatusText(int count);
// The status text over a list of shown rows: the total alone when the list
// shows them all (or more rows, or shown is -1), else "19 Transactions Shown of 36
// Transactions Total", so that the count never reads as the list's.
std::string StatusText(int shown, int count);

// The widths that fit the columns into the client width: each but the last
// scaled by width over their sum (truncated), the last 50. Empty when the
// sum or the width is 0.
std::vector<int> FitColumns(const std::vector<int>& widths, int clientWidth);

// A command other screens post (32853 to 32898): the mode, the category (-1
// unchanged), and whether the range becomes "Year & Tax Period", "All",
// "All" and the securities list selects the criteria's symbol.
struct CommandChoice {
  int mode = 0;
  int view = -1;
  bool allYears = false;
  bool selectSymbol = false;
};
// False for an id that is not one of them.
bool CommandChoiceOf(int command, CommandChoice& choice);
// The commands, for the view's routing.
extern const std::array<int, 13> kScreenCommands;

}  // namespace transview
