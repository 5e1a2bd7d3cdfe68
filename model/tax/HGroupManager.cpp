#include "model/tax/HGroupManager.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/HLog.h"
#include "core/HeapReuse.h"
#include "core/TextConv.h"
#include "core/WorkerThreads.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/HSecurityTypeRules.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/ClientTradeRows.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HTaxSubGroup.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransActionRules.h"
#include "screens/ChangeNotification.h"

namespace {
HGroupManager* g_pGroupManager = nullptr;
std::atomic<HGroupManager::ReloadHook> g_reloadHook{nullptr};
}  // namespace

void HGroupManager::SetReloadHook(ReloadHook hook) { g_reloadHook.store(hook); }

HGroupManager::HGroupManager() = default;

HGroupManager::~HGroupManager() {
  m_WashSaleEngine.Clear();
  delete m_pFixedGroups;
  delete m_pGroups;
}

void HGroupManager::SetGroupings(HTaxGroup* fixed, HTaxGroup* current) {
  if (fixed != m_pFixedGroups) delete m_pFixedGroups;
  if (current != m_pGroups) {
    delete m_pGroups;
    m_bRegroupAll = false;
  }
  m_pFixedGroups = fixed;
  m_pGroups = current;
  MarkExclusions();
}

void HGroupManager::MarkExclusions() {
  if (m_pGroups && !m_exclusions.Empty()) m_exclusions.ApplyTo(*m_pGroups);
}

void HGroupManager::RemoveFixedGroup(const std::string& symbol, const std::string& idText) {
  const std::string id = Trim(idText);
  if (!m_pFixedGroups || id.empty() || !IsSqlInteger(id)) return;
  HTaxGroup::iterator found = m_pFixedGroups->FindBySymbolAndId(symbol, StrToInt64(id));
  if (found == m_pFixedGroups->end()) return;
  m_pFixedGroups->Erase(found);
  NotifyRecordChanged(symbol);
}

void HGroupManager::RemoveFixedGroups(const std::string& symbol, const std::set<std::int64_t>& ids) {
  if (!m_pFixedGroups || ids.empty()) return;
  bool removed = false;
  auto [it, last] = m_pFixedGroups->SymbolRange(symbol);
  while (it != last) {
    const auto here = it++;
    if (!ids.count(here->second->m_Id)) continue;
    m_pFixedGroups->Erase(here);
    removed = true;
  }
  if (removed) NotifyRecordChanged(symbol);
}

void HGroupManager::NoteTouched(const std::string& symbol) {
  std::lock_guard<std::mutex> guard(m_touchedLock);
  if (!m_touchedAll) m_touchedSymbols.insert(symbol);
}

void HGroupManager::NoteAllTouched() {
  std::lock_guard<std::mutex> guard(m_touchedLock);
  m_touchedAll = true;
  m_touchedSymbols.clear();
}

void HGroupManager::TakeTouchedSymbols(std::set<std::string>& symbols, bool& all) {
  std::lock_guard<std::mutex> guard(m_touchedLock);
  all = m_touchedAll;
  symbols.clear();
  symbols.swap(m_touchedSymbols);
  m_touchedAll = false;
}

void HGroupManager::MarkSymbolDirty(const std::string& symbol) {
  if (!CorpActionEngine::Instance()) {
    m_dirtySymbols.insert(symbol);
    NoteTouched(symbol);
    return;
  }
  std::set<std::string> visited;
  MarkLinkedDirty(symbol, visited);
}

void HGroupManager::StoredTradeChanged(const std::string& transId, const std::set<std::string>& symbols) {
  // Only noted here: the groupings belong to the thread that regroups, and
  // a job may be changing them now.
  std::lock_guard<std::mutex> guard(m_changedLock);
  std::set<std::string>& touched = m_changedTrades[transId];
  for (const std::string& symbol : symbols)
    if (!symbol.empty()) touched.insert(symbol);
}

void HGroupManager::MarkLinkedDirty(const std::string& symbol, std::set<std::string>& visited) {
  if (!visited.insert(symbol).second) return;
  std::set<std::string> sources, targets;
  CorpEventTable::Instance()->GetLinkedSymbols(symbol, sources, targets);
  for (const std::string& linked : sources) MarkLinkedDirty(linked, visited);
  for (const std::string& linked : targets) MarkLinkedDirty(linked, visited);
  m_dirtySymbols.insert(symbol);
  NoteTouched(symbol);
}

HTaxGroup* HGroupManager::CurrentGroups() {
  if (!m_pGroups) m_pGroups = new HTaxGroup();
  return m_pGroups;
}

void HGroupManager::AddFixedGroup(HTaxGroupPair* pair) {
  if (!pair) return;
  if (!m_pFixedGroups) m_pFixedGroups = new HTaxGroup();
  const std::string symbol = pair->m_Equity;
  m_pFixedGroups->Add(pair);
  NotifyRecordChanged(symbol);
}

void HGroupManager::AddGroup(HTaxGroupPair* pair) {
  if (!pair) return;
  const std::string symbol = pair->m_Equity;
  CurrentGroups()->Add(pair);
  MarkSymbolDirty(symbol);
}

void HGroupManager::MoveSymbol(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty() || from == to) return;
  std::vector<HTaxGroup*> groupings{m_pFixedGroups, m_pKeptGroups, m_pGroups};
  if (HGroupLocker* locker = HGroupLocker::Instance()) groupings.push_back(locker->GetKeptGroups());
  std::set<HTaxGroup*> done;
  for (HTaxGroup* groups : groupings) {
    if (!groups || !done.insert(groups).second) continue;
    std::vector<HTaxGroupPair*> moved;
    auto range = groups->SymbolRange(from);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second) moved.push_back(it->second->Clone());
    if (moved.empty()) continue;
    groups->RemoveSymbol(from);
    for (HTaxGroupPair* pair : moved) {
      pair->m_Equity = to;
      for (HTranItem* item : {pair->m_Open, pair->m_Close})
        if (item && item->m_strEquity == from) item->m_strEquity = to;
      groups->Add(pair);
    }
  }
  MarkSymbolDirty(from);
  MarkSymbolDirty(to);
}

bool HGroupManager::IsShortTransaction(const std::string& transId) const {
  if (!m_pGroups) return false;
  const HTaxGroupPair* pair = m_pGroups->FindByTransaction(transId);
  return pair && pair->IsShort();
}

bool HGroupManager::RegroupIfDirty() {
  ReloadChangedPairs();
  if (m_bLoadPending) return LoadGroups();
  if (m_bRegroupAll) {
    ReloadAndRegroup();
    return true;
  }
  if (m_dirtySymbols.empty()) return false;
  RegroupDirty(false);
  return true;
}

