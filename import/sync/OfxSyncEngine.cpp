/*
 * Runs the Sync download: it turns the accounts into a table of work items, downloads them on one
 * thread per account and closes the run when the last item is done. Start and
 * StartWithNewPasswords accept a run only when idle, and the table's row number is the work index
 * used by workers, listener and password maps alike. m_stateLock guards the state, the table and
 * the per-account results; m_listenerLock guards the listener and the collected duplicates,
 * skipped entries and missing symbols. PostProcess works on the accounts that succeeded and
 * reports the outcome.
 */
#include "import/sync/OfxSyncEngine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/HChunkBuffer.h"
#include "core/HLog.h"
#include "core/Messages.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "import/HTransImporter.h"
#include "import/ImportFollowUp.h"
#include "import/ofx/CImportOfxDlg.h"
#include "import/sync/HSyncListener.h"
#include "import/sync/OfxSyncRequest.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HSymbolCache.h"
#include "model/transactions/HTradeCancelProcessor.h"
#include "platform/ProgressJob.h"
#include "platform/ReplacingFile.h"
#include "platform/SettingsStore.h"

const char* const OfxSyncEngine::kNoSyncAccounts =
    "None of the accounts is set for Sync download, please review the Add/Modify Account dialog.";
const char* const OfxSyncEngine::kAccountsNotRead =
    "The accounts could not be read from the database, so nothing was downloaded. Please try the Sync again.";
const char* const OfxSyncEngine::kMissingUnderlying =
    " One or more Option is missing an Underlying Stock definition. After import use Edit/Symbol(s) \xE2\x80\x93 "
    "Add/Modify to correct this.";
const char* const OfxSyncEngine::kDuplicatesFormat =
    "Duplicate transactions found. Such transactions will not be imported\n and will be saved in a file named %s";
const char* const OfxSyncEngine::kProcessFinished = "Process finished.";
const char* const OfxSyncEngine::kSyncFailed = "Sync failed: ";

namespace {

constexpr int kOfxLogChannel = 2;

std::mutex g_instanceLock;
OfxSyncEngine* g_instance = nullptr;

PackedTime PackedOf(const std::string& text) {
  // Zero stands for "no date": an empty column gives it, and so does text that does not begin with
  // a number, because strtoll then returns 0.
  if (text.empty()) return 0;
  return static_cast<PackedTime>(std::strtoll(text.c_str(), nullptr, 10));
}

HDateTime DayStart(const HDateTime& t) { return HDateTime(t.GetYear(), t.GetMonth(), t.GetDay()); }
HDateTime DayEnd(const HDateTime& t) { return HDateTime(t.GetYear(), t.GetMonth(), t.GetDay(), 23, 59, 59); }
HDateTime PlusDays(const HDateTime& t, int days) {
  HDateTime out = t;
  out.Add(0, 0, days, 0, 0, 0);
  return out;
}

}  // namespace

OfxSyncEngine::OfxSyncEngine() = default;

OfxSyncEngine::~OfxSyncEngine() {
  // The workers use this object's members and may still add duplicates, so they must end before
  // the leftover records are freed.
  JoinWorkers();
  for (auto& [acct, records] : m_duplicates)
    for (DBData* record : records) delete record;
}

OfxSyncEngine* OfxSyncEngine::Instance() {
  std::lock_guard<std::mutex> lock(g_instanceLock);
  if (!g_instance) g_instance = new OfxSyncEngine();
  return g_instance;
}

void OfxSyncEngine::Destroy() {
  std::lock_guard<std::mutex> lock(g_instanceLock);
  // The destructor joins the workers, so this call returns only after the running downloads have
  // ended.
  delete g_instance;
  g_instance = nullptr;
}

void OfxSyncEngine::JoinWorkers() {
  for (std::thread& worker : m_workers)
    if (worker.joinable()) worker.join();
  m_workers.clear();
}

