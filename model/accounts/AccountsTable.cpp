/*
 * Reads and writes the accounts of a MySQL ledger database, with the account deletion, trade
 * moves, currency entries and backup import that go with them. Updates gather columns in a DBData
 * record and reach one account through Modify, which checks the id. Work spanning several tables
 * runs in a transaction, ended with 1 to keep it or 2 to undo it. Passwords are encrypted by
 * StoredPassword before a write and opened again after a read, by SelectInto for result sets and
 * by GetAccount and GetAccountWithBroker for single records. Many reads depend on the session's
 * current client: some refuse to run without one, others then cover all clients.
 */
#include "model/accounts/AccountsTable.h"

#include <cstdint>
#include <map>
#include <tuple>

#include "core/HCriticalSection.h"
#include "core/HDateTime.h"
#include "core/HTag.h"
#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HEnum.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolRecord.h"
#include "model/transactions/HTransDAO.h"
#include "performance/PortTableWriter.h"
#include "platform/SecretStore.h"

namespace {

const char* const kTable = "accts_table";
const char* const kSchema = "accts_schema";

// The columns of GetAccount: the record's columns 0 to 29 and the broker's
// OFX version (read but not kept).
const char* const kAccountColumns =
    "a.acct_id, a.acct_name, a.acct_num, a.acct_username, a.acct_pass, a.acct_value, a.acct_cash_avail, "
    "a.acct_last_sync, a.acct_tax, a.brok_id, b.brok_name, b.brok_ofx_url, a.acct_last_rec, "
    "a.acct_sync_dtstrt, a.acct_sync_dtend, a.acct_sync_mthd, a.client_id, a.undo_id, a.acct_mtom, "
    "a.acct_syncable, a.acct_start_cash, a.acct_start_margin, a.acct_risk_per_pos, a.acct_margin_balance, "
    "a.acct_short_balance, a.acct_last_dtend, a.acct_archived, a.trans_cur_name, a.rpt_cur_name, "
    "a.acct_days_per_req, b.brok_ofx_ver";

// The 36 columns of an AccountRow, in record order.
const char* const kRowColumns =
    "a.acct_id, a.acct_name, a.acct_num, a.acct_username, a.acct_pass, a.acct_value, a.acct_cash_avail, "
    "a.acct_last_sync, a.acct_tax, a.brok_id, b.brok_name, b.brok_ofx_url, a.acct_last_rec, "
    "a.acct_sync_dtstrt, a.acct_sync_dtend, a.acct_sync_mthd, a.client_id, a.undo_id, a.acct_mtom, "
    "a.acct_syncable, a.acct_start_cash, a.acct_start_margin, a.acct_risk_per_pos, a.acct_margin_balance, "
    "a.acct_short_balance, a.acct_last_dtend, a.acct_archived, a.trans_cur_name, a.rpt_cur_name, "
    "a.acct_days_per_req, b.brok_org, b.brok_fid, b.brok_bid, b.brok_appid, b.brok_appver, b.brok_ofx_ver";

// The stored columns of an account as the backup writer takes them.
const char* const kBackupColumns =
    "a.acct_id, a.acct_num, a.acct_name, a.acct_username, a.acct_pass, a.acct_value, a.acct_cash_avail, "
    "a.acct_last_sync, a.acct_sync_sch, a.acct_sync_dtstrt, a.acct_sync_dtend, a.acct_sync_mthd, a.acct_tax, "
    "a.brok_id, a.client_id, a.undo_id, a.acct_last_rec, a.acct_mtom, a.acct_syncable, a.acct_start_cash, "
    "a.acct_start_margin, a.acct_risk_per_pos, a.acct_margin_balance, a.acct_short_balance, "
    "a.acct_last_dtend, a.acct_archived, a.trans_cur_name, a.rpt_cur_name, a.acct_days_per_req";

// Keys are in lower case because the lookups lower the name first. The values are the selectors
// that GetStartingCash understands: "-1" for all accounts of the client, "-2" for those with
// acct_tax = 1, "-3" for those with acct_tax = 0.
const std::map<std::string, std::string>& ReservedNames() {
  // Built once, on first use, by the language's thread-safe initialisation.
  static const std::map<std::string, std::string> names = {
      {"all", "-1"},
      {"all taxable", "-2"},
      {"all non-taxable", "-3"},
  };
  return names;
}

// True for a name that no account may have: an empty one, or a reserved one
// once the trailing blanks are gone that the name column does not keep ("All "
// would be stored, and read back, as "All").
bool IsRefusedName(const std::string& name) {
  // A name that passes this test holds at least one character that is not a blank, so
  // find_last_not_of below finds a position and the length is valid.
  if (Trim(name).empty()) return true;
  // Just the trailing blanks are cut. "All " becomes "All", is lowered to "all" and is refused,
  // while " All" keeps its leading blank and does not match a reserved key.
  const std::string kept = name.substr(0, name.find_last_not_of(' ') + 1);
  return ReservedNames().count(ToLower(kept)) != 0;
}

// The current client's id; empty when no client is current or the id is not
// a number (it then never enters a statement).
std::string CurrentClientId() {
  // An empty result has two meanings for the callers: AppendClientFilter then adds no condition,
  // so the statement covers the accounts of all clients, while reads such as GetSyncStatus and
  // GetRiskProfile return false without asking the database.
  HSession* session = HSession::Instance();
  std::string client = session ? Trim(session->GetClientId()) : std::string();
  return IsSqlInteger(client) ? client : std::string();
}

// The id text checked to be a whole number, without blanks; false otherwise.
bool IdText(const std::string& text, std::string& id) {
  if (!IsSqlInteger(text)) return false;
  id = Trim(text);
  return true;
}

// Narrows a statement to the current client's accounts, when a client is
// current; `joiner` is " where " or " and ".
void AppendClientFilter(std::string& sql, const char* joiner) {
  const std::string client = CurrentClientId();
  // The parentheses make the std::string first; joiner and the literal are both plain character
  // pointers and cannot be added to each other. With client 7 and " where " the statement gains "
  // where client_id = 7".
  if (!client.empty()) sql += joiner + ("client_id = " + client);
}

// Narrows a statement to one account when an id is given, else to the current
// client's accounts. False when the given id is not a whole number.
bool AppendAccountOrClientFilter(std::string& sql, const std::string& acctId) {
  if (acctId.empty()) {
    AppendClientFilter(sql, " where ");
    return true;
  }
  // A given id replaces the client condition instead of adding to it, so the account is found
  // whichever client it belongs to.
  std::string id;
  if (!IdText(acctId, id)) return false;
  sql += " where acct_id = " + id;
  return true;
}

// A comma-separated list of whole numbers as "1, 2, 3"; empty pieces are
// passed over. False when a piece is not a whole number or none is left.
bool IdList(const std::string& text, std::string& list) {
  // For "4, ,7" the blank piece is dropped and the list becomes "4, 7". For "4,x" the whole text
  // is refused, since running a statement on part of the ids would look like success. The caller's
  // list is assigned at the end, so a refusal leaves it as it was.
  std::vector<std::string> pieces;
  SplitList(text, pieces);
  std::string out;
  for (const std::string& piece : pieces) {
    std::string id = Trim(piece);
    if (id.empty()) continue;
    if (!IsSqlInteger(id)) return false;
    if (!out.empty()) out += ", ";
    out += id;
  }
  if (out.empty()) return false;
  list = out;
  return true;
}

// The password in clear of a stored value. A value that cannot be opened (the
// key of another installation, a damaged value) reads as no password: it is
// never handed on as if it were one.
std::string OpenPassword(const std::string& stored) {
  std::string secret;
  if (!platform::DecryptSecret(stored, secret)) return std::string();
  return secret;
}

// Replaces the stored passwords of a result's acct_pass column by the
// passwords in clear.
void OpenPasswords(DBQueryResult& result) {
  // The column is found by its field name, not by position, so it works for each select list that
  // includes acct_pass and changes nothing in results without it.
  const std::vector<std::string>& fields = result.getFields();
  for (size_t column = 0; column < fields.size(); ++column) {
    if (fields[column] != "acct_pass") continue;
    for (HRow& row : result)
      if (column < row.size()) row[column] = OpenPassword(row[column]);
  }
}

// "month/day/year" with plain numbers ("0/0/0" for no date).
std::string PlainDate(const std::string& text) {
  // Used by GetAccount for dates meant for display; the parts are not padded, so single-digit
  // months and days stay single digits.
  HDateTime date(text);
  return std::to_string(date.GetMonth()) + "/" + std::to_string(date.GetDay()) + "/" +
         std::to_string(date.GetYear());
}

// Stored times are numbers in text form, so both an empty column and a zero stand for a time that
// was not set.
bool IsNoDate(const std::string& text) { return text.empty() || text == "0"; }

}  // namespace

