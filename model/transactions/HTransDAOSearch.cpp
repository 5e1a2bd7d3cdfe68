// The list side of the transaction store: the transactions screen's search
// by view, the rows linked through corporate actions and the positions
// screen's list with its running positions.
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HTable.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HEnum.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/DisplayPrecision.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/HOptionEventProcessor.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/RunningPosition.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "model/transactions/TransStoreSql.h"

using namespace transsql;

namespace {

// Transfers, option closings by exercise, assignment and expiry with their
// automatic forms, the reminders and "Cash Returned".
const char* const kL23 = "21,22,14,15,16,17,18,19,13,20,53,54,55,56,47,48,44,42,41,43,46,45,23";
// These codes are those of kL23 without 23. Views 2, 5, 6 and 10 use kL23 and leave action 23 out;
// views 7, 8 and 9 keep it.
const char* const kL22 = "21,22,14,15,16,17,18,19,13,20,53,54,55,56,47,48,44,42,41,43,46,45";
// The same codes as kL22 with 13 placed earlier; the order makes no difference to NOT IN.
const char* const kL22b = "21,22,13,14,15,16,17,18,19,20,53,54,55,56,47,48,44,42,41,43,46,45";

// The columns of a search field, by its display text.
struct SearchField {
  const char* text;
  // Goes into the SQL text as it stands, so it must carry the alias that AppendTransactionColumns
  // gives the table: a for transactions, c for symbols.
  const char* column;
};
const SearchField kSearchFields[] = {
    {"Note", "a.trans_note_user"},
    {"Description", "c.sym_desc"},
    {"Broker's Trans ID", "a.trans_note_id"},
    {"CUSIP", "c.sym_cusid"},
};

// The LIKE pattern of a search text as a literal: the stored form, with a
// backslash doubled so that it finds itself rather than escaping the next
// character; "%" and "_" stay wildcards.
std::string LikeLiteral(const std::string& text) {
  // Doubling comes before SqlText because LIKE reads its pattern after the literal itself has been
  // read: a typed a\b has to reach LIKE as a\\b.
  std::string doubled;
  doubled.reserve(text.size());
  for (char ch : text) {
    doubled += ch;
    if (ch == '\\') doubled += '\\';
  }
  return SqlText(doubled);
}

// Builds a "contains" search by putting "%" on whichever end lacks it: "div" and "div%" both
// become "%div%". A field text that matches no entry of kSearchFields adds no condition, so the
// view then shows every row the other conditions allow.
std::string SearchFieldCondition(const TransFilter& filter) {
  const char* column = nullptr;
  for (const SearchField& field : kSearchFields)
    if (filter.m_strSearchField == field.text) column = field.column;
  if (!column) return "";
  std::string text = filter.m_strSearchText;
  if (!text.empty()) {
    if (text.front() != '%') text = "%" + text;
    if (text.back() != '%') text += "%";
    // A lone "%" asks for everything. Dropping the condition also keeps rows whose column is NULL,
    // which LIKE '%' would leave out.
    if (text == "%") return "";
  }
  const std::string col = column;
  // An empty search text finds the rows where the field was never filled in, whether stored as an
  // empty string or as NULL.
  if (text.empty()) return " and (" + col + " like '' or " + col + " IS NULL)";
  return " and " + col + " like " + LikeLiteral(text);
}

// Like the other condition builders, this returns either an empty string or text starting with "
// and ", so the caller can append it straight after the where clause. An unlisted filter number,
// or 11 without a symbol, does not restrict the rows.
std::string SecurityCondition(const TransFilter& filter) {
  switch (filter.m_nSecurityFilter) {
    case 1: return " and c.sym_type = 0";
    case 2: return " and c.sym_type IN (1,2)";
    case 3: return " and c.sym_type IN (3,4)";
    case 4: return " and c.sym_type = 5";
    case 5: return " and c.sym_type = 6";
    case 6: return " and c.sym_type = 7";
    case 7: return " and c.sym_type = 8";
    case 8: return " and c.sym_type = 9";
    case 9: return " and c.sym_type = 10";
    case 10: return " and c.sym_type = 11";
    case 11:
      if (!filter.m_strSymbol.empty()) return " and a.sym_name IN (" + SqlText(filter.m_strSymbol) + ")";
      return "";
    default: return "";
  }
}

// Maps the view number to its condition on action, position, type and symbol. A number without a
// case, 3 among them, adds nothing here, though SearchTransactions may still order its rows.
std::string ViewCondition(const TransFilter& filter) {
  const std::string l23 = kL23, l22 = kL22, l22b = kL22b;
  switch (filter.m_nViewType) {
    case 1: return " and a.trans_type <> 0 and a.trans_pos <> 0 and c.sym_type <> 11";
    case 2:
      return " and a.trans_type <> 0 and a.trans_pos <> 0 and a.trans_action NOT IN (" + l23 +
             ") and c.sym_type <> 11";
    case 4: return SearchFieldCondition(filter);
    case 5:
      // Views 5 to 10 form two families. View 5 takes position and type pairs 1/1 and 2/2, which
      // views 6 and 7 show separately. View 8 takes the crossed pairs, split into view 10 (1/2)
      // and view 9 (2/1); type 3 at position 2 appears in view 8 alone of these.
      return " and ((a.trans_pos = 1 and a.trans_type = 1) or (a.trans_pos = 2 and a.trans_type = 2)) and "
             "a.trans_action NOT IN (" + l23 + ")";
    case 6: return " and a.trans_type = 1 and a.trans_pos = 1 and a.trans_action NOT IN (" + l23 + ")";
    case 7: return " and a.trans_type = 2 and a.trans_pos = 2 and a.trans_action NOT IN (" + l22b + ")";
    case 8:
      return " and ((a.trans_pos = 1 and a.trans_type = 2) or (a.trans_pos = 2 and a.trans_type IN ( 1, 3 ))) and "
             "a.trans_action NOT IN (" + l22 + ")";
    case 9: return " and a.trans_type = 1 and a.trans_pos = 2 and a.trans_action NOT IN (" + l22 + ")";
    case 10: return " and a.trans_type = 2 and a.trans_pos = 1 and a.trans_action NOT IN (" + l23 + ")";
    case 11: return " and a.trans_action IN (13,53,14,54)";
    case 12: return " and a.trans_action IN (15,55,16,56)";
    case 13: return " and a.trans_action IN (18,17,19,20)";
    case 14:
      // The clock's UTC time as it is: stored expiries are UTC.
      return " and a.trans_action IN (5, 7, 9, 11)  and c.sym_under IS NOT NULL and c.sym_type <> 14 and "
             "a.trans_dttrade < c.sym_exp_date and c.sym_exp_date  <= " +
             SqlText(DateTimeToSql(HDateTime::NowUtc().GetValue()));
    case 15: return " and c.sym_type = 11";
    case 16: return " and a.trans_action IN (1)";
    case 17: return " and a.trans_action IN (28, 25, 26, 27, 24 )";
    case 18: return " and a.trans_action IN (28, 38 )";
    case 19: return " and (c.sym_type = 7 and a.trans_action IN (29, 30, 31, 32, 33 ))";
    case 20: return " and (a.trans_jrnl_in = 1  or a.trans_action = 21)";
    case 21: return " and a.trans_action IN ( 22, 48)";
    // There is no leading "%", so only notes that begin with this word match.
    case 22: return " and a.trans_note_user like 'Unconfirmed%'";
    case 23: return " and a.trans_action IN (41, 42, 43, 44, 45, 46, 48,47)";
    default: return "";
  }
}

// The account condition of the filter: the three selectors for the current
// client, or one account that belongs to it. False for anything else.
bool AccountCondition(Database* db, const std::string& selector, std::string& clause) {
  // The number is joined into SQL unquoted, so anything SqlWholeNumber rejects ends the search
  // here.
  std::string number;
  if (!SqlWholeNumber(selector, number)) return false;
  const std::string client = ClientId();
  if (IsSpecialSelector(number)) {
    if (client.empty()) {
      // Without a client the selector is compared as a plain account id, so the search does not
      // widen to the accounts of all clients.
      clause = " and b.acct_id = " + number;
    } else if (number == "-1") {
      clause = " and b.client_id = " + client;
    } else {
      // Selector -2 picks accounts with acct_tax 1, the remaining selector those with 0; -1 above
      // takes both.
      clause = std::string(" and b.acct_tax = ") + (number == "-2" ? "1" : "0") + " and b.client_id = " + client;
    }
    return true;
  }
  if (client.empty()) return false;
  DBQueryResult owned;
  // A plain account number must be found under the current client. A failed query and an empty
  // answer are treated alike: the caller gets false and runs no search.
  if (!db->Select("select acct_id from accts_table where acct_id = " + number + " and client_id = " + client, owned,
                  false, false, false) ||
      owned.size() == 0)
    return false;
  clause = " and b.acct_id = " + number;
  return true;
}

std::string Formatted(const std::string& cell, int decimals) {
  return FormatNumber(StrToDouble(cell), false, decimals, true);
}

}  // namespace

