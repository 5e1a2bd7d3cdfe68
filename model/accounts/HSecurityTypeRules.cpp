/*
 * Holds one rule object per security type and answers from them which action closes an opening one
 * and which types make up a group. Instance has to run first: it creates the rules, fetches the
 * two enumerations and fills SecurityTypesByGroup. Before that, GetFirstClosingAction just hands
 * its argument back. Destroy drops the registry and both enumeration pointers but leaves the group
 * table filled, and the next Instance fills it afresh.
 */
#include "model/accounts/HSecurityTypeRules.h"

#include <utility>

#include "core/EnumTypes.h"
#include "ledgerbase/HEnum.h"

std::multimap<int, int> SecurityTypesByGroup;

namespace {

HSecurityTypeRules* g_pSecurityTypeRules = nullptr;
HEnum* g_pSecurityTypeEnum = nullptr;
HEnum* g_pTransActionEnum = nullptr;

}  // namespace

HSecurityTypeRules::HSecurityTypeRules() = default;

HSecurityTypeRules::~HSecurityTypeRules() = default;

HSecurityTypeRules* HSecurityTypeRules::Instance() {
  if (g_pSecurityTypeRules != nullptr) return g_pSecurityTypeRules;

  auto* rules = new HSecurityTypeRules();
  g_pSecurityTypeRules = rules;
  // The key comes from the rule itself, so the order of the calls below does not matter. A second
  // rule reporting the same type would replace the first.
  auto add = [rules](std::unique_ptr<HSecurityTypeRule> rule) {
    int type = rule->GetSecurityType();
    rules->m_Rules[type] = std::move(rule);
  };
  add(std::make_unique<HStockTypeRule>());
  add(std::make_unique<HCallTypeRule>());
  add(std::make_unique<HPutTypeRule>());
  add(std::make_unique<HMutualFundTypeRule>());
  add(std::make_unique<HBondTypeRule>());
  add(std::make_unique<HIndexCallTypeRule>());
  add(std::make_unique<HIndexPutTypeRule>());
  add(std::make_unique<HStockFutureTypeRule>());
  add(std::make_unique<HNonStockFutureTypeRule>());
  add(std::make_unique<HForexTypeRule>());
  add(std::make_unique<HCashTypeRule>());
  add(std::make_unique<HCurConvTypeRule>());
  add(std::make_unique<HIndexTypeRule>());
  add(std::make_unique<HUndefinedTypeRule>());
  add(std::make_unique<HEtfTypeRule>());

  g_pSecurityTypeEnum = HEnum::GetEnum("SecurityType");
  g_pTransActionEnum = HEnum::GetEnum("TransAction");
  FillSecurityTypeGroups();
  return rules;
}

HSecurityTypeRules* HSecurityTypeRules::Get() { return g_pSecurityTypeRules; }

void HSecurityTypeRules::Destroy() {
  g_pSecurityTypeEnum = nullptr;
  g_pTransActionEnum = nullptr;
  delete g_pSecurityTypeRules;
  g_pSecurityTypeRules = nullptr;
}

// The registry keeps ownership; the pointer is good until Destroy.
HSecurityTypeRule* HSecurityTypeRules::GetRule(int securityType) const {
  auto it = m_Rules.find(securityType);
  return it == m_Rules.end() ? nullptr : it->second.get();
}

HEnum* HSecurityTypeRules::GetTransActionEnum() { return g_pTransActionEnum; }

HEnum* HSecurityTypeRules::GetSecurityTypeEnum() { return g_pSecurityTypeEnum; }

int HSecurityTypeRules::GetFirstClosingAction(int securityType, int action) {
  if (g_pSecurityTypeRules == nullptr) return action;
  const HSecurityTypeRule* rule = g_pSecurityTypeRules->GetRule(securityType);
  if (rule == nullptr) return action;
  std::set<int> closing;
  rule->GetClosingActions(action, closing);
  // The set is ordered, so its first element is the lowest action: closing actions 13 and 53 give
  // 13.
  return closing.empty() ? action : *closing.begin();
}

void FillSecurityTypeGroups() {
  // A multimap keeps equal pairs, so without the clear a second fill would turn the 14 rows into
  // 28.
  SecurityTypesByGroup.clear();
  const std::pair<int, int> rows[] = {
      {SecurityTypeGroupStock, SecurityTypeStock},
      {SecurityTypeGroupBond, SecurityTypeBond},
      {SecurityTypeGroupCash, SecurityTypeCash},
      {SecurityTypeGroupCurConv, SecurityTypeCurConv},
      {SecurityTypeGroupETF, SecurityTypeETF},
      {SecurityTypeGroupFOREX, SecurityTypeForCurContract},
      {SecurityTypeGroupFutures, SecurityTypeStockFuture},
      {SecurityTypeGroupFutures, SecurityTypeNonStockFuture},
      {SecurityTypeGroupIndex, SecurityTypeIndex},
      {SecurityTypeGroupMutualFund, SecurityTypeMutualFund},
      {SecurityTypeGroupOptions, SecurityTypeCall},
      {SecurityTypeGroupOptions, SecurityTypePut},
      {SecurityTypeGroupOptions, SecurityTypeCallIndexOption},
      {SecurityTypeGroupOptions, SecurityTypePutIndexOption},
  };
  SecurityTypesByGroup.insert(std::begin(rows), std::end(rows));
}

bool GetSecurityTypesOfGroup(int group, std::set<int>& securityTypes) {
  auto [first, last] = SecurityTypesByGroup.equal_range(group);
  if (first == last) return false;
  // The set is added to, not replaced, so a caller can collect several groups in one set. The
  // futures group adds two types, the options group four.
  for (auto it = first; it != last; ++it) securityTypes.insert(it->second);
  return true;
}
