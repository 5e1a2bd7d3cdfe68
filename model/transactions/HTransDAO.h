#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/HDateTime.h"
#include "core/HTable.h"
#include "core/ImportIdMap.h"
#include "model/transactions/TradeWriteRight.h"

class Database;
class DBData;
class DBQueryResult;
class HFieldRecord;
class HTag;
class HTable;
class TransFilter;
class TransRecord;
struct HReportCriteria;

// The sums of a position list, filled by HTransDAO::ComputeRunningPositions.
struct PositionTotals {
  double m_SumQuantity = 0;
  double m_SumCommission = 0;
  double m_SumFees = 0;
  double m_SumTotal = 0;
  // The running position of the last row processed, as written into it.
  std::string m_strPosition = "0";
  double m_Bought = 0;
  double m_Sold = 0;
};

// During a restore, for each table name the map from old ids to new ids.
typedef ImportIdMap IdMaps;

// The one gateway to trans_table: every write, delete and read of
// transactions goes through an HTransDAO built on the caller's stack.
//
// Values from outside enter SQL only through the literal encoder: ids, id
// lists and account selectors must be whole numbers, or the call gives false
// (0 for counts, -1 for CountUnconfirmed) before any statement is sent;
// symbols, notes and dates are written as string literals. Ids and id lists
// are decimal text, lists joined by commas.
//
// Account selectors: "-1" every account of the current client, "-2" its
// taxable accounts, "-3" its non-taxable accounts, any other number one
// account. While the show-duplicates flag (g_bShowDuplicates, the client
// preference "show_dup_trans") is off, the lists and counts hide rows marked
// as duplicates (trans_dup 1).
//
// Writes that change a trade queue its symbol with the corporate-action
// engine from the earliest trade date they touch while an engine is
// installed (a change of the date, quantity, price, action, symbol or
// account alike), as the change is made.
//
// The store is the one door to the trades events own: whoever calls it, a
// deletion of a trade that an event made or closed, or a change of its
// trade date, quantity, price, action or symbol, is refused (false, nothing
// written) unless the store was built with the right of the work that owns
// the trade (TradeWriteRight; which right lets which hold through is in
// TradeHolds.h). The holds are read from the stored data in a few
// statements per thousand ids, once per call. A change of only the account,
// notes or fees goes through. A corporate action's lock (lock_id 2) is the
// action's: a write without its right keeps a stored lock and cannot set
// one. RefusedTradeId tells which trade a refusal met.
//
// Store-wide state shared by every HTransDAO: the store lock and the last id
// (64-bit, like trans_id). The store lock is taken after the database lock
// and never across a database transaction of its own.
class HTransDAO {
 public:
  HTransDAO();
  // A store for an event's own work: its writes may delete and change the
  // trades that work owns (see TradeWriteRight).
  explicit HTransDAO(const TradeWriteRight& right);
  virtual ~HTransDAO();
  HTransDAO(const HTransDAO&) = default;
  HTransDAO& operator=(const HTransDAO&) = default;

  // ------------------------------------------------------------ writes

