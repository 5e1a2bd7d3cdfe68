// The corporate-action engine: installation, the queue, and the application
// of a symbol's events one transaction at a time.
#include "model/events/CorpActionEngine.h"
#include "model/events/ReapplyCulprits.h"
#include "model/events/RefusedLot.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>

#include "core/EnumTypes.h"
#include "core/HCriticalSection.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "ledgerbase/TransactionScope.h"
#include "model/events/CorpActionLocks.h"
#include "model/events/CorpActionRelink.h"
#include "model/events/CorpEventUndoGuard.h"
#include "model/events/StoreWithReapply.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionWork.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "model/transactions/TransStoreSql.h"
#include "screens/ChangeNotification.h"

namespace {

std::atomic<CorpActionEngine*> g_engine{nullptr};
// The engine that Create made, deleted by DestroyInstance.
CorpActionEngine* g_created = nullptr;

const char* const kAll = "All";

// The engine the program makes: the base with nothing to add.
class ProgramEngine : public CorpActionEngine {
 public:
  ProgramEngine() = default;
};

}  // namespace

CorpActionEngine::CorpActionEngine() = default;

CorpActionEngine::~CorpActionEngine() = default;

CorpActionEngine* CorpActionEngine::Instance() { return g_engine.load(); }

CorpActionEngine* CorpActionEngine::Install(CorpActionEngine* engine) {
  // Every transaction that queues a symbol applies it before it commits.
  InstallReapplyAtCommit(engine != nullptr);
  return g_engine.exchange(engine);
}

CorpActionEngine* CorpActionEngine::Create() {
  if (CorpActionEngine* installed = Instance()) return installed;
  g_created = new ProgramEngine();
  g_created->m_EventTable = CorpEventTable::Instance();
  Install(g_created);
  return g_created;
}

void CorpActionEngine::DestroyInstance() {
  if (!g_created) return;
  if (Instance() == g_created) Install(nullptr);
  g_created->m_EventTable = nullptr;
  delete g_created;
  g_created = nullptr;
}

// ---------------------------------------------------------------------------
// The queue

namespace {

// How deep the engine's own application runs on this thread: what it changes
// on the way is not queued again.
thread_local int t_applyingHere = 0;

// The cached events could not be read again after a unit was taken back:
// they may hold what the rollback undid, and are read again before the next
// unit (under the database lock, which every application holds).
bool g_eventsUnread = false;

// Counts the application for the engine and for this thread.
class ThreadApplyingScope {
 public:
  explicit ThreadApplyingScope(std::atomic<int>& depth) : m_depth(depth) {
    ++m_depth;
    ++t_applyingHere;
  }
  ~ThreadApplyingScope() {
    --m_depth;
    --t_applyingHere;
  }
  ThreadApplyingScope(const ThreadApplyingScope&) = delete;
  ThreadApplyingScope& operator=(const ThreadApplyingScope&) = delete;

 private:
  std::atomic<int>& m_depth;
};

// Whether events of the type are applied: Equivalent Symbols and unknown
// types never are.
bool IsAppliedType(int type) {
  switch (type) {
    case CorpEventTypeSplit:
    case CorpEventTypeRevSplit:
    case CorpEventTypeMerge:
    case CorpEventTypeSpinOff:
    case CorpEventTypeReturnCapital:
    case CorpEventTypeLiquidation:
      return true;
    default:
      return false;
  }
}

// What an action of the type is called in a notice.
std::string ActionName(int type) {
  static const char* const kNames[] = {"split", "reverse split", "merger", "spin-off", "equivalent symbols",
                                       "return of capital", "liquidation"};
  return type >= 0 && type <= CorpEventTypeLiquidation ? kNames[type] : "action";
}

// Why the cached action can never be applied as stored (see
// CorpActionWork::UnappliableReason); empty when it can.
std::string UnappliableReason(const CorpActionRecord& record) {
  CorpActionWork work;
  work.m_Type = record.m_Type;
  work.m_Date = record.m_Date;
  work.m_Multiple = record.m_Multiple;
  work.m_Divisor = record.m_Divisor;
  return work.UnappliableReason();
}

// The notice of a pending action passed over because it can never be applied
// as stored; empty for a row that is no such action (a failure instead).
std::string PassedOverNotice(const HRow& row, bool filled, const CorpActionWork& work) {
  std::string why;
  if (filled) {
    why = work.UnappliableReason();
  } else if (row.size() >= CorpActionRow::kFieldCount && StrToInt(Trim(row[CorpActionRow::kEventId])) > 0 &&
             HDateTime(ParseDateTime(Trim(row[CorpActionRow::kEventDate]))).IsZero()) {
    why = "its date is not a date of the calendar";
  }
  if (why.empty()) return {};
  const int type = filled ? work.m_Type : StrToInt(row[CorpActionRow::kEventType]);
  const std::string symbol = filled ? work.m_Symbol : row[CorpActionRow::kSymName];
  const HDateTime date = filled ? work.m_Date : HDateTime();
  return "The " + ActionName(type) + " of " + symbol + " dated " + DateToText(date) + " cannot be applied: " + why +
         ". The other corporate actions of " + symbol +
         " were applied without it. Delete it in the Corporate Actions window and enter it again as it should be.";
}

// The earlier of two queue entries ("" asks for nothing to be undone, "All"
// for everything).
std::string EarlierEntry(const std::string& a, const std::string& b) {
  if (a == kAll || b == kAll) return kAll;
  if (a.empty()) return b;
  if (b.empty()) return a;
  return HDateTime(ParseDateTime(b)) < HDateTime(ParseDateTime(a)) ? b : a;
}

// The database lock, held for a whole application when there is a database.
class DatabaseHold {
 public:
  DatabaseHold() : m_db(Database::Instance()) {
    if (m_db) m_db->GetLock().Lock();
  }
  ~DatabaseHold() {
    if (m_db) m_db->GetLock().Unlock();
  }
  DatabaseHold(const DatabaseHold&) = delete;
  DatabaseHold& operator=(const DatabaseHold&) = delete;

 private:
  Database* m_db;
};

}  // namespace

void CorpActionEngine::QueueSymbol(const std::string& symbol, const std::string& fromDate) {
  if (!Instance()) return;
  // The engine's own trades and pairs are part of the run that makes them.
  if (t_applyingHere > 0) return;
  const bool inTransaction = Database::ThreadHoldsTransaction();
  bool first = false;
  {
    std::lock_guard<std::mutex> guard(m_QueueMutex);
    if (inTransaction) {
      if (!m_InTransaction) {
        m_InTransaction = first = true;
        m_QueuedInTransaction.clear();
        m_PendingBefore = m_Pending;
        m_WaitingBefore = Waiting{m_Blocked, m_Failed};
      }
      m_QueuedInTransaction.insert(symbol);
    }
    auto found = m_Pending.find(symbol);
    std::string entry = found == m_Pending.end() ? std::string() : found->second;
    entry = EarlierEntry(entry, Trim(fromDate));
    // A refused re-apply is tried again with the next change of its symbol.
    auto blocked = m_Blocked.find(symbol);
    if (blocked != m_Blocked.end()) {
      entry = EarlierEntry(entry, blocked->second);
      m_Blocked.erase(blocked);
    }
    m_Pending[symbol] = entry;
    // A failed one with the next change of any symbol (a transaction's
    // change once it has committed).
    if (!inTransaction) {
      for (const auto& [failed, date] : m_Failed) m_Pending[failed] = EarlierEntry(m_Pending[failed], date);
      m_Failed.clear();
    }
  }
  if (first)
    if (Database* db = Database::Instance())
      db->AtOutermostEnd([this](bool committed) { EndOfQueuingTransaction(committed); });
  RequestChangeFollowUp();
}

