/*
 * Builds the SQL for the symbol table and the rows around it, runs it through the shared Database
 * object and hands back plain result rows. Reads pass through Read; most writes fill a DBData made
 * for a schema and go out as an insert or a modify keyed by symbol name. Symbol names enter the
 * SQL as encoded literals, and id texts after a whole-number check. InsertSymbol and InsertRecords
 * share InsertWithRootEvent, which pairs a Stock or Cash symbol with its rows in CorpEventTable.
 * The symbol cache supplies the pseudo symbols that some lists leave out, and ImportFromTag
 * reloads it after adding rows; the other writes here make no call to it.
 */
#include "model/accounts/HSymboDAO.h"

#include <sstream>

#include "core/EnumTypes.h"
#include "core/HCriticalSection.h"
#include "core/HFieldRecord.h"
#include "core/HTag.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpEventTable.h"

namespace {

const char* const kSymTable = "sym_table";
const char* const kInactiveSymTable = "inactive_sym_table";
const char* const kSymSchema = "sym_schema";
const char* const kAccountColumn = " trans_table.acct_id ";
// Starts with a comma because it is appended to a column list. GetInactiveSymbols gives its
// constant 0 the same alias, so both lists offer a count_trans_table column.
const char* const kCountColumn = ", COUNT(trans_table.trans_id ) 'count_trans_table' ";

// Indexed by HSymbolRecord field id, so the order must follow that enum. An entry too few still
// compiles and leaves a null pointer at the end, which GetColumnName would turn into a
// std::string.
const char* const kColumnNames[HSymbolRecord::kFieldCount] = {
    "sym_name",    "sym_research", "sym_cusid",         "sym_type",   "sym_exp_date",   "sym_strike",
    "sym_cont_size", "sym_under",  "sym_cur_price",     "sym_high_52", "sym_low_52",    "sym_fee",
    "sym_desc",    "sym_leap",     "sym_token",         "sym_lot_size", "sym_multiplier", "sym_contract",
    "sym_verified", "cur_name",    "exch_name",         "sym_cur_conv_rate", "sym_source", "sym_show_roi",
    "cur_name2",   "sym_qm_sym",   "sm_record_id",      "sym_last_update",
};

// The record ids that the insert writes; the update writes the same less the
// last two.
const int kInsertedIds[] = {
    HSymbolRecord::kSymName,     HSymbolRecord::kSymResearch,  HSymbolRecord::kSymCusid,
    HSymbolRecord::kSymType,     HSymbolRecord::kSymExpDate,   HSymbolRecord::kSymStrike,
    HSymbolRecord::kSymContSize, HSymbolRecord::kSymUnder,     HSymbolRecord::kSymDesc,
    HSymbolRecord::kSymLeap,     HSymbolRecord::kSymLotSize,   HSymbolRecord::kSymMultiplier,
    HSymbolRecord::kCurName,     HSymbolRecord::kSymCurConvRate, HSymbolRecord::kSymSource,
    HSymbolRecord::kCurName2,    HSymbolRecord::kSymQmSym,     HSymbolRecord::kSmRecordId,
    HSymbolRecord::kSymLastUpdate,
};
// 19 ids less 2 gives 17, so kSmRecordId and kSymLastUpdate must stay last in the array. An id
// that updates should write as well belongs before them.
const int kUpdatedIdCount = sizeof(kInsertedIds) / sizeof(kInsertedIds[0]) - 2;

// "sym_name = 'text'" with the text encoded.
std::string NameEquals(const std::string& column, const std::string& text) { return column + " = " + SqlText(text); }

// Any other type, including the -1 that TypeOf gives for unreadable text, is inserted without a
// root event.
bool HasRootEvent(int type) { return type == SecurityTypeStock || type == SecurityTypeCash; }

// The security type of a record's text; -1 when it is not a whole number.
int TypeOf(const std::string& text) { return IsSqlInteger(Trim(text)) ? StrToInt(text) : -1; }

// Comma-separated whole numbers, re-joined; false when one is not a number.
bool IdList(const std::string& text, std::string& list) {
  // "12,7" becomes "12, 7". The ids go into the SQL without quotes, which is why each piece must
  // pass the whole-number check.
  std::vector<std::string> pieces;
  SplitList(text, pieces);
  list.clear();
  for (const auto& piece : pieces) {
    std::string id = Trim(piece);
    // The list may already hold the pieces before the bad one, so a caller may use it only when
    // the result is true.
    if (!IsSqlInteger(id)) return false;
    if (!list.empty()) list += ", ";
    list += id;
  }
  // No ids at all counts as a failure, because "IN ( )" is not valid SQL.
  return !list.empty();
}

// The filter of the symbol lists by account: empty, or the account id that
// must be a whole number.
bool AccountCondition(const std::string& filter, std::string& condition) {
  // The text carries its own WHERE, since BuildJoin places it as it is between the ON clause and
  // GROUP BY. An empty filter leaves it empty and still succeeds, meaning all accounts.
  condition.clear();
  if (filter.empty()) return true;
  std::string id = Trim(filter);
  if (!IsSqlInteger(id)) return false;
  condition = std::string("WHERE ") + kAccountColumn + " = " + id;
  return true;
}

// Fills a sym_schema record from the record's fields, by id.
void CopyFields(const HSymbolRecord& record, DBData& data, int count) {
  // The count is a length within kInsertedIds, not a field id: the full size for an insert,
  // kUpdatedIdCount for an update.
  for (int i = 0; i < count; ++i) {
    int id = kInsertedIds[i];
    data.SetField(kColumnNames[id], record.Get(id));
  }
}


// Writes each record of a batch; the ones written are deleted and taken out,
// the rest (and null entries) stay for the caller. True when all were written.
template <typename Write>
bool TakeWritten(std::vector<DBData*>& records, Write write) {
  // For a batch A, null, B where B's write fails, A is deleted and removed, null and B remain, and
  // the result is false. One failure does not stop the later records from being tried. Records
  // must come from new, as they are deleted here.
  bool all = true;
  for (auto it = records.begin(); it != records.end();) {
    DBData* record = *it;
    if (record && write(*record)) {
      delete record;
      // erase returns the next element, so the iterator moves on only in the other branch;
      // advancing here too would skip a record.
      it = records.erase(it);
    } else {
      all = false;
      ++it;
    }
  }
  return all;
}

}  // namespace

