#pragma once
#include <cstdint>
#include <string>

#include "core/HDateTime.h"

// A snapshot of how far one account selection is ready for its tax reports in
// a date range: the period's trades counted and totalled by kind, what is
// still unresolved, the sales a broker's 1099 form reports and the totals of
// the Schedule D lines of the pairs closed in the period. Computed on demand
// from the store and the group manager's current grouping; never stored.
//
// The account selector is an account id, or "-1" (all accounts), "-2" (all
// taxable) or "-3" (all non-taxable accounts).
struct HStatusSummary {
  bool notComputed = true;
  bool oldOptionsOpen = false;     // an expired option's opening trade is unresolved
  std::int32_t unconfirmedCount = 0;
  std::int32_t oldOptionCount = 0;  // expired option openings with a whole unit not grouped
  std::int32_t reminderCount = 0;
  double salesTotal = 0.0;
  double taxReportSales = 0.0;
  double taxReportCost = 0.0;
  double taxReportGain = 0.0;
  std::int32_t buyCount = 0;
  std::int32_t sellCount = 0;
  std::int32_t ungroupedSellCount = 0;
  std::int32_t shortSellCount = 0;
  std::int32_t buyToCoverCount = 0;
  std::int32_t ungroupedShortSellCount = 0;
  double buyTotal = 0.0;
  double sellTotal = 0.0;
  double ungroupedSellAmount = 0.0;
  double shortSellTotal = 0.0;
  double buyToCoverTotal = 0.0;
  double ungroupedShortSellAmount = 0.0;
  double closedLongSales = 0.0;
  double closedPriorShortSales = 0.0;
  double closedCurrentShortSales = 0.0;
  double openCurrentShortSales = 0.0;
  double optionSales = 0.0;
  double grossProceedsSales = 0.0;
  double salesAdjustments = 0.0;
};

// The summary of the selection for the whole days from..to: from becomes
// 00:00:00 and to 23:59:59 (their days kept), and the figures are filled.
HStatusSummary ComputeStatusSummary(const std::string& selector, HDateTime& from, HDateTime& to);

// Fills every field but notComputed for the period as given.
void SumStatusSummaryTransactions(const std::string& selector, HStatusSummary& summary, const HDateTime& from,
                                  const HDateTime& to);

// The Schedule D figures of the pairs that the tax files take: those closed in
// the period by an account of the selector, of a symbol the account reports on
// Schedule D, included, and not kept off every form (open remainders,
// journal-outs, corporate-action groups, automatic pairs closed by a
// journal-out reminder, option groups closed by exercise or assignment). Their
// lines are built as the Simplified Schedule D-1 builds them, so cost, sales
// and gain equal its totals. The short-sale splits: sales of long pairs
// closed in the period; short sales opened before the period and closed in it;
// opened in it and closed in it; opened in it and not closed in it (open
// remainders and pairs closed after the period). Without a current grouping
// nothing is written.
void ComputeTaxReportTotals(const std::string& selector, const HDateTime& from, const HDateTime& to, double& cost,
                            double& sales, double& gain, double& closedLongSales, double& closedPriorShortSales,
                            double& closedCurrentShortSales, double& openCurrentShortSales);

// Whether the account reports the symbol's security type on Schedule D; an
// account without report preferences has the defaults of a new account.
bool IsScheduleDSymbol(const std::string& symbol, const std::string& acctId);

// The number of the period's option opening trades of expired options with at
// least one whole unit not grouped; unresolved is set for such a trade, and
// for one fully grouped against an expired-worthless reminder.
int CountOpenExpiredOptionTrades(const std::string& selector, const HDateTime& from, const HDateTime& to,
                                 bool& unresolved);