std::set<std::string> CorpActionEngine::LastUnitsNotLanded() const {
  std::lock_guard<std::mutex> guard(m_QueueMutex);
  return m_LastNotLanded;
}

bool CorpActionEngine::HasQueuedInTransaction() const {
  std::lock_guard<std::mutex> guard(m_QueueMutex);
  return m_InTransaction && !m_QueuedInTransaction.empty();
}

void CorpActionEngine::EndOfQueuingTransaction(bool committed) {
  std::lock_guard<std::mutex> guard(m_QueueMutex);
  if (!m_InTransaction) return;
  m_InTransaction = false;
  if (committed) {
    for (const auto& [failed, date] : m_Failed) m_Pending[failed] = EarlierEntry(m_Pending[failed], date);
    m_Failed.clear();
  } else {
    // The change is gone, and so is what it queued; what other threads
    // queued meanwhile stays.
    std::map<std::string, std::string> pending = m_PendingBefore;
    for (const auto& [symbol, date] : m_Pending)
      if (!m_QueuedInTransaction.count(symbol)) pending[symbol] = EarlierEntry(pending[symbol], date);
    m_Pending.swap(pending);
    m_Blocked = m_WaitingBefore.blocked;
    m_Failed = m_WaitingBefore.failed;
    for (const std::string& symbol : m_QueuedInTransaction) m_DeletedTrades.erase(symbol);
  }
  m_QueuedInTransaction.clear();
  m_PendingBefore.clear();
  m_WaitingBefore = Waiting();
}

std::map<std::string, std::string> CorpActionEngine::GetPending() const {
  std::lock_guard<std::mutex> guard(m_QueueMutex);
  return m_Pending;
}

std::map<std::string, std::string> CorpActionEngine::GetBlocked() const {
  std::lock_guard<std::mutex> guard(m_QueueMutex);
  return m_Blocked;
}

CorpActionEngine::Waiting CorpActionEngine::GetWaiting() const {
  std::lock_guard<std::mutex> guard(m_QueueMutex);
  return Waiting{m_Blocked, m_Failed};
}

void CorpActionEngine::SetWaiting(const Waiting& waiting) {
  std::lock_guard<std::mutex> guard(m_QueueMutex);
  m_Blocked = waiting.blocked;
  m_Failed = waiting.failed;
}

void CorpActionEngine::ReloadAfterRollback() {
  DatabaseHold hold;
  // Nothing is applied on the way: the stored state is the one before.
  ThreadApplyingScope applying(m_Applying);
  CorpEventTable::Reload();
  m_EventTable = CorpEventTable::Instance();
  if (HGroupManager* manager = GetGroupManager()) manager->LoadGroups();
}

bool CorpActionEngine::HasReapplyQueued() {
  const std::map<std::string, std::string> queued = GetPending();
  CorpEventTable* table = CorpEventTable::Instance();
  if (!table) return false;
  for (const auto& [symbol, entry] : queued) {
    // A symbol's unit holds the actions of the symbols linked to it.
    std::set<CorpActionRecord*> records;
    for (const std::string& linked : LinkedSymbols(symbol)) {
      std::set<CorpActionRecord*> of;
      table->GetRecordsOfSymbol(linked, of);
      records.insert(of.begin(), of.end());
    }
    for (const CorpActionRecord* record : records) {
      if (!record || !record->m_Applied) continue;
      if (entry == kAll || (!entry.empty() && record->m_Date >= HDateTime(ParseDateTime(entry)))) return true;
    }
  }
  return false;
}

bool CorpActionEngine::NoticeHolds(const Notice& notice) const {
  // A symbol's notice tells of a re-apply that was refused or failed: once a
  // change took the symbol up again (its event deleted, or its action
  // applied since), it no longer holds.
  return notice.m_Symbol.empty() || m_Blocked.count(notice.m_Symbol) || m_Failed.count(notice.m_Symbol);
}

std::vector<std::string> CorpActionEngine::TakeNotices() {
  std::lock_guard<std::mutex> guard(m_QueueMutex);
  std::vector<std::string> out;
  for (const Notice& notice : m_Notices)
    if (NoticeHolds(notice)) out.push_back(notice.m_Text);
  m_Notices.clear();
  return out;
}

bool CorpActionEngine::HasNotices() const {
  std::lock_guard<std::mutex> guard(m_QueueMutex);
  return std::any_of(m_Notices.begin(), m_Notices.end(), [this](const Notice& n) { return NoticeHolds(n); });
}

void CorpActionEngine::AddNotice(const std::string& text, const std::string& symbol) {
  if (text.empty()) return;
  std::lock_guard<std::mutex> guard(m_QueueMutex);
  if (std::none_of(m_Notices.begin(), m_Notices.end(), [&text](const Notice& n) { return n.m_Text == text; }))
    m_Notices.push_back(Notice{text, symbol});
}

bool CorpActionEngine::IsApplyingHere() { return t_applyingHere > 0; }

bool CorpActionEngine::ApplyPending() { return ApplyQueued({}); }

bool CorpActionEngine::ApplyPendingWithChange() {
  m_ChangeTakenBack = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{m_ChangeTakenBack};
  return ApplyQueued({}, false);
}