bool OfxSyncEngine::Start(HSyncListener* listener, bool force) {
  std::lock_guard<std::recursive_mutex> state(m_stateLock);
  if (m_state != kIdle) return false;
  m_state = kStarting;
  m_newPasswordRun = false;
  SetListener(listener);
  // The new-password flag must be set before this call, because BuildWorkList filters the accounts
  // by it.
  const bool ok = BuildWorkList(force);
  m_passwordChangeRequired = false;
  {
    std::lock_guard<std::mutex> passwords(m_passwordLock);
    m_acceptedPasswords.clear();
  }
  if (!m_workTable.empty()) {
    m_state = kRunning;
    {
      std::lock_guard<std::recursive_mutex> lock(m_listenerLock);
      // The listener learns the rows before a worker exists, so no status or progress can arrive
      // for a row it has not seen.
      if (m_listener) m_listener->BeginRun(m_workTable);
    }
    StartWorkers();
    return true;
  }
  m_state = kIdle;
  {
    std::lock_guard<std::recursive_mutex> lock(m_listenerLock);
    if (m_listener) m_listener->RunEnded();
  }
  // An empty list has three causes. Unreadable accounts and a successful read without any due item
  // each get a message; a failed network check returns false without setting the flag, so this
  // method shows nothing for it.
  if (m_accountsUnreadable)
    ShowMessage(kAccountsNotRead, platform::kMbIconWarning);
  else if (ok)
    ShowMessage(kNoSyncAccounts, platform::kMbIconWarning);
  return false;
}

void OfxSyncEngine::StartWithNewPasswords(const std::map<int, std::string>& passwords, HSyncListener* listener,
                                          bool force) {
  std::lock_guard<std::recursive_mutex> state(m_stateLock);
  if (passwords.empty() || m_state != kIdle) return;
  m_requestedPasswords = passwords;
  m_state = kStarting;
  m_newPasswordRun = true;
  SetListener(listener);
  BuildWorkList(force);
  m_passwordChangeRequired = false;
  if (m_workTable.empty()) {
    m_state = kIdle;
    std::lock_guard<std::recursive_mutex> lock(m_listenerLock);
    if (m_listener) m_listener->RunEnded();
    return;
  }
  m_state = kRunning;
  {
    std::lock_guard<std::recursive_mutex> lock(m_listenerLock);
    if (m_listener) m_listener->BeginRun(m_workTable);
  }
  m_passwordByWorkIndex.clear();
  m_accountByWorkIndex.clear();
  m_succeeded.clear();
  for (std::size_t i = 0; i < m_workTable.size(); ++i) {
    const int acctId = std::atoi(m_workTable[i][AcctColId].c_str());
    // The entry exists, since BuildWorkList kept only accounts with a requested password. Each
    // item of an account gets the same one: if account 7 is split into rows 0, 1 and 2, all three
    // indexes map to its password.
    m_passwordByWorkIndex[static_cast<int>(i)] = m_requestedPasswords[acctId];
    m_accountByWorkIndex[static_cast<int>(i)] = acctId;
  }
  StartWorkers();
}

void OfxSyncEngine::StartWorkers() {
  // One worker per account; its items run in window order.
  std::vector<std::pair<std::string, std::vector<int>>> byAccount;
  // Groups the row numbers by account in order of first appearance: rows of accounts A, B, A give
  // the lists {0, 2} and {1}. Items of one account therefore never run at the same time, while
  // different accounts do.
  for (std::size_t i = 0; i < m_workTable.size(); ++i) {
    const std::string& acct = m_workTable[i][AcctColId];
    auto it = std::find_if(byAccount.begin(), byAccount.end(), [&](const auto& e) { return e.first == acct; });
    if (it == byAccount.end()) {
      byAccount.push_back({acct, {}});
      it = byAccount.end() - 1;
    }
    it->second.push_back(static_cast<int>(i));
  }
  for (auto& [acct, indexes] : byAccount)
    m_workers.emplace_back([this, items = indexes] { SyncWorker(items); });
}

void OfxSyncEngine::Cancel() {
  std::lock_guard<std::recursive_mutex> state(m_stateLock);
  // This only marks the state. It becomes idle again in AccountDone, after the last item has been
  // counted, so a canceled run still reports its end to the listener.
  if (m_state != kIdle) m_state = kCancelRequested;
}

