#include "screens/ChangeNotification.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

#include "core/HCriticalSection.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "core/Messages.h"
#include "model/events/CorpActionEngine.h"
#include "platform/MessageBox.h"
#include "platform/ProgressJob.h"
#include "model/tax/HGroupManager.h"
#include "screens/EngineStartup.h"

namespace {

struct RefreshHooks {
  std::mutex mutex;
  std::function<void()> reloadManagers;
  std::function<void()> notifyAllPages;
  std::function<void()> refreshPages;
  std::function<void(std::function<void()>)> post;
};

RefreshHooks& Hooks() {
  static RefreshHooks hooks;
  return hooks;
}

// A follow-up is running (the engine and the groupings are used by one
// thread at a time, so one flag serves every thread).
std::atomic<bool> g_following{false};
// A follow-up was handed to the shell's poster and has not run yet.
std::atomic<bool> g_posted{false};
// Follow-ups completed; a posted follow-up overtaken by a completed one is
// passed over.
std::atomic<unsigned> g_completed{0};

// The follow-up holds open on this thread.
thread_local int t_holds = 0;
// The holds of the engine's notices open on this thread.
thread_local int t_noticeHolds = 0;

bool HeldHere() { return t_holds > 0; }

// True when the calling thread holds an open database transaction (or the
// state cannot be read). The connection is shared; a thread that holds a
// transaction keeps the database lock until it ends, so with the lock taken
// an open transaction is the caller's own.
bool HoldsTransaction() {
  Database* db = Database::Instance();
  if (!db) return true;
  HLockGuard guard(db->GetLock());
  DBQueryResult state;
  if (!db->Select("select @@in_transaction", state, false, false, false) || state.size() == 0 || state[0].empty())
    return true;
  return Trim(state[0][0]) == "1";
}

}  // namespace

void NotifyRecordChanged(const std::string& symbol) {
  // Only the symbol's pending events: a change of its trades' dates or
  // existence is queued from its dates by the store that made it.
  if (CorpActionEngine* engine = CorpActionEngine::Instance()) engine->QueueSymbol(symbol, "");
  if (HGroupManager* groups = GetGroupManager()) groups->MarkSymbolDirty(symbol);
  RequestChangeFollowUp();
}

void SetRefreshHooks(std::function<void()> reloadManagers, std::function<void()> notifyAllPages) {
  std::lock_guard<std::mutex> guard(Hooks().mutex);
  Hooks().reloadManagers = std::move(reloadManagers);
  Hooks().notifyAllPages = std::move(notifyAllPages);
}

void SetPageRefreshFallback(std::function<void()> refreshPages) {
  std::lock_guard<std::mutex> guard(Hooks().mutex);
  Hooks().refreshPages = std::move(refreshPages);
}

void SetChangeFollowUpPoster(std::function<void(std::function<void()>)> post) {
  std::lock_guard<std::mutex> guard(Hooks().mutex);
  Hooks().post = std::move(post);
  g_posted = false;
}

bool ApplyDataChanges() {
  CorpActionEngine* engine = CorpActionEngine::Instance();
  if (engine && engine->IsApplying()) return false;
  if (g_following.exchange(true)) return false;
  // A failure on the way (a regroup that fails throws it on) leaves the
  // next follow-up free to run.
  struct Following {
    ~Following() { g_following = false; }
  } following;
  if (engine) {
    // Applied events undone and applied again can take long (a split over
    // many lots): on a thread that runs no job, that runs as a job of its own
    // behind the progress window. The job is the one application of the
    // queue: what failed in it waits for the next change, never tried again
    // here at once; what it threw is thrown on here, as a run on this thread
    // would throw it.
    if (!platform::IsThreadInJob() && !platform::IsJobRunning() && engine->HasReapplyQueued()) {
      std::exception_ptr thrown;
      platform::RunWithProgress("Applying corporate actions...", [engine, &thrown](const platform::ProgressReport&) {
        try {
          engine->ApplyPending();
        } catch (...) {
          thrown = std::current_exception();
        }
        return true;
      });
      if (thrown) std::rethrow_exception(thrown);
    } else {
      engine->ApplyPending();
    }
  }
  if (HGroupManager* groups = GetGroupManager()) groups->RegroupIfDirty();
  return true;
}