// ---------------------------------------------------------------------------
// AccountRow

AccountRow::AccountRow() {
  // Creates one field per column id, which is what lets the reads copy a result column into the
  // row by its index. The ids must therefore run from 0 without gaps, in the order of kRowColumns.
  for (int id = 0; id < AcctColCount; ++id) AddField(id);
}

// ---------------------------------------------------------------------------
// Construction and names

AccountsTable::AccountsTable() : m_db(Database::Instance()) { InitReservedNames(); }

// Called for its side effect: the first call builds the map, so it is ready once the table object
// exists. Later calls find it built.
void AccountsTable::InitReservedNames() { (void)ReservedNames(); }

// Compares the whole name without regard to case, but blanks count. The account writes go through
// IsRefusedName instead, which also drops trailing blanks and refuses empty names.
bool AccountsTable::IsReservedAccountName(const std::string& name) {
  return ReservedNames().count(ToLower(name)) != 0;
}

// "All Taxable" yields "-2", which can be passed on to GetStartingCash. When the name is not
// reserved, selector keeps its old value and the result is false.
bool AccountsTable::GetReservedSelector(const std::string& name, std::string& selector) {
  auto it = ReservedNames().find(ToLower(name));
  if (it == ReservedNames().end()) return false;
  selector = it->second;
  return true;
}

// ---------------------------------------------------------------------------
// Statement helpers

bool AccountsTable::Select(const std::string& sql, bool fmtDate, bool enumText, bool fmtAmount,
                           DBQueryResult& result) {
  // The result comes last here but second in Database::Select, so the arguments change places.
  // Passwords in the result are still in their stored form; a caller that selects acct_pass must
  // open them itself.
  return m_db->Select(sql, result, fmtDate, enumText, fmtAmount);
}

// Runs the query into a local result first, so a failed query leaves the caller's result
// untouched. Passwords are opened before the rows are handed over, which means that whoever
// selects acct_pass through this method receives it in clear.
bool AccountsTable::SelectInto(const std::string& sql, bool fmtDate, bool enumText, bool fmtAmount,
                               DBQueryResult& result) {
  DBQueryResult rows;
  if (!Select(sql, fmtDate, enumText, fmtAmount, rows)) return false;
  OpenPasswords(rows);
  result.addFields(rows.getFields());
  for (const HRow& row : rows) result.addData(row);
  return true;
}

// The one path by which the single-account updates reach the database. The id must be a whole
// number before it goes into the condition, so an empty or malformed id returns false and cannot
// widen the update to other accounts.
bool AccountsTable::Modify(const DBData& record, const std::string& acctId) {
  std::string id;
  if (!IdText(acctId, id)) return false;
  return m_db->modify(record, kTable, "acct_id = " + id);
}

// Asks the connected database for the width of the column in characters, so the check in
// StoredPassword follows the real table. It returns -1 when the width cannot be read; as that is
// less than the size of an encrypted text, StoredPassword then refuses the password. The cast to
// int there matters: compared as unsigned, -1 would count as a huge width.
int AccountsTable::PasswordColumnWidth() {
  DBQueryResult rows;
  if (!Select("select CHARACTER_MAXIMUM_LENGTH from information_schema.COLUMNS "
              "where TABLE_SCHEMA = DATABASE() and TABLE_NAME = 'accts_table' and COLUMN_NAME = 'acct_pass'",
              false, false, false, rows) ||
      rows.size() == 0 || rows[0].empty())
    return -1;
  return StrToInt(rows[0][0]);
}

// Turns a password in clear into the text for acct_pass. An empty password stays empty and counts
// as success, so it clears the column. On failure stored is left empty and the caller must not
// write the record.
bool AccountsTable::StoredPassword(const std::string& password, std::string& stored) {
  stored.clear();
  if (password.empty()) return true;
  std::string sealed;
  // Encryption comes before the width check because the encrypted text, not the password typed,
  // has to fit the column.
  if (!platform::EncryptSecret(password, sealed)) return false;
  // The server would cut a text longer than the column, and a cut value can
  // never be opened again: refuse it instead.
  if (PasswordColumnWidth() < static_cast<int>(sealed.size())) return false;
  stored = sealed;
  return true;
}