HSymboDAO::HSymboDAO() : m_db(Database::Instance()) {}

HSymboDAO::~HSymboDAO() = default;

std::string HSymboDAO::GetColumnName(int columnId) {
  // The empty result for an id out of range is relied on by GetSymbols, which drops such a column
  // from its list and fails on such a condition.
  if (columnId < 0 || columnId >= HSymbolRecord::kFieldCount) return std::string();
  return kColumnNames[columnId];
}

// --------------------------------------------------------------------- reads

bool HSymboDAO::Read(DBQueryResult& result, const std::string& sql, bool fmtDate, bool enumText,
                     bool fmtAmount) {
  return m_db->Select(sql, result, fmtDate, enumText, fmtAmount);
}

bool HSymboDAO::GetSymbolNames(DBQueryResult& result) { return Read(result, "select sym_name from sym_table"); }

bool HSymboDAO::GetCurrencies(DBQueryResult& result) {
  return Read(result, "Select cur_name, cur_full_name, cur_per_dollar from cur_table");
}

bool HSymboDAO::GetSymbolTypes(DBQueryResult& result) {
  return Read(result, "select sym_name, sym_cusid, sym_type from sym_table");
}

bool HSymboDAO::GetSymbolList(DBQueryResult& result) {
  return Read(result, "select sym_name, sym_type, sym_desc from sym_table");
}

bool HSymboDAO::GetSymbol(DBQueryResult& result, const std::string& symbol) {
  // Contract sizes are stored in millionths: 100000000 reads as 100, and a missing or zero size is
  // replaced by 1000000 and so reads as 1.
  std::string sql =
      "select sym_name, sym_cusid, sym_type, sym_exp_date, sym_strike, "
      "round(IF(sym_cont_size IS NULL OR sym_cont_size = 0, 1000000, sym_cont_size)/1000000,6), "
      "sym_under, sym_cur_price, sym_high_52, sym_low_52, "
      "sym_fee, sym_desc, sym_leap, sym_token, exch_name from sym_table "
      "where " +
      NameEquals("sym_name", symbol);
  // A symbol that is not found gives false, the same as a failed read.
  return Read(result, sql) && result.size() == 1;
}

