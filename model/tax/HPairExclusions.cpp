/*
 * Remembers which pairs are left out, by symbol and trade ids rather than by pointer, so the
 * choice outlives the pair objects. Set records a choice, ApplyTo carries the record onto a new
 * grouping and Excludes looks a pair up in it.
 */
#include "model/tax/HPairExclusions.h"

#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"

HPairExclusions::TradeIds HPairExclusions::IdsOf(const HTaxGroupPair& pair) {
  return {pair.m_Open ? pair.m_Open->m_Id : std::string(), pair.m_Close ? pair.m_Close->m_Id : std::string()};
}

void HPairExclusions::Set(HTaxGroupPair& pair, bool included) {
  pair.m_Included = included;
  const TradeIds ids = IdsOf(pair);
  if (!included) {
    m_excluded[pair.m_Equity].insert(ids);
    return;
  }
  auto found = m_excluded.find(pair.m_Equity);
  if (found == m_excluded.end()) return;
  found->second.erase(ids);
  // Empty tests the outer map, so no symbol may stay with an empty set.
  if (found->second.empty()) m_excluded.erase(found);
}

bool HPairExclusions::Excludes(const HTaxGroupPair& pair) const {
  auto found = m_excluded.find(pair.m_Equity);
  return found != m_excluded.end() && found->second.count(IdsOf(pair)) > 0;
}

// Clears flags and sets none: a pair not recorded keeps its m_Included.
void HPairExclusions::ApplyTo(HTaxGroup& groups) const {
  for (const auto& [symbol, trades] : m_excluded) {
    auto range = groups.SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it)
      if (HTaxGroupPair* pair = it->second; pair && trades.count(IdsOf(*pair))) pair->m_Included = false;
  }
}