  // Inserts the record as a new row (slot 0 is ignored; the server numbers
  // the row) with every column but trans_recon, trans_dup and trans_ref_id,
  // which take their defaults; empty values are stored as NULL, and the
  // change date is now. On success the new id goes into slot 0 and the last
  // id. Refused (false, no row, slot 0 untouched): no account, symbol or
  // trade date, a number slot that is not a number, an account or symbol
  // that does not exist. The symbol is queued from the trade date.
  bool Insert(TransRecord& rec);
  // The same with trans_recon from slot 16, inside its own database
  // transaction; on success the symbol is queued from the trade date.
  bool InsertWithRecon(TransRecord& rec);
  // Writes slots 1 to 21 and 24 to 28 over the row of slot 0 (trans_dup,
  // trans_ref_id and the change date stay); queues the symbol on success from
  // the earlier of the old and new trade dates (the old symbol too from its
  // date, when the symbol changed).
  bool ModifyTransaction(TransRecord& rec);
  // The same for many stored rows at once, writing only the given slots of
  // each record (never the id, symbol or trade date) in one statement; every
  // record must be writable as ModifyTransaction requires and name a stored
  // row, or nothing is sent. Each row's symbol is queued from its trade date.
  bool ModifyTransactions(const std::vector<TransRecord>& recs, const std::vector<int>& slots);
  // trans_dttrade of one row; the symbol is queued from the earlier date.
  bool SetTradeDate(const std::string& transId, const std::string& dateText);
  // New times of stored trades, all in one database transaction or none:
  // trans_dttrade, trans_dtsettle when given, and the user note when
  // setNote. Refused whole, as SetTradeDate, when one trade is held; each
  // symbol is queued from the earliest date touched.
  struct TradeTime {
    std::string transId;
    std::string tradeDate;
    std::string settleDate;  // empty: left as stored
    std::string note;
    bool setNote = false;
  };
  bool SetTradeTimes(const std::vector<TradeTime>& times);
  // Moves the trades to another account (the account move and Transfer
  // Transactions): only acct_id changes, which no hold refuses; each symbol
  // is queued from the earliest date moved. The accounts are marked changed.
  bool MoveToAccount(const std::string& idList, const std::string& acctId);
  // Renames every trade of a symbol (the security-master service's move of
  // a symbol it knows under another name, which moves the symbol's actions
  // with them): all its trades go together, so no lot is parted from the
  // action that made or closed it. Both symbols are queued from the earliest
  // trade date.
  bool MoveWholeSymbol(const std::string& from, const std::string& to);
  // Drops the duplicate marks (state 1) of one account and symbol; ignored
  // duplicates (state 2) keep theirs.
  bool ClearDuplicates(const std::string& acctId, const std::string& symbol);
  // Sets the action with its position and type, and marks the row's account
  // changed in the selection state; the symbol is queued from the trade
  // date. False for a value that is not an action.
  bool SetActionTypePos(const std::string& transId, int action);
  // lock_id of the rows: NULL for 0, the number otherwise. Setting or
  // clearing a corporate action's lock needs that action's right.
  bool SetLock(const std::string& idList, int lockId);
  // trans_recon and the user note of one row.
  bool SetReconciled(const std::string& transId, bool reconciled, const std::string& note);
  // Inserts each "trans_schema" record in order; a record that went in is
  // queued, deleted and removed from the vector, one that failed stays and
  // makes the result false. The last id is the last insert's.
  bool InsertRecords(std::vector<DBData*>& records);
  // The same, row by row: a record that cannot be stored (a missing or
  // unreadable value, a date outside the years 1 to 9999, a number or text
  // its column refuses) is handed to refused with the reason and stays in
  // the vector; every other record is stored. False only when the open
  // transaction was lost on the way (the rest is then not stored).
  using RefusedRecord = std::function<void(const DBData& record, const std::string& reason)>;
  bool InsertRecords(std::vector<DBData*>& records, const RefusedRecord& refused);
  // Queues the symbol of trades a writer stored past the store (an import's
  // batch of rows) from the trade date, as the store queues what it writes:
  // inside the writer's transaction, whose commit applies it.
  static void QueueWritten(const std::string& symbol, const std::string& tradeDate);
  // Restores the "element" children of a backup's trans_table tag inside the
  // caller's transaction: each element whose account is in the map under
  // "accts_table" gets its total recomputed and goes in under a new id with
  // the new account id and a change date of now; its symbol is queued. A
  // duplicate mark is renumbered when the transaction it names came in too
  // and dropped otherwise. Old to new ids are recorded under "trans_table".
  // Elements of other accounts are skipped; a failing element rolls the
  // caller's transaction back and gives false. Without an account map nothing
  // is inserted (true).
  bool InsertTree(HTag* tableTag, IdMaps& maps);
  // The same, row by row: an element the database refuses is handed to
  // refused with the reason and left out (its old id unmapped); the others
  // are stored. A failure that takes the transaction with it rolls back and
  // gives false.
  using RefusedElement = std::function<void(const HTag& element, const std::string& reason)>;
  bool InsertTree(HTag* tableTag, IdMaps& maps, const RefusedElement& refused);
  // As InsertTree, for a prior-year archive that gives back what it took:
  // every value of each element is stored as it stands, its total and
  // change date included (nothing is recomputed); only the id, the account
  // and a duplicate mark are mapped as above. An element without a change
  // date gets now.
  bool InsertTreeAsStored(HTag* tableTag, IdMaps& maps);
  // The same, each trade recording in the column (a number column of
  // trans_table outside the field schema) the id it had in the tree, or the
  // value of that column it carries. Every insert of a tree keeps the
  // trans_restored_from a row carries, with its trans_restored_home.
  bool InsertTreeAsStored(HTag* tableTag, IdMaps& maps, const std::string& oldIdColumn);
  // The same, each trade stored with the mark of the action that made it
  // (trans_made_by) that madeBy gives it: madeBy is handed the tree ids of
  // the rows about to be stored and fills in the marks by tree id (a row
  // it gives none is stored unmarked).
  using MadeByOf = std::function<void(const std::set<std::int64_t>& stored, std::map<std::int64_t, std::int64_t>& marks)>;
  bool InsertTreeAsStored(HTag* tableTag, IdMaps& maps, const std::string& oldIdColumn, const MadeByOf& madeBy);
  // Whether InsertTreeAsStored queues each restored trade's symbol from its
  // date (the default). A prior-year archive whose trades come back linked to
  // their events asks for none: it queues what it must itself.
  void SetQueueRestored(bool queue) { m_QueueRestored = queue; }
  // Whether InsertTreeAsStored stores each trade under the id it had in the
  // tree when no trade of the database holds that id (a prior-year archive
  // gives back the ids its deletion freed, so trades alike in everything
  // keep the order they were entered in); a trade whose id is taken gets a
  // new one. Off by default: every other insert takes new ids.
  void SetKeepFreeIds(bool keep) { m_KeepFreeIds = keep; }
  // Restores the fund rows of a backup's mutual_fund_table tag after
  // InsertTree, under the new transaction ids; a row whose transaction was not
  // restored is skipped. A failing insert rolls back and gives false.
  // Without a "trans_table" map nothing is inserted (true).
  bool InsertTreeWithFunds(HTag* fundTag, IdMaps& maps);