bool HSymboDAO::GetSymbolsOfType(int type, DBQueryResult& result, bool excludePseudo) {
  std::ostringstream sql;
  sql << "select sym_name, sym_cusid, sym_type, sym_exp_date, sym_strike, "
         "sym_cont_size, sym_under, sym_cur_price, sym_high_52, sym_low_52, "
         "sym_desc, sym_leap, sym_token, exch_name from sym_table where sym_type = "
      << type;
  // The prefix is "and" because the statement already has its where clause.
  if (excludePseudo) AppendPseudoSymbolFilter(sql, "and");
  return Read(result, sql.str());
}

bool HSymboDAO::HasRealSymbols() {
  std::ostringstream sql;
  sql << "select sym_name from sym_table where sym_type <> " << SecurityTypeForCurContract;
  AppendPseudoSymbolFilter(sql, "and");
  // One row is enough to answer the question, so the table is not read through. A failed read also
  // answers false.
  sql << " limit 1";
  DBQueryResult result;
  return Read(result, sql.str()) && result.size() > 0;
}

bool HSymboDAO::GetStockAndOptionSymbols(DBQueryResult& result) {
  std::ostringstream sql;
  // sym_name is selected twice, as the first and the fourth column; readers that go by position
  // depend on both.
  sql << "Select sym_name, sym_type, sym_desc, sym_name from sym_table where "
         "sym_type IN ("
      << SecurityTypeStock << ", " << SecurityTypeCall << ", " << SecurityTypePut << ", "
      << SecurityTypeCallIndexOption << ", " << SecurityTypePutIndexOption << ")";
  AppendPseudoSymbolFilter(sql, "and");
  // An empty list is reported as false here, unlike in GetSymbolList, where a read without rows
  // succeeds.
  return Read(result, sql.str()) && result.size() > 0;
}

bool HSymboDAO::GetPricesAndFees(DBQueryResult& result, const std::vector<std::string>& symbols) {
  std::ostringstream sql;
  sql << "select sym_name, sym_cur_price, sym_fee from sym_table ";
  // An empty symbol list means all symbols, not none. Both branches leave out the
  // SecurityTypeForCurContract rows.
  if (!symbols.empty())
    sql << " where sym_name IN ( " << SqlTextList(symbols) << " )"
        << " and sym_type <> " << SecurityTypeForCurContract;
  else
    sql << " where sym_type <> " << SecurityTypeForCurContract;
  return Read(result, sql.str(), false, false, true);
}

bool HSymboDAO::GetClientSymbols(DBQueryResult& result) {
  return GetClientSymbols(result, HSession::Instance()->GetClientId());
}

bool HSymboDAO::GetClientSymbols(DBQueryResult& result, const std::string& clientId) {
  std::string id = Trim(clientId);
  if (!IsSqlInteger(id)) return false;
  // A symbol belongs to a client through the transactions of the client's
  // accounts; the sub-select lists each symbol once however many accounts
  // and transactions name it.
  std::string sql =
      "select s.sym_name, s.sym_type, s.sym_desc, s.sym_exp_date, s.sym_under, "
      "IF (s.sym_cont_size IS NULL OR s.sym_cont_size = 0, 1, round(s.sym_cont_size/1000000,6)) "
      "from sym_table s where s.sym_name IN (select t.sym_name from trans_table t, accts_table a "
      "where t.acct_id = a.acct_id and a.client_id = " +
      id + ")";
  return Read(result, sql, false, true, true);
}

