#include "model/accounts/HDataManager.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <streambuf>
#include <thread>
#include <utility>

#include "core/EncryptedFile.h"
#include "core/HeapReuse.h"
#include "core/FileUtil.h"
#include "core/HLog.h"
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
#include "ledgerbase/HomeIdentity.h"
#include "ledgerbase/SqlLiteral.h"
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
#include "model/events/CorpEventTable.h"
#include "model/events/StoreWithReapply.h"
#include "model/events/EventTable.h"
#include "model/events/HM2MEventDAO.h"
#include "model/tax/ArchiveMarks.h"
#include "model/tax/HGroupDAO.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/StringTable.h"
#include "screens/HPageData.h"

// An import of the previous version's data besides its tree: the brokers to
// add (rows of the tree's own broker list), the trades' names for the notes,
// and the notes: every row left out or changed, named with its reason.
struct OldDataImport {
  std::vector<HTag*> brokers;
  std::map<const HTag*, std::string> tradeNames;
  std::vector<std::string> notes;
  bool nothingImported = false;
};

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
const char* const kPassphraseCaption = "Backup passphrase";
const char* const kAskBackupPassphrase =
    "This backup carries the account passwords. Enter a passphrase to protect it; the backup can be "
    "restored only with this passphrase.";
const char* const kConfirmBackupPassphrase = "Enter the passphrase again to confirm it.";
const char* const kAskRestorePassphrase =
    "This file is protected by a passphrase of its own. Enter the passphrase given when the backup "
    "was written.";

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
// The account columns that the copy prepared for mailing writes empty too.
const char* const kMailedOutColumns[] = {"acct_tax_id"};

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

// An output stream's buffer that keeps its text in blocks of a fixed size,
// so that a large text grows without being moved to ever larger places (which
// holds the old place and the new one at once); Take gives it as one text of
// its exact size, letting each block go once it is copied.
class BlockText : public std::streambuf {
 public:
  BlockText() = default;
  BlockText(const BlockText&) = delete;
  BlockText& operator=(const BlockText&) = delete;

  std::string Take() {
    Close();
    size_t size = 0;
    for (const Block& block : m_blocks) size += block.used;
    std::string text;
    text.reserve(size);
    for (Block& block : m_blocks) {
      text.append(block.bytes.get(), block.used);
      block.bytes.reset();
    }
    m_blocks.clear();
    return text;
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    Close();
    try {
      m_blocks.push_back({std::make_unique<char[]>(kBlock), 0});
    } catch (...) {
      return traits_type::eof();
    }
    char* start = m_blocks.back().bytes.get();
    setp(start, start + kBlock);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }

 private:
  static constexpr size_t kBlock = size_t{4} << 20;
  struct Block {
    std::unique_ptr<char[]> bytes;
    size_t used;
  };
  // Records how much of the current block is written.
  void Close() {
    if (!m_blocks.empty() && pbase()) m_blocks.back().used = static_cast<size_t>(pptr() - pbase());
    setp(nullptr, nullptr);
  }
  std::vector<Block> m_blocks;
};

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

// A dump with accounts of which none has a number (a backup written without
// the credentials) that leaves accounts needing one without it: accounts
// that had a number before (numbered is whether the data replaced had one),
// or accounts set to Sync.
bool LosesAccountNumbers(HTag* tree, bool numbered) {
  if (!tree) return false;
  bool accounts = false, syncable = false;
  for (HTag* table : tree->GetChildren("table")) {
    if (!table || table->GetAttribute("name") != "accts_table") continue;
    for (HTag* element : table->GetChildren("element")) {
      if (!element) continue;
      accounts = true;
      if (element->GetAttribute("acct_num").find_first_not_of(' ') != std::string::npos) return false;
      if (element->GetAttribute("acct_syncable") == "1") syncable = true;
    }
  }
  return accounts && (numbered || syncable);
}

// A file name that stays in the folder it is written to.
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool SelectRows(const std::string& sql, DBQueryResult& result) {
  return Database::Instance()->Select(sql, result, false, false, false);
}

