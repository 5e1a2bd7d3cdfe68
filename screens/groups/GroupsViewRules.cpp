/*
 * Holds the fixed column tables of the lists and the calculations on them, without touching a
 * window. Widths come from the tables, for one account or for several, and are then scaled to the
 * space there is. The lot list's order is worked out from the stored preferences, with a default
 * pair of columns when those cannot be used. No function here keeps state between calls.
 */
#include "screens/groups/GroupsViewRules.h"

#include <algorithm>
#include <cctype>

namespace groupsview {

const std::array<ColumnInfo, kColumnCount> kColumns = {{
    {"No.", true, 29, 1},
    {"Date", false, 78, 0},
    {"Symbol", false, 70, 2},
    {"Action", false, 90, 2},
    {"Open/Close", false, 70, 2},
    {"Quantity", true, 94, 1},
    {"Price", true, 80, 4},
    {"Commission", true, 80, 4},
    {"Fees", true, 90, 4},
    {"Amount", true, 110, 4},
    {"Account", false, 80, 2},
    {"Trans ID", true, 44, 1},
}};

namespace {

const std::vector<ColumnInfo> kUngroupedColumns = {
    {"Date", false, 62, 0},  {"Symbol", false, 62, 2}, {"Quantity", true, 52, 1},
    {"Price", true, 52, 4},  {"Amount", true, 62, 4},  {"Account", false, 40, 2},
};
const std::vector<ColumnInfo> kGroupsColumns = {
    {"G", false, 25, 1},         {"Sale", true, 70, 0},       {"Buy", true, 70, 0},
    {"Symbol", false, 80, 2},    {"Quantity", true, 80, 1},   {"Account", true, 70, 2},
    {"Short Term", true, 75, 4}, {"Long Term", true, 75, 4},  {"Very Long Term", false, 70, 4},
};
const std::vector<ColumnInfo> kTradesColumns = {
    {"Date", false, 100, 0},    {"Symbol", false, 90, 2},  {"Action", false, 50, 2}, {"Position", true, 50, 2},
    {"Quantity", true, 90, 1},  {"Account", true, 100, 2}, {"Amount", true, 100, 4}, {"Trans Id", false, 70, 2},
};

// The widths with one account chosen, the Account column 0.
const std::vector<int> kUngroupedOne = {72, 72, 62, 62, 72, 0};
const std::vector<int> kGroupsOne = {25, 82, 82, 90, 90, 0, 87, 87, 87};
const std::vector<int> kTradesOne = {115, 100, 65, 65, 110, 0, 115, 90};

bool InYears(const COleDateTime& date, int firstYear, int lastYear) {
  return date.IsValid() && date.GetYear() >= firstYear && date.GetYear() <= lastYear;
}

std::string Lower(std::string text) {
  // The characters pass as unsigned char because tolower is undefined for negative values other
  // than EOF.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

const std::vector<ColumnInfo>& ManualColumns(ManualList list) {
  switch (list) {
    case kGroupsList: return kGroupsColumns;
    case kTradesList: return kTradesColumns;
    // The open and close lists share one set of columns.
    default: return kUngroupedColumns;
  }
}

// Every manual list has its Account column sixth.
int ManualAccountColumn(ManualList) { return 5; }

std::vector<int> ManualWidths(ManualList list, bool oneAccount) {
  if (oneAccount) {
    switch (list) {
      case kGroupsList: return kGroupsOne;
      case kTradesList: return kTradesOne;
      default: return kUngroupedOne;
    }
  }
  std::vector<int> widths;
  for (const ColumnInfo& c : ManualColumns(list)) widths.push_back(c.width);
  return widths;
}

bool IsOneAccount(const std::string& accountText) {
  return accountText != "All" && accountText != "All Taxable" && accountText != "All Non-Taxable";
}

bool IsOneAccountNoCase(const std::string& accountText) {
  const std::string text = Lower(accountText);
  return text != "all" && text != "all taxable" && text != "all non-taxable";
}

COleDateTime FromFallback(const COleDateTime& from, int firstYear, int lastYear) {
  // The replacement date is fixed and is not checked against the years given.
  return InYears(from, firstYear, lastYear) ? from : COleDateTime(1995, 1, 1, 0, 0, 0);
}

COleDateTime ToFallback(const COleDateTime& to, int firstYear, int lastYear) {
  return InYears(to, firstYear, lastYear) ? to : COleDateTime(2005, 12, 31, 0, 0, 0);
}

ColumnOrder ApplyColumnPreferences(bool bySymbol, const SortPreferences& prefs) {
  ColumnOrder result;
  if (prefs.firstColumn == -1 || prefs.secondColumn == -1) return result;
  // "No." is not a valid choice, as it takes the leftmost place in any case.
  auto valid = [](int c) { return c > kColNo && c < kColumnCount; };
  int first = prefs.firstColumn, second = prefs.secondColumn;
  // "Symbol" is hidden in By Symbol mode: "Action" stands for it.
  if (bySymbol && first == kColSymbol) first = kColAction;
  // The replacement can make both choices equal: Symbol and Action become Action twice, and the
  // test below then falls back to Date and Action.
  if (bySymbol && second == kColSymbol) second = kColAction;
  if (first == second || !valid(first) || !valid(second)) {
    first = kColDate;
    second = bySymbol ? kColAction : kColSymbol;
  }
  result.apply = true;
  result.first = first;
  result.second = second;
  result.firstAscending = prefs.firstSort == 0;
  result.secondAscending = prefs.secondSort == 0;
  // With Date and Symbol chosen the order starts 0, 1, 2, and the loop adds 3 to 11, so each
  // column appears once.
  result.order = {kColNo, first, second};
  for (int c = 0; c < kColumnCount; ++c)
    if (c != kColNo && c != first && c != second) result.order.push_back(c);
  return result;
}

std::vector<int> FitColumns(const std::vector<int>& widths, int clientWidth) {
  long long sum = 0;
  for (int w : widths) sum += w;
  if (sum <= 0 || clientWidth <= 0 || widths.empty()) return {};
  const double scale = static_cast<double>(clientWidth) / static_cast<double>(sum);
  std::vector<int> fitted(widths.size());
  int used = 0;
  for (size_t c = 0; c + 1 < widths.size(); ++c) {
    // Three widths of 100 in a client of 400 scale by 1.33 to 133 and 133, and the last gets 400 -
    // 266 - 1 = 133.
    fitted[c] = static_cast<int>(widths[c] * scale);
    used += fitted[c];
  }
  // The lower bound matters for a last column of width 0: when the others fill the client exactly,
  // the rest would be -1.
  fitted.back() = std::max(0, clientWidth - used - 1);
  return fitted;
}

std::vector<int> FitManualColumns(const std::vector<int>& widths, int clientWidth, bool leaveLastOut) {
  if (!leaveLastOut || widths.size() < 2) return FitColumns(widths, clientWidth);
  // The last width stays out of the sum, so the other columns share the whole client width.
  std::vector<int> fitted = FitColumns(std::vector<int>(widths.begin(), widths.end() - 1), clientWidth);
  if (fitted.empty()) return fitted;
  fitted.push_back(widths.back());
  return fitted;
}

Guides ManualGuides(int w, int h) {
  w = std::max(w, 600);
  h = std::max(h, 340);
  Guides g;
  // At the smallest size, 600 by 340, integer division gives x = 215 + 160 = 375, y1 = 67 + 140 =
  // 207 and y2 = 67 + 265 = 332. The two rows stay 125 apart at every height.
  g.x = (w - 170) / 2 + 160;
  g.y1 = (h - 205) / 2 + 140;
  g.y2 = (h - 205) / 2 + 265;
  g.top = 150;
  return g;
}

}  // namespace groupsview
