/*
 * Tells short-sale lots from others and dumps the three amounts of HTermGroups.
 */
#include "model/tax/HTermGroups.h"

#include "core/EnumTypes.h"
#include "model/tax/DumpLines.h"
#include "model/transactions/TransActionRules.h"

bool IsShortSaleLot(int openAction, int closeAction) {
  const int closeType = TransTypeOfAction(closeAction);
  // A closing action of one kind settles it alone; the opening action is read only when the
  // closing type is TransTypeBoth.
  if (closeType != TransTypeBoth) return closeType == TransTypeShort;
  return TransTypeOfAction(openAction) == TransTypeShort;
}

void HTermGroups::dump(std::ostream& out, int depth) const {
  taxdump::StartTag(out, depth, "HTermGroups");
  taxdump::Member(out, depth + 1, "m_dShort", "double", m_dShort);
  taxdump::Member(out, depth + 1, "m_dLong", "double", m_dLong);
  taxdump::Member(out, depth + 1, "m_dVeryLong", "double", m_dVeryLong);
  taxdump::EndTag(out, depth, "HTermGroups");
}
