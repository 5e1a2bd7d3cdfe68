#include "import/HTransImporter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>
#include <tuple>

#include "core/Enumerations.h"
#include "core/FileUtil.h"
#include "core/HDateTime.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "core/WorkerThreads.h"
#include "import/FileAssociation.h"
#include "import/ImportFollowUp.h"
#include "import/ImportEntry.h"
#include "import/ofx/CImportOfxDlg.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBTable.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/events/RefusedReapplyRows.h"
#include "model/events/StoreWithReapply.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/ImportRowsReport.h"
#include "model/transactions/TransRecord.h"
#include "model/transactions/TransTimeUpdater.h"
#include "platform/MessageBox.h"
#include "platform/ProgressJob.h"
#include "screens/ChangeNotification.h"
#include "services/QmServices.h"

namespace {

// Rows stored per load while the commit reports its progress.
constexpr std::size_t kRowsPerLoad = 1000;

// The services library reports through a plain function; the report of the
// worker that called it is found through the thread.
thread_local const platform::ProgressReport* t_ServicesReport = nullptr;

bool ForwardServicesProgress(std::string text, int value) {
  if (!t_ServicesReport) return true;
  std::string status = "Importing File... " + text;
  if (value > 0) status += " (" + std::to_string(value) + ")";
  t_ServicesReport->SetStatusText(status);
  return true;
}

// Keeps the progress window moving through a commit whose phases partly
// report nothing themselves (the corporate actions, the regroup): every half
// second the current phase's text is shown again with the seconds it has
// taken so far.
class ProgressTicker {
 public:
  explicit ProgressTicker(const platform::ProgressReport& report) : m_report(report) {
    // Without a thread of its own the commit still runs; only the repeats
    // are missing.
    try {
      m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
    }
  }
  ~ProgressTicker() {
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }
  ProgressTicker(const ProgressTicker&) = delete;
  ProgressTicker& operator=(const ProgressTicker&) = delete;

  void Phase(const std::string& text) {
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      m_text = text;
      m_started = std::chrono::steady_clock::now();
    }
    m_report.SetStatusText(text);
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_wake.wait_for(lock, std::chrono::milliseconds(500), [this] { return m_stop; })) {
      if (m_text.empty()) continue;
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::steady_clock::now() - m_started)
                               .count();
      const std::string text = m_text + " (" + std::to_string(seconds) + " s)";
      // The window is told outside the lock: it has a lock of its own.
      lock.unlock();
      m_report.SetStatusText(text);
      lock.lock();
    }
  }

  const platform::ProgressReport m_report;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stop = false;
  std::string m_text;
  std::chrono::steady_clock::time_point m_started;
  std::thread m_thread;
};

// The number of rows trans_table holds; -1 when it cannot be read.
std::int64_t StoredTransactionCount() {
  Database* db = Database::Instance();
  DBQueryResult rows;
  if (!db || !db->Select("select count(*) from trans_table", rows) || rows.size() == 0 || rows[0].empty()) return -1;
  return StrToInt64(rows[0][0]);
}

}  // namespace

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
  return ToLower(a) < ToLower(b);
}

std::string GetLogsFolder() { return GetProgramFolder() + "/qm_data_files/Logs/"; }

std::string GetImportExportFolder() { return GetLogsFolder() + "Import_Export/"; }

HTransImporter::HTransImporter() { InitSymbolTemplates(); }

HTransImporter::~HTransImporter() {
  m_SymbolTemplates.clear();
  m_Rows.clear();
  m_SymbolRows.clear();
}

// The hooks are the program's one pair, shared with every other change of
// stored data.
void HTransImporter::SetRefreshHooks(std::function<void()> reloadManagers, std::function<void()> notifyAllPages) {
  ::SetRefreshHooks(std::move(reloadManagers), std::move(notifyAllPages));
}

