#pragma once
// A trade of the services' column map (TransColumn index to text) stored
// through the transaction store's own insert, as every writer of trades
// stores them.
#include <string>
#include <vector>

#include "ledgerbase/DBData.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/Database.h"
#include "model/transactions/HTransDAO.h"
#include "services/ServicesTransDAO.h"

namespace qmtest {

// True when the store took the row. Only the columns of the map are given;
// the others take the table's defaults (trans_id is generated). An index
// that names no column of the table (22, "sym_dup") is not written.
inline bool StoreFields(const TransFields& fields) {
  Database* db = Database::Instance();
  DBSchemaMgr* schemas = db ? db->GetSchemaMgr() : nullptr;
  const DBSchemaDef* schema = schemas ? schemas->get("trans_schema") : nullptr;
  if (!schema) return false;
  auto* record = new DBData("trans_schema");
  for (const auto& [index, text] : fields) {
    const std::string name = ServicesTransDAO::GetTransTableName(index);
    if (!name.empty() && schema->node(name)) record->SetField(name, text);
  }
  std::vector<DBData*> records{record};
  const bool stored = HTransDAO().InsertRecords(records);
  for (DBData* left : records) delete left;
  return stored;
}

}  // namespace qmtest