// Whether an account of the database has a number.
bool AnyAccountNumbered() {
  DBQueryResult rows;
  return SelectRows("select count(*) from accts_table where trim(acct_num) <> ''", rows) && rows.size() > 0 &&
         !rows[0].empty() && rows[0][0] != "0";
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

// The columns of the table that may not hold NULL.
bool NotNullColumns(const std::string& table, std::set<std::string>& columns) {
  DBQueryResult rows;
  if (!SelectRows("select COLUMN_NAME from information_schema.COLUMNS where TABLE_SCHEMA = DATABASE() and "
                  "TABLE_NAME = '" + table + "' and IS_NULLABLE = 'NO'",
                  rows))
    return false;
  for (const HRow& row : rows)
    if (!row.empty()) columns.insert(row[0]);
  return true;
}

// The SQL literal of an element's value for a column; false when it cannot
// be written. A dump writes NULL and the empty text alike as an empty value:
// it is NULL where the column allows it, else the empty text, or (not a text
// column) the column is left out (skip).
bool ColumnLiteral(const DBSchemaDef& schema, const DBSchemaNode& column, const std::string& value, bool notNull,
                   std::string& literal, bool& skip) {
  skip = false;
  if (value.empty()) {
    if (!notNull) {
      literal = "NULL";
    } else if (column.m_type == eText) {
      literal = "''";
    } else {
      skip = true;
    }
    return true;
  }
  literal = value;
  std::string unused;
  return schema.translate(&column, literal, unused, false);
}

// Brings the table tag's rows in by primary key: a row the table lacks is
// inserted; one it holds is updated (or, without updateExisting, left as it
// is). Runs inside the caller's transaction; false at the first failure.
bool MergeRows(HTag* table, bool updateExisting) {
  if (!table) return false;
  Database* db = Database::Instance();
  DBTableBase* target = db->GetTableMgr()->get(table->GetAttribute("name"));
  if (!target) return false;
  // A table without a schema (account managers) has no rows the program can
  // write: its rows stay in the dump file only.
  if (!target->getSchema()) return true;
  const DBSchemaDef& schema = *target->getSchema();
  // The name comes from the table object, never from the file.
  const std::string name = target->getName();
  std::vector<std::string> keys;
  std::set<std::string> notNull;
  if (!PrimaryKeyColumns(name, keys) || !NotNullColumns(name, notNull)) return false;

  for (HTag* element : table->GetChildren("element")) {
    if (!element) continue;
    std::string where;
    bool keyed = true;
    for (const std::string& key : keys) {
      const DBSchemaNode* column = schema.node(key);
      std::string value = element->GetAttribute(key);
      if (!column || Trim(value).empty()) {
        keyed = false;
        break;
      }
      std::string unused;
      if (!schema.translate(column, value, unused, false)) return false;
      if (!where.empty()) where += " and ";
      where += key + " = " + value;
    }
    bool exists = false;
    if (keyed) {
      DBQueryResult count;
      if (!SelectRows("select count(*) from " + name + " where " + where, count)) return false;
      exists = count.size() > 0 && !count[0].empty() && StrToInt(count[0][0]) > 0;
    }
    if (exists && !updateExisting) continue;

    std::string columns, values, assignments;
    for (const auto& [attribute, value] : element->GetAttributes()) {
      const DBSchemaNode* column = schema.node(attribute);
      if (!column) continue;
      std::string literal;
      bool skip = false;
      if (!ColumnLiteral(schema, *column, value, notNull.count(column->m_name) != 0, literal, skip)) return false;
      if (skip) continue;
      if (!columns.empty()) {
        columns += ", ";
        values += ", ";
        assignments += ", ";
      }
      columns += column->m_name;
      values += literal;
      assignments += column->m_name + " = " + literal;
    }
    if (columns.empty()) continue;
    const std::string sql = exists ? "update " + name + " set " + assignments + " where " + where
                                   : "insert into " + name + " (" + columns + ") values (" + values + ")";
    if (!db->Execute(sql)) return false;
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

// Overwrites a passphrase's bytes before the text is let go.
void Wipe(std::string& secret) {
  volatile char* bytes = secret.data();
  for (size_t i = 0; i < secret.size(); ++i) bytes[i] = 0;
  secret.clear();
}

// Wipes the passphrase when the scope ends, however it ends.
class WipeOnExit {
 public:
  explicit WipeOnExit(std::string& secret) : m_secret(secret) {}
  ~WipeOnExit() { Wipe(m_secret); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  std::string& m_secret;
};

// The thread that lets the last large imported tree go; null when none. It
// is never destroyed with the program's statics, so a process that ends
// while it runs does not stop on a thread left joinable.
std::mutex g_treeReleaseMutex;
std::thread* g_treeRelease = nullptr;

void JoinTreeRelease() {
  std::lock_guard<std::mutex> lock(g_treeReleaseMutex);
  if (!g_treeRelease) return;
  g_treeRelease->join();
  delete g_treeRelease;
  g_treeRelease = nullptr;
}

// Deletes the tree. Freeing the nodes of a large tree (the previous
// version's data of 100,000 trades) takes a noticeable part of a second that
// nobody needs to wait for: it runs on a thread of its own, which the next
// release and the data manager's end wait for.
void ReleaseTree(std::unique_ptr<HTag> tree) {
  if (!tree) return;
  constexpr size_t kLargeTree = 20000;
  size_t rows = 0;
  for (HTag* table : tree->GetChildren("table"))
    if (table) rows += table->GetChildren("element").size();
  if (rows < kLargeTree) return;
  JoinTreeRelease();
  std::lock_guard<std::mutex> lock(g_treeReleaseMutex);
  try {
    HTag* released = tree.get();
    g_treeRelease = new std::thread([released] { delete released; });
    tree.release();
  } catch (...) {
    // Without a thread the tree is deleted here, when tree goes.
  }
}

// The report of the job running on this thread; null outside a job.
thread_local const platform::ProgressReport* t_report = nullptr;

void SetPercent(HDataProgress*, int percent) {
  if (t_report) t_report->SetPercent(percent);
}

// Runs the work on a worker thread while the calling thread shows the
// progress (or just waits): through the installed progress when there is
// one, otherwise through the platform's runner. The progress always ends at
// 100; nothing thrown by the work leaves the worker, and a transaction it left
// open is rolled back.
bool RunOnWorker(HDataProgress* progress, const std::string& caption, const std::function<bool()>& work) {
  auto job = [&](const platform::ProgressReport& report) {
    t_report = &report;
    bool ok = false;
    try {
      ok = work();
    } catch (...) {
      ok = false;
      Database::Instance()->EndTransaction(2);
    }
    t_report = nullptr;
    return ok;
  };
  if (progress) {
    platform::WorkerProgressRunner runner(progress);
    return runner.Run(caption, job);
  }
  return platform::RunWithProgress(caption, job);
}

// The new-id map of a table that this import brought in; null when none.
const ImportIds* MapOf(const ImportIdMap& ids, const char* table) {
  auto found = ids.find(table);
  return found == ids.end() ? nullptr : &found->second;
}

// True when the text is an id that the map translates.
bool IsMapped(const ImportIds* map, const std::string& text) {
  const std::string id = Trim(text);
  return map && !id.empty() && IsSqlInteger(id) && map->count(StrToInt64(id)) != 0;
}

// True when the text names no row (empty, NULL or 0).
bool NamesNoRow(const std::string& text) {
  const std::string id = Trim(text);
  return id.empty() || id == "NULL" || (IsSqlInteger(id) && StrToInt64(id) == 0);
}

// Takes out (and deletes) the rows that the keep test refuses, before the
// table's importer sees them.
void PassOver(HTag* table, const std::function<bool(const HTag&)>& keep) {
  const HTag::ChildList rows = table->GetChildren("element");
  for (HTag* row : rows)
    if (row && !keep(*row) && table->DetachChild(row)) delete row;
}

// The event importers keep an account, trade or event id that this import did
// not bring in as it stands, which would tie the row to data of another
// client (a client backup carries the event tables whole). Such rows are
// passed over first.
void KeepImportedOptionEvents(HTag* table, const ImportIdMap& ids) {
  const ImportIds* trades = MapOf(ids, "trans_table");
  PassOver(table, [&](const HTag& row) {
    const std::string& generated = row.GetAttribute("gen_trans_id");
    return IsMapped(trades, row.GetAttribute("trans_id")) &&
           (NamesNoRow(generated) || IsMapped(trades, generated));
  });
}

void KeepImportedM2MEvents(HTag* table, const ImportIdMap& ids) {
  const ImportIds* accounts = MapOf(ids, "accts_table");
  PassOver(table, [&](const HTag& row) { return IsMapped(accounts, row.GetAttribute("acct_id")); });
}

void KeepImportedM2MTrades(HTag* table, const ImportIdMap& ids) {
  const ImportIds* trades = MapOf(ids, "trans_table");
  const ImportIds* events = MapOf(ids, "m2m_event_table");
  PassOver(table, [&](const HTag& row) {
    return IsMapped(events, row.GetAttribute("event_id")) && IsMapped(trades, row.GetAttribute("open_trans_id")) &&
           IsMapped(trades, row.GetAttribute("close_trans_id"));
  });
}

// The broker id "None" that accounts without a broker of the list get.
constexpr int kNoBrokerId = 1010;

// "NAME (ID)" of a broker row.
std::string BrokerName(const HTag& broker) {
  const std::string& name = broker.GetAttribute("brok_name");
  const std::string& id = broker.GetAttribute("brok_id");
  return name.empty() ? id : "\"" + name + "\" (" + id + ")";
}


// The import worker's job: every table of the tree through its importer, in
// document order, in one transaction. For the previous version's data (old
// given) the brokers its accounts need are added first, its trades go in row
// by row (a refused one is named in the notes and left out), and an import
// that brings no account in keeps nothing.
HTag* TableOf(HTag* tree, const char* name);

bool ImportWork(HTag* tree, const std::string& clientId, HDataProgress* progress, OldDataImport* old) {
  Database* db = Database::Instance();
  AccountsTable accounts;
  Acct1099Table totals;
  HSymboDAO symbols;
  HPositionDAO positions;
  HGroupDAO groups;
  HPortfolioDAO portfolio;
  HTradeTablesImport trades;
  EventTable optionEvents;
  HM2MEventDAO m2mEvents;
  HClientDAO* clients = HClientDAO::Instance();
  AcctRptPrefTable* reportPrefs = AcctRptPrefTable::Instance();
  ImportIdMap ids;

  if (!groups.LoadNextId()) return false;
  SetPercent(progress, 5);
  if (!db->BeginTransaction()) return false;
  // Until the commit, Cancel rolls the whole import back; it is read between
  // the tables.
  if (t_report) t_report->OfferCancel();
  const auto canceled = [] { return t_report && t_report->Canceled(); };

  bool ok = true;
  if (old) {
    for (HTag* broker : old->brokers) {
      if (!db->insert(broker, "broker_table", false)) {
        old->notes.push_back("The broker " + BrokerName(*broker) + " could not be added: " + db->LastErrorText());
        ok = false;
        break;
      }
    }
  }
  // The data brought in (a backup of another home) is numbered as that
  // home numbered it, this home as its own: the two are kept apart. A home
  // that knew no identity of its own makes one now, beside the data's, so
  // that the archives written here are never taken for that home's; a trade
  // restored there keeps the numbering of the archive trade it stands for.
  std::string own;
  std::vector<std::string> identities;
  if (ok && !old) {
    identities.push_back(Trim(tree->GetAttribute("home")));
    std::istringstream taken(tree->GetAttribute("homes"));
    for (std::string identity; taken >> identity;) identities.push_back(identity);
    // A full backup keeps those among its preference rows.
    if (HTag* prefs = TableOf(tree, "pref_table"))
      for (HTag* element : prefs->GetChildren("element"))
        if (element && Trim(element->GetAttribute("pref_name")) == TakenIdentityName())
          identities.push_back(Trim(element->GetAttribute("pref_desc")));
    if (std::any_of(identities.begin(), identities.end(), IsHomeIdentity))
      ok = MakeHomeIdentity(*db, own);
    else
      ok = ReadHomeIdentity(*db, own);
  }
  const HTag::ChildList tables = ok ? tree->GetChildren("table") : HTag::ChildList();
  for (HTag* table : tables) {
    if (!table) continue;
    if (canceled()) {
      ok = false;
      break;
    }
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
    } else if (name == "tax_family_table") {
      ok = CorpEventTable::Instance()->LoadTaxFamilyTag(table, ids);
    } else if (name == "corp_event_table") {
      ok = CorpEventTable::Instance()->LoadEventsTag(table, ids);
    } else if (name == "trans_table") {
      if (!old) NameAppendedMarks(table, identities.front(), own);
      if (old) {
        ok = trades.ImportTransactions(table, ids, [old](const HTag& element, const std::string& reason) {
          const auto named = old->tradeNames.find(&element);
          old->notes.push_back((named == old->tradeNames.end() ? std::string("A trade") : named->second) +
                               ": not imported, " + reason);
        });
      } else {
        ok = trades.ImportTransactions(table, ids);
      }
    } else if (name == "position_table") {
      ok = positions.ImportFromTag(table, ids);
    } else if (name == "grp_table") {
      ok = groups.ImportGroups(table, ids);
    } else if (name == "event_table") {
      // A cover event and the exercise or assignment after it come in
      // under adjacent ids, which is what ties them.
      KeepImportedOptionEvents(table, ids);
      ok = optionEvents.ImportTag(table, ids);
    } else if (name == "mutual_fund_table") {
      ok = trades.ImportFunds(table, ids);
    } else if (name == "m2m_event_table") {
      KeepImportedM2MEvents(table, ids);
      ok = m2mEvents.ImportEventTag(table, ids);
    } else if (name == "m2m_trans_table") {
      KeepImportedM2MTrades(table, ids);
      ok = m2mEvents.ImportTransTag(table, ids);
    } else if (name == "acct_1099_table") {
      ok = totals.ImportFromTag(table, ids);
    } else if (name == "port_table") {
      ok = portfolio.ImportFromTag(table, ids);
    } else if (name == "ca_trans_table") {
      // The trades that restored corporate events generated: their links
      // come back, so those events stay applied.
      ok = CorpEventTable::Instance()->LoadCaTransTag(table, ids);
    }
    // Any other table is passed over: the wash-sale and cost-basis
    // adjustments are not carried by an import.
    if (!ok) break;
  }
  // The data brought in keeps its identity here (beside the home's own),
  // with the data sets it took in before, so that an archive written where
  // it came from is known here as this data's own.
  if (ok && !old)
    for (const std::string& identity : identities)
      if (ok && IsHomeIdentity(identity)) ok = TakeDataIdentity(*db, identity);
  if (ok && canceled()) ok = false;
  if (ok && old) {
    const ImportIds* accountsIn = MapOf(ids, "accts_table");
    if (!accountsIn || accountsIn->empty()) {
      old->nothingImported = true;
      ok = false;
    }
  }
  if (!ok) {
    // Nothing of the import stays (an importer that already rolled back
    // leaves nothing open, and this rollback changes nothing then).
    db->EndTransaction(2);
    return false;
  }
  return db->EndTransaction(1);
}

// The first table of the tree with the name; null when none.
HTag* TableOf(HTag* tree, const char* name) {
  for (HTag* table : tree->GetChildren("table"))
    if (table && table->GetAttribute("name") == name) return table;
  return nullptr;
}

// A trade date of the previous version's data (a packed date-time) as the
// user reads a date, "MM/DD/YYYY"; "no date" for none; any other text as it
// stands.
std::string OldTradeDate(const std::string& text) {
  const std::string value = Trim(text);
  if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || value.size() > 19)
    return value.empty() ? "no date" : value;
  const PackedTime packed = StrToInt64(value);
  if (packed == 0) return "no date";
  const HDateTime date(packed);
  if (date.GetYear() < 1900 || date.GetMonth() < 1 || date.GetMonth() > 12 || date.GetDay() < 1 ||
      date.GetDay() > 31)
    return value;
  return DateToText(packed);
}

// Readies the previous version's converted data for the import: an account
// whose broker the broker list lacks gets the broker of the data's own
// broker list (brk.xml), which is then added, or else "None"; a trade whose
// old code maps to no action is taken out. Each is named in the notes.
bool PrepareOldData(HTag* tree, OldDataImport& old) {
  DBQueryResult rows;
  if (!Database::Instance()->Select("select brok_id from broker_table", rows, false, false, false)) return false;
  std::set<std::string> listed;
  for (const HRow& row : rows)
    if (!row.empty()) listed.insert(Trim(row[0]));
  std::map<std::string, HTag*> ownBrokers;
  if (HTag* brokers = TableOf(tree, "broker_table"))
    for (HTag* broker : brokers->GetChildren("element"))
      if (broker) ownBrokers.emplace(Trim(broker->GetAttribute("brok_id")), broker);

  std::map<std::string, std::string> accountNames;  // old id -> name
  if (HTag* accounts = TableOf(tree, "accts_table")) {
    for (HTag* account : accounts->GetChildren("element")) {
      if (!account) continue;
      const std::string name = "Account \"" + account->GetAttribute("acct_name") + "\"";
      accountNames[Trim(account->GetAttribute("acct_id"))] = name;
      const std::string broker = Trim(account->GetAttribute("brok_id"));
      if (broker.empty() || listed.count(broker)) continue;
      const auto own = ownBrokers.find(broker);
      if (own != ownBrokers.end()) {
        old.brokers.push_back(own->second);
        listed.insert(broker);
        old.notes.push_back(name + ": its broker " + BrokerName(*own->second) +
                            " was added to the broker list from the broker file");
      } else {
        account->SetAttribute("brok_id", std::to_string(kNoBrokerId));
        old.notes.push_back(name + ": its broker " + broker +
                            " is in neither broker list; the account was imported under \"None\"");
      }
    }
  }
  if (HTag* trades = TableOf(tree, "trans_table")) {
    const HTag::ChildList all = trades->GetChildren("element");
    for (HTag* trade : all) {
      if (!trade) continue;
      const auto account = accountNames.find(Trim(trade->GetAttribute("acct_id")));
      const std::string name = "Trade " + trade->GetAttribute("trans_id") + " (" + trade->GetAttribute("sym_name") +
                               ", " + OldTradeDate(trade->GetAttribute("trans_dttrade")) + ") of " +
                               (account == accountNames.end() ? std::string("an account not imported")
                                                              : account->second);
      if (Trim(trade->GetAttribute("trans_action")).empty()) {
        old.notes.push_back(name + ": not imported, its old code maps to no action");
        if (trades->DetachChild(trade)) delete trade;
        continue;
      }
      old.tradeNames[trade] = name;
    }
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Free functions

std::string GetDataFolder() {
  const std::string folder = GetDataFolderPath();
  if (!DirectoryExists(folder)) MakeDirectory(folder);
  return folder;
}

namespace {
// The adaptation of FixUpLoadedTree for one table's tag (its name given, as
// a later part of a large table has none of its own).
void FixUpLoadedTable(const std::string& name, HTag* table) {
  static const char* const kDroppedSymbolColumns[] = {"sym_broker",  "sym_brok_sym", "sym_brok_name",
                                                      "sym_qm_desc", "sym_qm_cusid", "sym_qm_use",
                                                      "sec_mast_bsd_id", "sym_sm_update"};
  static const std::string one = FormatNumber(1.0, false, 6, true);
  if (!table) return;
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
}  // namespace

bool FixUpLoadedTree(HTag* tree) {
  if (!tree) return false;
  for (HTag* table : tree->GetChildren("table"))
    if (table) FixUpLoadedTable(table->GetAttribute("name"), table);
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

  // A job that offered Cancel stops between tables when asked; what it
  // loaded rolls back.
  const auto goOn = [] { return !(t_report && t_report->Canceled()); };
  bool ok = false;
  bool ended = false;
  if (db->BeginTransaction()) {
    try {
      ok = MergeTables(merged, true) && db->load(tree, goOn) && MergeTables(merged, false) && goOn();
      // A full backup names the database it was written from: the data
      // moved keeps its identity, so that an archive written there is known
      // here as its own.
      const std::string home = Trim(tree->GetAttribute("home"));
      if (ok && IsHomeIdentity(home)) ok = AdoptHomeIdentity(*db, home);
    } catch (...) {
      // What was loaded rolls back, and the lock goes with the transaction.
      db->EndTransaction(2);
      for (auto& table : owned) tree->AddChild(table.release());
      throw;
    }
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

const char* DataManagerErrorText(DataManagerError error) {
  switch (error) {
    case DataManagerError::None: return "";
    case DataManagerError::BadName: return "The folder or file name cannot be used.";
    case DataManagerError::NoClient: return "No client is selected.";
    case DataManagerError::FileUnreadable: return "The file cannot be read.";
    case DataManagerError::WrongPassphrase: return "The file is not a data file of this program.";
    case DataManagerError::FileDamaged: return "The file is damaged or incomplete.";
    case DataManagerError::NotABackup: return "The file holds no backup of this kind.";
    case DataManagerError::DumpFailed: return "The data could not be read from the database.";
    case DataManagerError::WriteFailed: return "The file could not be written.";
    case DataManagerError::SafetyDumpFailed:
      return "The safety copy of the data could not be written; nothing was changed.";
    case DataManagerError::LoadFailed: return "The data could not be loaded; nothing was changed.";
    case DataManagerError::RecreateFailed: return "The database could not be created again.";
    case DataManagerError::ClientNotSelected: return "The client could not be selected again.";
    case DataManagerError::NoConversion: return "The data of the previous version could not be converted.";
    case DataManagerError::Canceled: return "Cancelled; nothing was changed.";
    case DataManagerError::NothingImported:
      return "Nothing was imported: the data holds no account that could be imported.";
    case DataManagerError::GroupingsFailed: return "The groupings could not be opened.";
    case DataManagerError::PassphraseNotGiven: return "No passphrase was given; nothing was written or changed.";
    case DataManagerError::PassphraseMismatch:
      return "The passphrase and its confirmation differ; no backup was written.";
    case DataManagerError::PassphraseRefused:
      return "This passphrase cannot protect the account passwords; no backup was written.";
    case DataManagerError::WrongBackupPassphrase:
      return "The passphrase does not open this file; nothing was changed.";
  }
  return "";
}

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

HDataManager::~HDataManager() { JoinTreeRelease(); }

bool HDataManager::Fail(DataManagerError error, const std::string& detail) {
  m_lastError = error;
  m_lastErrorDetail = detail;
  return false;
}

bool HDataManager::ReadDataFile(const std::string& path, std::string& text) {
  EncryptedFileStatus status = EncryptedFileStatus::Unreadable;
  if (ReadEncryptedTextFile(path, text, GetDataPassphrase(), &status)) return true;
  if (status == EncryptedFileStatus::WrongPassphrase) {
    // Not under the data passphrase: a backup with credentials, under the
    // passphrase its user gave it (or no file of this program at all).
    std::string passphrase;
    WipeOnExit wipe(passphrase);
    if (!platform::AskText(kAskRestorePassphrase, kPassphraseCaption, true, passphrase) || passphrase.empty())
      return Fail(DataManagerError::PassphraseNotGiven);
    if (ReadEncryptedTextFile(path, text, passphrase, &status)) return true;
    if (status == EncryptedFileStatus::WrongPassphrase) return Fail(DataManagerError::WrongBackupPassphrase);
  }
  switch (status) {
    case EncryptedFileStatus::WrongPassphrase: return Fail(DataManagerError::WrongPassphrase);
    case EncryptedFileStatus::Damaged: return Fail(DataManagerError::FileDamaged);
    default: return Fail(DataManagerError::FileUnreadable);
  }
}

bool HDataManager::GetTableList(std::vector<std::string>& tables, bool full) {
  tables.clear();
  std::set<std::string> present;
  if (!Database::Instance()->GetTables(present)) return false;
  for (const std::string& name : full ? kFullTables : kReducedTables)
    if (present.count(name) != 0) tables.push_back(name);
  return true;
}

bool HDataManager::AskBackupPassphrase(std::string& passphrase) {
  Wipe(passphrase);
  if (!platform::AskText(kAskBackupPassphrase, kPassphraseCaption, true, passphrase) || passphrase.empty()) {
    Wipe(passphrase);
    return Fail(DataManagerError::PassphraseNotGiven);
  }
  std::string again;
  WipeOnExit wipe(again);
  if (!platform::AskText(kConfirmBackupPassphrase, kPassphraseCaption, true, again)) {
    Wipe(passphrase);
    return Fail(DataManagerError::PassphraseNotGiven);
  }
  if (again != passphrase) {
    Wipe(passphrase);
    return Fail(DataManagerError::PassphraseMismatch);
  }
  // Under the data passphrase the backup would open for anyone with the
  // program.
  if (passphrase == GetDataPassphrase()) {
    Wipe(passphrase);
    return Fail(DataManagerError::PassphraseRefused);
  }
  return true;
}

bool HDataManager::WriteBackupText(const std::string& path, const std::string& text, bool keepCredentials,
                                   const std::string& passphrase) {
  // Every backup holds the user's trades and accounts: for the owner alone.
  const bool written = keepCredentials ? WriteEncryptedTextFile(path, text, passphrase, true)
                                       : WriteEncryptedTextFile(path, text, GetDataPassphrase(), true);
  return written || Fail(DataManagerError::WriteFailed);
}

bool HDataManager::Backup(const std::string& folder, const std::string& fileName, bool keepCredentials) {
  m_lastError = DataManagerError::None;
  if (folder.empty() || !IsPlainFileName(fileName)) return Fail(DataManagerError::BadName);
  std::string passphrase;
  WipeOnExit wipe(passphrase);
  if (keepCredentials && !AskBackupPassphrase(passphrase)) return false;
  HSession::Instance()->SaveClientData();
  m_backupFolder = folder;
  if (!DirectoryExists(folder)) MakeDirectory(folder);
  std::vector<std::string> tables;
  if (!GetTableList(tables, true)) return Fail(DataManagerError::DumpFailed);
  return WriteTablesFile(folder + "\\" + fileName, tables, keepCredentials, passphrase);
}

bool HDataManager::WriteBackupFile(const std::string& path, const std::vector<std::string>& tables,
                                   bool keepCredentials) {
  m_lastError = DataManagerError::None;
  std::string passphrase;
  WipeOnExit wipe(passphrase);
  if (keepCredentials && !AskBackupPassphrase(passphrase)) return false;
  return WriteTablesFile(path, tables, keepCredentials, passphrase, !keepCredentials);
}

bool HDataManager::WriteTablesFile(const std::string& path, const std::vector<std::string>& tables,
                                   bool keepCredentials, const std::string& passphrase, bool withoutTaxIds) {
  // The database the backup is written from, named in the file (see
  // LoadDumpTree).
  std::string home;
  if (!MakeHomeIdentity(*Database::Instance(), home)) return Fail(DataManagerError::DumpFailed);
  std::ostringstream dump;
  if (!Database::Instance()->dumpTables(dump, tables)) return Fail(DataManagerError::DumpFailed);
  std::string text;
  if (keepCredentials) {
    text = dump.str();
    const std::string root = "<Database>";
    if (text.compare(0, root.size(), root) == 0) text.replace(0, root.size(), "<Database home=\"" + home + "\">");
  } else {
    std::unique_ptr<HTag> tree = ParseText(dump.str());
    if (!tree) return Fail(DataManagerError::DumpFailed);
    for (HTag* table : tree->GetChildren("table")) {
      if (!table || table->GetAttribute("name") != "accts_table") continue;
      for (HTag* element : table->GetChildren("element")) {
        if (!element) continue;
        for (const char* column : kCredentialColumns) element->SetAttribute(column, "");
        if (withoutTaxIds)
          for (const char* column : kMailedOutColumns)
            if (element->HasAttribute(column)) element->SetAttribute(column, "");
      }
    }
    tree->SetAttribute("home", home);
    std::ostringstream out;
    tree->WriteXml(out, 0, 0);
    text = out.str();
  }
  return WriteBackupText(path, text, keepCredentials, passphrase);
}

bool HDataManager::BackupClient(const std::string& folder, const std::string& fileName, bool keepCredentials) {
  m_lastError = DataManagerError::None;
  if (folder.empty() || !IsPlainFileName(fileName)) return Fail(DataManagerError::BadName);
  HSession* session = HSession::Instance();
  session->SaveClientData();
  const std::string clientId = session->GetClientId();
  if (clientId.empty()) return Fail(DataManagerError::NoClient);
  std::string passphrase;
  WipeOnExit wipe(passphrase);
  if (keepCredentials && !AskBackupPassphrase(passphrase)) return false;
  m_backupFolder = folder;
  if (!DirectoryExists(folder)) MakeDirectory(folder);

  Database* db = Database::Instance();
  // The data the backup is written from, named in the file as a full
  // backup names it, with the data sets it took in: a home that appends it
  // knows the archives written here as its data's own.
  std::string home, taken;
  if (!MakeHomeIdentity(*db, home) || !ReadTakenIdentities(*db, taken)) return Fail(DataManagerError::DumpFailed);
  std::ostringstream out;
  out << "\t<Database home=\"" << home << "\"" << (taken.empty() ? "" : " homes=\"" + taken + "\"") << ">"
      << std::endl;

  DBQueryResult accountRows;
  AccountsTable accounts;
  if (!accounts.GetClientAccountRows(accountRows, clientId)) return Fail(DataManagerError::DumpFailed);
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
  if (!db->dump(out, accountRows, "accts_table")) return Fail(DataManagerError::DumpFailed);

  DBQueryResult prefRows;
  if (!AcctRptPrefTable::Instance()->GetClientRows(prefRows, clientId) ||
      !db->dump(out, prefRows, "acct_rpt_pref_table"))
    return Fail(DataManagerError::DumpFailed);

  for (const char* name : {"cur_table", "exch_table", "sym_table", "corp_event_table"})
    if (!db->dump(out, name)) return Fail(DataManagerError::DumpFailed);

  DBQueryResult transRows;
  HTradeTablesImport trades;
  if (!trades.GetClientTransactions(transRows, clientId) || !db->dump(out, transRows, "trans_table"))
    return Fail(DataManagerError::DumpFailed);

  DBQueryResult positionRows;
  HPositionDAO positions;
  if (!positions.SelectPositionsForBackup(positionRows) || !db->dump(out, positionRows, "position_table"))
    return Fail(DataManagerError::DumpFailed);

  for (const char* name : {"mutual_fund_table", "event_table", "port_table", "grp_table", "cb_adj_table",
                           "ws_adj_table", "m2m_event_table", "m2m_trans_table", "ca_trans_table"})
    if (!db->dump(out, name)) return Fail(DataManagerError::DumpFailed);

  out << "\t</Database>" << std::endl;
  return WriteBackupText(folder + "\\" + fileName, out.str(), keepCredentials, passphrase);
}

bool HDataManager::DumpAllTables(std::string& text) {
  Database* db = Database::Instance();
  // Every table, in the order in which they are created, so that loading the
  // dump meets every referenced row before the rows that refer to it.
  std::set<std::string> present;
  if (!db->GetTables(present)) return Fail(DataManagerError::DumpFailed);
  std::vector<std::string> tables;
  for (const std::string& name : DBCreator::CreationOrder())
    if (present.count(name) != 0) tables.push_back(name);

  BlockText blocks;
  std::ostream dump(&blocks);
  if (!db->dumpTables(dump, tables) || !dump.flush()) return Fail(DataManagerError::DumpFailed);
  text = blocks.Take();
  return true;
}

bool HDataManager::WriteEncryptedDump(const std::string& path, std::stringstream& stream) {
  std::string text;
  if (!DumpAllTables(text)) return false;
  stream << text;
  // The accounts' sign-on names and numbers are in it: for the owner alone.
  if (!WriteEncryptedTextFile(path, text, GetDataPassphrase(), true)) return Fail(DataManagerError::WriteFailed);
  return true;
}

std::string HDataManager::NewSafetyDumpPath() const {
  const std::string folder = GetDataFolder();
  const std::string base = std::string(kSafetyDumpPrefix) + DateTimeToStamp(HDateTime::Now());
  // A dump taken earlier in the same second keeps its file.
  std::string path = folder + "/" + base + kSafetyDumpExtension;
  std::error_code error;
  for (int n = 1; std::filesystem::exists(platform::NativePath(path), error); ++n)
    path = folder + "/" + base + "_" + std::to_string(n) + kSafetyDumpExtension;
  return path;
}

bool HDataManager::WriteSafetyDump(std::stringstream& stream) {
  const std::string path = NewSafetyDumpPath();
  if (!WriteEncryptedDump(path, stream)) return Fail(DataManagerError::SafetyDumpFailed);
  m_lastSafetyDump = platform::NativePath(path);
  return true;
}

namespace {
// A stretch of a dump text of the data manager's own shape that parses on its
// own: a whole table, or a part of a large one cut before one of its
// elements.
struct DumpPart {
  size_t table = 0;  // which table it is part of
  size_t begin = 0, end = 0;
  bool opened = false;  // "<table>" goes before it
  bool closed = false;  // "</table>" goes after it
};

const std::string kDumpHead = "<Database>";
const std::string kDumpTable = "\n\t<table ";
const std::string kDumpElement = "\n\t\t<element ";
const std::string kDumpTail = "</Database>";
const std::string kPartOpen = "<table>";
const std::string kPartClose = "</table>";

// The parts of a dump text as the data manager writes it, a table larger
// than twice partSize cut into parts of about that size; false when the text
// is of another shape.
bool SplitOwnDump(const std::string& text, std::size_t partSize, std::vector<DumpPart>& parts) {
  parts.clear();
  if (text.compare(0, kDumpHead.size(), kDumpHead) != 0) return false;
  const size_t tail = text.rfind(kDumpTail);
  if (tail == std::string::npos) return false;
  const size_t kPartSize = std::max<size_t>(partSize, 1);
  size_t tables = 0;
  for (size_t at = text.find(kDumpTable); at != std::string::npos && at < tail; ++tables) {
    const size_t next = text.find(kDumpTable, at + kDumpTable.size());
    const size_t end = next == std::string::npos || next > tail ? tail : next;
    size_t begin = at + 2;  // the table's own tag, without the line break
    while (end - begin > 2 * kPartSize) {
      const size_t cut = text.find(kDumpElement, begin + kPartSize);
      if (cut == std::string::npos || cut >= end) break;
      parts.push_back({tables, begin, cut, false, true});
      begin = cut;
    }
    parts.push_back({tables, begin, end, false, false});
    at = next;
  }
  // A part that follows another part of its table gets an opening tag.
  for (size_t i = 1; i < parts.size(); ++i) parts[i].opened = parts[i - 1].table == parts[i].table;
  return true;
}

// The "table" tag of one part; null when it does not parse as one. A later
// part of a table carries elements only.
std::unique_ptr<HTag> ParsePart(const std::string& text, const DumpPart& part) {
  std::string piece;
  piece.reserve(part.end - part.begin + kPartOpen.size() + kPartClose.size());
  if (part.opened) piece += kPartOpen;
  piece.append(text, part.begin, part.end - part.begin);
  if (part.closed) piece += kPartClose;
  std::unique_ptr<HTag> tree = ParseText(piece);
  if (!tree || tree->GetName() != "table") return nullptr;
  if (part.opened) {
    if (!tree->GetAttributes().empty() || !tree->GetText().empty()) return nullptr;
    for (auto& [name, children] : tree->GetChildGroups())
      if (name != "element" && !children.empty()) return nullptr;
  }
  return tree;
}

// Threads that parse parts beside the calling thread.
size_t PartThreads() { return std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), 8); }
}  // namespace

std::unique_ptr<HTag> ParseOwnDump(const std::string& text, std::size_t partSize) {
  std::vector<DumpPart> parts;
  if (!SplitOwnDump(text, partSize, parts)) return ParseText(text);
  std::vector<std::unique_ptr<HTag>> trees(parts.size());
  std::atomic<size_t> nextPart{0};
  auto work = [&] {
    for (size_t i = nextPart++; i < parts.size(); i = nextPart++) trees[i] = ParsePart(text, parts[i]);
  };
  std::vector<std::thread> threads;
  try {
    for (size_t i = 1; i < PartThreads() && i < parts.size(); ++i) threads.emplace_back(work);
  } catch (...) {
    // Fewer threads: the rest is parsed here.
  }
  work();
  for (std::thread& t : threads) t.join();

  auto root = std::make_unique<HTag>("Database");
  HTag* table = nullptr;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!trees[i]) return ParseText(text);
    if (!parts[i].opened) {
      table = trees[i].release();
      root->AddChild(table);
      continue;
    }
    // A later part of the table: its elements join the table's own.
    if (!table) return ParseText(text);
    HTag::ChildList& elements = trees[i]->GetChildren("element");
    for (HTag* element : elements) table->AddChild(element);
    elements.clear();
  }
  return root;
}

namespace {
enum class StreamedLoad { Loaded, Failed, OtherShape };

std::atomic<DumpStoreHook> g_dumpStoreHook{nullptr};

// LoadOwnDump for a text of the data manager's own shape, in one transaction.
StreamedLoad LoadOwnDumpInParts(const std::string& text, std::size_t partSize) {
  std::vector<DumpPart> parts;
  if (!SplitOwnDump(text, partSize, parts)) return StreamedLoad::OtherShape;
  Database* db = Database::Instance();

  // Each table's own tag: its name and whether it replaces the table's rows.
  struct Table {
    std::string name;
    bool clear = false;
    DBTableBase* target = nullptr;
    size_t first = 0, last = 0;  // its parts
    std::unique_ptr<DBTableBase::DumpLoader> loader;
    std::unique_ptr<HTag> merged;  // a table merged by key, whole
  };
  std::vector<Table> tables;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].opened) {
      tables.back().last = i;
      continue;
    }
    const size_t close = text.find('>', parts[i].begin);
    if (close == std::string::npos || close >= parts[i].end) return StreamedLoad::OtherShape;
    std::unique_ptr<HTag> tag = ParseText(text.substr(parts[i].begin, close + 1 - parts[i].begin) + kPartClose);
    if (!tag || tag->GetName() != "table") return StreamedLoad::OtherShape;
    Table table;
    table.name = tag->GetAttribute("name");
    table.clear = tag->GetAttribute("clear") == "yes";
    table.first = table.last = i;
    tables.push_back(std::move(table));
  }
  // Every table must be one of this database's, before anything changes.
  // The tables that backups do not carry are read whole and merged by key.
  const std::set<std::string> loaded(kFullTables.begin(), kFullTables.end());
  std::vector<HTag*> merged;
  std::vector<size_t> streamed;  // the parts of the loaded tables, in order
  std::vector<size_t> tableOf(parts.size());
  for (size_t t = 0; t < tables.size(); ++t) {
    Table& table = tables[t];
    table.target = db->GetTableMgr()->get(table.name);
    if (!table.target) return StreamedLoad::Failed;
    for (size_t i = table.first; i <= table.last; ++i) tableOf[i] = t;
    if (loaded.count(table.name) == 0) {
      DumpPart whole{t, parts[table.first].begin, parts[table.last].end, false, false};
      table.merged = ParsePart(text, whole);
      if (!table.merged) return StreamedLoad::OtherShape;
      FixUpLoadedTable(table.name, table.merged.get());
      merged.push_back(table.merged.get());
    } else {
      table.loader = std::make_unique<DBTableBase::DumpLoader>(*table.target);
      for (size_t i = table.first; i <= table.last; ++i) streamed.push_back(i);
    }
  }

  // The parts of the loaded tables are parsed and turned into value lists a
  // few ahead of the one stored, on several threads; each part's tree goes as
  // soon as its rows are prepared.
  struct Slot {
    bool ready = false;
    bool parsed = false;
    DBTableBase::DumpLoader::Part rows;
  };
  std::vector<Slot> slots(streamed.size());
  const size_t threadCount = PartThreads();
  const size_t window = 2 * threadCount;
  std::mutex mutex;
  std::condition_variable changed;
  size_t next = 0, stored = 0;
  bool stop = false;
  // Prepares the next part when one may be; false when none may.
  const auto prepareOne = [&](std::unique_lock<std::mutex>& lock) {
    if (stop || next >= streamed.size() || next >= stored + window) return false;
    const size_t k = next++;
    lock.unlock();
    const size_t i = streamed[k];
    Slot slot;
    try {
      if (std::unique_ptr<HTag> tree = ParsePart(text, parts[i])) {
        const Table& table = tables[tableOf[i]];
        FixUpLoadedTable(table.name, tree.get());
        slot.rows = table.loader->Prepare(tree->GetChildren("element"));
        slot.parsed = true;
      }
    } catch (...) {
      slot = Slot();
    }
    slot.ready = true;
    lock.lock();
    slots[k] = std::move(slot);
    changed.notify_all();
    return true;
  };
  const auto work = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    while (!stop && next < streamed.size()) {
      if (!prepareOne(lock)) changed.wait(lock);
    }
  };
  std::vector<std::thread> threads;
  try {
    for (size_t i = 1; i < threadCount && i < streamed.size(); ++i) threads.emplace_back(work);
  } catch (...) {
    // Fewer threads: this one prepares what they do not.
  }
  struct Join {
    std::vector<std::thread>& threads;
    std::mutex& mutex;
    std::condition_variable& changed;
    bool& stop;
    ~Join() {
      {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
      }
      changed.notify_all();
      for (std::thread& t : threads) t.join();
    }
  } join{threads, mutex, changed, stop};

  // A job that offered Cancel stops between tables when asked; what it
  // loaded rolls back.
  const auto goOn = [] { return !(t_report && t_report->Canceled()); };
  if (!db->BeginTransaction()) return StreamedLoad::Failed;
  StreamedLoad result = StreamedLoad::Loaded;
  bool ok = false;
  try {
    ok = MergeTables(merged, true);
    size_t current = tables.size();
    for (size_t k = 0; ok && k < streamed.size(); ++k) {
      Table& table = tables[tableOf[streamed[k]]];
      if (tableOf[streamed[k]] != current) {
        current = tableOf[streamed[k]];
        ok = goOn() && (!table.clear || table.target->clear());
        if (!ok) break;
      }
      Slot slot;
      {
        std::unique_lock<std::mutex> lock(mutex);
        while (!slots[k].ready)
          if (!prepareOne(lock)) changed.wait(lock);
        slot = std::move(slots[k]);
        slots[k] = Slot();
        stored = k + 1;
      }
      changed.notify_all();
      if (!slot.parsed) {
        result = StreamedLoad::OtherShape;
        ok = false;
        break;
      }
      if (DumpStoreHook hook = g_dumpStoreHook.load()) hook(table.name);
      ok = table.loader->Store(std::move(slot.rows), false);
    }
    ok = ok && MergeTables(merged, false) && goOn();
  } catch (...) {
    // What was stored rolls back, and the lock goes with the transaction;
    // the threads are waited for on the way out.
    db->EndTransaction(2);
    throw;
  }
  const bool ended = db->EndTransaction(ok ? 1 : 2);
  if (ok && ended) return StreamedLoad::Loaded;
  return result == StreamedLoad::OtherShape ? result : StreamedLoad::Failed;
}
}  // namespace