// ---------------------------------------------------------------------------
// Writes of one account

bool AccountsTable::InsertAccount(AccountRow& row) {
  // The name, the client and the password are all checked before the transaction begins, so a
  // refusal here leaves nothing to undo.
  const std::string& name = row.Get(AcctColName);
  if (IsRefusedName(name)) return false;
  const std::string client = CurrentClientId();
  if (client.empty()) return false;
  std::string password;
  if (!StoredPassword(row.Get(AcctColPass), password)) return false;

  DBData record(kSchema);
  // NULL has the server generate the key, which GetLastID reads back after the insert.
  record.SetField("acct_id", "NULL");
  record.SetField("acct_num", row.Get(AcctColNum));
  record.SetField("acct_name", name);
  record.SetField("acct_username", row.Get(AcctColUsername));
  record.SetField("acct_pass", password);
  record.SetField("acct_sync_sch", "0");
  // Set later from the account dialog; a new account starts with none.
  record.SetField("acct_sync_mthd", "0");
  // SetRiskProfile is the method that later writes the starting cash, together with the starting
  // margin and the risk per position.
  record.SetField("acct_start_cash", "0");
  record.SetField("acct_tax", row.Get(AcctColTax));
  record.SetField("brok_id", row.Get(AcctColBrokId));
  // Columns with a schema default keep it when the caller leaves them empty.
  if (!row.Get(AcctColMtoM).empty()) record.SetField("acct_mtom", row.Get(AcctColMtoM));
  if (!row.Get(AcctColSyncable).empty()) record.SetField("acct_syncable", row.Get(AcctColSyncable));
  record.SetField("trans_cur_name", row.Get(AcctColTransCurName));
  record.SetField("rpt_cur_name", row.Get(AcctColRptCurName));
  if (!row.Get(AcctColDaysPerReq).empty()) record.SetField("acct_days_per_req", row.Get(AcctColDaysPerReq));
  // A new account starts with zero value and cash whatever the caller's row holds in those fields.
  record.SetField("acct_value", "0");
  record.SetField("acct_cash_avail", "0");
  record.SetField("client_id", client);

  // The transaction holds the database's lock, so the generated key read next
  // is this insert's.
  if (!m_db->BeginTransaction()) return false;
  unsigned long newId = 0;
  // An id of 0 means that no key was generated, so it counts as a failed insert even if both calls
  // report success.
  if (!m_db->insert(record, kTable, false) || !m_db->GetLastID(newId) || newId == 0) {
    m_db->EndTransaction(2);
    return false;
  }
  const std::string idText = std::to_string(newId);
  // The account's default report preferences are added in the same transaction, so an account is
  // not stored without them, nor they without the account.
  AcctRptPrefTable* prefs = AcctRptPrefTable::Instance();
  if (!prefs->AddAccountDefaults(idText)) {
    m_db->EndTransaction(2);
    return false;
  }
  if (!m_db->EndTransaction(1)) {
    prefs->Load();  // forget the set cached for the account that was not stored
    return false;
  }
  // The row receives its id after the commit has succeeded. After a failure it still holds what
  // the caller passed in, so an id that was rolled back cannot be mistaken for a stored account.
  row.Set(AcctColId, idText);
  return true;
}

// Writes the fields listed below exactly as the row holds them, empty ones included, whereas
// InsertAccount leaves some empty ones to the schema default. The row should therefore be filled
// completely first. Its password must be in clear, because it is encrypted here; passing a stored
// value would encrypt it twice. The client, the balances and the sync dates are not touched.
bool AccountsTable::ModifyAccount(AccountRow& row) {
  if (row.Get(AcctColId).empty()) return false;
  const std::string& name = row.Get(AcctColName);
  if (IsRefusedName(name)) return false;
  std::string password;
  if (!StoredPassword(row.Get(AcctColPass), password)) return false;

  DBData record(kSchema);
  record.SetField("acct_num", row.Get(AcctColNum));
  record.SetField("acct_name", name);
  record.SetField("acct_username", row.Get(AcctColUsername));
  record.SetField("acct_pass", password);
  record.SetField("brok_id", row.Get(AcctColBrokId));
  record.SetField("acct_tax", row.Get(AcctColTax));
  record.SetField("acct_mtom", row.Get(AcctColMtoM));
  record.SetField("acct_syncable", row.Get(AcctColSyncable));
  record.SetField("trans_cur_name", row.Get(AcctColTransCurName));
  record.SetField("rpt_cur_name", row.Get(AcctColRptCurName));
  record.SetField("acct_days_per_req", row.Get(AcctColDaysPerReq));
  return Modify(record, row.Get(AcctColId));
}

// Writes three columns and leaves the rest of the account alone, so the row needs just these and
// its id.
bool AccountsTable::SetRiskProfile(AccountRow& row) {
  DBData record(kSchema);
  record.SetField("acct_start_cash", row.Get(AcctColStartCash));
  record.SetField("acct_start_margin", row.Get(AcctColStartMargin));
  record.SetField("acct_risk_per_pos", row.Get(AcctColRiskPerPos));
  return Modify(record, row.Get(AcctColId));
}

bool AccountsTable::SetArchived(const std::string& acctId, bool archived) {
  DBData record(kSchema);
  record.SetField("acct_archived", archived ? "1" : "0");
  return Modify(record, acctId);
}

bool AccountsTable::SetAccountNumber(const std::string& acctId, const std::string& number) {
  DBData record(kSchema);
  record.SetField("acct_num", number);
  return Modify(record, acctId);
}

// Stores the method and both ends of the range in one update, so they cannot get out of step with
// each other. The two dates are written as the text given.
bool AccountsTable::SetSyncRange(int acctId, int syncMethod, const std::string& start, const std::string& end) {
  DBData record(kSchema);
  record.SetField("acct_sync_dtstrt", start);
  record.SetField("acct_sync_dtend", end);
  record.SetField("acct_sync_mthd", syncMethod);
  return Modify(record, std::to_string(acctId));
}

// Records two times: when the account was last synchronised and up to where its data reaches.
// Without an end date from the server the data is taken to reach the sync time itself, so both
// columns get lastSync.
bool AccountsTable::SetLastSync(const std::string& acctId, const std::string& lastSync,
                                const std::string& ofxEndDate) {
  DBData record(kSchema);
  record.SetField("acct_last_sync", lastSync);
  if (ofxEndDate.empty()) {
    record.SetField("acct_last_dtend", lastSync);
  } else {
    // The OFX text is converted to the packed number and stored as decimal digits, the form in
    // which the account's other times are kept.
    PackedTime end = 0;
    ParseOfxDateTime(end, ofxEndDate);
    record.SetField("acct_last_dtend", std::to_string(end));
  }
  return Modify(record, acctId);
}