bool OfxSyncEngine::IsIdle() {
  std::lock_guard<std::recursive_mutex> state(m_stateLock);
  return m_state == kIdle;
}

int OfxSyncEngine::GetState() {
  std::lock_guard<std::recursive_mutex> state(m_stateLock);
  return m_state;
}

void OfxSyncEngine::SetListener(HSyncListener* listener) {
  // The engine's own callbacks are made under this lock, so replacing the listener waits for one
  // that is in progress on another thread.
  std::lock_guard<std::recursive_mutex> lock(m_listenerLock);
  m_listener = listener;
}

bool OfxSyncEngine::IsPasswordChangeRequired() {
  std::lock_guard<std::recursive_mutex> state(m_stateLock);
  return m_passwordChangeRequired;
}

void OfxSyncEngine::SetPasswordChangeRequired() {
  std::lock_guard<std::recursive_mutex> state(m_stateLock);
  m_passwordChangeRequired = true;
}

void OfxSyncEngine::GetChangedPasswords(std::map<int, std::string>& passwords) {
  std::lock_guard<std::mutex> lock(m_passwordLock);
  passwords = m_acceptedPasswords;
}

HDateTime OfxSyncEngine::GetReferenceTime() {
  std::lock_guard<std::recursive_mutex> state(m_stateLock);
  return m_referenceTime;
}

void OfxSyncEngine::SetReferenceTime(const HDateTime& utc) {
  std::lock_guard<std::recursive_mutex> state(m_stateLock);
  m_referenceTime = utc;
}

bool OfxSyncEngine::HasGap(const std::string& acctId) {
  std::lock_guard<std::recursive_mutex> state(m_stateLock);
  auto it = m_gapByAccount.find(acctId);
  return it != m_gapByAccount.end() && it->second;
}

void OfxSyncEngine::MarkGap(const std::string& acctId) {
  std::lock_guard<std::recursive_mutex> state(m_stateLock);
  m_gapByAccount[acctId] = true;
}

std::set<std::string> OfxSyncEngine::SucceededAccounts() {
  std::lock_guard<std::recursive_mutex> state(m_stateLock);
  return m_succeeded;
}

void OfxSyncEngine::RecordFailure(const std::string& acctId, const std::string& reason) {
  std::lock_guard<std::recursive_mutex> state(m_stateLock);
  // emplace keeps the first reason: when several windows of an account fail, later failures do not
  // replace it. An account can be both here and in m_succeeded if only some of its windows failed.
  m_failed.emplace(acctId, reason);
}

std::map<std::string, std::string> OfxSyncEngine::FailedAccounts() {
  std::lock_guard<std::recursive_mutex> state(m_stateLock);
  return m_failed;
}

std::string OfxSyncEngine::RunOutcomeText() {
  const std::map<std::string, std::string> failed = FailedAccounts();
  if (failed.empty()) return kProcessFinished;
  // A single failure is reported without the account's name. With more, each gets its own line, in
  // the text order of the ids ("10" before "9"), and the id stands in where no name is found.
  if (failed.size() == 1) return kSyncFailed + failed.begin()->second;
  std::string text = kSyncFailed;
  AccountsTable accounts;
  for (const auto& [acctId, reason] : failed) {
    std::string name;
    if (!accounts.GetAccountName(std::atoi(acctId.c_str()), name) || name.empty()) name = acctId;
    text += "\n" + name + ": " + reason;
  }
  return text;
}

void OfxSyncEngine::SetHttpOptions(const platform::HttpOptions& options) {
  std::lock_guard<std::mutex> lock(m_optionsLock);
  m_httpOptions = options;
}

platform::HttpOptions OfxSyncEngine::GetHttpOptions() {
  std::lock_guard<std::mutex> lock(m_optionsLock);
  return m_httpOptions;
}