bool LoadOwnDump(const std::string& text, std::size_t partSize) {
  try {
    const StreamedLoad load = LoadOwnDumpInParts(text, partSize);
    if (load != StreamedLoad::OtherShape) return load == StreamedLoad::Loaded;
    std::unique_ptr<HTag> tree = ParseText(text);
    const bool ok = tree && LoadDumpTree(tree.get());
    ReleaseTree(std::move(tree));
    return ok;
  } catch (const std::exception& failure) {
    if (HLog* log = HLog::Instance()) log->Write(1, std::string("The dump could not be loaded: ") + failure.what());
  } catch (...) {
    if (HLog* log = HLog::Instance()) log->Write(1, "The dump could not be loaded");
  }
  return false;
}

void SetDumpStoreHook(DumpStoreHook hook) { g_dumpStoreHook.store(hook); }

bool HDataManager::UpgradeDatabase() {
  m_lastError = DataManagerError::None;
  // The text and the parts read from it were made and let go on several
  // threads, whose memory pools keep what was freed; it goes back to the
  // system once the upgrade ends, before the program's start goes on.
  struct GiveBackMemory {
    ~GiveBackMemory() { GiveBackFreedHeapNow(); }
  } giveBack;
  // The data as they are, taken once. The safety dump is encrypted and
  // written on a thread of its own while the same text goes into the new
  // tables; the new tables replace the old ones only once that file is
  // written. A failing load or write, or a process that ends part-way,
  // leaves the old database.
  std::string text;
  if (!DumpAllTables(text)) return Fail(DataManagerError::SafetyDumpFailed);
  const std::string path = NewSafetyDumpPath();
  const std::string passphrase = GetDataPassphrase();
  bool written = false;
  std::thread writer;
  // However the load ends, the writer is waited for before the text goes.
  struct JoinWriter {
    std::thread& thread;
    ~JoinWriter() {
      if (thread.joinable()) thread.join();
    }
  } joinWriter{writer};
  try {
    // The accounts' sign-on names and numbers are in it: for the owner alone.
    writer = std::thread([&] { written = WriteEncryptedTextFile(path, text, passphrase, true); });
  } catch (...) {
    written = WriteEncryptedTextFile(path, text, passphrase, true);
  }
  bool loadFailed = false;
  bool replaced = false;
  try {
    replaced = Database::Instance()->ReCreateDB([&] {
      loadFailed = !LoadOwnDump(text);
      if (writer.joinable()) writer.join();
      return !loadFailed && written;
    });
  } catch (...) {
    replaced = false;
  }
  if (writer.joinable()) writer.join();
  if (!written) return Fail(DataManagerError::SafetyDumpFailed);
  m_lastSafetyDump = platform::NativePath(path);
  if (!replaced) return Fail(loadFailed ? DataManagerError::LoadFailed : DataManagerError::RecreateFailed);
  return true;
}

