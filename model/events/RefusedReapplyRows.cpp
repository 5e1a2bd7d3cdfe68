#include "model/events/RefusedReapplyRows.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/events/ReapplyCulprits.h"
#include "model/events/StoreWithReapply.h"

namespace {

std::atomic<bool> g_halvesOnly{false};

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
      // Refused again after a probe left out what it named: searched again.
      if (m_unsettled.count(symbol)) continue;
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

std::vector<std::size_t> RefusedReapplyRows::Refused(const std::vector<std::size_t>& candidates, const Takes& takes) {
  bool canceled = false;
  return Refused(candidates, takes, Steps(), canceled);
}

std::vector<std::size_t> RefusedReapplyRows::Refused(const std::vector<std::size_t>& candidates, const Takes& takes,
                                                     const Steps& steps, bool& canceled) {
  canceled = false;
  std::vector<std::size_t> kept, refused;
  auto told = [&] {
    if (steps.decided) steps.decided(kept.size() + refused.size(), candidates.size());
  };
  // The blocks still to try, the next one last; each is tried with what was
  // kept so far. The whole list is taken as refused without a try. The
  // second half of a block a try refused, after its first half was kept
  // whole, is refused without another: the kept rows with it are the rows,
  // in the order, of that refused try.
  struct Block {
    std::vector<std::size_t> rows;
    bool knownRefused = false;
    // For the second half of a block a try refused: what was kept then, and
    // the size of the first half.
    bool afterRefusedTry = false;
    std::size_t keptBefore = 0, firstSize = 0;
  };
  std::vector<Block> todo;
  todo.push_back(Block{candidates, true});
  while (!todo.empty()) {
    Block block = std::move(todo.back());
    todo.pop_back();
    if (block.rows.empty()) continue;
    const bool knownRefused =
        block.knownRefused || (block.afterRefusedTry && kept.size() == block.keptBefore + block.firstSize);
    bool triedRefused = false;
    const std::size_t keptBefore = kept.size();
    if (!knownRefused) {
      if (steps.canceled && steps.canceled()) {
        canceled = true;
        return {};
      }
      std::vector<std::size_t> tried = kept;
      tried.insert(tried.end(), block.rows.begin(), block.rows.end());
      if (takes(tried)) {
        kept.swap(tried);
        told();
        continue;
      }
      triedRefused = true;
    } else if (!block.knownRefused) {
      // Refused as its block's try was: the same rows in the same order.
      triedRefused = true;
    }
    if (block.rows.size() == 1) {
      refused.push_back(block.rows.front());
      told();
      continue;
    }
    const std::size_t half = block.rows.size() / 2;
    Block first, second;
    first.rows.assign(block.rows.begin(), block.rows.begin() + static_cast<std::ptrdiff_t>(half));
    second.rows.assign(block.rows.begin() + static_cast<std::ptrdiff_t>(half), block.rows.end());
    second.afterRefusedTry = triedRefused;
    second.keptBefore = keptBefore;
    second.firstSize = first.rows.size();
    // The first half is tried first, then the second with what it left.
    todo.push_back(std::move(second));
    todo.push_back(std::move(first));
  }
  std::sort(refused.begin(), refused.end());
  return refused;
}

std::vector<std::size_t> RefusedReapplyRows::Find(const std::set<std::string>& symbols,
                                                  const std::vector<std::size_t>& candidates, const Probes& probe,
                                                  const Takes& takes, const Steps& steps, bool& canceled) {
  canceled = false;
  if (candidates.empty()) {
    // Nothing left to search: refused again, the symbols' rows all go.
    for (const std::string& symbol : symbols) m_unsettled.erase(symbol);
    return {};
  }
  if (steps.canceled && steps.canceled()) {
    canceled = true;
    return {};
  }
  const Probe found = g_halvesOnly.load() ? Probe() : probe(candidates);
  if (found.ran && !found.refused) {
    // Taken with every candidate: nothing of them is left out.
    for (const std::string& symbol : symbols) m_unsettled.erase(symbol);
    if (steps.decided) steps.decided(candidates.size(), candidates.size());
    return {};
  }
  if (found.refused && found.explained && !found.culprits.empty()) {
    std::vector<std::size_t> refused;
    for (std::size_t at : found.culprits)
      if (at < candidates.size()) refused.push_back(candidates[at]);
    std::sort(refused.begin(), refused.end());
    refused.erase(std::unique(refused.begin(), refused.end()), refused.end());
    m_unsettled.insert(symbols.begin(), symbols.end());
    if (steps.decided) steps.decided(candidates.size(), candidates.size());
    return refused;
  }
  std::vector<std::size_t> refused = Refused(candidates, takes, steps, canceled);
  if (!canceled)
    for (const std::string& symbol : symbols) m_unsettled.erase(symbol);
  return refused;
}

void RefusedReapplyRows::SearchByHalvesOnly(bool halves) { g_halvesOnly.store(halves); }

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

RefusedReapplyRows::Probe RefusedReapplyRows::ProbeReapply(
    const std::function<bool(std::vector<std::string>& ids)>& write, std::size_t firstTried) {
  Probe found;
  Database* db = Database::Instance();
  if (!db || !db->BeginTransaction()) return found;
  ReapplyCulprits culprits;
  std::vector<std::string> ids;
  bool ran = false, threw = false;
  try {
    if (write(ids)) {
      culprits.SetChange(std::set<std::string>(ids.begin(), ids.end()));
      ReapplyCulprits::Installed installed(culprits);
      ran = ReapplyAtCommit();
    }
  } catch (...) {
    threw = true;
    ran = false;
  }
  db->EndTransaction(2);
  // What the probe's re-apply kept of a refused lot was never the action's:
  // the events and groupings are read again whatever it said.
  if (CorpActionEngine* engine = CorpActionEngine::Instance()) engine->ReloadAfterRollback();
  TakeCommitOutcome();
  if (threw) return found;
  found.ran = ran;
  found.refused = culprits.Refused();
  found.explained = culprits.Explained();
  const std::set<std::string> blamed = culprits.Culprits();
  for (std::size_t i = firstTried; i < ids.size(); ++i)
    if (blamed.count(ids[i])) found.culprits.push_back(i - firstTried);
  return found;
}

bool RefusedReapplyRows::LastId(std::string& lastId) {
  Database* db = Database::Instance();
  DBQueryResult rows;
  if (!db || !db->Select("select ifnull(max(trans_id), 0) from trans_table", rows, false, false, false) ||
      rows.size() != 1 || rows[0].empty())
    return false;
  lastId = Trim(rows[0][0]);
  return IsSqlInteger(lastId);
}

bool RefusedReapplyRows::StoredSince(const std::string& lastId, std::vector<std::string>& ids) {
  ids.clear();
  Database* db = Database::Instance();
  DBQueryResult rows;
  if (!db || !IsSqlInteger(lastId) ||
      !db->Select("select trans_id from trans_table where trans_id > " + lastId + " order by trans_id", rows, false,
                  false, false))
    return false;
  for (const HRow& row : rows)
    if (!row.empty()) ids.push_back(Trim(row[0]));
  return true;
}