namespace {
// The matching of one symbol on a worker thread: the pairs it makes are kept
// aside, in the order made. What a trade's pairs hold is what the grouping's
// pairs hold (nothing changes the grouping meanwhile); the matching counts
// its own pairs onto it.
class HeldTarget : public HGroupManager::MatchTarget {
 public:
  explicit HeldTarget(const HTaxGroup& groups) : m_groups(groups) {}
  ~HeldTarget() override {
    for (HTaxGroupPair* pair : m_made) delete pair;
  }
  double Grouped(const std::string& transId) override { return m_groups.GetGroupedQuantity(transId); }
  void Add(HTaxGroupPair* pair) override { m_made.push_back(pair); }
  void HeldParts(const std::string& transId, std::vector<HTaxGroup::HeldPart>& parts) override {
    m_groups.GetHeldParts(transId, parts);
  }
  std::vector<HTaxGroupPair*> TakeMade() { return std::move(m_made); }
  // Makes room for the trades of that many rows and the pairs they make.
  void Reserve(std::size_t trades) { m_made.reserve(trades); }

 private:
  const HTaxGroup& m_groups;
  std::vector<HTaxGroupPair*> m_made;
};

// Adds one symbol's pairs to the grouping in their order: moved in with the
// index entries made for them when there are such, else one by one.
void AddMade(HTaxGroup& groups, const std::vector<HTaxGroupPair*>& pairs,
             std::unique_ptr<HTaxGroup::Prepared>& prepared) {
  if (prepared) {
    groups.AddPrepared(*prepared);
    prepared.reset();
    return;
  }
  for (HTaxGroupPair* pair : pairs) groups.Add(pair);
}

// After a failure part-way through adding the symbols' pairs to the
// grouping, from the symbol at `adding` on (the symbols before it were
// added whole): deletes the pairs the grouping did not take. Of the symbol
// at `adding`, the grouping may have taken some; those are marked through
// their numbers, which do not matter any more: the grouping is emptied
// afterwards, and that deletes them.
void DeleteUntaken(HTaxGroup& groups, std::vector<std::vector<HTaxGroupPair*>>& made, size_t adding) {
  constexpr std::int64_t kTaken = std::numeric_limits<std::int64_t>::min();
  for (size_t i = adding; i < made.size(); ++i) {
    if (made[i].empty()) continue;
    if (i == adding) {
      auto range = groups.SymbolRange(made[i].front()->m_Equity);
      for (auto it = range.first; it != range.second; ++it) it->second->m_Id = kTaken;
    }
    for (HTaxGroupPair* pair : made[i])
      if (pair->m_Id != kTaken) delete pair;
    made[i].clear();
  }
}

// Adds every symbol's pairs to the grouping in the order of the list. On a
// failure the pairs the grouping did not take are deleted, and the failure
// is thrown on.
void AddAllMade(HTaxGroup& groups, std::vector<std::vector<HTaxGroupPair*>>& made,
                std::vector<std::unique_ptr<HTaxGroup::Prepared>>& prepared) {
  size_t adding = 0;
  try {
    for (; adding < made.size(); ++adding) {
      AddMade(groups, made[adding], prepared[adding]);
      std::vector<HTaxGroupPair*>().swap(made[adding]);
    }
  } catch (...) {
    DeleteUntaken(groups, made, adding);
    throw;
  }
}

// Deletes the pairs made before any was added to the grouping.
void DeleteMade(std::vector<std::vector<HTaxGroupPair*>>& made) {
  for (auto& pairs : made)
    for (HTaxGroupPair* pair : pairs) delete pair;
}

// Adds the pair to the collection. On a failure the pair is deleted unless
// the collection had filed it before it failed (it then goes with the
// collection), and the failure is thrown on.
void AddOrDelete(HTaxGroup& groups, HTaxGroupPair* pair) {
  try {
    groups.Add(pair);
  } catch (...) {
    auto range = groups.SymbolRange(pair->m_Equity);
    if (std::none_of(range.first, range.second, [pair](const auto& entry) { return entry.second == pair; }))
      delete pair;
    throw;
  }
}

// A locked automatic pair: the kept grouping holds a copy of it.
bool IsLockedAuto(const HTaxGroupPair& pair) {
  return pair.m_Locked == GroupLockStatusLocked && pair.m_GroupType == GroupTypeAuto;
}

// Whether the grouping holds a locked automatic pair, looked for symbol by
// symbol on several threads: most groupings hold none, and one walk through
// a hundred thousand pairs costs several milliseconds.
bool HoldsLockedAuto(HTaxGroup& groups) {
  std::vector<std::pair<HTaxGroup::iterator, HTaxGroup::iterator>> symbols;
  for (auto it = groups.begin(); it != groups.end();) {
    const auto range = groups.SymbolRange(it->first);
    symbols.push_back(range);
    it = range.second;
  }
  std::atomic<bool> found{false};
  RunOnWorkers(symbols.size(), WorkersFor(symbols.size()), [&](std::size_t, std::size_t i) {
    for (auto it = symbols[i].first; it != symbols[i].second && !found.load(std::memory_order_relaxed); ++it)
      if (IsLockedAuto(*it->second)) found.store(true, std::memory_order_relaxed);
  });
  return found.load();
}

// A name the statements over listed symbols send as it stands: its stored
// form is the same text.
bool StoredAsItStands(const std::string& symbol) {
  return StoredText(symbol) == symbol && ReadStoredText(symbol) == symbol;
}
}  // namespace

void HGroupManager::RegroupDirty(bool storedNamesOnly) {
  ++m_regroupsRun;
  try {
    RegroupDirtyWork(storedNamesOnly);
  } catch (...) {
    // A failure may leave pairs of the regrouped symbols half made, half
    // indexed or washed against pairs it has since deleted: none of it may
    // stay reachable. The grouping is emptied (which allocates nothing) and
    // rebuilt whole by the next regroup; the dirty symbols stay dirty.
    m_WashSaleEngine.Clear();
    if (m_pGroups) m_pGroups->Clear();
    m_bRegroupAll = true;
    if (HLog* log = HLog::Instance()) log->Write(1, "Regroup failed: the grouping is rebuilt by the next regroup");
    throw;
  }
}