bool AccountsTable::SetAccountCurrencies(int acctId, const std::string& transCurrency,
                                         const std::string& rptCurrency) {
  DBData record(kSchema);
  record.SetField("trans_cur_name", transCurrency);
  record.SetField("rpt_cur_name", rptCurrency);
  return Modify(record, std::to_string(acctId));
}

// Takes ownership of record, which must come from new. After the null check each path reaches the
// delete below, on failure as well, so the caller must neither use nor free it afterwards.
bool AccountsTable::ModifyFields(const std::string& acctId, DBData* record) {
  if (!record) return false;
  bool ok = true;
  // The same rules as the other writes: no reserved name, no password in clear.
  std::string value;
  if (record->GetField("acct_name", value) && IsRefusedName(value)) ok = false;
  // The caller supplies the password in clear; it is replaced inside the record by its encrypted
  // form before the write. If that fails, ok stops the update as a whole, so the other fields are
  // not written either.
  if (ok && record->GetField("acct_pass", value)) {
    std::string stored;
    ok = StoredPassword(value, stored) && record->SetField("acct_pass", stored);
  }
  if (ok) ok = Modify(*record, acctId);
  delete record;
  return ok;
}

// ---------------------------------------------------------------------------
// Whole-account and multi-row writes

bool AccountsTable::DeleteTransactions(const std::string& acctId) {
  // The account's transactions with the rows that hang on them: fund details,
  // option events and the groups they open or close.
  const std::string ofAccount = "(select trans_id from trans_table where acct_id = " + acctId + ")";
  // The order matters: the first three deletes find their rows through trans_table, so the trades
  // must go last. Were they deleted first, the subselects would be empty and the dependent rows
  // would stay behind. The chain stops at the first failure and relies on the caller's transaction
  // to undo the earlier deletes. The id goes into the text as it is, so it must have passed
  // IdText, as in DeleteAccount.
  return m_db->Execute("delete from mutual_fund_table where trans_id in " + ofAccount) &&
         m_db->Execute("delete from event_table where trans_id in " + ofAccount) &&
         m_db->Execute("delete from grp_table where trans_id_open in " + ofAccount +
                       " or trans_id_close in " + ofAccount) &&
         m_db->Execute("delete from trans_table where acct_id = " + acctId);
}

// Lists the corporate actions that refer to a trade of the account, each as id, kind, symbol and
// local date. DeleteAccount uses it to decide whether the account may go.
bool AccountsTable::GetLinkedCorporateActions(const std::string& acctId, DBQueryResult& actions) {
  std::string id;
  if (!IdText(acctId, id)) return false;
  // Each part follows one indexed trade column of the links.
  std::string sql;
  // Builds three selects joined by union, one per link column. Union drops equal rows, so an
  // action that reaches the account through both its opening and its closing trade is listed once.
  for (const char* column : {"close_trans_id", "open_trans_id", "orig_trans_id"}) {
    if (!sql.empty()) sql += " union ";
    sql += "select c.event_id, c.event_type, c.sym_name, date_format(c.event_date, '%Y-%m-%d %H:%i:%s') "
           "from ca_trans_table l, trans_table t, corp_event_table c where t.trans_id = l." +
           std::string(column) + " and t.acct_id = " + id + " and c.event_id = l.event_id";
  }
  DBQueryResult rows;
  if (!m_db->Select(sql, rows, false, false, false)) return false;
  // The map sorts the actions by local time, then symbol, then event id. The id is part of the key
  // so that two different actions on the same symbol at the same time both stay in the list.
  std::map<std::tuple<std::uint64_t, std::string, long long>, HRow> byDate;
  HEnum* kinds = HEnum::GetEnum("CorpEventType");
  for (const HRow& row : rows) {
    // An incomplete row fails the whole call. Skipping it could leave the list empty, which
    // DeleteAccount would read as permission to delete.
    if (row.size() < 4) return false;
    HDateTime day(ParseSqlDateTime(row[3]));
    // Stored in UTC; shown as the local day.
    day.UtcToLocal();
    const int type = StrToInt(row[1]);
    std::string kind = kinds ? kinds->GetFriendlyString(type) : std::string();
    if (kind.empty()) kind = "Corporate action";
    byDate.emplace(std::make_tuple(static_cast<std::uint64_t>(day.GetValue()), row[2], StrToInt64(row[0])),
                   HRow{Trim(row[0]), kind, row[2], DateToText(day)});
  }
  // The caller's result is filled here, after each row has been read, so a failure above adds
  // nothing to it.
  for (auto& entry : byDate) actions.addData(std::move(entry.second));
  return true;
}

// Removes an account with its trades, the rows that depend on them and its report preferences, or
// nothing at all. An account with trades linked to a corporate action is refused.
bool AccountsTable::DeleteAccount(const std::string& acctId) {
  std::string id;
  if (!IdText(acctId, id)) return false;
  if (!m_db->BeginTransaction()) return false;
  // Read inside the transaction, so that no action is applied in between.
  DBQueryResult linked;
  // A lookup that fails is treated like one that finds links: without a sure answer the account
  // stays.
  if (!GetLinkedCorporateActions(id, linked) || linked.size() > 0) {
    m_db->EndTransaction(2);
    return false;
  }

  AcctRptPrefTable* prefs = AcctRptPrefTable::Instance();
  bool prefsTouched = false;
  PortTableWriter portTable;
  bool ok = portTable.EraseAccount(id) && DeleteTransactions(id);
  if (ok) {
    // Set before the call, because a DeleteAccount that fails may already have changed the cached
    // preferences. The rollback below restores the database rows but not that cache, hence the
    // reload.
    prefsTouched = true;
    ok = prefs->DeleteAccount(id) && m_db->Execute("delete from accts_table where acct_id = " + id);
  }
  if (!ok) {
    m_db->EndTransaction(2);
    // The report-method rows are back; so must be the cached set.
    if (prefsTouched) prefs->Load();
    return false;
  }
  // By this point the preferences have been removed from the cache as well, so a failed commit
  // needs the same reload as a rollback.
  if (!m_db->EndTransaction(1)) {
    prefs->Load();
    return false;
  }
  return true;
}