bool CorpActionEngine::ApplyQueued(const std::set<std::string>& onlyIfChanged, bool regroup) {
  if (!Instance()) return true;
  bool ok = true;
  {
    // The database lock before the engine's own: applications of several
    // threads run one after another.
    DatabaseHold hold;
    ThreadApplyingScope applying(m_Applying);
    HSymbolCache::Instance(false);
    std::map<std::string, std::string> queued;
    {
      std::lock_guard<std::mutex> guard(m_QueueMutex);
      queued.swap(m_Pending);
    }
    if (queued.empty()) return true;
    // Symbols linked by a merger or spin-off are one unit, from the earliest
    // date any of them was queued or refused at, under the first one's name.
    // A unit keeps its grouping unchanged only when each of its queued
    // symbols may.
    std::set<std::string> quiet;
    {
      std::map<std::string, std::string> units;
      std::set<std::string> covered;
      for (const auto& [symbol, entry] : queued) {
        if (covered.count(symbol)) continue;
        std::string merged = entry;
        bool keeps = onlyIfChanged.count(symbol) > 0;
        const std::set<std::string> linked = LinkedSymbols(symbol);
        std::lock_guard<std::mutex> guard(m_QueueMutex);
        for (const std::string& member : linked) {
          covered.insert(member);
          if (member == symbol) continue;
          auto other = queued.find(member);
          if (other != queued.end()) {
            merged = EarlierEntry(merged, other->second);
            keeps = keeps && onlyIfChanged.count(member) > 0;
          }
          auto blocked = m_Blocked.find(member);
          if (blocked != m_Blocked.end()) {
            merged = EarlierEntry(merged, blocked->second);
            m_Blocked.erase(blocked);
          }
        }
        units[symbol] = merged;
        if (keeps) quiet.insert(symbol);
      }
      queued.swap(units);
    }
    std::map<std::string, std::string> failed, refused;
    std::vector<std::pair<std::string, std::string>> notices;
    try {
      for (const auto& [symbol, fromDate] : queued) {
        std::string notice;
        const UnitResult result = ApplySymbolUnit(symbol, fromDate, notice);
        switch (result) {
          case UnitResult::kApplied:
            break;
          case UnitResult::kFailed:
            ok = false;
            failed[symbol] = fromDate;
            break;
          case UnitResult::kRefused:
            ok = false;
            refused[symbol] = fromDate;
            break;
        }
        if (!notice.empty()) notices.emplace_back(symbol, notice);
        // A symbol whose unit did not land is regrouped whole: what was read
        // for its notice, or up to a failed event's date, is not its grouping.
        if (result == UnitResult::kApplied && !m_UnitChanged && quiet.count(symbol)) continue;
        if (HGroupManager* manager = GetGroupManager()) manager->MarkSymbolDirty(symbol);
      }
    } catch (...) {
      // What was not applied is tried again at the next use.
      std::lock_guard<std::mutex> guard(m_QueueMutex);
      for (const auto& [symbol, date] : queued) m_Pending[symbol] = EarlierEntry(m_Pending[symbol], date);
      throw;
    }
    std::set<std::string> notLanded;
    for (const auto* units : {&failed, &refused})
      for (const auto& [symbol, date] : *units)
        for (const std::string& member : LinkedSymbols(symbol)) notLanded.insert(member);
    {
      std::lock_guard<std::mutex> guard(m_QueueMutex);
      m_LastNotLanded.swap(notLanded);
    }
    {
      // A failed application is tried again at the next change (not at once:
      // the same failure would meet the user again); a refused one at the
      // next change of its symbol.
      std::lock_guard<std::mutex> guard(m_QueueMutex);
      for (const auto& [symbol, date] : failed) {
        auto it = m_Failed.find(symbol);
        m_Failed[symbol] = it == m_Failed.end() ? date : EarlierEntry(it->second, date);
      }
      for (const auto& [symbol, date] : refused) {
        auto it = m_Blocked.find(symbol);
        m_Blocked[symbol] = it == m_Blocked.end() ? date : EarlierEntry(it->second, date);
      }
    }
    for (const auto& [symbol, notice] : notices) AddNotice(notice, symbol);
  }
  if (!regroup) return ok;
  if (HGroupManager* manager = GetGroupManager()) manager->RegroupIfDirty();
  return ok;
}

bool CorpActionEngine::ApplyAll() {
  // Inside an application (the groupings reloaded after a rollback) the run
  // under way goes on with what it has.
  if (t_applyingHere > 0) return true;
  DatabaseHold hold;
  m_EventTable = CorpEventTable::Instance();
  if (!CorpEventTable::Reload()) return false;
  DBQueryResult symbols;
  if (!m_EventTable->SelectEventSymbols(symbols)) return false;
  if (!Instance()) return true;
  // A lost link row of a lot an action made is rebuilt from the lot's mark;
  // then an action's lock that no link explains (left by an earlier version
  // or an action deleted since) is taken off.
  // A trade whose mark names an action that cannot have made it loses the
  // mark first and stays: the user's own trade is never taken for a lot to
  // be made anew.
  std::map<int, std::vector<std::string>> unmarked;
  if (Database* db = Database::Instance())
    if (!RelinkMadeTrades(*db, &m_Untold, &unmarked) || !ClearUnexplainedActionLocks(*db, nullptr)) return false;
  // An action with a made trade whose link no trade tells is applied again
  // whole: it makes that lot anew and takes the untold trades away. Named
  // once, here.
  std::set<std::string> remake;
  struct UntoldNotice {
    std::string symbol, head, applied, notApplied;
  };
  std::vector<UntoldNotice> untoldNotices;
  std::vector<std::string> unmarkedNotices;
  if (!m_Untold.empty() || !unmarked.empty()) {
    std::vector<CorpActionRecord*> records;
    m_EventTable->GetAllRecords(records);
    // Each event of the list that is still stored, with its trades' ids in
    // words and whether they are several.
    const auto eachEvent = [&records](const auto& byEvent, const auto& tell) {
      for (const auto& [eventId, trades] : byEvent) {
        const auto record = std::find_if(records.begin(), records.end(),
                                         [&](const CorpActionRecord* r) { return r && r->m_Id == eventId; });
        if (record == records.end() || trades.empty()) continue;
        std::string ids;
        for (const std::string& id : trades) ids += (ids.empty() ? "" : ", ") + id;
        tell(**record, ids, trades.size() > 1);
      }
    };
    eachEvent(unmarked, [&](const CorpActionRecord& record, const std::string& ids, bool many) {
      unmarkedNotices.push_back(
          std::string(many ? "Trades" : "A trade") + " (Trans. ID " + ids + ") carried the mark of the " +
          ActionName(record.m_Type) + " of " + record.m_Symbol + " on " + DateToText(record.m_Date) +
          ", which cannot have made " + (many ? "them" : "it") + ": the mark was taken off and " +
          (many ? "the trades were" : "the trade was") + " kept as entered.");
    });
    eachEvent(m_Untold, [&](const CorpActionRecord& record, const std::string& ids, bool many) {
      const std::string name = ActionName(record.m_Type);
      const std::string symbol = record.m_Symbol;
      remake.insert(symbol);
      untoldNotices.push_back(
          {symbol, "The " + name + " of " + symbol + " on " + DateToText(record.m_Date) + " had lost the link" +
                       (many ? "s" : "") + " of what it made (Trans. ID " + ids +
                       ") to the lots it came from, and the trades cannot tell " + (many ? "them" : "it") +
                       " again: ",
           std::string("the ") + name + " was applied again to the lots of " + symbol + ", which makes " +
               (many ? "those lots" : "that lot") + " anew in place of " + (many ? "those trades." : "that trade."),
           std::string("the ") + name + " could not be applied again to the lots of " + symbol + ", so " +
               (many ? "those trades stay" : "that trade stays") + " as stored until it is."});
    });
  }
  // Lots held on an applied action's date that it did not adjust (entered
  // or re-dated after it was applied, by this version or an earlier one):
  // each symbol is applied again from the earliest such lot.
  std::map<std::string, std::string> mend;
  if (!FindUnadjustedLots(mend)) return false;
  // A symbol queued here only for its pending events keeps its grouping
  // when it has none; one a change queued before, or one mended, is
  // regrouped as ApplyPending regroups it.
  const std::map<std::string, std::string> queuedBefore = GetPending();
  std::set<std::string> onlyIfChanged;
  for (const HRow& row : symbols) {
    if (row.empty() || Trim(row[0]).empty()) continue;
    auto found = mend.find(row[0]);
    if (remake.count(row[0])) {
      QueueSymbol(row[0], kAll);
      continue;
    }
    if (found == mend.end() && !queuedBefore.count(row[0])) onlyIfChanged.insert(row[0]);
    QueueSymbol(row[0], found == mend.end() ? std::string() : found->second);
  }
  const bool ok = ApplyQueued(onlyIfChanged);
  // Only what was applied again is named: a refused or failed symbol has
  // its own notice.
  std::string mended;
  const std::map<std::string, std::string> blocked = GetBlocked();
  std::map<std::string, std::string> failed;
  {
    std::lock_guard<std::mutex> guard(m_QueueMutex);
    failed = m_Failed;
  }
  for (const auto& [symbol, date] : mend) {
    // A symbol's unit runs under the first of its linked symbols' names.
    const std::set<std::string> linked = LinkedSymbols(symbol);
    if (std::any_of(linked.begin(), linked.end(),
                    [&](const std::string& s) { return blocked.count(s) || failed.count(s); }))
      continue;
    mended += (mended.empty() ? "" : ", ") + symbol;
  }
  if (!mended.empty())
    AddNotice("Corporate actions were applied again to trades entered after them that were held on their dates: " +
              mended + ".");
  for (const std::string& notice : unmarkedNotices) AddNotice(notice);
  for (const UntoldNotice& notice : untoldNotices) {
    const std::set<std::string> linked = LinkedSymbols(notice.symbol);
    const bool applied = std::none_of(linked.begin(), linked.end(),
                                      [&](const std::string& s) { return blocked.count(s) || failed.count(s); });
    AddNotice(notice.head + (applied ? notice.applied : notice.notApplied));
  }
  return ok;
}