void HGroupManager::RegroupDirtyWork(bool storedNamesOnly) {
  for (const std::string& symbol : m_dirtySymbols) PrepareFIFO(symbol);
  // The wash pass reads what the corporate actions made; without it the
  // symbols stay dirty and the grouping waits for its rebuild, as after any
  // failed read. A few dirty symbols read only their own link rows (and
  // those of the symbols tied to them); many read every link row at once.
  constexpr std::size_t kOriginsBySymbol = 32;
  if (m_bWashSale &&
      !(m_dirtySymbols.size() <= kOriginsBySymbol
            ? m_WashOrigins.LoadFor(std::vector<std::string>(m_dirtySymbols.begin(), m_dirtySymbols.end()))
            : m_WashOrigins.Load())) {
    ++m_readFailures;
    m_bRegroupAll = true;
    MarkExclusions();
    return;
  }
  // The trades are read in batches of symbols, one statement per batch. Every
  // statement over many symbols reads all of the client's trades, so the
  // batch is large; its rows come ordered by symbol and are held as text one
  // symbol at a time, each symbol matched as soon as its rows are in.
  constexpr size_t kBatch = 5000;
  const bool byAccount = m_dirtySymbols.size() > 8;
  std::vector<std::string> batch;
  batch.reserve(kBatch);
  // The wash pass ran already, beside the adding of the matched pairs.
  bool washed = false;
  // A read of trades failed.
  bool readFailed = false;
  // The wash pass runs once every dirty symbol is matched (below): a
  // symbol's wash changes only its own pairs, and no matching reads what it
  // changes.
  // Every symbol of the symbol table is dirty: the client's trades are read
  // in one pass as they are stored and put in order here, which costs far
  // less than the server's join with the list and sort. It gives the rows
  // of the statement over the listed symbols when each listed name is a
  // stored symbol that the statement sends as it stands (stored symbols
  // differ by more than letter case and trailing blanks) and each trade's
  // symbol is exactly one of them; otherwise nothing is matched here.
  auto regroupInOnePass = [&](const std::vector<std::string>& listed) {
    // A read refused for one of the symbols is a failed read: the symbols
    // are read in batches instead, as after any failed read here.
    if (std::any_of(listed.begin(), listed.end(), [](const std::string& symbol) { return !ReadAllowed(symbol); }))
      return false;
    std::unordered_map<std::string, std::uint32_t> positions;
    positions.reserve(listed.size());
    for (size_t i = 0; i < listed.size(); ++i) {
      if (!StoredAsItStands(listed[i])) return false;
      positions.emplace(listed[i], static_cast<std::uint32_t>(i));
    }
    // The rows are converted and kept on several threads, each its own part.
    const size_t parts = WorkersFor(std::numeric_limits<size_t>::max());
    ClientTradeRows trades(parts);
    std::vector<char> each(parts, 1);
    HGroupDAO store;
    auto reserve = [&](size_t part, size_t rows) { trades.Reserve(part, rows); };
    auto add = [&](size_t part, const char* const* cells, const std::vector<const DBSchemaNode*>& columns) {
      if (each[part] && !trades.Add(part, cells, columns, positions)) each[part] = 0;
    };
    if (!store.GetClientTrades(parts, reserve, add)) return false;
    if (std::find(each.begin(), each.end(), 0) != each.end()) return false;
    // Each trade gets an entry of the grouping's index and is part of a
    // pair at least: the index is sized once instead of growing step by step.
    CurrentGroups()->Reserve(CurrentGroups()->size() + trades.Count());
    trades.Sort(listed.size());
    washed = MatchSideBySide(listed, trades, m_bWashSale);
    return true;
  };
  auto regroupBatch = [&]() {
    // The rows of each symbol as they come in (ordered by symbol: a row of
    // a symbol listed before the last one read is passed over); `next` is
    // the symbol whose rows are read now, every one before it done.
    size_t next = 0;
    std::vector<std::vector<HRow>> rows(batch.size());
    HGroupDAO store;
    if (std::any_of(batch.begin(), batch.end(), [](const std::string& symbol) { return !ReadAllowed(symbol); })) {
      readFailed = true;
      batch.clear();
      return;
    }
    const bool read = store.GetSymbolsTrades(batch, "", byAccount, [&](const HRow& r) {
      if (r.empty() || !IsSqlInteger(r.back())) return;
      const std::int64_t k = StrToInt64(r.back());
      if (k < 0 || static_cast<size_t>(k) >= batch.size() || static_cast<size_t>(k) < next) return;
      next = static_cast<size_t>(k);
      rows[next].push_back(r);
    });
    // The symbols are matched side by side once their rows are in. A read
    // that failed part-way leaves the symbols not yet matched without their
    // trades (those before the one it was reading are matched): the
    // grouping is rebuilt, never shown so.
    if (!read) readFailed = true;
    MatchRowsSideBySide(batch, rows, read ? batch.size() : next);
    batch.clear();
  };
  const std::vector<std::string> dirty(m_dirtySymbols.begin(), m_dirtySymbols.end());
  if (storedNamesOnly && byAccount && dirty.size() <= kBatch && regroupInOnePass(dirty)) {
    ++m_onePassReads;
  } else {
    if (!dirty.empty()) ++m_perSymbolReads;
    for (const std::string& symbol : dirty) {
      batch.push_back(symbol);
      if (batch.size() == kBatch) regroupBatch();
    }
    if (!batch.empty()) regroupBatch();
  }
  if (readFailed) {
    // The dirty symbols stay dirty and the whole grouping waits for its
    // rebuild at the next regroup.
    ++m_readFailures;
    m_bRegroupAll = true;
    MarkExclusions();
    return;
  }
  if (m_bWashSale && !washed) WashSymbols(dirty);
  m_dirtySymbols.clear();
  MarkExclusions();
}

std::vector<HTaxGroupPair*> HGroupManager::MatchHeld(const std::string& symbol,
                                                     const std::vector<const MatchTrade*>& trades,
                                                     const HTaxGroup& groups) {
  // Accounts are matched one after another in the order of their id texts,
  // each only against its own trades: each can be matched on its own and
  // its pairs put after those of the accounts before it.
  constexpr std::size_t kSideBySide = 4000;
  std::map<std::string, std::vector<const MatchTrade*>> accounts;
  if (trades.size() >= kSideBySide)
    for (const MatchTrade* t : trades) accounts[t->acctId].push_back(t);
  if (accounts.size() < 2) {
    HeldTarget target(groups);
    target.Reserve(trades.size());
    MatchTrades(symbol, trades, target);
    return target.TakeMade();
  }
  std::vector<const std::vector<const MatchTrade*>*> lists;
  for (const auto& entry : accounts) lists.push_back(&entry.second);
  std::vector<std::vector<HTaxGroupPair*>> made(lists.size());
  try {
    RunOnWorkers(lists.size(), WorkersFor(lists.size()), [&](std::size_t, std::size_t i) {
      HeldTarget target(groups);
      target.Reserve(lists[i]->size());
      MatchTrades(symbol, *lists[i], target);
      made[i] = target.TakeMade();
    });
  } catch (...) {
    for (auto& pairs : made)
      for (HTaxGroupPair* pair : pairs) delete pair;
    throw;
  }
  std::vector<HTaxGroupPair*> all;
  all.reserve(trades.size());
  for (auto& pairs : made) all.insert(all.end(), pairs.begin(), pairs.end());
  return all;
}

namespace {

// A grouping of this many pairs is let go of on a thread of its own while
// the new one is made.
constexpr std::size_t kLetGoAside = 10000;

// Lets `old` go on a thread of its own (its end waits for it); with
// `giveBack`, what it held goes back to the system once it is gone, while
// the new grouping is still made.
void LetGoAside(std::unique_ptr<HTaxGroup>& old, std::optional<SideWork>& letGo, bool giveBack) {
  letGo.emplace([&old, giveBack] {
    old.reset();
    if (giveBack) GiveBackFreedHeapNow();
  });
}

}  // namespace

