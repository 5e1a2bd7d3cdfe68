// The select lists of the transaction store: rows of trans_table joined with
// accounts, symbols, groups, events and positions, each built for one caller.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HCriticalSection.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/DBTable.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/DisplayPrecision.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "model/transactions/TransStoreSql.h"
#include "screens/HReportCriteria.h"

using namespace transsql;

namespace {

// The condition of a security filter code of the lot lists: 1 stocks, 2
// equity options, 3 index options, 4 to 9 the security types 5 to 10; every
// other code leaves out cash and undefined securities.
std::string TradeLotSecurityFilter(int code) {
  // Code 11 takes the default as well, and GetTradeLots then adds the condition on the single
  // symbol itself. GetSelectedTransactions calls this for codes 1 to 9 alone, so there a code such
  // as 0 does not leave out types 11 and 14.
  switch (code) {
    case 1:
      return " and s.sym_type = 0";
    case 2:
      return " and s.sym_type IN (1,2)";
    case 3:
      return " and s.sym_type IN (3,4)";
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
      return " and s.sym_type = " + std::to_string(code + 1);
    default:
      return " and s.sym_type NOT IN (11,14)";
  }
}

// The condition of a view code of the lot lists.
std::string TradeLotView(int view) {
  // Each clause begins with " and", so it can only be appended to a statement whose where already
  // holds a condition. A new view needs the same leading word.
  std::string clause;
  switch (view) {
    case 1:
      clause = " and ((t.trans_pos = 2 and t.trans_type = 2) or (t.trans_pos = 2 and t.trans_type IN( 1, 3 )))";
      break;
    case 2:
      clause = " and ((t.trans_pos = 1 and t.trans_type = 2) or (t.trans_pos = 2 and t.trans_type IN( 1, 3 )))";
      break;
    case 3:
      clause = " and ((t.trans_pos = 1 and t.trans_type = 1) or (t.trans_pos = 1 and t.trans_type = 2) or "
               "t.trans_pos = 3)";
      break;
    case 4:
      clause = " and ((t.trans_pos = 1 and t.trans_type = 1) or (t.trans_pos = 2 and t.trans_type = 2) or "
               "t.trans_pos = 3)";
      break;
    default:
      clause = " and t.trans_pos <> 0 and t.trans_type <> 0";
      break;
  }
  // Purchases keep the assignment closings of short options; the other views
  // leave out Journal Out and the exercise, assignment and expiry closings.
  if (view != 4) clause += std::string(" and t.trans_action NOT IN (") + kEventClosingActions + ")";
  return clause;
}

// The condition of a 1099 reconciliation view (TransActionRecon1099).
std::string ReconView(int view) {
  // View 1 is the union of views 2 and 3, and view 4 the union of views 5 and 6, so a change to a
  // single view has to be carried into its pair. An unlisted view adds no condition and leaves the
  // choice of rows to the rest of the statement.
  switch (view) {
    case 1:
      return " and ( ( t.trans_pos = 2 and t.trans_type = 2 ) or ( t.trans_pos = 1 and t.trans_type = 1 ))";
    case 2:
      return " and t.trans_pos IN (1 ) and t.trans_type IN (1 )";
    case 3:
      return " and t.trans_pos IN (2 ) and t.trans_type IN (2 )";
    case 4:
      return " and (( t.trans_pos = 1 and t.trans_type = 2 ) or ( t.trans_pos = 2 and t.trans_type = 1 ))";
    case 5:
      return " and t.trans_pos IN (2 ) and t.trans_type IN (1 )";
    case 6:
      return " and t.trans_pos IN (1 ) and t.trans_type IN (2 )";
    default:
      return "";
  }
}

// Rewrites the cells of each row: quantities in the number form, amounts in
// the amount form, with the given decimals.
void Reformat(DBQueryResult& rows, int firstRow, std::initializer_list<size_t> numbers,
              std::initializer_list<size_t> amounts, int decimals, bool grouping) {
  // The result may hold rows from before the caller's select, and these must keep their text.
  // Callers therefore take out.size() before selecting and pass it as firstRow: with 3, rows 0 to
  // 2 are passed over and row 3 is the first one rewritten.
  int index = 0;
  for (HRow& row : rows) {
    if (index++ < firstRow) continue;
    // The cell numbers are zero-based positions in the caller's select list, so adding or moving a
    // column there means changing the lists passed in here. A position beyond the end of a row is
    // ignored.
    for (size_t cell : numbers)
      if (cell < row.size()) row[cell] = FormatNumber(Number(row[cell]), grouping, decimals, true);
    for (size_t cell : amounts)
      if (cell < row.size()) row[cell] = FormatAmount(Number(row[cell]), decimals, false);
  }
}

// The option openings (Buy Call, Buy Put, Sell Call to Open, Sell Put to
// Open) with an underlying, traded before their expiry.
const char* const kOptionOpenings =
    " and t.trans_action IN (5, 7, 9, 11) and s.sym_under IS NOT NULL and t.trans_dttrade < s.sym_exp_date and "
    "s.sym_type <> 14";

// The columns of the history export.
const char* const kCsvColumns =
    "select a.trans_dttrade, a.trans_dtsettle, a.trans_action, a.trans_qty, a.sym_name, c.sym_desc, "
    "a.trans_unitprice, a.trans_commission, a.trans_sec_fee, a.trans_misc_fee, a.trans_fed_tax, a.trans_exassadj, "
    "a.trans_baseadj, a.trans_total, b.acct_name, a.trans_note_id, a.trans_note_user, a.trans_fx "
    "from trans_table a, accts_table b, sym_table c where a.acct_id = b.acct_id and a.sym_name = c.sym_name";

// Signs the total of each history row (cell 13) by its action (cell 2).
void SignCsvTotals(DBQueryResult& rows, size_t firstRow) {
  // The increment stands in the first operand, so the count moves on for rows that are skipped and
  // for short rows alike. Fourteen cells are the least that hold the total at cell 13.
  size_t index = 0;
  for (HRow& row : rows) {
    if (index++ < firstRow || row.size() < 14) continue;
    double total = Number(row[13]);
    // ApplyActionSign changes its argument in place, so the total is taken out as a number,
    // signed, and written back as text. Running this twice over the same rows would sign totals
    // that are signed already, hence the skip up to firstRow.
    ApplyActionSign(total, ActionOf(row[2]), 1);
    row[13] = SixDecimals(total);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Full rows and id lists

bool HTransDAO::GetTransactionsByIds(const std::string& idList, DBQueryResult& out, bool withMarks) {
  // The statement is built from ids, the list NumberList writes, and not from the caller's text. A
  // list it refuses ends the call before a select is sent.
  std::string ids;
  if (!NumberList(idList, ids)) return false;
  // The change date and the optional marks follow the regular transaction columns, so the cell
  // positions of those columns are the same with and without the marks.
  return Select("select " + TransColumns("t.") + ", t.trans_change_date" +
                    (withMarks ? ", t.trans_made_by, t.trans_restored_from, t.trans_restored_home" : "") +
                    " from trans_table t where trans_id IN ( " + ids + " )",
                out, false, false, false);
}

// Dumps the trades of one client with a column list built at run time from the schema, so a column
// added to trans_schema appears here without a change to this method. There is no duplicate
// filter: trades come whatever their trans_dup holds.
bool HTransDAO::GetClientTransactions(const std::string& clientId, DBQueryResult& out) {
  std::string client;
  if (!WholeNumber(clientId, client)) return false;
  const DBSchemaDef* schema = m_db->GetSchemaMgr() ? m_db->GetSchemaMgr()->get("trans_schema") : nullptr;
  // With no schema, or one without columns, the select would have an empty column list, so the
  // call fails here.
  if (!schema || schema->getNumOfNodes() == 0) return false;
  // Every column in the schema's order, as a table dump writes them (the
  // change date travels in backups too).
  std::string columns;
  // The order of the nodes decides the order of the cells, and the carried columns come after
  // them. A reader of these rows has to go by the field names or by this same order.
  for (const auto& node : *schema) {
    if (!columns.empty()) columns += ", ";
    columns += "t." + node->m_name;
  }
  // Then the marks a trade carries beyond the schema, as a table dump
  // writes them after it.
  if (const DBTableBase* table = m_db->GetTableMgr() ? m_db->GetTableMgr()->get("trans_table") : nullptr)
    for (const std::string& column : table->carriedColumns()) columns += ", t." + column;
  // The rows are collected apart from the caller's result, so a failing select leaves out as it
  // was.
  DBQueryResult rows;
  if (!Select("select " + columns +
                  " from trans_table t, accts_table a where a.acct_id = t.acct_id and a.client_id = " + client +
                  " order by t.trans_id",
              rows, false, false, false))
    return false;
  // Calls for several clients may share one result: the first adds the field names, later ones
  // find them present and append rows only. All such calls must see the same schema, or the rows
  // would not fit the names.
  if (out.getFields().empty()) out.addFields(rows.getFields());
  for (const HRow& row : rows) out.addData(row);
  return true;
}

bool HTransDAO::GetAccountSymbolFullRows(const std::string& acctIdList, const std::string& symbol,
                                         DBQueryResult& out) {
  // Unlike GetAccountSymbolRows, this applies no duplicate filter and takes several accounts at
  // once, so rows marked as duplicates are part of the result.
  std::string accounts;
  if (!NumberList(acctIdList, accounts)) return false;
  return Select("select " + TransColumns("") + " from trans_table where acct_id IN ( " + accounts +
                    " ) and sym_name = " + Text(symbol),
                out, false, false, false);
}

bool HTransDAO::GetTransactionIdsUpTo(const HDateTime& upTo, const std::string& acctId, DBQueryResult& out) {
  std::string account;
  if (!WholeNumber(acctId, account)) return false;
  // The bound is inclusive: a trade at exactly upTo is selected. The where begins here, which lets
  // both account conditions below start with " and".
  std::string sql = "select trans_id from trans_table where trans_dttrade <= " + UtcLiteral(upTo);
  // "-1" is every account of the current client: the prior-year archive
  // deletes what it selects, and must never reach another client's trades.
  if (account == "-1") {
    sql += " and acct_id IN ( select acct_id from accts_table where client_id = " + ClientIdOrNone() + " )";
  } else {
    sql += " and acct_id = " + account;
  }
  return Select(sql, out, true, true, true);
}

// ---------------------------------------------------------------------------
// Symbols

bool HTransDAO::GetSymbolsWithTransactions(const std::string& acctId, DBQueryResult& out) {
  std::string account;
  if (!WholeNumber(acctId, account)) return false;
  // The symbol name fills cells 0 and 1, which puts the account id at cell 2 and the description
  // at cell 3. Distinct reduces the many trades of a symbol to one row.
  return Select("select distinct a.sym_name, a.sym_name, b.acct_id, a.sym_desc from sym_table a, trans_table b "
                "where a.sym_name = b.sym_name and b.acct_id = " +
                    account,
                out, true, true, true);
}

bool HTransDAO::GetClientSymbols(DBQueryResult& out) {
  // The account id is part of the distinct row, so a symbol traded in two accounts of the client
  // gives two rows, one for each account.
  return Select("select distinct a.sym_name, a.sym_name, a.acct_id, b.sym_desc from trans_table a, sym_table b, "
                "accts_table acc where acc.client_id = " +
                    ClientIdOrNone() + " and acc.acct_id = a.acct_id and a.sym_name = b.sym_name",
                out, true, true, true);
}

// Lists symbols that have either trades or positions, depending on fromPositions; both tables take
// the alias b, so the conditions that follow serve either of them. Selector -1 means all accounts
// of the current client, -2 those with acct_tax 1, -3 those with acct_tax 0, and another number is
// an account id.
bool HTransDAO::GetSymbolList(const std::string& acctSel, const std::string& symType, bool fromPositions,
                              DBQueryResult& out) {
  std::string selector, type;
  if (!WholeNumber(acctSel, selector) || !WholeNumber(symType, type)) return false;
  // Distinct has to stay, as a symbol would otherwise come once for each of its trades or
  // positions.
  std::string sql = "select distinct a.sym_name, a.sym_name, a.sym_type, a.sym_desc from sym_table a, accts_table acc, ";
  sql += fromPositions ? "position_table b" : "trans_table b";
  sql += " where a.sym_name = b.sym_name";
  if (selector == "-1") {
    sql += " and acc.acct_id = b.acct_id and acc.client_id = " + ClientIdOrNone();
  } else if (selector == "-2" || selector == "-3") {
    sql += std::string(" and acc.acct_id = b.acct_id and acc.acct_tax = ") + (selector == "-2" ? "1" : "0") +
           " and acc.client_id = " + ClientIdOrNone();
  } else {
    sql += " and b.acct_id = " + selector;
  }
  // Type -1 stands for all types and adds no condition.
  if (type != "-1") sql += " and a.sym_type = " + Text(type);
  sql += " order by a.sym_name";
  return Select(sql, out, false, false, false);
}

bool HTransDAO::GetSymbolTypesInUse(const std::string& acctSel, DBQueryResult& out) {
  std::string selector;
  if (!WholeNumber(acctSel, selector)) return false;
  std::string sql;
  // The accounts table is joined only for the special selectors, which need its client and tax
  // columns; a plain account id is compared with the trade's own column. For a special selector
  // other than -1 the tax flag is 1 for -2 and 0 otherwise.
  if (IsSpecialSelector(selector)) {
    sql = "select distinct a.sym_type from sym_table a, trans_table b, accts_table acc where acc.client_id = " +
          ClientIdOrNone();
    if (selector != "-1") sql += std::string(" and acc.acct_tax = ") + (selector == "-2" ? "1" : "0");
    sql += " and a.sym_name = b.sym_name and b.acct_id = acc.acct_id order by a.sym_type";
  } else {
    sql = "select distinct a.sym_type from sym_table a, trans_table b where a.sym_name = b.sym_name and b.acct_id = " +
          Text(selector) + " order by a.sym_type";
  }
  return Select(sql, out, true, true, true);
}

// Zero is the answer for a failed select, so a caller has to treat it as "no year known" and not
// as a year.
int HTransDAO::GetFirstTradeYear() {
  DBQueryResult out;
  // The lower bound keeps dates before 1900 from winning the minimum. An aggregate without group
  // by gives one row even when no trade matches, so a client without trades yields a null year and
  // not an empty result.
  if (!Select("select year(min(t.trans_dttrade)) from trans_table t, accts_table a where a.acct_id = t.acct_id and "
              "a.client_id = " +
                  ClientIdOrNone() + " and t.trans_dttrade >= '1900-01-01'",
              out, false, false, false))
    return 0;
  return out.size() > 0 && !out[0].empty() ? StrToInt(out[0][0]) : 0;
}

// ---------------------------------------------------------------------------
// Rows for the maintenance engines

bool HTransDAO::GetAccountSymbolRows(const std::string& acctId, const std::string& symbol, DBQueryResult& out) {
  // Found by the symbol column's index whatever the server's statistics say:
  // the account's trades of other symbols are not read.
  std::string account;
  if (!WholeNumber(acctId, account)) return false;
  // The index is forced by name, and the server rejects the statement if trans_table has no index
  // called trans_index2, so renaming it means changing this text. The rows carry no order by: a
  // caller that needs them in sequence must sort them.
  return Select("select trans_id, trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
                "trans_commission, trans_dttrade, trans_dtsettle, trans_sec_fee, trans_misc_fee, trans_fed_tax, "
                "trans_total, trans_baseadj, sym_name from trans_table force index (trans_index2) where acct_id = " +
                    account + " and sym_name = " + Text(symbol) + DupFilter(""),
                out, false, true, false);
}

// Runs one select for each part of the values and gathers the rows. The head must end with the
// column to compare, as " in (...)" is put right behind it, and the literals must be finished SQL
// text because they are joined in unchanged. An empty list sends nothing and succeeds. If a later
// part fails, the rows of the earlier parts remain in out.
bool HTransDAO::SelectAmong(const std::string& head, const std::vector<std::string>& literals, DBQueryResult& out) {
  // The most values one "in" list carries.
  constexpr std::size_t kValuesPerPart = 500;
  // With 1200 values the parts are 0 to 499, 500 to 999 and 1000 to 1199; the minimum below cuts
  // the last one to what is left.
  for (std::size_t first = 0; first < literals.size(); first += kValuesPerPart) {
    std::string list;
    const std::size_t end = std::min(literals.size(), first + kValuesPerPart);
    // The separator depends on the start of the part, not of the whole list: compared with 0
    // instead, the second list would begin with a comma and the server would refuse it.
    for (std::size_t i = first; i < end; ++i) list += (i == first ? "" : ", ") + literals[i];
    DBQueryResult part;
    if (!Select(head + " in (" + list + ")", part, false, false, false)) return false;
    // Rows alone are passed on; the field names of the parts do not reach out.
    for (HRow& row : part) out.addData(std::move(row));
  }
  return true;
}

// Tells which of the given symbols the account has trades of. The result is cleared first, so it
// is empty after a refused account id too. Distinct works within one select, so a symbol given
// twice may come back twice if its copies fall into different parts of the list.
bool HTransDAO::GetAccountSymbolNames(const std::string& acctId, const std::vector<std::string>& symbols,
                                      DBQueryResult& out) {
  out.clear();
  std::string account;
  if (!WholeNumber(acctId, account)) return false;
  std::vector<std::string> literals;
  literals.reserve(symbols.size());
  for (const std::string& symbol : symbols) literals.push_back(Text(symbol));
  // Found by the symbol column's index, whatever the server's statistics
  // say: the account's other trades are not read.
  return SelectAmong("select distinct sym_name from trans_table force index (trans_index2) where acct_id = " +
                         account + " and sym_name",
                     literals, out);
}

// Finds which of the given note ids are already stored in the account. There is no distinct, so an
// id held by two trades comes back twice. The text returned is the stored form, which can differ
// from the id passed in, and callers should compare with that form.
bool HTransDAO::GetAccountNoteIds(const std::string& acctId, const std::vector<std::string>& noteIds,
                                  DBQueryResult& out) {
  out.clear();
  std::string account;
  if (!WholeNumber(acctId, account)) return false;
  Database* db = Database::Instance();
  DBSchemaMgr* schemas = db ? db->GetSchemaMgr() : nullptr;
  const DBSchemaDef* schema = schemas ? schemas->get("trans_schema") : nullptr;
  const DBSchemaNode* column = schema ? schema->node("trans_note_id") : nullptr;
  // Without the column's definition the ids cannot be brought into their stored form, so the call
  // fails instead of comparing raw text.
  if (!column) return false;
  // Each id as an insert writes it into the column, so that the server
  // compares the stored ids with the very text a new row would hold.
  std::vector<std::string> literals;
  literals.reserve(noteIds.size());
  for (const std::string& id : noteIds) {
    std::string stored;
    // LimitedStoredText fills stored before the last test reads it, so the order of the three
    // tests matters. An id that is empty, is refused or comes out empty is left out without an
    // error; if that happens to all of them, the call succeeds with no rows.
    if (id.empty() || !DBSchemaDef::LimitedStoredText(*column, id, stored) || stored.empty()) continue;
    literals.push_back(SqlStoredText(stored));
  }
  // Through the ids' index, whatever the server's statistics of a table an
  // import has just written to say.
  return SelectAmong("select trans_note_id from trans_table force index (trans_index5) where acct_id = " + account +
                         " and trans_note_id",
                     literals, out);
}

// Here -1 alone has a special meaning, the accounts of the current client; another number is taken
// as an account id.
bool HTransDAO::GetPositionRows(const std::string& acctSel, DBQueryResult& out) {
  std::string selector;
  if (!WholeNumber(acctSel, selector)) return false;
  // Neither join nor where is part of this text, as the two branches differ in both. Each of them
  // opens the where, which the duplicate filter then continues.
  std::string sql = "select t.trans_id, t.sym_name, t.trans_qty, t.trans_action, t.trans_dttrade from trans_table t";
  if (selector == "-1") {
    sql += ", accts_table a where t.acct_id = a.acct_id and a.client_id = " + ClientIdOrNone();
  } else {
    sql += " where t.acct_id = " + selector;
  }
  // Trades of a symbol come together and in order of time, so a reader can walk through one
  // position after another.
  sql += DupFilter("t.") + " order by t.sym_name, t.trans_dttrade";
  return Select(sql, out, false, false, false);
}

bool HTransDAO::GetDuplicateCandidates(const std::string& acctId, const std::string& symbol,
                                       const bool& excludeIgnored, DBQueryResult& out) {
  std::string account;
  // ClearDuplicates must run before the select, so that the trans_dup values read below are those
  // it leaves behind. This makes the method more than a query: if the clearing fails, no rows are
  // read.
  if (!WholeNumber(acctId, account) || !ClearDuplicates(account, symbol)) return false;
  std::string sql =
      "select trans_id, trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_dttrade, "
      "trans_commission, trans_total, trans_dup from trans_table where acct_id = " +
      account + " and sym_name = " + Text(symbol);
  if (excludeIgnored) sql += " and trans_dup <> 2 ";
  // The id decides between trades of the same time, which gives the same order on every run.
  sql += " order by trans_dttrade, trans_id";
  return Select(sql, out, false, true, false);
}

// Reads a whole account at once, with the first ten cells laid out as in GetDuplicateCandidates
// and the symbol and reference id added behind them. It does not call ClearDuplicates, so
// trans_dup comes as it is stored.
bool HTransDAO::GetAccountDuplicateRows(const std::string& acctId, const bool& excludeIgnored, DBQueryResult& out) {
  std::string account;
  if (!WholeNumber(acctId, account)) return false;
  std::string sql =
      "select trans_id, trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_dttrade, "
      "trans_commission, trans_total, trans_dup, sym_name, trans_ref_id from trans_table where acct_id = " +
      account;
  if (excludeIgnored) sql += " and trans_dup <> 2 ";
  // The symbol leads the order so that the trades to be compared with each other stand together;
  // within a symbol the order equals that of GetDuplicateCandidates.
  sql += " order by sym_name, trans_dttrade, trans_id";
  return Select(sql, out, false, true, false);
}

// The join with sym_table adds no column but has an effect: a trade whose symbol has no row there
// is left out.
bool HTransDAO::GetSequenceRows(const std::string& acctId, DBQueryResult& out) {
  std::string account;
  if (!WholeNumber(acctId, account)) return false;
  const int first = out.size();
  if (!Select("select t.trans_id, t.trans_dttrade, t.trans_action, t.trans_qty, t.sym_name, t.trans_total from "
              "trans_table t, sym_table s where t.acct_id = " +
                  account + " and t.sym_name = s.sym_name" + DupFilter("t.") +
                  " order by t.sym_name, t.trans_dttrade, t.trans_id",
              out, false, true, true))
    return false;
  // Cell 3 is the quantity and cell 5 the total, both brought to six decimals. Only the rows added
  // by this call are touched.
  Reformat(out, first, {3}, {5}, 6, false);
  return true;
}

// Gives the trades of GetSequenceRows in the same order, but hands them to onRow one by one
// instead of gathering them. The cells differ: the total is cell 4 and the symbol cell 5. Amounts
// arrive as stored, in millionths, so a total of 12.5 comes as 12500000, and the callback has to
// scale it.
bool HTransDAO::EachSequenceRow(const std::string& acctId, const std::function<void(const HRow&)>& onRow) {
  std::string account;
  if (!WholeNumber(acctId, account)) return false;
  // Expressions, not columns: the server's texts come through unconverted.
  return m_db->SelectEach("select t.trans_id, concat('', t.trans_dttrade), t.trans_action + 0, t.trans_qty + 0, "
                          "t.trans_total + 0, t.sym_name from trans_table t, sym_table s where t.acct_id = " +
                              account + " and t.sym_name = s.sym_name" + DupFilter("t.") +
                              " order by t.sym_name, t.trans_dttrade, t.trans_id",
                          onRow, false, false, false);
}

// Shared select of the two check lists. The extra columns must begin with a comma and the extra
// condition with " and". Extra columns land at cell 10 and beyond, behind the cells that are
// reformatted, so the first ten keep their meaning for both callers.
bool HTransDAO::SelectCheckRows(const std::string& acctId, const std::string& extraColumns,
                                const std::string& extraCondition, DBQueryResult& out) {
  std::string account;
  if (!WholeNumber(acctId, account)) return false;
  const int first = out.size();
  if (!Select("select t.trans_id, t.trans_dttrade, t.trans_action, t.trans_qty, t.sym_name, t.trans_unitprice, "
              "t.trans_commission, " +
                  FeeSum("t") + ", t.trans_total, " + AdjustmentSum("t") + extraColumns +
                  " from trans_table t, sym_table s where t.acct_id = " + account +
                  " and t.sym_name = s.sym_name and s.sym_type <> 11" + extraCondition + DupFilter("t.") +
                  " order by t.sym_name, t.trans_dttrade, t.trans_id",
              out, false, true, true))
    return false;
  // Cell 3 is the quantity; 5 to 9 are the unit price, commission, fee sum, total and adjustment
  // sum.
  Reformat(out, first, {3}, {5, 6, 7, 8, 9}, 6, false);
  return true;
}

bool HTransDAO::GetSequenceCheckRows(const std::string& acctId, DBQueryResult& out) {
  return SelectCheckRows(acctId, "", "", out);
}

bool HTransDAO::GetInvalidCheckRows(const std::string& acctId, DBQueryResult& out) {
  // The account id becomes cell 10. The added condition keeps trades with position code 1 or 2,
  // while GetSequenceCheckRows takes them whatever that code is.
  return SelectCheckRows(acctId, ", t.acct_id", " and t.trans_pos IN ( 1, 2 )", out);
}

// Lists the trades that could be partial fills of one order. Sorting by symbol, action, price and
// then time puts trades that agree in the first three next to each other, so a reader can find
// fills by comparing neighbours.
bool HTransDAO::GetFillRows(const std::string& acctId, DBQueryResult& out) {
  std::string account;
  if (!WholeNumber(acctId, account)) return false;
  const int first = out.size();
  if (!Select("select t.trans_id, t.sym_name, t.trans_action, t.trans_unitprice, t.trans_dttrade, t.trans_qty, "
              "t.trans_commission, " +
                  FeeSum("t") + ", t.trans_total from trans_table t, sym_table s where t.acct_id = " + account +
                  " and t.sym_name = s.sym_name and t.trans_action in (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 21, "
                  "47)" +
                  // What a corporate action generated (the lots it made, the trades
                  // that closed lots for it) is the action's, never the fill of an
                  // order, however alike in time and price.
                  " and not exists (select 1 from ca_trans_table c where c.open_trans_id = t.trans_id) and not "
                  "exists (select 1 from ca_trans_table c where c.close_trans_id = t.trans_id)" +
                  DupFilter("t.") + " order by t.sym_name, trans_action, trans_unitprice, t.trans_dttrade",
              out, false, true, true))
    return false;
  // Cell 5 is the quantity, while the unit price at 3 and the commission, fee sum and total at 6
  // to 8 take the amount form.
  Reformat(out, first, {5}, {3, 6, 7, 8}, 6, false);
  return true;
}

// A blank account id means all accounts of the current client; text that is neither blank nor a
// whole number makes the call fail. Both branches open the where, so the conditions added after
// them can start with " and".
bool HTransDAO::GetRecalcRows(const std::string& acctId, DBQueryResult& out) {
  std::string sql =
      "select a.trans_id, a.trans_dttrade, a.sym_name, a.trans_action, a.trans_qty, a.trans_unitprice, "
      "a.trans_commission, a.trans_sec_fee, a.trans_misc_fee, a.trans_fed_tax, a.trans_exassadj, a.trans_baseadj, "
      "a.trans_fx, a.trans_total from trans_table a";
  if (Trim(acctId).empty()) {
    sql += ", accts_table b where a.acct_id = b.acct_id and b.client_id = " + ClientIdOrNone();
  } else {
    std::string account;
    if (!WholeNumber(acctId, account)) return false;
    sql += " where a.acct_id = " + account;
  }
  sql += " and a.trans_type <> 0" + DupFilter("a.") + " order by a.sym_name";
  return Select(sql, out, false, false, false);
}

bool HTransDAO::GetAccountReconRows(const std::string& acctId, DBQueryResult& out) {
  std::string account;
  if (!WholeNumber(acctId, account)) return false;
  // Most columns carry no table name, which works as long as each exists in just one of the two
  // tables. A column of the same name added to the other table would make the statement ambiguous
  // to the server, as sym_name would be without its prefix.
  return Select("select trans_id, trans_pos, trans_dttrade, t.sym_name, sym_type, trans_action, trans_qty, "
                "trans_unitprice, trans_commission, trans_total, trans_recon from trans_table t, sym_table s where "
                "t.sym_name = s.sym_name and acct_id = " +
                    account + DupFilter("t.") + " order by trans_dttrade asc, t.sym_name asc",
                out, true, true, true);
}

// ---------------------------------------------------------------------------
// Lots and options

bool HTransDAO::GetTradeLots(DBQueryResult& out, const TransFilter& f, bool format) {
  std::string selector;
  if (!AccountSelector(f.m_strAccount, "a", "t.acct_id", true, selector)) return false;
  std::string sql = "select t.trans_id, t.trans_dttrade, t.sym_name, t.trans_action, t.trans_pos, t.trans_qty, "
                    "t.trans_unitprice, t.trans_commission, " +
                    FeeSum("t") + ", " + AdjustmentSum("t") +
                    ", t.trans_total, a.acct_name, t.trans_fx from trans_table t, accts_table a, sym_table s where "
                    "t.sym_name = s.sym_name and t.acct_id = a.acct_id and t.trans_dttrade >= " +
                    UtcLiteral(f.m_strFromDate) + " and t.trans_dttrade <= " + UtcLiteral(f.m_strToDate) +
                    " and t.trans_action not IN (" + kReminderActions + ")" + selector +
                    TradeLotSecurityFilter(f.m_nSecurityFilter);
  // Code 11 means a single symbol. With an empty symbol no condition is added, and the list covers
  // all securities the filter above lets through.
  if (f.m_nSecurityFilter == 11 && !f.m_strSymbol.empty()) sql += " and t.sym_name = " + Text(f.m_strSymbol);
  sql += TradeLotView(f.m_nViewType);
  // A trade without a lock id counts as unlocked: IFNULL turns the null into 0, which a plain
  // comparison with 0 would not match.
  if (f.m_bUnlockedOnly) sql += " and IFNULL(lock_id,0) = 0";
  sql += DupFilter("t.") + " order by t.sym_name, t.trans_dttrade";
  const int first = out.size();
  if (!Select(sql, out, true, true, false)) return false;
  // Without formatting the cells stay as the select delivered them, for callers that go on
  // calculating.
  if (!format) return true;
  int index = 0;
  for (HRow& row : out) {
    // The index runs over the whole result, so rows present before this call are passed over and
    // are not signed a second time. Ten cells are needed because cell 9 is the highest one
    // rewritten.
    if (index++ < first || row.size() < 10) continue;
    double adjustments = Number(row[9]);
    // The action at cell 3 decides the sign of the adjustments, so it has to be read while the
    // cell still holds what the select gave.
    ApplyActionSign(adjustments, ActionOf(row[3]), 1);
    row[9] = FormatAmount(adjustments, g_nScreensPrecision, false);
    row[5] = QuantityText(Number(row[5]), true);
    for (size_t cell : {6, 7, 8}) row[cell] = FormatAmount(Number(row[cell]), g_nScreensPrecision, false);
  }
  return true;
}

// Lists the lots with one action in one account together with their open quantity. Action 0 looks
// for its groups by the opening trade, other actions by the closing trade. The left join keeps
// lots that belong to no group, and the grouping by id folds the group rows of a lot into one.
bool HTransDAO::GetEventLots(DBQueryResult& out, const std::string& symbol, int action, const std::string& acctId) {
  std::string account;
  if (!WholeNumber(acctId, account)) return false;
  const std::string actionText = std::to_string(action);
  // One select: the server gives the rows of a union without their table,
  // and the values would come back unconverted.
  std::string sql =
      "select t.trans_id, t.trans_dttrade, t.trans_action, t.sym_name, t.trans_unitprice, " +
      OpenQuantity("t") +
      ", t.trans_qty, s.sym_desc, t.trans_exassadj from accts_table a, sym_table s, trans_table t LEFT JOIN "
      "grp_table g ON ( " +
      (action == 0 ? "g.trans_id_open" : "g.trans_id_close") + " = t.trans_id) where t.trans_action IN (" +
      actionText + ")";
  if (!symbol.empty()) sql += " and t.sym_name = " + Text(symbol);
  sql += " and s.sym_name = t.sym_name and t.acct_id = a.acct_id and a.client_id = " + ClientIdOrNone() +
         " and a.acct_id = " + account + Dup0Filter() + " group by t.trans_id";
  return Select(sql, out, false, true, true);
}

bool HTransDAO::GetEventGeneratedQuantities(DBQueryResult& out, const std::string& symbol) {
  // Two trades take part: t is the generated one, t2 the one its event belongs to, whose symbol
  // supplies the contract size. Both factors are stored in millionths: event quantities 3000000
  // and 2000000 add up to 5, and with a contract size of 100000000, which is 100, the result is
  // 500. A lot without a matching event gives no row.
  std::string sql =
      "select t.trans_id, (round(sum(IFNULL(e.event_qty,0))/1000000,6)) * (round(s2.sym_cont_size/1000000,6)) "
      "from trans_table t, event_table e, trans_table t2, sym_table s2, accts_table a where t.trans_action = 0 and "
      "t.trans_id = e.gen_trans_id and e.event_type NOT IN (2, 3) and t2.trans_id = e.trans_id and s2.sym_name = "
      "t2.sym_name";
  if (!symbol.empty()) sql += " and t.sym_name = " + Text(symbol);
  sql += " and t.acct_id = a.acct_id and a.client_id = " + ClientIdOrNone() + Dup0Filter() + " group by t.trans_id";
  return Select(sql, out, false, true, true);
}

// A group row counts for a trade whether the trade opened or closed it. Fully grouped lots are not
// left out by the statement; the open quantity in the last cell, 15, tells how much is still free.
// When duplicates are shown, nulls in trans_dup are asked for explicitly, because a null does not
// satisfy "<> 2".
bool HTransDAO::GetUngroupedLots(DBQueryResult& out) {
  return Select("select t.trans_id, t.trans_dttrade, t.trans_action, t.sym_name, s.sym_strike, t.trans_unitprice, "
                "t.trans_qty, t.trans_total, s.sym_cont_size, s.sym_under, s.sym_exp_date, s.sym_cur_price, " +
                    FeeAndCommissionSum("t") + ", t.trans_baseadj, t.acct_id, " + OpenQuantity("t") +
                    " from accts_table a, sym_table s, trans_table t LEFT JOIN grp_table g ON (g.trans_id_open = "
                    "t.trans_id or g.trans_id_close = t.trans_id) where s.sym_name = t.sym_name and t.acct_id = "
                    "a.acct_id and a.client_id = " +
                    ClientIdOrNone() + " and ( t.trans_dup " +
                    (g_bShowDuplicates ? "<> 2 or t.trans_dup is NULL )" : "= 0 )") + " group by t.trans_id",
                out, false, true, true);
}

// Here the quantity is cell 5 and the unit price cell 6, the reverse of GetUngroupedLots, so code
// that reads both results cannot share these positions. Lots are returned even if groups have used
// them up; cell 15 carries the unrounded open quantity to judge by.
bool HTransDAO::GetOpenOptionLots(const std::string& symbol, DBQueryResult& out) {
  std::string sql = "select t.trans_id, t.trans_dttrade, t.trans_action, t.sym_name, s.sym_strike, t.trans_qty, "
                    "t.trans_unitprice, t.trans_total, s.sym_cont_size, s.sym_under, s.sym_exp_date, "
                    "s.sym_cur_price, " +
                    FeeAndCommissionSum("t") + ", t.trans_baseadj, acc.acct_id, " + UnroundedOpenQuantity("t") +
                    ", s.sym_leap from accts_table acc, sym_table s, trans_table t LEFT JOIN grp_table g ON "
                    "(g.trans_id_open = t.trans_id) where t.sym_name = s.sym_name and t.acct_id = acc.acct_id and "
                    "acc.client_id = " +
                    ClientIdOrNone() + kOptionOpenings;
  if (!symbol.empty()) sql += " and t.sym_name = " + Text(symbol);
  sql += DupFilter("t.") + " group by t.trans_id";
  return Select(sql, out, false, true, true);
}

bool HTransDAO::GetExpiringOptionLots(bool limitByDate, const HDateTime& upTo, const std::string& idList,
                                      DBQueryResult& out) {
  std::string ids;
  // A blank list means no restriction by id, while a list that is given but refused fails the
  // call. Without this distinction a bad list would widen the result to all lots.
  if (!Trim(idList).empty() && !NumberList(idList, ids)) return false;
  std::string sql = "select t.trans_id, t.trans_action, t.sym_name, s.sym_strike, t.trans_qty, s.sym_cont_size, "
                    "s.sym_type, s.sym_under, s.sym_exp_date, s.sym_cur_price, acc.acct_id, " +
                    UnroundedOpenQuantity("t") +
                    ", s.sym_leap from accts_table acc, sym_table s, trans_table t LEFT JOIN grp_table g ON "
                    "(g.trans_id_open = t.trans_id) where t.sym_name = s.sym_name and t.acct_id = acc.acct_id and "
                    "acc.client_id = " +
                    ClientIdOrNone() + kOptionOpenings;
  // The bound is inclusive, so options expiring exactly at upTo are part of the list.
  if (limitByDate) sql += " and s.sym_exp_date <= " + UtcLiteral(upTo);
  sql += DupFilter("t.");
  if (!ids.empty()) sql += " and t.trans_id IN ( " + ids + " )";
  // One lot can be joined with several group rows; grouping by its id lets the open quantity be
  // summed over them and returns the lot once.
  sql += " group by t.trans_id";
  return Select(sql, out, true, false, true);
}

bool HTransDAO::GetExpiredOptionLots(const HDateTime& fromDate, const HDateTime& toDate, const std::string& acctSel,
                                     DBQueryResult& out) {
  std::string selector;
  if (!AccountSelector(acctSel, "acc", "acc.acct_id", true, selector)) return false;
  // Two time limits work together: the expiry must not lie after the present moment in UTC, and
  // the trade must fall within the caller's dates. Since the option condition also asks for a
  // trade before expiry, an option that has not yet expired cannot appear.
  const std::string sql = "select t.trans_id, t.trans_qty from accts_table acc, sym_table s, trans_table t LEFT JOIN "
                          "grp_table g ON (g.trans_id_open = t.trans_id) where t.sym_name = s.sym_name and "
                          "t.acct_id = acc.acct_id" +
                          std::string(kOptionOpenings) + " and s.sym_exp_date <= " +
                          SqlText(DateTimeToSql(HDateTime::NowUtc().GetValue())) + " and t.trans_dttrade >= " +
                          UtcLiteral(fromDate) + " and t.trans_dttrade <= " + UtcLiteral(toDate) + selector +
                          DupFilter("t.") + " group by t.trans_id";
  return Select(sql, out, true, false, true);
}

bool HTransDAO::GetOptionTransactions(DBQueryResult& out, const std::string& acctSel, const std::string& clientId) {
  std::string selector, client;
  if (!WholeNumber(acctSel, selector)) return false;
  if (!Trim(clientId).empty() && !WholeNumber(clientId, client)) return false;
  // The formatting below relies on this order of 18 cells: dates at 1, 15 and 17, action and
  // position at 3 and 4, quantity at 5, price, commission and fees at 6 to 8, total at 9.
  std::string sql = "select distinct a.trans_id, a.trans_dttrade, a.sym_name, a.trans_action, a.trans_pos, "
                    "a.trans_qty, a.trans_unitprice, a.trans_commission, " +
                    FeeSum("a") +
                    ", a.trans_total, b.acct_name, a.trans_trade_num, a.trans_lot_num, a.trans_jrnl_in, "
                    "c.sym_strike, c.sym_exp_date, c.sym_type, a.trans_dtsettle from trans_table a, accts_table b, "
                    "sym_table c where a.acct_id = b.acct_id and a.sym_name = c.sym_name and a.trans_action IN (5, "
                    "7, 9, 11) and c.sym_under IS NOT NULL and c.sym_type <> 14 and c.sym_type IN (1, 2, 3, 4)";
  // The special selectors apply for the client passed in.
  if (IsSpecialSelector(selector) && !client.empty()) {
    if (selector == "-1") {
      sql += " and b.client_id = " + client;
    } else {
      sql += std::string(" and b.acct_tax = ") + (selector == "-2" ? "1" : "0") + " and b.client_id = " + client;
    }
  } else {
    sql += " and b.acct_id = " + selector;
  }
  sql += DupFilter("a.") + " order by c.sym_exp_date, a.sym_name";
  const int first = out.size();
  if (!Select(sql, out, true, false, false)) return false;

  // What the current grouping holds of each trade; nothing while no group
  // manager exists.
  const HGroupManager* manager = GetGroupManager();
  const HTaxGroup* grouping = manager ? manager->GetGroups() : nullptr;
  int index = 0;
  for (HRow& row : out) {
    if (index++ < first || row.size() < 18) continue;
    const std::string transId = Trim(row[0]);
    for (size_t cell : {1, 15, 17}) row[cell] = DateOnly(row[cell]);
    // The action number is kept before cell 3 is overwritten with its display text, because the
    // test for an empty position and the sign of the total further down both need it.
    const int action = StrToInt(row[3]);
    std::string actionText, positionText;
    GetEnumFriendlyString(actionText, "TransAction", action);
    GetEnumFriendlyString(positionText, "TransPos", StrToInt(row[4]));
    row[3] = actionText;
    row[4] = positionText;
    // An action with neither a position nor a type has no quantity, price, commission or fees to
    // show. Its total is still signed and formatted below.
    if (TransPosOfAction(action) == TransPosNull && TransTypeOfAction(action) == TransTypeNull) {
      for (size_t cell : {5, 6, 7, 8}) row[cell] = "N/A";
    } else {
      // The quantity not yet grouped.
      const double grouped = grouping ? grouping->GetGroupedQuantity(transId) : 0.0;
      // Of 10 contracts with 4 already grouped, 6 are shown. The rounding removes what binary
      // subtraction leaves behind, as when 0.3 less 0.1 gives 0.19999999999999998. Without a
      // grouping the whole quantity counts as free.
      row[5] = FormatNumber(RoundTo(Number(row[5]) - grouped, 6), true, 6, true);
      for (size_t cell : {6, 7, 8}) row[cell] = FormatAmount(Number(row[cell]), 6, false);
    }
    double total = Number(row[9]);
    ApplyActionSign(total, action, 1);
    row[9] = FormatAmount(total, 6, false);
  }
  return true;
}

bool HTransDAO::GetJournalOutQuantity(const std::string& transId, double& qty) {
  std::string id;
  if (!WholeNumber(transId, id)) return false;
  // The database lock is taken before the store lock, and both are held until the return. Code
  // that needs both should keep this order, since two threads taking them in opposite order could
  // wait for each other.
  HLockGuard database(m_db->GetLock());
  HLockGuard store(StoreLock());
  DBQueryResult rows;
  if (!Select("select round(IFNULL(SUM(grp_qty), 0)/1000000,6) from grp_table where trans_id_open = " + id +
                  " and grp_type =  " + std::to_string(GroupTypeQMManagedJournalOut) + " group by trans_id_open",
              rows, false, false, false))
    return false;
  // Because of the group by, a trade with no such group gives no row at all. Then qty keeps the
  // caller's value and the call still succeeds, so the caller should set a starting value.
  if (rows.size() > 0 && !rows[0].empty()) qty = Number(rows[0][0]);
  return true;
}

// Fills the map with the quantity of each trade of the current client, by trade id. The map is not
// cleared: an id already in it is overwritten and others stay. No duplicate filter applies.
bool HTransDAO::GetClientQuantities(std::map<std::string, double>& qty) {
  DBQueryResult rows;
  // One select with distinct rows: the server gives the rows of a union
  // without their table, and the quantities would come back unconverted.
  if (!Select("select distinct t.trans_id, t.trans_qty from accts_table a, trans_table t LEFT JOIN grp_table g ON "
              "(g.trans_id_open IS NULL or t.trans_id = g.trans_id_open) where t.acct_id = a.acct_id and "
              "a.client_id = " +
                  ClientIdOrNone(),
              rows, false, false, false))
    return false;
  // The id text from the server is the key as it stands, so lookups must use the same plain form
  // of the number.
  for (const HRow& row : rows)
    if (row.size() >= 2) qty[row[0]] = Number(row[1]);
  return true;
}

// True means that the query worked, not that a trade was found. When none matches, first is left
// unchanged, so the caller should give it a value that can be recognised afterwards.
bool HTransDAO::GetFirstTradeDate(const std::string& symbol, const std::string& actionList, HDateTime& first) {
  std::string actions;
  if (!Trim(actionList).empty() && !NumberList(actionList, actions)) return false;
  std::string sql = "select IFNULL(MIN(t.trans_dttrade), 0) from trans_table t, accts_table a where t.sym_name = " +
                    Text(symbol) + " and t.acct_id = a.acct_id and a.client_id = " + ClientIdOrNone();
  if (!actions.empty()) sql += " and t.trans_action IN ( " + actions + " )";
  DBQueryResult rows;
  if (!Select(sql, rows, false, false, false)) return false;
  // IFNULL turns the minimum of no trades into 0, which must be caught here before it is parsed as
  // a date.
  if (rows.size() == 0 || rows[0].empty() || rows[0][0] == "0") return true;
  HDateTime date(ParseSqlDateTime(rows[0][0]));
  // The stored time is in UTC and the caller receives local time. The conversion is made on a
  // separate value, so first is assigned once and complete.
  date.UtcToLocal();
  first = date;
  return true;
}

bool HTransDAO::GetUnderlyingBuys(const std::vector<std::string>& optionSymbols, const std::string& acctSel,
                                  DBQueryResult& out) {
  std::string selector;
  // An empty symbol list would produce "IN ( )", which the server does not accept, so it is
  // refused beforehand.
  if (optionSymbols.empty() || !WholeNumber(acctSel, selector)) return false;
  // The symbol table is joined twice: s2 is the option and s its underlying, whose trades are
  // wanted. Distinct matters because two options on the same underlying would otherwise return
  // each of its buys twice.
  std::string sql = "select distinct t.trans_id, t.trans_dttrade, t.sym_name, s.sym_type, t.trans_action, "
                    "t.trans_qty, t.trans_unitprice, t.trans_total, s.sym_cur_price, s.sym_desc, a.acct_id from "
                    "trans_table t, sym_table s, sym_table s2, accts_table a where t.sym_name = s.sym_name and "
                    "s.sym_name = s2.sym_under and s2.sym_name IN ( " +
                    SqlTextList(optionSymbols) +
                    " ) and t.trans_action IN ( 0, 1, 3 ) and IFNULL(t.lock_id,0) <> 2 and t.acct_id = a.acct_id";
  std::string clause;
  AccountSelector(selector, "a", "t.acct_id", false, clause);
  sql += clause + DupFilter("t.");
  return Select(sql, out, false, false, false);
}

// ---------------------------------------------------------------------------
// Reports and exports

bool HTransDAO::GetSelectedTransactions(const HReportCriteria& criteria, DBQueryResult& out) {
  std::string selector;
  if (!AccountSelector(criteria.m_AccountId, "a", "t.acct_id", true, selector)) return false;
  // The dates of the criteria are OLE dates and are converted before they become literals. Both
  // ends of the range are included, and a trade without a lock id passes the lock test because its
  // null is read as 0.
  std::string sql = "select t.trans_id, t.trans_dttrade, t.sym_name, t.trans_action, t.trans_pos, t.trans_type, "
                    "t.trans_qty, t.trans_commission, t.trans_total from accts_table a, trans_table t, sym_table s "
                    "where t.sym_name = s.sym_name and t.trans_dttrade >= " +
                    UtcLiteral(HDateTime(OleDateToHDateTime(criteria.m_From))) + " and t.trans_dttrade <= " +
                    UtcLiteral(HDateTime(OleDateToHDateTime(criteria.m_To))) +
                    " and t.trans_pos <> 0 and t.trans_type <> 0 and t.trans_action NOT IN (22, 48) and "
                    "IFNULL(t.lock_id,0) <> 2 and a.acct_id = t.acct_id" +
                    selector;
  const int code = criteria.m_Mode;
  // Codes 1 to 9 share the condition of the lot lists; 10 selects type 11, which the default of
  // that shared filter would leave out, so the range must not be extended to cover it. Code 11
  // with an empty symbol, and codes outside 1 to 11, leave the securities unrestricted.
  if (code >= 1 && code <= 9) {
    sql += TradeLotSecurityFilter(code);
  } else if (code == 10) {
    sql += " and s.sym_type = 11";
  } else if (code == 11 && !criteria.m_Symbol.empty()) {
    sql += " and t.sym_name = " + Text(criteria.m_Symbol);
  }
  sql += DupFilter("t.");
  return Select(sql, out, true, false, false);
}

bool HTransDAO::GetStatusSummaryRows(DBQueryResult& out, const std::string& acctSel, const HDateTime& from,
                                     const HDateTime& to) {
  std::string selector;
  if (!AccountSelector(acctSel, "a", "t.acct_id", true, selector)) return false;
  // The type stands before the position here, at cells 2 and 3, the other way round from most
  // lists in this store. The fee and adjustment sums are cells 10 and 11, and the security type
  // closes the row. No order is requested, so readers should not depend on one.
  return Select("select t.trans_id, t.trans_action, t.trans_type, t.trans_pos, t.trans_qty, t.trans_total, "
                "t.trans_note_user, t.trans_unitprice, t.trans_commission, t.sym_name, " +
                    FeeSum("t") + ", " + AdjustmentSum("t") +
                    ", s.sym_type from trans_table t, accts_table a, sym_table s where t.sym_name = s.sym_name and "
                    "t.acct_id = a.acct_id and t.trans_action not IN (" +
                    kReminderActions + ") and t.trans_dttrade >= " + UtcLiteral(from) +
                    " and t.trans_dttrade <= " + UtcLiteral(to) +
                    " and s.sym_type NOT IN (11,14) and t.trans_pos <> 0 and t.trans_type <> 0 and t.trans_action "
                    "NOT IN (" +
                    kEventClosingActions + ")" + selector + DupFilter("t."),
                out, true, true, false);
}

bool HTransDAO::Get1099ReconRows(DBQueryResult& out, const std::string& acctId, const std::string& symTypeList,
                                 const int& view, const HDateTime& from, const HDateTime& to,
                                 const std::string& transId) {
  std::string account, types, id;
  if (!WholeNumber(acctId, account)) return false;
  // Blank text means no restriction for the type list and the trade id, whereas text that cannot
  // be read as numbers fails the call.
  if (!Trim(symTypeList).empty() && !NumberList(symTypeList, types)) return false;
  if (!Trim(transId).empty() && !WholeNumber(transId, id)) return false;
  // The two zeros hold places in the row: cell 6 receives the net amount computed below, and cell
  // 8 stays zero. Removing either would shift the adjustments at 9 and the total at 10, on which
  // the calculation depends.
  std::string sql = "select trans_dttrade, trans_action, trans_qty, t.sym_name, s.sym_desc, trans_unitprice, 0, "
                    "trans_recon, 0, " +
                    AdjustmentSum("t") +
                    ", trans_total, trans_id, s.sym_cusid, trans_note_user from trans_table t, sym_table s where "
                    "t.sym_name = s.sym_name and acct_id = " +
                    account + " and t.trans_action not IN (" + kReminderActions + ") and t.trans_dttrade >= " +
                    UtcLiteral(from) + " and t.trans_dttrade <= " + UtcLiteral(to) +
                    " and s.sym_type NOT IN (11,14) and t.trans_pos <> 0 and t.trans_type <> 0 and t.trans_action "
                    "NOT IN (" +
                    kEventClosingActions + ")";
  if (!types.empty()) sql += " and s.sym_type IN (" + types + " )";
  // The view condition has to follow the type condition's closing bracket and come before the
  // order by, as it begins with " and".
  sql += ReconView(view) + DupFilter("t.");
  if (!id.empty()) sql += " and trans_id = " + id;
  sql += " order by trans_dttrade asc, t.sym_name asc";
  const int first = out.size();
  if (!Select(sql, out, true, true, true)) return false;
  int index = 0;
  for (HRow& row : out) {
    if (index++ < first || row.size() < 11) continue;
    row[0] = DateOnly(row[0]);
    const int action = ActionOf(row[1]);
    const double total = Number(row[10]);
    // The net amount is the total less the adjustments: 1000 with adjustments of 25 gives 975. The
    // subtraction comes before the sign is applied, since both values are still unsigned.
    double net = total - Number(row[9]);
    // The net and the total need variables of their own, because ApplyActionSign changes what it
    // is given.
    double signedTotal = total;
    ApplyActionSign(net, action, 1);
    ApplyActionSign(signedTotal, action, 1);
    row[6] = SixDecimals(net);
    row[10] = SixDecimals(signedTotal);
  }
  return true;
}

bool HTransDAO::GetTransactionsForCsv(DBQueryResult& out, const TransFilter& f) {
  // A missing account is refused, so an export of all accounts has to be asked for with -1.
  if (Trim(f.m_strAccount).empty()) return false;
  std::string account;
  if (!WholeNumber(f.m_strAccount, account)) return false;
  std::string sql = std::string(kCsvColumns) + " and a.trans_dttrade >= " + UtcLiteral(f.m_strFromDate) +
                    " and a.trans_dttrade <= " + UtcLiteral(f.m_strToDate);
  // For -1 the accounts of the current client are exported; another number is compared as an
  // account id.
  sql += account == "-1" ? " and b.client_id = " + ClientIdOrNone() : " and b.acct_id = " + account;
  sql += DupFilter("a.") + " order by a.sym_name";
  const int first = out.size();
  if (!Select(sql, out, true, true, false)) return false;
  // Rows that were in the result before are left alone, as their totals may have been signed by an
  // earlier call.
  SignCsvTotals(out, static_cast<size_t>(first));
  return true;
}

bool HTransDAO::GetTransactionsForExport(const std::string& idList, DBQueryResult& out, bool withDuplicates) {
  std::string ids;
  if (!NumberList(idList, ids)) return false;
  const int first = out.size();
  // The columns are those of GetTransactionsForCsv, so both exports have one layout and share the
  // signing of the total at cell 13. With duplicates wanted, the filter is simply left out.
  if (!Select(std::string(kCsvColumns) + " and a.trans_id IN ( " + ids + " )" +
                  (withDuplicates ? std::string() : DupFilter("a.")) +
                  " order by a.sym_name",
              out, true, true, false))
    return false;
  SignCsvTotals(out, static_cast<size_t>(first));
  return true;
}

// Counts trades whose user note starts with "Unconfirmed"; the word further inside a note does not
// count. A failure gives -1, so it can be told from a count of zero.
int HTransDAO::CountUnconfirmed(const std::string& acctSel) {
  std::string selector;
  if (!AccountSelector(acctSel, "a", "a.acct_id", true, selector)) return -1;
  DBQueryResult rows;
  if (!Select("select t.trans_id from trans_table t, accts_table a where t.acct_id = a.acct_id and "
              "t.trans_note_user like 'Unconfirmed%'" +
                  selector,
              rows, true, true, true))
    return -1;
  return rows.size();
}

bool HTransDAO::GetAccountCashMargin(const std::string& acctId, double& cash, double& margin) {
  std::string account;
  if (!WholeNumber(acctId, account)) return false;
  DBQueryResult rows;
  // The position's margin value is used as a percentage that splits the trade's total: a total of
  // 1000 with 30 adds 300 to the first sum and 700 to the second. A position without a value
  // counts as 0 and goes wholly into the second sum.
  if (!Select("select a.acct_id, @total_cash:=SUM((round(t.trans_total/1000000,6))*(IFNULL(p.pos_margin, "
              "0)/100)), @total_margin:=SUM((t.trans_total/1000000)*(1-IFNULL(p.pos_margin, 0)/100)) from "
              "position_table p, accts_table a, trans_table t where a.acct_id = " +
                  account + " and t.acct_id = a.acct_id and t.trans_id = p.trans_id  and p.pos_type = " +
                  std::to_string(TransTypeLong) + " group by a.acct_id",
              rows, false, false, false))
    return false;
  // Grouping by the account gives one row at most. An account without a matching position gives
  // none, which makes the call fail and leaves cash and margin unchanged.
  if (rows.size() != 1 || rows[0].size() < 3) return false;
  cash = Number(rows[0][1]);
  margin = Number(rows[0][2]);
  return true;
}

bool HTransDAO::GetFundInfo(HFieldRecord& rec, const std::string& transId, bool enumsAsText) {
  std::string id;
  if (!WholeNumber(transId, id)) return false;
  DBQueryResult rows;
  if (!Select("select trans_id, fund_div_pay_type, fund_div_tax, fund_div_tax_over, fund_donor_adj, "
              "fund_fair_mark_val, fund_gift_tax_paid from mutual_fund_table where trans_id = " +
                  id,
              rows, false, enumsAsText, false))
    return false;
  // A trade without fund data is not an error: the call succeeds and the record keeps what it
  // held.
  if (rows.size() == 0) return true;
  const HRow& row = rows[0];
  // The slots of the record follow the select list, from the trade id at 0 to the gift tax at 6,
  // so a new column belongs at its end.
  for (size_t i = 0; i < row.size(); ++i) rec.Set(static_cast<int>(i), row[i]);
  return true;
}

bool HTransDAO::GetPositionTransaction(const std::string& posId, TransRecord& rec, HFieldRecord& position,
                                       bool enumsAsText) {
  std::string id;
  if (!WholeNumber(posId, id)) return false;
  DBQueryResult rows;
  if (!Select("select " + TransColumns("t.") +
                  ", p.pos_id, p.acct_id, p.pos_ocm, p.pos_date, p.pos_type, p.pos_entry_price, p.pos_entry_loss, "
                  "p.pos_curr_stop, p.pos_price_goal, p.pos_points, p.pos_margin, p.pos_risk_change, "
                  "p.pos_goal_change, p.pos_init_stop, pos_note from trans_table t, position_table p where "
                  "t.trans_id = p.trans_id and p.pos_id = " +
                  id,
              rows, false, enumsAsText, false))
    return false;
  // The row holds 29 transaction cells followed by 15 position cells, 44 together. A change in the
  // number of columns that TransColumns gives would move the position part and has to be matched
  // here and in the offset below.
  if (rows.size() == 0 || rows[0].size() < 44) return false;
  const HRow& row = rows[0];
  // Transaction slots and cells share their numbers, which holds because TransColumns comes first
  // in the select list.
  for (int slot = TransColumnId; slot <= TransColumnFx; ++slot) rec.Set(slot, row[static_cast<size_t>(slot)]);
  // The position's fields: pos_id 0, pos_date 1, pos_ocm 2, acct_id 3,
  // pos_type 4, entry price 6, entry loss 7, current stop 8, price goal 9,
  // the transaction 11, points 12, margin 13, risk change 14, goal change 15,
  // initial stop 16, note 17.
  static const int kFields[] = {0, 3, 2, 1, 4, 6, 7, 8, 9, 12, 13, 14, 15, 16, 17};
  // Entry i names the slot for cell 29 + i: cell 30 is the account and goes to slot 3, cell 32 is
  // the date and goes to slot 1. The table must therefore stay in the order of the select list.
  // Slots 5 and 10 are not written and keep their values.
  for (size_t i = 0; i < sizeof kFields / sizeof kFields[0]; ++i) position.Set(kFields[i], row[29 + i]);
  position.Set(11, row[0]);
  return true;
}