bool OfxSyncEngine::IsInternetReachable() {
  const std::string url = platform::SettingsStore::Instance().GetString(g_strSettingsSection, g_strSettingSyncCheckUrl);
  // Without a configured address there is nothing to probe, and the network counts as reachable.
  if (url.empty()) return true;
  platform::HttpOptions options = GetHttpOptions();
  // These settings go into a local copy, so the short timeouts do not affect the downloads.
  options.userAgent = "QMARK";
  options.connectTimeoutSeconds = 15;
  options.stallTimeoutSeconds = 15;
  platform::HttpClient client(options);
  platform::HttpResponse response;
  if (client.Get(url, {{"Cache-Control", "no-cache"}, {"Pragma", "no-cache"}}, response)) return true;
  // Name not resolved, no connection, timeout: not reachable; anything else
  // (a TLS refusal, say) still means a network is there.
  return response.error != 6 && response.error != 7 && response.error != 28;
}

bool OfxSyncEngine::BuildWorkList(bool force) {
  std::lock_guard<std::recursive_mutex> state(m_stateLock);
  m_workTable.clear();
  // Joining while holding m_stateLock cannot block on the old workers: both callers require the
  // idle state, which the last worker sets only after all items are counted, and it needs no lock
  // after that.
  JoinWorkers();
  m_finished.clear();
  m_gapByAccount.clear();
  m_succeeded.clear();
  m_failed.clear();
  m_accountsUnreadable = false;
  // force overrides a failed network check.
  if (!IsInternetReachable() && !force) return false;
  if (HLog* log = HLog::Instance()) log->Write(kOfxLogChannel, "Sync called\n");

  DBQueryResult rows;
  AccountsTable accounts;
  if (!accounts.GetSyncAccounts(rows)) {
    m_accountsUnreadable = true;
    return false;
  }
  for (const HRow& source : rows) {
    if (source.size() < AcctColCount) continue;
    HRow row = source;
    const int acctId = std::atoi(row[AcctColId].c_str());
    // A run with new passwords covers only the accounts a password was given for.
    if (m_newPasswordRun && m_requestedPasswords.find(acctId) == m_requestedPasswords.end()) continue;
    AccountRow account;
    account.Set(AcctColId, row[AcctColId]);
    if (!accounts.GetAccount(account)) {
      // One unreadable account drops the whole list, including items already added, so no partial
      // run starts.
      m_workTable.clear();
      m_accountsUnreadable = true;
      return false;
    }
    const int days = std::atoi(account.Get(AcctColDaysPerReq).c_str());
    if (row[AcctColBrokOfxUrl].empty()) continue;
    const std::string method = row[AcctColSyncMthd];

    // With -1 the range is not split. The window computed here only decides whether the account is
    // due: the row is added with its date columns unchanged. force adds an account with a positive
    // syncable value even when the window is empty or reversed.
    if (days == -1) {
      HDateTime from, to;
      if (method == "1") {
        from = PackedOf(row[AcctColSyncDtStrt]);
        to = PackedOf(row[AcctColSyncDtEnd]);
      } else if (method == "0") {
        from = PackedOf(row[AcctColSyncDtStrt]);
        if (from.IsZero()) from = PackedOf(row[AcctColLastSync]);
        to = HDateTime::NowUtc();
      }
      const bool windowSet = from < to;
      if ((force && std::atoi(row[AcctColSyncable].c_str()) > 0) || windowSet) m_workTable.push_back(row);
      continue;
    }
    if (method == "0") {
      // An automatic account: one item, whose window the request takes from
      // the last sync.
      m_workTable.push_back(row);
      continue;
    }

    // Windows of N days, each but the last ending at 23:59:59 of its last day.
    HDateTime start = PackedOf(row[AcctColSyncDtStrt]);
    HDateTime end = PackedOf(row[AcctColSyncDtEnd]);
    if (start.IsZero()) start = HDateTime(HDateTime::Now().GetYear() - 5, 1, 1);
    if (end.IsZero()) end = HDateTime::Now();
    // An end at exactly midnight is taken as a date without a time and extended to 23:59:59, so
    // that the last day is included.
    if (end.GetHour() == 0 && end.GetMinute() == 0 && end.GetSecond() == 0) end = DayEnd(end);
    auto addItem = [&](const HDateTime& from, const HDateTime& to) {
      HRow item = row;
      item[AcctColSyncDtStrt] = std::to_string(from.GetValue());
      item[AcctColSyncDtEnd] = std::to_string(to.GetValue());
      m_workTable.push_back(std::move(item));
    };
    HDateTime cs = start;
    // A window runs from its first day to the end of the day that lies the given number of days
    // later. With 10 days, 1 March to 25 March gives 1 to 11, 12 to 22 and 23 to 25 March. A value
    // of 0, which atoi also returns for empty text, gives one window per day.
    HDateTime ce = DayEnd(PlusDays(DayStart(start), days));
    if (ce >= end) {
      addItem(start, end);
      continue;
    }
    while (ce <= end) {
      addItem(cs, ce);
      cs = PlusDays(DayStart(ce), 1);
      ce = DayEnd(PlusDays(cs, days));
    }
    // Adds the shorter rest. If the last full window ended exactly at the end, cs is already on
    // the next day and nothing is added.
    if (cs < end) addItem(cs, end);
  }
  return true;
}

