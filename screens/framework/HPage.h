#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "screens/PageRegistry.h"
#include "screens/framework/ControlInterfaces.h"

// The page ids of the main screens. No page has id 3.
enum PageId {
  PageIdAccounts = 0,
  PageIdTransactions = 1,
  PageIdManualLots = 2,
  PageIdPerformance = 4,
  PageIdReports = 5,
};

// The base of the screen models. A page owns no window: its view creates it
// once, attaches it to the view's host and forwards every user event to it as
// a message code (PageMessage). The page fetches its controls from the host,
// runs the queries, fills the controls and prints.
//
// Refresh protocol: requestRefresh and requestRefreshAll set a flag and run at
// once while the page is active; a hidden page runs what is pending when its
// view is next activated, a pending full refresh absorbing a plain one. A
// concrete page's refresh begins with BeginRefresh and ends with
// EndRefresh; its refreshAll begins with BeginRefreshAll, reloads its choice
// lists, calls refresh and ends with EndRefreshAll.
//
// Pages run on the user-interface thread only. Work that may take longer than
// about half a second (a large fill, a print preparation) builds its rows in
// RunJob, behind the progress window, and sets the controls afterwards.
class HPage : public IPageMessageHandler {
 public:
  // Enters the page into the registry under its id; an id that is taken keeps
  // its first page, and this one stays unregistered. Installs the pages' own
  // refresh as the model's fallback (InstallPageHooks); the shell's refresh
  // hook stays as it is.
  HPage(int id, std::string name);
  ~HPage() override;
  HPage(const HPage&) = delete;
  HPage& operator=(const HPage&) = delete;

  // Codes 20, 21 and 23 are handled here, every other code by HandleMessage.
  // A message that comes from another thread than the user-interface thread
  // (a new data set loaded by a job's worker or by the start's load beside
  // the window) is handed over to that thread and answers 0 here: a page
  // drives its screen's widgets, which that thread alone touches. It is sent
  // from there once, by SendHandedOverPageMessages; its argument must stay
  // valid until then (FileLoaded, the one broadcast from workers, has none).
  int processMessage(int code, std::intptr_t arg) override;
  // Stores the host, fetches the controls, fills the first choice lists and
  // ends with requestRefreshAll.
  virtual void attach(IPageHost* host) = 0;
  virtual void requestRefresh();
  virtual void requestRefreshAll();
  virtual void refresh() = 0;
  virtual void refreshAll() = 0;

  int GetId() const { return m_id; }
  const std::string& GetName() const { return m_name; }
  bool IsRegistered() const { return m_registered; }
  bool IsActive() const { return m_active; }
  bool IsRefreshPending() const { return m_refreshPending; }
  bool IsRefreshAllPending() const { return m_refreshAllPending; }
  // The name of the operation running now or last; null before the first.
  const std::string* GetCurrentOp() const { return m_currentOp; }
  IPageHost* GetHost() const { return m_host; }

  // The operation names common to every page.
  static const std::string kOpRefresh;
  static const std::string kOpRefreshAll;
  static const std::string kOpSelChange;
  static const std::string kOpPrint;
  static const std::string kOpPreparePrint;
  static const std::string kOpActivatePage;
  static const std::string kOpDeactivatePage;
  static const std::string kOpFileLoaded;
  static const std::string kOpDelete;

 protected:
  // Every code other than 20, 21 and 23; the base answers 0.
  virtual int HandleMessage(int code, std::intptr_t arg) { return 0; }
  // Page-specific reload on a new data set, before the view restores its
  // selections; the base does nothing.
  virtual void ReloadForNewData() {}

  // Marks the operation: its name is what the host's error message shows.
  void SetOp(const std::string& op) { m_currentOp = &op; }
  // The first and last steps of refresh and refreshAll: the name marked and
  // the dirty symbols regrouped; the flag cleared.
  void BeginRefresh();
  void EndRefresh() { m_refreshPending = false; }
  void BeginRefreshAll() { SetOp(kOpRefreshAll); }
  void EndRefreshAll() { m_refreshAllPending = false; }
  // Runs the job behind the progress window; false when it failed.
  static bool RunJob(const std::string& caption, const std::function<bool()>& job);

  IPageHost* m_host = nullptr;

 private:
  int processActivatePage();
  int processDeactivatePage();
  int processFileLoaded();

  int m_id;
  bool m_registered = false;
  bool m_refreshPending = false;
  bool m_refreshAllPending = false;
  bool m_active = false;
  std::string m_name;
  const std::string* m_currentOp = nullptr;
};

// The registered page of the id; null when none.
HPage* FindPage(int id);

// Installs the pages' own refresh as the model's fallback
// (SetPageRefreshFallback): while the shell has no refresh hook installed,
// NotifyAllPages ends in RequestRefreshAllOnAllPages. The shell's hooks are
// never replaced. The calling thread becomes the user-interface thread. Every
// page does this when it is made.
void InstallPageHooks();

// On the user-interface thread: sends the page messages that other threads
// handed over, in the order they came, to the pages still registered, and
// returns how many were sent (0 elsewhere). Each hand-over also asks for this
// through RunOnUiThread; the start calls it as soon as its load has ended,
// so the screens build from the loaded data before the first one shows.
int SendHandedOverPageMessages();

// requestRefreshAll on every registered page in ascending id order, run on
// the user-interface thread (from a worker it is handed over, RunOnUiThread).
// The shell's refresh of all screens calls it once per change.
void RequestRefreshAllOnAllPages();

// Windows that show figures drawn from the stored data beside the screens
// (the reconciliation wizard) are told after every refresh of all screens:
// RequestRefreshAllOnAllPages calls each listener on the user-interface
// thread once the pages have had their refresh. The id removes it again.
int AddScreensRefreshListener(std::function<void()> listener);
void RemoveScreensRefreshListener(int id);

// requestRefresh on every registered page, on the user-interface thread as
// above.
void RequestRefreshOnAllPages();

// At exit, after the views are gone and the report criteria are saved
// (SaveAppCriteria): deletes the page data, stops the engine (which saves the
// client's data and deletes its managers) and deletes the selection state.
void DestroyPageManagers();