// The order of these columns is a contract: FormatTransactionRows and MakePositionRow read cells
// by index, for example 3 for the action, 9 for the total and 19 for the type. A new column
// belongs at the end. The text stops inside the where clause, so callers append " and ..."
// conditions and then any ordering.
void HTransDAO::AppendTransactionColumns(std::ostringstream& sql) {
  sql << "select a.trans_id, a.trans_dttrade, a.sym_name, a.trans_action, a.trans_pos, a.trans_qty, "
         "a.trans_unitprice, a.trans_commission, "
      << FeeSum("a")
      << ", a.trans_total, b.acct_name, a.trans_trade_num, a.trans_lot_num, a.trans_jrnl_in, a.trans_baseadj, "
         "c.cur_name, c.sym_cur_conv_rate, a.trans_fx, a.trans_dtjrnl, a.trans_type, trans_note_id "
         "from accts_table b, sym_table c, trans_table a"
      << " where a.sym_name = c.sym_name and a.acct_id = b.acct_id ";
  if (!g_bShowDuplicates) sql << " and a.trans_dup <> 1 ";
}

// Returns false when there is no database, the account is refused or the query fails, and leaves
// out untouched in those cases. A search that finds nothing is a success with an empty result.
bool HTransDAO::SearchTransactions(DBQueryResult& out, const TransFilter& filter, bool screenPrecision) {
  if (!m_db) return false;
  std::string account;
  if (!AccountCondition(m_db, filter.m_strAccount, account)) return false;
  std::ostringstream sql;
  AppendTransactionColumns(sql);
  // The filter's dates are local and are converted before the comparison; both ends of the range
  // are included.
  sql << " and a.trans_dttrade >= " << SqlText(SqlLocalToUtc(filter.m_strFromDate))
      << " and a.trans_dttrade <= " << SqlText(SqlLocalToUtc(filter.m_strToDate));
  sql << account << SecurityCondition(filter);
  const int view = filter.m_nViewType;
  // IFNULL keeps rows without a lock: NULL <> value is not true in SQL, so a bare comparison would
  // drop them.
  if (view == 2) sql << " and IFNULL(a.lock_id,0) <> " << TransLockStatusCA;
  sql << ViewCondition(filter);
  // Views 2 and 22 sort by trade date within a symbol, views 1 and 3 by journal date. Security
  // filter 11 is the single symbol search, so the symbol is left out of its sort. Other views come
  // in whatever order the database returns.
  if (view == 2 || view == 22) {
    sql << " order by a.sym_name, a.trans_dttrade, a.trans_dtjrnl";
  } else if (view == 1 || view == 3) {
    sql << (filter.m_nSecurityFilter == 11 ? " order by a.trans_dtjrnl, a.trans_id"
                                           : " order by a.sym_name, a.trans_dtjrnl, a.trans_id");
  }
  DBQueryResult rows;
  if (!Select(sql.str(), rows, true, false, true)) return false;
  FormatTransactionRows(rows, filter, screenPrecision);
  out = rows;
  return true;
}

