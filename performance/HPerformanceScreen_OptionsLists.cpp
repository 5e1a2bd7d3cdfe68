// The Performance screen's options views: equity-option trades beside the
// trades of their underlying stocks, grouped by underlying. The realized
// summary (view 7) and details (view 8) list the closed pairs; the unrealized
// view (view 4) the open option positions and the open lots of their
// underlyings at the current prices.
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/DisplayPrecision.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolCache.h"
#include "model/accounts/HTrackedPositions.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "performance/HPerformanceScreen.h"
#include "performance/PerfRealized.h"

namespace {

using RiskMap = PerfRiskMap;
using RowsBySymbol = std::map<std::string, std::vector<HRow>>;

// The columns of the underlyings' opening trades.
enum LotColumn {
  kLotId = 0,
  kLotDate = 1,
  kLotSymbol = 2,
  kLotAction = 4,
  kLotQuantity = 5,
  kLotUnitPrice = 6,
  kLotTotal = 7,
  kLotPrice = 8,
  kLotDesc = 9,
  kLotAccount = 10,
  kLotColumns = 11,
};

// What the walk over the realized pairs reads once per build: the pair
// filter takes no display mode (only "By Symbol" restricts the option pass).
struct RealizedScope {
  PerfRealizedFilter filter;
  int mode = -1;
  std::string chosenSymbol;
  RiskMap risks;
  HSymbolCache* cache = nullptr;
  int precision = 2;
  bool details = false;
};

// Whether the pair is listed: a realized pair of an account shown, closed in
// the range, with a quantity.
bool TakesRealized(const HTaxGroupPair* pair, const RealizedScope& scope) {
  return PerfRealizedPairPasses(pair, scope.filter) && pair->m_Quantity != 0.0;
}

// The row of a realized pair; the gain/loss goes to the stock or the option
// column.
HRow RealizedRow(const HTaxGroupPair& pair, const PerfPairValues& v, const RealizedScope& scope, bool option) {
  const int p = scope.precision;
  const std::string description = scope.cache ? scope.cache->GetDescription(pair.m_Equity) : std::string();
  const std::string gain = PerfAmountText(v.gainLoss, p);
  const std::string risk = PerfRatioText(v.RiskMultiple(PerfMaxPositionRisk(scope.risks, pair.m_Open->m_strAcctId)), p);
  HRow row;
  if (!scope.details) {
    const HTranItem* close = pair.m_Close;
    row.reserve(14);
    row.push_back(close->m_Id);
    row.push_back(DateToText(close->m_TradeDate));
    row.push_back(pair.m_Equity);
    row.push_back(description);
    row.push_back(PerfActionText(close->m_ActionType));
    row.push_back(PerfQuantityText(pair.m_Quantity, p));
    row.push_back(PriceText(close->m_UnitPrice));
    row.push_back(std::string());
    row.push_back(PerfAmountText(v.SaleTotal(), p));
    row.push_back(PerfAmountText(v.CostTotal(), p));
    row.push_back(option ? std::string() : gain);
    row.push_back(option ? gain : std::string());
    row.push_back(PerfPercentText(v.change, p));
    row.push_back(risk);
    return row;
  }
  row.reserve(18);
  row.push_back(std::string());
  row.push_back(pair.m_Equity);
  row.push_back(description);
  row.push_back(PerfQuantityText(pair.m_Quantity, p));
  row.push_back(PerfActionText(v.sale->m_ActionType));
  row.push_back(PerfAmountText(v.SaleTotal(), p));
  row.push_back(DateToText(v.sale->m_TradeDate));
  row.push_back(v.sale->m_Id);
  row.push_back(PerfActionText(v.cost->m_ActionType));
  row.push_back(PerfAmountText(v.CostTotal(), p));
  row.push_back(DateToText(v.cost->m_TradeDate));
  row.push_back(v.cost->m_Id);
  row.push_back(PerfCommissionText(v.commissions, p));
  row.push_back(std::string());
  row.push_back(option ? std::string() : gain);
  row.push_back(option ? gain : std::string());
  row.push_back(PerfPercentText(v.change, p));
  row.push_back(risk);
  return row;
}

// The five totals of the options views.
struct OptionTotals {
  double sales = 0.0;
  double cost = 0.0;
  double optionGain = 0.0;
  double stockGain = 0.0;
  double totalGain = 0.0;
};

// The underlying of an option symbol, asked once per symbol of a build; the
// empty text when the symbol table names none.
class UnderlyingLookup {
 public:
  const std::string& Of(const std::string& option) {
    auto it = m_known.find(option);
    if (it != m_known.end()) return it->second;
    std::string underlying;
    if (!m_symbols.GetUnderlying(option, underlying)) underlying.clear();
    return m_known.emplace(option, underlying).first->second;
  }