bool HTransImporter::ImportWithServices(std::string path, std::string acctId, std::string acctName) {
  // The log is written where the result message points, so the folder must
  // exist before the import starts.
  const std::string folder = GetImportExportFolder();
  std::error_code error;
  std::filesystem::create_directories(folder, error);

  // What the import stores is counted, to be named when a later step fails.
  const std::int64_t before = StoredTransactionCount();
  // What the import stored and left out, which it leaves on its thread.
  ImportRowsReport rows;
  // A worker that cannot be started counts as a failed import.
  const bool ok = platform::RunWithProgress("Importing File...", [&](const platform::ProgressReport& report) {
    report.SetPercent(0);
    report.SetStatusText("Importing File...");
    TakeImportRowsReport();
    const bool imported = ServicesImportThread(path, acctId, acctName, report);
    rows = TakeImportRowsReport();
    return imported;
  });

  // The closing message says how many transactions were stored and names
  // each row left out, with the action and the lot that refused it.
  const std::string told = rows.Text();
  const std::string detail = (told.empty() ? std::string() : told + "\n\n") + "For details, see log in: " + folder;
  // What the import stored stays stored whatever fails after it.
  const std::string failure = RunAfterStoring([] {
    ReloadManagers();
    NotifyAllPages();
  });
  if (ok) {
    bool warning = false;
    const std::string text = WithCorporateActionNotices("File Import Successful.\n" + detail, &warning);
    ShowMessage(text, warning || !rows.Whole() ? platform::kMbIconWarning : platform::kMbIconInformation);
  } else {
    ShowMessageCaption(WithCorporateActionNotices("File Import Failed.\n" + detail), "Error",
                       platform::kMbIconWarning);
  }
  if (!failure.empty()) {
    const std::int64_t after = StoredTransactionCount();
    const std::int64_t stored = before >= 0 && after > before ? after - before : 0;
    ShowMessage(StoredThenFailedMessage(stored > 0 ? std::to_string(stored) + " transaction(s) of the file were stored."
                                                   : std::string(),
                                        failure),
                platform::kMbIconWarning);
  }
  return ok;
}

bool HTransImporter::ServicesImportThread(const std::string& path, const std::string& acctId,
                                          const std::string& acctName, const platform::ProgressReport& report) {
  t_ServicesReport = &report;
  const bool ok = QmServices::ImportFile(path, GetImportExportFolder(), acctId, acctName, &ForwardServicesProgress);
  t_ServicesReport = nullptr;
  if (ok) {
    report.SetStatusText("Import Complete. Refreshing data...");
    report.SetPercent(80);
    if (HSymbolCache* cache = HSymbolCache::Instance(false)) cache->LoadAll();
  }
  report.SetPercent(100);
  return ok;
}

const char* const HTransImporter::kCanceledMessage =
    "The import was cancelled. Nothing of the file was stored: the database is as it was before the import.";

bool HTransImporter::CommitImport() { return CommitImport(platform::ProgressReport()); }

namespace {
std::atomic<HTransImporter::PartHook> g_partHook{nullptr};

// What the user is told of a failure of the storing's own work.
std::string StoreFailureText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return "There was not enough memory to prepare the transactions for storing.";
  } catch (const std::exception& e) {
    return std::string("The transactions could not be prepared for storing: ") + e.what();
  } catch (...) {
  }
  return "The transactions could not be prepared for storing.";
}
}  // namespace

void HTransImporter::SetPartHook(PartHook hook) { g_partHook.store(hook); }

