#pragma once
#include <functional>
#include <memory>
#include <string>

#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/FileDialogs.h"

class ISettings;

// The File menu's commands and those of the multi-client menu that reach the
// frame by their id alone: building and emptying the database, backups and
// restores, imports of transaction files and of older data, the
// comma-separated exchange of prices, symbol details and corporate actions,
// tax-year archives, the client profile, and the print and preview commands
// sent to one screen. A command asks for a file or a confirmation, calls the
// operation of its owner, refreshes what the change touched and reports the
// outcome in a message box. A command whose dialog does not exist yet has no
// handler here, and so stays disabled.
class CFileCommands : public ICommandTarget {
 public:
  enum CommandId : int {
    kCmdEmptyDatabase = 32885,
    kCmdBuildDatabase = 57600,
    kCmdRestoreBackup = 32771,
    kCmdAppendBackup = 32815,
    kCmdAppendOldData = 32842,
    kCmdBackupNoPasswords = 32844,
    kCmdBackupWithPasswords = 32779,
    kCmdImportTransactions = 32784,
    kCmdImportBrowserData = 32808,
    kCmdProfileManager = 32864,
    kCmdPricesFromWeb = 32799,
    kCmdRatesFromWeb = 32826,
    kCmdCorpActionsFromWeb = 32915,
    kCmdImportSymbolFile = 32908,
    kCmdImportPriceFile = 32909,
    kCmdImportCorpActionFile = 32913,
    kCmdExportHistory = 32772,
    kCmdExportTaxSoftware = 32782,
    kCmdExportGroups = 32806,
    kCmdExportSymbolDetails = 32904,
    kCmdExportPrices = 32901,
    kCmdExportCorpActions = 32917,
    kCmdViewRemoved = 32890,
    kCmdSendBackup = 32814,
    kCmdSendBackupToSupport = 32843,
    // Reached by id only.
    kCmdBackupClient = 32838,
    kCmdBackupAllClients = 32839,
    kCmdRestoreClient = 32840,
    kCmdRestoreAllClients = 32841,
    kCmdEditClientProfile = 32850,
    kCmdImportOldClient = 32813,
    kCmdImportOldAll = 32798,
    kCmdArchiveTaxYears = 32872,
    kCmdRestoreTaxArchive = 32871,
    kCmdSwitchClient = 32778,
    kCmdSyncLogging = 32924,
    // Print and preview sent to one screen.
    kCmdPrintTransactions = 32785,
    kCmdPrintPerformance = 32827,
    kCmdPrintGroups = 32824,
    kCmdPrintScheduleD = 32823,
    kCmdPrintStatusSummary = 32861,
    kCmdPreviewTransactions = 32828,
    kCmdPreviewPerformance = 32830,
    kCmdPreviewGroups = 32831,
    kCmdPreviewScheduleD = 32829,
    kCmdPreviewStatusSummary = 32860,
    kCmdPreviewStandardReport = 32867,
    kCmdPrintActiveScreen = 32786,
    // Keys without a menu item.
    kCmdContextHelp = 57669,
    kCmdNextPane = 57680,
    kCmdPreviousPane = 57681,
    kCmdSyncLoggingDialog = 32865,
  };
  // The Reports screen's command back to its standard report.
  static constexpr int kCmdStandardReport = 32866;

  // The private-use warning of a backup that keeps the account credentials.
  static const char* const kPrivateBackupWarning;
  // What the backup without credentials says once written.
  static const char* const kNoCredentialsDone;
  // What a restore of a backup whose accounts hold no number adds.
  static const char* const kNoAccountNumbersNote;

  // The frame's settings hold "backup" and "restore" (not owned).
  CFileCommands(CMainFrame& frame, ISettings* settings);
  ~CFileCommands() override;

  bool OnCommand(int id) override;
  bool OnUpdateCommand(int id, CommandState& state) override;

  // The file dialogs (not owned); null goes back to Qt's dialog.
  void SetFileDialogs(IFileDialogs* dialogs) { m_Dialogs = dialogs; }
  // The client administration program; empty: "Clientwarden" beside the
  // running program.
  void SetClientwardenPath(std::string path) { m_ClientwardenPath = std::move(path); }
  std::string ClientwardenPath() const;

  // Algorithm of the backups: the proposed name, then whether the account
  // credentials are kept; true when the backup was written.
  bool DoBackup(const std::string& proposedName, bool keepCredentials, bool clientOnly = false);
  // The transaction-file import (kind 0) or the removed transactions' files
  // (kind 4); true when the importer reports success.
  bool ImportTransactions(int kind);
  // File > Export's Transaction History (kind 0), To Tax Software (1) and
  // Groups (2) through the export dialog; true when the file was written.
  bool ExportWithDialog(int kind);

  // The proposed names of the backups and the comma-separated exports, from
  // the current time.
  static std::string BackupName();
  static std::string AllClientsBackupName();
  static std::string ClientBackupName(const std::string& clientName);
  static std::string CsvExportName(const std::string& prefix);

  // After a command replaced or added stored data: the corporate actions
  // applied again (with applyCorpActions), the groupings rebuilt, every
  // screen told, the account selection reloaded.
  static void FullRefresh(bool applyCorpActions);

 private:
  bool Choose(const FileDialogRequest& request, std::string& path);
  void RestoreBackup(bool clientOnly);
  // kNoAccountNumbersNote after a blank line, and the accounts that have no
  // number now, by name.
  static std::string AccountNumbersNote();
  void AppendBackup();
  // The previous version's data: of every client (with the success message
  // when report), or of the current client into that client.
  void ImportOldData(bool report, bool currentClient);
  void RebuildDatabase(bool build);
  void ExportCsv(int id);
  void ImportCsv(int id);
  void RestoreTaxArchive();
  void EditClientProfile();
  // Next or previous pane: the keyboard focus moves to the next (previous)
  // part of the window that takes it.
  void MoveFocus(bool forward);
  // The screen a print or preview command goes to and the command sent;
  // false for another id.
  static bool ForwardTarget(int id, int& screen, int& command);
  ICommandTarget* ScreenTarget(int screen) const;

  CMainFrame& m_Frame;
  ISettings* m_Settings;
  IFileDialogs* m_Dialogs = nullptr;
  std::unique_ptr<QtFileDialogs> m_QtDialogs;
  std::string m_ClientwardenPath;
};