bool HDataManager::CreateEmptyDatabase(bool openGroupings) {
  m_lastError = DataManagerError::None;
  std::stringstream stream;
  if (!WriteSafetyDump(stream)) return false;
  if (!Database::Instance()->ReCreateDB()) return Fail(DataManagerError::RecreateFailed);
  return !openGroupings || OpenGroupings();
}

bool HDataManager::ClearDatabase(bool openGroupings) {
  m_lastError = DataManagerError::None;
  std::stringstream stream;
  if (!WriteSafetyDump(stream)) return false;
  if (!ClearTables()) return Fail(DataManagerError::LoadFailed);
  return !openGroupings || OpenGroupings();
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
  if (!ReadDataFile(path, text)) return false;
  SetPercent(m_progress, 15);
  std::unique_ptr<HTag> tree = ParseText(text);
  text.clear();
  if (!IsFullDump(tree.get())) return Fail(DataManagerError::NotABackup);
  m_noAccountNumbers = LosesAccountNumbers(tree.get(), m_hadAccountNumbers);
  std::stringstream safety;
  if (!WriteSafetyDump(safety)) return false;
  // Until the load commits, Cancel rolls it back.
  if (t_report) t_report->OfferCancel();
  if (!LoadDumpTree(tree.get())) {
    return Fail(t_report && t_report->Canceled() ? DataManagerError::Canceled : DataManagerError::LoadFailed);
  }
  return true;
}

