// The apply step of a security-master update: the reply's master records go
// into sym_table, and the local symbols the service knows under another name
// are archived, their rows moved to the service's name, and removed.
#include <map>
#include <set>
#include <string>

#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/HSymbolRecord.h"
#include "model/transactions/HTransDAO.h"
#include "services/ServicesSymboDAO.h"

namespace {

const char* const kSecurityMaster = "Security Master";

// The text of a column, empty when the record lacks it.
std::string ColumnText(const SymbolFields& fields, int column) {
  auto it = fields.find(column);
  return it == fields.end() ? std::string() : it->second;
}

// " IN (...)" of the names, each as a text literal.
std::string NameList(const std::set<std::string>& names) {
  std::string list;
  for (const std::string& name : names) {
    if (!list.empty()) list += ", ";
    list += SqlText(name);
  }
  return " IN (" + list + ")";
}

}  // namespace

bool ServicesSymboDAO::ApplySecurityMasterReply(const std::map<std::string, SymbolFields>& brokerMap,
                                                const std::map<std::string, SymbolFields>& masterMap) {
  if (brokerMap.empty()) return true;
  // The reply is checked before anything is written: every entry must name
  // a master record.
  for (const auto& [name, entry] : brokerMap)
    if (!masterMap.count(ColumnText(entry, SymColumnQmSym))) return false;

  std::map<std::string, std::string> local;
  GetServiceSymbolMap("sym_table", local);
  const std::string condition = "sym_name" + MakeNameList(brokerMap);

  std::set<std::string> archived;
  if (!ArchiveUnmappedSymbols(condition, archived)) return false;

  bool result = true;
  for (const auto& [name, entry] : brokerMap) {
    const std::string service = ColumnText(entry, SymColumnQmSym);
    const std::string existing = local.count(service) ? service : std::string();
    if (!WriteMasterRecord(existing, masterMap.at(service))) {
      result = false;
      continue;
    }
    if (ColumnText(entry, SymColumnSource) != kSecurityMaster && !UpdateArchivedSymbol(entry)) result = false;
  }
  if (!MoveArchivedSymbols(archived)) result = false;
  if (!DeleteUnmappedSymbols(condition)) result = false;
  return result;
}

bool ServicesSymboDAO::ArchiveUnmappedSymbols(const std::string& condition, std::set<std::string>& archived) {
  Database* db = Database::Instance();
  const std::string where = " WHERE sym_qm_sym IS NULL AND " + condition;
  DBQueryResult names;
  if (!db->Select("SELECT sym_name FROM sym_table" + where, names, false, false, false)) return false;
  for (const HRow& row : names)
    if (!row.empty()) archived.insert(row[0]);
  return db->Execute("REPLACE INTO inactive_sym_table SELECT * FROM sym_table" + where);
}

bool ServicesSymboDAO::WriteMasterRecord(const std::string& existingName, const SymbolFields& master) {
  SymbolFields fields = master;
  if (ColumnText(fields, SymColumnResearch).empty()) {
    if (existingName.empty())
      fields[SymColumnResearch] =
          MakeResearchSymbol(ColumnText(fields, SymColumnName), StrToInt(ColumnText(fields, SymColumnType)));
    else
      fields.erase(SymColumnResearch);  // the local research symbol stays
  }
  DBData record("sym_schema");
  for (const auto& [column, text] : fields) {
    const std::string name = GetColumnName(column);
    if (!name.empty()) record.SetField(name, text);
  }
  Database* db = Database::Instance();
  if (!existingName.empty()) return db->modify(record, "sym_table", "sym_name = " + SqlText(existingName));
  return db->insert(record, "sym_table", false);
}

bool ServicesSymboDAO::UpdateArchivedSymbol(const SymbolFields& entry) {
  const std::string name = ColumnText(entry, SymColumnName);
  if (name.empty()) return false;
  DBData record("inactive_sym_schema");
  for (const auto& [column, text] : entry) {
    const std::string column_name = GetColumnName(column);
    if (!column_name.empty()) record.SetField(column_name, text);
  }
  // The archived copy no longer counts as of any source.
  record.SetField("sym_source", std::string());
  return Database::Instance()->modify(record, "inactive_sym_table", "sym_name = " + SqlText(name));
}

bool ServicesSymboDAO::MoveArchivedSymbols(const std::set<std::string>& archived) {
  if (archived.empty()) return true;
  static const char* const kTables[] = {"position_table", "corp_event_table", "port_table"};
  const std::string names = NameList(archived);
  bool result = true;
  // The trades move through the transaction store, each symbol whole (its
  // made lots with their actions, which move below), and their corporate
  // actions are applied again under the new name.
  DBQueryResult moves;
  if (!Database::Instance()->Select("SELECT sym_name, sym_qm_sym FROM inactive_sym_table WHERE sym_name" + names +
                                        " AND sym_qm_sym IS NOT NULL AND sym_qm_sym <> ''",
                                    moves, false, false, false))
    return false;
  HTransDAO trades;
  for (const HRow& row : moves)
    if (row.size() >= 2 && !trades.MoveWholeSymbol(row[0], row[1])) result = false;
  for (const char* table : kTables) {
    const std::string sql = std::string("UPDATE ") + table +
                            " qmTable, inactive_sym_table symTable SET qmTable.sym_name = symTable.sym_qm_sym "
                            "WHERE qmTable.sym_name = symTable.sym_name AND symTable.sym_name" +
                            names + " AND symTable.sym_qm_sym IS NOT NULL AND symTable.sym_qm_sym <> ''";
    if (!Database::Instance()->Execute(sql)) result = false;
  }
  return result;
}

bool ServicesSymboDAO::DeleteUnmappedSymbols(const std::string& condition) {
  return Database::Instance()->Execute("DELETE FROM sym_table WHERE sym_qm_sym IS NULL AND " + condition);
}
