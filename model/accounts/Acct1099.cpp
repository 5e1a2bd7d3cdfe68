/*
 * Turns each request about an account's 1099 figures into one or two statements on
 * acct_1099_table. The setters reduce their argument to a list of column and value pairs and hand
 * it to Write, which looks the row up and then updates or inserts it. The summing getters share
 * Sum and the flag lists share FlaggedGroups. Account ids that arrive as text pass IdText before
 * they become part of a statement, while int ids are converted directly. ImportFromTag depends on
 * the account import having filled the "accts_table" id map first, and it works inside the
 * caller's transaction.
 */
#include "model/accounts/Acct1099.h"

#include "core/EnumTypes.h"
#include "core/HTag.h"
#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"

namespace {

const char* const kTable = "acct_1099_table";
const char* const kSchema = "acct_1099_schema";
// Ends in "where " so that Write can append the condition from WhereOf directly.
const char* const kTotalsSelect = "select buys_total, sales_total from acct_1099_table where ";

// The id is pasted in as it stands, so it must have passed IdText: account 12 and group 3 give
// "acct_id = 12 and sec_type_grp = 3". Write uses the same text for lookup and update, so both
// address the same row.
std::string WhereOf(const std::string& acctId, int group) {
  return "acct_id = " + acctId + " and sec_type_grp = " + std::to_string(group);
}

std::string AmountText(double amount) { return FormatNumber(amount, false, 6, true); }

// Runs a select and reads its rows; false when the statement fails.
bool SelectRows(Database* db, const std::string& sql, bool fmtDate, bool enumText, bool fmtAmount,
                DBQueryResult& rows) {
  return db->Select(sql, rows, fmtDate, enumText, fmtAmount);
}

// The id text checked to be a whole number, without blanks.
bool IdText(const std::string& text, std::string& id) {
  if (!IsSqlInteger(text)) return false;
  id = Trim(text);
  return true;
}

}  // namespace

Acct1099Table::Acct1099Table() : m_db(Database::Instance()) {}

bool Acct1099Table::Write(const std::string& acctId, int group, const char* selectStart, const Values& values,
                          const std::vector<std::string>& newRowZeros) {
  std::string id;
  if (!IdText(acctId, id)) return false;
  const std::string where = WhereOf(id, group);
  // Only the number of rows matters here; the selected columns are not read.
  DBQueryResult rows;
  if (!SelectRows(m_db, selectStart + where, true, true, true, rows)) return false;

  DBData record(kSchema);
  if (rows.size() > 0) {
    // Nothing to change: an update without columns would only fail.
    if (values.empty()) return true;
    for (const auto& [column, value] : values) record.SetField(column, value);
    return m_db->modify(record, kTable, where);
  }
  // The key is needed only for a new row, since an update finds it through the condition. A setter
  // lists as zeros the totals it does not write itself, as SetSalesTotal does with buys_total.
  record.SetField("acct_id", id);
  record.SetField("sec_type_grp", group);
  for (const std::string& column : newRowZeros) record.SetField(column, "0");
  for (const auto& [column, value] : values) record.SetField(column, value);
  return m_db->insert(record, kTable, false);
}

bool Acct1099Table::SetTotal(const int& acctId, const int& group, const int& kind, const double& amount) {
  // Kind 2 fills buys_total and kind 5 fills sales_total. Kind 0 or 7 leaves the list empty, so
  // Write then only makes sure that the row exists.
  Values values;
  if (kind >= Recon1099BuysAll && kind <= Recon1099BuystoCover)
    values.emplace_back("buys_total", AmountText(amount));
  else if (kind >= Recon1099SalesAll && kind <= Recon1099SalesShort)
    values.emplace_back("sales_total", AmountText(amount));
  return Write(std::to_string(acctId), group, "select acct_id, sec_type_grp from acct_1099_table where ", values,
               {});
}

bool Acct1099Table::SetSalesTotal(const std::string& acctId, int group, double amount) {
  return Write(acctId, group, kTotalsSelect, {{"sales_total", AmountText(amount)}}, {"buys_total"});
}

bool Acct1099Table::SetBuysTotal(const std::string& acctId, int group, double amount) {
  return Write(acctId, group, kTotalsSelect, {{"buys_total", AmountText(amount)}}, {"sales_total"});
}

bool Acct1099Table::SetGrossProceeds(const std::string& acctId, int group, bool flag) {
  // A flag can be set before any total is known, so a new row starts with both totals at 0; in an
  // existing row the totals are left alone.
  return Write(acctId, group, kTotalsSelect, {{"is_grs_prcd", flag ? "1" : "0"}}, {"sales_total", "buys_total"});
}

bool Acct1099Table::SetTotalPurchases(const std::string& acctId, int group, bool flag) {
  return Write(acctId, group, kTotalsSelect, {{"is_tot_prch", flag ? "1" : "0"}}, {"sales_total", "buys_total"});
}