// ---------------------------------------------------------------------------
// Applying

bool CorpActionEngine::ApplySymbol(const std::string& symbol, const std::string& fromDate) {
  DatabaseHold hold;
  ThreadApplyingScope applying(m_Applying);
  std::string notice;
  const UnitResult result = ApplySymbolUnit(symbol, fromDate, notice);
  if (result != UnitResult::kApplied) {
    // The notice holds while the symbol waits for its next change.
    std::lock_guard<std::mutex> guard(m_QueueMutex);
    auto& waiting = result == UnitResult::kRefused ? m_Blocked : m_Failed;
    auto it = waiting.find(symbol);
    waiting[symbol] = it == waiting.end() ? fromDate : EarlierEntry(it->second, fromDate);
  }
  AddNotice(notice, symbol);
  return result == UnitResult::kApplied;
}

bool CorpActionEngine::ApplyPendingEvents(const std::set<std::string>& symbols, bool stopAtFailure,
                                          const std::set<int>& redo) {
  DBQueryResult rows;
  if (!m_EventTable->SelectEventsToApply(rows, symbols, redo)) return false;
  bool ok = true;
  for (const HRow& row : rows) {
    CorpActionWork work;
    const bool filled = work.Fill(row);
    // Equivalent Symbols and unknown types are never applied: they stay
    // pending without holding up the others or failing the unit.
    if (filled && !IsAppliedType(work.m_Type)) continue;
    // Nor does an action that can never be applied as stored (dated
    // 00/00/0000, a ratio of no quantities): it is passed over and named,
    // and the others are applied without it.
    const std::string passedOver = PassedOverNotice(row, filled, work);
    if (!passedOver.empty()) {
      AddNotice(passedOver);
      continue;
    }
    if (!filled) {
      ok = false;
      if (stopAtFailure) return false;
      continue;
    }
    m_UnitChanged = true;
    m_LastDate = HDateTimeToSql(work.m_Date);
    m_LastEventId = work.m_Id;
    const bool applied = ApplyEvent(work);
    if (work.m_Type == CorpEventTypeMerge || work.m_Type == CorpEventTypeSpinOff)
      if (HGroupManager* manager = GetGroupManager()) manager->MarkSymbolDirty(work.m_SymbolTo);
    if (!applied) {
      m_FailedEventId = work.m_Id;
      ok = false;
      if (stopAtFailure) return false;
    }
  }
  return ok;
}

CorpActionEngine::UnitResult CorpActionEngine::ApplySymbolUnit(const std::string& symbol,
                                                               const std::string& fromDate, std::string& notice) {
  notice.clear();
  // What the store noted of the unit's deleted trades serves its notice only.
  struct ForgetDeleted {
    CorpActionEngine& engine;
    ~ForgetDeleted() {
      std::lock_guard<std::mutex> guard(engine.m_QueueMutex);
      for (const std::string& linked : engine.m_UnitSymbols) engine.m_DeletedTrades.erase(linked);
      engine.m_DeletedTrades.erase(engine.m_Symbol);
    }
  } forgetDeleted{*this};
  m_Symbol = symbol;
  m_LastEventId = 0;
  m_UnitChanged = false;
  m_EventTable = CorpEventTable::Instance();
  if (!m_EventTable) return UnitResult::kFailed;
  if (g_eventsUnread) {
    m_UnitSymbols = {symbol};
    if (!CorpEventTable::Reload()) {
      notice = UnitNotice(0, "the stored actions");
      return UnitResult::kFailed;
    }
    g_eventsUnread = false;
    m_EventTable = CorpEventTable::Instance();
  }

  // From where the symbol's events are applied again: the date asked for,
  // and never after a pending event, so that the events always stand applied
  // in their order.
  const std::string entry = Trim(fromDate);
  // The actions of symbols linked by a merger or spin-off are held and
  // applied again together: a target's later actions adjust the lots a
  // merger makes again, and a source's earlier actions are applied before a
  // later merger brings its lots in.
  m_UnitSymbols = LinkedSymbols(symbol);
  std::set<CorpActionRecord*> records;
  for (const std::string& linked : m_UnitSymbols) {
    std::set<CorpActionRecord*> of;
    m_EventTable->GetRecordsOfSymbol(linked, of);
    records.insert(of.begin(), of.end());
  }
  auto later = [](const CorpActionRecord* a, const CorpActionRecord* b) {
    if (a->m_Date != b->m_Date) return a->m_Date > b->m_Date;
    if (a->m_SeqNum != b->m_SeqNum) return a->m_SeqNum > b->m_SeqNum;
    return a->m_Id > b->m_Id;
  };
  const CorpActionRecord* firstPending = nullptr;
  // An action that can never be applied is passed over: it moves nothing.
  for (const CorpActionRecord* record : records)
    if (record && m_UnitSymbols.count(record->m_Symbol) && !record->m_Applied && IsAppliedType(record->m_Type) &&
        UnappliableReason(*record).empty() && (!firstPending || later(firstPending, record)))
      firstPending = record;
  std::vector<const CorpActionRecord*> undo;
  for (const CorpActionRecord* record : records) {
    if (!record || !m_UnitSymbols.count(record->m_Symbol) || !record->m_Applied) continue;
    bool from = entry == kAll;
    if (!from && !entry.empty() && record->m_Date >= HDateTime(ParseDateTime(entry))) from = true;
    if (!from && firstPending && !later(firstPending, record)) from = true;
    if (from) undo.push_back(record);
  }
  std::sort(undo.begin(), undo.end(), later);

  m_Refusal.clear();
  m_RefusalRemedy.clear();
  ForgetRefusedLot();
  m_UnitFrom = entry;
  m_FailedEventId = 0;
  if (undo.empty()) {
    if (ApplyPendingEvents(m_UnitSymbols, false)) return UnitResult::kApplied;
    notice = UnitNotice(m_FailedEventId, m_Refusal);
    return UnitResult::kFailed;
  }

  Database* db = Database::Instance();
  HGroupManager* manager = GetGroupManager();
  if (!db || !manager || !manager->GetFixedGroups()) return UnitResult::kFailed;
  // Never over groupings that wait to be read again from the store (a
  // failed read after an earlier unit's rollback): they are read first.
  if (manager->IsLoadPending() && !manager->LoadGroups()) {
    notice = UnitNotice(0, "the stored pairs");
    return UnitResult::kFailed;
  }

  m_UnitChanged = true;
  std::set<int> redo;
  for (const CorpActionRecord* record : undo) redo.insert(record->m_Id);
  UnitResult result = UnitResult::kApplied;
  int stoppedAt = 0;
  // The rollback restores the stored events and pairs; the cache and the
  // groupings follow them again. A read that fails leaves the groupings to
  // be read again (their load stays pending) and the cached events too: the
  // next unit reads them first. It is told.
  bool restored = true;
  auto restore = [&] {
    if (!CorpEventTable::Reload()) {
      restored = false;
      g_eventsUnread = true;
    }
    m_EventTable = CorpEventTable::Instance();
    if (!manager->LoadGroups()) restored = false;
  };
  // The held trades are hidden from this thread's matching for the unit.
  struct Holding {
    CorpActionEngine& engine;
    ~Holding() {
      HGroupManager::SetHiddenTrades(nullptr);
      engine.ReleaseHeld();
    }
  };
  try {
    TransactionScope unit(db);
    if (!unit.IsOpen()) return UnitResult::kFailed;
    {
      Holding holding{*this};
      HGroupManager::SetHiddenTrades(&m_Hidden);
      // The latest first; each keeps what it made stored, aside.
      for (const CorpActionRecord* record : undo) {
        if (!HoldEvent(record->m_Id)) {
          result = UnitResult::kFailed;
          stoppedAt = record->m_Id;
          break;
        }
      }
      if (result == UnitResult::kApplied && !ApplyPendingEvents(m_UnitSymbols, true, redo)) {
        result = UnitResult::kFailed;
        stoppedAt = m_FailedEventId;
      }
      if (result != UnitResult::kApplied && !m_Refusal.empty()) result = UnitResult::kRefused;
    }
    // The locks follow the links the unit leaves: an origin a re-applied
    // action no longer closes loses the action's lock, one it closes has it.
    if (result == UnitResult::kApplied && !MendActionLocks(*db, m_UnitSymbols)) {
      result = UnitResult::kFailed;
      stoppedAt = undo.back()->m_Id;
    }
    // Never an earlier event applied again while a later one stays as it
    // was: whatever failed, the whole unit goes back.
    if (result == UnitResult::kApplied && !CommitUnit(unit)) {
      // Nothing of the unit landed: told as a failure of its earliest event.
      result = UnitResult::kFailed;
      stoppedAt = undo.back()->m_Id;
    }
    if (result != UnitResult::kApplied) {
      unit.Rollback();
      restore();
      notice = UnitNotice(stoppedAt, m_Refusal);
      if (!restored)
        notice += std::string(notice.empty() ? "" : " ") + "The corporate actions and pairs of " + m_Symbol +
                  " could not be read again after the change was taken back: they are read again before the next "
                  "change is applied, and until then the gains and losses shown may not match what is stored.";
    }
  } catch (...) {
    restore();
    throw;
  }
  return result;
}