// Rewrites the cells in place from stored values to display text. It must run once per result: a
// second pass would read the names and "N/A" it wrote as numbers.
void HTransDAO::FormatTransactionRows(DBQueryResult& rows, const TransFilter& filter, bool screenPrecision) {
  const int decimals = screenPrecision ? g_nScreensPrecision : 6;
  // Quantities and prices keep the decimals they have, up to the rounding
  // precision; only amounts are cut to the screen precision.
  const int quantities = screenPrecision ? QuantityDecimals() : 6;
  const HEnum* actions = HEnum::GetEnum("TransAction");
  const HEnum* positions = HEnum::GetEnum("TransPos");
  HSymbolCache* symbols = HSymbolCache::Instance();
  std::string lastSymbol;
  int symType = SecurityTypeUndefined;
  bool first = true;
  for (HRow& row : rows) {
    if (row.size() < 21) continue;
    // The symbol type is looked up again only when the symbol changes, which saves most lookups in
    // lists sorted by symbol. The flag covers a first row with an empty symbol, which would
    // otherwise equal the initial lastSymbol.
    if (first || row[2] != lastSymbol) {
      symType = symbols ? symbols->GetSymbolType(row[2]) : SecurityTypeUndefined;
      lastSymbol = row[2];
      first = false;
    }
    // The codes are taken out before the next lines overwrite their cells with names; the tests
    // and the sign of the total below depend on the numbers.
    const int action = StrToInt(row[3]);
    const int pos = StrToInt(row[4]);
    const int type = StrToInt(row[19]);
    row[3] = actions ? actions->GetFriendlyString(action) : row[3];
    row[4] = positions ? positions->GetFriendlyString(pos) : row[4];
    bool naCases = true;
    // With neither position nor type, the quantity, price, commission and fees mean nothing for
    // the row.
    if (pos == 0 && type == 0) {
      for (int cell = 5; cell <= 8; ++cell) row[cell] = "N/A";
    } else if (action == TransActionJournalOut || action == TransActionJournalOutRemind) {
      // A journal out still moves a quantity, so that cell stays; price, commission, fees and base
      // adjustment do not apply.
      row[5] = Formatted(row[5], quantities);
      for (int cell : {6, 7, 8, 14}) row[cell] = "N/A";
    } else {
      for (int cell = 5; cell <= 6; ++cell) row[cell] = Formatted(row[cell], quantities);
      for (int cell = 7; cell <= 8; ++cell) row[cell] = Formatted(row[cell], decimals);
      naCases = false;
    }
    // Cash rows that took one of the two "N/A" branches lose their currency name and exchange rate
    // as well.
    if (naCases && symType == SecurityTypeCash) {
      row[15] = "N/A";
      row[17] = "N/A";
    }
    // The sign is applied to the number before it becomes text, so later readers of the cell, such
    // as ComputeRunningPositions, sum signed totals.
    double total = StrToDouble(row[9]);
    ApplyActionSign(total, action, type);
    row[9] = FormatNumber(total, false, decimals, true);
  }
  // Runs last, so the processor receives rows that already hold names and formatted amounts.
  // Moving it above the loop would hand it raw codes.
  if (filter.m_nViewType == TransViewTypeUnexpiredOldOptionsContract) {
    HOptionEventProcessor processor;
    processor.RemoveGroupedOptionRows(rows);
  }
}

