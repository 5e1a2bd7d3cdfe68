#include "ledgerbase/DatabaseIndexes.h"

#include "ledgerbase/DBConnection.h"
#include "ledgerbase/DBQuery.h"
#include "ledgerbase/Database.h"

namespace {

// Each as the table's creation names it.
const char* const kLaterIndexes[] = {
    // The rows that name a deleted trade as their original are found by it,
    // not by reading the whole table for every deletion.
    "create index if not exists trans_index4 on trans_table (trans_ref_id)",
};

}  // namespace

bool AddLaterIndexes(Database& db) {
  // Run on the connection itself: the start-up's checks take no query
  // handle.
  if (!Database::m_pConn) return false;
  for (const char* sql : kLaterIndexes) {
    DBQuery query;
    int error = 0;
    if (!query.Execute(*Database::m_pConn, sql, error)) {
      if (error != 0) db.SetErrorCode(error);
      return false;
    }
  }
  return true;
}