bool HTransImporter::CommitImport(const platform::ProgressReport& report) {
  ProgressTicker ticker(report);
  ticker.Phase("Updating Transactions Time");
  // The trade times are given out in steps: what the database holds for
  // the rows' accounts and symbols is read here, and each part's times are
  // moved just before its statement values are made, beside the storing of
  // the part before it. The rows come out as one pass over all of them
  // before the storing would leave them; every row is moved whatever
  // becomes of the storing. A second try at storing (after a refused
  // re-apply) stores the rows with the times they were given.
  std::vector<HRow>& rows = m_Rows.m_Rows;
  TransTimeUpdater times;
  times.ReadStored(rows);
  std::size_t timesMoved = 0;
  bool timesGiven = false;
  auto moveTimes = [&](std::size_t end) {
    if (timesGiven) return;
    times.MoveTimes(timesMoved, end);
    timesMoved = std::max(timesMoved, end);
  };

  Database* db = Database::Instance();
  m_StoreError.clear();
  m_FollowUpError.clear();
  m_Canceled = false;
  m_LeftOut.str(std::string());
  m_LeftOut.clear();
  m_LeftOutCount = 0;
  m_LeftOutNotice.clear();
  m_LeftOutNames.clear();
  RefusedReapplyRows leftOut;
  // Each row's place among the file's transactions, which names it when it
  // is left out; the rows left out in that order, whatever try left them
  // out: place, rejected-row line and name.
  std::vector<std::size_t> places(rows.size());
  for (std::size_t i = 0; i < places.size(); ++i) places[i] = i + 1;
  std::vector<std::tuple<std::size_t, std::string, std::string>> leftOutRows;
  for (;;) {
    if (!db->BeginTransaction()) {
      m_StoreError = db->LastErrorText();
      moveTimes(rows.size());
      return false;
    }
    ticker.Phase("Storing Transactions");
    report.SetPercent(0);
    // Until the commit below, everything stored rolls back.
    report.OfferCancel();
    bool ok = true;
    m_Refused.str(std::string());
    m_Refused.clear();
    m_RefuseCount = 0;
    // A failure of the storing's own work (an allocation failure), here or
    // beside it, fails the import: the transaction rolls back.
    std::exception_ptr failure;
    try {
      if (rows.empty()) {
        HTable none;
        ok = db->load(none, "trans_table");
      }
      DBTableBase* table = rows.empty() ? nullptr : db->GetTableMgr()->get("trans_table");
      if (!rows.empty() && !table) ok = false;
      std::optional<DBTableBase::Loader> loader;
      if (table) loader.emplace(*table);
      // Each part's rows get their times and are turned into statement values
      // on a thread of their own while the part before them is stored.
      DBTableBase::Loader::Part next;
      if (ok && loader) {
        moveTimes(std::min(rows.size(), kRowsPerLoad));
        next = loader->Prepare(rows, 0, std::min(rows.size(), kRowsPerLoad));
      }
      for (std::size_t start = 0; ok && start < rows.size(); start += kRowsPerLoad) {
        if (report.Canceled()) {
          m_Canceled = true;
          ok = false;
          break;
        }
        const std::size_t end = std::min(rows.size(), start + kRowsPerLoad);
        DBTableBase::Loader::Part part = std::move(next);
        next.clear();
        // The side work throws nothing: its failure is handed over here.
        std::exception_ptr prepareFailure;
        std::optional<SideWork> prepare;
        if (end < rows.size())
          prepare.emplace([&] {
            try {
              if (PartHook hook = g_partHook.load()) hook(end);
              const std::size_t partEnd = std::min(rows.size(), end + kRowsPerLoad);
              moveTimes(partEnd);
              next = loader->Prepare(rows, end, partEnd);
            } catch (...) {
              prepareFailure = std::current_exception();
            }
          });
        // A row the database refuses (a number beyond its column, a text over
        // its length) is left out and named; the others are stored.
        ok = loader->Store(std::move(part), false, [&](std::size_t row, const std::string& reason) {
          WriteRowLine(m_Refused, rows[start + row], "not stored: " + reason, true);
          ++m_RefuseCount;
        });
        if (prepare) prepare->Wait();
        if (prepareFailure) std::rethrow_exception(prepareFailure);
        report.SetPercent(static_cast<int>(end * 100 / rows.size()));
      }
    } catch (...) {
      failure = std::current_exception();
      ok = false;
    }
    try {
      moveTimes(rows.size());
    } catch (...) {
      // The rows keep the times given so far; the storing is decided apart.
    }
    timesGiven = true;
    // A cancel that came with the last rows still rolls them back.
    if (ok && report.Canceled()) {
      m_Canceled = true;
      ok = false;
    }
    if (failure) {
      m_StoreError = StoreFailureText(failure);
      m_Canceled = false;
    } else if (!ok && !m_Canceled) {
      m_StoreError = db->LastErrorText();
    }
    if (!ok) {
      db->EndTransaction(2);
      return false;
    }
    // Each symbol's corporate actions are applied again from its earliest
    // row, at the commit: the rows land with that re-apply or not at all.
    QueueStoredSymbols();
    TakeCommitOutcome();
    if (db->EndTransaction(1)) break;
    const StoredChange outcome = TakeCommitOutcome();
    const std::string commitError = db->LastErrorText();
    db->EndTransaction(2);
    if (outcome.Stored() || outcome.symbols.empty()) {
      m_StoreError = outcome.Stored() ? commitError : outcome.RefusalText();
      return false;
    }
    if (!leftOut.Take(outcome.symbols, outcome.notices)) {
      m_StoreError = outcome.RefusalText();
      return false;
    }
    if (!outcome.notices.empty() && m_LeftOutNotice.find(outcome.notices) == std::string::npos)
      m_LeftOutNotice += (m_LeftOutNotice.empty() ? "" : "\n\n") + outcome.notices;
    // The rows that met the refused re-apply are left out and named; a row
    // dated after every action of its symbol stays. The rest is stored again.
    const int symbolColumn = TransTimeUpdater::GetTransColumnIndex("sym_name");
    const int dateColumn = TransTimeUpdater::GetTransColumnIndex("trans_dttrade");
    if (symbolColumn < 0 || dateColumn < 0) {
      m_StoreError = outcome.RefusalText();
      return false;
    }
    // Of the rows before the actions, only those the re-apply refuses are
    // left out: a good row among them is stored, as it would be alone.
    const std::size_t needed = static_cast<std::size_t>(std::max(symbolColumn, dateColumn));
    std::vector<std::size_t> candidates, unitRows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const HRow& row = rows[i];
      if (row.size() <= needed || !outcome.symbols.count(row[static_cast<std::size_t>(symbolColumn)])) continue;
      const HDateTime traded(Trim(row[static_cast<std::size_t>(dateColumn)]));
      if (leftOut.LeavesOut(row[static_cast<std::size_t>(symbolColumn)], traded))
        candidates.push_back(i);
      else
        unitRows.push_back(i);
    }
    std::vector<std::size_t> order(candidates.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Stores the rows kept so far with the candidates added, and queues
    // their symbols; with `ids`, the ids they were stored under, in order.
    auto storeTried = [&](const std::vector<std::size_t>& added, std::vector<std::string>* ids) {
      HTable tried;
      std::map<std::string, PackedTime> earliest;
      auto take = [&](std::size_t i) {
        tried.push_back(rows[i]);
        const std::string& symbol = rows[i][static_cast<std::size_t>(symbolColumn)];
        const PackedTime date = HDateTime(Trim(rows[i][static_cast<std::size_t>(dateColumn)])).GetValue();
        auto [it, added] = earliest.emplace(symbol, date);
        if (!added && date < it->second) it->second = date;
      };
      for (std::size_t i : unitRows) take(i);
      for (std::size_t a : added) take(candidates[a]);
      std::string lastId;
      if (ids && !RefusedReapplyRows::LastId(lastId)) return false;
      if (!db->load(tried, "trans_table")) return false;
      if (ids && (!RefusedReapplyRows::StoredSince(lastId, *ids) || ids->size() != tried.size())) return false;
      if (CorpActionEngine* engine = CorpActionEngine::Instance())
        for (const auto& [symbol, date] : earliest) engine->QueueSymbol(symbol, DateTimeToString(HDateTime(date)));
      return true;
    };
    // The search shows how far it got, and stops at the user's Cancel.
    ticker.Phase("Finding the Transactions the Corporate Actions Refuse");
    report.SetPercent(0);
    RefusedReapplyRows::Steps steps;
    steps.decided = [&report](std::size_t decided, std::size_t of) {
      report.SetPercent(of ? static_cast<int>(decided * 100 / of) : 100);
    };
    steps.canceled = [&report] { return report.Canceled(); };
    bool canceled = false;
    const std::vector<std::size_t> refusedAt = leftOut.Find(
        outcome.symbols, order,
        [&](const std::vector<std::size_t>& tried) {
          // The kept rows are stored first, then the tried ones.
          return RefusedReapplyRows::ProbeReapply(
              [&](std::vector<std::string>& ids) { return storeTried(tried, &ids); }, unitRows.size());
        },
        [&](const std::vector<std::size_t>& added) {
          return RefusedReapplyRows::TryReapply([&] { return storeTried(added, nullptr); });
        },
        steps, canceled);
    if (canceled) {
      m_Canceled = true;
      return false;
    }
    std::set<std::size_t> refusedRows;
    for (std::size_t at : refusedAt) refusedRows.insert(candidates[at]);
    std::vector<HRow> kept;
    std::vector<std::size_t> keptPlaces;
    kept.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      HRow& row = rows[i];
      const std::string symbol = row.size() > needed ? row[static_cast<std::size_t>(symbolColumn)] : std::string();
      if (refusedRows.count(i)) {
        std::ostringstream line;
        WriteRowLine(line, row,
                     "not stored: the corporate actions of " + symbol + " could not be applied again with it", true);
        leftOutRows.emplace_back(places[i], line.str(), RowName(row, places[i]));
      } else {
        kept.push_back(std::move(row));
        keptPlaces.push_back(places[i]);
      }
    }
    rows.swap(kept);
    places.swap(keptPlaces);
    std::sort(leftOutRows.begin(), leftOutRows.end());
    m_LeftOut.str(std::string());
    m_LeftOut.clear();
    m_LeftOutNames.clear();
    for (const auto& [place, line, name] : leftOutRows) {
      m_LeftOut << line;
      m_LeftOutNames.push_back(name);
    }
    m_LeftOutCount = static_cast<int>(leftOutRows.size());
    if (rows.empty()) {
      m_StoreError = "None of the transactions could be stored: the corporate actions of their symbols could not "
                     "be applied again with them.\n\n" + m_LeftOutNotice;
      return false;
    }
  }

  // The rows are stored: a failure from here on (a regroup that runs out of
  // memory) is told beside them, and the grouping is rebuilt on next use.
  m_FollowUpError = RunAfterStoring([&] {
    ticker.Phase("Applying Corporate Actions");
    if (CorpActionEngine* engine = CorpActionEngine::Instance()) engine->ApplyAll();
    ticker.Phase("Regrouping Transactions");
    if (HGroupManager* groups = GetGroupManager()) groups->ReloadAndRegroup();
    ticker.Phase("Reloading the Selection");
    if (HSelectionManager* selection = HSelectionManager::Instance()) selection->Reload();
  });
  report.SetPercent(100);
  return true;
}