bool CorpActionEngine::CommitUnit(TransactionScope& unit) { return unit.Commit(); }

namespace {

// A trade of a change as a notice names it: "20 IBM sold on 03/01/2012".
std::string ChangedTradeText(const std::string& symbol, int action, double quantity, const HDateTime& traded) {
  const char* verb = action == TransActionBuy ? " bought" : action == TransActionSale ? " sold" : "";
  return FormatNumber(quantity, false, 6, true) + " " + symbol + verb + " on " + DateToText(traded);
}

}  // namespace

void CorpActionEngine::NoteDeletedTrade(const std::string& symbol, const std::string& id, int action,
                                        double quantity, const std::string& storedTime) {
  HDateTime traded(ParseSqlDateTime(Trim(storedTime)));
  traded.UtcToLocal();
  std::lock_guard<std::mutex> guard(m_QueueMutex);
  auto& trades = m_DeletedTrades[symbol];
  if (trades.size() < 6) trades.emplace_back(ChangedTradeText(symbol, action, quantity, traded), Trim(id));
}

std::string CorpActionEngine::ChangedTradesText() {
  // A deletion is named by what the store noted of the trades it deleted.
  std::vector<std::pair<std::string, std::string>> deleted;
  {
    std::lock_guard<std::mutex> guard(m_QueueMutex);
    for (const std::string& symbol : m_UnitSymbols.empty() ? std::set<std::string>{m_Symbol} : m_UnitSymbols) {
      auto found = m_DeletedTrades.find(symbol);
      if (found != m_DeletedTrades.end()) deleted.insert(deleted.end(), found->second.begin(), found->second.end());
    }
  }
  if (!deleted.empty()) {
    std::string trades;
    int listed = 0;
    for (const auto& [text, id] : deleted) {
      if (++listed > 5) break;
      trades += (trades.empty() ? "" : ", ") + text + (m_ChangeTakenBack ? std::string() : " (Trans. ID " + id + ")");
    }
    return " The change that met it: " + trades + (m_ChangeTakenBack ? "." : ", deleted.");
  }
  // A change taken back because it would alter a lot another event holds:
  // the lot it takes from is named (its own trades are not stored, and the
  // day's stored trades need not be the ones that met the refusal).
  if (m_ChangeTakenBack) {
    const std::string lot = RefusedLotText();
    if (!lot.empty()) return " The change that met it: a trade that takes from " + lot + ".";
  }
  // The change is queued from the trade date of the trade it stored: the
  // user's trades of the symbol on that day (not those an action made).
  const std::string entry = Trim(m_UnitFrom);
  Database* db = Database::Instance();
  if (!db || entry.empty() || entry == kAll) return {};
  const HDateTime from(ParseDateTime(entry));
  if (from.IsZero()) return {};
  const std::string day = HDateTimeToSql(HDateTime(from.GetYear(), from.GetMonth(), from.GetDay()));
  DBQueryResult rows;
  // Stored in UTC: a day either side, then the local day.
  if (!db->Select("select t.trans_id, t.trans_action, round(t.trans_qty / 1000000, 6), cast(t.trans_dttrade as "
                  "char) from trans_table t where t.sym_name = " + SqlText(m_Symbol) +
                      " and t.trans_dttrade >= date_sub(" + SqlText(day) + ", interval 1 day) and t.trans_dttrade < "
                      "date_add(" + SqlText(day) + ", interval 2 day) and not exists (select 1 from "
                      "ca_trans_table c where c.open_trans_id = t.trans_id or c.close_trans_id = t.trans_id) order "
                      "by t.trans_id",
                  rows, false, false, false))
    return {};
  std::string trades;
  int listed = 0;
  for (const HRow& row : rows) {
    if (row.size() < 4) continue;
    HDateTime traded(ParseSqlDateTime(Trim(row[3])));
    traded.UtcToLocal();
    if (traded.GetYear() != from.GetYear() || traded.GetMonth() != from.GetMonth() ||
        traded.GetDay() != from.GetDay())
      continue;
    if (++listed > 5) break;
    // A change taken back leaves no trade to name by its id.
    trades += std::string(trades.empty() ? "" : ", ") +
              ChangedTradeText(m_Symbol, StrToInt(row[1]), StrToDouble(row[2]), traded) +
              (m_ChangeTakenBack ? std::string() : " (Trans. ID " + Trim(row[0]) + ")");
  }
  if (trades.empty()) return {};
  return " The change that met it: " + trades + ".";
}