bool HSymboDAO::GetSymbolDetails(DBQueryResult& result) {
  // The order here is the order of the result's columns, so inserting one in the middle shifts the
  // positions after it. "s" is the symbol itself and "u" the row of its underlying. Sizes,
  // multiplier and conversion rate fall back to 1 when missing or zero, while a missing strike
  // reads as 0.
  static const char* const kColumns[] = {
      "s.sym_source",
      "s.sym_type",
      "s.sym_qm_sym",
      "s.sym_name",
      "s.sym_desc",
      "s.sym_research",
      "s.sym_cusid",
      "s.cur_name",
      "s.sym_under",
      "u.sym_desc",
      "s.sym_exp_date",
      "round(IFNULL(s.sym_strike,0)/1000000,6)",
      "round(IF(s.sym_cont_size IS NULL OR s.sym_cont_size = 0, 1000000, s.sym_cont_size)/1000000,6)",
      "s.sym_leap",
      "round(IF(s.sym_lot_size IS NULL OR s.sym_lot_size = 0, 1000000, s.sym_lot_size)/1000000,6)",
      "round(IF(s.sym_multiplier IS NULL OR s.sym_multiplier = 0, 1000000, s.sym_multiplier)/1000000,6)",
      "(SELECT c.cur_full_name FROM cur_table c WHERE c.cur_name = s.cur_name)",
      "round(IF(s.sym_cur_conv_rate IS NULL OR s.sym_cur_conv_rate = 0, 1000000, s.sym_cur_conv_rate)/1000000,6)",
      "s.cur_name2",
      "s.sym_verified",
  };
  std::string sql = "SELECT ";
  bool first = true;
  for (const char* column : kColumns) {
    if (!first) sql += ", ";
    first = false;
    sql += column;
  }
  // The outer join keeps symbols that have no underlying row; their underlying description is
  // null. An inner join would drop them from the list.
  sql += " FROM sym_table s LEFT OUTER JOIN sym_table u ON s.sym_under = u.sym_name";
  // Types as their numbers; texts and dates as they read back.
  return Read(result, sql, true, false, true);
}

bool HSymboDAO::GetSymbolsOfTransactions(DBQueryResult& result, const std::string& transIds) {
  std::string ids;
  if (!IdList(transIds, ids)) return false;
  std::string sql = "select ";
  // The comma test works because kSymName is id 0, the first of kColumnNames. The range ends at
  // kSymShowRoi, so cur_name2 and the three columns after it are not read.
  for (int id = HSymbolRecord::kSymName; id <= HSymbolRecord::kSymShowRoi; ++id) {
    if (id) sql += ", ";
    sql += std::string("s.") + kColumnNames[id];
  }
  // Used twice: once for the traded symbols and once to find their underlyings. A transaction in
  // an option therefore brings back the option's row and its underlying's row, even if the
  // underlying itself was not traded.
  std::string traded = "( select DISTINCT t.sym_name from trans_table t where trans_id IN ( " + ids + " ))";
  sql += " from sym_table s where s.sym_name IN " + traded +
         " or s.sym_name in (select sym_under from sym_table s where s.sym_name IN " + traded + " )";
  return Read(result, sql);
}

bool HSymboDAO::GetSymbolsNamed(DBQueryResult& result, const std::set<std::string>& names) {
  // Nothing to look up is a success and leaves the result as the caller passed it; going on would
  // build an empty IN list.
  if (names.empty()) return true;
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + SqlText(name);
  std::string sql = "select ";
  for (int id = HSymbolRecord::kSymName; id <= HSymbolRecord::kSymShowRoi; ++id) {
    if (id) sql += ", ";
    sql += std::string("s.") + kColumnNames[id];
  }
  // As in GetSymbolsOfTransactions, the underlyings of the named symbols are returned along with
  // them.
  sql += " from sym_table s where s.sym_name IN ( " + list +
         " ) or s.sym_name in (select u.sym_under from sym_table u where u.sym_name IN ( " + list + " ))";
  return Read(result, sql);
}

bool HSymboDAO::IsExpiredBefore(const std::string& symbol, PackedTime reference, PackedTime& expiry) {
  DBQueryResult result;
  if (!Read(result, "select sym_exp_date from sym_table where " + NameEquals("sym_name", symbol))) return false;
  // Without exactly one row the expiry argument is left untouched. Once a row is found it is set,
  // even when the answer is false.
  if (result.size() != 1 || result[0].empty()) return false;
  expiry = ParseDateTime(result[0][0]);
  // A symbol without an expiry date does not count as expired, nor does one whose expiry equals
  // the reference time.
  return expiry > 0 && reference > expiry;
}

