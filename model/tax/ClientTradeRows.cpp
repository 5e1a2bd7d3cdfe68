/*
 * Collects trade rows in separate parts, then files light references to them by symbol position,
 * so the trades themselves are never moved by the sorting. Add fills the parts, Sort gathers their
 * references into one array cut by m_starts, and TradesOf orders one slice of it. Sort belongs
 * after the last Add, since it empties the parts' references and rebuilds the array from them
 * alone.
 */
#include "model/tax/ClientTradeRows.h"

#include <algorithm>

#include "core/TextConv.h"
#include "ledgerbase/DBQuery.h"

bool ClientTradeRows::Add(std::size_t part, const char* const* cells, const std::vector<const DBSchemaNode*>& columns,
                          const std::unordered_map<std::string, std::uint32_t>& positions) {
  if (part >= m_parts.size() || columns.size() < kColumns + 2) return false;
  auto found = positions.find(DBQuery::ConvertValue(cells[kColumns], columns[kColumns], false, false, false));
  if (found == positions.end()) return false;
  Part& into = m_parts[part];
  into.trades.emplace_back();
  into.trades.back().Read(cells, columns);
  Ref ref;
  ref.symbol = found->second;
  ref.part = static_cast<std::uint32_t>(part);
  ref.time = DBQuery::ConvertWhole(cells[kColumns + 1], columns[kColumns + 1]);
  ref.id = StrToInt64(into.trades.back().id);
  // An index, not a pointer, because the part's trades may be reallocated as more rows come in.
  ref.index = into.trades.size() - 1;
  into.refs.push_back(ref);
  return true;
}

void ClientTradeRows::Reserve(std::size_t part, std::size_t rows) {
  if (part >= m_parts.size()) return;
  Part& into = m_parts[part];
  into.trades.reserve(into.trades.size() + rows);
  into.refs.reserve(into.refs.size() + rows);
}

std::size_t ClientTradeRows::Count() const {
  std::size_t count = m_refs.size();
  // Sort moves references from the parts to m_refs, so the sum holds before and after it.
  for (const Part& part : m_parts) count += part.refs.size();
  return count;
}

void ClientTradeRows::Sort(std::size_t listed) {
  // The rows are filed by position here, in one pass; each position's rows
  // are put in order of time and id when it is taken (TradesOf), so the
  // positions are ordered side by side.
  m_starts.assign(listed + 1, 0);
  for (const Part& part : m_parts)
    for (const Ref& ref : part.refs)
      if (ref.symbol < listed) ++m_starts[ref.symbol + 1];
  // Turns counts into starts: with 3 and 2 rows, {0, 3, 2} becomes {0, 3, 5}, so position 1 owns
  // indexes 3 and 4.
  for (std::size_t position = 0; position < listed; ++position) m_starts[position + 1] += m_starts[position];
  std::vector<std::size_t> next(m_starts.begin(), m_starts.end() - 1);
  m_refs.resize(m_starts[listed]);
  for (Part& part : m_parts) {
    for (const Ref& ref : part.refs)
      if (ref.symbol < listed) m_refs[next[ref.symbol]++] = ref;
    // The swap frees the references' memory; the trades stay, as m_refs still indexes them.
    std::vector<Ref>().swap(part.refs);
  }
}

void ClientTradeRows::TradesOf(std::size_t position, std::vector<const MatchTrade*>& list) {
  list.clear();
  // Before Sort m_starts is empty, so the list comes back empty.
  if (position + 1 >= m_starts.size()) return;
  // Trade ids differ, so the order is the same however the rows were cut
  // into parts.
  std::sort(m_refs.begin() + static_cast<std::ptrdiff_t>(m_starts[position]),
            m_refs.begin() + static_cast<std::ptrdiff_t>(m_starts[position + 1]), [](const Ref& a, const Ref& b) {
              if (a.time != b.time) return a.time < b.time;
              return a.id < b.id;
            });
  list.reserve(m_starts[position + 1] - m_starts[position]);
  for (std::size_t i = m_starts[position]; i < m_starts[position + 1]; ++i) {
    const Ref& ref = m_refs[i];
    list.push_back(&m_parts[ref.part].trades[ref.index]);
  }
}

void ClientTradeRows::Clear() {
  // Keeps the number of parts, so rows can be added again.
  std::vector<Part>(m_parts.size()).swap(m_parts);
  std::vector<Ref>().swap(m_refs);
  std::vector<std::size_t>().swap(m_starts);
}
