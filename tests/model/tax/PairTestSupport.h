#pragma once
// Hand-built transaction items and pairs for the tests of the pair model,
// the collections, the group store and the locker.
#include <string>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransActionRules.h"

namespace qmtest {

// An item of the whole trade: quantity units at the price on the date, all
// of them used by the pair that takes it, no fees, in account 1 ("Main").
inline HTranItem* MakeItem(const std::string& transId, int action, double quantity, double price, PackedTime date,
                           const std::string& symbol = "ACME", double commission = 0.0) {
  return new HTranItem(transId, 0, date, 0, action, TransPosOfAction(action), 0, price, price, commission,
                       commission, 0.0, 0.0, 0.0, 0.0, 0.0, quantity * price, quantity, 0.0, quantity, "Main", symbol,
                       "1", 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0);
}

// A pair of the symbol with an opening and (unless closeId is empty) a
// closing item of the quantity; its type and id as given.
inline HTaxGroupPair* MakePair(const std::string& symbol, const std::string& openId, const std::string& closeId,
                               double quantity, int groupType = GroupTypeAuto, std::int64_t id = -1) {
  auto* pair = new HTaxGroupPair(symbol);
  pair->m_Quantity = quantity;
  pair->m_GroupType = groupType;
  pair->m_Id = id;
  if (!closeId.empty()) pair->SetClose(MakeItem(closeId, TransActionSale, quantity, 15.0, 0, symbol));
  pair->SetOpen(MakeItem(openId, TransActionBuy, quantity, 10.0, 0, symbol));
  return pair;
}

}  // namespace qmtest