std::string HTransImporter::RowName(const HRow& row, std::size_t place) {
  auto cell = [&row](int column) {
    return column >= 0 && static_cast<std::size_t>(column) < row.size() ? Trim(row[static_cast<std::size_t>(column)])
                                                                        : std::string();
  };
  std::string action = cell(TransColumnAction);
  if (const HEnum* actions = HEnum::GetEnum("TransAction")) {
    const std::string word = actions->GetFriendlyString(StrToInt(action));
    if (!word.empty()) action = word;
  }
  const HDateTime traded(cell(TransColumnDtTrade));
  // Two rows of the same trade on the same day differ by price or place.
  const std::string price = cell(TransColumnUnitPrice);
  return action + " " + FormatNumber(StrToDouble(cell(TransColumnQty)), false, 6, true) + " " +
         cell(TransColumnSymName) + (traded.GetValue() > 0 ? " of " + DateToText(traded) : std::string()) +
         (price.empty() ? std::string() : " at " + FormatNumber(StrToDouble(price), false, 6, true)) +
         (place > 0 ? " (transaction " + std::to_string(place) + " of the file)" : std::string());
}

void HTransImporter::QueueStoredSymbols() {
  // A symbol without any action has nothing to apply again; its rows are
  // grouped by the import's own regroup. A lot dated before an applied
  // action is adjusted by it.
  CorpActionEngine* engine = CorpActionEngine::Instance();
  if (!engine) return;
  const int symbolColumn = TransTimeUpdater::GetTransColumnIndex("sym_name");
  const int dateColumn = TransTimeUpdater::GetTransColumnIndex("trans_dttrade");
  CorpEventTable* actions = CorpEventTable::Instance();
  std::map<std::string, bool> withActions;
  auto hasActions = [&](const std::string& symbol) {
    auto [it, added] = withActions.emplace(symbol, false);
    if (added && actions) {
      std::set<CorpActionRecord*> records;
      actions->GetRecordsOfSymbol(symbol, records);
      it->second = !records.empty();
    }
    return it->second;
  };
  std::map<std::string, PackedTime> earliest;
  for (const HRow& row : m_Rows.m_Rows) {
    if (symbolColumn < 0 || dateColumn < 0 || row.size() <= static_cast<std::size_t>(std::max(symbolColumn, dateColumn)))
      continue;
    if (!hasActions(row[static_cast<std::size_t>(symbolColumn)])) continue;
    const PackedTime date = HDateTime(Trim(row[static_cast<std::size_t>(dateColumn)])).GetValue();
    if (date == 0) continue;
    auto [it, added] = earliest.emplace(row[static_cast<std::size_t>(symbolColumn)], date);
    if (!added && date < it->second) it->second = date;
  }
  for (const auto& [symbol, date] : earliest) engine->QueueSymbol(symbol, DateTimeToString(HDateTime(date)));
}

