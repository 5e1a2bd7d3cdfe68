#pragma once
#include <map>
#include <set>
#include <string>
#include <utility>

class HTaxGroup;
class HTaxGroupPair;

// The pairs the user took off the tax forms (the check marks of the Reports
// screen's groups list), kept apart from any one grouping: a pair is known
// by its symbol and the ids of its opening and closing trades, which a
// regroup gives its new pair again. The group manager marks the pairs of
// every grouping it builds, so every reader (reports, status summary,
// exports) sees the same pairs left out, whichever screen started the
// regroup. Forgotten when the data set changes.
class HPairExclusions {
 public:
  // Records the pair as left out (included false) or taken in again, and
  // sets its m_Included.
  void Set(HTaxGroupPair& pair, bool included);
  // Marks every recorded pair of the grouping as left out.
  void ApplyTo(HTaxGroup& groups) const;
  void Clear() { m_excluded.clear(); }
  bool Empty() const { return m_excluded.empty(); }
  // True when the pair is recorded as left out.
  bool Excludes(const HTaxGroupPair& pair) const;

 private:
  using TradeIds = std::pair<std::string, std::string>;
  static TradeIds IdsOf(const HTaxGroupPair& pair);
  std::map<std::string, std::set<TradeIds>> m_excluded;
};
