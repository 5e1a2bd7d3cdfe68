// Homes made before symbol names were stored in variable width. Their
// columns cannot be changed in place (the server refuses to change the type
// of a column that a foreign key names), so the tables are made anew and the
// rows copied; the values are unchanged (a fixed-width text is read without
// its trailing blanks, and that is what the new column keeps).
#include "ledgerbase/DatabaseKeyWidth.h"

#include <set>
#include <string>
#include <vector>

#include <mysql.h>

#include "ledgerbase/DBConnection.h"
#include "ledgerbase/DBCreator.h"
#include "ledgerbase/DBQuery.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"

namespace {

const char* const kSymbolColumns = "('sym_name', 'sym_under', 'sym_qm_sym', 'sym_name_to', 'sym_name_root')";

// The columns of a table of a database, in their order.
bool ColumnsOf(Database& db, const std::string& database, const std::string& table, std::vector<std::string>& names) {
  DBQueryResult rows;
  if (!db.Select("select column_name from information_schema.columns where table_schema = '" + database +
                     "' and table_name = '" + table + "' order by ordinal_position",
                 rows, false, false, false))
    return false;
  names.clear();
  for (const HRow& row : rows)
    if (!row.empty()) names.push_back(row[0]);
  return true;
}

// Every row of the live database's tables into the staging one, whose seed
// rows go first; one transaction, the reference checks off for it (the rows
// come from a database that kept them).
bool CopyLiveRows(Database& db) {
  const std::string live = DBCreator::DatabaseName();
  const std::string staging = DBCreator::StagingName();
  const std::vector<std::string>& order = DBCreator::CreationOrder();
  if (!db.Execute("set foreign_key_checks = 0")) return false;
  bool ok = db.BeginTransaction();
  for (auto it = order.rbegin(); ok && it != order.rend(); ++it) ok = db.Execute("delete from " + staging + "." + *it);
  for (const std::string& table : order) {
    if (!ok) break;
    std::vector<std::string> now, before;
    ok = ColumnsOf(db, staging, table, now) && ColumnsOf(db, live, table, before);
    if (!ok || before.empty()) continue;  // a table the old home did not have
    const std::set<std::string> had(before.begin(), before.end());
    std::string columns;
    for (const std::string& name : now)
      if (had.count(name)) columns += (columns.empty() ? "" : ", ") + name;
    ok = db.Execute("insert into " + staging + "." + table + " (" + columns + ") select " + columns + " from " + live +
                    "." + table);
  }
  const bool ended = db.EndTransaction(ok ? 1 : 2);
  const bool checks = db.Execute("set foreign_key_checks = 1");
  return ok && ended && checks;
}

}  // namespace

bool ConvertFixedWidthKeys(Database& db) {
  // Looked at on the connection itself: the start-up's checks take no query
  // handle.
  if (!Database::m_pConn) return false;
  bool found = false;
  {
    DBQuery query;
    int error = 0;
    if (!query.Execute(*Database::m_pConn,
                       "select table_name from information_schema.columns where table_schema = '" +
                           std::string(DBCreator::DatabaseName()) + "' and data_type = 'char' and column_name in " +
                           kSymbolColumns + " limit 1",
                       error)) {
      if (error != 0) db.SetErrorCode(error);
      return false;
    }
    MYSQL_RES* res = query.TakeResult();
    if (!res) return false;
    found = mysql_num_rows(res) > 0;
    mysql_free_result(res);
  }
  if (!found) return true;
  return db.ReCreateDB([&db] { return CopyLiveRows(db); });
}
