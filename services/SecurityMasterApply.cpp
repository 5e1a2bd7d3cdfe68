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
#include "ledgerbase/TransactionScope.h"
#include "model/accounts/HSymbolCache.h"
#include "model/accounts/HSymbolRecord.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/events/StoreWithReapply.h"
#include "model/tax/HGroupManager.h"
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
  Database* db = Database::Instance();
  const std::string names = NameList(archived);
  // The move is one unit: the trades (each symbol whole, its made lots with
  // their actions), every column that names the symbol, and the re-apply of
  // the actions under the new name, which runs at the commit. A refused or
  // failed step leaves every name as it was.
  TransactionScope unit(db);
  if (!unit.IsOpen()) return false;
  DBQueryResult moves;
  if (!db->Select("SELECT sym_name, sym_qm_sym FROM inactive_sym_table WHERE sym_name" + names +
                      " AND sym_qm_sym IS NOT NULL AND sym_qm_sym <> ''",
                  moves, false, false, false))
    return false;
  HTransDAO trades;
  for (const HRow& row : moves)
    if (row.size() >= 2 && !trades.MoveWholeSymbol(row[0], row[1])) return false;
  // The options whose underlying moves: the symbol cache reads them again.
  DBQueryResult options;
  if (!db->Select("SELECT sym_name FROM sym_table WHERE sym_under" + names, options, false, false, false))
    return false;
  // Every column that names a symbol: an action's source, its target (a
  // merger's, a spin-off's) and its family's root alike, the tax families,
  // and the options' underlying.
  static const char* const kColumns[][2] = {{"position_table", "sym_name"},
                                            {"corp_event_table", "sym_name"},
                                            {"corp_event_table", "sym_name_to"},
                                            {"corp_event_table", "sym_name_root"},
                                            {"tax_family_table", "sym_name"},
                                            {"port_table", "sym_name"},
                                            {"sym_table", "sym_under"}};
  for (const auto& [table, column] : kColumns) {
    const std::string sql = std::string("UPDATE ") + table + " qmTable, inactive_sym_table symTable SET qmTable." +
                            column + " = symTable.sym_qm_sym WHERE qmTable." + column +
                            " = symTable.sym_name AND symTable.sym_name" + names +
                            " AND symTable.sym_qm_sym IS NOT NULL AND symTable.sym_qm_sym <> ''";
    if (!db->Execute(sql)) return false;
  }
  // The actions are applied again under their new names: the cache reads
  // them before the commit, and the groupings hold the moved symbols' pairs
  // under the new names too, so that the re-apply finds each action's own
  // lots and pairs and makes them again in place. Should the move not land,
  // both are read again from the store as it stays.
  // (Without an engine nothing applies them here: a cache that is not
  // there needs no reading.)
  if (!CorpEventTable::Reload() && CorpActionEngine::Instance()) return false;
  HGroupManager* manager = GetGroupManager();
  std::set<std::string> renamed;
  for (const HRow& row : moves)
    if (row.size() >= 2) renamed.insert({row[0], row[1]});
  for (const HRow& row : options)
    if (!row.empty()) renamed.insert(row[0]);
  // The symbol cache knows the new names before their trades are matched.
  const auto rereadSymbols = [renamed] {
    HSymbolCache::Instance(false);
    HSymbolCache::Invalidate(SymbolReloadListed, renamed);
    HSymbolCache::Instance(false);
  };
  const bool inUse = manager || CorpActionEngine::Instance();
  db->AtOutermostEnd([inUse, rereadSymbols](bool committed) {
    if (committed || !inUse) return;
    rereadSymbols();
    if (CorpActionEngine* engine = CorpActionEngine::Instance()) {
      engine->ReloadAfterRollback();
      return;
    }
    if (HGroupManager* groups = GetGroupManager()) groups->LoadGroups();
  });
  if (inUse) rereadSymbols();
  if (manager)
    for (const HRow& row : moves)
      if (row.size() >= 2) manager->MoveSymbol(row[0], row[1]);
  if (unit.Commit()) return true;
  m_MoveRefusal = CommitFailureText("");
  return false;
}

bool ServicesSymboDAO::DeleteUnmappedSymbols(const std::string& condition) {
  return Database::Instance()->Execute("DELETE FROM sym_table WHERE sym_qm_sym IS NULL AND " + condition);
}
