#include "model/events/RefusedReapplyRows.h"

#include <algorithm>
#include <vector>

#include "model/events/CorpEventTable.h"

namespace {

// The day of the date, without its time.
PackedTime DayOf(const HDateTime& date) {
  return HDateTime(date.GetYear(), date.GetMonth(), date.GetDay()).GetValue();
}

// The day of the latest action of the symbol and of every symbol a merger
// or spin-off links to it, as the re-apply of the symbol takes them all up
// together; 0 when there is none (or no event store).
PackedTime LatestActionDay(const std::string& symbol) {
  CorpEventTable* table = CorpEventTable::Instance();
  if (!table) return 0;
  std::set<std::string> unit{symbol};
  std::vector<std::string> todo{symbol};
  while (!todo.empty()) {
    const std::string next = todo.back();
    todo.pop_back();
    std::set<std::string> sources, targets;
    table->GetLinkedSymbols(next, sources, targets);
    for (const std::set<std::string>* linked : {&sources, &targets})
      for (const std::string& other : *linked)
        if (unit.insert(other).second) todo.push_back(other);
  }
  PackedTime latest = 0;
  for (const std::string& member : unit) {
    std::set<CorpActionRecord*> records;
    table->GetRecordsOfSymbol(member, records);
    for (const CorpActionRecord* record : records)
      if (record && record->m_Date.GetValue() > 0) latest = std::max(latest, DayOf(record->m_Date));
  }
  return latest;
}

}  // namespace

bool RefusedReapplyRows::Take(const std::set<std::string>& symbols, const std::string& notice) {
  bool more = false;
  for (const std::string& symbol : symbols) {
    if (m_whole.count(symbol)) continue;
    if (!notice.empty()) m_notices[symbol] = notice;
    more = true;
    if (m_lastAction.count(symbol)) {
      // Refused again without its earlier rows: all of it goes.
      m_lastAction.erase(symbol);
      m_whole.insert(symbol);
      continue;
    }
    const PackedTime latest = LatestActionDay(symbol);
    if (latest <= 0) {
      // Without the date to tell rows apart, every row of it is left out.
      m_whole.insert(symbol);
      continue;
    }
    m_lastAction[symbol] = latest;
  }
  return more;
}

bool RefusedReapplyRows::LeavesOut(const std::string& symbol, const HDateTime& traded) const {
  if (m_whole.count(symbol)) return true;
  auto found = m_lastAction.find(symbol);
  if (found == m_lastAction.end()) return false;
  // A row without a readable date cannot be shown to lie after the actions.
  if (traded.IsZero() || traded.GetValue() < 0) return true;
  return DayOf(traded) <= found->second;
}

std::string RefusedReapplyRows::NoticeOf(const std::string& symbol) const {
  auto found = m_notices.find(symbol);
  return found == m_notices.end() ? std::string() : found->second;
}