// Assigns the listed trades to another account, together with their rows in position_table.
// Account ids start at 1, so the reserved selectors such as -1 cannot be used here.
bool AccountsTable::MoveTransactions(int sourceAcctId, int targetAcctId, const std::string& transIds) {
  if (sourceAcctId < 1 || targetAcctId < 1 || transIds.empty()) return false;
  std::string list;
  if (!IdList(transIds, list)) return false;
  // For the input "4, 7" this reads "trans_id IN ( 4, 7 )". It is built from the checked list, not
  // from the caller's text.
  const std::string where = "trans_id IN ( " + list + " )";

  if (!m_db->BeginTransaction()) return false;
  // The trades move through the transaction store, which applies their
  // symbols' corporate actions again from the earliest trade moved.
  HTransDAO trades;
  // The position rows carry an account id of their own, so they are changed for the same trade ids
  // in the same transaction; otherwise trades and positions could name different accounts.
  DBData position("position_schema");
  position.SetField("acct_id", targetAcctId);
  if (!trades.MoveToAccount(list, std::to_string(targetAcctId)) || !m_db->modify(position, "position_table", where)) {
    m_db->EndTransaction(2);
    return false;
  }
  return m_db->EndTransaction(1);
}

// Handles each account on its own and opens no transaction. One failure does not stop the rest, so
// false means that at least one password was not stored while others may have been. An empty
// password clears the stored one.
bool AccountsTable::SetAccountPasswords(const std::map<int, std::string>& passwords) {
  bool ok = true;
  for (const auto& [acctId, password] : passwords) {
    std::string stored;
    DBData record(kSchema);
    if (!StoredPassword(password, stored) || !record.SetField("acct_pass", stored) ||
        !Modify(record, std::to_string(acctId)))
      ok = false;
  }
  return ok;
}

// ---------------------------------------------------------------------------
// Reads into one record

bool AccountsTable::GetAccount(AccountRow& row) {
  // The row is both input and output: its id picks the account and the fields are then
  // overwritten. The broker is joined by brok_id, so an account whose broker has no row in
  // broker_table is reported as not found.
  std::string id;
  if (!IdText(row.Get(AcctColId), id)) return false;
  DBQueryResult rows;
  if (!Select(std::string("select ") + kAccountColumns +
                  " from accts_table a, broker_table b where a.brok_id = b.brok_id and a.acct_id = " + id,
              false, true, true, rows))
    return false;
  if (rows.size() == 0) return false;

  const HRow& first = rows[0];
  // Copies by position, which works because kAccountColumns follows the record's column ids. The
  // loop ends at AcctColDaysPerReq, so the broker version selected after it does not land in a
  // field that belongs to another column.
  for (int column = 0; column <= AcctColDaysPerReq && column < static_cast<int>(first.size()); ++column)
    row.Set(column, first[column]);
  // Select, unlike SelectInto, leaves the password in its stored form, so it is opened here.
  row.Set(AcctColPass, OpenPassword(row.Get(AcctColPass)));

  // Display forms of the dates.
  const std::string lastSync = row.Get(AcctColLastSync);
  if (IsNoDate(lastSync)) {
    row.Set(AcctColLastSync, "Never");
  } else {
    std::string text;
    DateTimeToText(text, StrToInt64(lastSync));
    row.Set(AcctColLastSync, text);
  }
  // From here on the dates are display text. An unset range reads "0/0/0", whereas an unset last
  // sync or last reconciliation column reads "Never".
  row.Set(AcctColSyncDtStrt, PlainDate(row.Get(AcctColSyncDtStrt)));
  row.Set(AcctColSyncDtEnd, PlainDate(row.Get(AcctColSyncDtEnd)));
  const std::string lastRec = row.Get(AcctColLastRec);
  row.Set(AcctColLastRec, IsNoDate(lastRec) ? std::string("Never") : PlainDate(lastRec));
  return true;
}

// Fills all 36 fields, including the broker's identification columns that GetAccount leaves alone.
// Dates are not turned into display text and amounts are read without formatting, so the two
// methods give different texts for the same account.
bool AccountsTable::GetAccountWithBroker(const std::string& acctId, AccountRow& row) {
  std::string id;
  if (!IdText(acctId, id)) return false;
  DBQueryResult rows;
  if (!Select(std::string("select ") + kRowColumns +
                  " from accts_table a, broker_table b where a.brok_id = b.brok_id and a.acct_id = " + id,
              false, true, false, rows))
    return false;
  if (rows.size() == 0) return false;
  const HRow& first = rows[0];
  for (int column = 0; column < AcctColCount && column < static_cast<int>(first.size()); ++column)
    row.Set(column, first[column]);
  row.Set(AcctColPass, OpenPassword(row.Get(AcctColPass)));
  return true;
}

// Fills six fields and leaves the others as they were. True means that the query ran: when no
// account has the id, the row keeps its previous values and the result is still true.
bool AccountsTable::GetSyncSchedule(AccountRow& row) {
  std::string id;
  if (!IdText(row.Get(AcctColId), id)) return false;
  DBQueryResult rows;
  if (!Select("select acct_id, acct_name, acct_last_sync, acct_sync_dtstrt, acct_sync_dtend, acct_sync_mthd "
              "from accts_table where acct_id = " +
                  id,
              true, false, true, rows))
    return false;
  if (rows.size() == 0 || rows[0].size() < 6) return true;
  const HRow& first = rows[0];
  // Pairs each selected column with its field, in the order of the select list; a change to one
  // has to be made in the other. For example, the third value, acct_last_sync, goes to
  // AcctColLastSync.
  const int columns[] = {AcctColId, AcctColName, AcctColLastSync, AcctColSyncDtStrt, AcctColSyncDtEnd,
                         AcctColSyncMthd};
  for (int i = 0; i < 6; ++i) row.Set(columns[i], first[static_cast<size_t>(i)]);
  return true;
}

// ---------------------------------------------------------------------------
// Reads into the caller's result

bool AccountsTable::GetAccountNames(DBQueryResult& result) {
  // Without a current client this lists the accounts of all clients, as do GetAccountNumbers and
  // GetMarkToMarketAccounts. The reads further down that test the client themselves return false
  // instead.
  std::string sql = "select acct_id, acct_name from accts_table";
  AppendClientFilter(sql, " where ");
  return SelectInto(sql, true, true, true, result);
}

bool AccountsTable::GetAccountNumbers(DBQueryResult& result) {
  std::string sql = "select acct_id, acct_name, acct_num from accts_table";
  AppendClientFilter(sql, " where ");
  return SelectInto(sql, true, true, true, result);
}

