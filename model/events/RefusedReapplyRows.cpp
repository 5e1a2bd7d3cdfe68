#include "model/events/RefusedReapplyRows.h"

#include <algorithm>
#include <vector>

#include "ledgerbase/Database.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/events/StoreWithReapply.h"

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

std::vector<std::size_t> RefusedReapplyRows::Refused(
    const std::vector<std::size_t>& candidates,
    const std::function<bool(const std::vector<std::size_t>& added)>& takes) {
  std::vector<std::size_t> kept, refused;
  // The blocks still to try, the next one last; each is tried with what was
  // kept so far.
  std::vector<std::pair<std::vector<std::size_t>, bool>> todo;  // block, known refused
  todo.emplace_back(candidates, true);
  while (!todo.empty()) {
    auto [block, knownRefused] = std::move(todo.back());
    todo.pop_back();
    if (block.empty()) continue;
    if (!knownRefused) {
      std::vector<std::size_t> tried = kept;
      tried.insert(tried.end(), block.begin(), block.end());
      if (takes(tried)) {
        kept.swap(tried);
        continue;
      }
    }
    if (block.size() == 1) {
      refused.push_back(block.front());
      continue;
    }
    const std::size_t half = block.size() / 2;
    std::vector<std::size_t> first(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(half));
    std::vector<std::size_t> second(block.begin() + static_cast<std::ptrdiff_t>(half), block.end());
    // The first half is tried first, then the second with what it left.
    todo.emplace_back(std::move(second), false);
    todo.emplace_back(std::move(first), false);
  }
  std::sort(refused.begin(), refused.end());
  return refused;
}

bool RefusedReapplyRows::TryReapply(const std::function<bool()>& write) {
  Database* db = Database::Instance();
  if (!db || !db->BeginTransaction()) return false;
  bool written = false, taken = false, threw = false;
  try {
    written = write();
    taken = written && ReapplyAtCommit();
  } catch (...) {
    threw = true;
    taken = false;
  }
  db->EndTransaction(2);
  // A re-apply that was taken (or cut short) changed the events and
  // groupings in memory with what the rollback took back: they are read
  // again (a refusal has them read again at the outermost end already).
  if (taken || threw)
    if (CorpActionEngine* engine = CorpActionEngine::Instance()) engine->ReloadAfterRollback();
  TakeCommitOutcome();
  return taken;
}
