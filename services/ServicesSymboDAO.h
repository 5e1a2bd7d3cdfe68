#pragma once
#include <map>
#include <set>
#include <string>

#include "model/accounts/HSymboDAO.h"
#include "services/ServiceFields.h"

class DBQueryResult;

// The symbol-table accessor of the services library: the program's HSymboDAO
// with the operations that only the services library uses. Built on the
// stack by each job (messages name it qmDao).
//
// Every name that enters a statement goes through the literal encoder, so
// names holding apostrophes, double quotes or "%" are written and found as
// they are.
class ServicesSymboDAO : public HSymboDAO {
 public:
  ServicesSymboDAO() = default;
  ~ServicesSymboDAO() override = default;

  // Joins the process's one database connection (the program has normally
  // opened it already, so this returns at once): database "qm_db", no host,
  // user "root", no password, port 0.
  bool init();

  // "SELECT columns FROM table tail" with dates, enumeration texts and amounts
  // formatted; true when the statement ran. Table and columns are names of
  // the schema; the tail holds only encoded values.
  bool Select(DBQueryResult& result, const std::string& table, const std::string& columns,
              const std::string& tail);
  // Adds every value of the column to the set.
  bool GetColumnValues(const std::string& table, const std::string& column, std::set<std::string>& values);
  // Adds every sym_name of sym_table to the set.
  bool GetSymbolNameSet(std::set<std::string>& names);
  // map[sym_name] = sym_qm_sym (empty when NULL) for every row of the table.
  void GetServiceSymbolMap(const std::string& table, std::map<std::string, std::string>& map);

  using HSymboDAO::InsertSymbol;
  // Inserts a sym_table row with exactly the columns of the map (not a
  // replace: an existing name makes it fail).
  bool InsertSymbol(const SymbolFields& fields);

  // ------------------------------------------ the security-master reply
  // Applies a reply (local name -> service-symbol entry, service symbol ->
  // master record) to sym_table, inactive_sym_table and the tables that name
  // symbols. Every entry must name a master record: otherwise false before
  // anything is written. Runs no transaction of its own: the caller wraps it
  // (a failure part-way leaves what the earlier statements wrote).
  bool ApplySecurityMasterReply(const std::map<std::string, SymbolFields>& brokerMap,
                                const std::map<std::string, SymbolFields>& masterMap);
  // Copies the local rows of the condition that carry no service symbol into
  // inactive_sym_table; their names go into archived.
  bool ArchiveUnmappedSymbols(const std::string& condition, std::set<std::string>& archived);
  // Writes the master record over the row of the existing name, or inserts it
  // (with a research symbol made when it has none) when the name is empty.
  bool WriteMasterRecord(const std::string& existingName, const SymbolFields& master);
  // Gives the archived copy of a local name its service symbol and record id.
  bool UpdateArchivedSymbol(const SymbolFields& entry);
  // Moves the rows of the archived names in the transaction, position,
  // corporate-action (source and target) and portfolio tables to their
  // service symbols, in one database transaction with the re-apply of the
  // symbols' corporate actions under the new names: all of it or nothing.
  // When that re-apply is refused, MoveRefusal tells why.
  bool MoveArchivedSymbols(const std::set<std::string>& archived);
  const std::string& MoveRefusal() const { return m_MoveRefusal; }
  // Deletes the local rows of the condition that carry no service symbol.
  bool DeleteUnmappedSymbols(const std::string& condition);

  // " IN ('A', 'B')" of the map's keys in map order, each key encoded as a
  // text literal.
  template <typename T>
  static std::string MakeNameList(const std::map<std::string, T>& names) {
    std::string list;
    for (const auto& entry : names) {
      if (!list.empty()) list += ", ";
      list += NameLiteral(entry.first);
    }
    return " IN (" + list + ")";
  }

 private:
  // The encoded SQL literal of a name.
  static std::string NameLiteral(const std::string& name);
  std::string m_MoveRefusal;
};
