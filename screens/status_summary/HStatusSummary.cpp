/*
 * Sums one account selection's trades and tax pairs of a period into an HStatusSummary.
 * ComputeStatusSummary widens the dates to whole days and hands over to
 * SumStatusSummaryTransactions, which reads the period's trades from the store and sorts them into
 * buys, covers, sells and short sells. How much of a trade is still ungrouped comes from the group
 * manager's current grouping, which ComputeTaxReportTotals also walks for the Schedule D figures.
 * Without a grouping the sales count as wholly ungrouped and the tax figures stay zero. Trade
 * amounts are rounded to the screen precision before they are added.
 */
#include "screens/status_summary/HStatusSummary.h"

#include <cmath>
#include <set>

#include "core/EnumTypes.h"
#include "core/HTable.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HGainLossLines.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HReportTotals.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"

namespace {

// Six decimals drop the residue of binary arithmetic, which lets later code compare a difference
// with exactly 0.0.
double Round6(double value) { return RoundTo(value, 6); }

bool IsSelector(const std::string& selector) {
  const std::string s = Trim(selector);
  return s == "-1" || s == "-2" || s == "-3";
}

int EnumValue(const char* name, const std::string& text) {
  const HEnum* e = HEnum::GetEnum(name);
  return e ? e->GetByFriendlyString(text) : -1;
}

bool IsOptionType(int type) {
  return type == SecurityTypeCall || type == SecurityTypePut || type == SecurityTypeCallIndexOption ||
         type == SecurityTypePutIndexOption;
}

HTaxGroup* CurrentGrouping() {
  HGroupManager* manager = GetGroupManager();
  return manager ? manager->GetGroups() : nullptr;
}

bool InSelector(const std::string& selector, const std::string& acctId) {
  HSelectionManager* selection = HSelectionManager::Instance();
  return selection && selection->IsAccountInSelector(selector, acctId);
}

// Kept off every tax form, as the exports and the Schedule D tables keep them.
bool IsOffEveryForm(const HTaxGroupPair& pair) {
  const int type = pair.m_GroupType;
  if (type == GroupTypeOpenOnly || type == GroupTypeQMManagedJournalOut || type == GroupTypeQMManagedCA) return true;
  const int action = pair.m_Close ? pair.m_Close->m_ActionType : -1;
  if (type == GroupTypeAuto && action == TransActionJournalOutRemind) return true;
  // The range test relies on the exercise and assignment actions lying next to each other in the
  // enum; an action inserted between them would be taken for one of them.
  if (type == GroupTypeQMManagedOption && action >= TransActionExerciseCall && action <= TransActionAssignPut)
    return true;
  return false;
}

}  // namespace

HStatusSummary ComputeStatusSummary(const std::string& selector, HDateTime& from, HDateTime& to) {
  // The caller's own dates are changed, so it sees the period that was really summed. An end left
  // at midnight would miss the trades made during the last day.
  from = HDateTime(from.GetYear(), from.GetMonth(), from.GetDay(), 0, 0, 0);
  to = HDateTime(to.GetYear(), to.GetMonth(), to.GetDay(), 23, 59, 59);
  HStatusSummary summary;
  SumStatusSummaryTransactions(selector, summary, from, to);
  return summary;
}

