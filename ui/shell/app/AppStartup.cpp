/*
 * Carries the program through its start and its exit: it opens the database, brings older data up
 * to the current version, reads the window geometry, logs the user in, picks the opening tip and
 * finally tears the shared objects down. The database may be opened early on a second thread,
 * whose result StartDatabase collects. A successful open sets g_databaseOpen, and RunExitSequence
 * saves the session's data only when that flag is set.
 */
#include "ui/shell/app/AppStartup.h"

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "core/AppState.h"
#include "core/HClassFactory.h"
#include "core/HLog.h"
#include "core/ProgramGlobals.h"
#include "import/HTransImporter.h"
#include "import/prices/HWebRequestManager.h"
#include "import/sync/OfxSyncEngine.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HClientDAO.h"
#include "model/accounts/HDataManager.h"
#include "model/accounts/HSecurityTypeRules.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/accounts/UserPassword.h"
#include "model/events/CorpEventTable.h"
#include "model/transactions/HTransDAO.h"
#include "core/Messages.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/ReplacingFile.h"
#include "platform/SettingsStore.h"
#include "screens/EngineStartup.h"
#include "screens/framework/HPage.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/app/HTipDialog.h"

namespace {
// Set once this process opened the database.
bool g_databaseOpen = false;

// The start begun by BeginDatabaseStart, until StartDatabase takes it.
struct EarlyStart {
  // The thread writes both flags below, so they may be read only after it has been joined.
  std::thread thread;
  bool opened = false;
  bool created = false;
};
// Set from BeginDatabaseStart until the join. No lock guards it, so the functions that use it
// belong on one thread.
EarlyStart* g_earlyStart = nullptr;

// Ends the early start's thread; false when none was begun.
bool JoinEarlyStart(bool& opened, bool& created) {
  if (!g_earlyStart) return false;
  if (g_earlyStart->thread.joinable()) g_earlyStart->thread.join();
  opened = g_earlyStart->opened;
  created = g_earlyStart->created;
  delete g_earlyStart;
  g_earlyStart = nullptr;
  return true;
}
}  // namespace

void BeginDatabaseStart() {
  if (g_earlyStart) return;
  g_earlyStart = new EarlyStart;
  EarlyStart* start = g_earlyStart;
  // The thread holds a plain pointer, which stays valid because JoinEarlyStart deletes the object
  // only after the thread has ended.
  start->thread = std::thread([start] {
    start->opened = Database::Instance()->init("qm_db", "", "root", "", 0, start->created);
  });
}

// Waits for the early start and drops its result: g_databaseOpen stays as it was, and a later
// StartDatabase calls init itself.
void AwaitDatabaseStart() {
  bool opened = false, created = false;
  JoinEarlyStart(opened, created);
}

namespace {
std::string g_upgradeFailure;
}  // namespace

// Lets a caller tell two failures of StartDatabase apart: the text is empty when the database
// could not be opened, and is taken from the data manager when the upgrade failed.
const std::string& DataUpgradeFailure() { return g_upgradeFailure; }

void RemoveUnfinishedWrites(const ISettings& settings) {
  platform::RemoveUnfinishedReplacements(platform::ProgramHome());
  platform::RemoveUnfinishedReplacements(GetDataFolderPath());
  // An empty backup setting means the default folder.
  const std::string& backups = settings.Get(g_strSettingBackup);
  platform::RemoveUnfinishedReplacements(
      platform::NativePath(backups.empty() ? GetAppSettingDefault(g_strSettingBackup) : backups));
}

bool StartDatabase(ISettings& settings, const std::string& host) {
  g_upgradeFailure.clear();
  bool created = false;
  bool opened = false;
  // The early start opens with an empty host, so its result serves only when no host is given. If
  // none was begun, the join returns false and the database is opened here.
  if (!host.empty() || !JoinEarlyStart(opened, created))
    opened = Database::Instance()->init("qm_db", host.c_str(), "root", "", 0, created);
  if (!opened) return false;
  g_databaseOpen = true;
  // This process alone runs on the home now: the new files that a killed
  // start or write left behind in it go.
  RemoveUnfinishedWrites(settings);
  const std::string currentVersion = settings.Get(g_strSettingCurrentVersion);
  if (currentVersion == kQuillmarkVersion) return true;
  // A database created just now has no older data to bring over. A failed upgrade returns before
  // the version is recorded, so the next start tries again.
  if (!created && !HDataManager::Instance()->UpgradeDatabase()) {
    g_upgradeFailure = DataManagerErrorText(HDataManager::Instance()->GetLastError());
    return false;
  }
  // On a first start there is no earlier version, so the current one is recorded as the last too.
  // The last screen becomes "0", which GreetAtStart takes as the Accounts screen.
  settings.Set(g_strSettingLastVersion, currentVersion.empty() ? std::string(kQuillmarkVersion) : currentVersion);
  settings.Set(g_strSettingCurrentVersion, kQuillmarkVersion);
  settings.Set(g_strSettingLastScreen, "0");
  // Written at once, not only at exit: a start that ends without its exit
  // order must not bring the data over a second time.
  platform::SettingsStore& store = platform::SettingsStore::Instance();
  for (const char* key : {g_strSettingLastVersion, g_strSettingCurrentVersion, g_strSettingLastScreen})
    store.SetString(g_strSettingsSection, key, settings.Get(key));
  return true;
}

