#pragma once
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/HDateTime.h"
#include "core/HTable.h"
#include "import/ofx/HOfxResponse.h"
#include "platform/HttpClient.h"

class DBData;
class HSyncListener;

// The setting (section "Settings") naming the page fetched to tell whether
// the internet is reachable before a sync; when it is empty or missing the
// test is passed over and the network counts as reachable.
inline constexpr const char* g_strSettingSyncCheckUrl = "sync_check_url";

// The process's Sync Download: builds the work list of the current client's
// syncable accounts (an account and one date window per work item), runs the
// items, reports them to a listener and collects what the items report
// (duplicates, options without underlying, accepted passwords).
//
// Each account's items run one after another, in window order, on a worker
// thread of that account; the accounts run at the same time. Every item ends
// with progress 100 and through AccountDone; the worker that finishes the
// last item ends the run.
//
// Locks: the state lock (state, reference time, finished and succeeded sets,
// work-item lookups; held through Start and StartWithNewPasswords); the
// listener lock (listener, every notification, duplicates, options without
// underlying), only ever taken inside the state lock, never around it; the
// password lock, never held together with another.
class OfxSyncEngine {
 public:
  OfxSyncEngine();
  virtual ~OfxSyncEngine();
  OfxSyncEngine(const OfxSyncEngine&) = delete;
  OfxSyncEngine& operator=(const OfxSyncEngine&) = delete;

  static OfxSyncEngine* Instance();
  static void Destroy();

  // The message shown when no account is set for sync.
  static const char* const kNoSyncAccounts;
  // The message shown when the accounts could not be read.
  static const char* const kAccountsNotRead;
  static const char* const kMissingUnderlying;
  static const char* const kDuplicatesFormat;
  static const char* const kProcessFinished;
  // The start of a failed item's status and of the message after a run
  // with failures: "Sync failed: " and the reason.
  static const char* const kSyncFailed;

  enum State { kIdle = 0, kRunning = 1, kStarting = 2, kCancelRequested = 3 };

  bool Start(HSyncListener* listener, bool force);
  void StartWithNewPasswords(const std::map<int, std::string>& passwords, HSyncListener* listener, bool force);
  void Cancel();
  bool IsIdle();
  void SetListener(HSyncListener* listener);
  bool IsPasswordChangeRequired();
  void GetChangedPasswords(std::map<int, std::string>& passwords);
  // Canceled trades of the succeeded accounts, then the caches and screens
  // refreshed, on a worker under the installed progress runner; then
  // "Process finished." or, when an item failed, "Sync failed: reason".
  bool PostProcess();

  bool BuildWorkList(bool force);
  bool IsInternetReachable();
  // The work items of one account, one after another.
  void SyncWorker(std::vector<int> workIndexes);
  void AccountDone(int workIndex);

  // --- used by the items
  bool GetWorkItemAccount(int workIndex, std::string& acctId, std::string& acctName);
  bool GetWorkRow(int workIndex, HRow& row);
  void RecordNewPassword(int workIndex, const std::string& password);
  // Takes the records over.
  void RecordDuplicates(const std::string& acctId, std::vector<DBData*>& records);
  void AddMissingUnderlyings(const std::set<std::string>& symbols);
  // Entries of the stored replies that were not imported; listed in a file
  // and told to the user when the run ends.
  void RecordNotImported(const std::vector<OfxSkippedEntry>& entries);
  // The path of the last file of entries not imported (empty when none).
  std::string LastNotImportedPath();
  void SetPasswordChangeRequired();
  int GetState();
  HDateTime GetReferenceTime();
  void SetReferenceTime(const HDateTime& utc);
  // The listener lock with the listener (null when none); notifications are
  // made while it is held.
  std::recursive_mutex& ListenerLock() { return m_listenerLock; }
  HSyncListener* ListenerUnlocked() { return m_listener; }
  // The duplicates written to the data folder and emptied; false when the
  // file could not be written.
  bool WriteDuplicatesFile();
  // The path of the last duplicates file written (empty when none).
  std::string LastDuplicatesPath();

  // Options of the HTTP client the items post with (the tests add their CA).
  void SetHttpOptions(const platform::HttpOptions& options);
  platform::HttpOptions GetHttpOptions();
  // Waits for the workers of the last run (their threads ended).
  void JoinWorkers();
  const HTable& WorkTable() const { return m_workTable; }
  std::set<std::string> SucceededAccounts();
  // The reason the first failed item of each account of this run gave,
  // by account id.
  void RecordFailure(const std::string& acctId, const std::string& reason);
  std::map<std::string, std::string> FailedAccounts();
  // The message that ends a run: "Process finished." when nothing failed,
  // else "Sync failed: " and the reason (one line per account when more
  // than one failed).
  std::string RunOutcomeText();
  // True once a window of the account failed in this run (its later windows
  // then leave acct_last_dtend where it is); under the state lock.
  bool HasGap(const std::string& acctId);
  void MarkGap(const std::string& acctId);

 private:
  void StartWorkers();

  HSyncListener* m_listener = nullptr;
  HTable m_workTable;
  std::vector<std::thread> m_workers;
  std::set<int> m_finished;
  std::set<std::string> m_succeeded;
  std::map<std::string, std::string> m_failed;
  HDateTime m_referenceTime;
  int m_state = kIdle;
  std::map<std::string, std::vector<DBData*>> m_duplicates;
  std::vector<std::string> m_optionsWithoutUnderlying;
  std::recursive_mutex m_listenerLock;
  std::recursive_mutex m_stateLock;
  std::mutex m_passwordLock;
  std::map<int, std::string> m_requestedPasswords;
  std::map<int, std::string> m_passwordByWorkIndex;
  bool m_passwordChangeRequired = false;
  bool m_newPasswordRun = false;
  std::map<int, std::string> m_acceptedPasswords;
  std::map<int, int> m_accountByWorkIndex;
  // Per account (acct_id): true once one of its windows failed this run, so
  // later windows leave acct_last_dtend where it is.
  std::map<std::string, bool> m_gapByAccount;
  std::string m_lastDuplicatesPath;
  std::vector<OfxSkippedEntry> m_notImported;
  std::string m_lastNotImportedPath;
  // True when the last BuildWorkList could not read the accounts.
  bool m_accountsUnreadable = false;
  // Writes the entries not imported (see RecordNotImported).
  void WriteNotImportedFile();
  platform::HttpOptions m_httpOptions;
  std::mutex m_optionsLock;
};