bool HDataManager::Restore(const std::string& path) {
  m_lastError = DataManagerError::None;
  m_noAccountNumbers = false;
  m_hadAccountNumbers = AnyAccountNumbered();
  HSession* session = HSession::Instance();
  // Unsaved preference changes are kept; the session saves them again when it
  // selects the client below.
  session->SaveClientData();
  const std::string clientName = session->GetClientName();
  if (!RunOnWorker(m_progress, kRestoreCaption, [&] { return RestoreWork(path); })) {
    if (m_lastError == DataManagerError::None) m_lastError = DataManagerError::LoadFailed;
    return false;
  }

  HSymbolCache::Invalidate(SymbolReloadAll, {});
  // Selecting the client saves the preferences held in memory: they are
  // taken from the restored data first.
  if (session->HasClient()) session->GetPreferences()->Load(session->GetClientId());
  if (!session->SelectClient(clientName)) {
    ShowMessage(kCannotLoadNewData, platform::kMbIconError);
    return Fail(DataManagerError::ClientNotSelected);
  }
  return true;
}

bool HDataManager::ImportFile(const std::string& path) {
  m_lastError = DataManagerError::None;
  m_noAccountNumbers = false;
  // The rows go to the current client; without one they would keep the
  // client ids of the file.
  const std::string clientId = HSession::Instance()->GetClientId();
  if (clientId.empty()) return Fail(DataManagerError::NoClient);
  std::string text;
  if (!ReadDataFile(path, text)) return false;
  std::unique_ptr<HTag> tree = ParseText(text);
  if (!IsDumpTree(tree.get())) {
    ShowMessage(kCannotParseData, platform::kMbIconError);
    return Fail(DataManagerError::NotABackup);
  }
  m_noAccountNumbers = LosesAccountNumbers(tree.get(), AnyAccountNumbered());
  return ImportTree(tree.release(), clientId);
}

