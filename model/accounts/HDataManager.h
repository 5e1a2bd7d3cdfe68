#pragma once
#include <functional>
#include <istream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/ProgressJob.h"

class HTag;

// What the data manager shows while a restore or an import runs on its worker
// thread: a progress window of the platform's job interface, reached through
// the calls the data manager has always made. The shell installs its progress
// window through the platform's runner; one installed here takes precedence
// for the data manager's jobs. Without either the calling thread simply waits
// for the worker.
class HDataProgress : public platform::ProgressWindow {
 public:
  ~HDataProgress() override = default;
  // On the calling thread, before the worker starts.
  virtual void SetCaption(const std::string& caption) = 0;
  // From the worker thread; 100 means the work has ended (it is always sent,
  // also when the work failed). Implementations guard the value themselves.
  void SetPercent(int percent) override = 0;
  // On the calling thread while the worker runs: shows the progress and
  // returns once the percentage has reached 100.
  void RunModal() override = 0;

  // The window interface in terms of the calls above.
  void Begin(const std::string& caption) override { SetCaption(caption); }
  void SetStatusText(const std::string&) override {}
  void End() override { SetPercent(100); }
};

// Why the last operation of the data manager failed, for the message the
// shell shows.
enum class DataManagerError {
  None,
  BadName,           // the backup's folder or file name is not usable
  NoClient,          // no client is current
  FileUnreadable,    // the file is missing or cannot be read
  WrongPassphrase,   // the file is not one of this program's data files
  FileDamaged,       // the file was changed or cut short
  NotABackup,        // the file holds no backup of the kind needed
  DumpFailed,        // the tables could not be read
  WriteFailed,       // the file could not be written
  SafetyDumpFailed,  // the safety dump could not be written; nothing changed
  LoadFailed,        // loading failed and was rolled back; nothing changed
  RecreateFailed,    // the database could not be recreated
  ClientNotSelected, // the data is in, but the client could not be selected again
  NoConversion,      // the previous version's data could not be converted
  GroupingsFailed,   // the data is in, but the groupings could not be opened
  PassphraseNotGiven,     // the passphrase question was cancelled or answered empty
  PassphraseMismatch,     // the passphrase and its confirmation differ
  PassphraseRefused,      // the passphrase would not protect the account passwords
  WrongBackupPassphrase,  // the passphrase given does not open the file
  NothingImported,        // the previous version's data held no account that could be imported
  Canceled,               // the user cancelled the work; everything it did was rolled back
};

struct OldDataImport;

// A short English text of the reason.
const char* DataManagerErrorText(DataManagerError error);

// The program's one owner of whole-database operations: the data folder, full
// and per-client backups, the safety dumps taken before destructive
// operations, restore, recreate, clear, upgrade, and the import of a
// per-client backup or of the previous major version's data.
//
// All files written or read are encrypted data files (core/EncryptedFile.h)
// holding one "<Database>" tag text, under the program's data passphrase, but
// for a backup that carries the account credentials: it is encrypted under a
// passphrase the user gives for it (asked through platform::AskText, twice to
// confirm) and is readable by its owner alone (mode 0600), as are the safety
// dumps. Reading a file tries the data passphrase first; a file it does not
// open is taken for such a backup and the user is asked for its passphrase.
// A passphrase is never logged or shown, and is wiped from memory after use.
//
// Every operation that replaces or removes data (UpgradeDatabase,
// CreateEmptyDatabase, ClearDatabase, Restore) first writes a safety dump of
// every table into the data folder ("Old_QM_Backup_" + stamp + ".bk", with
// "_1", "_2"... added when that name is taken), written and flushed before
// anything changes, and stops with false when the dump cannot be written. Loads
// and imports run in one database transaction: they land whole or leave the
// database as it was.
//
// The manager runs on the user-interface thread; restore and import do their
// database work on a worker thread while the calling thread waits. Nothing
// here throws.
class HDataManager {
 public:
  static HDataManager* Instance();
  static void Destroy();
  virtual ~HDataManager();

  // The tables of a kind in their fixed order, keeping only tables the
  // database has: full (backups) or reduced (the copy prepared for mailing).
  // False (list empty) when the database cannot be asked for its tables.
  bool GetTableList(std::vector<std::string>& tables, bool full);

