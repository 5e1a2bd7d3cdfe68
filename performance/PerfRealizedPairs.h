#pragma once
// Which pairs of the grouping the Performance screen's realized lists show.
#include "core/EnumTypes.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"

namespace perfpairs {

// Whether the pair is a realized gain or loss by its kind: it has both items;
// it is not an open remainder, a journal-out or a corporate-action group; an
// automatic group is not closed by the journal-out reminder; a managed option
// group is not closed by an exercise or an assignment (those move the premium
// into the stock's basis).
inline bool IsRealized(const HTaxGroupPair* pair) {
  if (!pair || !pair->m_Open || !pair->m_Close) return false;
  const int type = pair->m_GroupType;
  if (type == GroupTypeOpenOnly || type == GroupTypeQMManagedJournalOut || type == GroupTypeQMManagedCA) return false;
  const int closing = pair->m_Close->m_ActionType;
  if (type == GroupTypeAuto && closing == TransActionJournalOutRemind) return false;
  if (type == GroupTypeQMManagedOption && closing >= TransActionExerciseCall && closing <= TransActionAssignPut)
    return false;
  return true;
}

}  // namespace perfpairs
