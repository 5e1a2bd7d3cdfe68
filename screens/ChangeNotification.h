#pragma once
#include <functional>
#include <set>
#include <string>

// The data of one security symbol changed: the corporate-action engine, when
// one is installed, queues the symbol for its pending corporate actions (the
// stores queue a change of trades from its dates themselves), and the group
// manager, when one exists, marks the symbol
// for regrouping. Nothing is re-applied, regrouped or refreshed here; callers
// refresh the screens afterwards. While the engine runs (StartEngine) and the
// shell has a follow-up poster installed, a follow-up is asked for.
void NotifyRecordChanged(const std::string& symbol);

// ---------------------------------------------------------------------------
// What follows a change of stored data
//
// After every change of stored data the derived state follows in one order:
// the corporate-action engine applies what is queued (ApplyPending), the group
// manager regroups its dirty symbols (RegroupIfDirty), then, after a bulk
// change, the managers are reloaded (ReloadManagers), and every screen is
// told to refresh (NotifyAllPages). The model reaches the screens only through
// the hooks below, which the shell fills; they may be called from a worker
// thread while the user-interface thread waits in a progress dialog.

// The shell's side of the two calls of the screen-model framework:
// reloadManagers replaces the default reload of the managers (the corporate
// actions applied again, then the whole grouping rebuilt); notifyAllPages
// tells every screen to refresh (none installed: the page framework's own
// refresh of its pages, SetPageRefreshFallback, or nothing). Empty functions
// go back to the defaults. Only the shell (and tests standing in for it) set
// these; the pages never replace them.
void SetRefreshHooks(std::function<void()> reloadManagers, std::function<void()> notifyAllPages);

// The page framework's refresh of its registered pages, used by
// NotifyAllPages while no notifyAllPages hook is installed (a program or test
// without a shell).
void SetPageRefreshFallback(std::function<void()> refreshPages);

// How the shell runs a follow-up asked for by a change made deep inside an
// operation (a symbol queued or announced): it hands the given function to
// its event loop, to run once the operation has returned. Without a poster a
// follow-up waits for the next completed change (DataChanged) or the next
// NotifyAllPages.
void SetChangeFollowUpPoster(std::function<void(std::function<void()>)> post);

// Applies what the corporate-action engine has queued, then regroups the
// group manager's dirty symbols; each step is skipped when its manager does
// not exist. Not re-entered: called while a follow-up or an application of
// the engine runs, it does nothing and returns false.
bool ApplyDataChanges();

// Shows, in one message, what the corporate-action engine told of its last
// applications and no job took for its closing message (TakeNotices);
// nothing while a CorporateActionNoticesHold lives on the calling thread.
void ShowCorporateActionNotices();
// Takes those notices as one text, for a job's closing message; empty when
// there are none.
std::string TakeCorporateActionNotices();

// The screen-model framework's refresh of every screen: ApplyDataChanges,
// then the shell's hook (or the page framework's fallback). Not re-entered: a
// hook that ends in NotifyAllPages again on the same thread finds it running
// and returns at once.
void NotifyAllPages();

// The screen-model framework's reload after a bulk change (imports, syncs,
// removals of cancelled trades): ApplyDataChanges, then the shell's hook or,
// without one, the corporate actions applied again (ApplyAll) and the whole
// grouping rebuilt (ReloadAndRegroup).
void ReloadManagers();

// The end of a completed change of stored data. While the engine runs and the
// calling thread holds no database transaction: ReloadManagers when the
// change was a bulk one, then NotifyAllPages. Otherwise nothing: the change is
// followed up by the next one (or the caller's own reload) once its
// transaction has ended.
void DataChanged(bool bulk = false);

// A completed change of stored data that touched the symbols: while the engine
// runs, each symbol is announced (NotifyRecordChanged) and the change is
// followed up (DataChanged). Nothing while the engine does not run.
void NotifyStoredChange(const std::set<std::string>& symbols);

// Asks the shell's poster for one follow-up (DataChanged) while the engine
// runs; a follow-up already posted and not yet run covers this one, and so
// does a follow-up or an application of the engine in progress.
void RequestChangeFollowUp();

// While one lives on a thread, the follow-ups that changes made on that
// thread ask for (RequestChangeFollowUp, DataChanged) are held back rather
// than run or posted there: a job that stores a change and applies it on its
// worker (ApplyDataChanges) leaves the screens' refresh and the notices to
// the user-interface thread, which calls DataChanged once the job has ended.
// Symbols are still queued and marked dirty. Scopes nest.
class ChangeFollowUpHold {
 public:
  ChangeFollowUpHold();
  ~ChangeFollowUpHold();
  ChangeFollowUpHold(const ChangeFollowUpHold&) = delete;
  ChangeFollowUpHold& operator=(const ChangeFollowUpHold&) = delete;
};

// While one lives on a thread, the change follow-ups run there leave the
// corporate-action engine's notices to the job that holds it: a job that
// stores a change, follows it up (NotifyStoredChange, DataChanged) and then
// closes with a message of its own puts them in that message
// (TakeCorporateActionNotices) rather than in one before it. Scopes nest.
class CorporateActionNoticesHold {
 public:
  CorporateActionNoticesHold();
  ~CorporateActionNoticesHold();
  CorporateActionNoticesHold(const CorporateActionNoticesHold&) = delete;
  CorporateActionNoticesHold& operator=(const CorporateActionNoticesHold&) = delete;
};

// A new data set was loaded (a client selected, a restore, a new or cleared
// database): the pairs left off the tax forms are forgotten, and while the
// engine runs, its groupings are opened afresh for it (OpenEngineGroupings).
// Called before the screens are told.
void DataSetLoaded();