// An empty acctId asks for the current client's accounts, sorted by name; a malformed one returns
// false before any query is run.
bool AccountsTable::GetAccounts(DBQueryResult& result, const std::string& acctId) {
  std::string sql = "select acct_id, acct_name, acct_tax from accts_table";
  if (!AppendAccountOrClientFilter(sql, acctId)) return false;
  sql += " order by acct_name";
  return SelectInto(sql, false, false, true, result);
}

bool AccountsTable::GetArchiveStates(DBQueryResult& result, const std::string& acctId) {
  std::string sql = "select acct_id, acct_name, acct_tax, acct_archived from accts_table";
  if (!AppendAccountOrClientFilter(sql, acctId)) return false;
  return SelectInto(sql, false, false, true, result);
}

bool AccountsTable::GetAccountCurrencies(DBQueryResult& result) {
  const std::string client = CurrentClientId();
  if (client.empty()) return false;
  return SelectInto("select acct_name, acct_id, trans_cur_name, rpt_cur_name from accts_table where client_id = " +
                        client,
                    true, true, true, result);
}

bool AccountsTable::GetMarkToMarketAccounts(DBQueryResult& result) {
  std::string sql = "select acct_id, acct_name from accts_table where acct_mtom = 1";
  // The statement already has a where clause, so the client condition is joined with " and ".
  AppendClientFilter(sql, " and ");
  return SelectInto(sql, false, false, false, result);
}

bool AccountsTable::GetSyncableAccounts(DBQueryResult& result) {
  const std::string client = CurrentClientId();
  if (client.empty()) return false;
  return SelectInto("select acct_id, acct_name from accts_table a where a.acct_syncable = 1 and a.client_id = " +
                        client,
                    true, true, true, result);
}

bool AccountsTable::GetSyncStatus(DBQueryResult& result) {
  const std::string client = CurrentClientId();
  if (client.empty()) return false;
  return SelectInto("select acct_id, acct_name, acct_syncable, acct_last_sync from accts_table where client_id = " +
                        client + " order by acct_name",
                    true, true, true, result);
}

bool AccountsTable::GetRiskProfiles(DBQueryResult& result) {
  const std::string client = CurrentClientId();
  if (client.empty()) return false;
  return SelectInto("select acct_id, acct_name, acct_start_cash, acct_risk_per_pos, acct_start_margin "
                    "from accts_table where client_id = " +
                        client,
                    false, false, true, result);
}

bool AccountsTable::GetRiskProfile(DBQueryResult& result, int acctId) {
  const std::string client = CurrentClientId();
  if (client.empty()) return false;
  std::string sql =
      "select acct_id, acct_name, acct_num, acct_tax, acct_start_cash, acct_risk_per_pos, acct_start_margin "
      "from accts_table where client_id = " +
      client;
  // -1 stands for all accounts of the client. Another id is added to the client condition, so an
  // account of a different client gives an empty result, not its data.
  if (acctId != -1) sql += " and acct_id = " + std::to_string(acctId);
  return SelectInto(sql, true, true, true, result);
}

// The select list includes acct_pass, so the result holds the passwords in clear and should be
// handled accordingly.
bool AccountsTable::GetClientAccountsWithBroker(DBQueryResult& result) {
  const std::string client = CurrentClientId();
  if (client.empty()) return false;
  return SelectInto(
      "select a.acct_id, a.acct_name, a.acct_num, a.acct_username, a.acct_pass, a.acct_value, "
      "a.acct_cash_avail, a.acct_last_sync, a.acct_tax, a.trans_cur_name, a.rpt_cur_name, a.acct_days_per_req, "
      "a.brok_id, b.brok_name, b.brok_ofx_url from accts_table a, broker_table b "
      "where a.brok_id = b.brok_id and a.client_id = " +
          client,
      true, true, true, result);
}

// Selects kRowColumns, so each result row has the column order of an AccountRow and can be read
// with the same column ids. Accounts not marked syncable are left out, and the passwords are in
// clear.
bool AccountsTable::GetSyncAccounts(DBQueryResult& result) {
  const std::string client = CurrentClientId();
  if (client.empty()) return false;
  return SelectInto(std::string("select ") + kRowColumns +
                        " from accts_table a, broker_table b "
                        "where a.brok_id = b.brok_id and a.acct_syncable = 1 and a.client_id = " +
                        client,
                    false, false, true, result);
}

// Takes the client as an argument and does not look at the session, so a client that is not the
// current one can be read. The passwords come out in clear, which fits ImportFromTag: it encrypts
// them again on the way in.
bool AccountsTable::GetClientAccountRows(DBQueryResult& result, const std::string& clientId) {
  std::string client;
  if (!IdText(clientId, client)) return false;
  return SelectInto(std::string("select ") + kBackupColumns + " from accts_table a where a.client_id = " + client,
                    false, false, false, result);
}

// Gives the same columns as GetClientAccountRows, but for the accounts that own the listed trades.
// Several trades of one account yield that account once.
bool AccountsTable::GetAccountsOfTransactions(DBQueryResult& result, const std::string& transIds) {
  std::string list;
  if (!IdList(transIds, list)) return false;
  return SelectInto(std::string("select ") + kBackupColumns +
                        " from accts_table a where a.acct_id IN "
                        "(select DISTINCT t.acct_id from trans_table t where trans_id IN ( " +
                        list + " ))",
                    false, false, false, result);
}

// ---------------------------------------------------------------------------
// Scalar reads

bool AccountsTable::GetAccountName(int acctId, std::string& name) {
  if (acctId < 1) return false;
  DBQueryResult rows;
  if (!Select("select acct_name from accts_table where acct_id = " + std::to_string(acctId), false, false, false,
              rows))
    return false;
  if (rows.size() == 0 || rows[0].empty()) return false;
  name = rows[0][0];
  return true;
}

// The name is passed through SqlText because it is free text inside the statement. The search is
// limited to the current client when there is one; if several accounts match, the first row
// returned is used.
bool AccountsTable::GetAccountIdByName(const std::string& name, int& acctId) {
  if (name.empty()) return false;
  std::string sql = "select acct_id from accts_table where acct_name = " + SqlText(name);
  AppendClientFilter(sql, " and ");
  DBQueryResult rows;
  if (!Select(sql, false, false, false, rows)) return false;
  if (rows.size() == 0 || rows[0].empty()) return false;
  acctId = StrToInt(rows[0][0]);
  return true;
}

