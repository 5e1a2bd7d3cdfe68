#include "performance/PortTableWriter.h"

#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"

PortTableWriter::PortTableWriter() : m_db(Database::Instance()) {}

bool PortTableWriter::EraseAccount(const std::string& acctId) {
  // An empty id would become "acct_id = NULL" and quietly delete nothing.
  if (!IsSqlInteger(acctId)) return false;
  DBData key("port_schema");
  if (!key.SetField("acct_id", Trim(acctId))) return false;
  return m_db->erase(key, "port_table");
}
