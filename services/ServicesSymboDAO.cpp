/*
 * Joins the database connection, reads columns of the symbol tables into sets and maps, and
 * inserts symbol rows. The reads share Select, while InsertSymbol turns column indexes into names
 * and hands the record to the database object itself. The set and map readers add to what the
 * caller passes in and do not clear it.
 */
#include "services/ServicesSymboDAO.h"

#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"

namespace {
const char* const kSymTable = "sym_table";
const char* const kSymSchema = "sym_schema";
}  // namespace

bool ServicesSymboDAO::init() {
  bool created = false;
  return Database::Instance()->init("qm_db", "", "root", "", 0, created);
}

bool ServicesSymboDAO::Select(DBQueryResult& result, const std::string& table, const std::string& columns,
                              const std::string& tail) {
  return SelectFrom(result, table, columns, tail);
}

bool ServicesSymboDAO::GetColumnValues(const std::string& table, const std::string& column,
                                       std::set<std::string>& values) {
  DBQueryResult result;
  if (!Select(result, table, column, "")) return false;
  for (const auto& row : result)
    if (!row.empty()) values.insert(row[0]);
  return true;
}

bool ServicesSymboDAO::GetSymbolNameSet(std::set<std::string>& names) {
  return GetColumnValues(kSymTable, "sym_name", names);
}

void ServicesSymboDAO::GetServiceSymbolMap(const std::string& table, std::map<std::string, std::string>& map) {
  DBQueryResult result;
  // A failed select is not reported; the map just stays as it was.
  if (!Select(result, table, "sym_name, sym_qm_sym", "")) return;
  for (const auto& row : result) {
    if (row.empty()) continue;
    // A name already in the map is overwritten, so the last row read wins.
    map[row[0]] = row.size() > 1 ? row[1] : std::string();
  }
}

bool ServicesSymboDAO::InsertSymbol(const SymbolFields& fields) {
  DBData record(kSymSchema);
  for (const auto& [column, text] : fields) {
    std::string name = GetColumnName(column);
    // An index without a column name is skipped, and the other fields are still written.
    if (!name.empty()) record.SetField(name, text);
  }
  // The research symbol, which every symbol has, is the symbol itself unless given.
  if (record.GetField("sym_research").empty()) record.SetField("sym_research", record.GetField("sym_name"));
  return Database::Instance()->insert(record, kSymTable, false);
}

// Defined here, so the header's MakeNameList template needs no include of the encoder.
std::string ServicesSymboDAO::NameLiteral(const std::string& name) { return SqlText(name); }