bool HTransImporter::ImportTransactionFile(std::string path) {
  if (QmServices::CanImportFile(path)) {
    HImportOptionsPage options;
    if (options.DoModal() != kAnswerOk) return false;
    if (options.IsAutomaticImport()) {
      const std::vector<std::string> ids = options.ChosenIds();
      const std::vector<std::string> names = options.ChosenNames();
      if (ids.empty() || names.empty()) return false;
      return ImportWithServices(path, ids.front(), names.front());
    }
  }
  const std::string extension = ImportFileExtension(path);
  PromptFileAssociation(extension);
  if (!IsOfxExtension(extension)) return RunImportWizard(path);

  return ImportOfxFile(path);
}

bool HTransImporter::ImportOfxFile(const std::string& path, const std::string& source) {
  CImportOfxDlg dialog;
  dialog.SetSource(source);
  // A file that cannot be read or is no OFX statement ends the import with
  // its message, before any account is asked for.
  if (!dialog.LoadFile(path)) return false;
  if (dialog.DoModal() != kAnswerOk) return false;
  dialog.ImportTransactions();
  const std::string failure = FollowStatementImport(dialog.StoredSymbols());
  // The import ends saying what it stored, over the refreshed screens.
  dialog.ShowImportSummary(failure);
  // Then the account's options past their expiry are expired, as a job of
  // its own now that the import's have ended, and the user is told which.
  if (dialog.AutoExpireOptions()) {
    const std::string refresh = RunAfterStoring([] { NotifyAllPages(); });
    if (!refresh.empty())
      ShowMessage(StoredThenFailedMessage("The expired options are stored.", refresh), platform::kMbIconWarning);
  }
  return true;
}

std::string HTransImporter::FollowStatementImport(const std::set<std::string>& symbols) {
  // The statement's securities were written through the symbol cache, which
  // marked those it wrote for reload; its trades change no security.
  // The statement's trades went through the store, which re-applied their
  // symbols' corporate actions at its commit: what is left queued is
  // applied and only the symbols it stored trades of (and those the
  // re-apply marked) are regrouped, with the year lists and the screens.
  // The statement is stored: a failure of the regroup or the refresh is
  // told with what was stored, and the grouping is rebuilt on next use.
  return RunAfterStoring([&symbols] {
    if (HGroupManager* groups = GetGroupManager())
      for (const std::string& symbol : symbols) groups->MarkSymbolDirty(symbol);
    NotifyAllPages();
  });
}

void HTransImporter::NotifyScreens() { NotifyAllPages(); }

void HTransImporter::ReloadAllManagers() { ReloadManagers(); }