void ShowCorporateActionNotices() {
  // A job that holds them tells them in its own closing message.
  if (t_noticeHolds > 0) return;
  const std::string text = TakeCorporateActionNotices();
  if (!text.empty()) ShowMessage(text, platform::kMbOk | platform::kMbIconWarning);
}

std::string TakeCorporateActionNotices() {
  CorpActionEngine* engine = CorpActionEngine::Instance();
  if (!engine) return std::string();
  std::string text;
  for (const std::string& notice : engine->TakeNotices()) text += (text.empty() ? "" : "\n\n") + notice;
  return text;
}

void NotifyAllPages() {
  // A hook that comes back here (directly or through an importer's notify)
  // is already covered by the refresh in progress.
  thread_local bool notifying = false;
  if (notifying) return;
  notifying = true;
  // Every way out (a regroup that fails throws on) leaves the next call
  // free to refresh.
  struct Notifying {
    ~Notifying() { notifying = false; }
  } notifyingScope;
  ApplyDataChanges();
  // New trades may move the first entry of the year lists; the screens
  // refill them as they refresh.
  if (IsEngineStarted()) RefreshFirstTradeYear();
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> guard(Hooks().mutex);
    hook = Hooks().notifyAllPages ? Hooks().notifyAllPages : Hooks().refreshPages;
  }
  if (hook) hook();
}

void ReloadManagers() {
  ApplyDataChanges();
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> guard(Hooks().mutex);
    hook = Hooks().reloadManagers;
  }
  if (hook) {
    hook();
    return;
  }
  if (CorpActionEngine* engine = CorpActionEngine::Instance()) engine->ApplyAll();
  if (HGroupManager* groups = GetGroupManager()) groups->ReloadAndRegroup();
}

void DataChanged(bool bulk) {
  if (!IsEngineStarted() || g_following) return;
  if (HeldHere()) return;
  if (CorpActionEngine* engine = CorpActionEngine::Instance())
    if (engine->IsApplying()) return;
  if (HoldsTransaction()) return;
  if (bulk) ReloadManagers();
  NotifyAllPages();
  ++g_completed;
  // What the corporate-action engine could not do for this change, unless a
  // job took it for its own closing message.
  ShowCorporateActionNotices();
}

void NotifyStoredChange(const std::set<std::string>& symbols) {
  if (!IsEngineStarted()) return;
  for (const std::string& symbol : symbols)
    if (!symbol.empty()) NotifyRecordChanged(symbol);
  DataChanged();
}

ChangeFollowUpHold::ChangeFollowUpHold() { ++t_holds; }

ChangeFollowUpHold::~ChangeFollowUpHold() { --t_holds; }

CorporateActionNoticesHold::CorporateActionNoticesHold() { ++t_noticeHolds; }

CorporateActionNoticesHold::~CorporateActionNoticesHold() { --t_noticeHolds; }

void RequestChangeFollowUp() {
  // What a follow-up or an application of the engine changes on its way is
  // covered by that run itself.
  if (!IsEngineStarted() || g_following) return;
  if (HeldHere()) return;
  if (CorpActionEngine* engine = CorpActionEngine::Instance())
    if (engine->IsApplying()) return;
  std::function<void(std::function<void()>)> post;
  {
    std::lock_guard<std::mutex> guard(Hooks().mutex);
    post = Hooks().post;
  }
  if (!post || g_posted.exchange(true)) return;
  const unsigned completed = g_completed;
  try {
    post([completed] {
      g_posted = false;
      if (g_completed == completed) DataChanged();
    });
  } catch (...) {
    // Nothing was posted: the next change posts its follow-up.
    g_posted = false;
    throw;
  }
}

void DataSetLoaded() {
  // Pairs left off the forms belong to the data they were chosen in: trade
  // ids of another data set may name other trades.
  if (HGroupManager* groups = GetGroupManager()) groups->Exclusions().Clear();
  if (!IsEngineStarted()) return;
  OpenEngineGroupings();
  RefreshFirstTradeYear();
}