bool HSymboDAO::GetUnderlying(const std::string& symbol, std::string& underlying) {
  std::ostringstream sql;
  // Only Call and Put match, so a stock or an index option gives false, just like an unknown
  // symbol.
  sql << "select sym_under from sym_table where " << NameEquals("sym_name", symbol) << " and sym_type IN ("
      << SecurityTypeCall << ", " << SecurityTypePut << ")";
  DBQueryResult result;
  if (!Read(result, sql.str()) || result.size() == 0 || result[0].empty()) return false;
  underlying = result[0][0];
  return true;
}

bool HSymboDAO::GetOptionRoi(DBQueryResult& result, const std::string& optionSymbol, bool onlyShown) {
  // The three percentages are taken of the underlying's price, and the stored scale cancels out in
  // the division. With option price 2, strike 50 and underlying price 48 they are 2/48, about
  // 4.17; (2 + 50 - 48)/48, about 8.33; and (2 - (50 - 48))/48, which is 0. An underlying price of
  // zero makes the division null, which IFNULL turns into 0.
  std::ostringstream sql;
  // The prices are unsigned columns: the differences are taken as signed
  // numbers, so a strike below the underlying's price is no overflow.
  sql << "select o.sym_name, round(IFNULL(o.sym_cur_price,0)/1000000,6), "
         "s.sym_name, round(IFNULL(s.sym_cur_price,0)/1000000,6), "
         "round(IFNULL(o.sym_strike,0)/1000000,6), "
         "round(IFNULL((o.sym_cur_price/s.sym_cur_price),0) * 100,6), "
         "round(IFNULL(((CAST(o.sym_cur_price AS SIGNED) + CAST(o.sym_strike AS SIGNED) - "
         "CAST(s.sym_cur_price AS SIGNED))/s.sym_cur_price),0) * 100,6), "
         "round(IFNULL(((CAST(o.sym_cur_price AS SIGNED) - (CAST(o.sym_strike AS SIGNED) - "
         "CAST(s.sym_cur_price AS SIGNED)))/s.sym_cur_price),0) * 100,6), "
         "o.sym_desc, s.sym_desc "
         "from sym_table s, sym_table o where s.sym_name = o.sym_under"
      << " and o.sym_type IN (" << SecurityTypeCall << ", " << SecurityTypePut << ")";
  // An empty option symbol means all calls and puts that have an underlying row.
  if (!optionSymbol.empty()) sql << " and " << NameEquals("o.sym_name", optionSymbol);
  if (onlyShown) sql << " and o.sym_show_roi = " << 1;
  return Read(result, sql.str());
}

bool HSymboDAO::GetSymbols(DBQueryResult& result, const int* columnIds, int count,
                           const std::vector<Condition>* conditions) {
  std::string columns;
  // Unknown ids are skipped without an error, so later columns move up: with one bad id between
  // two good ones the result has two columns. A null array gives no columns and fails below.
  for (int i = 0; columnIds && i < count; ++i) {
    std::string name = GetColumnName(columnIds[i]);
    if (name.empty()) continue;
    if (!columns.empty()) columns += ", ";
    columns += name;
  }
  if (columns.empty()) return false;
  std::string sql = "SELECT " + columns + " FROM sym_table ";
  if (conditions && !conditions->empty()) {
    const DBSchemaDef* schema = m_db->GetSchemaMgr()->get(kSymSchema);
    if (!schema) return false;
    std::string where;
    for (const Condition& c : *conditions) {
      const DBSchemaNode* column = schema->node(GetColumnName(c.first));
      // Unlike an unknown column in the select list, an unknown column in a condition fails the
      // whole read: leaving the condition out would return more rows than asked for.
      if (!column) return false;
      // The value is encoded by its column's kind: a text becomes a literal,
      // a number must be one.
      std::string value = c.second;
      // The call replaces the value with the whole condition text, column included, so it can be
      // joined to the others as it stands.
      if (!schema->condition(column, value)) return false;
      where += where.empty() ? "" : " and ";
      where += value;
    }
    sql += " WHERE " + where;
  }
  return Read(result, sql);
}

