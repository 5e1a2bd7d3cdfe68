#include "model/accounts/HDataManager.h"

#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <utility>

#include "convert/ImpSingleUData.h"
#include "core/EncryptedFile.h"
#include "core/FileUtil.h"
#include "core/HChunkBuffer.h"
#include "core/HDateTime.h"
#include "core/HTag.h"
#include "core/HTagReader.h"
#include "core/Messages.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "ledgerbase/DBCreator.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/DBTable.h"
#include "ledgerbase/Database.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/Acct1099.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HBrokerPositions.h"
#include "model/accounts/HClientDAO.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolCache.h"
#include "model/accounts/HTrackedPositions.h"
#include "model/accounts/HTradeTablesImport.h"
#include "model/tax/HGroupDAO.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/StringTable.h"
#include "screens/HPageData.h"

namespace {

HDataManager* g_dataManager = nullptr;

constexpr unsigned int kStrUnableToOpenGroupings = 61262;
const char* const kUnableToOpenGroupings = "Quillmark was unable to open your groupings. ";
const char* const kCannotLoadNewData = "Cannot load new data.";
const char* const kCannotParseData = "Error in File. Cannot parse data.";
const char* const kRestoreCaption = "Restoring data...";
const char* const kImportCaption = "Importing data";
const char* const kSafetyDumpPrefix = "Old_QM_Backup_";
const char* const kSafetyDumpExtension = ".bk";

// Backups and the restore: every data table, parents before the tables that
// refer to them.
const std::vector<std::string> kFullTables = {
    "cur_table",        "accts_table",      "acct_1099_table", "acct_rpt_pref_table", "exch_table",
    "sym_table",        "trans_table",      "position_table",  "mutual_fund_table",   "event_table",
    "tax_family_table", "corp_event_table", "port_table",      "grp_table",           "cb_adj_table",
    "ws_adj_table",     "m2m_event_table",  "m2m_trans_table", "provider_table",      "ca_trans_table",
};

// The copy of the data prepared for mailing.
const std::vector<std::string> kReducedTables = {
    "accts_table",     "acct_1099_table", "acct_rpt_pref_table", "sym_table",       "tax_family_table",
    "corp_event_table", "trans_table",    "mutual_fund_table",   "position_table",  "event_table",
    "grp_table",       "m2m_event_table", "m2m_trans_table",     "provider_table",  "ca_trans_table",
};

// The data tables that ClearDatabase empties, dependent tables first.
const std::vector<std::string> kClearedTables = {
    "position_table",   "port_table",        "event_table",      "m2m_trans_table", "m2m_event_table",
    "cb_adj_table",     "ws_adj_table",      "grp_table",        "ca_trans_table",  "corp_event_table",
    "tax_family_table", "mutual_fund_table", "trans_table",      "acct_1099_table", "acct_rpt_pref_table",
    "accts_table",      "provider_table",
};

// The account columns that a backup without credentials writes empty.
const char* const kCredentialColumns[] = {"acct_pass", "acct_num", "acct_username"};

// Tables that only a safety dump carries and that refer to none of the backup
// tables: merged before the backup tables are loaded. The others (account
// managers, inactive symbols, broker symbols, import profiles) are merged
// after them, since emptying a backup table takes their dependent rows along.
const std::set<std::string> kMergedFirst = {"user_table", "client_table", "pref_table",  "client_pref_table",
                                            "lock_table", "broker_table", "addr_table"};
// Tables whose rows the program itself defines (preference keys, lock kinds,
// the built-in import profiles): a row the database already holds stays as it
// is, only missing rows are added.
const std::set<std::string> kKeepExistingRows = {"pref_table", "lock_table", "imp_profile_table",
                                                 "imp_transtype_table"};

// The tree of a dump text; null when it does not parse.
std::unique_ptr<HTag> ParseText(const std::string& text) {
  try {
    HChunkBuffer buffer;
    buffer.Append(text);
    HTagReader reader;
    std::unique_ptr<HTag> tree;
    if (!reader.Parse(buffer, tree)) return nullptr;
    return tree;
  } catch (...) {
    return nullptr;
  }
}

// A "<Database>" tree with at least one table.
bool IsDumpTree(const HTag* tree) {
  return tree && tree->GetName() == "Database" && tree->GetFirstChild("table") != nullptr;
}

// A dump whose every table replaces the table's rows: a full backup or a
// safety dump (a per-client backup adds its rows and is meant for import).
bool IsFullDump(HTag* tree) {
  if (!IsDumpTree(tree)) return false;
  for (HTag* table : tree->GetChildren("table"))
    if (!table || table->GetAttribute("clear") != "yes") return false;
  return true;
}

// A file name that stays in the folder it is written to.
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool SelectRows(const std::string& sql, DBQueryResult& result) {
  Database* db = Database::Instance();
  int handle = -1;
  if (!db->Query(handle, sql, false, false, false)) return false;
  const bool ok = db->GetQueryResult(handle, result);
  db->DeleteQuery(handle);
  return ok;
}

// The columns of the table's primary key, in key order.
bool PrimaryKeyColumns(const std::string& table, std::vector<std::string>& columns) {
  DBQueryResult rows;
  if (!SelectRows("show index from " + table + " where Key_name = 'PRIMARY'", rows)) return false;
  const std::vector<std::string>& fields = rows.getFields();
  size_t column = fields.size();
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i] == "Column_name") column = i;
  if (column == fields.size()) return false;
  for (const HRow& row : rows)
    if (column < row.size()) columns.push_back(row[column]);
  return !columns.empty();
}

