#include "tests/support/TestDatabase.h"

#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"

namespace qmtest {

bool StartDatabase() {
  Database* db = Database::Instance();
  bool created = false;
  return db->init("qm_db", "", "root", "", 0, created);
}

bool FreshDatabase() {
  if (!StartDatabase()) return false;
  return Database::Instance()->ReCreateDB();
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

}  // namespace qmtest