  // ------------------------------------------------------------ deletes

  // Deletes the rows with their fund rows (the schema's cascades take their
  // groups, adjustments, events, corporate-action and mark-to-market links
  // and positions) and makes every row marked as a duplicate of one of them
  // an ordinary row; with useTransaction all in one database transaction.
  // The accounts of the rows are marked changed. With queueChange each
  // symbol is queued from the earliest date deleted (the corporate-action
  // engine's own undo deletes what it generated without).
  // knownAccounts, when given, are the rows' accounts as the caller read them
  // (no statement reads them again).
  bool DeleteTransactions(const std::string& idList, bool useTransaction, bool queueChange = true,
                          const std::set<std::string>* knownAccounts = nullptr);
  // Deletes every transaction of the account with its fund rows, events and
  // groups (with their adjustments), in one database transaction: all go or
  // nothing does. Refused whole (false, nothing deleted) when an event made
  // or closed one of them, as DeleteTransactions refuses it; each symbol is
  // queued from its earliest date deleted.
  bool DeleteAccountTransactions(const std::string& acctId);
  // Deletes the current client's Journal Out reminders (action 48) of options
  // dated on or after the option's expiry (of one account when acctId is a
  // number above 0) and announces each symbol changed. False when there are
  // none.
  bool DeleteExpiredJournalOutReminders(const std::string& acctId);

  // The trade the last refused write of this store met (its id) and the
  // holds that refused it (TradeHold bits); empty and 0 after a write that
  // was not refused for a hold. A hold that could not be read refuses with
  // the id empty and holds 0, and RefusedUnread true.
  const std::string& RefusedTradeId() const { return m_RefusedId; }
  // Every write runs in a database transaction: the caller's when its
  // thread holds one, else one of its own, whose commit applies again the
  // corporate actions the write queued (ReapplyAtCommit). When that re-apply
  // was refused or failed, the write is rolled back whole (false) and this
  // tells why, naming what refused it; empty otherwise. Inside the caller's
  // transaction the re-apply runs at the caller's commit instead.
  const std::string& ReapplyRefusal() const { return m_ReapplyRefusal; }
  unsigned RefusedHolds() const { return m_RefusedHolds; }
  bool RefusedUnread() const { return m_RefusedUnread; }
  const TradeWriteRight& Right() const { return m_Right; }