bool HTransDAO::GetCorporateActionLinked(DBQueryResult& out, const TransFilter& filter, const std::string& excludeIds,
                                         bool screenPrecision) {
  std::string list;
  // An empty list is refused because "IN ()" is not valid SQL.
  if (!m_db || !NumberList(excludeIds, list) || Trim(list).empty()) return false;
  std::ostringstream sql;
  AppendTransactionColumns(sql);
  sql << " and a.trans_id NOT IN (" << list << ")";
  // Follows a link from its original transaction to the closing one; fromClose goes the other way.
  // With a ca_trans_table row of orig 10 and close 25, the list "10" yields 25 here, and the list
  // "25" yields 10 there. The where clause drops the unmatched rows a RIGHT JOIN would add.
  const std::string fromOrigin = "select t.trans_id from trans_table t RIGHT JOIN ca_trans_table c ON "
                                 "(c.orig_trans_id IN (" + list + ")) where t.trans_id = c.close_trans_id";
  const std::string fromClose = "select t.trans_id from trans_table t RIGHT JOIN ca_trans_table c ON "
                                "(c.close_trans_id IN (" + list + ")) where t.trans_id = c.orig_trans_id";
  // Views 5 and 8 combine both sides and so follow links in both directions; the one-sided views
  // follow just one.
  switch (filter.m_nViewType) {
    case 5:
    case 8: sql << " and a.trans_id IN (" << fromClose << " union " << fromOrigin << ")"; break;
    case 6:
    case 10: sql << " and a.trans_id IN (" << fromOrigin << ")"; break;
    case 7:
    case 9: sql << " and a.trans_id IN (" << fromClose << ")"; break;
    default: break;
  }
  DBQueryResult rows;
  if (!Select(sql.str(), rows, true, false, true)) return false;
  FormatTransactionRows(rows, filter, screenPrecision);
  out = rows;
  return true;
}