bool OfxSyncEngine::GetWorkItemAccount(int workIndex, std::string& acctId, std::string& acctName) {
  std::lock_guard<std::recursive_mutex> state(m_stateLock);
  if (workIndex < 0 || workIndex >= static_cast<int>(m_workTable.size())) return false;
  acctId = m_workTable[workIndex][AcctColId];
  acctName = m_workTable[workIndex][AcctColName];
  return true;
}

bool OfxSyncEngine::GetWorkRow(int workIndex, HRow& row) {
  std::lock_guard<std::recursive_mutex> state(m_stateLock);
  if (workIndex < 0 || workIndex >= static_cast<int>(m_workTable.size())) return false;
  row = m_workTable[workIndex];
  return true;
}

void OfxSyncEngine::RecordNewPassword(int workIndex, const std::string& password) {
  int acctId = 0;
  {
    std::lock_guard<std::recursive_mutex> state(m_stateLock);
    auto it = m_accountByWorkIndex.find(workIndex);
    // The index map is filled by StartWithNewPasswords; an index it does not hold is ignored.
    if (it == m_accountByWorkIndex.end()) return;
    acctId = it->second;
  }
  std::lock_guard<std::mutex> lock(m_passwordLock);
  m_acceptedPasswords[acctId] = password;
}

void OfxSyncEngine::RecordDuplicates(const std::string& acctId, std::vector<DBData*>& records) {
  std::lock_guard<std::recursive_mutex> lock(m_listenerLock);
  auto& list = m_duplicates[acctId];
  // The engine takes over the records: the caller's list is emptied, and they are deleted after
  // the duplicates file is composed or in the destructor.
  list.insert(list.end(), records.begin(), records.end());
  records.clear();
}

void OfxSyncEngine::AddMissingUnderlyings(const std::set<std::string>& symbols) {
  std::lock_guard<std::recursive_mutex> lock(m_listenerLock);
  m_optionsWithoutUnderlying.insert(m_optionsWithoutUnderlying.end(), symbols.begin(), symbols.end());
}

void OfxSyncEngine::RecordNotImported(const std::vector<OfxSkippedEntry>& entries) {
  std::lock_guard<std::recursive_mutex> lock(m_listenerLock);
  AppendNotImported(m_notImported, entries);
}

std::string OfxSyncEngine::LastNotImportedPath() {
  std::lock_guard<std::recursive_mutex> lock(m_listenerLock);
  return m_lastNotImportedPath;
}