bool HGroupManager::MatchSideBySide(const std::vector<std::string>& listed, ClientTradeRows& trades, bool wash) {
  if (wash) return MatchAndWashSideBySide(listed, trades);
  HTaxGroup* groups = CurrentGroups();
  // Made here, before the threads read them.
  HSymbolCache::Instance();
  HSecurityTypeRules::Instance();
  // Each symbol reads only its own trades' entries of the grouping, which
  // stays as it is until every symbol is matched.
  const size_t workers = WorkersFor(listed.size());
  std::vector<std::vector<HTaxGroupPair*>> made(listed.size());
  // Each symbol's index entries are made beside its matching.
  std::vector<std::unique_ptr<HTaxGroup::Prepared>> prepared(listed.size());
  std::vector<std::vector<const MatchTrade*>> lists(workers);
  try {
    RunOnWorkers(listed.size(), workers, [&](size_t worker, size_t position) {
      std::vector<const MatchTrade*>& list = lists[worker];
      trades.TradesOf(position, list);
      made[position] = MatchHeld(listed[position], list, *groups);
      prepared[position] = HTaxGroup::Prepare(made[position]);
    });
  } catch (...) {
    DeleteMade(made);
    throw;
  }
  // The pairs hold what they need of the rows.
  trades.Clear();
  AddAllMade(*groups, made, prepared);
  return false;
}

void HGroupManager::MatchRowsSideBySide(const std::vector<std::string>& listed,
                                        std::vector<std::vector<std::vector<std::string>>>& rows,
                                        std::size_t count) {
  count = std::min({count, listed.size(), rows.size()});
  if (count == 0) return;
  HTaxGroup* groups = CurrentGroups();
  // Made here, before the threads read them.
  HSymbolCache::Instance();
  HSecurityTypeRules::Instance();
  std::vector<std::vector<HTaxGroupPair*>> made(count);
  std::vector<std::unique_ptr<HTaxGroup::Prepared>> prepared(count);
  try {
    RunOnWorkers(count, WorkersFor(count), [&](size_t, size_t position) {
      std::vector<MatchTrade> trades;
      trades.reserve(rows[position].size());
      for (const HRow& row : rows[position]) {
        MatchTrade t;
        if (t.Read(row)) trades.push_back(std::move(t));
      }
      std::vector<HRow>().swap(rows[position]);
      if (trades.empty()) return;
      std::vector<const MatchTrade*> list;
      list.reserve(trades.size());
      for (const MatchTrade& t : trades) list.push_back(&t);
      made[position] = MatchHeld(listed[position], list, *groups);
      prepared[position] = HTaxGroup::Prepare(made[position]);
    });
  } catch (...) {
    DeleteMade(made);
    throw;
  }
  AddAllMade(*groups, made, prepared);
}

bool HGroupManager::MatchAndWashSideBySide(const std::vector<std::string>& listed, ClientTradeRows& trades) {
  HTaxGroup* groups = CurrentGroups();
  HSymbolCache::Instance();
  HSecurityTypeRules::Instance();
  m_WashSaleEngine.Clear();
  const HDateTime interval = m_WashSaleEngine.GetWashLotInterval();
  // A symbol's wash starts as soon as the symbol is matched, while other
  // symbols are still matched: it reads and changes only that symbol's
  // pairs, which no matching reads. Its new pairs cannot have their final
  // numbers yet (those count the new pairs of every symbol listed before),
  // so each gets a number of its own above every number given out: the
  // wash orders pairs by number only among one symbol's, where these keep
  // the order of the final ones, and the wash keeps no number. The final
  // numbers are given once every symbol is matched and washed. A symbol
  // holding a number above those given out is washed after that instead.
  const std::int64_t last = groups->GetLastId();
  const size_t count = listed.size();
  std::vector<std::vector<HTaxGroupPair*>> made(count);
  // The index entries of a symbol of few pairs are made beside its matching.
  // A large symbol's wash starts at once instead; its entries are made by a
  // worker that comes free once every symbol is matched, unless the worker
  // that adds the pairs comes to the symbol first and files its pairs one by
  // one. Whichever claims a symbol first makes its entries.
  constexpr size_t kPreparedSymbol = 10000;
  enum : int { kUnclaimed = 0, kPreparing = 1, kPrepared = 2, kAddedOneByOne = 3 };
  std::vector<std::atomic<int>> claims(count);
  std::vector<std::unique_ptr<HTaxGroup::Prepared>> prepared(count);
  std::mutex preparedLock;
  std::condition_variable preparedReady;
  std::vector<std::vector<HTaxGroupPair*>> fresh(count);
  std::vector<char> washLater(count, 0);
  // The pairs are added, in the order of the list, by the worker that takes
  // the item after the symbols', once every symbol is matched: until then
  // the grouping stays as it is for the matching.
  std::mutex matchedLock;
  std::condition_variable allMatched;
  size_t matched = 0;
  bool matchFailed = false;
  // Once the adding started, the symbols before this one are the grouping's.
  bool added = false;
  size_t adding = 0;
  std::mutex washFailureLock;
  std::exception_ptr washFailure;
  const size_t workers = WorkersFor(count + 1);
  std::vector<std::vector<const MatchTrade*>> lists(workers);
  std::vector<std::unique_ptr<HWashSaleEngine>> engines(workers);
  auto waitAllMatched = [&] {
    std::unique_lock<std::mutex> lock(matchedLock);
    allMatched.wait(lock, [&] { return matched == count || matchFailed; });
    return !matchFailed;
  };
  auto addAll = [&] {
    if (!waitAllMatched()) return;
    // The pairs hold what they need of the rows.
    trades.Clear();
    // From here on the grouping owns the pairs of each symbol added.
    added = true;
    for (size_t i = 0; i < count; ++i) {
      int claim = kUnclaimed;
      if (!claims[i].compare_exchange_strong(claim, kAddedOneByOne)) {
        std::unique_lock<std::mutex> lock(preparedLock);
        preparedReady.wait(lock, [&] { return claims[i].load() == kPrepared; });
      }
      adding = i;
      AddMade(*groups, made[i], prepared[i]);
      std::vector<HTaxGroupPair*>().swap(made[i]);
      adding = i + 1;
    }
  };
  auto prepareAside = [&](size_t i) {
    if (!waitAllMatched()) return;
    int claim = kUnclaimed;
    if (!claims[i].compare_exchange_strong(claim, kPreparing)) return;
    try {
      prepared[i] = HTaxGroup::Prepare(made[i]);
    } catch (...) {
      prepared[i].reset();  // added one by one
    }
    {
      std::lock_guard<std::mutex> lock(preparedLock);
      claims[i] = kPrepared;
    }
    preparedReady.notify_all();
  };
  try {
    RunOnWorkers(2 * count + 1, workers, [&](size_t worker, size_t position) {
      // Items are handed out in order, so every symbol is taken (and its
      // matching runs to its end) before a worker waits here.
      if (position == count) return addAll();
      if (position > count) return prepareAside(position - count - 1);
      std::vector<HTaxGroupPair*> washList;
      try {
        std::vector<const MatchTrade*>& list = lists[worker];
        trades.TradesOf(position, list);
        // Kept where a failure finds them.
        made[position] = MatchHeld(listed[position], list, *groups);
        const std::vector<HTaxGroupPair*>& pairs = made[position];
        // The symbol's pairs as the grouping will hold them: those it holds
        // already, then the new ones in the order made.
        auto range = groups->SymbolRange(listed[position]);
        for (auto it = range.first; it != range.second; ++it) {
          washList.push_back(it->second);
          if (it->second->m_Id > last) washLater[position] = 1;
        }
        // A symbol tied to others by a made lot is washed with them, after.
        if (m_WashOrigins.Ties().count(listed[position])) washLater[position] = 1;
        for (HTaxGroupPair* pair : pairs) {
          if (pair->m_Id == -1) {
            fresh[position].push_back(pair);
            pair->m_Id = last + static_cast<std::int64_t>(fresh[position].size());
          } else if (pair->m_Id > last)
            washLater[position] = 1;
        }
        washList.insert(washList.end(), pairs.begin(), pairs.end());
        if (pairs.size() < kPreparedSymbol) {
          prepared[position] = HTaxGroup::Prepare(pairs);
          claims[position] = kPrepared;
        }
      } catch (...) {
        {
          std::lock_guard<std::mutex> lock(matchedLock);
          matchFailed = true;
        }
        allMatched.notify_all();
        throw;
      }
      {
        std::lock_guard<std::mutex> lock(matchedLock);
        ++matched;
      }
      allMatched.notify_all();
      if (washLater[position] || washList.empty()) return;
      try {
        WashList(engines[worker], interval, &m_WashOrigins, washList);
      } catch (...) {
        std::lock_guard<std::mutex> lock(washFailureLock);
        if (!washFailure) washFailure = std::current_exception();
      }
    });
  } catch (...) {
    // Pairs of the grouping may have been washed against the new pairs, so
    // the caller empties the grouping; the new pairs it did not take go here.
    DeleteUntaken(*groups, made, added ? adding : 0);
    throw;
  }
  // The final numbers, in the order of the list and of making, as adding
  // the pairs one by one gives them.
  std::int64_t before = 0;
  for (size_t i = 0; i < count; ++i) {
    if (before != 0)
      for (HTaxGroupPair* pair : fresh[i]) pair->m_Id += before;
    before += static_cast<std::int64_t>(fresh[i].size());
    std::vector<HTaxGroupPair*>().swap(fresh[i]);
    std::vector<HTaxGroupPair*>().swap(made[i]);
  }
  groups->SetLastId(last + before);
  if (washFailure) std::rethrow_exception(washFailure);
  std::vector<std::string> later;
  for (size_t i = 0; i < count; ++i)
    if (washLater[i]) later.push_back(listed[i]);
  if (!later.empty()) WashSymbols(later);
  return true;
}

