#pragma once
#include <functional>
#include <string>

#include "core/ImportIdMap.h"

class Database;
class DBQueryResult;
class HTag;

// The data manager's reads and imports of the trade tables: a client's
// transactions for its backup, and the import of a data set's transactions,
// their fund details, option events and mark-to-market events with their
// trades into the current database under new ids.
//
// Every importer runs inside the caller's database transaction and takes the
// ids of the tables before it from the ImportIdMap (old id to new id per table
// name). A row that refers to an account, transaction or event that was not
// imported is skipped, so no imported row ever points at another client's
// data. A failed insert rolls the caller's transaction back and gives false.
// Built on the caller's stack; keeps the database object only; shows no
// messages.
class HTradeTablesImport {
 public:
  HTradeTablesImport();
  virtual ~HTradeTablesImport() = default;
  HTradeTablesImport(const HTradeTablesImport&) = delete;
  HTradeTablesImport& operator=(const HTradeTablesImport&) = delete;

  // Every column of trans_table, in the table's column order and with the
  // plain values of a table dump, for the transactions of the client's
  // accounts, by trans_id. Rows are appended. False for a client id that is
  // not a number or when the statement fails. (The transaction store's
  // GetClientTransactions.)
  bool GetClientTransactions(DBQueryResult& result, const std::string& clientId);

  // trans_table, through the transaction store's InsertTree: each transaction
  // whose account is in the "accts_table" map goes in under a new trans_id
  // with the new account id, its total recomputed and a change date of now;
  // its symbol is queued with the corporate-action engine; old to new ids are
  // recorded under "trans_table". A duplicate mark (trans_ref_id) is
  // renumbered when the transaction it refers to came in too, and dropped
  // (trans_dup 0) otherwise. Without an account map nothing is imported
  // (true).
  bool ImportTransactions(HTag* table, ImportIdMap& ids);
  // The same, row by row: a trade the database refuses is named through
  // refused (the element, the reason) and left out.
  bool ImportTransactions(HTag* table, ImportIdMap& ids,
                          const std::function<void(const HTag& element, const std::string& reason)>& refused);
  // mutual_fund_table, through the transaction store's InsertTreeWithFunds:
  // the rows of imported transactions, renumbered. Without a transaction map
  // nothing is imported (true).
  bool ImportFunds(HTag* table, ImportIdMap& ids);
  // event_table: option events under new ids with trans_id and, when set,
  // gen_trans_id renumbered. Without a transaction map nothing is imported.
  bool ImportOptionEvents(HTag* table, ImportIdMap& ids);
  // m2m_event_table: events of imported accounts under new ids, recorded
  // under "m2m_event_table". Without an account map nothing is imported.
  bool ImportM2MEvents(HTag* table, ImportIdMap& ids);
  // m2m_trans_table: rows whose event and both trades were imported,
  // renumbered. Without a transaction or event map nothing is imported.
  bool ImportM2MTrades(HTag* table, ImportIdMap& ids);

 private:
  // Inserts the element and reads its generated key with no other statement
  // in between; rolls the caller's transaction back when the insert fails.
  bool InsertWithId(HTag* element, const std::string& table, unsigned long& id);
  // Inserts the element; rolls the caller's transaction back when it fails.
  bool Insert(HTag* element, const std::string& table);

  Database* m_db;
};