namespace {
// A number of section "Settings" within [low, high], else the default.
int RangedSetting(const char* key, int def, int low, int high) {
  const std::string text = platform::SettingsStore::Instance().GetString(g_strSettingsSection, key, "");
  if (text.empty()) return def;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  // The whole text must be a number within the range, and nothing is clamped: for the width, both
  // "770px" and "1601" give the default. SettingTextToInt, by contrast, would read "770px" as 770.
  if (end == text.c_str() || *end != '\0' || value < low || value > high) return def;
  return static_cast<int>(value);
}
}  // namespace

WindowGeometry ReadWindowGeometry() {
  WindowGeometry g;
  g.left = RangedSetting(g_strSettingLeft, 10, 0, 630);
  g.top = RangedSetting(g_strSettingTop, 10, 0, 470);
  g.width = RangedSetting(g_strSettingWidth, 770, 400, 1600);
  g.height = RangedSetting(g_strSettingHeight, 590, 300, 1200);
  const platform::SettingsStore& store = platform::SettingsStore::Instance();
  // Tells whether a size was ever stored, not whether it was usable: a width out of range still
  // counts here although the default replaced it. The position plays no part.
  g.saved = store.Has(g_strSettingsSection, g_strSettingWidth) && store.Has(g_strSettingsSection, g_strSettingHeight);
  return g;
}

void WriteWindowGeometry(const WindowGeometry& g) {
  platform::SettingsStore& store = platform::SettingsStore::Instance();
  store.SetInt(g_strSettingsSection, g_strSettingLeft, g.left);
  store.SetInt(g_strSettingsSection, g_strSettingTop, g.top);
  store.SetInt(g_strSettingsSection, g_strSettingWidth, g.width);
  store.SetInt(g_strSettingsSection, g_strSettingHeight, g.height);
}

int StartupAdvisor::CountAccounts() {
  AccountsTable accounts;
  DBQueryResult rows;
  // A failed query counts as no accounts, which State reports as 0.
  if (!accounts.GetClientAccountsWithBroker(rows)) return 0;
  return static_cast<int>(rows.size());
}

int StartupAdvisor::CountTransactions() { return HTransDAO().CountTransactions(); }

int StartupAdvisor::CountSelectedTransactions() {
  const HReportCriteria& criteria = GetQuillmarkApp()->GetCriteria();
  // No selected account gives -1, which keeps it apart from an account with 0 transactions. Text
  // that is not a number reads as 0 and so counts as none.
  if (std::atoi(criteria.m_AccountId.c_str()) < 1) return -1;
  return HTransDAO().CountByAccount(criteria.m_AccountId, criteria.m_Symbol);
}

bool StartupAdvisor::IsSelectedAccountSyncable() {
  const HReportCriteria& criteria = GetQuillmarkApp()->GetCriteria();
  if (std::atoi(criteria.m_AccountId.c_str()) < 1) return false;
  return AccountsTable().IsSyncable(criteria.m_AccountId);
}

// Goes from the broadest lack to the narrowest: 0 without accounts, 1 without transactions, then 2
// or 3 when the selection is empty, depending on whether its account can be synced. Everything
// else is 4, including the -1 for no selected account.
int StartupAdvisor::State() {
  if (CountAccounts() == 0) return 0;
  if (CountTransactions() == 0) return 1;
  int selected = CountSelectedTransactions();
  if (selected != 0) return 4;
  return IsSelectedAccountSyncable() ? 2 : 3;
}

void StartupAdvisor::ShowTips(int mode, ISettings* settings) {
  HTipDialog tips(mode, settings);
  tips.DoModal();
}

