/*
 * Builds the pieces of SQL that transaction statements are put together from: id lists, account
 * and duplicate filters, amount expressions and the column list, with the conversions for their
 * values. The filters begin with " and ", so they must follow an existing condition. Aliases and
 * prefixes are pasted in as given. Amounts and quantities are stored in millionths, which is why
 * the sums divide by 1000000. The client comes from the session and the duplicate filters follow
 * g_bShowDuplicates, so the same call can give different text later.
 */
#include "model/transactions/TransStoreSql.h"

#include <cstdio>

#include "core/HCriticalSection.h"
#include "core/TextConv.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"

namespace transsql {

const char* const kReminderActions = "42, 44, 41, 43, 46, 45, 47, 48, 40";
const char* const kEventClosingActions = "22,13,14,15,16,17,18,19,20";

HCriticalSection& StoreLock() {
  // Built on the first call; each caller gets this same lock.
  static HCriticalSection lock;
  return lock;
}

bool NumberList(const std::string& text, std::string& list) {
  std::vector<std::string> items;
  SplitList(text, items);
  std::string joined;
  for (const std::string& item : items) {
    std::string number;
    // One item that is no whole number rejects the whole list, and list is left as it was.
    if (!WholeNumber(item, number)) return false;
    if (!joined.empty()) joined += ",";
    joined += number;
  }
  // An empty list is refused because "in ()" would not be a valid condition.
  if (joined.empty()) return false;
  list = joined;
  return true;
}

std::vector<std::string> IdParts(const std::string& list) {
  std::vector<std::string> parts;
  size_t start = 0, inPart = 0;
  // The loop runs one step past the end so that the end closes the last part like a comma. With a
  // limit of 2, "5,6,7" gives "5,6" and "7".
  for (size_t at = 0; at <= list.size(); ++at) {
    if (at < list.size() && list[at] != ',') continue;
    if (++inPart == kIdsPerStatement || at == list.size()) {
      // Skips an empty last part, as for an empty list or a comma at the very end.
      if (at > start) parts.push_back(list.substr(start, at - start));
      start = at + 1;
      inPart = 0;
    }
  }
  return parts;
}

std::string ClientId() {
  const std::string& id = HSession::Instance()->GetClientId();
  std::string number;
  return WholeNumber(id, number) ? number : std::string();
}

std::string ClientIdOrNone() {
  std::string id = ClientId();
  // Keeps the statement well formed; an empty id would leave a comparison without its right side.
  return id.empty() ? "-1" : id;
}

bool IsSpecialSelector(const std::string& number) { return number == "-1" || number == "-2" || number == "-3"; }

bool AccountSelector(const std::string& selector, const std::string& accounts, const std::string& oneAccount,
                     bool clientSet, std::string& clause) {
  std::string number;
  if (!WholeNumber(selector, number)) return false;
  const std::string client = ClientId();
  // With clientSet and no client, a special selector falls through and is compared as an account
  // id. Without clientSet it still filters by client, with -1 in place of the id.
  if (IsSpecialSelector(number) && (!clientSet || !client.empty())) {
    const std::string id = client.empty() ? "-1" : client;
    if (number == "-1") {
      clause = " and " + accounts + ".client_id = " + id;
    } else {
      // For "-2", alias a and client 12 this gives " and a.acct_tax = 1 and a.client_id = 12".
      clause = " and " + accounts + ".acct_tax = " + (number == "-2" ? "1" : "0") + " and " + accounts +
               ".client_id = " + id;
    }
    return true;
  }
  clause = " and " + oneAccount + " = " + number;
  return true;
}

std::string DupFilter(const std::string& alias) {
  // The alias must bring its own dot, as in "t.", unlike the sums below, which add it.
  return g_bShowDuplicates ? std::string() : " and " + alias + "trans_dup <> 1 ";
}

std::string Dup0Filter() { return g_bShowDuplicates ? " and t.trans_dup <> 2" : " and t.trans_dup = 0"; }

std::string Text(const std::string& text) { return SqlText(text); }

std::string UtcLiteral(const HDateTime& local) { return SqlText(HDateTimeToSqlUtc(local)); }

PackedTime DateValue(const std::string& text) {
  HDateTime date(Trim(text));
  return date.GetValue();
}

std::string UtcLiteral(const std::string& localText) { return UtcLiteral(HDateTime(DateValue(localText))); }

std::string FeeSum(const std::string& a) {
  // A NULL fee would make the whole sum NULL, hence IFNULL on each. Fees of 1500000, 250000 and
  // NULL give 1.75.
  return "round((IFNULL(" + a + ".trans_sec_fee,0)+IFNULL(" + a + ".trans_misc_fee,0)+IFNULL(" + a +
         ".trans_fed_tax,0))/1000000,6)";
}

std::string FeeAndCommissionSum(const std::string& a) {
  return "round((IFNULL(" + a + ".trans_commission, 0)+IFNULL(" + a + ".trans_sec_fee,0)+IFNULL(" + a +
         ".trans_misc_fee,0)+IFNULL(" + a + ".trans_fed_tax,0))/1000000,6)";
}

std::string AdjustmentSum(const std::string& a) {
  return "round((IFNULL(" + a + ".trans_baseadj,0)+IFNULL(" + a + ".trans_exassadj,0))/1000000,6)";
}

std::string OpenQuantity(const std::string& a) {
  // The sum needs the group rows joined as g and the statement grouped by trade. A quantity of
  // 100000000 with groups of 30000000 and 20000000 leaves 50 open.
  return "round((" + a + ".trans_qty-sum(IFNULL(g.grp_qty,0)))/1000000,6)";
}

std::string UnroundedOpenQuantity(const std::string& a) {
  return "(" + a + ".trans_qty-sum(IFNULL(g.grp_qty,0)))/1000000";
}

std::string TransColumns(const std::string& p) {
  // The order matches TransColumn from 0 to 28, so a result cell has the index of its record slot;
  // the change date, 29, is not selected.
  static const char* const kColumns[] = {
      "trans_id",        "trans_action",   "trans_pos",      "trans_type",      "trans_qty",
      "trans_unitprice", "trans_commission", "trans_dttrade", "trans_dtsettle",  "trans_dtjrnl",
      "trans_sec_fee",   "trans_misc_fee", "trans_fed_tax",  "trans_total",     "trans_note_user",
      "trans_note_id",   "trans_recon",    "trans_baseadj",  "acct_id",         "lock_id",
      "undo_id",         "sym_name",       "trans_dup",      "trans_ref_id",    "trans_trade_num",
      "trans_lot_num",   "trans_jrnl_in",  "trans_exassadj", "trans_fx"};
  std::string text;
  for (const char* column : kColumns) {
    if (!text.empty()) text += ", ";
    text += p + column;
  }
  return text;
}

double Number(const std::string& text) { return StrToDouble(text); }

int ActionOf(const std::string& text) {
  const std::string trimmed = Trim(text);
  // Takes either the action's number or its name in the TransAction enumeration.
  if (IsSqlInteger(trimmed)) return StrToInt(trimmed);
  return GetEnumValue("TransAction", trimmed);
}

std::string SixDecimals(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6f", RoundTo(value, 6));
  std::string text = buffer;
  // A tiny negative such as -0.0000001 can print as minus zero; the sign is dropped so that zero
  // has one spelling.
  if (text == "-0.000000") text = "0.000000";
  return text;
}

std::string DateOnly(const std::string& text) { return text.size() > 10 ? text.substr(0, 10) : text; }

}  // namespace transsql
