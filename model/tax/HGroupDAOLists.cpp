// The group store's lists for the screens: the manual lots screen's
// candidate trades, the trade lots with their ungrouped quantity, and the
// fixed pair type that the manual lots screen answers.
#include <cstdio>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/DisplayPrecision.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/FixedGroupTypeSource.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "model/transactions/TransStoreSql.h"
#include "screens/PageRegistry.h"

using transsql::AccountSelector;
using transsql::ActionOf;
using transsql::DupFilter;
using transsql::Number;
using transsql::UtcLiteral;

namespace {

// The columns both candidate lists end with: fees with commission, the
// adjustments, and a constant 1.
const char* const kCandidateTail =
    "round((IFNULL(t.trans_sec_fee,0)+IFNULL(t.trans_misc_fee,0)+IFNULL(t.trans_fed_tax,0)+IFNULL(t.trans_commission,"
    "0))/1000000,6), round((IFNULL(t.trans_baseadj,0) + IFNULL(t.trans_exassadj,0))/1000000,6), 1 "
    "from trans_table t, accts_table a, sym_table s where t.acct_id = a.acct_id and t.sym_name = s.sym_name";

// The conditions after the date range: positions, no reminders, no cash,
// the symbols, the accounts and the duplicates. False when the account
// selector is not a number.
bool CandidateConditions(const char* positions, const std::set<std::string>& symbols, const TransFilter& filter,
                         std::string& sql) {
  // The account condition is built in its own string, so a refused selector returns before
  // anything is appended and sql stays as the caller passed it.
  std::string accounts;
  if (!AccountSelector(filter.m_strAccount, "a", "t.acct_id", true, accounts)) return false;
  // Every piece appended here starts with "and", so sql must already hold a where clause, as
  // kCandidateTail does. The positions go in as they stand and must be a plain list such as "3,
  // 2".
  sql += std::string(" and t.trans_pos IN (") + positions +
         ") and t.trans_action not IN (42, 44, 41, 43, 46, 45, 47, 48, 40) and s.sym_type <> 11";
  // An empty set puts no limit on the symbols; it does not mean that none match.
  if (!symbols.empty())
    sql += " and t.sym_name IN (" + SqlTextList(std::vector<std::string>(symbols.begin(), symbols.end())) + ")";
  sql += accounts + DupFilter("t.");
  return true;
}

// Quantities and prices keep their decimals up to the rounding precision.
std::string Quantity(const std::string& text) { return QuantityText(Number(text)); }
std::string Price(const std::string& text) { return PriceText(Number(text)); }
// Amounts follow the screens' precision setting, while quantities and prices go through formatters
// of their own.
std::string Amount(const std::string& text) { return FormatAmount(Number(text), g_nScreensPrecision, false); }

// Turns a packed time held as text into month/day/year with leading zeros: month 3, day 7 of 2024
// gives 03/07/2024.
std::string DayText(const std::string& packed) {
  HDateTime date(static_cast<PackedTime>(StrToInt64(packed)));
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.GetMonth(), date.GetDay(), date.GetYear());
  return text;
}

}  // namespace

// Appends the closing candidates to out. Of the filter, the date range is not applied here, and
// the trade date in cell 1 stays packed, unlike in GetOpenCandidates.
bool HGroupDAO::GetCloseCandidates(DBQueryResult& out, const std::set<std::string>& symbols,
                                   const TransFilter& filter) {
  std::string sql =
      std::string("select t.trans_id, t.trans_dttrade, t.sym_name, t.trans_qty, t.trans_unitprice, t.trans_total, "
                  "a.acct_name, t.trans_pos, t.acct_id, t.trans_action, ") +
      kCandidateTail;
  if (!CandidateConditions("3, 2", symbols, filter, sql)) return false;
  // Rows that out held on entry were formatted by whoever put them there and must not be converted
  // again. With 2 rows already present, index 0 and 1 are passed over and formatting starts at
  // index 2.
  const size_t first = out.size();
  if (!m_db->Select(sql, out, true, false, false)) return false;
  size_t index = 0;
  for (HRow& row : out) {
    // The increment stands first in the test so that it runs for skipped rows too. The size check
    // covers cells 3 to 5, which are rewritten below.
    if (index++ < first || row.size() < 6) continue;
    row[3] = Quantity(row[3]);
    row[4] = Price(row[4]);
    row[5] = Amount(row[5]);
  }
  return true;
}

// Appends the opening candidates traded within the filter's dates, both ends included. Each full
// row ends up with two cells more than the statement selects.
bool HGroupDAO::GetOpenCandidates(DBQueryResult& out, const std::set<std::string>& symbols,
                                  const TransFilter& filter) {
  std::string sql =
      std::string("select t.trans_id, t.trans_dttrade, t.sym_name, t.trans_qty, t.trans_unitprice, t.trans_total, "
                  "a.acct_name, t.trans_pos, t.trans_action, s.sym_type, t.acct_id, t.trans_dttrade, a.acct_mtom, "
                  "t.trans_type, ") +
      kCandidateTail + " and t.trans_dttrade >= " + UtcLiteral(filter.m_strFromDate) +
      " and t.trans_dttrade <= " + UtcLiteral(filter.m_strToDate) + " ";
  if (!CandidateConditions("3, 1", symbols, filter, sql)) return false;
  const size_t first = out.size();
  if (!m_db->Select(sql, out, false, false, false)) return false;
  size_t index = 0;
  for (HRow& row : out) {
    if (index++ < first || row.size() < 6) continue;
    // Only cell 1 becomes readable text. The statement selects the trade date a second time, and
    // that copy, cell 11, keeps the packed value.
    row[1] = DayText(row[1]);
    row[3] = Quantity(row[3]);
    row[4] = Price(row[4]);
    row[5] = Amount(row[5]);
    // The statement yields cells 0 to 16, so the quantity and price copies become cells 17 and 18.
    // They are taken after the conversions above and therefore hold the formatted text.
    row.push_back(row[3]);
    row.push_back(row[4]);
  }
  return true;
}

