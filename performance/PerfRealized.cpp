/*
 * Selects realized pairs, computes their figures and turns numbers into list text.
 * PerfRealizedPairPasses rejects a pair without both items before it reads their fields, and
 * ComputePairValues works out the amounts of one pair. Totals are rounded to PerfScreenDecimals
 * before they are subtracted, so the results depend on that global precision at the time of the
 * call. The text functions for numbers take their decimals as an argument instead.
 */
#include "performance/PerfRealized.h"

#include <algorithm>
#include <cmath>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/DisplayPrecision.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"

bool PerfRealizedPairPasses(const HTaxGroupPair* pair, const PerfRealizedFilter& filter) {
  if (!pair || !pair->m_Open || !pair->m_Close) return false;
  const int type = pair->m_GroupType;
  if (type == GroupTypeOpenOnly || type == GroupTypeQMManagedJournalOut || type == GroupTypeQMManagedCA) return false;
  const int closing = pair->m_Close->m_ActionType;
  if (type == GroupTypeAuto && closing == TransActionJournalOutRemind) return false;
  if (type == GroupTypeQMManagedOption &&
      (closing == TransActionExerciseCall || closing == TransActionExercisePut || closing == TransActionAssignCall ||
       closing == TransActionAssignPut))
    return false;
  // Type and account come from the opening item, but the date tested below is the closing one: a
  // lot opened in one year and closed in the next counts in the second.
  if (!PerfModePasses(filter.mode, pair->m_Open->m_SymType, pair->m_Equity, filter.chosenSymbol)) return false;
  if (!filter.accounts.Matches(pair->m_Open->m_strAcctId)) return false;
  return filter.window.Contains(pair->m_Close->m_TradeDate);
}

PerfPairValues ComputePairValues(const HTaxGroupPair& pair) {
  PerfPairValues v;
  v.quantity = pair.m_Quantity;
  // Only the quantity is set in this case; sale and cost stay null, so a caller must check them
  // before use.
  if (!pair.m_Open || !pair.m_Close) return v;
  const HTranItem& open = *pair.m_Open;
  const HTranItem& close = *pair.m_Close;
  // Each amount as the lists show it; the gain/loss is the difference of the
  // two shown totals, so a row adds up and the totals add the rows.
  const int d = PerfScreenDecimals();
  // At two decimals, totals of 100.004 and 110.006 become 100.00 and 110.01, so a long pair shows
  // a gain of 10.01, not the 10.00 of the raw difference.
  v.openTotal = RoundTo(open.m_Total, d);
  v.closeTotal = RoundTo(close.m_Total, d);
  v.isShort = open.m_Type == TransTypeShort;
  v.gainLoss = RoundTo(v.isShort ? v.openTotal - v.closeTotal : v.closeTotal - v.openTotal, d);
  v.change = v.openTotal == 0.0 ? 0.0 : v.gainLoss / v.openTotal;
  // "Comm." is the commission alone, in every view: each trade's share as
  // the Groups screen shows it, the two added.
  v.commissions = RoundTo(RoundTo(open.m_Commission, d) + RoundTo(close.m_Commission, d), d);
  // These point at the pair's own items, so they are valid only as long as those items live.
  v.sale = v.isShort ? &open : &close;
  v.cost = v.isShort ? &close : &open;
  return v;
}

double PerfMaxPositionRisk(const PerfRiskMap& risks, const std::string& accountId) {
  auto found = risks.find(StrToInt(accountId));
  return found == risks.end() ? 0.0 : found->second.first;
}

int PerfScreenDecimals() {
  return g_nScreensPrecision >= 0 && g_nScreensPrecision <= 6 ? g_nScreensPrecision : 6;
}

double PerfShownAmount(double value) { return RoundTo(value, PerfScreenDecimals()); }

double PerfPairGainLoss(const HTaxGroupPair& pair) {
  // A missing item counts as 0 here, whereas ComputePairValues then leaves the gain itself at 0.
  const double open = pair.m_Open ? PerfShownAmount(pair.m_Open->m_Total) : 0.0;
  const double close = pair.m_Close ? PerfShownAmount(pair.m_Close->m_Total) : 0.0;
  return RoundTo(pair.IsShort() ? open - close : close - open, PerfScreenDecimals());
}

std::string PerfQuantityText(double value, int decimals) {
  // With 2 decimals asked for and a quantity precision of 4, up to 4 are shown.
  return FormatNumber(value, true, std::max(decimals, QuantityDecimals()), true);
}

std::string PerfAmountText(double value, int decimals) { return FormatAmount(value, decimals, false); }

std::string PerfPercentText(double ratio, int decimals) {
  // Rounding first lets the zero test catch tiny values: a ratio of -0.00001 is -0.001 percent,
  // which at two decimals gives "0.00%" and not "-0.00%".
  const double percent = RoundTo(ratio * 100.0, decimals);
  // Nought has its decimals too (and no sign).
  if (percent == 0.0) return (decimals > 0 ? "0." + std::string(static_cast<size_t>(decimals), '0') : "0") + "%";
  return FormatNumber(percent, false, decimals, false) + "%";
}

std::string PerfRatioText(double value, int decimals) {
  return std::isfinite(value) ? FormatNumber(value, true, decimals, true) : std::string("0");
}

std::string PerfCommissionText(double value, int decimals) { return FormatAmount(value, decimals, false); }

std::string PerfActionText(int action) {
  std::string text;
  GetEnumFriendlyString(text, "TransAction", action);
  return text;
}
