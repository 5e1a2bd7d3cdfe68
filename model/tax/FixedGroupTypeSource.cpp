/*
 * Answers a transaction's group type from the group manager's fixed grouping, writing the result
 * only once a pair is found.
 */
#include "model/tax/FixedGroupTypeSource.h"

#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"

bool HFixedGroupTypeSource::GetFixedGroupType(const std::string& transId, int& groupType) {
  HGroupManager* manager = GetGroupManager();
  const HTaxGroup* fixed = manager ? manager->GetFixedGroups() : nullptr;
  // Without a manager, fixed is null too and the answer is false.
  if (!fixed || fixed->GetGroupedQuantity(transId) == 0.0) return false;
  const HTaxGroupPair* pair = fixed->FindByTransaction(transId);
  if (!pair) return false;
  groupType = pair->m_GroupType;
  return true;
}
