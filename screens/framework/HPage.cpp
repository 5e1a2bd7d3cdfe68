/*
 * Carries out the refresh protocol of the screen pages and brings their messages onto the
 * user-interface thread. A message from another thread waits in a locked queue until
 * SendHandedOverPageMessages passes it to processMessage again, this time on the right thread.
 * Refresh requests leave a flag that an active page works off at once and a hidden one on
 * activation. Requests to all pages walk the page registry, and a full one then tells the added
 * listeners.
 */
#include "screens/framework/HPage.h"

#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSession.h"
#include "model/tax/HGroupManager.h"
#include "platform/ProgressJob.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "screens/HPageData.h"
#include "screens/framework/UiThread.h"
#include "core/EnumTypes.h"

const std::string HPage::kOpRefresh = "refresh";
const std::string HPage::kOpRefreshAll = "refreshAll";
const std::string HPage::kOpSelChange = "processSelChange";
const std::string HPage::kOpPrint = "processPrint";
const std::string HPage::kOpPreparePrint = "processPreparePrint";
const std::string HPage::kOpActivatePage = "processActivatePage";
const std::string HPage::kOpDeactivatePage = "processDeactivatePage";
const std::string HPage::kOpFileLoaded = "processFileLoaded";
const std::string HPage::kOpDelete = "processDelete";

namespace {

// Each registered page in ascending id order; looked up again before each
// call, as a page may go away meanwhile.
void ForEachPage(const std::function<void(HPage&)>& call) {
  for (int id : RegisteredPageIds())
    if (HPage* page = FindPage(id)) call(*page);
}

void ReadPrecisions() {
  // A negative value counts as not yet read. Without a session or preferences it stays negative,
  // so the next page constructed tries again.
  if (g_nScreensPrecision >= 0) return;
  HSession* session = HSession::Instance();
  CClientPreferences* prefs = session ? session->GetPreferences() : nullptr;
  if (!prefs) return;
  g_nScreensPrecision = prefs->GetInt(ClientPrefScreensPrecision);
  g_nExportsPrecision = prefs->GetInt(ClientPrefExportsPrecision);
  g_nDefaultPrecision = prefs->GetInt(ClientPrefDefaultPrecision);
}

// Page messages from other threads, waiting for the user-interface thread.
struct HandedOverMessage {
  int page;
  int code;
  std::intptr_t arg;
};
struct HandedOver {
  std::mutex mutex;
  std::deque<HandedOverMessage> messages;
};
HandedOver& Waiting() {
  static HandedOver waiting;
  return waiting;
}

void HandOver(int page, int code, std::intptr_t arg) {
  // Taken under the same lock as the push, so of three messages arriving before a drain only the
  // first asks for a call, and that call sends all three. The lock is released before asking,
  // because the sender locks the same mutex itself.
  bool first = false;
  {
    std::lock_guard<std::mutex> guard(Waiting().mutex);
    first = Waiting().messages.empty();
    Waiting().messages.push_back({page, code, arg});
  }
  // One call sends every message waiting by then.
  if (first) RunOnUiThread([] { SendHandedOverPageMessages(); });
}

}  // namespace

HPage::HPage(int id, std::string name) : m_id(id), m_name(std::move(name)) {
  m_registered = RegisterPage(id, this);
  InstallPageHooks();
  ReadPrecisions();
}

HPage::~HPage() {
  // A page whose id was already taken must leave the registry alone, as the entry belongs to the
  // first page.
  if (m_registered) UnregisterPage(m_id, this);
}

int HPage::processMessage(int code, std::intptr_t arg) {
  if (!OnUiThread()) {
    HandOver(m_id, code, arg);
    return 0;
  }
  switch (code) {
    case PageMsgActivatePage:
      return processActivatePage();
    case PageMsgDeactivatePage:
      return processDeactivatePage();
    case PageMsgFileLoaded:
      return processFileLoaded();
    default:
      return HandleMessage(code, arg);
  }
}

void HPage::requestRefresh() {
  // Set before the work starts and cleared only by EndRefresh, so a refresh that throws stays
  // pending and is tried again at the next activation.
  m_refreshPending = true;
  if (m_active) refresh();
}

void HPage::requestRefreshAll() {
  m_refreshAllPending = true;
  if (m_active) refreshAll();
}