  // ------------------------------------------------------------ reads and ids

  // Slots 0 to 28 of the row (dates as packed numbers, amounts plain,
  // enumerations as numbers unless enumsAsText). No row leaves the record as
  // it was and gives true.
  bool GetTransaction(const std::string& transId, TransRecord& rec, bool enumsAsText = false);
  // The slots of a row read with the store's transaction columns (as
  // GetTransaction and GetTransactionsByIds read them) set in the record.
  static void RecordFromRow(const std::vector<std::string>& row, TransRecord& rec);
  // GetTransaction for many trades, a thousand to a statement: each trade
  // found goes into `rows` under its trans_id (ids given twice are read
  // once). False, and `rows` holding what was read before, when an id is no
  // whole number or a statement fails.
  bool GetTransactions(const std::vector<std::string>& transIds,
                       std::unordered_map<std::string, std::unique_ptr<TransRecord>>& rows);
  void GetAccountTransIds(const std::string& acctId, DBQueryResult& out);
  bool GetAccountsOfTransactions(const std::string& idList, std::set<std::string>& accounts);
  // Reads the highest trans_id into the last id.
  bool GetMaxTransId();
  std::uint64_t GetLastInsertId();

  // ------------------------------------------------------------ counts

  // True when the symbol has a transaction on or after the local date; false
  // for none and for a failing statement.
  bool CountSince(const std::string& fromDate, const std::string& symbol);
  // The number of transactions of the account (empty or "-1": of every
  // account of the current client) and symbol (empty or "-1": all); 0 when
  // the statement fails.
  int CountByAccount(const std::string& acctId, const std::string& symbol);
  int CountTransactions();
  // The current client's open reminders (of one account when acctId is a
  // number above 0), with or without the expiry reminders.
  bool CountByActions(int& count, const std::string& acctId, bool withExpiryReminders);

  // ------------------------------------------------------------ full rows and ids
  // Selects return true when the statement ran (also without rows) and append
  // the rows to out.

  // The 29 columns from trans_id to trans_fx, then trans_change_date: every
  // stored field of the rows; withMarks adds the action that made each
  // (trans_made_by) and the archive trade it was restored from
  // (trans_restored_from, with trans_restored_home: the database whose
  // numbering that id is in, none where it is this one's).
  bool GetTransactionsByIds(const std::string& idList, DBQueryResult& out, bool withMarks = false);
  // Every column of the client's transactions in the table's column order,
  // plain values as a table dump holds them, by trans_id (the per-client
  // backup).
  bool GetClientTransactions(const std::string& clientId, DBQueryResult& out);
  bool GetAccountSymbolFullRows(const std::string& acctIdList, const std::string& symbol, DBQueryResult& out);
  // The ids of the transactions traded on or before the date, of one account
  // or, for "-1", of every account of the current client.
  bool GetTransactionIdsUpTo(const HDateTime& upTo, const std::string& acctId, DBQueryResult& out);

  // ------------------------------------------------------------ symbols

  bool GetSymbolsWithTransactions(const std::string& acctId, DBQueryResult& out);
  bool GetClientSymbols(DBQueryResult& out);
  // symType "-1" for every type.
  bool GetSymbolList(const std::string& acctSel, const std::string& symType, bool fromPositions,
                     DBQueryResult& out);
  bool GetSymbolTypesInUse(const std::string& acctSel, DBQueryResult& out);
  // The year of the current client's earliest trade (dates before 1900, the
  // unset ones, left out); 0 when it has none or the query failed.
  int GetFirstTradeYear();

  // ------------------------------------------------------------ rows for the maintenance engines

