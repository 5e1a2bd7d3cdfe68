#include "screens/EngineStartup.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "core/AppState.h"
#include "core/HCriticalSection.h"
#include "ledgerbase/Database.h"
#include "core/HDateTime.h"
#include "core/YearLists.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/RemovedTransFile.h"
#include "model/transactions/TradeYears.h"
#include "model/transactions/TransStoreSql.h"
#include "model/transactions/TransEditGuard.h"
#include "model/transactions/TransEditRestriction.h"

namespace {

std::atomic<bool> g_started{false};
// The current client's trade years, symbol by symbol (RefreshFirstTradeYear).
TradeYearSpans g_tradeYears;
std::mutex g_tradeYearsLock;

void ForgetTradeYears() {
  std::lock_guard<std::mutex> years(g_tradeYearsLock);
  g_tradeYears.Forget();
}
// Set while StartEngine runs: the client's selection reaches the screens
// before the engine opens the groupings itself.
std::atomic<bool> g_starting{false};

// The steps of StartEngine that have run, undone by StopSteps.
struct Steps {
  bool symbols = false;
  bool engine = false;
  bool groups = false;
  bool client = false;
  bool editRule = false;
};

void StopSteps(const Steps& steps) {
  if (steps.editRule) TransEditGuard::Install(nullptr);
  if (steps.client) HSession::Instance()->SaveClientData();
  if (steps.groups) {
    DestroyGroupManager();
    HGroupLocker::DestroyInstance();
  }
  if (steps.engine) {
    CorpActionEngine::DestroyInstance();
    CorpEventTable::DestroyInstance();
  }
  if (steps.symbols) HSymbolCache::Destroy();
}

Steps g_steps;

// The steps of StartEngine, each noted in steps once it has run.
bool StartSteps(const std::string& clientName, Steps& steps);

}  // namespace

bool StartEngine(const std::string& clientName) {
  if (g_started) return true;
  g_starting = true;
  struct Starting {
    ~Starting() { g_starting = false; }
  } starting;
  // Removal records that an end of the process left pending are made to
  // match the database before anything reads the transactions.
  ReconcileRemovalRecords();
  Steps steps;
  // A step that throws (a regroup that runs out of memory) undoes the steps
  // run before it, as a step that fails does.
  try {
    return StartSteps(clientName, steps);
  } catch (...) {
    StopSteps(steps);
    throw;
  }
}

namespace {

bool StartSteps(const std::string& clientName, Steps& steps) {
  HSymbolCache* cache = HSymbolCache::Instance(false);
  steps.symbols = true;
  if (!cache || !cache->LoadAll()) {
    StopSteps(steps);
    return false;
  }
  CorpActionEngine::Create();
  steps.engine = true;
  CreateGroupManager();
  steps.groups = true;
  if (!HSession::Instance()->SelectClient(clientName)) {
    StopSteps(steps);
    return false;
  }
  steps.client = true;
  OpenEngineGroupings();
  ForgetTradeYears();
  RefreshFirstTradeYear();
  InstallTransEditRestriction();
  steps.editRule = true;
  g_steps = steps;
  g_started = true;
  return true;
}

}  // namespace

void StopEngine() {
  if (!g_started.exchange(false)) return;
  // The year lists go back to their start without data.
  SetFirstTradeYear(0);
  SetLastTradeYear(0);
  ForgetTradeYears();
  StopSteps(g_steps);
  g_steps = Steps();
}

bool IsEngineStarted() { return g_started; }

bool EngineOpensGroupings() { return g_started || g_starting; }

bool OpenEngineGroupings() {
  HGroupManager* manager = GetGroupManager();
  if (!manager) return false;
  manager->LoadGroups();
  return manager->GetGroups() != nullptr;
}

bool RefreshFirstTradeYear() {
  const int before = FirstYear();
  // Only the symbols changed since the last refresh are read again; all of
  // them after a whole load or rebuild of the groupings, for another client,
  // or when the last read failed.
  {
    // The database lock before the years' own.
    Database* db = Database::Instance();
    if (!db) return false;
    HLockGuard database(db->GetLock());
    std::lock_guard<std::mutex> years(g_tradeYearsLock);
    std::set<std::string> touched;
    bool all = true;
    if (HGroupManager* groups = GetGroupManager()) groups->TakeTouchedSymbols(touched, all);
    bool read;
    if (all || !g_tradeYears.IsRead() || g_tradeYears.Client() != transsql::ClientIdOrNone())
      read = g_tradeYears.ReadAll();
    else
      read = touched.empty() || g_tradeYears.ReadSymbols(touched);
    // A failed read leaves the lists as they were; the next refresh reads
    // every symbol.
    if (read) {
      int first = 0, last = 0;
      g_tradeYears.Years(first, last);
      SetFirstTradeYear(first);
      SetLastTradeYear(last);
    }
  }
  // The remembered year is a value, so it names the same year in the new
  // lists; one that they lack becomes "All", and one never chosen the year of
  // the latest trade.
  const auto settle = [](HReportCriteria& criteria) {
    const int year = YearOfLists(criteria.m_Year);
    if (year == criteria.m_Year) return false;
    criteria.m_Year = year;
    return true;
  };
  CQuillmarkApp* app = GetQuillmarkApp();
  HReportCriteria criteria = app->GetCriteria();
  if (settle(criteria)) app->SetCriteria(criteria);
  HReportCriteria selection = HSelectionManager::GetReportCriteria();
  if (settle(selection)) HSelectionManager::SetReportCriteria(selection);
  return FirstYear() != before;
}