bool HDataManager::ImportTree(HTag* tree, const std::string& clientId) {
  m_importNotes.clear();
  return ImportTree(tree, clientId, nullptr);
}

bool HDataManager::ImportTree(HTag* tree, const std::string& clientId, OldDataImport* old) {
  m_lastError = DataManagerError::None;
  std::unique_ptr<HTag> owned(tree);
  if (!owned) return Fail(DataManagerError::NotABackup);
  HTag* root = owned.get();
  HDataProgress* progress = m_progress;
  bool canceled = false;
  // A refusal at the commit is read on the worker that committed and handed
  // back with the job's outcome.
  std::string refusal;
  const bool ok = RunOnWorker(progress, kImportCaption, [&] {
    TakeCommitOutcome();
    const bool done = ImportWork(root, clientId, progress, old);
    canceled = !done && t_report && t_report->Canceled();
    const StoredChange outcome = TakeCommitOutcome();
    if (!done && !outcome.Stored()) refusal = outcome.RefusalText();
    return done;
  });
  ReleaseTree(std::move(owned));

  // The report-method cache follows what the database holds now: the
  // imported methods, or none of a rolled-back import.
  AcctRptPrefTable::Instance()->Load();
  if (old) m_importNotes = old->notes;
  if (!ok) {
    HSymbolCache::Invalidate(SymbolReloadAll, {});
    if (canceled) return Fail(DataManagerError::Canceled);
    return Fail(old && old->nothingImported ? DataManagerError::NothingImported : DataManagerError::LoadFailed,
                refusal);
  }
  return OpenGroupings();
}

