#pragma once
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/HTable.h"

class DBData;
namespace platform {
class ProgressReport;
}

// Orders texts by their lower-cased forms, so that lookups ignore letter case.
struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

// The logs folder of the data folder: the program folder followed by
// "/qm_data_files/Logs/".
std::string GetLogsFolder();
// The logs folder followed by "Import_Export/": the services library's import
// logs and the corporate-action import's error files.
std::string GetImportExportFolder();

// The transaction-file importer. It holds the rows of a file being imported:
// transaction rows (30 text cells in trans_table column order) and one symbol
// row per distinct symbol of the file (28 text cells in sym_table column
// order). It builds and checks them, settles the file's new symbols, checks
// each row's amount and finally writes the rows in one database transaction
// (CommitImport), bringing the corporate actions, the groups and the
// selection up to date afterwards. It also runs the services library's
// automatic import of a broker file on a worker (ImportWithServices).
//
// Nothing here throws; every operation reports through its result.
class HTransImporter {
 public:
  // Messages of a rejected row, each followed by the row's position.
  static const char* const kMissingSymbol;
  static const char* const kSymbolTooLong;
  static const char* const kMissingTotalAndPrice;
  static const char* const kMissingTradeDate;

  HTransImporter();
  virtual ~HTransImporter();
  HTransImporter(const HTransImporter&) = delete;
  HTransImporter& operator=(const HTransImporter&) = delete;

  // ------------------------------------------------------------ import entry
  // The one entry of a transaction file (File > Import, a file handed over
  // or named on the command line). A file of a broker layout first offers
  // "Import Options": cancelled, false; "Automatic Import", the services
  // import into the chosen account; "Manual Import" goes on as for any file.
  // Then the association step runs for the file's extension, and an OFX or
  // QFX file goes to the OFX file import (with its follow-ups, the symbol
  // reload, the managers, the automatic expiry of options and the screens),
  // any other file to the import wizard. True when the chosen way completed.
  bool ImportTransactionFile(std::string path);
  // The OFX file import of an OFX or QFX file, without the association
  // step: the dialog (its caption naming source when one is given), and
  // after OK the storing and its follow-ups. True when the user confirmed.
  static bool ImportOfxFile(const std::string& path, const std::string& source = std::string());
  // What follows the storing of an OFX statement before its closing
  // message: the symbols it wrote reloaded, the corporate actions and the
  // grouping of the symbols the statement stored trades of brought up to
  // date, the year lists and the screens refreshed. The failure of a step in words
  // (RunAfterStoring), empty when every step ran.
  static std::string FollowStatementImport(const std::set<std::string>& symbols);

  // ---------------------------------------------------------- automatic import
  // Imports a broker file into the account through the services library on a
  // worker, under the progress window "Importing File...", then tells the
  // user the outcome ("File Import Successful." or "File Import Failed.",
  // each with where the log is) and reloads the managers and the screens in
  // both cases. A worker that cannot be started is a failed import. True
  // when the import succeeded.
  bool ImportWithServices(std::string path, std::string acctId, std::string acctName);
  // The worker's part: the services import and the symbol reload; true on
  // success. Progress goes to the report (at least once a second).
  static bool ServicesImportThread(const std::string& path, const std::string& acctId,
                                   const std::string& acctName, const platform::ProgressReport& report);

  // What the importer calls after an automatic import, whatever its outcome:
  // reload the managers (the corporate actions and the grouping), then tell
  // every screen to refresh. The shell installs the screens' refresh; empty
  // functions go back to the defaults (the managers reloaded, no screen).
  static void SetRefreshHooks(std::function<void()> reloadManagers, std::function<void()> notifyAllPages);
  // Tells every screen to refresh through the installed hook (none: nothing).
  static void NotifyScreens();
  // Reloads the managers through the installed hook (none: the corporate
  // actions applied again, then the grouping), as after every bulk change.
  static void ReloadAllManagers();