bool Acct1099Table::GetTotals(const std::string& acctId, int group, double& sales, double& buys,
                              bool& grossProceeds, bool& totalPurchases) {
  std::string id;
  if (!IdText(acctId, id)) return false;
  DBQueryResult rows;
  if (!SelectRows(m_db,
                  "select buys_total, sales_total, is_grs_prcd, is_tot_prch from acct_1099_table where " +
                      WhereOf(id, group),
                  false, false, true, rows))
    return false;
  // The select lists buys before sales, the reverse of the parameter order. Without a row nothing
  // is assigned, so the caller must set its variables beforehand.
  if (rows.size() > 0 && rows[0].size() >= 4) {
    const HRow& row = rows[0];
    buys = StrToDouble(row[0]);
    sales = StrToDouble(row[1]);
    grossProceeds = StrToInt(row[2]) == 1;
    totalPurchases = StrToInt(row[3]) == 1;
  }
  return true;
}

bool Acct1099Table::Sum(const char* selectStart, const std::string& acctId, const char* flag,
                        bool leaveOutFlagged, double& total) {
  std::string id;
  if (!IdText(acctId, id)) return false;
  std::string sql = std::string(selectStart) + "from acct_1099_table where acct_id = " + id;
  // The flag column enters the statement only when flagged groups are to be left out; otherwise
  // every group of the account counts.
  if (leaveOutFlagged) sql += std::string(" and ") + flag + " = 0";
  DBQueryResult rows;
  if (!SelectRows(m_db, sql, false, false, true, rows)) return false;
  total = rows.size() > 0 && !rows[0].empty() ? StrToDouble(rows[0][0]) : 0.0;
  return true;
}

bool Acct1099Table::SumSalesTotal(const std::string& acctId, bool leaveOutFlagged, double& total) {
  // Stored totals are scaled by 1,000,000, so a stored sum of 2,500,000,000 comes back as 2500.
  // SUM over no rows is NULL, which IFNULL turns into 0.
  return Sum("select IFNULL(SUM(sales_total)/1000000,0) ", acctId, "is_grs_prcd", leaveOutFlagged, total);
}

bool Acct1099Table::SumBuysTotal(const std::string& acctId, bool leaveOutFlagged, double& total) {
  return Sum("select IFNULL(SUM(buys_total)/1000000,0) ", acctId, "is_tot_prch", leaveOutFlagged, total);
}

bool Acct1099Table::FlaggedGroups(DBQueryResult& result, int acctId, const char* flag) {
  // The second flag asks for enum values as text, which makes the group numbers come back as
  // display names.
  return SelectRows(m_db,
                    "select sec_type_grp from acct_1099_table where acct_id = " + std::to_string(acctId) + " and " +
                        flag + " = 1",
                    false, true, false, result);
}

bool Acct1099Table::GetGrossProceedsGroups(DBQueryResult& result, int acctId) {
  return FlaggedGroups(result, acctId, "is_grs_prcd");
}

bool Acct1099Table::GetTotalPurchaseGroups(DBQueryResult& result, int acctId) {
  return FlaggedGroups(result, acctId, "is_tot_prch");
}

bool Acct1099Table::ImportFromTag(HTag* table, ImportIdMap& ids) {
  // Without a map no account was imported, so there is nothing to attach the rows to and that
  // counts as success.
  auto accounts = ids.find("accts_table");
  if (accounts == ids.end()) return true;
  if (!table) return false;
  for (HTag* element : table->GetChildren("element")) {
    if (!element) continue;
    auto mapped = accounts->second.find(StrToInt(element->GetAttribute("acct_id")));
    if (mapped == accounts->second.end()) continue;
    const std::string newId = std::to_string(mapped->second);
    // The element itself is changed, because it is inserted as it stands further down: with 7
    // mapped to 12, its acct_id becomes "12".
    element->SetAttribute("acct_id", newId);

    // The group comes from the file: it enters the statement only as a number.
    const std::string& group = element->GetAttribute("sec_type_grp");
    if (!IsSqlInteger(group)) {
      // This ends the caller's transaction, undoing what it wrote before this table too, so the
      // caller must not go on writing as if it were open.
      m_db->EndTransaction(2);
      return false;
    }
    DBQueryResult rows;
    if (!SelectRows(m_db,
                    "select acct_id from acct_1099_table where acct_id = " + newId +
                        " and sec_type_grp = " + Trim(group),
                    true, true, true, rows))
      return false;
    // This also covers a backup that lists the same account and group twice: the first element is
    // inserted and the second finds that row.
    if (rows.size() > 0) continue;  // the stored row stays as it is
    if (!m_db->insert(element, kTable, false)) {
      m_db->EndTransaction(2);
      return false;
    }
  }
  return true;
}