// Brings the table tag's rows in by primary key: a row the table lacks is
// inserted; one it holds is updated (or, without updateExisting, left as it
// is). Runs inside the caller's transaction; false at the first failure.
bool MergeRows(HTag* table, bool updateExisting) {
  if (!table) return false;
  Database* db = Database::Instance();
  DBTableBase* target = db->GetTableMgr()->get(table->GetAttribute("name"));
  if (!target || !target->getSchema()) return false;
  const DBSchemaDef* schema = target->getSchema();
  // The name comes from the table object, never from the file.
  const std::string name = target->getName();
  std::vector<std::string> keys;
  if (!PrimaryKeyColumns(name, keys)) return false;

  for (HTag* element : table->GetChildren("element")) {
    if (!element) continue;
    std::string where;
    bool keyed = true;
    for (const std::string& key : keys) {
      const DBSchemaNode* column = schema->node(key);
      std::string value = element->GetAttribute(key);
      if (!column || Trim(value).empty()) {
        keyed = false;
        break;
      }
      std::string unused;
      if (!schema->translate(column, value, unused, true)) return false;
      if (!where.empty()) where += " and ";
      where += value;
    }
    bool exists = false;
    if (keyed) {
      DBQueryResult count;
      if (!SelectRows("select count(*) from " + name + " where " + where, count)) return false;
      exists = count.size() > 0 && !count[0].empty() && StrToInt(count[0][0]) > 0;
    }
    if (exists) {
      if (updateExisting && !target->modify(element, where)) return false;
    } else if (!target->insert(element, false)) {
      return false;
    }
  }
  return true;
}

// Merges the tables of the list whose names are in the phase, in creation
// order.
bool MergeTables(const std::vector<HTag*>& tables, bool firstPhase) {
  for (const std::string& name : DBCreator::CreationOrder()) {
    if ((kMergedFirst.count(name) != 0) != firstPhase) continue;
    for (HTag* table : tables) {
      if (table->GetAttribute("name") != name) continue;
      if (!MergeRows(table, kKeepExistingRows.count(name) == 0)) return false;
    }
  }
  return true;
}

void SetPercent(HDataProgress* progress, int percent) {
  if (progress) progress->SetPercent(percent);
}