void HGroupManager::WashSymbols(const std::vector<std::string>& symbols) {
  HTaxGroup* groups = CurrentGroups();
  std::vector<std::vector<HTaxGroupPair*>> lists;
  lists.reserve(symbols.size());
  std::unordered_set<std::string> washed;
  for (const std::string& symbol : symbols) {
    if (m_WashOrigins.Ties().count(symbol) == 0) {
      lists.emplace_back();
      auto range = groups->SymbolRange(symbol);
      for (auto it = range.first; it != range.second; ++it) lists.back().push_back(it->second);
      continue;
    }
    // The symbols tied to it, once, in one list.
    if (washed.count(symbol)) continue;
    lists.emplace_back();
    for (const std::string& tied : m_WashOrigins.TiedWith(symbol)) {
      washed.insert(tied);
      auto range = groups->SymbolRange(tied);
      for (auto it = range.first; it != range.second; ++it) lists.back().push_back(it->second);
    }
  }
  WashPairLists(lists);
}

void HGroupManager::WashPairLists(const std::vector<std::vector<HTaxGroupPair*>>& lists) {
  // The engine holds pointers into the grouping only until its next Clear.
  m_WashSaleEngine.Clear();
  // The symbols are washed on several threads, each with an engine of its
  // own set like the manager's; a symbol's run reads and changes only the
  // pairs of that symbol.
  const HDateTime interval = m_WashSaleEngine.GetWashLotInterval();
  const size_t workers = WorkersFor(lists.size());
  std::vector<std::unique_ptr<HWashSaleEngine>> engines(workers);
  RunOnWorkers(lists.size(), workers, [&](size_t worker, size_t index) {
    if (!lists[index].empty()) WashList(engines[worker], interval, &m_WashOrigins, lists[index]);
  });
}

void HGroupManager::WashList(std::unique_ptr<HWashSaleEngine>& engine, const HDateTime& interval,
                             const HWashOrigins* origins, const std::vector<HTaxGroupPair*>& pairs) {
  if (!engine) {
    engine = std::make_unique<HWashSaleEngine>();
    engine->SetWashLotInterval(interval);
  }
  engine->Clear();
  engine->SetOrigins(origins && !origins->Empty() ? origins : nullptr);
  engine->Reserve(pairs.size());
  for (HTaxGroupPair* pair : pairs) engine->AddPair(pair);
  engine->Run(true);
  // The indexes of a large symbol are let go of at once, while the other
  // symbols are still washed; a worker makes a new engine for its next.
  constexpr std::size_t kLargeSymbol = 10000;
  if (pairs.size() >= kLargeSymbol) engine.reset();
}

bool HGroupManager::RegroupSymbols(const std::set<std::string>& symbols, const std::string& upToDate) {
  bool ok = true;
  for (const std::string& symbol : symbols) {
    PrepareFIFO(symbol);
    m_WashSaleEngine.Clear();
    if (!GroupSymbol(symbol, upToDate)) {
      // Never a symbol shown without its trades as if it had none.
      ok = false;
      ++m_readFailures;
      MarkSymbolDirty(symbol);
      m_bRegroupAll = true;
    }
  }
  MarkExclusions();
  return ok;
}

void HGroupManager::PrepareFIFO(const std::string& symbol) {
  HGroupLocker* locker = HGroupLocker::Instance();
  if (HLog* log = HLog::Instance()) log->Write(1, "FUNCTION: PrepareFIFO <" + symbol + ">");
  if (symbol.empty() || !m_pFixedGroups) return;
  // A current grouping that a failure left unmade is made here, so that the
  // symbol's fixed and kept pairs are in it before it is matched.
  HTaxGroup* groups = CurrentGroups();
  groups->RemoveSymbol(symbol);
  auto fixed = m_pFixedGroups->SymbolRange(symbol);
  for (auto it = fixed.first; it != fixed.second; ++it) AddOrDelete(*groups, it->second->Clone());
  if (HTaxGroup* kept = locker ? locker->GetKeptGroups() : m_pKeptGroups) {
    auto range = kept->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it) {
      it->second->m_Id = -1;
      AddOrDelete(*groups, it->second->Clone());
    }
  }
}

bool HGroupManager::RegroupIfPending() {
  // Stored pairs read again: their symbols are regrouped too.
  const bool reloaded = ReloadChangedPairs();
  if (m_bLoadPending)
    LoadGroups();
  else if (m_bRegroupAll)
    ReloadAndRegroup();
  else if (reloaded && !m_dirtySymbols.empty())
    RegroupDirty(false);
  return !m_bLoadPending && !m_bRegroupAll;
}

