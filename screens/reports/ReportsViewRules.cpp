/*
 * Report kinds and control ids are turned into plain values here: id lists, column widths,
 * rectangles, states and texts. Each answer depends on the arguments alone; the only stored data
 * are constant tables, built on first use. The span states from CalendarSpanState or
 * TaxPeriodSpanState and the wash state from PreferenceStatesOf are inputs to StatusOf. For the
 * columns, FittedColumnCount gives the count that FitColumns takes. The same control ids recur in
 * several functions, so a changed id must be changed in each.
 */
#include "screens/reports/ReportsViewRules.h"

#include <algorithm>
#include <cmath>

#include "screens/framework/ControlIds.h"

namespace reportsview {

namespace {

// The wash-sale summary's captions and values.
constexpr int kWashTexts[] = {1352, 1353, 1349, 1348, 1493, 1357, 1351, 1350, 1066, 1354, 1494, 1356};

// Indexed by kind, so the rows must stay in kind order and number kKindCount. The post-May-5
// totals are left out because their visibility depends on the flag as well; PostMay5Texts lists
// them.
const std::vector<Panel>& Panels() {
  static const std::vector<Panel> panels = {
      {{1075, 1076, 1077}, {1022, 1025, 1027}, {1086, 1087, 1088, 1091, 1092, 1093, 1096, 1097, 1098}},
      {{1075, 1076, 1077}, {1022, 1025, 1027}, {1086, 1087, 1088, 1091, 1092, 1093, 1096, 1097, 1098}},
      {{1075, 1076, 1077}, {1022, 1025, 1027}, {1086, 1087, 1088, 1091, 1092, 1093, 1096, 1097, 1098}},
      {{1082}, {1030}, {1099, 1094, 1089}},
      {{1367}, {1366}, {1368, 1369, 1370}},
      {{1347}, {1355}, std::vector<int>(std::begin(kWashTexts), std::end(kWashTexts))},
      {{1187, 1079}, {1481, 1078}, {}}};
  return panels;
}

bool IsScheduleDList(int listId) { return listId == 1075 || listId == 1076 || listId == 1077; }

}  // namespace

const Panel& PanelOf(int kind) {
  // Static, so that the reference returned for a kind out of range stays valid.
  static const Panel none;
  return kind >= 0 && kind < kKindCount ? Panels()[static_cast<size_t>(kind)] : none;
}

const std::vector<int>& AllPanelControls() {
  static const std::vector<int> all = [] {
    std::vector<int> ids;
    for (int kind = 0; kind < kKindCount; ++kind) {
      const Panel& p = PanelOf(kind);
      // Kinds 0 to 2 share the same controls, so each id is looked up before it is added and
      // appears once.
      for (const auto* part : {&p.lists, &p.frames, &p.texts})
        for (int id : *part)
          if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
      for (int id : PostMay5Texts(kind))
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    return ids;
  }();
  return all;
}

std::vector<int> PostMay5Texts(int kind) {
  switch (kind) {
    case 0:
    case 1:
    case 2:
      return {1101, 1102, 1105};
    case 3:
      return {1050};
    case 4:
      return {1412, 1410, 1411};
    default:
      return {};
  }
}

PreferenceStates PreferenceStatesOf(int kind, bool washSale, bool acquiredDate) {
  PreferenceStates states;
  switch (kind) {
    case 0:
    case 2:
      states.wash = washSale ? 1 : 0;
      // The date state is the reverse of the flag: with wash sales on, acquiredDate true gives 0
      // and false gives 1. With wash sales off it is -1.
      states.date = washSale ? (acquiredDate ? 0 : 1) : -1;
      break;
    case 1:
    case 5:
    case 6:
      states.wash = washSale ? 1 : 0;
      break;
    default:
      break;
  }
  return states;
}

std::string WashPaneText(int state) {
  if (state == 0) return "Wash Sale Adjust: OFF";
  if (state == 1) return "Wash Sale Adjust: ON";
  return std::string();
}

std::string DatePaneText(int state) {
  if (state == 0) return "Date Preferences: OFF";
  if (state == 1) return "Date Preferences: ON";
  return std::string();
}

std::vector<ColumnState> AcquiredColumns(bool acquiredDate) {
  if (acquiredDate) return {{2, 0, true}, {1, 80, false}};
  return {{1, 0, true}, {2, 80, false}};
}

std::vector<ColumnState> PostMay5Columns(int listId, bool postMay5) {
  if (IsScheduleDList(listId) || listId == 1082) {
    if (postMay5) return {{6, 80, false}, {7, 80, false}};
    // Only column 7 is collapsed; column 6 gets no entry here, so this result says nothing about
    // its width.
    return {{7, 0, true}};
  }
  if (listId == 1367) {
    if (postMay5) return {{1, 120, false}, {2, 140, false}, {3, 120, false}, {4, 140, false}, {5, 120, false},
                          {6, 140, false}};
    return {{2, 0, true}, {4, 0, true}, {6, 0, true}};
  }
  return {};
}

int CalendarSpanState(const COleDateTime& from, const COleDateTime& to) {
  const double span = to - from;
  // Half a second further from zero, then truncated to whole days.
  const double halfSecond = 0.5 / 86400.0;
  // The half second keeps a whole-day span stored as slightly less from losing a day. It is too
  // small to add one: 2003-01-01 00:00:00 to 2003-12-31 23:59:59 still truncates to 364, which
  // meets the limit and gives 0.
  const long days = static_cast<long>(std::trunc(span + (span < 0 ? -halfSecond : halfSecond)));
  const long limit = (from.GetYear() % 4 == 0 && to.GetYear() % 4 == 0) ? 365 : 364;
  if (days < limit) return -1;
  return days == limit ? 0 : 1;
}

int TaxPeriodSpanState(int yearIndex, int period) {
  return yearIndex != 0 && (period == 0 || period == 8) ? 0 : -1;
}

StatusText StatusOf(int mode, int rangeType, int calendarSpan, int taxPeriodSpan, int washState,
                    const std::string& symbol) {
  StatusText status;
  if (rangeType < 0) return status;
  status.valid = true;
  // Range type 0 is judged by the calendar span, any other by the tax period span. A span longer
  // than a year counts as well as a shorter one.
  const bool shortOrLong = (rangeType != 0 ? taxPeriodSpan : calendarSpan) != 0;
  const char* const kWashOff = " & Wash Sale is Off";
  if (mode == kModeBySymbol) {
    status.text = "Mode = By Symbol";
    if (!symbol.empty()) status.text += " (" + symbol + ")";
    if (shortOrLong) {
      // The comma is used when the wash text follows as the last item: "Mode = By Symbol (XYZ),
      // Not 365 days & Wash Sale is Off". A wash state of -1 counts as not off.
      status.text += washState != 0 ? " & " : ", ";
      status.text += "Not 365 days";
    }
    if (washState == 0) status.text += kWashOff;
  } else if (shortOrLong) {
    status.text = "Not 365 days";
    if (washState == 0) status.text += kWashOff;
  } else if (washState != 0) {
    status.standard = true;
  } else {
    status.text = "Wash Sale is Off";
  }
  return status;
}

COleDateTime CriteriaDate(const COleDateTime& date, const COleDateTime& now, const COleDateTime& dayEnd) {
  // The cap below applies to the substituted now too.
  const COleDateTime value = date.IsValid() ? date : now;
  return value > dayEnd ? dayEnd : value;
}

std::vector<int> ListsOfKind(int kind) { return PanelOf(kind).lists; }

std::vector<int> TotalsListsOfKind(int kind) {
  if (kind >= 0 && kind <= 2) return {1075, 1076, 1077};
  if (kind == 3) return {1082};
  if (kind == 4) return {1367};
  return {};
}

int FittedColumnCount(int listId, int headerCount, bool postMay5) {
  const bool lastIsPostMay5 = IsScheduleDList(listId) || listId == 1082 || listId == 1367;
  // With the flag clear the last column is collapsed; counting it would hand it the remainder in
  // FitColumns and make it visible again.
  return lastIsPostMay5 && !postMay5 ? std::max(0, headerCount - 1) : headerCount;
}

std::vector<int> FitColumns(const std::vector<int>& widths, int count, int clientWidth) {
  std::vector<int> out = widths;
  const int n = std::clamp(count, 0, static_cast<int>(widths.size()));
  long sum = 0;
  for (int c = 0; c < n; ++c) sum += widths[static_cast<size_t>(c)];
  // This also guards the division below; columns past the count keep their widths in every case.
  if (n == 0 || sum <= 0 || clientWidth <= 0) return out;
  const double ratio = static_cast<double>(clientWidth) / static_cast<double>(sum);
  int left = clientWidth;
  for (int c = 0; c + 1 < n; ++c) {
    const int w = static_cast<int>(std::trunc(widths[static_cast<size_t>(c)] * ratio));
    out[static_cast<size_t>(c)] = w;
    left -= w;
  }
  // The last column absorbs what truncation left over. Widths 100, 50, 50 over 301 have a ratio of
  // 1.505 and become 150, 75 and 75, a total of 300, one less than the client width.
  out[static_cast<size_t>(n - 1)] = std::max(0, left - 1);
  return out;
}

// The fractions share out the height left after fixed gaps. At a client height of 730, h is 600
// and the Schedule D lists span 135 to 399, 445 to 559 and 605 to 719, the last ending at the
// common bottom.
Rect ListRect(int listId, int clientWidth, int clientHeight) {
  const int h = clientHeight - 130;
  const int half = h / 2, quarter = h / 4, third = h / 3;
  const int t = (clientHeight - 235) / 3;
  const int right = clientWidth - kListRightMargin;
  const int bottom = clientHeight - 11;
  switch (listId) {
    case 1075:
      return {kListLeft, 135, right, half + 99};
    case 1076:
      return {kListLeft, half + 145, right, half + quarter + 109};
    case 1077:
      return {kListLeft, half + quarter + 155, right, half + 2 * quarter + 119};
    case 1082:
    case 1367:
      return {kListLeft, 135, right, bottom};
    case 1347:
      return {kListLeft, 150, right, bottom};
    case 1187:
      return {kListLeft, 121, right, third + t + 144};
    case 1079:
      return {kListLeft, 2 * third + 141, right, 2 * third + t + 154};
    default:
      return {};
  }
}

int TotalsRowY(int listId, int clientHeight) {
  switch (listId) {
    case 1076:
    case 1077:
      // Only the top is used, and it does not depend on the width, so 0 will do. The 14 equals
      // kTotalHeight; the default 121 is likewise 14 above a list top of 135.
      return ListRect(listId, 0, clientHeight).top - 14;
    default:
      return 121;
  }
}

// The ids in column 7, and in columns 2, 4 and 6 of list 1367, are those PostMay5Texts returns.
std::vector<std::pair<int, int>> TotalsOf(int listId) {
  switch (listId) {
    case 1075:
      return {{4, 1096}, {5, 1091}, {6, 1086}, {7, 1101}};
    case 1076:
      return {{4, 1097}, {5, 1092}, {6, 1087}, {7, 1102}};
    case 1077:
      return {{4, 1098}, {5, 1093}, {6, 1088}, {7, 1105}};
    case 1082:
      return {{4, 1099}, {5, 1094}, {6, 1089}, {7, 1050}};
    case 1367:
      return {{1, 1368}, {2, 1412}, {3, 1369}, {4, 1410}, {5, 1370}, {6, 1411}};
    default:
      return {};
  }
}

bool NeedsPrintableReport(int kind) { return kind >= 0 && kind <= 4; }

// Kind 4 turns landscape only with the flag set, when PostMay5Columns opens three more columns of
// 140 each.
bool NeedsLandscape(int kind, bool postMay5) { return kind == 5 || kind == 6 || (kind == 4 && postMay5); }

int LabelRestriction(int kind) { return kind == 5 || kind == 6 ? 1 : 0; }

}  // namespace reportsview