  bool GetAccountSymbolRows(const std::string& acctId, const std::string& symbol, DBQueryResult& out);
  // The symbol names the account's stored trades carry among the given
  // names, once each (marked duplicates included), as stored; the server
  // takes a name as one of the given ones as it does for sym_name = name.
  bool GetAccountSymbolNames(const std::string& acctId, const std::vector<std::string>& symbols,
                             DBQueryResult& out);
  // The note ids of the account's stored trades that the server takes as
  // equal to one of the given ids (each compared in the form an insert
  // stores it), as they read back; an id the column refuses is not asked.
  bool GetAccountNoteIds(const std::string& acctId, const std::vector<std::string>& noteIds, DBQueryResult& out);
  bool GetPositionRows(const std::string& acctSel, DBQueryResult& out);
  // Clears the duplicate marks of the account and symbol first.
  bool GetDuplicateCandidates(const std::string& acctId, const std::string& symbol, const bool& excludeIgnored,
                              DBQueryResult& out);
  // The rows of every symbol of the account in one statement, marks left as
  // they are (the caller rewrites the marks that change): the columns of
  // GetDuplicateCandidates followed by sym_name and trans_ref_id, ordered by
  // symbol, trade date and id.
  bool GetAccountDuplicateRows(const std::string& acctId, const bool& excludeIgnored, DBQueryResult& out);
  bool GetSequenceRows(const std::string& acctId, DBQueryResult& out);
  // The rows of GetSequenceRows one at a time as the server stores them:
  // trade id, trade time (UTC "YYYY-MM-DD HH:MM:SS"), action number,
  // quantity and total scaled by 1,000,000, and symbol. For a scan that
  // formats only the few rows it reports. False when the select fails.
  bool EachSequenceRow(const std::string& acctId, const std::function<void(const HRow&)>& onRow);
  bool GetSequenceCheckRows(const std::string& acctId, DBQueryResult& out);
  bool GetInvalidCheckRows(const std::string& acctId, DBQueryResult& out);

  bool GetFillRows(const std::string& acctId, DBQueryResult& out);
  // An empty account selects every account of the current client.
  bool GetRecalcRows(const std::string& acctId, DBQueryResult& out);
  bool GetAccountReconRows(const std::string& acctId, DBQueryResult& out);

  // ------------------------------------------------------------ lots and options

  bool GetTradeLots(DBQueryResult& out, const TransFilter& f, bool format);
  bool GetEventLots(DBQueryResult& out, const std::string& symbol, int action, const std::string& acctId);
  bool GetEventGeneratedQuantities(DBQueryResult& out, const std::string& symbol);
  bool GetUngroupedLots(DBQueryResult& out);
  bool GetOpenOptionLots(const std::string& symbol, DBQueryResult& out);
  bool GetExpiringOptionLots(bool limitByDate, const HDateTime& upTo, const std::string& idList,
                             DBQueryResult& out);
  bool GetExpiredOptionLots(const HDateTime& fromDate, const HDateTime& toDate, const std::string& acctSel,
                            DBQueryResult& out);
  bool GetOptionTransactions(DBQueryResult& out, const std::string& acctSel, const std::string& clientId);
  // The open lot's quantity already in Journal Out groups; qty keeps its
  // value when there is none.
  bool GetJournalOutQuantity(const std::string& transId, double& qty);
  bool GetClientQuantities(std::map<std::string, double>& qty);
  // The earliest trade date (local) of the current client's trades of the
  // symbol, of the actions of the list when it is not empty; first is left
  // as it was when there is none.
  bool GetFirstTradeDate(const std::string& symbol, const std::string& actionList, HDateTime& first);
  bool GetUnderlyingBuys(const std::vector<std::string>& optionSymbols, const std::string& acctSel,
                         DBQueryResult& out);

  // ------------------------------------------------------------ reports and exports