std::string CorpActionEngine::UnitNotice(int eventId, const std::string& refusal) {
  if (eventId <= 0) {
    // No action was reached: what the unit reads first (the list of its
    // actions, unless said) could not be read.
    std::string symbols;
    for (const std::string& symbol : m_UnitSymbols.empty() ? std::set<std::string>{m_Symbol} : m_UnitSymbols)
      symbols += (symbols.empty() ? "" : ", ") + symbol;
    const std::string unread = refusal.empty() ? "their list" : refusal;
    return "The corporate actions of " + symbols + " were not applied again to the changed trades of " + m_Symbol +
           ": " + unread + " could not be read from the database, and nothing of the re-apply was kept. Those "
           "trades stay as stored, without the actions. It is tried again at the next change.";
  }
  std::string why = Trim(refusal);
  std::replace(why.begin(), why.end(), '\n', ' ');
  if (!why.empty() && m_ChangeTakenBack) {
    // The change goes back with the refusal: the way out is to make it again
    // once what refused it is gone.
    std::string remedy = m_RefusalRemedy.empty() ? "Delete that event" : m_RefusalRemedy;
    const std::string::size_type then = remedy.find(", then change a trade of ");
    if (then != std::string::npos) remedy.erase(then);
    if (!remedy.empty() && remedy.back() == '.') remedy.pop_back();
    return RefusalNotice(eventId, why) + ChangedTradesText() + " " + remedy + ", then make the change again.";
  }
  if (!why.empty())
    return RefusalNotice(eventId, why) + ChangedTradesText() + " " +
           (m_RefusalRemedy.empty()
                ? "Delete that event, then change a trade of " + m_Symbol + " to apply the action again."
                : m_RefusalRemedy);
  if (m_ChangeTakenBack)
    return RefusalNotice(eventId, "the database refused a step of it.") + ChangedTradesText();
  return RefusalNotice(eventId, "the database refused a step of the change, and nothing of it was kept.") +
         " It is tried again at the next change.";
}

std::string CorpActionEngine::RefusalNotice(int eventId, const std::string& why) {
  const CorpActionRecord* record = UnitRecord(eventId);
  // The action's own symbol: in a unit of linked symbols it may be another
  // than the one whose trades changed.
  const std::string symbol = record ? record->m_Symbol : m_Symbol;
  const std::string name = record ? ActionName(record->m_Type) : "action";
  const std::string date = record ? DateToText(record->m_Date) : std::string();
  std::string text = "The " + name + " of " + symbol + (date.empty() ? "" : " on " + date) +
                     (m_ChangeTakenBack ? " could not be applied again to the change of "
                                        : " was not applied again to the changed trades of ") +
                     m_Symbol;
  if (m_ChangeTakenBack) {
    // Nothing of the change stays: no trade is left without the action.
    if (HGroupManager* manager = GetGroupManager()) manager->MarkSymbolDirty(symbol);
    return text + ": " + why;
  }
  // The lots held on the event's date that it has not adjusted: open then,
  // and not reopened by it.
  if (record) {
    std::vector<HTaxGroupPair*> lots;
    DBQueryResult reopened;
    std::set<std::string> own;
    // The lots it and the symbol's later actions made (a later merger or
    // spin-off into the symbol among them, whose lots keep their trade
    // dates): held on its date by trade date, but none it missed.
    std::string made = std::to_string(eventId);
    std::set<CorpActionRecord*> records;
    if (m_EventTable) m_EventTable->GetRecordsOfSymbol(symbol, records);
    for (const CorpActionRecord* r : records)
      if (r && r->m_Id != eventId && (r->m_Symbol == symbol || r->m_SymbolTo == symbol) &&
          (r->m_Date > record->m_Date || (r->m_Date == record->m_Date && r->m_SeqNum > record->m_SeqNum)))
        made += "," + std::to_string(r->m_Id);
    if (Database* db = Database::Instance())
      if (db->Select("select open_trans_id from ca_trans_table where event_id IN (" + made + ")", reopened, false,
                     false, false))
        for (const HRow& row : reopened)
          if (!row.empty()) own.insert(Trim(row[0]));
    std::string trades;
    int listed = 0, more = 0;
    if (CollectOpenLots(symbol, record->m_Date, lots)) {
      for (const HTaxGroupPair* lot : lots) {
        if (!lot->m_Open || own.count(lot->m_Open->m_Id)) continue;
        if (listed == 10) {
          ++more;
          continue;
        }
        ++listed;
        trades += std::string(trades.empty() ? "" : ", ") +
                  FormatNumber(lot->m_Quantity, false, 6, true) + " " + symbol + " of " +
                  DateToText(HDateTime(lot->m_Open->m_TradeDate)) + " (Trans. ID " + lot->m_Open->m_Id + ")";
      }
    }
    if (more > 0) trades += " and " + std::to_string(more) + " more";
    if (!trades.empty()) text += " (" + trades + ")";
  }
  text += ": " + why + " Those trades stay as stored, without the action.";
  // The listing regrouped the symbol up to the event's date: it is
  // regrouped whole before it is shown again.
  if (HGroupManager* manager = GetGroupManager()) manager->MarkSymbolDirty(symbol);
  return text;
}

std::set<std::string> CorpActionEngine::LinkedSymbols(const std::string& symbol) {
  std::set<std::string> linked{symbol};
  CorpEventTable* table = CorpEventTable::Instance();
  if (!table) return linked;
  std::vector<std::string> walk{symbol};
  while (!walk.empty()) {
    const std::string at = walk.back();
    walk.pop_back();
    std::set<CorpActionRecord*> records;
    table->GetRecordsOfSymbol(at, records);
    for (const CorpActionRecord* record : records) {
      if (!record || (record->m_Type != CorpEventTypeMerge && record->m_Type != CorpEventTypeSpinOff)) continue;
      for (const std::string* other : {&record->m_Symbol, &record->m_SymbolTo})
        if (!other->empty() && linked.insert(*other).second) walk.push_back(*other);
    }
  }
  return linked;
}

const CorpActionRecord* CorpActionEngine::UnitRecord(int eventId) {
  if (!m_EventTable) return nullptr;
  std::set<std::string> symbols = m_UnitSymbols;
  symbols.insert(m_Symbol);
  for (const std::string& symbol : symbols) {
    std::set<CorpActionRecord*> records;
    m_EventTable->GetRecordsOfSymbol(symbol, records);
    for (const CorpActionRecord* record : records)
      if (record && record->m_Id == eventId) return record;
  }
  return nullptr;
}