// Runs the work on a worker thread while the calling thread shows the
// progress (or just waits). The progress always ends at 100; nothing thrown
// by the work leaves the worker, and a transaction it left open is rolled
// back.
bool RunOnWorker(HDataProgress* progress, const std::string& caption, const std::function<bool()>& work) {
  if (progress) progress->SetCaption(caption);
  bool result = false;
  auto job = [&]() {
    bool ok = false;
    try {
      ok = work();
    } catch (...) {
      ok = false;
      Database::Instance()->EndTransaction(2);
    }
    result = ok;
    SetPercent(progress, 100);
  };
  std::thread worker;
  try {
    worker = std::thread(job);
  } catch (...) {
    return false;
  }
  if (progress) progress->RunModal();
  worker.join();
  return result;
}

// The import worker's job: every table of the tree through its importer, in
// document order, in one transaction.
bool ImportWork(HTag* tree, const std::string& clientId, HDataProgress* progress) {
  Database* db = Database::Instance();
  AccountsTable accounts;
  Acct1099Table totals;
  HSymboDAO symbols;
  HPositionDAO positions;
  HGroupDAO groups;
  HPortfolioDAO portfolio;
  HTradeTablesImport trades;
  HClientDAO* clients = HClientDAO::Instance();
  AcctRptPrefTable* reportPrefs = AcctRptPrefTable::Instance();
  ImportIdMap ids;

  if (!groups.LoadNextId()) return false;
  SetPercent(progress, 5);
  if (!db->BeginTransaction()) return false;

  bool ok = true;
  const HTag::ChildList tables = tree->GetChildren("table");
  for (HTag* table : tables) {
    if (!table) continue;
    const std::string& name = table->GetAttribute("name");
    if (name == "client_table") {
      ok = clients->ImportClients(table, ids);
    } else if (name == "accts_table") {
      ok = accounts.ImportFromTag(table, ids, clientId);
    } else if (name == "acct_rpt_pref_table") {
      ok = reportPrefs->ImportFromTag(table, ids);
    } else if (name == "cur_table" || name == "exch_table") {
      // Currencies and exchanges the symbols need; the database's own rows stay.
      ok = MergeRows(table, false);
    } else if (name == "sym_table") {
      ok = symbols.ImportFromTag(table);
    } else if (name == "trans_table") {
      ok = trades.ImportTransactions(table, ids);
    } else if (name == "position_table") {
      ok = positions.ImportFromTag(table, ids);
    } else if (name == "grp_table") {
      ok = groups.ImportFromTag(table, ids);
    } else if (name == "event_table") {
      ok = trades.ImportOptionEvents(table, ids);
    } else if (name == "mutual_fund_table") {
      ok = trades.ImportFunds(table, ids);
    } else if (name == "m2m_event_table") {
      ok = trades.ImportM2MEvents(table, ids);
    } else if (name == "m2m_trans_table") {
      ok = trades.ImportM2MTrades(table, ids);
    } else if (name == "acct_1099_table") {
      ok = totals.ImportFromTag(table, ids);
    } else if (name == "port_table") {
      ok = portfolio.ImportFromTag(table, ids);
    }
    // Any other table is passed over: tax families, corporate events and
    // their trades (ca_trans_table) stay as the database has them, and the
    // wash-sale and cost-basis adjustments are not carried by an import.
    if (!ok) break;
  }
  if (!ok) {
    // Nothing of the import stays (an importer that already rolled back
    // leaves nothing open, and this rollback changes nothing then).
    db->EndTransaction(2);
    return false;
  }
  return db->EndTransaction(1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Free functions

std::string GetDataFolder() {
  const std::string folder = GetDataFolderPath();
  if (!DirectoryExists(folder)) MakeDirectory(folder);
  return folder;
}

bool FixUpLoadedTree(HTag* tree) {
  if (!tree) return false;
  static const char* const kDroppedSymbolColumns[] = {"sym_broker",  "sym_brok_sym", "sym_brok_name",
                                                      "sym_qm_desc", "sym_qm_cusid", "sym_qm_use",
                                                      "sec_mast_bsd_id", "sym_sm_update"};
  const std::string one = FormatNumber(1.0, false, 6, true);
  for (HTag* table : tree->GetChildren("table")) {
    if (!table) continue;
    const std::string& name = table->GetAttribute("name");
    if (name == "sym_table") {
      for (HTag* element : table->GetChildren("element")) {
        if (!element) continue;
        if (element->GetAttribute("cur_name").empty()) element->SetAttribute("cur_name", "USD");
        for (const char* column : kDroppedSymbolColumns) element->RemoveAttribute(column);
      }
    } else if (name == "trans_table") {
      for (HTag* element : table->GetChildren("element")) {
        if (element && element->GetAttribute("trans_fx").empty()) element->SetAttribute("trans_fx", one);
      }
    }
  }
  return true;
}

bool LoadDumpTree(HTag* tree) {
  if (!tree) return false;
  FixUpLoadedTree(tree);
  Database* db = Database::Instance();

  // Every table must be one of this database's, before anything changes. The
  // tables that backups do not carry are set aside and merged by key.
  const std::set<std::string> loaded(kFullTables.begin(), kFullTables.end());
  std::vector<HTag*> merged;
  const HTag::ChildList tables = tree->GetChildren("table");
  for (HTag* table : tables) {
    if (!table) continue;
    if (!db->GetTableMgr()->get(table->GetAttribute("name"))) return false;
    if (loaded.count(table->GetAttribute("name")) == 0) merged.push_back(table);
  }
  for (HTag* table : merged) tree->DetachChild(table);
  std::vector<std::unique_ptr<HTag>> owned(merged.begin(), merged.end());

  bool ok = false;
  bool ended = false;
  if (db->BeginTransaction()) {
    ok = MergeTables(merged, true) && db->load(tree) && MergeTables(merged, false);
    ended = db->EndTransaction(ok ? 1 : 2);
  }
  // The caller's tree holds all its tables again.
  for (auto& table : owned) tree->AddChild(table.release());
  return ok && ended;
}

bool LoadDumpText(std::istream& stream) {
  std::string text;
  try {
    text.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  } catch (...) {
    return false;
  }
  std::unique_ptr<HTag> tree = ParseText(text);
  if (!tree) return false;
  return LoadDumpTree(tree.get());
}

// ---------------------------------------------------------------------------
// HDataManager

HDataManager* HDataManager::Instance() {
  if (!g_dataManager) g_dataManager = new HDataManager;
  return g_dataManager;
}

void HDataManager::Destroy() {
  delete g_dataManager;
  g_dataManager = nullptr;
}

HDataManager::HDataManager() : m_databaseName(DBCreator::DatabaseName()) {
  GetDataFolder();
  if (platform::LoadStringById(kStrUnableToOpenGroupings).empty())
    platform::RegisterStrings({{kStrUnableToOpenGroupings, kUnableToOpenGroupings}});
}

HDataManager::~HDataManager() = default;

bool HDataManager::GetTableList(std::vector<std::string>& tables, bool full) {
  tables.clear();
  std::set<std::string> present;
  if (!Database::Instance()->GetTables(present)) return false;
  for (const std::string& name : full ? kFullTables : kReducedTables)
    if (present.count(name) != 0) tables.push_back(name);
  return true;
}

bool HDataManager::Backup(const std::string& folder, const std::string& fileName, bool keepCredentials) {
  if (folder.empty() || !IsPlainFileName(fileName)) return false;
  HSession::Instance()->SaveClientData();
  m_backupFolder = folder;
  if (!DirectoryExists(folder)) MakeDirectory(folder);
  std::vector<std::string> tables;
  if (!GetTableList(tables, true)) return false;
  return WriteBackupFile(folder + "\\" + fileName, tables, keepCredentials);
}

bool HDataManager::WriteBackupFile(const std::string& path, const std::vector<std::string>& tables,
                                   bool keepCredentials) {
  std::ostringstream dump;
  if (!Database::Instance()->dumpTables(dump, tables)) return false;
  std::string text;
  if (keepCredentials) {
    text = dump.str();
  } else {
    std::unique_ptr<HTag> tree = ParseText(dump.str());
    if (!tree) return false;
    for (HTag* table : tree->GetChildren("table")) {
      if (!table || table->GetAttribute("name") != "accts_table") continue;
      for (HTag* element : table->GetChildren("element"))
        for (const char* column : kCredentialColumns)
          if (element) element->SetAttribute(column, "");
    }
    std::ostringstream out;
    tree->WriteXml(out, 0, 0);
    text = out.str();
  }
  return WriteEncryptedTextFile(path, text, GetDataPassphrase());
}

bool HDataManager::BackupClient(const std::string& folder, const std::string& fileName, bool keepCredentials) {
  if (folder.empty() || !IsPlainFileName(fileName)) return false;
  HSession* session = HSession::Instance();
  session->SaveClientData();
  const std::string clientId = session->GetClientId();
  if (clientId.empty()) return false;
  m_backupFolder = folder;
  if (!DirectoryExists(folder)) MakeDirectory(folder);

  Database* db = Database::Instance();
  std::ostringstream out;
  out << "\t<Database>" << std::endl;

  DBQueryResult accountRows;
  AccountsTable accounts;
  if (!accounts.GetClientAccountRows(accountRows, clientId)) return false;
  if (!keepCredentials) {
    const std::vector<std::string>& fields = accountRows.getFields();
    for (size_t column = 0; column < fields.size(); ++column) {
      bool credential = false;
      for (const char* name : kCredentialColumns) credential = credential || fields[column] == name;
      if (!credential) continue;
      for (HRow& row : accountRows)
        if (column < row.size()) row[column].clear();
    }
  }
  if (!db->dump(out, accountRows, "accts_table")) return false;

  DBQueryResult prefRows;
  if (!AcctRptPrefTable::Instance()->GetClientRows(prefRows, clientId) ||
      !db->dump(out, prefRows, "acct_rpt_pref_table"))
    return false;

  for (const char* name : {"cur_table", "exch_table", "sym_table", "corp_event_table"})
    if (!db->dump(out, name)) return false;

  DBQueryResult transRows;
  HTradeTablesImport trades;
  if (!trades.GetClientTransactions(transRows, clientId) || !db->dump(out, transRows, "trans_table")) return false;

  DBQueryResult positionRows;
  HPositionDAO positions;
  if (!positions.SelectPositionsForBackup(positionRows) || !db->dump(out, positionRows, "position_table"))
    return false;

  for (const char* name : {"mutual_fund_table", "event_table", "port_table", "grp_table", "cb_adj_table",
                           "ws_adj_table", "m2m_event_table", "m2m_trans_table", "ca_trans_table"})
    if (!db->dump(out, name)) return false;

  out << "\t</Database>" << std::endl;
  return WriteEncryptedTextFile(folder + "\\" + fileName, out.str(), GetDataPassphrase());
}

bool HDataManager::WriteEncryptedDump(const std::string& path, std::stringstream& stream) {
  Database* db = Database::Instance();
  // Every table, in the order in which they are created, so that loading the
  // dump meets every referenced row before the rows that refer to it.
  std::set<std::string> present;
  if (!db->GetTables(present)) return false;
  std::vector<std::string> tables;
  for (const std::string& name : DBCreator::CreationOrder())
    if (present.count(name) != 0) tables.push_back(name);

  std::ostringstream dump;
  if (!db->dumpTables(dump, tables)) return false;
  stream << dump.str();
  return WriteEncryptedTextFile(path, stream.str(), GetDataPassphrase());
}

bool HDataManager::WriteSafetyDump(std::stringstream& stream) {
  const std::string folder = GetDataFolder();
  const std::string base = std::string(kSafetyDumpPrefix) + DateTimeToStamp(HDateTime::Now());
  // A dump taken earlier in the same second keeps its file.
  std::string path = folder + "/" + base + kSafetyDumpExtension;
  std::error_code error;
  for (int n = 1; std::filesystem::exists(platform::NativePath(path), error); ++n)
    path = folder + "/" + base + "_" + std::to_string(n) + kSafetyDumpExtension;
  if (!WriteEncryptedDump(path, stream)) return false;
  m_lastSafetyDump = platform::NativePath(path);
  return true;
}

bool HDataManager::UpgradeDatabase() {
  std::stringstream stream;
  if (!WriteSafetyDump(stream)) return false;
  if (!Database::Instance()->ReCreateDB()) return false;
  return LoadDumpText(stream);
}

bool HDataManager::CreateEmptyDatabase() {
  std::stringstream stream;
  if (!WriteSafetyDump(stream)) return false;
  if (!Database::Instance()->ReCreateDB()) return false;
  return OpenGroupings();
}

bool HDataManager::ClearDatabase() {
  std::stringstream stream;
  if (!WriteSafetyDump(stream)) return false;
  if (!ClearTables()) return false;
  return OpenGroupings();
}

bool HDataManager::ClearTables() {
  Database* db = Database::Instance();
  if (!db->BeginTransaction()) return false;
  const bool ok = db->clear(kClearedTables);
  const bool ended = db->EndTransaction(ok ? 1 : 2);
  return ok && ended;
}

bool HDataManager::RestoreWork(const std::string& path) {
  std::string text;
  if (!ReadEncryptedTextFile(path, text, GetDataPassphrase())) return false;
  SetPercent(m_progress, 15);
  std::unique_ptr<HTag> tree = ParseText(text);
  text.clear();
  if (!IsFullDump(tree.get())) return false;
  std::stringstream safety;
  if (!WriteSafetyDump(safety)) return false;
  return LoadDumpTree(tree.get());
}

bool HDataManager::Restore(const std::string& path) {
  HSession* session = HSession::Instance();
  // Unsaved preference changes are kept; the session saves them again when it
  // selects the client below.
  session->SaveClientData();
  const std::string clientName = session->GetClientName();
  if (!RunOnWorker(m_progress, kRestoreCaption, [&] { return RestoreWork(path); })) return false;

  HSymbolCache::Invalidate(SymbolReloadAll, {});
  // Selecting the client saves the preferences held in memory: they are
  // taken from the restored data first.
  if (session->HasClient()) session->GetPreferences()->Load(session->GetClientId());
  if (!session->SelectClient(clientName)) {
    ShowMessage(kCannotLoadNewData, platform::kMbIconError);
    return false;
  }
  return true;
}

bool HDataManager::ImportFile(const std::string& path) {
  // The rows go to the current client; without one they would keep the
  // client ids of the file.
  const std::string clientId = HSession::Instance()->GetClientId();
  if (clientId.empty()) return false;
  std::string text;
  if (!ReadEncryptedTextFile(path, text, GetDataPassphrase())) return false;
  std::unique_ptr<HTag> tree = ParseText(text);
  if (!IsDumpTree(tree.get())) {
    ShowMessage(kCannotParseData, platform::kMbIconError);
    return false;
  }
  return ImportTree(tree.release(), clientId);
}

bool HDataManager::ImportTree(HTag* tree, const std::string& clientId) {
  std::unique_ptr<HTag> owned(tree);
  if (!owned) return false;
  HTag* root = owned.get();
  HDataProgress* progress = m_progress;
  const bool ok = RunOnWorker(progress, kImportCaption, [&] { return ImportWork(root, clientId, progress); });
  owned.reset();

  // The report-method cache follows what the database holds now: the
  // imported methods, or none of a rolled-back import.
  AcctRptPrefTable::Instance()->Load();
  if (!ok) {
    HSymbolCache::Invalidate(SymbolReloadAll, {});
    return false;
  }
  return OpenGroupings();
}

bool HDataManager::ImportOldData() {
  HTag* tree = nullptr;
  {
    ImpSingleUData converter;
    tree = converter.getOldAsNewDB();
  }
  if (!tree) return false;
  return ImportTree(tree, "");
}

bool HDataManager::OpenGroupings() {
  const bool symbols = HSymbolCache::Instance(false)->LoadAll();
  const bool pages = ResetPageData(std::string(m_databaseName));
  if (!symbols || !pages) {
    ShowMessageId(kStrUnableToOpenGroupings, platform::kMbIconWarning);
    return false;
  }
  return true;
}