void OfxSyncEngine::WriteNotImportedFile() {
  std::vector<OfxSkippedEntry> entries;
  {
    std::lock_guard<std::recursive_mutex> lock(m_listenerLock);
    // The entries are moved out under the lock, and the file and messages are handled without it,
    // so an open message does not hold up other users of the lock. The path is cleared first and
    // stays empty if writing fails.
    entries.swap(m_notImported);
    m_lastNotImportedPath.clear();
  }
  if (entries.empty()) return;
  std::string path;
  if (!WriteNotImportedEntries(entries, path)) {
    ShowMessage(CImportOfxDlg::kNotImportedNotWritten + path, platform::kMbIconWarning);
    return;
  }
  ShowMessage(NotImportedMessage(entries.size(), path), platform::kMbIconInformation);
  std::lock_guard<std::recursive_mutex> lock(m_listenerLock);
  m_lastNotImportedPath = path;
}

void OfxSyncEngine::SyncWorker(std::vector<int> workIndexes) {
  for (int index : workIndexes) {
    HRow row;
    if (!GetWorkRow(index, row)) {
      // An item without a row is still counted; otherwise the run could not reach its total and
      // would never become idle.
      AccountDone(index);
      continue;
    }
    std::unique_ptr<OfxSyncRequest> request;
    {
      // The lock covers the read of the password map, which other workers use too, and operator[]
      // may insert into it.
      std::lock_guard<std::recursive_mutex> state(m_stateLock);
      if (m_newPasswordRun)
        request = std::make_unique<OfxSyncRequest>(this, index, m_passwordByWorkIndex[index]);
      else
        request = std::make_unique<OfxSyncRequest>(this, index);
    }
    request->SetRow(row);
    HChunkBuffer reply;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const HDateTime now = HDateTime::NowUtc();
    SetReferenceTime(now);
    // The request gets its own copy of the time, because the engine's shared value is overwritten
    // by whichever worker starts an item next.
    request->SetReferenceTime(now);
    const std::string& acctId = row[AcctColId];
    // A failed item keeps its bar where the failure stopped it; only a
    // stored statement fills it.
    if (request->PostRequest(row[AcctColBrokOfxUrl], reply)) {
      if (request->ProcessResponse(acctId, reply, row[AcctColBrokId])) {
        {
          std::lock_guard<std::recursive_mutex> state(m_stateLock);
          m_succeeded.insert(acctId);
        }
        request->ReportProgress(100);
      } else {
        // One failed window marks the account as having a gap, even if its other windows succeed.
        // The loop goes on with those windows.
        MarkGap(acctId);
        // A password change is asked for after the run: that item is done.
        if (request->PasswordChangeNeeded())
          request->ReportProgress(100);
        else
          RecordFailure(acctId, request->FailureReason());
      }
    } else {
      MarkGap(acctId);
      request->ReportStatus(kSyncFailed + request->FailureReason());
      RecordFailure(acctId, request->FailureReason());
    }
    // The request holds a pointer to this engine, so it is destroyed before AccountDone can
    // declare the run over.
    request.reset();
    AccountDone(index);
  }
}

void OfxSyncEngine::AccountDone(int workIndex) {
  {
    std::lock_guard<std::recursive_mutex> state(m_stateLock);
    m_finished.insert(workIndex);
    // Insert and comparison happen under one lock, so exactly one worker sees the set become full.
    // That worker carries out all the closing steps below on its own thread.
    if (m_finished.size() < m_workTable.size()) return;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(m_listenerLock);
    if (m_listener) m_listener->RunFinished();
  }
  WriteDuplicatesFile();
  WriteNotImportedFile();
  bool missing = false;
  {
    std::lock_guard<std::recursive_mutex> lock(m_listenerLock);
    missing = !m_optionsWithoutUnderlying.empty();
  }
  if (missing) ShowMessage(kMissingUnderlying, platform::kMbIconInformation);
  {
    std::lock_guard<std::recursive_mutex> lock(m_listenerLock);
    if (m_listener) m_listener->RunEnded();
  }
  std::lock_guard<std::recursive_mutex> state(m_stateLock);
  // The table outlives RunEnded, so the listener can still look up its rows there. The state is
  // still not idle during that callback, so a Start made from it is refused and cannot try to join
  // the thread it runs on.
  m_workTable.clear();
  m_state = kIdle;
}