// False covers a bad id, a failed query and an account that is not found, as well as an account
// that is not marked.
bool AccountsTable::IsMarkToMarket(int acctId) {
  if (acctId <= 0) return false;
  DBQueryResult rows;
  if (!Select("select acct_mtom from accts_table where acct_id = " + std::to_string(acctId), false, false, false,
              rows))
    return false;
  return rows.size() > 0 && !rows[0].empty() && StrToInt(rows[0][0]) == 1;
}

bool AccountsTable::IsSyncable(const std::string& acctId) {
  std::string id;
  if (!IdText(acctId, id)) return false;
  DBQueryResult rows;
  if (!Select("select acct_syncable from accts_table where acct_id = " + id, true, true, true, rows)) return false;
  return rows.size() > 0 && !rows[0].empty() && StrToInt(rows[0][0]) > 0;
}

namespace {
// A group is matched by its opening or its closing trade. When both trades belong to the account,
// the join yields the group twice, so the number can exceed the number of groups; the two methods
// below only compare it with zero.
const char* const kGroupCount =
    "select IFNULL(count(g.grp_id), 0) from grp_table g, accts_table a, trans_table t "
    "where t.acct_id = a.acct_id and a.acct_id = ";
// The parentheses keep the or together, since and binds more tightly: without them, the
// closing-trade test would match regardless of the account. The trailing blank lets
// CountLockedGroups append its extra condition directly.
const char* const kGroupCountTail = " and (t.trans_id = g.trans_id_open or t.trans_id = g.trans_id_close) ";
}  // namespace

// Tells whether the account has any group at all, not how many. A failed query also gives false.
bool AccountsTable::CountGroups(const std::string& acctId) {
  std::string id;
  if (!IdText(acctId, id)) return false;
  DBQueryResult rows;
  if (!Select(kGroupCount + id + kGroupCountTail, true, true, true, rows)) return false;
  return rows.size() > 0 && !rows[0].empty() && StrToInt(rows[0][0]) > 0;
}

// The same test as CountGroups, narrowed to groups with grp_locked = 1.
bool AccountsTable::CountLockedGroups(const std::string& acctId) {
  std::string id;
  if (!IdText(acctId, id)) return false;
  DBQueryResult rows;
  if (!Select(kGroupCount + id + kGroupCountTail + "and g.grp_locked = 1", true, true, true, rows)) return false;
  return rows.size() > 0 && !rows[0].empty() && StrToInt(rows[0][0]) > 0;
}

// Counts the accounts of all clients. Zero is returned for an empty table and also when the query
// fails.
int AccountsTable::CountAccounts() {
  DBQueryResult rows;
  if (!Select("select COUNT(acct_id) from accts_table", true, true, true, rows)) return 0;
  return rows.size() > 0 && !rows[0].empty() ? StrToInt(rows[0][0]) : 0;
}

// The ascending order puts the smallest id in the first row, which is the one used. An empty table
// returns false and leaves acctId unchanged.
bool AccountsTable::GetLowestAccountId(int& acctId) {
  DBQueryResult rows;
  if (!Select("select acct_id from accts_table order by acct_id asc", false, false, false, rows)) return false;
  if (rows.size() == 0 || rows[0].empty()) return false;
  acctId = StrToInt(rows[0][0]);
  return true;
}

// Adds up the starting cash of the accounts that a selector stands for, or gives that of a single
// account. With client 7 and "-2" the condition is "acct_tax = 1 and client_id = 7"; if two such
// accounts start with 1000 and 2500, cash becomes 3500.
bool AccountsTable::GetStartingCash(const std::string& selector, double& cash) {
  std::string sql = "select acct_start_cash from accts_table where ";
  const std::string client = CurrentClientId();
  const std::string key = Trim(selector);
  if (!client.empty() && key == "-1") {
    sql += "client_id = " + client;
  } else if (!client.empty() && key == "-2") {
    sql += "acct_tax = 1 and client_id = " + client;
  } else if (!client.empty() && key == "-3") {
    sql += "acct_tax = 0 and client_id = " + client;
  } else {
    // A real account id, or a selector while no client is current (which
    // matches no account).
    std::string id;
    if (!IdText(selector, id)) return false;
    sql += "acct_id = " + id;
  }
  DBQueryResult rows;
  if (!Select(sql, false, false, false, rows)) return false;
  // Reset after the query has succeeded, so a failure leaves the caller's value alone. When no
  // account matches, cash is 0 and the result is true.
  cash = 0;
  for (const HRow& row : rows)
    if (!row.empty()) cash += StrToDouble(row[0]);
  return true;
}

bool AccountsTable::GetCurrencyPair(int acctId, std::string& transCurrency, std::string& rptCurrency) {
  if (acctId == 0) return false;
  DBQueryResult rows;
  if (!Select("SELECT trans_cur_name, rpt_cur_name  FROM accts_table  WHERE acct_id =  " + std::to_string(acctId),
              false, false, false, rows))
    return false;
  // When the account is not found, both strings keep the values the caller gave them and the
  // result is still true, so callers can preset defaults.
  if (rows.size() > 0 && rows[0].size() >= 2) {
    transCurrency = rows[0][0];
    rptCurrency = rows[0][1];
  }
  return true;
}

bool AccountsTable::HasSeveralReportCurrencies() {
  DBQueryResult rows;
  if (!Select("SELECT rpt_cur_name  FROM accts_table  GROUP BY rpt_cur_name", false, false, false, rows))
    return false;
  // An account without a report currency reports in dollars.
  std::set<std::string> currencies;
  // Empty names are mapped before they enter the set, so that they count together with "USD".
  // Accounts with "USD" and an empty name give one currency and false; "EUR" and an empty name
  // give two and true.
  for (const HRow& row : rows) {
    std::string name = row.empty() ? std::string() : Trim(row[0]);
    currencies.insert(name.empty() ? std::string("USD") : name);
  }
  return currencies.size() > 1;
}

// Adds to the names already in the set. With lowerCase the names are lowered first, so that a
// caller can compare without regard to case; two names that differ in case alone then become one
// entry.
bool AccountsTable::GetAccountNameList(std::set<std::string>& names, bool lowerCase) {
  std::string sql = "select acct_name from accts_table";
  AppendClientFilter(sql, " where ");
  DBQueryResult rows;
  if (!Select(sql, true, true, true, rows)) return false;
  for (const HRow& row : rows)
    if (!row.empty()) names.insert(lowerCase ? ToLower(row[0]) : row[0]);
  return true;
}