void SumStatusSummaryTransactions(const std::string& selector, HStatusSummary& s, const HDateTime& from,
                                  const HDateTime& to) {
  const bool notComputed = s.notComputed;
  s = HStatusSummary();
  s.notComputed = notComputed;
  const int p = g_nScreensPrecision >= 0 && g_nScreensPrecision <= 6 ? g_nScreensPrecision : 6;

  std::set<int> grossTypes;
  // The security types whose gross proceeds count are asked of one account; for "-1", "-2" and
  // "-3" the set stays empty and grossProceedsSales stays 0.
  if (!IsSelector(selector)) GetGrossProceedsSecurityTypes(StrToInt(selector), grossTypes);

  HTransDAO store;
  const int unconfirmed = store.CountUnconfirmed(selector);
  if (unconfirmed > 0) s.unconfirmedCount = unconfirmed;
  int reminders = 0;
  if (store.CountByActions(reminders, selector, true)) s.reminderCount = reminders;
  // CountOpenExpiredOptionTrades raises this flag but does not lower it, so it has to start false.
  bool unresolved = false;
  s.oldOptionCount = CountOpenExpiredOptionTrades(selector, from, to, unresolved);
  s.oldOptionsOpen = unresolved;

  HTaxGroup* groups = CurrentGrouping();
  HSymbolCache* symbols = HSymbolCache::Instance(true);
  DBQueryResult rows;
  if (store.GetStatusSummaryRows(rows, selector, from, to)) {
    for (const HRow& row : rows) {
      if (row.size() < 13) continue;
      const int action = EnumValue("TransAction", row[1]);
      const int type = EnumValue("TransType", row[2]);
      const int pos = EnumValue("TransPos", row[3]);
      const int secType = EnumValue("SecurityType", row[12]);
      const double q = Round6(StrToDouble(row[4]));
      const double price = Round6(StrToDouble(row[7]));
      const double fees = Round6(StrToDouble(row[8]) + StrToDouble(row[10]));
      const double a = Round6(StrToDouble(row[11]));
      const double g = groups ? Round6(groups->GetGroupedQuantity(row[0])) : 0.0;
      const double m = symbols ? symbols->GetMultiplier(row[9]) : 1.0;
      // Every amount is added as the lists show it, at the screen precision.
      const double t = RoundTo(Round6(StrToDouble(row[5])), p);
      const double shownAdjustment = RoundTo(a, p);
      // The test on q guards the division below. A sale with no grouped quantity at all passes as
      // well and is counted as ungrouped.
      const bool partly = q != 0.0 && g < q;
      double ungrouped = 0.0;
      if (partly) {
        // The ungrouped share of fees and adjustment: with q 100 and g 60, u is 0.4, and fees of
        // 10 count as 4.
        const double u = 1.0 - g / q;
        // The ungrouped rest is the trade's last part: what the groups leave
        // of its stored total, as the Groups screen lists it.
        ungrouped = RoundTo(TradePartAmount(action, Round6(StrToDouble(row[5])),
                                            CalcTransAmount(action, q, price, fees, a, m), q, g, q,
                                            CalcTransAmount(action, q - g, price, fees * u, a * u, m)),
                            p);
      }
      // Side and open/close together give four kinds: a closing short is a buy to cover, an
      // opening long a buy. Both end their turn of the loop early, so the sales sums below take in
      // sells and short sells alone.
      const bool isShort = type == TransTypeShort;
      const bool isOpen = pos == TransPosOpen;
      if (isShort && !isOpen) {
        ++s.buyToCoverCount;
        s.buyToCoverTotal += t;
        continue;
      }
      if (!isShort && isOpen) {
        ++s.buyCount;
        s.buyTotal += t;
        continue;
      }
      // A sale: a short sell to open or a closing sell.
      if (isShort) {
        ++s.shortSellCount;
        s.shortSellTotal += t;
        if (partly) {
          ++s.ungroupedShortSellCount;
          s.ungroupedShortSellAmount += ungrouped;
        }
      } else {
        ++s.sellCount;
        s.sellTotal += t;
        if (partly) {
          ++s.ungroupedSellCount;
          s.ungroupedSellAmount += ungrouped;
        }
      }
      s.salesTotal += t;
      s.salesAdjustments += shownAdjustment;
      // Proceeds here include the basis adjustment, which salesTotal leaves to salesAdjustments: a
      // sale of 500 with an adjustment of -20 adds 480 here.
      if (IsOptionType(secType)) s.optionSales += t + shownAdjustment;
      if (grossTypes.count(secType)) s.grossProceedsSales += t + shownAdjustment;
    }
  }
  // Without a grouping this call writes nothing, and the zeros of the reset above remain.
  ComputeTaxReportTotals(selector, from, to, s.taxReportCost, s.taxReportSales, s.taxReportGain, s.closedLongSales,
                         s.closedPriorShortSales, s.closedCurrentShortSales, s.openCurrentShortSales);
  s.notComputed = false;
}