void HGroupManager::ReloadAndRegroup() {
  NoteAllTouched();
  // The stored pairs of changed trades are read again first; all stored
  // groups are when their last read failed (which regroups in turn).
  ReloadChangedPairs();
  if (m_bLoadPending) {
    LoadGroups();
    return;
  }
  DBQueryResult names;
  HSymboDAO symbols;
  std::unordered_set<std::string> stored;
  // Without the list of symbols no symbol can be regrouped: the groupings
  // stay as they are and are rebuilt from the store by the next regroup.
  if (!symbols.GetSymbolNames(names)) {
    ++m_readFailures;
    m_bLoadPending = true;
    return;
  }
  for (const HRow& row : names)
    if (!row.empty()) {
      m_dirtySymbols.insert(row[0]);
      stored.insert(row[0]);
    }
  const bool storedNamesOnly = std::all_of(m_dirtySymbols.begin(), m_dirtySymbols.end(),
                                           [&](const std::string& symbol) { return stored.count(symbol) > 0; });

  HGroupLocker* locker = HGroupLocker::Instance();
  if (!m_pKeptGroups) m_pKeptGroups = locker->GetKeptGroups();
  // After a failed regroup the current grouping is empty (or incomplete) and
  // the kept grouping holds the locked pairs as they were. Otherwise the kept
  // grouping is made anew aside and takes the new pairs only once all of them
  // are made: a failure on the way leaves it whole, as it was.
  if (m_pKeptGroups && m_pGroups && !m_bRegroupAll) {
    HTaxGroup kept;
    if (HoldsLockedAuto(*m_pGroups))
      for (const auto& [symbol, pair] : *m_pGroups) {
        if (!IsLockedAuto(*pair)) continue;
        HTaxGroupPair* clone = pair->Clone();
        clone->m_Id = pair->m_LockedId;
        AddOrDelete(kept, clone);
        if (ReloadHook hook = g_reloadHook.load()) hook("kept", kept.size());
      }
    m_pKeptGroups->SwapPairs(kept);
  }
  m_WashSaleEngine.Clear();
  // From here until the regroup has run the current grouping is incomplete:
  // a failure on the way (here or in the regroup) leaves it to be rebuilt
  // whole from the fixed and kept groupings by the next regroup.
  m_bRegroupAll = true;
  // A large grouping is let go of on a thread of its own while the new one
  // is made; nothing holds its pairs any more.
  std::unique_ptr<HTaxGroup> old;
  std::optional<SideWork> letGo;
  if (m_pGroups && m_pGroups->size() >= kLetGoAside) {
    old = m_pGroups->TakePairs();
    LetGoAside(old, letGo, false);
  } else if (m_pGroups) {
    m_pGroups->Clear();
  }
  if (ReloadHook hook = g_reloadHook.load()) hook("cleared", 0);
  const std::size_t failures = m_readFailures.load();
  if (!m_dirtySymbols.empty()) RegroupDirty(storedNamesOnly);
  // A read refused on the way leaves the grouping incomplete: its rebuild
  // stays pending until a regroup reads every symbol.
  if (m_readFailures.load() == failures) m_bRegroupAll = false;
}

namespace {
// The pairs of the stored groups' rows (HGroupDAO::GetClientGroupsWithTrades),
// in their order, each handed to take, which owns it from then on, with
// whether it belongs to the kept grouping (a locked automatic pair) or to the
// fixed one. Stored gains are kept as stored.
void PairsFromStoredRows(const DBQueryResult& rows, const std::function<void(HTaxGroupPair*, bool toKept)>& take) {
  // How far into each trade the groups read so far reach: a trade's parts
  // share its stored total in group order (TradePartAmount).
  std::unordered_map<std::string, double> allocated;
  {
    constexpr std::size_t kOpenColumns = 12, kCloseColumns = kOpenColumns + HGroupDAO::kTransItemColumns;
    for (const HRow& r : rows) {
      if (r.size() < kCloseColumns + HGroupDAO::kTransItemColumns) continue;
      HTranItem* open = HGroupDAO::TransItemFromRow(r, kOpenColumns, true);
      HTranItem* close = HGroupDAO::TransItemFromRow(r, kCloseColumns, true);
      if (!open || !close) {
        delete open;
        delete close;
        continue;
      }
      const double quantity = StrToDouble(r[2]);
      const int groupType = StrToInt(r[1]);
      // The pairs of option and journal events keep the amounts they were
      // made with, by the formula over their trades' fields.
      const bool storedTotals = groupType != GroupTypeQMManagedOption && groupType != GroupTypeQMManagedCover &&
                                groupType != GroupTypeQMManagedJournalOut;
      open->m_QuantityUsed = StrToDouble(r[8]);
      close->m_QuantityUsed = quantity;
      for (HTranItem* item : {open, close}) {
        item->m_QuantityAvail = item->m_Quantity - item->m_QuantityUsed;
        const double share = item->m_Quantity != 0.0 ? item->m_QuantityUsed / item->m_Quantity : 0.0;
        item->m_Commission = item->m_FullCommission * share;
        item->m_SecFee = item->m_FullSecFee * share;
        item->m_MiscFee = item->m_FullMiscFee * share;
        item->m_FedTax = item->m_FullFedTax * share;
        item->m_ExAdjust = item->m_FullExAdjust * share;
        item->m_BasisAdj = item->m_FullBasisAdj * share;
        // TransItemFromRow leaves the trade's stored total in m_Total.
        const double stored = item->m_Total;
        const double formula = CalcTranItemAmount(item, false);
        if (storedTotals) {
          double& reached = allocated[item->m_Id];
          const double before = reached;
          reached += item->m_QuantityUsed;
          item->m_TotalDiff = TradePartAmount(item->m_ActionType, stored, CalcTranItemAmount(item, true),
                                              item->m_Quantity, before, reached, formula) -
                              formula;
        }
        item->m_Total = CalcTranItemAmount(item, false);
      }
      open->m_CEUnitPrice =
          CalcTransPrice(open->m_ActionType, quantity, open->m_Total,
                         open->m_Commission + open->m_SecFee + open->m_MiscFee + open->m_FedTax,
                         open->m_BasisAdj + open->m_ExAdjust, open->m_dFX * open->m_dMulitplyFactor);
      close->m_CEUnitPrice = close->m_UnitPrice;
      // A closing part whose share of the stored total differs from the
      // formula carries the difference in its effective price, as the
      // opening part does.
      if (close->m_TotalDiff != 0.0 && quantity > 0.0)
        close->m_CEUnitPrice =
            CalcTransPrice(close->m_ActionType, quantity, close->m_Total,
                           close->m_Commission + close->m_SecFee + close->m_MiscFee + close->m_FedTax,
                           close->m_BasisAdj + close->m_ExAdjust, close->m_dMulitplyFactor);

      auto* pair = new HTaxGroupPair(r[10]);
      pair->m_Id = StrToInt64(r[0]);
      pair->m_Quantity = quantity;
      pair->m_Commission = open->m_Commission + close->m_Commission;
      pair->m_Fees = open->m_SecFee + open->m_MiscFee + open->m_FedTax + open->m_BasisAdj + open->m_ExAdjust +
                     close->m_SecFee + close->m_MiscFee + close->m_FedTax + close->m_BasisAdj + close->m_ExAdjust;
      pair->m_Open = open;
      pair->m_Close = close;
      pair->m_Gains.m_dShort = StrToDouble(r[3]);
      pair->m_Gains.m_dLong = StrToDouble(r[4]);
      pair->m_Gains.m_dVeryLong = StrToDouble(r[5]);
      pair->m_GroupType = groupType;
      pair->m_Included = true;
      pair->m_Locked = StrToInt(r[9]);
      pair->SetMarkToMarket(Trim(r[11]) == "1");
      const bool toKept = pair->m_GroupType == GroupTypeAuto;
      if (toKept || pair->m_Locked == GroupLockStatusLocked) pair->m_LockedId = pair->m_Id;
      take(pair, toKept);
    }
  }
}
}  // namespace