  // A full backup into folder\file name. The file name must be a plain name
  // (no folder separators, not "." or ".."). Without keepCredentials every
  // account's acct_pass, acct_num and acct_username are written empty; with
  // it they are written as stored, under the backup passphrase the user is
  // asked for (no answer: false, nothing written).
  bool Backup(const std::string& folder, const std::string& fileName, bool keepCredentials);
  // A backup of the current client's data, meant for ImportFile. The account
  // credentials are carried only with keepCredentials (passwords then in
  // clear, inside a file under the backup passphrase the user is asked for).
  // False when no client is current or no passphrase was given. The file
  // names the data it is written from, and the data this home took in.
  bool BackupClient(const std::string& folder, const std::string& fileName, bool keepCredentials = false);
  // Dumps the listed tables (clear "yes") into an encrypted file at the path,
  // readable by its owner only; with keepCredentials the backup passphrase is
  // asked for first. Without it (the copy prepared for mailing) every
  // account's acct_pass, acct_num, acct_username and acct_tax_id are written
  // empty.
  bool WriteBackupFile(const std::string& path, const std::vector<std::string>& tables, bool keepCredentials);
  // Dumps every table of the database into the stream (appended) and writes
  // the stream's whole text as an encrypted file at the path.
  bool WriteEncryptedDump(const std::string& path, std::stringstream& stream);

  // Safety dump, recreate the database with the current schema and seeds,
  // then load the dump back in one transaction. Users, clients, preferences,
  // brokers and the other tables that backups do not carry are merged back
  // over the new seed rows. The dump is loaded into the new tables before
  // they replace the old ones, so a failing load or a process that ends
  // part-way leaves the old database as it was.
  bool UpgradeDatabase();
  // Safety dump, recreate the database (the old one stays whole until the
  // new one is complete), open the groupings. Without openGroupings the
  // caller opens them (OpenGroupings) on the user-interface thread, so that
  // the file and database work can run on a worker.
  bool CreateEmptyDatabase(bool openGroupings = true);
  // Safety dump, empty the data tables, open the groupings (as above).
  bool ClearDatabase(bool openGroupings = true);
  // Empties the 17 data tables in one transaction (all or none).
  bool ClearTables();

  // Loads a full backup on the worker, after a safety dump, then selects the
  // current client again. A missing, foreign, damaged, truncated or wrongly
  // encrypted file, or one that is not a full backup, gives false and changes
  // nothing. For a file the data passphrase does not open (a backup with
  // credentials) the worker asks for the backup's passphrase; a wrong or
  // missing answer gives false and changes nothing.
  bool Restore(const std::string& path);
  // Imports a per-client backup into the current client (new ids); false when
  // no client is current or the file cannot be read. A backup with
  // credentials is opened with the passphrase the user is asked for.
  bool ImportFile(const std::string& path);
  // Imports a tag tree (owned by the call from then on) for the client id
  // (empty: the accounts go to the clients of the tree's client_table) on the
  // worker, in one transaction; then opens the groupings. The home takes the
  // identities of the data the tree names (HomeIdentity.h) in the same
  // transaction.
  bool ImportTree(HTag* tree, const std::string& clientId);
  // Imports the previous major version's data through the conversion
  // library, row by row: into the clients of the converted data, or, for the
  // current client only, every row into the current client (none:
  // NoClient). An account whose broker the broker list lacks gets the broker
  // of the data's own broker file (added to the list) or "None"; a trade that
  // cannot be stored (its old code maps to no action, a value its column
  // refuses) is left out. Each is named in GetImportNotes. False, with
  // nothing imported, when no account came in.
  bool ImportOldData(bool currentClientOnly = false);
  // The conversion library's converter: asks where the previous version's
  // data is and returns it converted as a tag tree (owned by the caller), or
  // null. The program installs it at start, so that this library does not
  // link the conversion library and a process holds that library once; with
  // none installed the import fails with NoConversion.
  using OldDataConverter = std::function<HTag*()>;
  static void SetOldDataConverter(OldDataConverter converter);
  // The rows of the last import of the previous version's data that were
  // left out or changed, each named with its reason.
  const std::vector<std::string>& GetImportNotes() const { return m_importNotes; }
  // Whether the file of the last Restore or ImportFile held accounts of
  // which none has a number (a backup written without the credentials)
  // while numbers are wanted: the data it replaced had some, or its accounts
  // are set to Sync. The accounts it brought have no number now.
  bool HadNoAccountNumbers() const { return m_noAccountNumbers; }
  // Reloads the symbol cache and resets the screens' data.
  bool OpenGroupings();

  const std::string& GetBackupFolder() const { return m_backupFolder; }
  const std::string& GetDatabaseName() const { return m_databaseName; }
  // The path of the last safety dump written; empty until one was.
  const std::string& GetLastSafetyDump() const { return m_lastSafetyDump; }

