#include "import/HTransImporter.h"

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <system_error>

#include "core/FileUtil.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "import/FileAssociation.h"
#include "import/ImportEntry.h"
#include "import/ofx/CImportOfxDlg.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/TransRecord.h"
#include "model/transactions/TransTimeUpdater.h"
#include "platform/MessageBox.h"
#include "platform/ProgressJob.h"
#include "screens/ChangeNotification.h"
#include "services/QmServices.h"

namespace {

// Rows stored per load while the commit reports its progress.
constexpr std::size_t kRowsPerLoad = 2000;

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

  // A worker that cannot be started counts as a failed import.
  const bool ok = platform::RunWithProgress("Importing File...", [&](const platform::ProgressReport& report) {
    report.SetPercent(0);
    report.SetStatusText("Importing File...");
    return ServicesImportThread(path, acctId, acctName, report);
  });

  const std::string detail = "For details, see log in: " + folder;
  if (ok) {
    ShowMessage("File Import Successful.\n" + detail, platform::kMbIconInformation);
  } else {
    ShowMessageCaption("File Import Failed.\n" + detail, "Error", platform::kMbIconWarning);
  }
  ReloadManagers();
  NotifyAllPages();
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

void HTransImporter::UpdateTradeTimes(const platform::ProgressReport& report) {
  // The updater reads the stored trades of each account and symbol when the
  // pair changes, so it walks the rows grouped by pair (in file order within
  // a pair, which is all the order it depends on); the rows go back to their
  // places afterwards.
  std::vector<HRow>& rows = m_Rows.m_Rows;
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), 0);
  auto cell = [&](std::size_t i, int column) -> const std::string& {
    static const std::string empty;
    return static_cast<std::size_t>(column) < rows[i].size() ? rows[i][column] : empty;
  };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const int account = cell(a, TransColumnAcctId).compare(cell(b, TransColumnAcctId));
    if (account != 0) return account < 0;
    return cell(a, TransColumnSymName) < cell(b, TransColumnSymName);
  });
  DBQueryResult grouped;
  grouped.reserve(static_cast<int>(rows.size()));
  for (std::size_t i : order) grouped.addData(std::move(rows[i]));

  TransTimeUpdater updater;
  updater.m_Kind = 0;
  updater.m_Rows = &grouped;
  updater.m_Count = grouped.size();
  updater.RunWith(report);

  auto it = grouped.begin();
  for (std::size_t i : order) rows[i] = std::move(*it++);
}

bool HTransImporter::CommitImport() { return CommitImport(platform::ProgressReport()); }

bool HTransImporter::CommitImport(const platform::ProgressReport& report) {
  UpdateTradeTimes(report);

  Database* db = Database::Instance();
  if (!db->BeginTransaction()) return false;
  report.SetStatusText("Storing Transactions");
  report.SetPercent(0);
  bool ok = true;
  std::vector<HRow>& rows = m_Rows.m_Rows;
  if (rows.empty()) {
    HTable none;
    ok = db->load(none, "trans_table");
  }
  for (std::size_t start = 0; ok && start < rows.size(); start += kRowsPerLoad) {
    const std::size_t end = std::min(rows.size(), start + kRowsPerLoad);
    HTable part;
    part.m_Rows.reserve(end - start);
    for (std::size_t i = start; i < end; ++i) part.push_back(std::move(rows[i]));
    ok = db->load(part, "trans_table");
    for (std::size_t i = start; i < end; ++i) rows[i] = std::move(part[i - start]);
    report.SetPercent(static_cast<int>(end * 100 / rows.size()));
  }
  if (!db->EndTransaction(ok ? 1 : 2)) {
    if (ok) db->EndTransaction(2);
    ok = false;
  }
  if (!ok) return false;

  report.SetStatusText("Applying Corporate Actions");
  if (CorpActionEngine* engine = CorpActionEngine::Instance()) engine->ApplyAll();
  report.SetStatusText("Regrouping Transactions");
  if (HGroupManager* groups = GetGroupManager()) groups->ReloadAndRegroup();
  report.SetStatusText("Reloading the Selection");
  if (HSelectionManager* selection = HSelectionManager::Instance()) selection->Reload();
  report.SetPercent(100);
  return true;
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

  CImportOfxDlg dialog;
  dialog.LoadFile(path);
  if (dialog.DoModal() != kAnswerOk) return false;
  dialog.ImportTransactions();
  HSymbolCache::Invalidate(SymbolReloadAll, {});
  ReloadManagers();
  dialog.AutoExpireOptions();
  NotifyAllPages();
  return true;
}

void HTransImporter::NotifyScreens() { NotifyAllPages(); }

void HTransImporter::ReloadAllManagers() { ReloadManagers(); }