int GreetAtStart(ISettings& settings, int state, int lastScreen) {
  // An empty text or one without a leading number also reads as 0 and turns the tips off; -1 tells
  // the caller that none was shown.
  if (settings.GetInt(g_strSettingStartupTip) == 0) return -1;
  // A returning user gets the advice of the screen the window opens on; the
  // last screen is cleared by an update, and the window then opens on the
  // Accounts screen, so that is the screen whose advice is shown.
  const int shown = lastScreen <= 0 ? 126 : lastScreen;
  // State 4 with last screen 0 gives mode 126, while state 4 with screen 137 stays 4. States 0 to
  // 3 win over the screen: state 2 gives 2 wherever the window opens.
  const int mode = state == 4 && shown != 137 ? shown : state;
  StartupAdvisor().ShowTips(mode, &settings);
  return mode;
}

void SetStartupCurrencies(CQuillmarkApp& app) {
  AccountRow row;
  row.Set(AcctColId, app.GetCriteria().m_AccountId);
  std::string trans, report;
  // Both currencies come from the selected account when it can be read. Otherwise both take the
  // enumeration's name for 0, or stay empty when there is no such enumeration.
  if (std::atoi(app.GetCriteria().m_AccountId.c_str()) > 0 && AccountsTable().GetAccount(row)) {
    trans = row.Get(AcctColTransCurName);
    report = row.Get(AcctColRptCurName);
  } else {
    HEnum* currencies = HEnum::GetEnum("CurrencyType");
    trans = report = currencies ? currencies->GetFriendlyString(0) : std::string();
  }
  app.SetValue("trans_cur", trans);
  app.SetReportCurrency(report);
}

void LoadAppCriteria(CQuillmarkApp& app) {
  // Loads into a copy, so that the application takes the new criteria through SetCriteria.
  HReportCriteria criteria = app.GetCriteria();
  criteria.Load();
  app.SetCriteria(criteria);
}

void RunExitSequence(CQuillmarkApp& app, ISettings* settings) {
  // A sync's workers write through the session and the enumerations: they
  // stop before anything they use goes.
  OfxSyncEngine::Instance()->Cancel();
  OfxSyncEngine::Destroy();
  HSecurityTypeRules::Destroy();
  // These writes need the session and the open database, so they come before either is destroyed.
  // They are skipped when StartDatabase never opened the database.
  if (g_databaseOpen) {
    HSession* session = HSession::Instance();
    if (HUserDAO* users = session->GetUserDAO()) users->SetLoginStatus(session->GetUserId(), false);
    app.GetCriteria().Save();
    if (session->HasClient()) session->SaveClientData();
  }
  HClassFactory::Destroy();
  DestroyPageManagers();
  HWebRequestManager::DestroyInstance();
  HLog::Destroy();
  CorpEventTable::DestroyInstance();
  HSymbolCache::Destroy();
  HDataManager::Destroy();
  HEnum::Destruct();
  HSession::Destroy();
  // The settings are saved after the session's data and may be null; the database goes last, once
  // the objects above are gone.
  if (settings) settings->Save();
  Database::Destruct();
  g_databaseOpen = false;
}

bool ImportStartupFile(const std::string& path) {
  std::error_code ec;
  // The error code keeps a path that cannot be examined from throwing; like an empty path or a
  // folder, it returns false without a message.
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
  DBQueryResult names;
  AccountsTable().GetAccountNames(names);
  if (names.size() == 0) {
    ShowMessage("You cannot import data without an account.\nPlease add an account first.",
                platform::kMbOk | platform::kMbIconWarning);
    return false;
  }
  HTransImporter importer;
  return importer.ImportTransactionFile(path);
}

// A user without a password goes straight in. Otherwise the login succeeds only on a correct
// password within kLoginAttempts tries.
bool LoginUser(const std::string& userId) {
  if (UserPasswordDamaged(userId)) {
    // No typed password can be checked against it; asking would only let
    // the damaged text itself, or nothing, in.
    ShowMessage(kDamagedPasswordMessage, platform::kMbOk | platform::kMbIconError);
    return false;
  }
  if (UserHasPassword(userId)) {
    bool accepted = false;
    for (int attempt = 0; attempt < kLoginAttempts && !accepted; ++attempt) {
      std::string password;
      // Cancelling the prompt ends the login at once, whatever attempts remain.
      if (!platform::AskText("Password:", kQuillmarkProduct, true, password)) return false;
      accepted = CheckUserPassword(userId, password);
      // The accepted password is handed to the session together with the location it already has,
      // so the location is kept.
      if (accepted) HSession::Instance()->SetSignOn(password, HSession::Instance()->GetLocation());
      if (!accepted) ShowMessage("The password is not correct.", platform::kMbOk | platform::kMbIconWarning);
    }
    if (!accepted) return false;
  }
  // Reached only after a successful login; RunExitSequence sets the status back to false.
  if (HUserDAO* users = HSession::Instance()->GetUserDAO()) users->SetLoginStatus(userId, true);
  return true;
}
