// The Performance screen's realized gain/loss summary (view 5): the grouped
// result of the pairs closed in the range beside the 1099 difference of the
// period's sales and purchases, averages, the best and the worst trade, and
// the winners, losers and flat trades with their subtotals.
#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/HTransDAO.h"
#include "performance/HPerformanceScreen.h"
#include "performance/HTradeResult.h"
#include "performance/PerfRealized.h"

namespace {

const char* const kNA = "N/A";

// The columns of the selected transactions.
enum SelectedColumn { kSelPos = 4, kSelType = 5, kSelCommission = 7, kSelTotal = 8, kSelColumns = 9 };

HRow EmptyRow() { return HRow(12); }

// A labelled row of figures: "N/A" key, the label, "N/A" symbol and date,
// then the nine given cells.
HRow FigureRow(const std::string& label, std::vector<std::string> cells) {
  HRow row;
  row.reserve(12);
  row.push_back(kNA);
  row.push_back(label);
  row.push_back(kNA);
  row.push_back(kNA);
  for (std::string& cell : cells) row.push_back(std::move(cell));
  row.resize(12);
  return row;
}

HRow RecordRow(const HTradeResult& record, const std::string& label, int p) {
  HRow row;
  row.reserve(12);
  row.push_back(kNA);
  row.push_back(label);
  row.push_back(record.m_Symbol);
  row.push_back(record.m_DateClosed);
  row.push_back(PerfQuantityText(record.m_Quantity, p));
  row.push_back(PerfAmountText(record.m_Sales, p));
  row.push_back(PerfAmountText(record.m_Cost, p));
  row.push_back(PerfAmountText(record.m_Commission, p));
  row.push_back(PercentText(record.m_Commission, record.m_GainLoss));
  row.push_back(PerfAmountText(record.m_GainLoss, p));
  row.push_back(PercentText(record.m_GainLoss, record.m_Cost));
  row.push_back(record.m_SaleId);
  return row;
}

// The averages of the totals over the divisor; "N/A" figures when there is
// nothing to divide by.
HRow AverageRow(const std::string& label, const HTradeResult& totals, double divisor, int p) {
  if (divisor == 0.0) return FigureRow(label, std::vector<std::string>(8, kNA));
  return FigureRow(label, {kNA, PerfAmountText(totals.m_Sales / divisor, p),
                           PerfAmountText(totals.m_Cost / divisor, p),
                           PerfAmountText(totals.m_Commission / divisor, p), kNA,
                           PerfAmountText(totals.m_GainLoss / divisor, p), kNA, kNA});
}

}  // namespace

bool HPerformanceScreen::compute1099Totals(const HReportCriteria& criteria, double& sales, double& purchases,
                                           double& commission, int& count) {
  HTransDAO store;
  DBQueryResult rows;
  if (!store.GetSelectedTransactions(criteria, rows)) return false;
  for (const HRow& row : rows) {
    if (row.size() < kSelColumns) continue;
    ++count;
    // Each amount as the lists show it.
    commission += PerfShownAmount(StrToDouble(row[kSelCommission]));
    const int type = StrToInt(row[kSelType]);
    const int pos = StrToInt(row[kSelPos]);
    if ((type != TransTypeLong && type != TransTypeShort) || (pos != TransPosOpen && pos != TransPosClose)) continue;
    // A long opening and a short closing trade are purchases; a long closing
    // and a short opening trade are sales.
    if (pos == type)
      purchases += PerfShownAmount(StrToDouble(row[kSelTotal]));
    else
      sales += PerfShownAmount(StrToDouble(row[kSelTotal]));
  }
  return true;
}

