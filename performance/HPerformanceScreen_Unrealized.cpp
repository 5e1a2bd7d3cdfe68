// The Performance screen's unrealized gain/loss list (view 3): the open lots
// of the current grouping valued at the cached market prices.
#include <cmath>
#include <string>
#include <utility>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/DisplayPrecision.h"
#include "model/accounts/HSymbolCache.h"
#include "model/accounts/HTrackedPositions.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "performance/HPerformanceScreen.h"
#include "performance/PerfRealized.h"

namespace {
// The value, gain/loss and change shown for a lot without a market price.
const char* const kNoPrice = "N/A";
}  // namespace

std::string UnpricedNote(int unpriced) {
  return unpriced > 0 ? "excludes " + std::to_string(unpriced) + " unpriced" : std::string();
}

void HPerformanceScreen::refreshUnrealized(HReportCriteria& criteria) {
  SetOp(kOpRefreshUnrealized);
  const int p = PerfScreenDecimals();
  DBQueryResult result;
  double sumQuantity = 0.0, sumCost = 0.0, sumValue = 0.0, sumGain = 0.0;

  PerfRiskMap risks;
  HPositionDAO positions;
  positions.GetMaxPositionRisk(risks, "-1");
  HSymbolCache* cache = HSymbolCache::Instance();
  HGroupManager* manager = GetGroupManager();
  HTaxGroup* groups = manager ? manager->GetGroups() : nullptr;

  const int mode = criteria.m_Mode;
  const bool oneSymbol = mode == ModeTypeBySymbol;
  // One symbol's lots are all valued at that symbol's price, read once.
  const double chosenPrice = oneSymbol && cache ? cache->GetPrice(m_SecurityKey) : 0.0;
  const PerfAccountMatcher accounts = AccountMatcher();
  const PerfDateWindow window(criteria);

  int unpriced = 0;
  if (groups) {
    for (const auto& entry : *groups) {
      const HTaxGroupPair* pair = entry.second;
      const HTranItem* open = pair ? pair->m_Open : nullptr;
      if (!open || pair->m_GroupType != GroupTypeOpenOnly) continue;
      if (!accounts.Matches(open->m_strAcctId)) continue;
      if (!PerfModePasses(mode, open->m_SymType, pair->m_Equity, m_SecurityKey)) continue;
      if (!window.Contains(open->m_TradeDate)) continue;
      const double q = pair->m_Quantity;
      if (q == 0.0) continue;

      double price = chosenPrice;
      if (!oneSymbol) {
        double fee = 0.0;
        price = 0.0;
        if (cache) cache->GetPriceAndFee(pair->m_Equity, price, fee);
      }
      const double m = open->m_dMulitplyFactor;
      const double u = open->m_UnitPrice;
      // The cost and the value as the list shows them; the gain/loss is
      // their difference, so the row adds up and the totals add the rows.
      const double cost = PerfShownAmount(q * m * u);
      const bool shortLot = open->m_Type == TransTypeShort;
      const double shownCost = shortLot ? cost : -cost;
      // Without a price the lot has no value: its value, gain/loss and
      // change are unknown (not a loss of all of it), and the totals leave
      // it out.
      const bool priced = price != 0.0;
      const double value = PerfShownAmount(price * m * q);
      const double gain = PerfShownAmount(shortLot ? cost - value : value - cost);
      const double shownValue = shortLot ? -value : value;
      const double change = cost == 0.0 ? 0.0 : gain / cost;
      const double maxRisk = PerfMaxPositionRisk(risks, open->m_strAcctId);

      HRow row;
      row.reserve(15);
      row.push_back(std::to_string(pair->m_Id));
      row.push_back(pair->m_Equity);
      row.push_back(cache ? cache->GetDescription(pair->m_Equity) : std::string());
      row.push_back(PerfQuantityText(shortLot ? -q : q, p));
      row.push_back(PriceText(u));
      row.push_back(PerfAmountText(shownCost, p));
      row.push_back(PriceText(price));
      row.push_back(priced ? PerfAmountText(shownValue, p) : std::string(kNoPrice));
      row.push_back(priced ? PerfAmountText(gain, p) : std::string(kNoPrice));
      row.push_back(priced ? PerfPercentText(change, p) : std::string(kNoPrice));
      row.push_back(priced ? PerfRatioText(gain / maxRisk, p) : std::string(kNoPrice));
      row.push_back(open->m_strAcctId);
      row.push_back(std::to_string(open->m_ActionType));
      row.push_back(DateToText(open->m_TradeDate));
      row.push_back(open->m_Id);
      result.addData(std::move(row));

      if (!priced) {
        ++unpriced;
        continue;
      }
      sumQuantity += q;
      sumCost += shownCost;
      sumValue += shownValue;
      sumGain += gain;
    }
  }

  if (m_UnrealizedList) m_UnrealizedList->SetData(result.getData());
  auto PutText = [this](int id, const std::string& text) {
    if (ITextControl* control = TextControl(id)) control->SetText(text);
  };
  // The total change keeps the sign of the gain/loss: a loss shows negative.
  const double totalChange = sumCost == 0.0 ? 0.0 : sumGain / std::fabs(sumCost);
  PutText(ctl::kPerfQuantityTotal, FormatNumber(sumQuantity, false, p, true));
  PutText(ctl::kPerfCostTotal, PerfAmountText(sumCost, p));
  PutText(ctl::kPerfSalesTotal, PerfAmountText(sumValue, p));
  PutText(ctl::kPerfGainLossTotal, PerfAmountText(sumGain, p));
  // Only unpriced lots: there is no change to show.
  const bool nonePriced = unpriced > 0 && result.size() == unpriced;
  PutText(ctl::kPerfChangeTotal, nonePriced ? std::string(kNoPrice) : PerfPercentText(totalChange, p));
  PutText(ctl::kPerfUnpricedNote, UnpricedNote(unpriced));
}