std::string OfxSyncEngine::LastDuplicatesPath() {
  std::lock_guard<std::recursive_mutex> lock(m_listenerLock);
  return m_lastDuplicatesPath;
}

bool OfxSyncEngine::WriteDuplicatesFile() {
  std::map<std::string, std::vector<DBData*>> duplicates;
  {
    std::lock_guard<std::recursive_mutex> lock(m_listenerLock);
    duplicates.swap(m_duplicates);
  }
  if (duplicates.empty()) return true;
  const std::string folder = GetDataFolderPath();
  std::error_code error;
  // An error is not checked here; if the folder is missing, the write below fails and is reported
  // there.
  std::filesystem::create_directories(folder, error);
  const std::string path =
      (std::filesystem::path(folder) / ("Duplicates_" + DateTimeToStamp(HDateTime::Now()) + ".csv")).string();
  char text[2048];
  std::snprintf(text, sizeof text, kDuplicatesFormat, path.c_str());
  ShowMessage(text, platform::kMbIconInformation);

  std::string lines = std::string(CImportOfxDlg::kDuplicatesHeader) + "\r\n";
  {
    AccountsTable accounts;
    for (const auto& [acctId, records] : duplicates) {  // ascending acct_id text
      std::string name;
      accounts.GetAccountName(std::atoi(acctId.c_str()), name);
      for (const DBData* record : records) lines += DuplicateLine(*record, name) + "\r\n";
    }
  }
  // The lines now hold all that is needed, so the records are freed whether or not the write
  // succeeds.
  for (auto& [acctId, records] : duplicates)
    for (DBData* record : records) delete record;
  // The user's trades: readable by the owner only, as every list of them.
  const bool written = platform::WriteFileReplacing(path, lines, 0600);
  if (!written) ShowMessage(CImportOfxDlg::kDuplicatesNotWritten + path, platform::kMbIconWarning);
  {
    std::lock_guard<std::recursive_mutex> lock(m_listenerLock);
    m_lastDuplicatesPath = written ? path : std::string();
  }
  return written;
}

bool OfxSyncEngine::PostProcess() {
  const std::set<std::string> accounts = SucceededAccounts();
  // What failed after the statements were stored (the regroup): they stay
  // stored, and the message says so.
  std::string followUp;
  const bool ok = platform::RunWithProgress(
      "QM is processing your request, please wait...", [accounts, &followUp](const platform::ProgressReport& report) {
        report.SetStatusText("Processing canceled trades...");
        HTradeCancelProcessor processor;
        int count = 0;
        std::string path;
        // Without a successful account the trade processing is skipped and counts as done. The
        // refresh below runs in either case, even after a failure.
        const bool canceled = accounts.empty() || processor.ProcessCanceledTrades(accounts, count, path);
        report.SetPercent(50);
        report.SetStatusText("Refreshing data...");
        HSymbolCache::Invalidate(1, {});
        followUp = RunAfterStoring([] {
          HTransImporter::ReloadAllManagers();
          HTransImporter::NotifyScreens();
        });
        report.SetStatusText(kProcessFinished);
        report.SetPercent(100);
        return canceled;
      });
  const std::string outcome = RunOutcomeText();
  if (!followUp.empty()) {
    // With 3 successful accounts this reads "The statements of 3 account(s) were stored."; with
    // none it stays empty.
    const std::string stored = accounts.empty() ? std::string()
                                                : "The statements of " + std::to_string(accounts.size()) +
                                                      " account(s) were stored.";
    ShowMessage(WithCorporateActionNotices(outcome + "\n\n" + StoredThenFailedMessage(stored, followUp)),
                platform::kMbIconWarning);
    return ok;
  }
  bool warning = false;
  const std::string text = WithCorporateActionNotices(outcome, &warning);
  // The information icon needs both an outcome without failed accounts and notices without a
  // warning. The returned value comes from the progress job alone, so failed downloads show in the
  // message and not in the result.
  ShowMessage(text, outcome == kProcessFinished && !warning ? platform::kMbIconInformation : platform::kMbIconWarning);
  return ok;
}