 private:
  HSymboDAO m_symbols;
  std::map<std::string, std::string> m_known;
};

bool IsEquityOption(int securityType) { return securityType == SecurityTypeCall || securityType == SecurityTypePut; }

// Hands the rows to the list, per underlying in ascending order its stock
// rows and then its option rows, and writes the five totals.
void FillOptionsList(IPageHost* host, HDataControl* list, const RowsBySymbol& options, const RowsBySymbol& stocks,
                     const OptionTotals& totals) {
  const int p = PerfScreenDecimals();
  DBQueryResult result;
  for (const auto& [underlying, optionRows] : options) {
    auto stock = stocks.find(underlying);
    if (stock != stocks.end())
      for (const HRow& row : stock->second) result.addData(row);
    for (const HRow& row : optionRows) result.addData(row);
  }
  if (list) list->SetData(result.getData());
  auto put = [host](int id, const std::string& text) {
    if (ITextControl* control = host ? host->GetTextControl(id) : nullptr) control->SetText(text);
  };
  put(ctl::kPerfCostTotal, PerfAmountText(totals.cost, p));
  put(ctl::kPerfSalesTotal, PerfAmountText(totals.sales, p));
  put(ctl::kPerfGainLossTotal, PerfAmountText(totals.optionGain, p));
  put(ctl::kPerfStockGainTotal, PerfAmountText(totals.stockGain, p));
  put(ctl::kPerfStockOptionGainTotal, "Stock (G/L) + Option (G/L): " + PerfAmountText(totals.totalGain, p));
}

// Both realized options views: the option pass over the equity-option pairs
// (only "By Symbol" restricts it, to the chosen option), then the stock pass
// over every realized stock pair of a listed underlying.
void BuildOptionRealized(HTaxGroup* groups, const RealizedScope& scope, RowsBySymbol& optionRows,
                         RowsBySymbol& stockRows, OptionTotals& totals) {
  if (!groups) return;
  std::set<std::string> underlyings;
  UnderlyingLookup lookup;
  for (const auto& entry : *groups) {
    const HTaxGroupPair* pair = entry.second;
    if (!pair || !pair->m_Open || !IsEquityOption(pair->m_Open->m_SymType)) continue;
    if (scope.mode == ModeTypeBySymbol && pair->m_Equity != scope.chosenSymbol) continue;
    if (!TakesRealized(pair, scope)) continue;
    const PerfPairValues v = ComputePairValues(*pair);
    const std::string& underlying = lookup.Of(pair->m_Equity);
    optionRows[underlying].push_back(RealizedRow(*pair, v, scope, true));
    underlyings.insert(underlying);
    totals.sales += v.SaleTotal();
    totals.cost += v.CostTotal();
    totals.optionGain += v.gainLoss;
    totals.totalGain += v.gainLoss;
  }
  for (const auto& entry : *groups) {
    const HTaxGroupPair* pair = entry.second;
    if (!pair || !underlyings.count(pair->m_Equity)) continue;
    if (!pair->m_Open || pair->m_Open->m_SymType != SecurityTypeStock) continue;
    if (!TakesRealized(pair, scope)) continue;
    const PerfPairValues v = ComputePairValues(*pair);
    stockRows[pair->m_Equity].push_back(RealizedRow(*pair, v, scope, false));
    totals.sales += v.SaleTotal();
    totals.cost += v.CostTotal();
    totals.stockGain += v.gainLoss;
    totals.totalGain += v.gainLoss;
  }
}

// The trade date of a lot row: a packed value as text; 0 when unreadable.
PackedTime PackedOf(const std::string& text) { return static_cast<PackedTime>(std::strtoll(text.c_str(), nullptr, 10)); }

}  // namespace