bool HGroupManager::ReloadChangedPairs() {
  std::map<std::string, std::set<std::string>> changed;
  {
    std::lock_guard<std::mutex> guard(m_changedLock);
    changed.swap(m_changedTrades);
  }
  // A whole load that waits reads every stored pair anyway.
  if (changed.empty() || m_bLoadPending) return false;
  HGroupLocker* locker = HGroupLocker::Instance();
  const HTaxGroup* kept = locker ? locker->GetKeptGroups() : m_pKeptGroups;
  std::set<std::string> symbols;
  for (const auto& [transId, touched] : changed) {
    bool held = false;
    for (const HTaxGroup* groups : {static_cast<const HTaxGroup*>(m_pFixedGroups), kept})
      if (const HTaxGroupPair* pair = groups ? groups->FindByTransaction(transId) : nullptr) {
        held = true;
        symbols.insert(pair->m_Equity);
      }
    if (held) symbols.insert(touched.begin(), touched.end());
  }
  if (symbols.empty()) return false;
  LoadSymbolGroups(symbols);
  return true;
}

bool HGroupManager::LoadSymbolGroups(const std::set<std::string>& symbols) {
  HGroupLocker* locker = HGroupLocker::Instance();
  HTaxGroup* kept = locker ? locker->GetKeptGroups() : m_pKeptGroups;
  if (!m_pFixedGroups || !kept) {
    m_bLoadPending = true;
    return false;
  }
  HGroupDAO store;
  DBQueryResult rows;
  if (!store.GetClientGroupsWithTrades(rows, symbols)) {
    ++m_readFailures;
    m_bLoadPending = true;
    return false;
  }
  // A pair that joins a trade of the symbols with a trade of another shares
  // that trade's stored total with pairs that are not read here: every
  // stored pair is read again instead.
  constexpr std::size_t kOpenSymbol = 12, kCloseSymbol = kOpenSymbol + HGroupDAO::kTransItemColumns;
  for (const HRow& r : rows)
    if (r.size() > kCloseSymbol && (!symbols.count(r[kOpenSymbol]) || !symbols.count(r[kCloseSymbol]))) {
      m_bLoadPending = true;
      return false;
    }
  std::vector<std::pair<std::unique_ptr<HTaxGroupPair>, bool>> read;
  PairsFromStoredRows(rows, [&](HTaxGroupPair* pair, bool toKept) {
    std::unique_ptr<HTaxGroupPair> owned(pair);
    read.emplace_back(std::move(owned), toKept);
  });
  // Until the symbols' pairs are replaced whole, the groupings wait for a
  // whole load: a failure on the way leaves them to it.
  m_bLoadPending = true;
  std::int64_t lastId = m_pFixedGroups->GetLastId();
  for (const std::string& symbol : symbols) {
    m_pFixedGroups->RemoveSymbol(symbol);
    kept->RemoveSymbol(symbol);
  }
  for (auto& [pair, toKept] : read) {
    lastId = std::max(lastId, pair->m_Id);
    AddOrDelete(toKept ? *kept : *m_pFixedGroups, pair.release());
  }
  // Counted as a load counts the fixed grouping.
  m_pFixedGroups->SetLastId(lastId);
  m_pFixedGroups->Reindex();
  m_bLoadPending = false;
  for (const std::string& symbol : symbols) MarkSymbolDirty(symbol);
  return true;
}

bool HGroupManager::LoadGroups() {
  NoteAllTouched();
  HGroupLocker* locker = HGroupLocker::Instance();
  m_pKeptGroups = locker->GetKeptGroups();
  // Every stored pair is read anew, those of changed trades too.
  {
    std::lock_guard<std::mutex> guard(m_changedLock);
    m_changedTrades.clear();
  }
  // The stored groups are read into groupings made aside, which replace the
  // kept and the fixed grouping once all are read: a failure on the way
  // leaves the groupings as they were.
  HTaxGroup kept;
  auto fixed = std::make_unique<HTaxGroup>();

  HGroupDAO store;
  DBQueryResult rows;
  // A read that fails is no empty store: locked and fixed pairs would vanish.
  // The pairs come with both their trades in one statement: a pair whose
  // trade is gone is not among them.
  if (!store.GetClientGroupsWithTrades(rows)) {
    ++m_readFailures;
    m_bLoadPending = true;
    return false;
  }
  PairsFromStoredRows(rows, [&](HTaxGroupPair* pair, bool toKept) {
    // Every stored id read, a locked automatic pair's too: pairs numbered
    // later are numbered above them.
    if (pair->m_Id > fixed->GetLastId()) fixed->SetLastId(pair->m_Id);
    AddOrDelete(toKept ? kept : *fixed, pair);
  });
  m_bLoadPending = false;
  m_pKeptGroups->SwapPairs(kept);
  SetFixedGroups(fixed.release(), m_pKeptGroups);
  return true;
}

void HGroupManager::SetFixedGroups(HTaxGroup* fixed, HTaxGroup* kept) {
  std::unique_ptr<HTaxGroup> given(fixed != m_pFixedGroups ? fixed : nullptr);
  if (!fixed) given = std::make_unique<HTaxGroup>();
  // Until the regroup below has run, the current grouping is incomplete: a
  // failure on the way leaves it to the next regroup to rebuild whole from
  // the fixed and kept groupings, and the kept grouping stays as given.
  m_bRegroupAll = true;
  // The engine holds pointers into the current grouping only until its
  // Clear. A large grouping is let go of aside while the new one is made,
  // and what it held goes back to the system: the grouping of another
  // client, or of a history read anew, was made by the workers of an
  // earlier job, and the arenas that hold its freed memory need not be
  // those the workers of this one take theirs from (a regroup's own
  // grouping is let go of without: its workers take the memory again).
  m_WashSaleEngine.Clear();
  std::unique_ptr<HTaxGroup> old(m_pGroups);
  m_pGroups = nullptr;
  std::optional<SideWork> letGo;
  if (old && old->size() >= kLetGoAside)
    LetGoAside(old, letGo, true);
  else
    old.reset();
  if (given) {
    delete m_pFixedGroups;
    m_pFixedGroups = given.release();
  }
  m_pFixedGroups->Reindex();
  m_pGroups = new HTaxGroup(*m_pFixedGroups);
  if (kept) {
    for (const auto& [symbol, pair] : *kept) m_pGroups->Add(pair->Clone());
    // Automatic pairs get numbers above every stored group; the grouping's
    // own numbers (above every pair it holds) never go down.
    if (!kept->empty())
      m_pGroups->SetLastId(std::max(m_pGroups->GetLastId(), HGroupDAO::GetLastGroupId() + 1));
  }
  m_WashSaleEngine.Clear();
  ReloadAndRegroup();
  // The corporate actions are applied again over the new groupings, so that
  // events restored without their generated trades are applied now.
  if (CorpActionEngine* engine = CorpActionEngine::Instance()) engine->ApplyAll();
}