  // ----------------------------------------------------------------- commit
  // Writes m_Rows to trans_table in one transaction (after giving the trades
  // distinct times) with the re-apply of the corporate actions of their
  // symbols at its commit, then regroups and reloads the selection. A row
  // the database refuses is left out and listed (GetRefusedRows), the others
  // are stored. When the re-apply is refused, the transaction rolls back,
  // the rows that met it (see RefusedReapplyRows) leave m_Rows and are
  // listed (GetLeftOutRows, with the engine's notice in GetLeftOutNotice),
  // and the rest is stored again. When the transaction itself fails it is
  // rolled back and nothing of the import stays, with nothing applied or
  // regrouped. The progress of the calling job goes to the report.
  // While the rows are stored the job offers Cancel; a cancel rolls the
  // transaction back, and WasCanceled tells it apart.
  // A failure of the storing's own work (an allocation failure in giving
  // out the times or preparing the rows, beside the storing or not) fails
  // the commit the same way, with what failed in StoreError. A failure after
  // the rows are stored (the corporate actions, the regroup) leaves them
  // stored: the commit succeeds, with what failed in FollowUpError.
  bool CommitImport(const platform::ProgressReport& report);
  bool CommitImport();
  // Called beside the storing before each part of the rows after the first
  // gets its times and statement values, with the part's first row. A hook
  // that throws makes that work fail as an allocation failure would, so
  // that the failure paths can be followed. Null for none.
  typedef void (*PartHook)(std::size_t firstRow);
  static void SetPartHook(PartHook hook);
  bool WasCanceled() const { return m_Canceled; }
  // The server's message when the last CommitImport failed in the database,
  // or what failed in its own work (everything of it rolled back); empty
  // otherwise.
  const std::string& StoreError() const { return m_StoreError; }
  // What the user is told after a cancelled import.
  static const char* const kCanceledMessage;
  // What failed after the last CommitImport stored its rows (the corporate
  // actions, the regroup, the selection), in words; the commit still
  // succeeded and the grouping is rebuilt on its next use. Empty when
  // everything ran.
  const std::string& FollowUpError() const { return m_FollowUpError; }

  std::string GetMessage() const { return m_Message; }
  std::string GetRejectedRows() const { return m_Rejected.str(); }
  int GetRejectCount() const { return m_RejectCount; }
  // The rows the last SaveNewSymbols took out of the import, in the
  // rejected-row line form with the reason in the description field (which
  // the check's lines leave empty), and their number.
  std::string GetDroppedRows() const { return m_Dropped.str(); }
  int GetDropCount() const { return m_DropCount; }
  // The rows the last CommitImport could not store (the database refused
  // them), in the rejected-row line form with the reason in the description
  // field, and their number; the other rows were stored.
  std::string GetRefusedRows() const { return m_Refused.str(); }
  int GetRefuseCount() const { return m_RefuseCount; }
  // The rows the last CommitImport left out because the corporate actions
  // of their symbol could not be applied again with them, in the same line
  // form, and their number; the engine's notice of each refusal (the action
  // and the lot that refused it), one paragraph each.
  std::string GetLeftOutRows() const { return m_LeftOut.str(); }
  int GetLeftOutCount() const { return m_LeftOutCount; }
  const std::string& GetLeftOutNotice() const { return m_LeftOutNotice; }
  // Each of those rows in words: its action, quantity, symbol and trade day
  // ("Sell 100 CS of 04/02/2012").
  const std::vector<std::string>& GetLeftOutNames() const { return m_LeftOutNames; }
  // A row in words: action, quantity, symbol, trade day and price, and its
  // place among the file's transactions when given (from 1).
  static std::string RowName(const HRow& row, std::size_t place = 0);
  // The reasons written for those rows.
  static const char* const kSymbolLeftUndefined;
  static std::string ActionDoesNotFit(int action, int securityType);

  // ---------------------------------------------------------- row building
  // Replaces m_Rows and m_SymbolRows by rows built from the file rows through
  // the designation (column name -> file field index); columns in excluded
  // are not taken, file rows whose indexes are in skipped (ascending) are
  // left out; every non-empty action cell is entered in actionCells. The
  // designated field indexes must exist in every file row.
  void BuildRows(const HTable& fileRows, const std::map<std::string, int>& designation,
                 std::multimap<std::string, std::string*>& actionCells, const std::set<std::string>& excluded,
                 const std::vector<int>& skipped);
  // The same; a field index beyond a file row's end gives an empty cell.
  void BuildRowsChecked(const HTable& fileRows, const std::map<std::string, int>& designation,
                        std::multimap<std::string, std::string*>& actionCells,
                        const std::set<std::string>& excluded, const std::vector<int>& skipped);
  // The same, taking the file rows: each row is built in its file row's room
  // (the fields move to their columns), so a large file is never held twice;
  // fileRows is empty afterwards.
  void BuildRowsTaking(HTable& fileRows, const std::map<std::string, int>& designation,
                       std::multimap<std::string, std::string*>& actionCells,
                       const std::set<std::string>& excluded, const std::vector<int>& skipped);

