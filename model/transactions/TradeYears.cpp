#include "model/transactions/TradeYears.h"

#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/transactions/TransStoreSql.h"

bool ReadTradeYears(int& first, int& last) {
  first = last = 0;
  Database* db = Database::Instance();
  DBQueryResult out;
  if (!db || !db->Select("select year(min(t.trans_dttrade)), year(max(t.trans_dttrade)) from trans_table t, "
                         "accts_table a where a.acct_id = t.acct_id and a.client_id = " +
                             transsql::ClientIdOrNone() + " and t.trans_dttrade >= '1900-01-01'",
                         out, false, false, false))
    return false;
  if (out.size() > 0 && out[0].size() > 1) {
    first = StrToInt(out[0][0]);
    last = StrToInt(out[0][1]);
  }
  return true;
}
