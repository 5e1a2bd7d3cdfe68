#pragma once
#include <string>
#include <vector>

#include "core/ImportIdMap.h"

class Database;
class DBData;
class DBQueryResult;
class HFieldRecord;
class HTag;

// What a broker says an account holds: port_table, one row per account,
// symbol and side (TransType 1 Long, 2 Short) with the open quantity, the last
// quantity and the value. Both accessors are made on the caller's stack and
// keep the database object only.
//
// Account ids and sides are checked to be whole numbers and symbols go through
// the database library's literal encoder before they enter a statement; a
// record or argument that fails the check is not written and counts as a
// failure.

// Saves the positions of a broker's position list.
class PortTable {
 public:
  PortTable();
  virtual ~PortTable();
  PortTable(const PortTable&) = delete;
  PortTable& operator=(const PortTable&) = delete;

  // Saves every record of schema "port_schema" of the list: the row of its
  // (acct_id, sym_name, port_type) is updated when it exists, else inserted.
  // Each saved record is deleted and removed from the list; a record that
  // could not be saved stays in the list (the caller frees it) and the pass
  // goes on with the next one. Null entries are dropped. True when every
  // record was saved, the list is then empty.
  //
  // Runs under the database lock and then PortTableLock, so the look-up and
  // the write of a record never interleave with another call's.
  bool SavePositions(std::vector<DBData*>& records);

 private:
  Database* m_db;
};

// Broker positions for baseline discovery and for the import of a data file.
// Takes no lock of its own; the caller's transaction decides what stays.
class HPortfolioDAO {
 public:
  HPortfolioDAO();
  virtual ~HPortfolioDAO();
  HPortfolioDAO(const HPortfolioDAO&) = delete;
  HPortfolioDAO& operator=(const HPortfolioDAO&) = delete;

  // Deletes the account's rows of the symbol, both sides. True when the
  // statement ran.
  bool DeleteSymbol(const std::string& accountId, const std::string& symbol);

  // Inserts one confirmed position: fields 0 to 3 of the record are the
  // account id, the symbol, the side and the quantity (texts). The value is
  // the quantity times the symbol's current price in the symbol cache (0 for
  // an unknown symbol); the last quantity is the quantity.
  bool InsertPosition(HFieldRecord& position);

  // The net open quantity per symbol of an account ("-1": every account of
  // the current client): the result keeps the statement's three column names
  // (sym_name, port_type, port_open_qty) and gets one row per symbol in
  // ascending symbol order: the symbol, "Long" when the sum of both sides is
  // 0 or more else "Short", and the sum. A failed statement, an account text
  // that is not a number, or "-1" while no client is current give no rows.
  // Always true.
  bool GetOpenQuantities(const std::string& accountId, DBQueryResult& result);

  // Inserts the "element" children of an imported port_table tag with their
  // accounts renumbered through the "accts_table" map; an element whose
  // account is not in the map is skipped, and one whose row exists already
  // keeps the existing row. Without an account map nothing is imported (true).
  // A failed look-up gives false; a failed insert rolls the caller's
  // transaction back and gives false. Records no id map of its own.
  bool ImportFromTag(HTag* tag, ImportIdMap& idMaps);

 private:
  Database* m_db;
};
