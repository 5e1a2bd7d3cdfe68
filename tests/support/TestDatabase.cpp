/*
 * Brings the test database back to its seeded rows, mending only what changed where that is
 * enough. FreshDatabase starts the server and compares the tables' checksums, next keys and shapes
 * with the state kept from the last re-creation. Tables that differ are emptied and seeded again;
 * whatever that cannot mend leads to a full re-creation. The kept state and the connection are
 * shared by the whole process, and table names go unqualified, so qm_db must be the current
 * database.
 */
#include "tests/support/TestDatabase.h"

#include <cstdlib>
#include <map>
#include <vector>

#include "ledgerbase/DBConnection.h"
#include "ledgerbase/DBCreator.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBSeedRows.h"
#include "ledgerbase/Database.h"
#include "platform/TerminationWatch.h"

namespace qmtest {

void PrepareProcess() {
  Database::SetDurable(false);
  platform::WatchTermination([](int) { Database::CloseAtExit(); });
}

void EndProcess() {
  // Null when nothing made the database object, and then there is nothing to close.
  if (Database::m_this) Database::m_this->close_db();
}

bool StartDatabase() {
  Database* db = Database::Instance();
  bool created = false;
  return db->init("qm_db", "", "root", "", 0, created);
}

namespace {
// What a table looks like to a test: its content checksum and next key.
struct TableState {
  std::string checksum;
  std::string nextKey;
  std::string shape;
  bool operator==(const TableState& o) const {
    return checksum == o.checksum && nextKey == o.nextKey && shape == o.shape;
  }
};
using DatabaseState = std::map<std::string, TableState>;

// False means the tables cannot be compared with the seeded state, which sends FreshDatabase to a
// full re-creation.
bool ReadState(DatabaseState& state) {
  state.clear();
  Database* db = Database::Instance();
  const auto& tables = DBCreator::CreationOrder();
  std::string list;
  for (const std::string& t : tables) list += (list.empty() ? "" : ", ") + t;
  // "checksum table" returns rows but is no select: read off the connection.
  std::vector<std::vector<std::string>> sums;
  {
    // Held until the result is freed, because the query and its rows use the shared connection
    // directly.
    HLockGuard guard(db->GetLock());
    DBConnection* c = Database::m_pConn;
    std::string sql = "checksum table " + list, error;
    MYSQL_RES* res = nullptr;
    if (!c || !c->Query(sql.c_str(), sql.size(), error) || !c->StoreResult(res, error) || !res) return false;
    while (MYSQL_ROW r = mysql_fetch_row(res)) sums.push_back({r[0] ? r[0] : "", r[1] ? r[1] : ""});
    mysql_free_result(res);
  }
  for (const auto& row : sums) {
    if (row.size() < 2 || row[1].empty()) return false;  // a missing table
    // "qm_db.accts_table" becomes "accts_table"; without a dot, npos + 1 wraps to 0 and the whole
    // name stays.
    std::string name = row[0].substr(row[0].find('.') + 1);
    state[name].checksum = row[1];
  }
  DBQueryResult keys;
  if (!db->Select("select table_name, auto_increment from information_schema.tables where table_schema = "
                  "'qm_db'",
                  keys, false, false, false))
    return false;
  for (const auto& row : keys) {
    if (row.empty()) continue;
    if (!state.count(row[0])) return false;  // a table of the test's own
    if (row.size() >= 2) state[row[0]].nextKey = row[1];
  }
  // A test may change a table's shape: that is seen here too.
  DBQueryResult shapes;
  // A nullable column v of varchar(20) without a default adds "v varchar(20) YES -" to its table's
  // shape.
  if (!db->Select("select table_name, group_concat(column_name, ' ', column_type, ' ', is_nullable, ' ', "
                  "ifnull(column_default, '-') order by ordinal_position) from information_schema.columns "
                  "where table_schema = 'qm_db' group by table_name",
                  shapes, false, false, false))
    return false;
  for (const auto& row : shapes)
    if (row.size() >= 2 && state.count(row[0])) state[row[0]].shape = row[1];
  return state.size() == tables.size();
}

DatabaseState g_seeded;
bool g_haveSeeded = false;

// The flag drops first, so a failed re-creation leaves no old state to compare with. If only the
// reading fails, the database is still good for this test and the next one re-creates it.
bool Recreate() {
  g_haveSeeded = false;
  if (!Database::Instance()->ReCreateDB()) return false;
  g_haveSeeded = ReadState(g_seeded);
  return true;
}

// Puts the changed tables back to their seeded rows and keys: far cheaper
// than making the database again, and the same to every test.
bool ResetChangedTables() {
  DatabaseState now;
  if (!ReadState(now)) return false;
  std::vector<std::string> changed;
  for (const auto& [name, state] : g_seeded) {
    // Deleting and inserting rows cannot bring back a changed column, so a new shape is left to
    // the re-creation.
    if (!now.count(name) || now[name].shape != state.shape) return false;
    if (!(now[name] == state)) changed.push_back(name);
  }
  if (changed.empty()) return true;
  std::map<std::string, std::vector<std::string>> seeds;
  for (const SeedRowGroup& group : SeedRowGroups()) seeds[group.table].push_back(SeedInsertStatement(group));
  Database* db = Database::Instance();
  // With the checks on, emptying a table that others refer to could be refused or reach into their
  // rows.
  bool ok = db->Execute("set foreign_key_checks = 0") && db->BeginTransaction();
  for (const std::string& t : changed) {
    // Unlike truncate, delete does not commit the transaction, but it leaves the next key where it
    // was.
    ok = ok && db->Execute("delete from " + t);
    for (const std::string& sql : seeds[t]) ok = ok && db->Execute(sql);
  }
  // Stands left of the && so the transaction ends after a failure too, with 2 in place of 1.
  ok = db->EndTransaction(ok ? 1 : 2) && ok;
  // Here "now" still holds the keys from before the reset. InnoDB raises the 1 to just above the
  // highest key present: rows 1 to 3 give 4. Altering a table commits, so this waits for the
  // transaction's end.
  for (const std::string& t : changed)
    if (ok && now[t].nextKey != g_seeded[t].nextKey) ok = db->Execute("alter table " + t + " auto_increment = 1");
  db->Execute("set foreign_key_checks = 1");
  if (!ok || !ReadState(now)) return false;
  return now == g_seeded;
}
}  // namespace

bool FreshDatabase() {
  if (!StartDatabase()) return false;
  Database* db = Database::Instance();
  // Tests may leave another database current or none at all.
  if (g_haveSeeded && db->Execute("use qm_db") && ResetChangedTables()) return true;
  return Recreate();
}

bool Exec(const std::string& sql) { return Database::Instance()->Execute(sql); }

std::string ScalarOf(const std::string& sql) {
  Database* db = Database::Instance();
  int id = -1;
  if (!db->Query(id, sql, false, false, false)) return "<none>";
  DBQueryResult result;
  db->GetQueryResult(id, result);
  db->DeleteQuery(id);
  if (result.size() == 0 || result[0].empty()) return "<none>";
  return result[0][0];
}

namespace {

// The rows the server has read and sent on this connection so far.
long long RowsTouched() {
  return std::strtoll(ScalarOf("select sum(variable_value) from information_schema.session_status where "
                               "variable_name in ('HANDLER_READ_NEXT', 'HANDLER_READ_PREV', "
                               "'HANDLER_READ_RND_NEXT', 'ROWS_SENT')")
                          .c_str(),
                      nullptr, 10);
}

}  // namespace

// The counting query adds to the counters itself, so its cost is measured first. With readings of
// 100 and 110, asking costs 10; the third reads 120, a step touching 50 rows makes the last 180,
// and 180 - 120 - 10 gives 50.
long long RowsTouchedBy(const std::function<void()>& step) {
  const long long first = RowsTouched();
  const long long asking = RowsTouched() - first;
  const long long before = RowsTouched();
  if (step) step();
  return RowsTouched() - before - asking;
}

}  // namespace qmtest
