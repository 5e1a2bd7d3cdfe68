#pragma once
#include <string>

// The page id of the manual lots screen in the page registry.
inline constexpr int kManualLotsPageId = 2;

// What the manual lots screen answers about the fixed pairs: the type of the
// fixed pair that holds a transaction. The screen model registered under
// kManualLotsPageId derives from it; HGroupDAO::GetFixedGroupType asks it
// through the page registry.
class HFixedGroupTypeSource {
 public:
  virtual ~HFixedGroupTypeSource() = default;

  // True, with groupType the pair's m_GroupType, when the fixed grouping's
  // grouped quantity of the transaction is not 0 and a fixed pair holds it;
  // otherwise false and groupType untouched. The base answers from the group
  // manager's fixed grouping (false while there is none).
  virtual bool GetFixedGroupType(const std::string& transId, int& groupType);
};