void ComputeTaxReportTotals(const std::string& selector, const HDateTime& from, const HDateTime& to, double& cost,
                            double& sales, double& gain, double& closedLongSales, double& closedPriorShortSales,
                            double& closedCurrentShortSales, double& openCurrentShortSales) {
  HTaxGroup* groups = CurrentGrouping();
  if (!groups) return;
  closedLongSales = closedPriorShortSales = closedCurrentShortSales = openCurrentShortSales = 0.0;
  HTable t1, t2, t3;
  HReportTotals totals(&t1, &t2, &t3);
  totals.m_nDecimals = g_nScreensPrecision;
  totals.m_nRoundPrecision = g_nDefaultPrecision;
  // The sales totals add each trade's total as the lists show it.
  const int p = g_nScreensPrecision >= 0 && g_nScreensPrecision <= 6 ? g_nScreensPrecision : 6;
  auto shown = [p](double value) { return RoundTo(value, p); };
  auto inPeriod = [&](const HDateTime& d) { return !(d < from) && !(d > to); };

  for (const auto& entry : *groups) {
    const HTaxGroupPair* pair = entry.second;
    if (!pair) continue;
    const int type = pair->m_GroupType;
    if (type == GroupTypeQMManagedJournalOut) continue;
    if (type == GroupTypeOpenOnly) {
      // The trade may sit on either side of the pair; the opening side is preferred.
      const HTranItem* o = pair->m_Open ? pair->m_Open : pair->m_Close;
      if (!o || !pair->m_Included) continue;
      if (!inPeriod(HDateTime(o->m_TradeDate)) || !InSelector(selector, o->m_strAcctId)) continue;
      if (!IsScheduleDSymbol(pair->m_Equity, o->m_strAcctId)) continue;
      if (o->m_Type == TransTypeShort) openCurrentShortSales += shown(o->m_Total);
      continue;
    }
    if (!pair->m_Close || !pair->m_Open) continue;
    const HTranItem& c = *pair->m_Close;
    const HTranItem& o = *pair->m_Open;
    if (IsOffEveryForm(*pair)) continue;
    if (!InSelector(selector, c.m_strAcctId) || !IsScheduleDSymbol(pair->m_Equity, c.m_strAcctId)) continue;
    if (!pair->m_Included) continue;
    const HDateTime closed(c.m_TradeDate);
    const HDateTime opened(o.m_TradeDate);
    // A pair closed before the period belongs to none of the figures, whatever its opening date.
    if (closed < from) continue;
    const bool openShort = o.m_Type == TransTypeShort;
    if (!(closed > to)) {
      if (openShort) {
        // For a short pair the sale is its opening trade, so o supplies the amount while the
        // closing date decides whether it counts. In a period of January to December, a short
        // opened the November before and covered in March goes to the prior sum.
        if (opened < from)
          closedPriorShortSales += shown(o.m_Total);
        else
          closedCurrentShortSales += shown(o.m_Total);
      } else {
        closedLongSales += shown(c.m_Total);
      }
      HGainLossLines::BuildDetail(totals, *pair);
    } else if (inPeriod(opened) && openShort) {
      // Closed after the period's end but sold short within it: when the period ended, the
      // position was still open.
      openCurrentShortSales += shown(o.m_Total);
    }
  }
  // The results are assigned afresh, so whatever the caller passed in is dropped.
  sales = cost = gain = 0.0;
  for (int c = 1; c <= 3; ++c) {
    sales += totals.m_Sales[c];
    cost += totals.m_Cost[c];
    gain += totals.m_Gain[c];
  }
}

// A missing preference table, report setting or symbol cache answers false, and the pair is then
// left out of the Schedule D figures.
bool IsScheduleDSymbol(const std::string& symbol, const std::string& acctId) {
  AcctRptPrefTable* prefs = AcctRptPrefTable::Instance();
  if (!prefs) return false;
  std::set<int> types;
  if (!prefs->GetReportedTypes(acctId, ReportMethodScheduleD, types)) return false;
  HSymbolCache* cache = HSymbolCache::Instance(true);
  return cache && types.count(cache->GetSymbolType(symbol)) != 0;
}

int CountOpenExpiredOptionTrades(const std::string& selector, const HDateTime& from, const HDateTime& to,
                                 bool& unresolved) {
  HTransDAO store;
  DBQueryResult rows;
  std::set<std::string> ids;
  if (!store.GetExpiredOptionLots(from, to, selector, rows)) return 0;
  HTaxGroup* groups = CurrentGrouping();
  for (const HRow& row : rows) {
    if (row.size() < 2) continue;
    const double used = groups ? groups->GetGroupedQuantity(row[0]) : 0.0;
    // With 10 units and 9 grouped, 1 remains and the trade counts; with 9.5 grouped, 0.5 remains
    // and neither branch below applies.
    const double remaining = Round6(StrToDouble(row[1]) - used);
    if (remaining >= 1.0) {
      ids.insert(row[0]);
      unresolved = true;
    } else if (remaining == 0.0 && !unresolved && groups) {
      // Walks the grouping for an automatic pair that opens with this trade and closes with an
      // expiry reminder. Such a trade raises the flag without entering the count, so the walk is
      // skipped once the flag is up.
      for (const auto& entry : *groups) {
        const HTaxGroupPair* pair = entry.second;
        if (!pair || pair->m_GroupType != GroupTypeAuto || !pair->m_Open || !pair->m_Close) continue;
        const int action = pair->m_Close->m_ActionType;
        if (pair->m_Open->m_Id == row[0] &&
            (action == TransActionPutExpireRemind || action == TransActionCallExpireRemind)) {
          unresolved = true;
          break;
        }
      }
    }
  }
  return static_cast<int>(ids.size());
}