bool HSymboDAO::SelectFrom(DBQueryResult& result, const std::string& from, const std::string& columns,
                           const std::string& tail) {
  return Read(result, "SELECT " + columns + " FROM " + from + " " + tail, true, true, true);
}

std::string HSymboDAO::BuildJoin(const std::string& join, const std::string& left, const std::string& right,
                                 const std::string& key, const std::string& condition) {
  // The condition sits between ON and GROUP BY, so it must be empty or a complete WHERE clause.
  // Grouping by the key gives one row per symbol, which the transaction count needs.
  return left + " " + join + " " + right + " ON " + left + "." + key + " = " + right + "." + key + " " + condition +
         " GROUP BY " + key;
}

void HSymboDAO::AppendPseudoSymbolFilter(std::ostream& out, const std::string& prefix) {
  std::set<std::string> pseudo;
  HSymbolCache::Instance(false)->GetPseudoSymbols(pseudo);
  // With no pseudo symbols nothing is written, not even the prefix, because "NOT IN ()" is not
  // valid SQL. Callers must therefore have a statement that is complete without this filter.
  if (pseudo.empty()) return;
  out << " " << prefix << " sym_name NOT IN (";
  size_t n = 0;
  // The counter rises before the comparison, so the last symbol is followed by the closing bracket
  // and the ones before it by a comma.
  for (const auto& symbol : pseudo) out << SqlText(symbol) << (++n < pseudo.size() ? ", " : ")");
}

bool HSymboDAO::GetSymbolsWithTrans(DBQueryResult& result, const std::string& accountFilter) {
  std::string condition;
  // Without an account, symbols that have no transactions stay in the list with a count of 0,
  // since COUNT skips nulls. With one, the WHERE on trans_table removes those rows, leaving the
  // symbols traded in that account and counting its transactions alone.
  if (!AccountCondition(accountFilter, condition)) return false;
  return SelectFrom(result, BuildJoin("LEFT OUTER JOIN", kSymTable, "trans_table", "sym_name", condition),
                    std::string(kSymTable) + ".*" + kCountColumn, "");
}

bool HSymboDAO::GetInactiveSymbols(DBQueryResult& result, const std::string& accountFilter) {
  std::string condition;
  if (!AccountCondition(accountFilter, condition)) return false;
  std::string columns = std::string(kInactiveSymTable) + ".*, 0 'count_trans_table' ";
  // The join serves only to filter by account, so without a filter the table is read directly.
  if (condition.empty()) return SelectFrom(result, kInactiveSymTable, columns, "");
  return SelectFrom(result, BuildJoin("LEFT OUTER JOIN", kInactiveSymTable, "trans_table", "sym_name", condition),
                    columns, "");
}

bool HSymboDAO::GetCacheRows(DBQueryResult& result, const std::set<std::string>& symbols) {
  // Price, sizes, multiplier and fee are divided down from millionths, but sym_cur_conv_rate is
  // selected as stored. An empty set of symbols selects the whole table.
  std::string sql =
      "select sym_name, sym_type, sym_research, "
      "round(IFNULL(sym_cur_price, 0)/1000000,6), "
      "round(IF(sym_cont_size IS NULL OR sym_cont_size = 0, 1000000, sym_cont_size)/1000000,6), "
      "round(IF(sym_lot_size IS NULL OR sym_lot_size = 0, 1000000, sym_lot_size)/1000000,6), "
      "round(IF(sym_multiplier IS NULL OR sym_multiplier = 0, 1000000, sym_multiplier)/1000000,6), "
      "sym_cur_conv_rate, "
      "round(IFNULL(sym_fee, 0)/1000000,6), "
      "sym_desc, cur_name, cur_name2, sym_exp_date from sym_table";
  if (!symbols.empty())
    sql += " where sym_name IN (" + SqlTextList(std::vector<std::string>(symbols.begin(), symbols.end())) + ")";
  return Read(result, sql);
}

// -------------------------------------------------------------------- writes