void HPerformanceScreen::refreshGLSummary(HReportCriteria& criteria) {
  if (m_SummaryList) m_SummaryList->Clear();
  HGroupManager* manager = GetGroupManager();
  HTaxGroup* groups = manager ? manager->GetGroups() : nullptr;
  if (!groups) return;
  const int p = PerfScreenDecimals();

  double sales1099 = 0.0, purchases1099 = 0.0, commission1099 = 0.0;
  int count1099 = 0;
  compute1099Totals(criteria, sales1099, purchases1099, commission1099, count1099);

  // The pairs pass by their kind, display mode and closing date; the
  // account filter takes the closing trade's account.
  const PerfAccountMatcher accounts = AccountMatcher();
  PerfRealizedFilter filter;
  filter.mode = criteria.m_Mode;
  filter.chosenSymbol = m_SecurityKey;
  filter.accounts = PerfAccountMatcher(nullptr, true);
  filter.window = PerfDateWindow(criteria);
  // Records stay where they are made: the sections point at them.
  std::deque<HTradeResult> records;
  HTradeResult totals;
  const HTradeResult* best = nullptr;
  const HTradeResult* worst = nullptr;
  std::vector<const HTradeResult*> winners, losers, flat;

  for (const auto& entry : *groups) {
    const HTaxGroupPair* pair = entry.second;
    if (!PerfRealizedPairPasses(pair, filter)) continue;
    const HTranItem* close = pair->m_Close;
    if (!accounts.Matches(close->m_strAcctId)) continue;
    if (!pair->GetBuyItem() || !pair->GetSellItem()) continue;

    // The trade's figures are those the details list shows for the pair:
    // its sales and cost as shown, their difference, and the commission of
    // its two trades as the Groups screen shows each; so every total and
    // subtotal adds the figures shown.
    const PerfPairValues v = ComputePairValues(*pair);
    records.emplace_back(v.sale->m_Id, pair->m_Equity, DateToText(close->m_TradeDate), v.CostTotal(),
                         v.SaleTotal(), v.commissions, pair->m_Quantity);
    const HTradeResult* record = &records.back();
    // Ties keep the earlier pair.
    if (!best || record->m_GainLoss > best->m_GainLoss) best = record;
    if (!worst || record->m_GainLoss < worst->m_GainLoss) worst = record;
    if (record->m_GainLoss > 0.0)
      winners.push_back(record);
    else if (record->m_GainLoss < 0.0)
      losers.push_back(record);
    else
      flat.push_back(record);
    totals.Add(*record);
  }

  const std::size_t n = records.size();
  if (n == 0 && count1099 == 0) {
    if (m_SummaryList) m_SummaryList->SetData(HTable());
    return;
  }

  DBQueryResult result;
  result.reserve(static_cast<int>(n + 16));
  HRow title = EmptyRow();
  title[0] = kNA;
  title[1] = "Total for Period";
  result.addData(std::move(title));

  // The grouped trades are counted as Average/Trade divides by them: one
  // for each pair listed below.
  result.addData(FigureRow(
      "Grouped:", {std::to_string(n), PerfAmountText(totals.m_Sales, p),
                   PerfAmountText(totals.m_Cost, p), PerfAmountText(totals.m_Commission, p),
                   PercentText(totals.m_Commission, totals.m_GainLoss), PerfAmountText(totals.m_GainLoss, p),
                   PercentText(totals.m_GainLoss, totals.m_Cost), kNA}));
  const double net = sales1099 - purchases1099;
  result.addData(FigureRow("1099 Sales - Buys:",
                           {std::to_string(count1099), PerfAmountText(sales1099, p),
                            PerfAmountText(purchases1099, p), PerfAmountText(commission1099, p),
                            PercentText(commission1099, net), PerfAmountText(net, p),
                            PercentText(net, purchases1099), kNA}));
  result.addData(EmptyRow());

  // Without a pair there is no average, best or worst trade to show.
  result.addData(AverageRow("Average/Share:", totals, n ? totals.m_Quantity : 0.0, p));
  result.addData(AverageRow("Average/Trade:", totals, static_cast<double>(n), p));
  result.addData(EmptyRow());
  if (best && worst) {
    result.addData(RecordRow(*best, "Best Trade:", p));
    result.addData(RecordRow(*worst, "Worst Trade:", p));
  } else {
    result.addData(FigureRow("Best Trade:", std::vector<std::string>(8, kNA)));
    result.addData(FigureRow("Worst Trade:", std::vector<std::string>(8, kNA)));
  }

  std::stable_sort(winners.begin(), winners.end(), GreaterGainLoss);
  std::stable_sort(losers.begin(), losers.end(), LessGainLoss);
  const std::pair<const char*, const std::vector<const HTradeResult*>*> sections[] = {
      {"Winners:", &winners}, {"Losers:", &losers}, {"Flat:", &flat}};
  for (const auto& section : sections) {
    const std::vector<const HTradeResult*>& list = *section.second;
    if (list.empty()) continue;
    result.addData(EmptyRow());
    double subtotal = 0.0;
    bool first = true;
    for (const HTradeResult* record : list) {
      result.addData(RecordRow(*record, first ? section.first : "", p));
      first = false;
      subtotal += record->m_GainLoss;
    }
    HRow sum = EmptyRow();
    sum[9] = PerfAmountText(subtotal, p);
    result.addData(std::move(sum));
  }

  if (m_SummaryList) m_SummaryList->SetData(result.getData());
}
