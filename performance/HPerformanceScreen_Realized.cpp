// The Performance screen's realized gain/loss details (view 6): one row per
// realized pair of the current grouping that passes the screen's filters,
// with the sale and cost sides, commissions, gain/loss, change and the
// gain/loss in units of the account's maximum position risk; the sales, cost
// and gain/loss totals go to the view's statics.
#include <string>
#include <unordered_map>
#include <utility>

#include "core/HTable.h"
#include "core/TextConv.h"
#include "model/accounts/HSymbolCache.h"
#include "model/accounts/HTrackedPositions.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "performance/HPerformanceScreen.h"
#include "performance/PerfRealized.h"

namespace {

// The cells of a details row (cell 0 the key, cell c + 1 column c).
enum DetailsCell {
  kDetSymbol = 1,
  kDetDescription = 2,
  kDetQuantity = 3,
  kDetSaleAction = 4,
  kDetSales = 5,
  kDetSaleDate = 6,
  kDetSaleId = 7,
  kDetCostAction = 8,
  kDetCost = 9,
  kDetCostDate = 10,
  kDetCostId = 11,
  kDetCommission = 12,
  kDetGainLoss = 13,
  kDetStockGainLoss = 14,
  kDetOptionGainLoss = 15,
  kDetChange = 16,
  kDetRiskMultiple = 17,
  kDetCells = 18,
};

// The action texts of one build, looked up once per action.
class ActionTexts {
 public:
  const std::string& Of(int action) {
    auto found = m_texts.find(action);
    if (found == m_texts.end()) found = m_texts.emplace(action, PerfActionText(action)).first;
    return found->second;
  }

 private:
  std::unordered_map<int, std::string> m_texts;
};

}  // namespace

void HPerformanceScreen::refreshGLDetails(HReportCriteria& criteria) {
  PerfRiskMap risks;
  HPositionDAO positions;
  positions.GetMaxPositionRisk(risks, "-1");
  HSymbolCache* symbols = HSymbolCache::Instance();
  HGroupManager* manager = GetGroupManager();
  const HTaxGroup* groups = manager ? manager->GetGroups() : nullptr;

  const PerfRealizedFilter filter = RealizedPairFilter(criteria);
  const int decimals = PerfScreenDecimals();

  HTable rows;
  double salesTotal = 0.0, costTotal = 0.0, gainTotal = 0.0;
  ActionTexts actions;
  // The pairs come symbol by symbol: the description is looked up once per
  // symbol, the risk once per account in a row.
  const std::string* lastSymbol = nullptr;
  std::string description;
  std::string lastAccount;
  double lastRisk = 0.0;
  bool haveAccount = false;
  if (groups) {
    for (const auto& entry : *groups) {
      const HTaxGroupPair* pair = entry.second;
      if (!PerfRealizedPairPasses(pair, filter)) continue;
      const PerfPairValues v = ComputePairValues(*pair);
      if (v.quantity == 0.0) continue;

      if (!lastSymbol || *lastSymbol != pair->m_Equity) {
        lastSymbol = &pair->m_Equity;
        description = symbols ? symbols->GetDescription(pair->m_Equity) : std::string();
      }
      const std::string& account = pair->m_Open->m_strAcctId;
      if (!haveAccount || account != lastAccount) {
        lastRisk = PerfMaxPositionRisk(risks, account);
        lastAccount = account;
        haveAccount = true;
      }

      HRow row(kDetCells);
      row[kDetSymbol] = pair->m_Equity;
      row[kDetDescription] = description;
      row[kDetQuantity] = PerfQuantityText(v.quantity, decimals);
      row[kDetSaleAction] = actions.Of(v.sale->m_ActionType);
      row[kDetSales] = PerfAmountText(v.SaleTotal(), decimals);
      row[kDetSaleDate] = DateToText(v.sale->m_TradeDate);
      row[kDetSaleId] = v.sale->m_Id;
      row[kDetCostAction] = actions.Of(v.cost->m_ActionType);
      row[kDetCost] = PerfAmountText(v.CostTotal(), decimals);
      row[kDetCostDate] = DateToText(v.cost->m_TradeDate);
      row[kDetCostId] = v.cost->m_Id;
      row[kDetCommission] = PerfCommissionText(v.commissions, decimals);
      row[kDetGainLoss] = PerfAmountText(v.gainLoss, decimals);
      row[kDetChange] = PerfPercentText(v.change, decimals);
      row[kDetRiskMultiple] = PerfRatioText(v.RiskMultiple(lastRisk), decimals);
      rows.push_back(std::move(row));

      salesTotal += v.SaleTotal();
      costTotal += v.CostTotal();
      gainTotal += v.gainLoss;
    }
  }

  if (m_DetailsList) m_DetailsList->SetData(rows);
  if (ITextControl* cost = TextControl(ctl::kPerfCostTotal)) cost->SetText(PerfAmountText(costTotal, decimals));
  if (ITextControl* sales = TextControl(ctl::kPerfSalesTotal)) sales->SetText(PerfAmountText(salesTotal, decimals));
  if (ITextControl* gain = TextControl(ctl::kPerfGainLossTotal)) gain->SetText(PerfAmountText(gainTotal, decimals));
}