void HPage::BeginRefresh() {
  SetOp(kOpRefresh);
  if (HGroupManager* groups = GetGroupManager()) groups->RegroupIfDirty();
}

bool HPage::RunJob(const std::string& caption, const std::function<bool()>& job) {
  return platform::RunWithProgress(caption, [&job](const platform::ProgressReport&) { return job(); });
}

int HPage::processActivatePage() {
  SetOp(kOpActivatePage);
  m_active = true;
  // The full refresh is tested first because by protocol it calls refresh itself; with both flags
  // set, one refreshAll settles both.
  if (m_refreshAllPending)
    refreshAll();
  else if (m_refreshPending)
    refresh();
  return 0;
}

int HPage::processDeactivatePage() {
  SetOp(kOpDeactivatePage);
  m_active = false;
  return 0;
}

int HPage::processFileLoaded() {
  SetOp(kOpFileLoaded);
  // The order matters: the choices are rebuilt from the new data, the selections are restored into
  // them, and only then is the refresh requested that may run at once and read them.
  ReloadForNewData();
  if (m_host) m_host->RestoreSelections();
  requestRefreshAll();
  return 0;
}

HPage* FindPage(int id) { return dynamic_cast<HPage*>(FindPageHandler(id)); }

int SendHandedOverPageMessages() {
  // On another thread processMessage would put each message back into the queue, and the loop
  // below would never end.
  if (!OnUiThread()) return 0;
  int sent = 0;
  for (;;) {
    // One message is taken per turn and the lock released before the page runs, so other threads
    // can go on adding messages meanwhile; those are sent by this same loop.
    HandedOverMessage message{};
    {
      std::lock_guard<std::mutex> guard(Waiting().mutex);
      if (Waiting().messages.empty()) break;
      message = Waiting().messages.front();
      Waiting().messages.pop_front();
    }
    // A page that went away meanwhile is not told.
    if (HPage* page = FindPage(message.page)) page->processMessage(message.code, message.arg);
    ++sent;
  }
  return sent;
}

void InstallPageHooks() {
  MarkUiThread();
  SetPageRefreshFallback(RequestRefreshAllOnAllPages);
}

namespace {

struct RefreshListeners {
  std::mutex mutex;
  int next = 0;
  std::map<int, std::function<void()>> listeners;
};

RefreshListeners& Listeners() {
  static RefreshListeners listeners;
  return listeners;
}

// Each listener in the order added; one removed meanwhile (by an earlier
// listener) is not called.
void TellListeners() {
  std::vector<int> ids;
  {
    std::lock_guard<std::mutex> guard(Listeners().mutex);
    for (const auto& entry : Listeners().listeners) ids.push_back(entry.first);
  }
  for (int id : ids) {
    // The listener is copied under the lock and called outside it, so it may add or remove
    // listeners, even itself, without deadlock. One added during the round waits for the next,
    // since the ids were collected beforehand.
    std::function<void()> listener;
    {
      std::lock_guard<std::mutex> guard(Listeners().mutex);
      auto it = Listeners().listeners.find(id);
      if (it == Listeners().listeners.end()) continue;
      listener = it->second;
    }
    if (listener) listener();
  }
}

}  // namespace

int AddScreensRefreshListener(std::function<void()> listener) {
  std::lock_guard<std::mutex> guard(Listeners().mutex);
  // Ids count up from 1 and are not reused after a removal, which makes the map's key order the
  // order of adding.
  const int id = ++Listeners().next;
  Listeners().listeners[id] = std::move(listener);
  return id;
}

void RemoveScreensRefreshListener(int id) {
  std::lock_guard<std::mutex> guard(Listeners().mutex);
  Listeners().listeners.erase(id);
}

void RequestRefreshAllOnAllPages() {
  RunOnUiThread([] {
    ForEachPage([](HPage& page) { page.requestRefreshAll(); });
    TellListeners();
  });
}

void RequestRefreshOnAllPages() {
  // Listeners are not told here; only the full refresh of all pages reaches them.
  RunOnUiThread([] { ForEachPage([](HPage& page) { page.requestRefresh(); }); });
}

void DestroyPageManagers() {
  DestroyPageData();
  StopEngine();
  HSelectionManager::Destroy();
}