// Appends to rows without clearing them, while the numbering in cell 1 starts at 1 on each call.
// Cell 7 holds the plain quantity until ComputeRunningPositions is run on the list.
bool HTransDAO::GetPositionList(HTable& rows, TransFilter filter) {
  DBQueryResult result;
  if (!SearchTransactions(result, filter, true)) return false;
  int number = 0;
  for (const HRow& source : result) {
    HRow target(14);
    MakePositionRow(source, target);
    // Set after MakePositionRow, which blanks the whole target first.
    target[1] = std::to_string(++number);
    rows.push_back(std::move(target));
  }
  return true;
}

void HTransDAO::MakePositionRow(const std::vector<std::string>& source, std::vector<std::string>& target) {
  target.assign(14, std::string());
  // A source that is too short still gives a row of 14 empty cells, so readers can index it.
  if (source.size() < 11) return;
  target[0] = source[0];
  target[2] = source[1];
  target[3] = source[2];
  target[4] = source[3];
  target[5] = source[4];
  target[6] = source[5];
  // The quantity is stored twice: ComputeRunningPositions replaces cell 7 with the running
  // position, and cell 6 keeps the transaction's own quantity.
  target[7] = source[5];
  target[8] = source[6];
  target[9] = source[7];
  target[10] = source[8];
  target[11] = source[9];
  target[12] = source[10];
  target[13] = source[0];
}

// Keeps one running quantity per symbol, but a single set of totals for the whole list. Long
// trades of +100, +50 and -30 show 100, 150 and 120, with 150 bought, 30 sold and a quantity sum
// of 180. Run it on fresh rows only: it reads quantities from cell 7 and overwrites them with
// positions.
void HTransDAO::ComputeRunningPositions(HTable& rows, PositionTotals& totals, int decimals) {
  totals = PositionTotals();
  std::map<std::string, double> positions;
  // Trade time order, equal times in list order; the rows keep their places.
  std::vector<std::size_t> order(rows.size());
  std::vector<PackedTime> times(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    order[i] = i;
    times[i] = rows[i].size() > 2 ? HDateTime(Trim(rows[i][2])).GetValue() : 0;
  }
  // Sorts indexes rather than rows, so the screen order is kept. The stable sort matters because
  // trades at the same time would otherwise accumulate in an arbitrary order.
  std::stable_sort(order.begin(), order.end(), [&times](std::size_t a, std::size_t b) { return times[a] < times[b]; });
  const HEnum* actions = HEnum::GetEnum("TransAction");
  const HEnum* posEnum = HEnum::GetEnum("TransPos");
  for (std::size_t index : order) {
    HRow& row = rows[index];
    if (row.size() < 14) continue;
    const std::string& symbol = row[3];
    // Cells 4 and 5 hold friendly names by now, so they are turned back into codes. A negative
    // action marks the row as a starting balance.
    const int action = actions ? actions->GetByFriendlyString(row[4]) : -1;
    const int pos = posEnum ? posEnum->GetByFriendlyString(row[5]) : -1;
    const double qty = StrToDouble(row[7]);
    double& running = positions[symbol];
    if (action < 0) {
      // A starting balance.
      running = qty;
      totals.m_Bought = qty;
      totals.m_Sold = 0;
      totals.m_SumQuantity += StrToDouble(row[6]);
    } else {
      int type = TransTypeOfAction(action);
      // An action that fits both sides is settled by the transaction itself; if it is not short,
      // it stays TransTypeBoth and is counted like a long one below.
      if (type == TransTypeBoth) type = PositionSideOf(action, row[0]) == TransTypeShort ? TransTypeShort : type;
      // A short position runs below zero: opening 100 short gives -100 and counts as sold, and
      // closing 40 of it gives -60 and counts as bought. On the long side it is the close that
      // lowers.
      const bool lowers = (type != TransTypeShort && pos == TransPosClose) || (type == TransTypeShort && pos != TransPosClose);
      if (lowers) {
        running -= qty;
        totals.m_Sold += qty;
      } else {
        running += qty;
        totals.m_Bought += qty;
      }
      totals.m_SumQuantity += qty;
    }
    totals.m_SumCommission += StrToDouble(row[9]);
    totals.m_SumFees += StrToDouble(row[10]);
    totals.m_SumTotal += StrToDouble(row[11]);
    row[7] = FormatNumber(running, true, decimals, true);
    // Overwritten by each row, so it ends as the position after the latest trade, for that trade's
    // symbol.
    totals.m_strPosition = row[7];
  }
}
