#pragma once
#include <array>
#include <string>
#include <vector>

#include "core/HDateTime.h"

// What the Groups screen's window decides itself, without Qt: the columns
// of its lists, the date fallbacks of its range, the column order and sort
// marks of the lot list, the manual face's column widths and guides, and
// the fitting of columns to a list's width.
namespace groupsview {

constexpr int kModeCash = 10;
constexpr int kModeBySymbol = 11;
constexpr int kViewManual = 14;

// The columns of the lot list (column c shows row cell c + 1).
enum Column : int {
  kColNo = 0,
  kColDate = 1,
  kColSymbol = 2,
  kColAction = 3,
  kColOpenClose = 4,
  kColQuantity = 5,
  kColPrice = 6,
  kColCommission = 7,
  kColFees = 8,
  kColAmount = 9,
  kColAccount = 10,
  kColTransId = 11,
  kColumnCount = 12,
};

// Column kinds: 0 date, 1 integer, 2 text, 4 number.
struct ColumnInfo {
  const char* heading;
  bool right;
  int width;
  int kind;
};
extern const std::array<ColumnInfo, kColumnCount> kColumns;

// The lists of the manual face.
enum ManualList : int { kOpenList = 0, kCloseList = 1, kGroupsList = 2, kTradesList = 3 };
// A list's columns at their starting widths (several accounts chosen).
const std::vector<ColumnInfo>& ManualColumns(ManualList list);
// The column holding the account in a manual list.
int ManualAccountColumn(ManualList list);
// The widths a manual list takes when the account choice changes: with one
// account its Account column is hidden (0) and the others widen; with
// several every column has its starting width.
std::vector<int> ManualWidths(ManualList list, bool oneAccount);

// The account choice names one account: its text is none of "All", "All
// Taxable" and "All Non-Taxable" (exact, as the widths compare it).
bool IsOneAccount(const std::string& accountText);
// The same compared without case (as the fitting compares it).
bool IsOneAccountNoCase(const std::string& accountText);

// The first and last year a picker of the range accepts as typed:
// RangeFirstYear(1) and TaxYearForRange(1).
// A From date outside those years, or not valid, becomes 1995-01-01.
COleDateTime FromFallback(const COleDateTime& from, int firstYear, int lastYear);
// A To date outside those years, or not valid, becomes 2005-12-31.
COleDateTime ToFallback(const COleDateTime& to, int firstYear, int lastYear);

// The lot list's column order and sort marks from the client preferences
// group_1st_col, group_2nd_col, group_1st_sort and group_2nd_sort.
struct SortPreferences {
  int firstColumn = -1;
  int secondColumn = -1;
  int firstSort = 0;
  int secondSort = 0;
};
struct ColumnOrder {
  // False when a preference is -1: nothing changes.
  bool apply = false;
  int first = kColDate;
  int second = kColSymbol;
  bool firstAscending = true;
  bool secondAscending = true;
  // Every column, from left to right.
  std::vector<int> order;
};
ColumnOrder ApplyColumnPreferences(bool bySymbol, const SortPreferences& prefs);

// The widths that fit the columns into the client width: each but the last
// scaled by width over their sum (truncated), the last the rest less 1.
// Empty when the sum or the width is 0.
std::vector<int> FitColumns(const std::vector<int>& widths, int clientWidth);
// The same for a manual list; leaveLastOut keeps the last column (a hidden
// Account column) out of the sum and the scaling, at its width.
std::vector<int> FitManualColumns(const std::vector<int>& widths, int clientWidth, bool leaveLastOut);

// The manual face's guides for a client of w by h (raised to at least 600
// by 340): the split column x, the split rows y1 and y2, the lists' top.
struct Guides {
  int x = 0;
  int y1 = 0;
  int y2 = 0;
  int top = 150;
};
Guides ManualGuides(int w, int h);

// The captions painted over the two ungrouped lists.
constexpr const char* kOpenCaption = "Buys & Short Sells to Open";
constexpr const char* kCloseCaption = "Sells to Close & Buys to Cover - Select One";

// The failure texts of the workbench's four actions.
constexpr const char* kGroupFailed = "Unable to group transactions.";
constexpr const char* kUngroupFailed = "Unable to ungroup some of the group(s).";
constexpr const char* kLockFailed = "Unable to lock some of the group(s).";
constexpr const char* kUnlockFailed = "Unable to unlock some of the group(s).";
constexpr const char* kPrintRefused = "Printing not supported for this view.";
constexpr const char* kLandscapeMessage =
    "Print setup specifies Portrait layout. This report does not fit so it will be printed in Landscape layout.";

}  // namespace groupsview