void HGroupManager::RemoveAccountGroups(const std::string& acctId) {
  if (!m_pFixedGroups) return;
  std::vector<std::pair<std::string, std::int64_t>> found;
  for (const auto& [symbol, pair] : *m_pFixedGroups) {
    if (pair->m_Close && pair->m_Close->m_strAcctId == acctId) found.emplace_back(symbol, pair->m_Id);
    if (pair->m_Open && pair->m_Open->m_strAcctId == acctId) found.emplace_back(symbol, pair->m_Id);
  }
  for (const auto& [symbol, id] : found) {
    HTaxGroup::iterator it = m_pFixedGroups->FindBySymbolAndId(symbol, id);
    if (it == m_pFixedGroups->end()) continue;
    m_pFixedGroups->Erase(it);
    NotifyRecordChanged(symbol);
  }
}

bool HGroupManager::ApplyLockToggles(const HDateTime& upTo, int lock, bool* failed) {
  if (failed) *failed = false;
  if (lock != 0 && lock != 1) return false;
  // A grouping that waits for its rebuild lacks pairs: it is rebuilt first.
  if (!RegroupIfPending()) {
    if (failed) *failed = true;
    return false;
  }
  if (!m_pGroups) return false;
  std::vector<std::pair<std::string, std::int64_t>> found;
  for (const auto& [symbol, pair] : *m_pGroups) {
    if (pair->m_GroupType == GroupTypeOpenOnly || pair->m_Locked == lock) continue;
    if (!pair->m_Close || HDateTime(pair->m_Close->m_TradeDate) > upTo) continue;
    found.emplace_back(symbol, pair->m_Id);
  }
  if (found.empty()) return false;

  // What the toggle changes in memory, put back when the store refuses it
  // and the stored groups cannot be read again either.
  struct PairState {
    HTaxGroupPair* pair;
    std::string symbol;
    std::int64_t id;
    int locked;
    std::int64_t lockedId;
  };
  std::vector<PairState> currentBefore, fixedBefore;
  for (const auto& [symbol, id] : found) {
    for (auto [groups, states] : {std::pair{m_pGroups, &currentBefore}, std::pair{m_pFixedGroups, &fixedBefore}}) {
      if (!groups) continue;
      auto it = groups->FindBySymbolAndId(symbol, id);
      if (it != groups->end())
        states->push_back({it->second, symbol, id, it->second->m_Locked, it->second->m_LockedId});
    }
  }
  HTaxGroup* keptGroups = HGroupLocker::Instance()->GetKeptGroups();
  std::optional<HTaxGroup> keptBefore;
  if (keptGroups) keptBefore.emplace(*keptGroups);

  // Every pair lands, or none: a failure part-way rolls the store back and
  // rebuilds the groupings from it, so no pair stays locked in memory only.
  Database* db = Database::Instance();
  bool ok = db && db->BeginTransaction();
  const bool began = ok;
  if (ok) ok = HGroupLocker::Instance()->ToggleGroups(found, lock == 1);
  if (ok) ok = db->EndTransaction(1);
  else if (began) db->EndTransaction(2);
  if (!ok) {
    if (!LoadGroups()) {
      auto restore = [](HTaxGroup* groups, const std::vector<PairState>& states) {
        if (!groups) return;
        for (const PairState& state : states) {
          state.pair->m_Id = state.id;
          const std::string idText = std::to_string(state.id);
          if (state.locked == GroupLockStatusLocked)
            groups->LockPair(state.symbol, idText);
          else
            groups->UnlockPair(state.symbol, idText);
          state.pair->m_Locked = state.locked;
          state.pair->m_LockedId = state.lockedId;
        }
      };
      restore(m_pGroups, currentBefore);
      restore(m_pFixedGroups, fixedBefore);
      if (keptGroups && keptBefore) keptGroups->SwapPairs(*keptBefore);
    }
    if (failed) *failed = true;
    return false;
  }
  std::set<std::string> symbols;
  for (const auto& entry : found) symbols.insert(entry.first);
  for (const std::string& symbol : symbols) MarkSymbolDirty(symbol);
  return true;
}

void HGroupManager::CollectWashSources(const HDateTime& from, std::set<std::int64_t>& ids) {
  if (!m_pGroups) return;
  HDateTime to = from;
  to.Add(0, 0, 30, 0, 0, 0);
  std::function<void(const HTaxGroupPair*)> follow = [&](const HTaxGroupPair* pair) {
    for (const HTaxSubGroupOpen& sub : pair->m_BasisSubGroups) {
      const HTaxGroupPair* loss = sub.m_OtherPair;
      if (!loss) continue;
      // A loss pair is followed once, so a chain that comes back ends.
      if (!ids.insert(loss->m_Id).second) continue;
      if (!loss->m_BasisSubGroups.empty()) follow(loss);
    }
  };
  for (const auto& [symbol, pair] : *m_pGroups) {
    const HDateTime date = pair->GetDate();
    if (date < from || date > to || ids.count(pair->m_Id) || pair->m_BasisSubGroups.empty()) continue;
    follow(pair);
  }
}

bool IsTransactionLocked(const std::string& transId) {
  HGroupManager* manager = GetGroupManager();
  if (manager && manager->IsRegroupAllPending()) {
    const HTaxGroup* kept = manager->GetKeptGroups();
    if (!kept) kept = HGroupLocker::Instance()->GetKeptGroups();
    for (const HTaxGroup* groups : {static_cast<const HTaxGroup*>(manager->GetFixedGroups()), kept})
      if (groups && groups->GetLockedQuantity(transId) != 0.0) return true;
    return false;
  }
  HTaxGroup* groups = manager ? manager->GetGroups() : nullptr;
  return groups && groups->GetLockedQuantity(transId) != 0.0;
}

HGroupManager* GetGroupManager() { return g_pGroupManager; }

HGroupManager* CreateGroupManager() {
  if (!g_pGroupManager) g_pGroupManager = new HGroupManager();
  return g_pGroupManager;
}

void DestroyGroupManager() {
  delete g_pGroupManager;
  g_pGroupManager = nullptr;
}
