#pragma once
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/HFieldRecord.h"
#include "core/ImportIdMap.h"

class Database;
class DBData;
class DBQueryResult;
class HCurrencyRecord;
class HTag;

// The columns of an AccountRow, in the order of the synchronisation rows
// (AccountsTable::GetSyncAccounts). Columns 10, 11 and 30 to 35 come from the
// account's broker.
enum AccountColumn : int {
  AcctColId = 0,
  AcctColName = 1,
  AcctColNum = 2,
  AcctColUsername = 3,
  AcctColPass = 4,
  AcctColValue = 5,
  AcctColCashAvail = 6,
  AcctColLastSync = 7,
  AcctColTax = 8,
  AcctColBrokId = 9,
  AcctColBrokName = 10,
  AcctColBrokOfxUrl = 11,
  AcctColLastRec = 12,
  AcctColSyncDtStrt = 13,
  AcctColSyncDtEnd = 14,
  AcctColSyncMthd = 15,
  AcctColClientId = 16,
  AcctColUndoId = 17,
  AcctColMtoM = 18,
  AcctColSyncable = 19,
  AcctColStartCash = 20,
  AcctColStartMargin = 21,
  AcctColRiskPerPos = 22,
  AcctColMarginBalance = 23,
  AcctColShortBalance = 24,
  AcctColLastDtEnd = 25,
  AcctColArchived = 26,
  AcctColTransCurName = 27,
  AcctColRptCurName = 28,
  AcctColDaysPerReq = 29,
  AcctColBrokOrg = 30,
  AcctColBrokFid = 31,
  AcctColBrokBid = 32,
  AcctColBrokAppId = 33,
  AcctColBrokAppVer = 34,
  AcctColBrokOfxVer = 35,
  AcctColCount = 36,
};

// One account with its broker's name and OFX fields: 36 text columns, all
// empty when made, addressed by AccountColumn.
class AccountRow : public HFieldRecord {
 public:
  AccountRow();
};

// The accessor of accts_table (and of the few currency-table reads and the
// one currency insert that the account dialogs need). It is built on the
// caller's stack for one job, keeps no account data, shows no messages and
// reports every failure as false.
//
// Account selectors: where an id text is expected, "-1" stands for all
// accounts of the current client, "-2" for its taxable and "-3" for its
// non-taxable accounts; only GetStartingCash resolves them. The reserved
// names "all", "all taxable" and "all non-taxable" (compared after lowering)
// stand for them and cannot name an account.
//
// The sign-on password (acct_pass) is kept encrypted at rest (see
// platform/SecretStore.h): every write stores the encrypted form and every
// read hands back the password in clear; a stored password written before
// encryption reads as it stands. A password whose encrypted form does not fit
// the column is refused rather than cut.
//
// Ids and names from callers enter statements only through the literal
// encoder: an id that is not a whole number fails the call without a
// statement.
class AccountsTable {
 public:
  AccountsTable();
  virtual ~AccountsTable() = default;
  AccountsTable(const AccountsTable&) = delete;
  AccountsTable& operator=(const AccountsTable&) = delete;

  // The reserved-name map (filled once, thread-safe; never emptied).
  static void InitReservedNames();
  // True when the name, with A-Z lowered, is "all", "all taxable" or
  // "all non-taxable".
  static bool IsReservedAccountName(const std::string& name);
  // The selector text of a reserved name ("-1", "-2", "-3"); false otherwise.
  static bool GetReservedSelector(const std::string& name, std::string& selector);

  // --- writes of one account
  // Adds the account for the current client with its default report methods,
  // in one transaction; the new id is written into column 0. A reserved or
  // empty name is refused.
  bool InsertAccount(AccountRow& row);
  // Writes the dialog's columns of the account of column 0. A reserved or
  // empty name is refused.
  bool ModifyAccount(AccountRow& row);
  bool SetRiskProfile(AccountRow& row);
  bool SetArchived(const std::string& acctId, bool archived);
  // The account's number (a statement's ACCTID the user chose it for).
  bool SetAccountNumber(const std::string& acctId, const std::string& number);
  bool SetSyncRange(int acctId, int syncMethod, const std::string& start, const std::string& end);
  // The last download time, and the broker's end date parsed from OFX text (the
  // last download time when that text is empty).
  bool SetLastSync(const std::string& acctId, const std::string& lastSync, const std::string& ofxEndDate);
  bool SetAccountCurrencies(int acctId, const std::string& transCurrency, const std::string& rptCurrency);
  // Modifies the account with the caller's record and deletes the record (in
  // every case: the accessor takes it over). False for a null record. A
  // password in the record is stored encrypted; a reserved or empty name is
  // refused.
  bool ModifyFields(const std::string& acctId, DBData* record);

