#include "services/ServicesTransDAO.h"

#include <cstdio>

#include "core/HCriticalSection.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransStoreSql.h"

namespace {

const char* const kTransTableNames[TransColumnCount] = {
    "trans_id",        "trans_action",  "trans_pos",        "trans_type",      "trans_qty",
    "trans_unitprice", "trans_commission", "trans_dttrade", "trans_dtsettle",  "trans_dtjrnl",
    "trans_sec_fee",   "trans_misc_fee", "trans_fed_tax",   "trans_total",     "trans_note_user",
    "trans_note_id",   "trans_recon",   "trans_baseadj",    "acct_id",         "lock_id",
    "undo_id",         "sym_name",      "sym_dup",          "trans_ref_id",    "trans_trade_num",
    "trans_lot_num",   "trans_jrnl_in", "trans_exassadj",   "trans_fx",        "trans_change_date",
};

// Guards SetTradeTime; made when the library is loaded.
HCriticalSection g_tradeTimeLock;

// A whole number as it enters SQL text; false for anything else.
bool IdText(const std::string& text, std::string& id) {
  id = Trim(text);
  return IsSqlInteger(id);
}

// The ids joined by ", "; false for an empty list or one that is not a whole
// number.
template <typename List>
bool IdList(const List& ids, std::string& list) {
  list.clear();
  for (const std::string& text : ids) {
    std::string id;
    if (!IdText(text, id)) return false;
    if (!list.empty()) list += ", ";
    list += id;
  }
  return !list.empty();
}

}  // namespace

std::string ServicesTransDAO::GetTransTableName(int index) {
  if (index < 0 || index >= TransColumnCount) {
    std::fputs("Invalid column index passed in HTransDAO::GetTransTableName()\n", stderr);
    return std::string();
  }
  return kTransTableNames[index];
}

void ServicesTransDAO::GetAmountRows(DBQueryResult& result) {
  std::string sql = std::string("select a.trans_id, a.trans_dttrade, a.sym_name, a.trans_action, a.trans_qty, ") +
                    "a.trans_unitprice, a.trans_commission, " +
                    "a.trans_sec_fee, a.trans_misc_fee, a.trans_fed_tax, " +
                    "a.trans_exassadj, a.trans_baseadj, a.trans_fx, a.trans_total, a.lock_id " +
                    "from trans_table a" + " where a.trans_type <> " + std::to_string(0) +
                    " and a.trans_dup <> 1 " + " order by sym_name";
  DBQueryResult rows;
  if (Database::Instance()->Select(sql, rows, false, false, false)) result = rows;
}

bool ServicesTransDAO::GetRowsByIds(DBQueryResult& result, const std::vector<std::string>& ids) {
  std::string list;
  if (!IdList(ids, list)) return false;
  std::string sql = std::string("select t.trans_id, t.trans_dttrade, t.sym_name, t.trans_action, t.trans_pos, ") +
                    "t.acct_id from trans_table t " + "where t.trans_id IN ( " + list +
                    " ) ORDER BY t.acct_id, t.sym_name, t.trans_dttrade";
  return Database::Instance()->Select(sql, result, true, true, false);
}

bool ServicesTransDAO::GetExpiredOptionRows(const std::set<std::string>& ids, DBQueryResult& result) {
  std::string list;
  if (!IdList(ids, list)) return false;
  std::string nowUtc = SqlText(DateTimeToSql(HDateTime::NowUtc().GetValue()));
  // The trade's columns by name (the row's order of the schema, the change
  // date last), then the symbol's: columns the table gains later never
  // shift them.
  std::string sql = "SELECT " + transsql::TransColumns("a.") + ", a.trans_change_date, b.sym_exp_date, b.sym_type " +
                    "FROM  trans_table a, sym_table b " +
                    "WHERE a.sym_name = b.sym_name AND b.sym_exp_date < " + nowUtc + " " +
                    "AND a.trans_id IN (" + JoinWithCommas(ids) + ")";
  return Database::Instance()->Select(sql, result, false, false, false);
}

bool ServicesTransDAO::SetTradeTime(const DBData& row) {
  HLockGuard guard(g_tradeTimeLock);
  std::string id;
  if (!IdText(row.GetField("trans_id"), id)) return false;
  HDateTime trade(row.GetField("trans_dttrade"));
  // Through the transaction store: a trade an event holds keeps its time,
  // and the symbol's corporate actions are applied again from it.
  HTransDAO::TradeTime time;
  time.transId = id;
  time.tradeDate = DateTimeToString(trade);
  time.settleDate = time.tradeDate;
  time.note = row.GetField("trans_note_user");
  time.setNote = !time.note.empty();
  return HTransDAO().SetTradeTimes({time});
}

std::string JoinWithCommas(const std::set<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) {
    if (!out.empty()) out += ", ";
    std::string number = Trim(text);
    out += IsSqlInteger(number) ? number : SqlText(text);
  }
  return out;
}