  bool GetSelectedTransactions(const HReportCriteria& criteria, DBQueryResult& out);
  bool GetStatusSummaryRows(DBQueryResult& out, const std::string& acctSel, const HDateTime& from,
                            const HDateTime& to);
  bool Get1099ReconRows(DBQueryResult& out, const std::string& acctId, const std::string& symTypeList,
                        const int& view, const HDateTime& from, const HDateTime& to, const std::string& transId);
  bool GetTransactionsForCsv(DBQueryResult& out, const TransFilter& f);
  // The history rows of the listed transactions; withDuplicates also gives
  // rows marked as duplicates while the show-duplicates flag is off.
  bool GetTransactionsForExport(const std::string& idList, DBQueryResult& out, bool withDuplicates = false);
  // The number of unconfirmed placeholder rows; -1 when the statement fails.
  int CountUnconfirmed(const std::string& acctSel);
  bool GetAccountCashMargin(const std::string& acctId, double& cash, double& margin);
  bool GetFundInfo(HFieldRecord& rec, const std::string& transId, bool enumsAsText);
  bool GetPositionTransaction(const std::string& posId, TransRecord& rec, HFieldRecord& position,
                              bool enumsAsText);

  // ------------------------------------------------------------ search and position list
  // The transactions screen's search by view and the positions screen's
  // list (HTransDAOSearch.cpp). Search texts enter as encoded literals with
  // backslashes doubled for LIKE; "%" and "_" stay wildcards. The account of
  // the filter is "-1", "-2", "-3" or an account of the current client;
  // anything else lists nothing (false).

  // "select" with the 21 columns of a transaction-list row, the tables and
  // their join, and the duplicate filter.
  void AppendTransactionColumns(std::ostringstream& sql);
  // False, out untouched, when the filter is refused or the statement fails.
  bool SearchTransactions(DBQueryResult& out, const TransFilter& filter, bool screenPrecision);
  void FormatTransactionRows(DBQueryResult& rows, const TransFilter& filter, bool screenPrecision);
  // The transactions linked through corporate actions to those of the id
  // list, never one of the list; false for a list that is not made of numbers.
  bool GetCorporateActionLinked(DBQueryResult& out, const TransFilter& filter, const std::string& excludeIds,
                                bool screenPrecision);
  // Appends one 14-column position row per search row.
  bool GetPositionList(HTable& rows, TransFilter filter);
  void MakePositionRow(const std::vector<std::string>& source, std::vector<std::string>& target);
  // The running position per symbol by trade time (equal times in list
  // order) into column 7 of every row, and the sums.
  void ComputeRunningPositions(HTable& rows, PositionTotals& totals, int decimals);

 private:
  // The rows of one account that the sequence and invalid-transaction checks
  // read; the latter adds a column and a condition.
  bool SelectCheckRows(const std::string& acctId, const std::string& extraColumns,
                       const std::string& extraCondition, DBQueryResult& out);

  // The duplicate finder and the recalculation engine write their marks and
  // recomputed columns through UpdateWhere; they build both clauses from
  // numbers and encoded literals only.
  friend class HDuplicateFinder;
  friend class HRecalcEngine;
  bool UpdateWhere(const std::string& setClause, const std::string& whereClause);

  bool InsertRow(const TransRecord& rec, bool withRecon, std::uint64_t& id);
  bool InsertElement(HTag* element, const std::string& table, std::uint64_t& id);
  bool InsertTreeRows(HTag* tableTag, IdMaps& maps, const RefusedElement& refused, bool asStored,
                      const std::string& oldIdColumn = std::string(), const MadeByOf& madeBy = {});
  bool Run(const std::string& sql);
  bool Select(const std::string& sql, DBQueryResult& out, bool dates, bool enums, bool amounts);
  // Runs `head in (literals)` in parts of a few hundred values, every part's
  // rows appended to out.
  bool SelectAmong(const std::string& head, const std::vector<std::string>& literals, DBQueryResult& out);
  void MarkAccountsChanged(const std::set<std::string>& accounts);

  // Whether a write against the holds may touch the trades; false (with
  // the refusal recorded) when a hold the right does not let through holds
  // one of them, or the holds cannot be read.
  bool MayWrite(const std::vector<std::string>& transIds, unsigned against);
  void ClearRefusal();
  // Runs the write in the caller's transaction or in one of its own (see
  // ReapplyRefusal).
  bool Written(const std::function<bool()>& write);

  Database* m_db;
  TradeWriteRight m_Right;
  bool m_QueueRestored = true;
  bool m_KeepFreeIds = false;
  std::string m_RefusedId;
  std::string m_ReapplyRefusal;
  unsigned m_RefusedHolds = 0;
  bool m_RefusedUnread = false;
};