// Collects the client's accounts that hold at least one trade with trans_ref_id filled in. The ids
// are added to those already in the set.
bool AccountsTable::GetAccountsWithDuplicates(std::set<int>& acctIds) {
  const std::string client = CurrentClientId();
  if (client.empty()) return false;
  DBQueryResult rows;
  if (!Select("select distinct t.acct_id from trans_table t, accts_table a where t.trans_ref_id is NOT NULL"
              " and t.acct_id = a.acct_id and a.client_id = " +
                  client,
              true, true, true, rows))
    return false;
  for (const HRow& row : rows)
    if (!row.empty()) acctIds.insert(StrToInt(row[0]));
  return true;
}

// ---------------------------------------------------------------------------
// Currency table

bool AccountsTable::InsertCurrency(HCurrencyRecord& record) {
  DBData currency("cur_schema");
  currency.SetField("cur_name", record.Get(HCurrencyRecord::kCurName));
  currency.SetField("cur_full_name", record.Get(HCurrencyRecord::kCurFullName));
  // The currency's short name serves as its symbol too, and the rate to the dollar starts at 1.
  currency.SetField("cur_sym", record.Get(HCurrencyRecord::kCurName));
  currency.SetField("cur_per_dollar", "1");
  currency.SetField("cur_pos_format", "+");
  currency.SetField("cur_neg_format", "-");
  if (!m_db->BeginTransaction()) return false;
  if (!m_db->insert(currency, "cur_table", false)) {
    m_db->EndTransaction(2);
    return false;
  }
  return m_db->EndTransaction(1);
}

bool AccountsTable::GetCurrencies(std::vector<std::pair<std::string, std::string>>& currencies) {
  DBQueryResult rows;
  if (!Select("SELECT cur_name,cur_full_name  FROM cur_table ", false, false, false, rows)) return false;
  // Pairs of short and full name are appended to the caller's vector in the order the database
  // returns them.
  for (const HRow& row : rows)
    if (row.size() >= 2) currencies.emplace_back(row[0], row[1]);
  return true;
}

// ---------------------------------------------------------------------------
// Backup import

bool AccountsTable::ImportFromTag(HTag* table, ImportIdMap& ids, const std::string& targetClientId) {
  // Brings the accounts of a backup into the database and records how their old ids map to the new
  // ones. It opens no transaction of its own but ends the current one with 2 when an insert or its
  // preparation fails, so the caller must have begun one and must stop when false is returned.
  if (!table) return false;
  std::string givenClient;
  if (!targetClientId.empty() && !IdText(targetClientId, givenClient)) return false;

  ImportIds recorded;
  // The client mapping must already be in ids when accounts are to follow their imported clients,
  // so client_table has to be imported before this table.
  auto clients = ids.find("client_table");
  AcctRptPrefTable* prefs = AcctRptPrefTable::Instance();
  for (HTag* element : table->GetChildren("element")) {
    if (!element) continue;

    // 1. The client the account goes to.
    int target = -1;
    // A client named by the caller wins over the one in the backup. Otherwise the old client id is
    // translated through the client mapping; without such a mapping the element keeps the
    // client_id it came with and target stays -1.
    if (!givenClient.empty()) {
      element->SetAttribute("client_id", givenClient);
      target = StrToInt(givenClient);
    } else if (clients != ids.end()) {
      auto mapped = clients->second.find(StrToInt(element->GetAttribute("client_id")));
      target = mapped == clients->second.end() ? -1 : mapped->second;
      element->SetAttribute("client_id", target);
    }

    // 2. Accounts of the same name (a failed lookup counts as none).
    std::string sql =
        "select acct_id, acct_name from accts_table where acct_name = " + SqlText(element->GetAttribute("acct_name"));
    // Without a known target client the name is compared with the accounts of all clients.
    // Accounts inserted earlier in this loop are found too, so two elements with the same name and
    // client end up on one account.
    if (target > 0) sql += " and client_id = " + std::to_string(target);
    DBQueryResult matches;
    if (!Select(sql, true, true, true, matches)) matches.clear();

    // Read before acct_id is overwritten below; afterwards the old id could no longer be recorded.
    const int oldId = StrToInt(element->GetAttribute("acct_id"));
    if (matches.size() == 0) {
      // 4. A new account: the password in the backup is in clear and is
      // stored encrypted; one that is already encrypted stays as it is.
      const std::string password = element->GetAttribute("acct_pass");
      if (!password.empty() && !platform::IsEncryptedSecret(password)) {
        std::string stored;
        if (!StoredPassword(password, stored)) {
          m_db->EndTransaction(2);
          prefs->Load();
          return false;
        }
        element->SetAttribute("acct_pass", stored);
      }
      // The old key may already be taken in this database, so the server generates a new one.
      element->SetAttribute("acct_id", "NULL");
      unsigned long newId = 0;
      bool ok;
      {
        // Insert and key read must not be separated by another thread's insert on the same
        // connection. The block releases this guard before the preferences are added.
        HLockGuard guard(m_db->GetLock());  // the key read is this insert's
        ok = m_db->insert(element, kTable, false) && m_db->GetLastID(newId) && newId != 0;
      }
      if (!ok) {
        // This undoes the caller's whole transaction, including accounts inserted by earlier
        // rounds of the loop. The ids map has not been changed at this point, so it names none of
        // them.
        m_db->EndTransaction(2);
        prefs->Load();  // drop the sets cached for accounts rolled back
        return false;
      }
      const std::string idText = std::to_string(newId);
      // The element now carries its real id in place of "NULL", so code that reads the tag
      // afterwards sees the stored account.
      element->SetAttribute("acct_id", idText);
      if (!prefs->AddAccountDefaults(idText)) {
        m_db->EndTransaction(2);
        prefs->Load();
        return false;
      }
      // If the account had id 12 in the backup and gets 57 here, the entry is 12 to 57; rows that
      // refer to the old id can be translated with it.
      recorded[oldId] = static_cast<int>(newId);
    } else if (matches.size() == 1 && !matches[0].empty()) {
      // 5. The existing account is reused unchanged.
      element->SetAttribute("acct_id", matches[0][0]);
      recorded[oldId] = StrToInt(matches[0][0]);
    }
    // 6. Several accounts of that name: the element is skipped.
  }
  // The mapping is published after all elements have been handled. Accounts skipped because their
  // name was ambiguous have no entry in it, so later steps must cope with an old id that is not
  // found.
  ids.emplace("accts_table", std::move(recorded));
  return true;
}