bool HSymboDAO::InsertWithRootEvent(const DBData& record, const std::string& symbol, int type) {
  // The whole insert runs under the database lock, so no other thread sees
  // a Stock or Cash symbol without its root event.
  HLockGuard guard(m_db->GetLock());
  if (!m_db->insert(record, kSymTable, false)) return false;
  // The root event is attempted only for Stock and Cash; for other types the insert alone decides
  // the result.
  if (!HasRootEvent(type) || AddRootEvent(symbol)) return true;
  // Take the symbol out again; its tax family, if written, goes with it.
  m_db->Execute("delete from sym_table where " + NameEquals("sym_name", symbol));
  // The result stays false after the symbol is taken out, so InsertRecords keeps the record in the
  // caller's batch.
  return false;
}

bool HSymboDAO::InsertSymbol(const HSymbolRecord& record) {
  DBData data(kSymSchema);
  CopyFields(record, data, sizeof(kInsertedIds) / sizeof(kInsertedIds[0]));
  return InsertWithRootEvent(data, record.Get(HSymbolRecord::kSymName), TypeOf(record.Get(HSymbolRecord::kSymType)));
}

bool HSymboDAO::UpdateSymbol(const HSymbolRecord& record) {
  const std::string& name = record.Get(HSymbolRecord::kSymName);
  // The name is both the key of the update and one of the written fields, so this call cannot
  // rename a symbol.
  if (name.empty()) return false;
  DBData data(kSymSchema);
  // All 17 fields are handed over whether or not the caller filled them, so the record should be
  // complete and not hold just the changes.
  CopyFields(record, data, kUpdatedIdCount);
  return m_db->modify(data, kSymTable, NameEquals("sym_name", name));
}

bool HSymboDAO::InsertRecords(std::vector<DBData*>& records) {
  // The database lock first, as the table objects take it: a thread inside a
  // transaction already holds it, and must not wait for a batch that waits
  // for the database.
  HLockGuard dbGuard(m_db->GetLock());
  HLockGuard guard(SymbolRecordsLock);
  // Records are written one at a time, so a failure leaves the earlier ones stored and removed
  // from the batch; what remains in it is what was not written.
  return TakeWritten(records, [this](DBData& record) {
    return InsertWithRootEvent(record, record.GetField("sym_name"), TypeOf(record.GetField("sym_type")));
  });
}

bool HSymboDAO::ModifyRecords(std::vector<DBData*>& records) {
  // Lock order as in InsertRecords.
  HLockGuard dbGuard(m_db->GetLock());
  HLockGuard guard(SymbolRecordsLock);
  return TakeWritten(records, [this](DBData& record) {
    const std::string name = record.GetField("sym_name");
    // A record without a name has no row to match, so it counts as not written and stays in the
    // batch.
    return !name.empty() && m_db->modify(record, kSymTable, NameEquals("sym_name", name));
  });
}

bool HSymboDAO::DeleteSymbol(const std::string& symbol) {
  return m_db->Execute("delete from sym_table where " + NameEquals("sym_name", symbol));
}

bool HSymboDAO::WritePriceVerified(const std::string& symbol, const std::string& priceText,
                                   const std::string* description) {
  DBData data(kSymSchema);
  double price = StrToDouble(priceText);
  // A price that is not above 0 (also a text that is no number) leaves the
  // stored price as it was.
  if (price > 0) data.SetField("sym_cur_price", price);
  // The symbol is marked verified even when the price was not usable.
  data.SetField("sym_verified", 1);
  // A null description leaves the stored one alone, while an empty text is passed on as the new
  // value.
  if (description) data.SetField("sym_desc", *description);
  return m_db->modify(data, kSymTable, NameEquals("sym_name", symbol));
}

// The price comes first here but second in SetPriceVerifiedDesc. Both arguments are strings, so
// the compiler does not notice a swap.
bool HSymboDAO::SetPriceVerified(const std::string& priceText, const std::string& symbol) {
  return WritePriceVerified(symbol, priceText, nullptr);
}

bool HSymboDAO::SetPriceVerifiedDesc(const std::string& symbol, const std::string& priceText,
                                     const std::string& description) {
  return WritePriceVerified(symbol, priceText, &description);
}