namespace {

// The realized options view of the criteria into the list.
void RefreshOptionRealized(IPageHost* host, HDataControl* list, const HReportCriteria& criteria,
                           const PerfAccountMatcher& accounts, const std::string& chosenSymbol, bool details) {
  RealizedScope scope;
  HPositionDAO positions;
  positions.GetMaxPositionRisk(scope.risks, "-1");
  scope.cache = HSymbolCache::Instance();
  HGroupManager* manager = GetGroupManager();
  scope.filter.mode = ModeTypeAllSymbol;
  scope.filter.accounts = accounts;
  scope.filter.window = PerfDateWindow(criteria);
  scope.mode = criteria.m_Mode;
  scope.chosenSymbol = chosenSymbol;
  scope.precision = PerfScreenDecimals();
  scope.details = details;
  RowsBySymbol optionRows, stockRows;
  OptionTotals totals;
  BuildOptionRealized(manager ? manager->GetGroups() : nullptr, scope, optionRows, stockRows, totals);
  FillOptionsList(host, list, optionRows, stockRows, totals);
}

}  // namespace

void HPerformanceScreen::refreshOptionGLSummary(HReportCriteria& criteria) {
  RefreshOptionRealized(m_host, m_OptionsList, criteria, AccountMatcher(), m_SecurityKey, false);
}

void HPerformanceScreen::refreshOptionGLDetails(HReportCriteria& criteria) {
  RefreshOptionRealized(m_host, m_DetailsList, criteria, AccountMatcher(), m_SecurityKey, true);
}