  // --- whole-account and multi-row writes
  // Deletes the account and everything that belongs to it in one transaction:
  // portfolio rows, transactions with their funds, events and groups, report
  // methods, the account row, and through the schema's cascades its 1099
  // totals, positions and the rest. On failure nothing is removed. An
  // account that holds a trade an applied corporate action closed or made
  // (GetLinkedCorporateActions) is refused, nothing removed: its link rows
  // would go with it and leave the action half linked, its other lots
  // closed for good once the action is deleted.
  bool DeleteAccount(const std::string& acctId);
  // The applied corporate actions whose links reach a trade of the account
  // (the lot an action closed, the closing trade it generated or the lot it
  // made), each once, by date: rows of event_id, the action's kind as its
  // display text, its symbol and its date as month/day/year (the local
  // day). False when the read fails.
  bool GetLinkedCorporateActions(const std::string& acctId, DBQueryResult& actions);
  // Moves the listed transactions (comma-separated trans_id values) and their
  // positions to the target account in one transaction, the trades through
  // the transaction store (HTransDAO::MoveToAccount), which queues their
  // symbols' corporate actions from the earliest trade moved.
  bool MoveTransactions(int sourceAcctId, int targetAcctId, const std::string& transIds);
  // Stores each account's new password (encrypted); every entry is tried, and
  // the result is false when any of them failed.
  bool SetAccountPasswords(const std::map<int, std::string>& passwords);

  // --- reads into one record (the id from column 0)
  // The account's columns 0 to 29 with display dates: "Never" for no last
  // download or reconciliation, month/day/year for the download range. False
  // (and the row unchanged) when the account does not exist.
  bool GetAccount(AccountRow& row);
  // All 36 columns of the account, dates as packed values; false when none.
  bool GetAccountWithBroker(const std::string& acctId, AccountRow& row);
  // Columns 0, 1, 7, 13, 14 and 15 with dates as display text; a missing
  // account stores nothing.
  bool GetSyncSchedule(AccountRow& row);

  // --- reads into the caller's result (rows are appended)
  bool GetAccountNames(DBQueryResult& result);
  // acct_id, acct_name and acct_num of the current client's accounts.
  bool GetAccountNumbers(DBQueryResult& result);
  // One account when the id is not empty, else the current client's, by name.
  bool GetAccounts(DBQueryResult& result, const std::string& acctId);
  bool GetArchiveStates(DBQueryResult& result, const std::string& acctId);
  bool GetAccountCurrencies(DBQueryResult& result);
  bool GetMarkToMarketAccounts(DBQueryResult& result);
  bool GetSyncableAccounts(DBQueryResult& result);
  bool GetSyncStatus(DBQueryResult& result);
  bool GetRiskProfiles(DBQueryResult& result);
  // One account of the current client, or all of them for -1.
  bool GetRiskProfile(DBQueryResult& result, int acctId);
  bool GetClientAccountsWithBroker(DBQueryResult& result);
  // The 36 AccountRow columns of the current client's syncable accounts.
  bool GetSyncAccounts(DBQueryResult& result);
  // Every account row of the client, for its backup.
  bool GetClientAccountRows(DBQueryResult& result, const std::string& clientId);
  // The account rows of the accounts that hold the listed transactions.
  bool GetAccountsOfTransactions(DBQueryResult& result, const std::string& transIds);

  // --- scalar reads
  bool GetAccountName(int acctId, std::string& name);
  bool GetAccountIdByName(const std::string& name, int& acctId);
  bool IsMarkToMarket(int acctId);
  bool IsSyncable(const std::string& acctId);
  // True when the account has matched groups (locked ones for the second).
  bool CountGroups(const std::string& acctId);
  bool CountLockedGroups(const std::string& acctId);
  // The number of accounts of all clients; 0 when the statement fails.
  int CountAccounts();
  bool GetLowestAccountId(int& acctId);
  // The summed starting cash of an account or of a selector's accounts.
  bool GetStartingCash(const std::string& selector, double& cash);
  bool GetCurrencyPair(int acctId, std::string& transCurrency, std::string& rptCurrency);
  // True when the accounts of all clients use at least two report currencies
  // (an account without one counts as "USD").
  bool HasSeveralReportCurrencies();
  bool GetAccountNameList(std::set<std::string>& names, bool lowerCase);
  bool GetAccountsWithDuplicates(std::set<int>& acctIds);

  // --- currency table
  bool InsertCurrency(HCurrencyRecord& record);
  bool GetCurrencies(std::vector<std::pair<std::string, std::string>>& currencies);

  // --- backup import
  // Imports the "element" children of a backup's accts_table within the
  // caller's transaction: an account whose name the target client already has
  // once is reused, a name held twice is skipped, any other is inserted with
  // its default report methods. Records old to new ids under "accts_table".
  // Rolls the caller's transaction back when a write fails.
  bool ImportFromTag(HTag* table, ImportIdMap& ids, const std::string& targetClientId);

 private:
  bool Select(const std::string& sql, bool fmtDate, bool enumText, bool fmtAmount, DBQueryResult& result);
  bool SelectInto(const std::string& sql, bool fmtDate, bool enumText, bool fmtAmount, DBQueryResult& result);
  bool Modify(const DBData& record, const std::string& acctId);
  bool DeleteTransactions(const std::string& acctId);
  // The stored form of a password, checked to fit the column.
  bool StoredPassword(const std::string& password, std::string& stored);
  int PasswordColumnWidth();

  Database* m_db;
};
