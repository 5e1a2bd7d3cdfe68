#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/OleDateTime.h"

// The rules of the Reports screen's window that need no window: which panel
// each report kind shows, the wash-sale and date-preference states and their
// pane texts, the span states and the status text, the column states of the
// "Acquired" and post-May-5 columns, how the list columns are fitted to a
// width, where the lists and their totals rows lie, and the print choices of
// each kind. The window (ui/reports/CReportsView) only applies them.
namespace reportsview {

using platform::COleDateTime;

constexpr int kKindCount = 7;
constexpr int kModeBySymbol = 11;

// The controls of a report kind's panel.
struct Panel {
  std::vector<int> lists;
  std::vector<int> frames;
  std::vector<int> texts;
};
// The panel of the kind; empty for a kind out of range.
const Panel& PanelOf(int kind);
// Every list, caption frame, total and value text of every panel (hidden
// before a kind shows its own).
const std::vector<int>& AllPanelControls();
// The post-May-5 totals of a kind, shown only while its columns are.
std::vector<int> PostMay5Texts(int kind);

// The wash-adjust and date-preference states of a kind: -1 not applicable,
// 0 off, 1 on.
struct PreferenceStates {
  int wash = -1;
  int date = -1;
};
PreferenceStates PreferenceStatesOf(int kind, bool washSale, bool acquiredDate);
// The texts of the status panes 32836 (wash) and 32837 (date preferences).
std::string WashPaneText(int state);
std::string DatePaneText(int state);

// One column's state: its width and whether the user may resize it.
struct ColumnState {
  int column;
  int width;
  bool fixed;
};
// The two "Acquired" columns (1 and 2) of the Schedule D lists: the one the
// acquired-date preference selects shows at 80, the other is fixed at 0.
std::vector<ColumnState> AcquiredColumns(bool acquiredDate);
// The post-May-5 columns of a list (1075, 1076, 1077, 1082 or 1367) with the
// flag set or clear; none for another list.
std::vector<ColumnState> PostMay5Columns(int listId, bool postMay5);

// The calendar-span state of a range: -1 shorter than a year, 0 a year, 1
// longer. A year is 364 days apart, or 365 when both years are divisible by 4.
int CalendarSpanState(const COleDateTime& from, const COleDateTime& to);
// The tax-period span state: 0 for a single year (index not 0) with period
// "All" (0) or "1/1 - 12/31" (8), -1 otherwise.
int TaxPeriodSpanState(int yearIndex, int period);

// What the standard-report indicator 1116 and the explanation 1482 show.
struct StatusText {
  bool valid = false;     // false: nothing changes (no range type chosen)
  bool standard = false;  // 1116 shows "Standard Report", 1482 hidden
  std::string text;       // else 1482 shows this, 1116 hidden
};
// In By Symbol mode the text names the symbol the report is of, "Mode = By
// Symbol (XYZ)", so that no report reads as one of all symbols.
StatusText StatusOf(int mode, int rangeType, int calendarSpan, int taxPeriodSpan, int washState,
                    const std::string& symbol = std::string());
inline constexpr const char* kStandardReport = "Standard Report";

// The date a criteria date stands for on the screen: an invalid one is now,
// one after the last day is the last day.
COleDateTime CriteriaDate(const COleDateTime& date, const COleDateTime& now, const COleDateTime& dayEnd);

// The lists of a kind, in the order their columns are fitted.
std::vector<int> ListsOfKind(int kind);
// The lists of a kind with a totals row.
std::vector<int> TotalsListsOfKind(int kind);
// The number of columns the fitting takes for a list: the header's count,
// one less for the lists whose last column is the post-May-5 one while the
// flag is clear.
int FittedColumnCount(int listId, int headerCount, bool postMay5);
// The fitted widths of the first count columns over the client width: each
// but the last scaled by width / sum and truncated, the last taking what is
// left less 1. The widths come back unchanged when the sum or the width is 0.
std::vector<int> FitColumns(const std::vector<int>& widths, int count, int clientWidth);

// A rectangle in client coordinates (right and bottom exclusive ends).
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
// Where a report list lies for a client area; an empty rectangle for
// another id.
Rect ListRect(int listId, int clientWidth, int clientHeight);
constexpr int kListLeft = 11;
constexpr int kListRightMargin = 11;
// The y of a list's totals row (just above its header), for a client height.
int TotalsRowY(int listId, int clientHeight);
// The (column, text id) pairs of a list's totals row; none for another list.
std::vector<std::pair<int, int>> TotalsOf(int listId);
constexpr int kTotalHeight = 14;

// Printing: the kinds whose report the model must be able to print (0 to 4),
// the kinds printed in landscape, and the labels dialog's restriction.
bool NeedsPrintableReport(int kind);
bool NeedsLandscape(int kind, bool postMay5);
int LabelRestriction(int kind);
inline constexpr const char* kNotPrintableMessage =
    "Schedule D report generation for 2010 is not supported in this 2009 version.";
inline constexpr const char* kLandscapeMessage =
    "Print setup specifies Portrait layout. This report does not fit so it will be printed in Landscape layout.";

}  // namespace reportsview
