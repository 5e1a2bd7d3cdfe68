#include "ui/shell/frame/FileCommands.h"
#include <algorithm>

#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>

#include <QApplication>
#include <QWhatsThis>

#include "convert/ImpSingleUData.h"
#include "core/AppState.h"
#include "core/HDateTime.h"
#include "core/HTag.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "import/HTransImporter.h"
#include "import/files/CorpActionFileImporter.h"
#include "import/files/PriceFileImporter.h"
#include "import/files/SymbolFileImporter.h"
#include "import/sync/CSendBackupDlg.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HBrokers.h"
#include "model/accounts/HDataManager.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolExports.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventExportCsv.h"
#include "model/tax/HArchiveSettings.h"
#include "screens/edit/CArchiveDataDlg.h"
#include "screens/edit/CExportFileDialog.h"
#include "model/tax/HGroupManager.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgressJob.h"
#include "screens/ChangeNotification.h"
#include "screens/edit/StoredChangeFollowUp.h"
#include "ui/shell/app/AppSettings.h"

namespace {
using platform::kMbIconError;
using platform::kMbIconInformation;
using platform::kMbIconQuestion;
using platform::kMbIconWarning;
using platform::kMbYesNo;

constexpr const char* kSettingBackup = "backup";
constexpr const char* kSettingRestore = "restore";

// The folder of a chosen path: up to, not including, its last separator.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where the choosers of a backup to read open: the folder of the last
// restore, else the folder backups are written to, else the data folder. A
// folder that is not there (the default "Restore" before any restore) would
// leave the chooser in whatever folder the program was started from.
std::string BackupSourceFolder(const ISettings* settings) {
  if (!settings) return GetDataFolder();
  const std::string restore = settings->Get(kSettingRestore);
  std::error_code error;
  if (!restore.empty() && std::filesystem::is_directory(platform::NativePath(restore), error)) return restore;
  return CArchiveDataDlg::ArchiveFolder(settings->Get(kSettingBackup));
}

// A failure's text with the data manager's reason on a second line.
std::string WithReason(const char* text) {
  const DataManagerError error = HDataManager::Instance()->GetLastError();
  if (error == DataManagerError::None) return text;
  // A load refused at its commit names what refused it.
  const std::string& detail = HDataManager::Instance()->GetLastErrorDetail();
  return std::string(text) + "\n" + DataManagerErrorText(error) + (detail.empty() ? "" : "\n\n" + detail);
}

// The stamp "YYYYMMDDhhmmss" of now with the separator before the hour.
std::string StampNow(const char* separator) {
  const std::string stamp = DateTimeToStamp(HDateTime::Now());
  if (stamp.size() < 14) return stamp;
  return stamp.substr(0, 8) + separator + stamp.substr(8, 6);
}

bool HasClient() { return HSession::Instance()->HasClient(); }

// The comma-separated exports: the proposed name's prefix, the dialog's
// title, the writer and the messages.
struct CsvExport {
  int id;
  const char* prefix;
  const char* title;
  bool (*write)(const std::string& path);
  const char* success;
  unsigned int successIcon;
  const char* failure;
};
constexpr CsvExport kCsvExports[] = {
    {CFileCommands::kCmdExportPrices, "Market_Prices_", "Export Prices & Currency Rates", ExportMarketPricesCsv,
     "Prices & currency rates are successfully exported.", kMbIconWarning,
     "Unable to export Prices & currency rates."},
    {CFileCommands::kCmdExportSymbolDetails, "Symbol_Details_", "Export Symbol Details", ExportSymbolDetailsCsv,
     "Symbol details are successfully exported.", kMbIconWarning, "Unable to export symbol details."},
    {CFileCommands::kCmdExportCorpActions, "Corporate_Actions_Details_", "Export Corporate Actions Details",
     ExportCorporateActionsCsv, "Corporate Actions details are successfully exported.", kMbIconInformation,
     "Unable to export corporate actions details."},
};

// Writes through the writer; a file the user agreed to replace is replaced
// only once the new one is complete (the writer itself may refuse an
// existing file), so a failed export leaves it as it was.
bool WriteReplacing(bool (*write)(const std::string&), const std::string& path) {
  std::error_code error;
  const std::filesystem::path target(path);
  if (!std::filesystem::exists(target, error)) return write(path);
  std::filesystem::path temporary;
  for (int n = 0;; ++n) {
    temporary = target;
    temporary += ".new" + std::to_string(n);
    if (!std::filesystem::exists(temporary, error)) break;
  }
  if (!write(temporary.string())) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  std::filesystem::rename(temporary, target, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

const std::vector<FileFilter>& CsvFilters(bool save) {
  static const std::vector<FileFilter> open = {{"CSV File (*.CSV)", "*.CSV"}};
  static const std::vector<FileFilter> saving = {{"CSV File (*.CSV)", "*.CSV"}, {"All Supported Formats", "*.*"}};
  return save ? saving : open;
}

struct Forward {
  int id;
  int screen;
  int command;
};
constexpr Forward kForwards[] = {
    {CFileCommands::kCmdPrintTransactions, CMainFrame::kTransactions, CMainFrame::kCmdPrint},
    {CFileCommands::kCmdPrintPerformance, CMainFrame::kPerformance, CMainFrame::kCmdPrint},
    {CFileCommands::kCmdPrintGroups, CMainFrame::kGroups, CMainFrame::kCmdPrint},
    {CFileCommands::kCmdPrintScheduleD, CMainFrame::kReports, CMainFrame::kCmdPrint},
    {CFileCommands::kCmdPrintStatusSummary, CMainFrame::kAccounts, CMainFrame::kCmdPrint},
    {CFileCommands::kCmdPreviewTransactions, CMainFrame::kTransactions, CMainFrame::kCmdPrintPreview},
    {CFileCommands::kCmdPreviewPerformance, CMainFrame::kPerformance, CMainFrame::kCmdPrintPreview},
    {CFileCommands::kCmdPreviewGroups, CMainFrame::kGroups, CMainFrame::kCmdPrintPreview},
    {CFileCommands::kCmdPreviewScheduleD, CMainFrame::kReports, CMainFrame::kCmdPrintPreview},
    {CFileCommands::kCmdPreviewStatusSummary, CMainFrame::kAccounts, CMainFrame::kCmdPrintPreview},
    {CFileCommands::kCmdPreviewStandardReport, CMainFrame::kReports, CMainFrame::kCmdPrintPreview},
};
}  // namespace

const char* const CFileCommands::kNoCredentialsDone =
    "Backup Successful!\n\n"
    "The passwords, user names and account numbers were left out of this copy, so that it can be shared.\n"
    "A database replaced with it has accounts without numbers: enter them again on the Accounts screen "
    "before statements and Sync can find their accounts.";
const char* const CFileCommands::kNoAccountNumbersNote =
    "The backup holds no account numbers, so the accounts it brought have none now: the numbers must be entered "
    "again (Accounts screen, Modify Account) before Sync can reach the accounts. An OFX or QFX statement imported "
    "into an account without a number gives it the statement's number; other imported files do not.";
const char* const CFileCommands::kPrivateBackupWarning =
    "This Backup feature is for private use and not intended for sharing by email.\n"
    "It retains your account, username and password.\n"
    "Use Send Backup To if you want to share data and prevent the recipient \n"
    "from downloading using Sync.";

CFileCommands::CFileCommands(CMainFrame& frame, ISettings* settings) : m_Frame(frame), m_Settings(settings) {}

CFileCommands::~CFileCommands() = default;

// Proposed file names hold no spaces: a name with one is cut at the space by
// mail programs and command lines it is handed to.
std::string CFileCommands::BackupName() { return "QM_Backup_" + StampNow("_"); }

std::string CFileCommands::AllClientsBackupName() { return "QMO_BackupAll" + StampNow("_"); }

std::string CFileCommands::ClientBackupName(const std::string& clientName) {
  std::string name = clientName;
  std::replace(name.begin(), name.end(), ' ', '_');
  return "QMO_Backup_" + name + StampNow("_");
}

std::string CFileCommands::CsvExportName(const std::string& prefix) { return prefix + StampNow("_") + ".csv"; }

std::string CFileCommands::ClientwardenPath() const {
  if (!m_ClientwardenPath.empty()) return m_ClientwardenPath;
  return (std::filesystem::path(platform::ExecutablePath()).parent_path() / "Clientwarden").string();
}

void CFileCommands::FullRefresh(bool applyCorpActions) {
  // What was restored or replaced is stored: a failure of the rebuild is
  // told, and the grouping rebuilt on its next use.
  FollowStoredChange("", [applyCorpActions] {
    if (applyCorpActions)
      if (CorpActionEngine* engine = CorpActionEngine::Instance()) engine->ApplyAll();
    if (HGroupManager* groups = GetGroupManager()) groups->ReloadAndRegroup();
    NotifyAllPages();
  });
  if (HSelectionManager* selection = HSelectionManager::Get()) selection->Reload();
}

bool CFileCommands::Choose(const FileDialogRequest& request, std::string& path) {
  IFileDialogs* dialogs = m_Dialogs;
  if (!dialogs) {
    if (!m_QtDialogs) m_QtDialogs = std::make_unique<QtFileDialogs>(&m_Frame);
    dialogs = m_QtDialogs.get();
  }
  path.clear();
  return dialogs->Choose(request, path) && !path.empty();
}

bool CFileCommands::ForwardTarget(int id, int& screen, int& command) {
  for (const Forward& f : kForwards) {
    if (f.id != id) continue;
    screen = f.screen;
    command = f.command;
    return true;
  }
  return false;
}

ICommandTarget* CFileCommands::ScreenTarget(int screen) const {
  return dynamic_cast<ICommandTarget*>(m_Frame.GetView(screen));
}

bool CFileCommands::OnCommand(int id) {
  int screen = 0;
  int command = 0;
  if (ForwardTarget(id, screen, command)) {
    ICommandTarget* target = ScreenTarget(screen);
    if (!target) return false;
    // Sent to the screen as it is, shown or not; the shown screen stays.
    if (id == kCmdPreviewStandardReport) target->OnCommand(kCmdStandardReport);
    target->OnCommand(command);
    return true;
  }
  switch (id) {
    case kCmdPrintActiveScreen:
      return m_Frame.RouteCommand(CMainFrame::kCmdPrint);
    case kCmdContextHelp:
      QWhatsThis::enterWhatsThisMode();
      return true;
    case kCmdNextPane:
    case kCmdPreviousPane:
      // The keyboard focus moves on to the next (or previous) part of the
      // window.
      MoveFocus(id == kCmdNextPane);
      return true;
    case kCmdEmptyDatabase:
      RebuildDatabase(false);
      return true;
    case kCmdBuildDatabase:
      RebuildDatabase(true);
      return true;
    case kCmdRestoreBackup:
    case kCmdRestoreAllClients:
      RestoreBackup(false);
      return true;
    case kCmdRestoreClient:
      RestoreBackup(true);
      return true;
    case kCmdAppendBackup:
      AppendBackup();
      return true;
    case kCmdAppendOldData:
    case kCmdImportOldAll:
      ImportOldData(true, false);
      return true;
    case kCmdImportOldClient:
      ImportOldData(false, true);
      return true;
    case kCmdBackupNoPasswords:
      DoBackup(BackupName(), false);
      return true;
    case kCmdBackupWithPasswords:
      DoBackup(BackupName(), true);
      return true;
    case kCmdBackupAllClients:
      DoBackup(AllClientsBackupName(), true);
      return true;
    case kCmdBackupClient:
      DoBackup(ClientBackupName(HSession::Instance()->GetClientName()), false, true);
      return true;
    case kCmdImportTransactions:
      ImportTransactions(0);
      return true;
    case kCmdViewRemoved:
      ImportTransactions(4);
      return true;
    case kCmdImportSymbolFile:
    case kCmdImportPriceFile:
    case kCmdImportCorpActionFile:
      ImportCsv(id);
      return true;
    case kCmdExportPrices:
    case kCmdExportSymbolDetails:
    case kCmdExportCorpActions:
      ExportCsv(id);
      return true;
    case kCmdExportHistory:
      ExportWithDialog(CExportFileDialog::kHistory);
      return true;
    case kCmdExportTaxSoftware:
      ExportWithDialog(CExportFileDialog::kTaxSoftware);
      return true;
    case kCmdExportGroups:
      ExportWithDialog(CExportFileDialog::kGroups);
      return true;
    case kCmdRestoreTaxArchive:
      RestoreTaxArchive();
      return true;
    case kCmdArchiveTaxYears: {
      CArchiveDataDlg dialog;
      dialog.SetFileDialogs(m_Dialogs);
      dialog.SetStartFolder(m_Settings ? m_Settings->Get(kSettingBackup) : std::string());
      dialog.DoModal();
      return true;
    }
    case kCmdEditClientProfile:
      EditClientProfile();
      return true;
    case kCmdSendBackup:
    case kCmdSendBackupToSupport: {
      CSendBackupDlg dialog;
      if (id == kCmdSendBackupToSupport) dialog.SetAddress(kSupportMailAddress);
      dialog.DoModal();
      return true;
    }
    default:
      return false;
  }
}

bool CFileCommands::OnUpdateCommand(int id, CommandState& state) {
  int screen = 0;
  int command = 0;
  if (ForwardTarget(id, screen, command)) {
    // Only towards a screen that exists.
    if (!ScreenTarget(screen)) return false;
    state.enabled = true;
    return true;
  }
  switch (id) {
    case kCmdPrintActiveScreen: {
      if (!m_Frame.UpdateCommand(CMainFrame::kCmdPrint).enabled) return false;
      state.enabled = true;
      return true;
    }
    case kCmdCorpActionsFromWeb:
    case kCmdSwitchClient:
    case kCmdSyncLogging:
      state.enabled = false;
      return true;
    case kCmdBackupAllClients:
    case kCmdRestoreAllClients:
    case kCmdImportOldAll:
    case kCmdContextHelp:
    case kCmdNextPane:
    case kCmdPreviousPane:
      state.enabled = true;
      return true;
    case kCmdEmptyDatabase:
    case kCmdBuildDatabase:
    case kCmdRestoreBackup:
    case kCmdAppendBackup:
    case kCmdAppendOldData:
    case kCmdBackupNoPasswords:
    case kCmdBackupWithPasswords:
    case kCmdImportTransactions:
    case kCmdImportSymbolFile:
    case kCmdImportPriceFile:
    case kCmdImportCorpActionFile:
    case kCmdExportSymbolDetails:
    case kCmdExportPrices:
    case kCmdExportCorpActions:
    case kCmdViewRemoved:
    case kCmdBackupClient:
    case kCmdRestoreClient:
    case kCmdEditClientProfile:
    case kCmdImportOldClient:
    case kCmdRestoreTaxArchive:
    case kCmdArchiveTaxYears:
    case kCmdExportHistory:
    case kCmdExportTaxSoftware:
    case kCmdExportGroups:
    case kCmdSendBackup:
    case kCmdSendBackupToSupport:
      state.enabled = HasClient();
      return true;
    default:
      return false;
  }
}

bool CFileCommands::DoBackup(const std::string& proposedName, bool keepCredentials, bool clientOnly) {
  FileDialogRequest request;
  request.save = true;
  request.title = "Backup Data As...";
  request.filters = {{"Backup File (*.bk)", "*.bk"}};
  request.defaultExtension = "bk";
  request.proposedName = proposedName;
  request.startFolder = m_Settings ? m_Settings->Get(kSettingBackup) : std::string();
  request.overwritePrompt = true;
  std::string path;
  if (!Choose(request, path)) return false;
  if (keepCredentials || clientOnly) ShowMessage(kPrivateBackupWarning, kMbIconWarning);

  const std::string folder = FolderOf(path);
  const std::string file = FileNameOf(path);
  HDataManager* manager = HDataManager::Instance();
  const bool ok = platform::RunWithProgress("Backing up data...", [&](const platform::ProgressReport&) {
    return clientOnly ? manager->BackupClient(folder, file, keepCredentials)
                      : manager->Backup(folder, file, keepCredentials);
  });
  if (ok) {
    if (m_Settings) m_Settings->Set(kSettingBackup, folder);
    // A copy without credentials is one to send: it says what it left out,
    // since a database replaced with it no longer finds its accounts by their
    // numbers.
    ShowMessage(keepCredentials || clientOnly ? std::string("Backup Successful!") : std::string(kNoCredentialsDone),
                kMbIconInformation);
  } else {
    ShowMessage(WithReason("Error backing up data!"), kMbIconError);
  }
  return ok;
}

std::string CFileCommands::AccountNumbersNote() {
  // The accounts that have no number now, by name.
  std::string names;
  AccountsTable accounts;
  DBQueryResult rows;
  if (accounts.GetAccountNumbers(rows))
    for (const HRow& row : rows) {
      if (row.size() < 3 || row[2].find_first_not_of(' ') != std::string::npos) continue;
      names += (names.empty() ? "" : ", ") + row[1];
    }
  std::string text = std::string("\n\n") + kNoAccountNumbersNote;
  if (!names.empty()) text += "\nAccounts without a number: " + names + ".";
  return text;
}

void CFileCommands::RestoreBackup(bool clientOnly) {
  FileDialogRequest request;
  request.title = clientOnly ? "Restore Current Client's Data From Backup..." : "Restore From Backup...";
  request.filters = {{clientOnly ? "Client's Backup File (*.bk)" : "Quillmark Backup File (*.bk)", "*.bk"}};
  request.defaultExtension = "bk";
  request.startFolder = BackupSourceFolder(m_Settings);
  std::string path;
  if (!Choose(request, path)) return;
  // Nothing is replaced before the user has said so, knowing which file.
  const std::string question =
      std::string(clientOnly ? "Replace the current client's accounts and transactions with those of the backup"
                             : "Replace every account and transaction with those of the backup") +
      " \"" + path + "\"?\n\nWhat Quillmark holds now is replaced by it." +
      // A copy written for support lacks what Sync needs: said before it
      // replaces anything.
      (CSendBackupDlg::IsSupportCopy(path) ? std::string("\n\n") + CSendBackupDlg::kSupportCopyRestoreNote
                                           : std::string());
  if (ShowMessage(question, kMbYesNo | kMbIconQuestion | platform::kMbDefButton2) != platform::kIdYes) return;
  // The path as chosen: names differing only in letter case are different
  // files here.
  HDataManager* manager = HDataManager::Instance();
  const bool ok = clientOnly ? manager->ImportFile(path) : manager->Restore(path);
  if (!ok && manager->GetLastError() == DataManagerError::Canceled) {
    ShowMessage("Restore cancelled: the data is as it was before.", kMbIconInformation);
    return;
  }
  if (!ok) {
    // A failure (a wrong passphrase, a damaged copy) is an error, not news.
    ShowMessage(WithReason("Error restoring data!"), kMbIconError);
    return;
  }
  FullRefresh(false);
  if (manager->HadNoAccountNumbers())
    ShowMessage(std::string("Restore Successful!") + AccountNumbersNote(), kMbIconWarning);
  else
    ShowMessage("Restore Successful!", kMbIconInformation);
  if (m_Settings) m_Settings->Set(kSettingRestore, FolderOf(path));
}

void CFileCommands::AppendBackup() {
  FileDialogRequest request;
  request.filters = {{"Quillmark Data", "*.bk"}};
  request.defaultExtension = "db";
  request.startFolder = BackupSourceFolder(m_Settings);
  std::string path;
  if (!Choose(request, path)) return;
  if (!HDataManager::Instance()->ImportFile(path)) {
    ShowMessage(WithReason("Import process could not be completed."), kMbIconError);
    return;
  }
  FullRefresh(true);
  ShowMessage("Import Successful!", kMbIconInformation);
  if (m_Settings) m_Settings->Set(kSettingRestore, FolderOf(path));
}

namespace {

// The rows of the old data left out or changed, as lines after the message
// (the first 20, then how many more).
std::string OldDataNotes() {
  const std::vector<std::string>& notes = HDataManager::Instance()->GetImportNotes();
  if (notes.empty()) return std::string();
  constexpr std::size_t kShown = 20;
  std::string text = "\n\nLeft out or changed:";
  for (std::size_t i = 0; i < notes.size() && i < kShown; ++i) text += "\n" + notes[i];
  if (notes.size() > kShown) text += "\n... and " + std::to_string(notes.size() - kShown) + " more";
  return text;
}

}  // namespace

void CFileCommands::ImportOldData(bool report, bool currentClient) {
  if (!HDataManager::Instance()->ImportOldData(currentClient)) {
    if (HDataManager::Instance()->GetLastError() == DataManagerError::Canceled) {
      ShowMessage("Import cancelled: the data is as it was before.", kMbIconInformation);
      return;
    }
    // A file of the old data that could not be read names itself and what
    // was wrong with it.
    std::string text = WithReason("Import process could not be completed.");
    const std::string failure = ImpSingleUData::GetLastFailure();
    if (!failure.empty()) text += "\n" + failure;
    ShowMessage(text + OldDataNotes(), kMbIconError);
    return;
  }
  FullRefresh(true);
  const std::string notes = OldDataNotes();
  if (report || !notes.empty())
    ShowMessage("Import Successful!" + notes, notes.empty() ? kMbIconInformation : kMbIconWarning);
}

void CFileCommands::RebuildDatabase(bool build) {
  const char* question = build ? "Are you sure you want to backup the current data and create an empty database?"
                               : "Are you sure you want to backup the current data and empty the database?";
  if (ShowMessage(question, kMbYesNo | kMbIconQuestion | platform::kMbDefButton2) != platform::kIdYes) return;
  HDataManager* manager = HDataManager::Instance();
  // The safety dump and the tables' work run behind the progress window; the
  // groupings are opened here, where the screens live.
  bool ok = platform::RunWithProgress(build ? "Creating new database..." : "Clearing database...",
                                      [&](const platform::ProgressReport&) {
                                        return build ? manager->CreateEmptyDatabase(false)
                                                     : manager->ClearDatabase(false);
                                      });
  if (ok) ok = manager->OpenGroupings();
  if (!ok) {
    ShowMessage(WithReason(build ? "Error creating db!" : "Error clearing db!"), kMbIconError);
    return;
  }
  FullRefresh(false);
  if (build) {
    // The new database's brokers from the information file; when it cannot
    // be read they stay as the new database was seeded.
    HTag* tree = nullptr;
    if (BrokerTable::ReadBrokerInfoFile(tree) && tree) Database::Instance()->loadBrokerData(tree);
    delete tree;
  }
  // Where the data of before went, so that the user can restore them.
  std::string text = build ? "New db created successfully!" : "Database cleared successfully!";
  const std::string& saved = manager->GetLastSafetyDump();
  if (!saved.empty()) text += "\nThe data as they were before are saved in the backup file " + saved;
  ShowMessage(text, kMbIconInformation);
}

bool CFileCommands::ImportTransactions(int kind) {
  AccountsTable accounts;
  DBQueryResult names;
  if (!accounts.GetAccountNames(names) || names.size() == 0) {
    ShowMessage("You cannot import data without an account.\nPlease add an account first.", kMbIconWarning);
    return false;
  }
  FileDialogRequest request;
  // An open dialog, named by its command.
  request.title = kind == 4 ? "View Removed Transaction(s)" : "Import Transactions File";
  request.defaultExtension = "csv";
  if (kind == 4) {
    request.filters = {{"Removed Transaction(s) File (Removed*.csv)", "Removed*.CSV"}};
    // Removed transactions are written to the data folder: the chooser opens
    // where they are.
    request.startFolder = GetDataFolder();
  } else {
    request.filters = {{"All Supported Formats", "*.csv;*.txt;*.qif;*.qfx;*.ofx;*.qmqif;*.qmqfx;*.qmofx"},
                       {".CSV (Comma Separated)", "*.csv"},
                       {".TXT (Tab Separated)", "*.txt"},
                       {".QIF (Finance Software Format)", "*.qif"},
                       {".QFX (Interactive Brokers QFX Format)", "*.qfx"},
                       {".OFX (Open Financial Exchange(OFX) Format)", "*.ofx"},
                       {".QMQIF (QM Finance Software Format)", "*.qmqif"},
                       {".QMQFX (QM Interactive Brokers Format)", "*.qmqfx"},
                       {".QMOFX (QM Open Financial Exchange Format)", "*.qmofx"},
                       {"All Files (Any CSV Formatted ASCII File)", "*.*"}};
  }
  std::string path;
  if (!Choose(request, path)) return false;
  HTransImporter importer;
  return importer.ImportTransactionFile(path);
}

void CFileCommands::ExportCsv(int id) {
  for (const CsvExport& e : kCsvExports) {
    if (e.id != id) continue;
    FileDialogRequest request;
    request.save = true;
    request.title = e.title;
    request.filters = CsvFilters(true);
    request.defaultExtension = "CSV";
    request.proposedName = CsvExportName(e.prefix);
    request.startFolder = GetDataFolder();
    request.overwritePrompt = true;
    std::string path;
    if (!Choose(request, path)) return;
    const bool ok = platform::RunWithProgress(
        e.title, [&](const platform::ProgressReport&) { return WriteReplacing(e.write, path); });
    if (ok)
      ShowMessage(e.success, e.successIcon);
    else
      ShowMessage(e.failure, kMbIconWarning);
    return;
  }
}

bool CFileCommands::ExportWithDialog(int kind) {
  CExportFileDialog dialog;
  IFileDialogs* dialogs = m_Dialogs;
  if (!dialogs) {
    if (!m_QtDialogs) m_QtDialogs = std::make_unique<QtFileDialogs>(&m_Frame);
    dialogs = m_QtDialogs.get();
  }
  if (dialog.DoModal(kind, dialogs) != platform::kIdOk) return false;
  if (dialog.ExportData()) {
    // Where the file went, as the file dialog gave it its name.
    ShowMessage(CExportFileDialog::WrittenMessage(dialog.Path()), kMbIconInformation);
    return true;
  }
  ShowMessage(CExportFileDialog::kExportFailedMessage, kMbIconWarning);
  return false;
}

void CFileCommands::ImportCsv(int id) {
  FileDialogRequest request;
  request.filters = CsvFilters(false);
  request.defaultExtension = "CSV";
  request.startFolder = GetDataFolder();
  switch (id) {
    case kCmdImportSymbolFile: request.title = "Import Symbol Details"; break;
    case kCmdImportPriceFile: request.title = "Import Price & Currency Rate File"; break;
    default: request.title = "Import Corporate Actions"; break;
  }
  std::string path;
  if (!Choose(request, path)) return;
  // The importers show their own outcome and refresh what they stored.
  switch (id) {
    case kCmdImportSymbolFile: SymbolFileImporter::RunAndReport(path); break;
    case kCmdImportPriceFile: PriceFileImporter::ImportAndReport(path); break;
    default: CorpActionFileImporter::RunAndReport(path); break;
  }
}

void CFileCommands::RestoreTaxArchive() {
  FileDialogRequest request;
  request.title = "Restore Tax Archive...";
  request.filters = {{"Tax Archive File (*.ar)", "*.ar"}};
  request.defaultExtension = "ar";
  // Where Archive Prior Tax Year(s) puts its files.
  request.startFolder = CArchiveDataDlg::ArchiveFolder(m_Settings ? m_Settings->Get(kSettingBackup) : std::string());
  std::string path;
  if (!Choose(request, path)) return;
  HArchiveSettings archive;
  // The restore ends with the regroup and the screens' refresh of what it
  // stored; a failure there is told, and the grouping rebuilt on its next use.
  bool restored = false;
  if (!FollowStoredChange("", [&archive, &path, &restored] { restored = archive.Restore(path); })) {
    if (HSelectionManager* selection = HSelectionManager::Get()) selection->Reload();
    return;
  }
  if (!restored) {
    // Declined by the user: nothing was restored and nothing failed.
    if (!archive.WasCancelled() && !archive.WasReported()) ShowMessage("Unable to restore archived data.", kMbIconError);
    return;
  }
  ShowMessage(archive.RestoredMessage(), kMbIconInformation);
  if (HSelectionManager* selection = HSelectionManager::Get()) selection->Reload();
}

void CFileCommands::MoveFocus(bool forward) {
  QWidget* start = QApplication::focusWidget();
  if (!start || !m_Frame.isAncestorOf(start)) start = &m_Frame;
  QWidget* w = start;
  do {
    w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    if (w != &m_Frame && m_Frame.isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
        (w->focusPolicy() & Qt::TabFocus)) {
      w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return;
    }
  } while (w && w != start);
}

void CFileCommands::EditClientProfile() {
  const std::string program = ClientwardenPath();
  if (::access(program.c_str(), X_OK) == 0) {
    HSession* session = HSession::Instance();
    // Each value is one argument of its own; the password travels on the
    // program's standard input, never on its command line.
    platform::ProcessOptions options;
    options.wait = true;
    options.feedStdin = true;
    options.stdinText = session->GetPassword() + "\n";
    platform::RunProcess({program, "-user", session->GetUserName(), "-loc", session->GetLocation(), "-info", "show",
                          "-client", session->GetClientName()},
                         options);
    std::fill(options.stdinText.begin(), options.stdinText.end(), '\0');
  }
  m_Frame.update();
}
