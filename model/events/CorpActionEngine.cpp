// The corporate-action engine: installation, the queue, and the application
// of a symbol's events one transaction at a time.
#include "model/events/CorpActionEngine.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "core/EnumTypes.h"
#include "core/HCriticalSection.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionWork.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransRecord.h"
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

// Counts an application in progress for as long as it lives.
class ApplyingScope {
 public:
  explicit ApplyingScope(int& depth) : m_depth(depth) { ++m_depth; }
  ~ApplyingScope() { --m_depth; }
  ApplyingScope(const ApplyingScope&) = delete;
  ApplyingScope& operator=(const ApplyingScope&) = delete;

 private:
  int& m_depth;
};

}  // namespace

CorpActionEngine::CorpActionEngine() = default;

CorpActionEngine::~CorpActionEngine() = default;

CorpActionEngine* CorpActionEngine::Instance() { return g_engine.load(); }

CorpActionEngine* CorpActionEngine::Install(CorpActionEngine* engine) { return g_engine.exchange(engine); }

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

void CorpActionEngine::QueueSymbol(const std::string& symbol, const std::string& fromDate) {
  if (!Instance()) return;
  std::string& entry = m_Pending[symbol];
  const std::string date = Trim(fromDate);
  if (!date.empty() && entry != kAll) {
    if (date == kAll || entry.empty())
      entry = date;
    else if (HDateTime(ParseDateTime(date)) < HDateTime(ParseDateTime(entry)))
      entry = date;
  }
  RequestChangeFollowUp();
}

bool CorpActionEngine::ApplyPending() {
  if (!Instance()) return true;
  ApplyingScope applying(m_Applying);
  HSymbolCache::Instance(false);
  if (m_Pending.empty()) return true;
  // Applying queues the symbols it changes again; those entries are dropped
  // with the rest when the run ends.
  const std::map<std::string, std::string> queued = m_Pending;
  bool ok = true;
  for (const auto& [symbol, fromDate] : queued) {
    if (!ApplySymbol(symbol, fromDate)) ok = false;
    if (HGroupManager* manager = GetGroupManager()) manager->MarkSymbolDirty(symbol);
  }
  if (HGroupManager* manager = GetGroupManager()) manager->RegroupIfDirty();
  m_Pending.clear();
  return ok;
}

bool CorpActionEngine::ApplyAll() {
  ApplyingScope applying(m_Applying);
  m_EventTable = CorpEventTable::Instance();
  if (!CorpEventTable::Reload()) return false;
  DBQueryResult symbols;
  if (!m_EventTable->SelectEventSymbols(symbols)) return false;
  if (!Instance()) return true;
  for (const HRow& row : symbols)
    if (!row.empty() && !Trim(row[0]).empty()) QueueSymbol(row[0], kAll);
  return ApplyPending();
}

// ---------------------------------------------------------------------------
// Applying

bool CorpActionEngine::ApplySymbol(const std::string& symbol, const std::string& fromDate) {
  ApplyingScope applying(m_Applying);
  m_Symbol = symbol;
  m_LastEventId = 0;
  m_EventTable = CorpEventTable::Instance();
  bool ok = true;

  if (Trim(fromDate) != kAll) {
    // The applied events from the date on are undone, the latest first, so
    // that each undo finds its own pairs.
    const HDateTime from(ParseDateTime(Trim(fromDate)));
    std::set<CorpActionRecord*> records;
    m_EventTable->GetRecordsOfSymbol(symbol, records);
    std::vector<std::pair<HDateTime, int>> applied;
    for (const CorpActionRecord* record : records)
      if (record && record->m_Applied && record->m_Date >= from) applied.emplace_back(record->m_Date, record->m_Id);
    std::sort(applied.begin(), applied.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first > b.first : a.second > b.second;
    });
    for (const auto& entry : applied) m_EventTable->SetApplied(std::to_string(entry.second), false);
  }

  DBQueryResult rows;
  if (!m_EventTable->SelectPendingEvents(rows, symbol)) return true;
  for (const HRow& row : rows) {
    CorpActionWork work;
    if (!work.Fill(row)) {
      ok = false;
      continue;
    }
    if (!ApplyEvent(work)) ok = false;
    m_LastDate = HDateTimeToSql(work.m_Date);
    m_LastEventId = work.m_Id;
    if (work.m_Type == CorpEventTypeMerge || work.m_Type == CorpEventTypeSpinOff)
      if (HGroupManager* manager = GetGroupManager()) manager->MarkSymbolDirty(work.m_SymbolTo);
  }
  return ok;
}

bool CorpActionEngine::ApplyEvent(CorpActionWork& work) {
  HGroupManager* manager = GetGroupManager();
  // Without the groupings no lot is known: the event waits rather than being
  // marked applied with nothing generated.
  if (!manager) return false;
  switch (work.m_Type) {
    case CorpEventTypeSplit:
    case CorpEventTypeRevSplit:
    case CorpEventTypeMerge:
    case CorpEventTypeSpinOff:
    case CorpEventTypeReturnCapital:
    case CorpEventTypeLiquidation:
      break;
    default:
      // Equivalent Symbols and unknown types are never applied.
      return false;
  }

  // Matching must respect the stored pairs: without them the groups are not
  // loaded yet.
  if (!manager->GetFixedGroups()) return false;

  m_AddedFixed.clear();
  m_Touched = {work.m_Symbol, work.m_SymbolTo};
  m_CopiedId.clear();
  m_CopiedRow.reset();
  Database* db = Database::Instance();
  if (!db) return false;
  // Inside the caller's transaction the event is a nested level of it.
  if (!db->BeginTransaction()) return false;

  std::vector<HTaxGroupPair*> lots;
  CollectOpenLots(work.m_Symbol, work.m_Date, lots);
  bool ok = false;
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
  // The mark joins this transaction.
  if (ok) ok = m_EventTable->SetApplied(std::to_string(work.m_Id), true);
  if (ok) {
    if (!db->EndTransaction(1)) {
      ok = false;
      // The cache took the mark already.
      CorpEventTable::Reload();
    }
  } else {
    db->EndTransaction(2);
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
  m_CopiedId.clear();
  m_CopiedRow.reset();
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