  // Why the last operation failed (None after a success).
  DataManagerError GetLastError() const { return m_lastError; }
  // What refused the last failed load when it was not the file: the refused
  // re-apply of the corporate actions at its commit, naming the action and
  // the lot (empty otherwise).
  const std::string& GetLastErrorDetail() const { return m_lastErrorDetail; }

  // Installs the progress display (not owned; null for none).
  void SetProgress(HDataProgress* progress) { m_progress = progress; }

 private:
  HDataManager();
  HDataManager(const HDataManager&) = delete;
  HDataManager& operator=(const HDataManager&) = delete;

  // Writes a safety dump into the data folder under a name not yet taken; the
  // dump text is appended to the stream. False when it cannot be written.
  bool WriteSafetyDump(std::stringstream& stream);
  // A name in the data folder for a safety dump, not yet taken.
  std::string NewSafetyDumpPath() const;
  // The dump text of every table, in the order in which they are created.
  bool DumpAllTables(std::string& text);
  // The restore worker's job: read, check, safety dump, load.
  bool RestoreWork(const std::string& path);
  // Reads the one text of an encrypted data file, recording why it failed.
  // A file the data passphrase does not open is taken for a backup with
  // credentials: the user is asked for its passphrase (from the thread that
  // reads).
  bool ReadDataFile(const std::string& path, std::string& text);
  // Asks for a new backup's passphrase and its confirmation; false (the
  // reason recorded, the passphrase empty) when none usable was given.
  bool AskBackupPassphrase(std::string& passphrase);
  // Dumps the tables into the file: without credentials under the data
  // passphrase, with them under the given backup passphrase.
  // withoutTaxIds empties every account's acct_tax_id as well (the copy
  // prepared for mailing).
  bool WriteTablesFile(const std::string& path, const std::vector<std::string>& tables, bool keepCredentials,
                       const std::string& passphrase, bool withoutTaxIds = false);
  // Writes the text of a backup, for the owner alone: with credentials under
  // the backup passphrase, else under the data passphrase.
  bool WriteBackupText(const std::string& path, const std::string& text, bool keepCredentials,
                       const std::string& passphrase);
  // Records the reason (and its detail, empty for none) and returns false.
  bool Fail(DataManagerError error, const std::string& detail = std::string());
  // ImportTree, for the previous version's data when old is given.
  bool ImportTree(HTag* tree, const std::string& clientId, OldDataImport* old);

  std::string m_backupFolder;
  std::string m_databaseName;
  std::string m_lastSafetyDump;
  HDataProgress* m_progress = nullptr;
  DataManagerError m_lastError = DataManagerError::None;
  std::string m_lastErrorDetail;
  std::vector<std::string> m_importNotes;
  bool m_noAccountNumbers = false;
  bool m_hadAccountNumbers = false;  // read before a restore replaces the data
};

// The data folder (program folder and "qm_data_files"), created when missing.
std::string GetDataFolder();

// Parses a dump text, adapts it to the current tables and loads it in one
// transaction; false (nothing changed) when the text does not parse or the
// load fails.
bool LoadDumpText(std::istream& stream);
// Loads an already parsed dump the same way (the tree stays the caller's).
bool LoadDumpTree(HTag* tree);

// The tree of a dump text as the data manager writes it (tables in order,
// values escaped), the same tree the whole text parses into; a table larger
// than twice partSize is parsed in parts of about that size, the parts on
// several threads. Null when the text does not parse.
std::unique_ptr<HTag> ParseOwnDump(const std::string& text, std::size_t partSize = 4u << 20);

// Loads a dump text the way LoadDumpText does, in one transaction, without
// the tree of the whole text when it is of the data manager's own shape: its
// tables are read in parts of about partSize (on several threads, a few
// parts ahead of the one stored) and each part's rows are stored and let go
// before later parts are read. Text of another shape is parsed whole. False
// (nothing changed) when the text does not parse or the load fails, an
// exception on the way (an allocation failure) included; it throws nothing.
bool LoadOwnDump(const std::string& text, std::size_t partSize = 1u << 20);
// Called by LoadOwnDump before each part of a table's rows is stored, inside
// the load's transaction, with the table's name. A hook that throws makes
// the load fail there as an allocation failure would, so that the failure
// paths can be followed. Null for none.
typedef void (*DumpStoreHook)(const std::string& table);
void SetDumpStoreHook(DumpStoreHook hook);

// Adapts a dump of an older version to the current tables: symbols without a
// currency get "USD" and lose the columns that no longer exist; transactions
// without a conversion rate get 1. False only for a null tree.
bool FixUpLoadedTree(HTag* tree);