bool CorpActionEngine::ApplyEvent(CorpActionWork& work) {
  HGroupManager* manager = GetGroupManager();
  // Without the groupings no lot is known: the event waits rather than being
  // marked applied with nothing generated.
  if (!manager || !IsAppliedType(work.m_Type)) return false;

  // Matching must respect the stored pairs: without them the groups are not
  // loaded yet.
  if (!manager->GetFixedGroups()) return false;

  m_AddedFixed.clear();
  m_Touched = {work.m_Symbol, work.m_SymbolTo};
  ClearEventState();
  Database* db = Database::Instance();
  if (!db) return false;
  // Inside the caller's transaction the event is a nested level of it; the
  // scope ends it on every path.
  TransactionScope transaction(db);
  if (!transaction.IsOpen()) return false;

  // Applied again over what it made before, when the unit holds it.
  auto held = m_Held.find(work.m_Id);
  m_Redo = held == m_Held.end() ? nullptr : &held->second;
  m_RedoOrigin.clear();
  m_RedoLot = HeldLot();
  m_RedoLeft.clear();

  bool ok = false;
  std::exception_ptr thrown;
  try {
    std::vector<HTaxGroupPair*> lots;
    // A symbol whose trades could not be read has no known lots: the event
    // waits, never applied over none.
    // The rows the generated trades copy are read before any lot is closed.
    if (CollectOpenLots(work.m_Symbol, work.m_Date, lots) && ReadSourceRows(lots)) {
      switch (work.m_Type) {
        case CorpEventTypeSplit:
        case CorpEventTypeRevSplit:
        case CorpEventTypeMerge:
          ok = ApplySplitOrMerge(work, lots);
          break;
        case CorpEventTypeSpinOff:
          ok = ApplySpinOff(work, lots);
          break;
        case CorpEventTypeReturnCapital:
          ok = ApplyReturnOfCapital(work, lots);
          break;
        case CorpEventTypeLiquidation:
          ok = ApplyLiquidation(work, lots);
          break;
        default:
          break;
      }
    }
    // What it made before and no longer makes goes; the locks and links the
    // lots left, then the mark, join this transaction.
    if (ok) ok = DropUnmade(work.m_Id);
    if (ok) ok = FlushDeferred();
    if (ok) ok = m_EventTable->SetApplied(std::to_string(work.m_Id), true);
  } catch (...) {
    ok = false;
    thrown = std::current_exception();
  }
  if (ok) {
    if (!transaction.Commit()) {
      ok = false;
      // The cache took the mark already.
      CorpEventTable::Reload();
    }
  } else {
    transaction.Rollback();
  }
  if (!ok) {
    // The stored pairs are gone with the rollback: they leave the fixed
    // grouping, and the symbols are rebuilt at the next regrouping.
    if (HTaxGroup* fixed = manager->GetFixedGroups()) {
      for (const auto& [symbol, added] : m_AddedFixed) {
        auto range = fixed->SymbolRange(symbol);
        for (auto it = range.first; it != range.second; ++it) {
          if (it->second != added) continue;
          fixed->Erase(it);
          break;
        }
      }
    }
    for (const std::string& symbol : m_Touched)
      if (!symbol.empty()) manager->MarkSymbolDirty(symbol);
  }
  m_AddedFixed.clear();
  m_Touched.clear();
  ClearEventState();
  m_Redo = nullptr;
  if (thrown) std::rethrow_exception(thrown);
  return ok;
}

bool CorpActionEngine::CollectOpenLots(const std::string& symbol, const HDateTime& date,
                                       std::vector<HTaxGroupPair*>& lots) {
  lots.clear();
  HGroupManager* manager = GetGroupManager();
  if (!manager) return false;
  if (!manager->RegroupSymbols({symbol}, DateTimeToString(date))) return false;
  HTaxGroup* groups = manager->GetGroups();
  if (!groups) return true;
  auto range = groups->SymbolRange(symbol);
  // A probe of a change learns which trades closed which lots up to the day.
  if (ReapplyCulprits* probe = ReapplyCulprits::Current())
    for (auto it = range.first; it != range.second; ++it)
      if (const HTaxGroupPair* pair = it->second)
        if (pair->m_Open && pair->m_Close && HDateTime(pair->m_Close->m_TradeDate) <= date)
          probe->NoteClose(pair->m_Open->m_Id, pair->m_Close->m_Id);
  for (auto it = range.first; it != range.second; ++it) {
    HTaxGroupPair* pair = it->second;
    if (!pair || !pair->m_Open) continue;
    const HTranItem* open = pair->m_Open;
    if (open->m_SymType == SecurityTypeCash || pair->m_Locked == GroupLockStatusLocked) continue;
    if (open->m_strEquity != symbol) continue;
    const bool openOnly = pair->m_GroupType == GroupTypeOpenOnly;
    const bool closedAfter = pair->m_GroupType == GroupTypeAuto && pair->m_Close &&
                             HDateTime(pair->m_Close->m_TradeDate) > date;
    if (!openOnly && !closedAfter) continue;
    if (HDateTime(open->m_TradeDate) > date) continue;
    lots.push_back(pair);
  }
  return true;
}

namespace {

// The lots an applied action closed whose stored trade no longer fits what
// the action did with it: a lot whose closing trades hold more than it does
// (its quantity was lowered after the action closed it), or one that lost
// the action's lock. A change stored without its re-apply leaves such a lot
// (an older version's sheet stored the change before the re-apply, which a
// refusal then left undone). Each action's symbol, and the lot's own, is
// queued from the lot's date: its re-apply, or its refusal, comes again at
// every start until the two agree. False when the select fails.
bool FindOriginsChangedUnderAnAction(Database& db, std::map<std::string, std::string>& mend) {
  // The lots and their closing trades, through the action's own pairs (the
  // closing trade of each is one the action made): each lot once an action,
  // read from the link rows, and, in a second read, what its pairs with each
  // action's closing trades hold, summed in one pass over those pairs. Both
  // grow with the links and pairs, never with a lot's pairs times the
  // actions that closed it.
  const std::string lotsSql =
      "select straight_join l.event_id, l.orig_trans_id, x.sym_name, o.sym_name, cast(o.trans_dttrade as char), "
      "IFNULL(o.lock_id, 0) <> " +
      std::to_string(TransLockStatusCA) +
      ", cast(o.trans_qty as char) from (select distinct c.event_id, c.orig_trans_id from ca_trans_table c where "
      "c.orig_trans_id IS NOT NULL and (c.open_trans_id IS NULL or c.open_trans_id <> c.close_trans_id)) l, "
      "corp_event_table x, trans_table o where x.event_id = l.event_id and x.ca_applied = 1 and o.trans_id = "
      "l.orig_trans_id";
  const std::string closedSql =
      "select straight_join k.event_id, g.trans_id_open, cast(sum(g.grp_qty) as char) from (select distinct "
      "event_id, close_trans_id from ca_trans_table) k, grp_table g force index (grp_index2) where "
      "g.trans_id_close = k.close_trans_id group by k.event_id, g.trans_id_open";
  DBQueryResult lots, closed;
  if (!db.Select(lotsSql, lots, false, false, false) || !db.Select(closedSql, closed, false, false, false))
    return false;
  std::map<std::pair<std::string, std::string>, long double> closedBy;
  for (const HRow& row : closed)
    if (row.size() >= 3) closedBy[{Trim(row[0]), Trim(row[1])}] = std::strtold(Trim(row[2]).c_str(), nullptr);
  for (const HRow& lot : lots) {
    if (lot.size() < 7) continue;
    const bool lostLock = Trim(lot[5]) == "1";
    const auto sum = closedBy.find({Trim(lot[0]), Trim(lot[1])});
    const bool overClosed = sum != closedBy.end() && std::strtold(Trim(lot[6]).c_str(), nullptr) < sum->second;
    if (!lostLock && !overClosed) continue;
    HDateTime traded(ParseSqlDateTime(Trim(lot[4])));
    traded.UtcToLocal();
    // The action's symbol and the lot's own.
    for (size_t column : {2, 3}) {
      const std::string symbol = Trim(lot[column]);
      if (symbol.empty()) continue;
      auto [entry, added] = mend.emplace(symbol, DateTimeToString(traded));
      if (!added && traded < HDateTime(ParseDateTime(entry->second))) entry->second = DateTimeToString(traded);
    }
  }
  return true;
}

}  // namespace