bool HSymboDAO::SetPriceAndFee(const HFieldRecord& priceRow) {
  // The row is read by position: 0 is the symbol name, 1 the price, 2 the fee. Unlike in
  // WritePriceVerified, a price of 0 is written.
  const std::string& priceText = priceRow.Get(1);
  const std::string& feeText = priceRow.Get(2);
  // The columns hold no negative amounts; refuse rather than store another
  // value than the cache would hold.
  if (StrToDouble(priceText) < 0 || StrToDouble(feeText) < 0) return false;
  DBData data(kSymSchema);
  data.SetField("sym_cur_price", priceText);
  data.SetField("sym_fee", feeText);
  return m_db->modify(data, kSymTable, NameEquals("sym_name", priceRow.Get(0)));
}

bool HSymboDAO::SetConversionRate(const std::string& symbol, const std::string& rateText) {
  double rate = StrToDouble(rateText);
  // Written as a negation so that a rate that is not a number is refused too; a plain "rate <=
  // limit" test would let it through. A rate equal to the limit is also refused.
  if (!(rate > kLeastConversionRate)) return false;
  DBData data(kSymSchema);
  data.SetField("sym_cur_conv_rate", rate);
  data.SetField("sym_verified", 1);
  return m_db->modify(data, kSymTable, NameEquals("sym_name", symbol));
}

bool HSymboDAO::SetShowRoi(bool show, const std::string& symbol) {
  DBData data(kSymSchema);
  data.SetField("sym_show_roi", show ? 1 : 0);
  return m_db->modify(data, kSymTable, NameEquals("sym_name", symbol));
}

bool HSymboDAO::SetCurrencyRate(const std::string& code, double rate) {
  DBData data("cur_schema");
  data.SetField("cur_per_dollar", rate);
  return m_db->modify(data, "cur_table", NameEquals("cur_name", code));
}

bool HSymboDAO::ImportFromTag(HTag* table) {
  if (!table) return false;
  bool inserted = false;
  for (HTag* element : table->GetChildren("element")) {
    if (!element) continue;
    // Looked up anew for each element, so symbols already in the table are left unchanged by the
    // import.
    DBQueryResult found;
    if (!Read(found, "select sym_name from sym_table where " + NameEquals("sym_name", element->GetAttribute("sym_name"))))
      return false;
    if (found.size() > 0) continue;
    if (!m_db->insert(element, kSymTable, false)) {
      m_db->EndTransaction(2);
      return false;
    }
    inserted = true;
  }
  // One full reload after the last insert brings every new symbol in.
  if (inserted && !HSymbolCache::Instance(false)->LoadAll()) return false;
  return true;
}

bool HSymboDAO::AddRootEvent(const std::string& symbol) {
  CorpActionRow row;
  TaxFamilyRow family;
  // Both dates are those of range 1 and must agree with the kCaRange value set below. The tax
  // family takes the same start date.
  std::string start = UIntToStr(static_cast<std::uint64_t>(RangeStartDate(1)));
  std::string end = UIntToStr(static_cast<std::uint64_t>(RangeEndDate(1)));
  row.Set(CorpActionRow::kEventDate, "0");
  row.Set(CorpActionRow::kSymName, symbol);
  row.Set(CorpActionRow::kEventType, "NULL");
  row.Set(CorpActionRow::kEventMultiple, "0");
  row.Set(CorpActionRow::kEventDivisor, "0");
  row.Set(CorpActionRow::kCaRange, "1");
  row.Set(CorpActionRow::kCaBranch, "1");
  row.Set(CorpActionRow::kSymNameRoot, symbol);
  row.Set(CorpActionRow::kCaStartDate, start);
  row.Set(CorpActionRow::kCaEndDate, end);

  family.Set(TaxFamilyRow::kSymName, symbol);
  family.Set(TaxFamilyRow::kCorpActionDate, start);
  family.Set(TaxFamilyRow::kEntryNum, "1");

  CorpEventTable* events = CorpEventTable::Instance();
  // The tax family goes first because the event row needs its id, which is read back from the
  // family record after the insert.
  if (!events->InsertTaxFamily(family)) return false;
  row.Set(CorpActionRow::kTaxFamilyId, family.Get(TaxFamilyRow::kTaxFamilyId));
  // If this insert fails the tax family is already written; InsertWithRootEvent then cleans up by
  // deleting the symbol.
  return events->insert(row);
}