bool HGroupDAO::GetFixedGroupType(const std::string& transId, int& groupType) {
  // The cast gives null both when no page is registered under the id and when the page does not
  // implement the interface. The result is then false and groupType keeps its value.
  auto* page = dynamic_cast<HFixedGroupTypeSource*>(FindPageHandler(kManualLotsPageId));
  return page && page->GetFixedGroupType(transId, groupType);
}

// Appends one row for each trade that still has quantity outside the groups and sums those rows
// into the four totals. Returns 0 on success, even with no rows, and -1 without a current grouping
// or when the trades cannot be read.
int HGroupDAO::CollectTradeLots(DBQueryResult& out, const TransFilter& filter, double& quantity,
                                double& commission, double& fees, double& amount) {
  HGroupManager* manager = GetGroupManager();
  const HTaxGroup* current = manager ? manager->GetGroups() : nullptr;
  if (!current) return -1;
  // The totals are cleared only once a grouping is found: without one they keep the caller's
  // values, while a failed read leaves them at zero.
  quantity = commission = fees = amount = 0.0;
  DBQueryResult trades;
  HTransDAO store;
  if (!store.GetTradeLots(trades, filter, false)) return -1;
  HSymbolCache* symbols = HSymbolCache::Instance();
  // The amounts' decimals as FormatAmount shows them (6 while unset): the
  // totals add the amounts as shown.
  const int p = g_nScreensPrecision >= 0 && g_nScreensPrecision <= 6 ? g_nScreensPrecision : 6;
  const int q = QuantityDecimals();

  for (const HRow& row : trades) {
    if (row.size() < 13) continue;
    const std::string& transId = row[0];
    const double whole = Number(row[5]);
    double rowCommission = Number(row[7]);
    double rowFees = Number(row[8]);
    double rowAdjustments = Number(row[9]);
    const double grouped = current->GetGroupedQuantity(transId);

    const int action = ActionOf(row[3]);
    const double price = Number(row[6]);
    const double multiplier = symbols ? symbols->GetMultiplier(row[2]) : 1.0;
    // Worked out from the full commission, fees and adjustments, so it has to come before these
    // are scaled down to the ungrouped share.
    const double wholeAmount =
        CalcTransAmount(action, whole, price, rowFees + rowCommission, rowAdjustments, multiplier);
    double available = whole;
    std::string quantityText;
    if (grouped <= 0.0) {
      quantityText = QuantityText(whole);
    } else {
      // Rounding to 6 decimals keeps floating point residue from showing as a lot: 100 less
      // 99.9999999 rounds to 0 and the trade counts as fully grouped.
      if (RoundTo(whole - grouped, 6) <= 0.0) continue;
      // With 100 traded and 40 grouped, 60 is available and the share is 0.6, so a commission of
      // 10 becomes 6. The text shows both the rest and the whole.
      available = whole - RoundTo(grouped, q);
      quantityText = QuantityText(available) + " (of " + QuantityText(whole) + ")";
      const double share = whole != 0.0 ? available / whole : 0.0;
      rowCommission *= share;
      rowFees *= share;
      rowAdjustments *= share;
    }
    // A rest can pass the 6 decimal test and still vanish at the displayed precision: with 2
    // decimals, 10 traded and 9.997 grouped leaves 10 - 10.00 = 0. Trades with a zero or negative
    // quantity drop out here too.
    if (RoundTo(available, q) <= 0.0) continue;

    // The lot is the trade's last part: what the groups leave of its
    // stored total.
    double lotAmount = TradePartAmount(
        action, Number(row[10]), wholeAmount, whole, whole - available, whole,
        CalcTransAmount(action, available, price, rowFees + rowCommission, rowAdjustments, multiplier));
    // The sign is applied before the row is built, so the shown amount and the total both carry
    // it.
    ApplyActionSign(lotAmount, action, 1);

    out.addData({transId, "", row[1], row[2], row[3], row[4], quantityText, PriceText(price),
                 FormatAmount(rowCommission, p, false), FormatAmount(rowFees, p, false),
                 FormatAmount(lotAmount, p, false), row[11], transId});
    // Each value is rounded before it is added: two commissions of 1.004 at 2 decimals total 2.00,
    // matching the rows, where the raw sum would show 2.01.
    quantity += RoundTo(available, q);
    commission += RoundTo(rowCommission, p);
    fees += RoundTo(rowFees, p);
    amount += RoundTo(lotAmount, p);
  }
  return 0;
}

int HGroupDAO::GroupTotalsFor(DBQueryResult& out, TransFilter filter, double& quantity, double& commission,
                              double& fees, double& amount) {
  return CollectTradeLots(out, filter, quantity, commission, fees, amount);
}
