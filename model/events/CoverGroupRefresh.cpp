/*
 * Carries the edited amounts of a saved trade into the cover pairs that hold it. One pass over the
 * manager's current grouping clones the items of each matching pair, reprices the clone that
 * stands for the trade and collects finished replacements. They are then written, and the old
 * groups deleted, inside one write unit, and after the commit the manager's fixed grouping is
 * switched over. Since the pass changes no existing pair, a failed write needs just a rollback,
 * and the collected replacements are freed on return.
 */
#include "model/events/CoverGroupRefresh.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/Database.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/EventTableUnit.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"

namespace {

double Num(const TransRecord& rec, int slot) { return StrToDouble(rec.Get(slot)); }

}  // namespace

bool RefreshCoverGroups(TransRecord& trade) {
  HGroupManager* manager = GetGroupManager();
  HTaxGroup* current = manager ? manager->GetGroups() : nullptr;
  // With no manager or no grouping in memory there is nothing to rebuild, which counts as success.
  if (!current) return true;

  const int acctId = StrToInt(trade.Get(TransColumnAcctId));
  const std::string tradeId = Trim(trade.Get(TransColumnId));
  if (tradeId.empty()) return true;
  const double unitPrice = Num(trade, TransColumnUnitPrice);
  const double qty = Num(trade, TransColumnQty);
  const double commission = Num(trade, TransColumnCommission);
  const double secFee = Num(trade, TransColumnSecFee);
  const double miscFee = Num(trade, TransColumnMiscFee);
  const double fedTax = Num(trade, TransColumnFedTax);
  const double baseAdj = Num(trade, TransColumnBaseAdj);
  const double exAdj = Num(trade, TransColumnExAssAdj);
  const double multiplier = TransAmountMultiplier(trade.Get(TransColumnSymName), trade.Get(TransColumnFx));
  AccountsTable accounts;
  const bool markToMarket = accounts.IsMarkToMarket(acctId);

  // The replacements, built before anything is written.
  std::vector<std::unique_ptr<HTaxGroupPair>> made;
  std::set<std::int64_t> oldIds;
  std::vector<std::pair<std::string, std::int64_t>> oldPairs;
  for (auto it = current->begin(); it != current->end(); ++it) {
    const HTaxGroupPair* pair = it->second;
    if (!pair || !pair->m_Open || !pair->m_Close || pair->m_GroupType != GroupTypeQMManagedCover) continue;
    // The trade may be either side of the pair; when both items carry its id, the opening item is
    // the one repriced.
    const bool openMatches = pair->m_Open->m_Id == tradeId;
    if (!openMatches && pair->m_Close->m_Id != tradeId) continue;
    const HTranItem* matching = openMatches ? pair->m_Open : pair->m_Close;
    // The item's share of the trade: an item of 100 from a trade of 400 gives 0.25, so a
    // commission of 8 becomes 2. A zero trade quantity gives 0 and so zero fees, not a division by
    // zero.
    const double r = qty != 0.0 ? matching->m_Quantity / qty : 0.0;
    std::unique_ptr<HTranItem> openClone(pair->m_Open->Clone());
    std::unique_ptr<HTranItem> closeClone(pair->m_Close->Clone());
    HTranItem* item = openMatches ? openClone.get() : closeClone.get();
    item->m_Commission = commission * r;
    item->m_SecFee = secFee * r;
    item->m_MiscFee = miscFee * r;
    item->m_FedTax = fedTax * r;
    item->m_BasisAdj = baseAdj * r;
    item->m_ExAdjust = exAdj * r;
    item->m_TotalDiff = 0.0;
    // Reads the prorated amounts set just above, so it must follow them; price and multiplier are
    // the trade's, the quantity the item's.
    item->m_Total = CalcTransAmount(item->m_ActionType, item->m_Quantity, unitPrice,
                                    item->m_FedTax + item->m_MiscFee + item->m_SecFee + item->m_Commission,
                                    item->m_BasisAdj + item->m_ExAdjust, multiplier);
    // The full fields take the trade's whole amounts, without the ratio.
    item->m_FullCommission = commission;
    item->m_FullSecFee = secFee;
    item->m_FullMiscFee = miscFee;
    item->m_FullFedTax = fedTax;
    item->m_FullBasisAdj = baseAdj;
    item->m_FullExAdjust = exAdj;
    // Read before the release below: the order in which arguments are evaluated is not fixed, and
    // closeClone is null once released.
    const std::string symbol = closeClone->m_strEquity;
    const double quantity = closeClone->m_Quantity;
    auto replacement = std::make_unique<HTaxGroupPair>(symbol, quantity, closeClone.release());
    replacement->SetOpen(openClone.release());
    replacement->SetMarkToMarket(markToMarket);
    replacement->Recompute();
    replacement->m_GroupType = GroupTypeQMManagedCover;
    made.push_back(std::move(replacement));
    // The symbol is noted with the id because removal from the fixed grouping asks for both.
    if (oldIds.insert(pair->m_Id).second) oldPairs.emplace_back(pair->m_Equity, pair->m_Id);
  }
  if (made.empty()) return true;

  // New groups in and old ones out as one unit.
  EventWriteUnit unit(Database::Instance());
  if (!unit.Begin()) return false;
  HGroupDAO groups;
  bool ok = true;
  for (auto& pair : made) {
    if (!groups.insert(pair.get())) {
      ok = false;
      break;
    }
  }
  std::string idList;
  // Ids 7 and 12 give the text "7, 12".
  for (std::int64_t id : oldIds) idList += (idList.empty() ? "" : ", ") + std::to_string(id);
  ok = ok && groups.DeleteGroups(idList);
  if (!ok || !unit.Commit()) {
    unit.Rollback();
    return false;
  }

  // The groupings follow the store.
  for (auto& pair : made) manager->AddFixedGroup(pair.release());
  for (std::int64_t id : oldIds) {
    for (const auto& [symbol, pairId] : oldPairs)
      if (pairId == id) manager->RemoveFixedGroup(symbol, std::to_string(id));
  }
  return true;
}
