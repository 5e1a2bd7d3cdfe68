/*
 * Holds the rules of the transaction list as tables and functions without shared mutable state:
 * which columns, totals and categories a view has, how its columns are ordered, and what its
 * buttons and status line say. Category numbers tie the tables together. A menu command becomes a
 * view through CommandChoiceOf, AvailableCategory replaces a view the security does not offer, and
 * SetupCategory and ApplyColumnPreferences then give its layout. A stored column order counts only
 * while it matches the current columns and sort preferences.
 */
#include "screens/transactions/TransViewRules.h"

#include <algorithm>

namespace transview {

// The place in this table is the column number, which stored column orders also hold. Moving an
// entry changes what a saved order means; adding one changes kColumnCount, and older saved orders
// are then rejected for their length.
const std::array<ColumnInfo, kColumnCount> kColumns = {{
    {"No.", true, 20, 1},
    {"Symbol", false, 60, 2},
    {"Transacted", false, 60, 0},
    {"CA", false, 60, 0},
    {"Action", false, 90, 2},
    {"Open/Close", false, 80, 2},
    {"Quantity", true, 60, 1},
    {"Position", true, 60, 3},
    {"Alert - For suggestions, hover over a message and click right mouse", false, 60, 2},
    {"Price", true, 60, 4},
    {"QC", false, 20, 2},
    {"FX", true, 20, 1},
    {"Commission", true, 70, 4},
    {"Fees", true, 60, 4},
    {"B Adj.", true, 60, 4},
    {"Amount", true, 70, 4},
    {"Account", false, 60, 2},
    {"Broker ID", true, 60, 2},
    {"Type", false, 60, 2},
    {"QM ID", true, 60, 1},
}};

// Ties each total to the column it belongs to. SetupCategory hides totals by the first number of a
// pair and sets widths by column number, so the two kinds must not be mixed.
const std::array<TotalColumn, 6> kTotalColumns = {{{kTotalQuantity, kColQuantity},
                                                   {kTotalCommission, kColCommission},
                                                   {kTotalFees, kColFees},
                                                   {kTotalBasisAdj, kColBasisAdj},
                                                   {kTotalAmount, kColAmount},
                                                   {kTotalPosition, kColPosition}}};

// Each of these numbers has its own case in CommandChoiceOf, so a command added here needs one
// there as well.
const std::array<int, 13> kScreenCommands = {32895, 32896, 32897, 32859, 32853, 32854, 32855,
                                             32856, 32898, 32877, 32862, 32869, 32870};

namespace {

// The place in the list is the category number. SetupCategory, UnavailableCategories and
// CommandChoiceOf use several of these as plain numbers, so the entries have to keep their places.
constexpr const char* kDescriptions[kCategoryCount] = {"All Transactions",
                                                        "Positions - All (CAs by date)",
                                                        "Positions - Open",
                                                        "Positions - Reconciliation",
                                                        "Find Transaction(s)",
                                                        "Buys and Buys to Cover",
                                                        "Buys to Open",
                                                        "Buys to Close",
                                                        "Sells and Short Sells",
                                                        "Sells to Close",
                                                        "Short Sells",
                                                        "Options Exercised",
                                                        "Options Assigned",
                                                        "Options Expired",
                                                        "Unexpired Old Options Contracts",
                                                        "Cash",
                                                        "Reinvested Dividends",
                                                        "Income (Mutual Funds + Misc.)",
                                                        "Interest (Misc.)",
                                                        "Interest (Bonds)",
                                                        "Journal In",
                                                        "Journal Out",
                                                        "Unconfirmed Transactions",
                                                        "Reminders"};

bool InRange(int view) { return view >= 0 && view < kCategoryCount; }

// Both ends are included; a start above the end gives an empty set.
std::set<int> Range(int from, int to) {
  std::set<int> set;
  for (int v = from; v <= to; ++v) set.insert(v);
  return set;
}

}  // namespace

std::string CategoryDescription(int view) { return InRange(view) ? kDescriptions[view] : ""; }

// Sets common defaults first and then lets the category override them, so the order of the steps
// matters. Columns that no rule touches keep a width of -1, which stays distinct from the 0 given
// to others.
CategorySetup SetupCategory(int view, bool bySymbol) {
  CategorySetup setup;
  setup.widths.fill(-1);
  setup.description = CategoryDescription(view);
  // What every category starts from.
  for (int c : {kColCa, kColPosition, kColAlert, kColBrokerId}) setup.widths[c] = 0;
  setup.widths[kColQc] = 20;
  setup.widths[kColFx] = 20;
  setup.widths[kColCommission] = 70;
  setup.widths[kColFees] = 60;
  setup.widths[kColBasisAdj] = 60;
  setup.printIncluded = {kColQc, kColFx, kColAccount};
  // An unknown category keeps the common defaults, with no description and no hidden totals.
  if (!InRange(view)) return setup;

  // The quantity total is hidden in every known category; the switch below only adds further
  // totals to hide.
  setup.hiddenTotals.insert(kTotalQuantity);
  bool position = false;
  switch (view) {
    case kViewPositions:
      setup.widths[kColPosition] = setup.widths[kColCa] = 80;
      setup.printExcluded = {kColQc, kColFx, kColAccount};
      setup.sorting = false;
      position = true;
      break;
    case kViewPositionsOpen:
      setup.widths[kColPosition] = 80;
      setup.printExcluded = {kColAccount};
      setup.sorting = false;
      position = true;
      break;
    case kViewReconciliation:
      // Turns the defaults around: the fee and mark columns drop to 0, while position, alert and
      // broker, 0 by default, get 80.
      for (int c : {kColQc, kColFx, kColCommission, kColFees, kColBasisAdj}) setup.widths[c] = 0;
      for (int c : {kColPosition, kColAlert, kColBrokerId}) setup.widths[c] = 80;
      setup.sorting = false;
      position = true;
      break;
    case kViewFind:
      setup.findControls = true;
      break;
    case 14:
      // Shows the position column like the position views, but leaves the sorting setting as it
      // was.
      setup.widths[kColPosition] = 80;
      position = true;
      break;
    case 15:
    case 17:
    case 18:
    case 19:
      // These categories show neither a commission nor a fee total. Category 16 is not among them
      // and keeps both.
      setup.hiddenTotals.insert(kTotalCommission);
      setup.hiddenTotals.insert(kTotalFees);
      break;
    default:
      break;
  }
  // An exclusion wins over the default inclusion, so no column is in both sets. Open positions
  // exclude only the account, which leaves QC and FX included.
  for (int c : setup.printExcluded) setup.printIncluded.erase(c);
  // The position total needs both a category with a position column and a single symbol; in the
  // list of all symbols it is hidden even for open positions.
  if (!(position && bySymbol)) setup.hiddenTotals.insert(kTotalPosition);
  return setup;
}

// Without By Symbol nothing is ruled out. By Symbol with no security chosen leaves only categories
// 0 to 4. Once a security is chosen its type decides, and a type not listed rules nothing out.
std::set<int> UnavailableCategories(bool bySymbol, bool chosen, int securityType) {
  if (!bySymbol) return {};
  if (!chosen) return Range(5, 23);
  switch (securityType) {
    case 0:
      return {11, 12, 13, 14, 15, 19};
    case 1:
    case 2:
    case 3:
    case 4:
      return {15, 16, 19};
    case 5:
    case 8:
    case 9:
    case 10:
    case 12:
      return {11, 12, 13, 14, 15, 16, 19};
    case 6:
      return {11, 12, 13, 14, 15};
    case 7:
      return {11, 12, 13, 14, 15, 16};
    case 11: {
      // From 5 upwards only category 15, Cash, remains for this type: 5 to 14 and 16 to 23 are
      // taken out.
      std::set<int> set = Range(5, 14);
      for (int v = 16; v <= 23; ++v) set.insert(v);
      return set;
    }
    default:
      return {};
  }
}

// Falls back to category 0, which none of the sets above contains, so the result is always one
// that can be shown.
int AvailableCategory(int current, const std::set<int>& unavailable) {
  return unavailable.count(current) ? 0 : current;
}

// Saves the two sort columns behind the order, as in "0,2,1,3;2,1" for a list cut short here.
// ApplyColumnPreferences compares them later to see whether the order was saved under the same
// sorting.
std::string FormatStoredColumnOrder(const std::vector<int>& order, const SortPreferences& prefs) {
  std::string text;
  for (int c : order) text += (text.empty() ? "" : ",") + std::to_string(c);
  return text + ";" + std::to_string(prefs.firstColumn) + "," + std::to_string(prefs.secondColumn);
}

namespace {

// Numbers separated by commas, each an optional minus and up to three digits.
bool ParseNumbers(const std::string& text, std::vector<int>& out) {
  out.clear();
  size_t at = 0;
  // The bound includes the text's end so that an empty last number is seen: "1,2," fails on its
  // empty third token, and an empty text fails at once.
  while (at <= text.size()) {
    size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    const std::string token = text.substr(at, end - at);
    const size_t digits = token.size() - (token.rfind('-', 0) == 0 ? 1 : 0);
    // A lone minus leaves no digits and is refused. With at most three digits, all checked,
    // std::stoi can neither throw nor overflow.
    if (digits == 0 || digits > 3 || token.find_first_not_of("0123456789", token.size() - digits) != std::string::npos)
      return false;
    out.push_back(std::stoi(token));
    at = end + 1;
  }
  return true;
}

}  // namespace

bool ParseStoredColumnOrder(const std::string& text, std::vector<int>& order, int& firstColumn, int& secondColumn) {
  // A failed parse leaves the order empty and both sort columns untouched, because those are
  // written only after all checks have passed.
  order.clear();
  const size_t split = text.find(';');
  std::vector<int> numbers, sorts;
  if (split == std::string::npos || !ParseNumbers(text.substr(0, split), numbers) ||
      !ParseNumbers(text.substr(split + 1), sorts) || sorts.size() != 2 ||
      numbers.size() != static_cast<size_t>(kColumnCount))
    return false;
  // Sorted, the numbers must read 0, 1, 2 and so on. With the length already checked, this shows
  // that each column occurs exactly once; a duplicate or a gap breaks the row.
  std::vector<int> sorted = numbers;
  std::sort(sorted.begin(), sorted.end());
  for (int c = 0; c < kColumnCount; ++c)
    if (sorted[static_cast<size_t>(c)] != c) return false;
  order = numbers;
  firstColumn = sorts[0];
  secondColumn = sorts[1];
  return true;
}

ColumnOrder PreferenceColumnOrder(int view, bool bySymbol, const SortPreferences& prefs);

// The stored order replaces only the column order; sort columns and directions always come from
// the preferences. Its saved sort pair is compared with the raw preferences, not with the columns
// PreferenceColumnOrder may have put in their place.
ColumnOrder ApplyColumnPreferences(int view, bool bySymbol, const SortPreferences& prefs, const std::string& stored) {
  ColumnOrder result = PreferenceColumnOrder(view, bySymbol, prefs);
  std::vector<int> order;
  int first = -1, second = -1;
  if (ParseStoredColumnOrder(stored, order, first, second) && first == prefs.firstColumn &&
      second == prefs.secondColumn)
    result.order = order;
  return result;
}

// The order and sort marks that the sort preferences alone give.
ColumnOrder PreferenceColumnOrder(int view, bool bySymbol, const SortPreferences& prefs) {
  ColumnOrder result;
  // This view ignores the preferences: its sorting is fixed, four columns lead, and the others
  // follow in number order.
  if (view == kViewPositions) {
    result.first = kColSymbol;
    result.second = kColTransacted;
    result.order = {kColNo, kColSymbol, kColTransacted, kColCa};
    for (int c = 0; c < kColumnCount; ++c)
      if (std::find(result.order.begin(), result.order.end(), c) == result.order.end()) result.order.push_back(c);
    result.resort = false;
    return result;
  }
  if (view == kViewPositionsOpen) {
    // By Symbol all rows share one symbol, so sorting by it would separate nothing; date and QM ID
    // take over.
    result.first = bySymbol ? kColTransacted : kColSymbol;
    result.second = bySymbol ? kColQmId : kColTransacted;
  } else if (view == kViewReconciliation) {
    result.first = bySymbol ? kColTransacted : kColSymbol;
    result.second = bySymbol ? kColSymbol : kColTransacted;
    result.transactedAsText = true;
    result.resort = false;
  } else {
    auto valid = [](int c) { return c >= 0 && c < kColumnCount; };
    int first = prefs.firstColumn, second = prefs.secondColumn;
    result.firstAscending = prefs.firstSort == 0;
    result.secondAscending = prefs.secondSort == 0;
    // Replacements can make the two columns equal, which is why the test below looks at the
    // replaced values as well. Position with Transacted becomes Transacted twice and falls back to
    // the default pair, while By Symbol turns Transacted with Symbol into Transacted with Action.
    if (first == kColPosition) first = kColTransacted;
    if (second == kColPosition) second = kColSymbol;
    if (bySymbol && first == kColSymbol) first = kColTransacted;
    if (bySymbol && second == kColSymbol) second = kColAction;
    // No preference, equal preferences, or none that names a column.
    if (prefs.firstColumn == -1 || prefs.secondColumn == -1 || prefs.firstColumn == prefs.secondColumn ||
        !valid(first) || !valid(second) || first == second) {
      // Only the columns fall back; the ascending or descending choices from the preferences stay.
      first = kColTransacted;
      second = bySymbol ? kColAction : kColSymbol;
    }
    result.first = first;
    result.second = second;
  }
  // The number column stays in front, followed by the sort columns, so that the list is ordered by
  // what is read first. The loop then adds each remaining column once.
  result.order = {kColNo, result.first, result.second};
  for (int c = 0; c < kColumnCount; ++c)
    if (c != kColNo && c != result.first && c != result.second) result.order.push_back(c);
  return result;
}

// Modify needs exactly one row with a key. Remove accepts several rows without asking for the
// marked one's key. Research always needs the key, but the number of selected rows does not matter
// once a symbol's security is chosen.
EditButtons UpdateEditButtons(int selected, bool markedHasKey, bool bySymbol, bool securityChosen) {
  EditButtons buttons;
  buttons.modify = selected == 1 && markedHasKey;
  buttons.remove = selected > 1 || (selected == 1 && markedHasKey);
  buttons.research = markedHasKey && ((bySymbol && securityChosen) || selected == 1);
  return buttons;
}

std::string StatusText(int count) { return std::to_string(count) + " Transactions Total"; }

std::string StatusText(int shown, int count) {
  // A count below zero, or one that covers the whole list, gives the plain total; only a real part
  // is worded as "1 Transaction Shown of 5 Transactions Total".
  if (shown < 0 || shown >= count) return StatusText(count);
  return std::to_string(shown) + (shown == 1 ? " Transaction Shown of " : " Transactions Shown of ") +
         StatusText(count);
}

// Scales the columns in proportion to the client width, cutting fractions, and gives the last one
// a fixed 50. Widths 100, 100 and 50 in 500 become 200, 200 and 50, so the result need not fill
// the width exactly.
std::vector<int> FitColumns(const std::vector<int>& widths, int clientWidth) {
  long long sum = 0;
  for (int w : widths) sum += w;
  // A zero sum would make the scale divide by zero. The empty result tells the caller that there
  // is nothing to fit.
  if (sum == 0 || clientWidth <= 0 || widths.empty()) return {};
  const double scale = static_cast<double>(clientWidth) / static_cast<double>(sum);
  std::vector<int> fitted(widths.size());
  for (size_t c = 0; c + 1 < widths.size(); ++c) fitted[c] = static_cast<int>(widths[c] * scale);
  fitted.back() = 50;
  return fitted;
}

// Resets the choice first, so nothing is left over from an earlier command and an unknown one
// returns false with plain defaults.
bool CommandChoiceOf(int command, CommandChoice& choice) {
  choice = CommandChoice();
  switch (command) {
    case 32895: choice.view = 0; return true;
    case 32896: choice.view = 5; return true;
    case 32897:
    case 32859: choice.view = 8; return true;
    case 32853: choice.view = 6; return true;
    case 32854: choice.view = 9; return true;
    case 32855: choice.view = 7; return true;
    case 32856: choice.view = 10; return true;
    case 32898: choice.view = 14; return true;
    case 32877: choice.view = kViewFind; choice.allYears = true; return true;
    case 32862: choice.view = 22; choice.allYears = true; return true;
    case 32869: choice.view = 23; choice.allYears = true; return true;
    // Sets only the year range; the view stays at the default of a fresh CommandChoice.
    case 32870: choice.allYears = true; return true;
    case 32863:
      // The only command here that also switches the mode: it goes to By Symbol, with all years,
      // and asks for the symbol to be selected.
      choice.mode = kModeBySymbol;
      choice.view = kViewPositions;
      choice.allYears = true;
      choice.selectSymbol = true;
      return true;
    default:
      return false;
  }
}

}  // namespace transview