namespace {
std::mutex g_converterMutex;
HDataManager::OldDataConverter g_oldDataConverter;
}  // namespace

void HDataManager::SetOldDataConverter(OldDataConverter converter) {
  std::lock_guard<std::mutex> lock(g_converterMutex);
  g_oldDataConverter = std::move(converter);
}

bool HDataManager::ImportOldData(bool currentClientOnly) {
  m_lastError = DataManagerError::None;
  // The current client's import puts every converted row into that client.
  std::string clientId;
  if (currentClientOnly) {
    clientId = HSession::Instance()->GetClientId();
    if (clientId.empty()) return Fail(DataManagerError::NoClient);
  }
  OldDataConverter convert;
  {
    std::lock_guard<std::mutex> lock(g_converterMutex);
    convert = g_oldDataConverter;
  }
  HTag* tree = convert ? convert() : nullptr;
  m_importNotes.clear();
  if (!tree) return Fail(DataManagerError::NoConversion);
  OldDataImport old;
  if (!PrepareOldData(tree, old)) {
    delete tree;
    return Fail(DataManagerError::LoadFailed);
  }
  return ImportTree(tree, clientId, &old);
}

bool HDataManager::OpenGroupings() {
  const bool symbols = HSymbolCache::Instance(false)->LoadAll();
  const bool pages = ResetPageData(std::string(m_databaseName));
  if (!symbols || !pages) {
    ShowMessageId(kStrUnableToOpenGroupings, platform::kMbIconWarning);
    return Fail(DataManagerError::GroupingsFailed);
  }
  return true;
}