bool CorpActionEngine::FindUnadjustedLots(std::map<std::string, std::string>& mend) {
  mend.clear();
  HGroupManager* manager = GetGroupManager();
  Database* db = Database::Instance();
  if (!manager || !db || !m_EventTable) return true;
  // Only a whole grouping tells which lots were held; without one the next
  // start looks again.
  manager->RegroupIfDirty();
  HTaxGroup* groups = manager->GetGroups();
  if (!groups || manager->IsLoadPending() || manager->IsRegroupAllPending()) return true;
  std::vector<const CorpActionRecord*> applied;
  std::unordered_map<std::string, HDateTime> eventDates;
  {
    std::vector<CorpActionRecord*> all;
    m_EventTable->GetAllRecords(all);
    for (const CorpActionRecord* record : all) {
      if (!record) continue;
      eventDates.emplace(std::to_string(record->m_Id), record->m_Date);
      if (record->m_Applied && IsAppliedType(record->m_Type)) applied.push_back(record);
    }
  }
  if (applied.empty()) return true;
  if (!FindOriginsChangedUnderAnAction(*db, mend)) return false;
  // Each generated trade with the date of the earliest event that made it:
  // a lot made by the action itself, or by a later one, is no lot it missed.
  DBQueryResult links;
  if (!db->Select("select open_trans_id, close_trans_id, event_id from ca_trans_table", links, false, false, false))
    return false;
  std::unordered_map<std::string, HDateTime> madeOn;
  auto madeBy = [&](const std::string& id, const std::string& eventId) {
    auto event = eventDates.find(eventId);
    if (id.empty() || event == eventDates.end()) return;
    auto [it, added] = madeOn.emplace(id, event->second);
    if (!added && event->second < it->second) it->second = event->second;
  };
  for (const HRow& row : links)
    if (row.size() >= 3)
      for (int column : {0, 1}) madeBy(Trim(row[column]), Trim(row[2]));
  // A trade keeps the mark of the action that made it where its link row is
  // lost: still a lot made, never one the action missed. Read through the
  // mark's index: the made trades alone, not every trade of the home.
  if (!db->SelectEach(
          "select trans_id, trans_made_by from trans_table force index (trans_index6) where trans_made_by IS NOT "
          "NULL",
          [&](const HRow& row) {
            if (row.size() >= 2) madeBy(Trim(row[0]), Trim(row[1]));
          },
          false, false, false))
    return false;
  // The lots each applied action closed, by its symbol: a sale of the same
  // account dated before the action and after the lot was opened that was
  // left unmatched would have taken shares of that lot (the action's pair
  // holds the lot it should take).
  struct ClosedLot {
    std::string m_Account;
    HDateTime m_Opened;
    HDateTime m_Action;
    int m_OpenAction = -1;
    int m_SymType = 0;
  };
  std::unordered_map<std::string, int> closedBy;
  for (const HRow& row : links)
    if (row.size() >= 3 && !Trim(row[1]).empty()) closedBy.emplace(Trim(row[1]), StrToInt(row[2]));
  std::map<std::string, std::vector<ClosedLot>> closedLots;
  auto mendFrom = [&mend](const std::string& symbol, const HDateTime& date) {
    auto [entry, added] = mend.emplace(symbol, DateTimeToString(date));
    if (!added && date < HDateTime(ParseDateTime(entry->second))) entry->second = DateTimeToString(date);
  };
  // The lots each action did not adjust, held across its date: the quantity
  // held then and when the lot was bought.
  struct HeldAcross {
    double m_Quantity = 0.0;
    HDateTime m_Bought;
  };
  std::map<std::pair<const CorpActionRecord*, std::string>, HeldAcross> missed;
  for (const CorpActionRecord* record : applied) {
    const std::string& symbol = record->m_Symbol;
    auto range = groups->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it) {
      const HTaxGroupPair* pair = it->second;
      if (pair && pair->m_Open && pair->m_Close && pair->m_Open->m_strEquity == symbol) {
        auto by = closedBy.find(pair->m_Close->m_Id);
        if (by != closedBy.end() && by->second == record->m_Id)
          closedLots[symbol].push_back(ClosedLot{pair->m_Open->m_strAcctId, HDateTime(pair->m_Open->m_TradeDate),
                                                 record->m_Date, pair->m_Open->m_ActionType,
                                                 pair->m_Open->m_SymType});
      }
      if (!pair || !pair->m_Open || pair->m_Locked == GroupLockStatusLocked) continue;
      const HTranItem* open = pair->m_Open;
      if (open->m_SymType == SecurityTypeCash || open->m_strEquity != symbol) continue;
      // A sale before an action that took shares of a lot the action made:
      // the lots the action adjusted are not those held on its date.
      if (pair->m_GroupType == GroupTypeAuto && pair->m_Close) {
        auto made = madeOn.find(open->m_Id);
        const HDateTime sold(pair->m_Close->m_TradeDate);
        if (made != madeOn.end() && sold < made->second) {
          auto [entry, added] = mend.emplace(symbol, DateTimeToString(sold));
          if (!added && sold < HDateTime(ParseDateTime(entry->second))) entry->second = DateTimeToString(sold);
        }
      }
      const bool heldAcross = pair->m_GroupType == GroupTypeOpenOnly ||
                              (pair->m_GroupType == GroupTypeAuto && pair->m_Close &&
                               HDateTime(pair->m_Close->m_TradeDate) > record->m_Date);
      const HDateTime bought(open->m_TradeDate);
      // (A return of capital leaves shorts as they are: no lot it missed.)
      if (!heldAcross || bought > record->m_Date ||
          (record->m_Type == CorpEventTypeReturnCapital && pair->IsShort()))
        continue;
      auto made = madeOn.find(open->m_Id);
      if (made != madeOn.end() && !(made->second < record->m_Date)) continue;
      HeldAcross& lot = missed[{record, open->m_Id}];
      lot.m_Quantity += pair->m_Quantity;
      lot.m_Bought = bought;
    }
  }
  // A lot the action left as it was on purpose is no lot it missed.
  for (const auto& [key, lot] : missed)
    if (!ActionLeavesLotAsItWas(*key.first, RoundTo(lot.m_Quantity, 6))) mendFrom(key.first->m_Symbol, lot.m_Bought);
  if (closedLots.empty()) return true;
  // Whether a sale of the account on the date, closing with the action,
  // would take shares of a lot an action closed after it.
  auto takesClosedLot = [](const std::vector<ClosedLot>& lots, const std::string& account, const HDateTime& sold,
                           int action) {
    for (const ClosedLot& lot : lots) {
      if (lot.m_Account != account || lot.m_Opened > sold || !(sold < lot.m_Action)) continue;
      std::set<int> pairing;
      if (GetPairingActions(lot.m_OpenAction, lot.m_SymType, pairing) && pairing.count(action)) return true;
    }
    return false;
  };
  // The user's closing trades of those symbols (the actions' own closing
  // trades carry their lock) with what the grouping left of them unmatched.
  std::string symbols;
  for (const auto& [symbol, lots] : closedLots) symbols += (symbols.empty() ? "" : ", ") + SqlText(symbol);
  DBQueryResult sales;
  if (!db->Select("select trans_id, sym_name, acct_id, trans_action, cast(trans_dttrade as char), "
                  "round(trans_qty / 1000000, 6) from trans_table where sym_name IN (" + symbols + ") and trans_pos = " +
                      std::to_string(TransPosClose) + " and (lock_id IS NULL or lock_id <> " +
                      std::to_string(TransLockStatusCA) + ")" + transsql::DupFilter(""),
                  sales, false, false, false))
    return false;
  for (const HRow& row : sales) {
    if (row.size() < 6) continue;
    const std::string id = Trim(row[0]);
    if (RoundTo(StrToDouble(row[5]) - groups->GetGroupedQuantity(id), 6) <= 0.0) continue;
    auto lots = closedLots.find(Trim(row[1]));
    if (lots == closedLots.end()) continue;
    HDateTime sold(ParseSqlDateTime(Trim(row[4])));
    sold.UtcToLocal();
    if (takesClosedLot(lots->second, Trim(row[2]), sold, StrToInt(row[3])))
      mendFrom(lots->first, sold);
  }
  return true;
}