void HPerformanceScreen::refreshOptionUnrealized(HReportCriteria& criteria) {
  const int p = PerfScreenDecimals();
  RiskMap risks;
  HPositionDAO positions;
  positions.GetMaxPositionRisk(risks, "-1");
  HSymbolCache* cache = HSymbolCache::Instance();
  HGroupManager* manager = GetGroupManager();
  HTaxGroup* groups = manager ? manager->GetGroups() : nullptr;
  const PerfAccountMatcher accounts = AccountMatcher();
  const PerfDateWindow window(criteria);

  RowsBySymbol optionRows, stockRows;
  std::set<std::string> optionSymbols;
  OptionTotals totals;
  if (groups) {
    UnderlyingLookup lookup;
    for (const auto& entry : *groups) {
      const HTaxGroupPair* pair = entry.second;
      const HTranItem* open = pair ? pair->m_Open : nullptr;
      if (!open || pair->m_GroupType != GroupTypeOpenOnly || !IsEquityOption(open->m_SymType)) continue;
      const int action = open->m_ActionType;
      if (action != TransActionBuyCall && action != TransActionBuyPut && action != TransActionSaleCallToOpen &&
          action != TransActionSalePutToOpen)
        continue;
      if (criteria.m_Mode == ModeTypeBySymbol && pair->m_Equity != m_SecurityKey) continue;
      if (!accounts.Matches(open->m_strAcctId) || !window.Contains(open->m_TradeDate)) continue;
      const double q = pair->m_Quantity;
      if (q == 0.0) continue;

      double price = 0.0, fee = 0.0;
      if (cache) cache->GetPriceAndFee(pair->m_Equity, price, fee);
      const bool shortPosition = open->m_Type == TransTypeShort;
      // The total and the value as the list shows them; the gain/loss is
      // their difference, and the totals add the rows.
      const double openTotal = PerfShownAmount(open->m_Total);
      const double value = PerfShownAmount(price * open->m_dMulitplyFactor * q);
      const double gain = PerfShownAmount(shortPosition ? openTotal - value : value - openTotal);
      const double change = openTotal == 0.0 ? 0.0 : gain / openTotal;
      const std::string total = PerfAmountText(openTotal, p);

      HRow row;
      row.reserve(15);
      row.push_back(open->m_Id);
      row.push_back(DateToText(open->m_TradeDate));
      row.push_back(pair->m_Equity);
      row.push_back(cache ? cache->GetDescription(pair->m_Equity) : std::string());
      row.push_back(PerfActionText(action));
      row.push_back(PerfQuantityText(shortPosition ? -q : q, p));
      row.push_back(PriceText(open->m_UnitPrice));
      row.push_back(PriceText(price));
      row.push_back(shortPosition ? total : std::string());
      row.push_back(shortPosition ? std::string() : total);
      row.push_back(std::string());
      row.push_back(PerfAmountText(gain, p));
      row.push_back(PerfPercentText(change, p));
      row.push_back(PerfRatioText(gain / PerfMaxPositionRisk(risks, open->m_strAcctId), p));
      row.push_back(open->m_strAcctId);
      optionRows[lookup.Of(pair->m_Equity)].push_back(std::move(row));
      optionSymbols.insert(pair->m_Equity);
      (shortPosition ? totals.sales : totals.cost) += openTotal;
      totals.optionGain += gain;
      totals.totalGain += gain;
    }
  }

  // The open lots of the listed options' underlyings, less what the grouping
  // has matched of them already.
  DBQueryResult lots;
  HTransDAO store;
  if (groups && !optionSymbols.empty() &&
      store.GetUnderlyingBuys(std::vector<std::string>(optionSymbols.begin(), optionSymbols.end()),
                              criteria.m_AccountId, lots)) {
    for (const HRow& r : lots) {
      if (r.size() < kLotColumns) continue;
      const double quantity = StrToDouble(r[kLotQuantity]);
      const double matched = groups->GetGroupedQuantity(r[kLotId]);
      if (!(quantity > matched)) continue;
      const PackedTime date = PackedOf(r[kLotDate]);
      if (!window.Contains(date)) continue;
      const int action = StrToInt(r[kLotAction]);
      const double remaining = quantity - matched;
      const double cost = PerfShownAmount(remaining / quantity * StrToDouble(r[kLotTotal]));
      const bool shortLot = TransTypeOfAction(action) == TransTypeShort;
      const double price = StrToDouble(r[kLotPrice]);
      double gain = PerfShownAmount(PerfShownAmount(remaining * price) - cost);
      if (shortLot) gain = -gain;
      const double change = cost > 0.0 ? gain / cost : 0.0;
      const std::string costText = PerfAmountText(cost, p);

      HRow row;
      row.reserve(15);
      row.push_back(r[kLotId]);
      row.push_back(DateToText(date));
      row.push_back(r[kLotSymbol]);
      row.push_back(r[kLotDesc]);
      row.push_back(PerfActionText(action));
      row.push_back(PerfQuantityText(shortLot ? -remaining : remaining, p));
      row.push_back(PriceText(StrToDouble(r[kLotUnitPrice])));
      row.push_back(PriceText(price));
      row.push_back(shortLot ? costText : std::string());
      row.push_back(shortLot ? std::string() : costText);
      row.push_back(PerfAmountText(gain, p));
      row.push_back(std::string());
      row.push_back(PerfPercentText(change, p));
      row.push_back(PerfRatioText(gain / PerfMaxPositionRisk(risks, r[kLotAccount]), p));
      row.push_back(r[kLotAccount]);
      stockRows[r[kLotSymbol]].push_back(std::move(row));
      (shortLot ? totals.sales : totals.cost) += cost;
      totals.stockGain += gain;
      totals.totalGain += gain;
    }
  }
  FillOptionsList(m_host, m_OptionsList, optionRows, stockRows, totals);
}