  // ValidateRows, then ClassifySymbols; the first one's result.
  bool Parse();
  // Checks and normalises m_Rows, removing (and recording) the rows it
  // cannot use; true when at least one row remains.
  bool ValidateRows();
  // Normalises the symbol rows and sorts the names into known and new ones.
  // Always true.
  bool ClassifySymbols();
  // Writes the rejected-row line of the row, with why, and counts it.
  void RejectRow(const HRow& row, const std::string& reason = std::string());
  // Writes the rejected-row line of a row that SaveNewSymbols takes out of
  // the import, with the reason, and counts it.
  void DropRow(const HRow& row, const std::string& reason);
  // A rejected-row line: the row as the file gave it (the action as its
  // word, the account as the file's text, the symbol's description from the
  // file) in the 17 fields of the error file, then why it was not imported
  // in an 18th field of its own. accountIsId: the account cell already holds
  // the account id the file's text was mapped to (at the commit).
  void WriteRowLine(std::ostream& out, const HRow& row, const std::string& reason, bool accountIsId = false) const;
  // Every sym_name of sym_table; false when the query fails.
  bool GetKnownSymbols(std::set<std::string>& names);

  // ----------------------------------------------------------- new symbols
  // Builds the template symbol records, one per security type that has one.
  void InitSymbolTemplates();
  // Stores the file's new symbols as the user classified them (security type
  // -> names; 14 for those left undefined) in one transaction, and fits the
  // transaction rows to the outcome. Rows of names left undefined and rows
  // whose action does not fit their symbol's type leave the import; each is
  // written with its reason to the dropped rows (GetDroppedRows). The result
  // of the symbol insert (true when nothing needed storing).
  bool SaveNewSymbols(std::map<int, std::set<std::string>>& classification);

  // ----------------------------------------------------------- amount check
  // Checks the amount of the row at position (which is m_Rows[position]):
  // 1 agrees or needs no comparison, 0 disagrees, 2 the position was moved on
  // (or the row removed). computed receives the amount computed whenever the
  // comparison runs.
  int CheckRowAmount(std::size_t& position, HRow& row, double& computed);

  // ------------------------------------------------------- import profiles
  // The application value (CQuillmarkApp) that holds the name of the account
  // the screens currently show; empty when none is selected.
  static const char* const kCurrentAccountKey;
  // The id of that account among the current client's accounts (letter case
  // of the name ignored); empty when there is none.
  static std::string CurrentAccountId();
  // The broker id of the current account's broker; "1010" without one.
  static std::string CurrentBrokerId();
  // Adds the names of the stored profiles of the current account's broker,
  // the two built-in profiles left out; false when the store cannot be read.
  bool GetBrokerProfileNames(std::set<std::string>& names);

  // The tables and sets, read (and the row tables filled) by the wizard.
  HTable m_Rows;
  HTable m_SymbolRows;
  std::string m_Message;
  std::ostringstream m_Rejected;
  int m_RejectCount = 0;
  std::ostringstream m_Dropped;
  int m_DropCount = 0;
  std::ostringstream m_Refused;
  int m_RefuseCount = 0;
  std::ostringstream m_LeftOut;
  int m_LeftOutCount = 0;
  std::string m_LeftOutNotice;
  std::vector<std::string> m_LeftOutNames;
  std::map<std::string, std::string, CaseInsensitiveLess> m_FileAccounts;
  std::map<std::string, std::string, CaseInsensitiveLess> m_AccountIds;
  std::map<int, std::unique_ptr<DBData>> m_SymbolTemplates;
  std::set<std::string> m_KnownSymbols;
  std::set<std::string> m_NewSymbols;
  std::map<std::string, std::string> m_NewSymbolDescriptions;
  // Every symbol of the file (as the check normalises it) to the first
  // description the file gives for it, for the rejected-row lines.
  std::map<std::string, std::string> m_FileDescriptions;

 private:
  void Build(const HTable& fileRows, HTable* taken, const std::map<std::string, int>& designation,
             std::multimap<std::string, std::string*>& actionCells, const std::set<std::string>& excluded,
             const std::vector<int>& skipped);
  // One row's checks; false when the row is rejected (and recorded).
  bool ValidateRow(HRow& row, int position, std::size_t symbolLength);

  // Queues the symbols of m_Rows that have corporate actions, each from its
  // earliest row, in the open transaction.
  void QueueStoredSymbols();

  bool m_Canceled = false;
  std::string m_StoreError;
  std::string m_FollowUpError;
};
