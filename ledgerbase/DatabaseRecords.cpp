// The record, dump and load operations of Database: each finds the table
// object by name and hands the work to it.
#include <set>

#include "core/HTag.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/DBTable.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"

namespace {
std::string Tabs(int n) { return n > 0 ? std::string(static_cast<size_t>(n), '\t') : std::string(); }

// Tables whose rows never come back from a data dump: import profiles and
// brokers (brokers come from the broker information file).
bool IsSkippedOnLoad(const std::string& name) {
  return name == "imp_profile_table" || name == "imp_transtype_table" || name == "broker_table";
}
}  // namespace

bool Database::insert(const DBData& record, const std::string& table, bool replace) {
  DBTableBase* t = m_tableMgr->get(table);
  return t && t->insert(record, replace);
}

bool Database::insert(HTag* tag, const std::string& table, bool replace) {
  DBTableBase* t = m_tableMgr->get(table);
  return t && t->insert(tag, replace);
}

bool Database::modify(const DBData& record, const std::string& table, const std::string& where) {
  DBTableBase* t = m_tableMgr->get(table);
  return t && t->modify(record, where);
}

bool Database::erase(const DBData& record, const std::string& table) {
  DBTableBase* t = m_tableMgr->get(table);
  return t && t->erase(record);
}

bool Database::clear(const std::vector<std::string>& tables) {
  for (const auto& name : tables) {
    DBTableBase* t = m_tableMgr->get(name);
    if (!t) continue;
    if (!t->clear()) return false;
  }
  return true;
}

bool Database::clear(int group) {
  for (const auto& [name, table] : *m_tableMgr)
    if (table->getGroup() == group) table->clear();
  return true;
}

bool Database::load(HTable& rows, const std::string& table) {
  DBTableBase* t = m_tableMgr->get(table);
  return t && t->load(rows, false);
}

bool Database::load(HTag* tree) {
  if (!tree) return false;
  HTag::ChildList tables = tree->GetChildren("table");
  // A dump that names a table this database does not have is refused whole,
  // before anything changes.
  for (HTag* element : tables) {
    const std::string& name = element->GetAttribute("name");
    if (!IsSkippedOnLoad(name) && !m_tableMgr->get(name)) return false;
  }
  for (HTag* element : tables) {
    const std::string& name = element->GetAttribute("name");
    if (IsSkippedOnLoad(name)) continue;
    DBTableBase* t = m_tableMgr->get(name);
    if (element->GetAttribute("clear") == "yes" && !t->clear()) return false;
    for (HTag* row : element->GetChildren("element"))
      if (!t->insert(row, false)) return false;
  }
  return true;
}

bool Database::loadBrokerData(HTag* tree) {
  if (!tree) return false;
  DBTableBase* brokers = m_tableMgr->get("broker_table");
  if (!brokers) return false;
  for (HTag* element : tree->GetChildren("table")) {
    if (element->GetAttribute("name") != "broker_table") continue;
    if (element->GetAttribute("clear") == "yes") {
      // Brokers that accounts or import profiles still name stay: deleting
      // them would take those accounts (with all their trades) or profiles along.
      std::string sql = "delete from broker_table where brok_name <> 'None'";
      if (m_tableMgr->get("accts_table"))
        sql += " and brok_id not in (select brok_id from accts_table where brok_id is not null)";
      if (m_tableMgr->get("imp_profile_table"))
        sql += " and brok_id not in (select imp_brok_id from imp_profile_table where imp_brok_id is not null)";
      if (!Execute(sql)) return false;
    }
    for (HTag* row : element->GetChildren("element")) {
      std::string condition = "brok_id = " + SqlText(row->GetAttribute("brok_id"));
      int id = -1;
      if (!Query(id, "select brok_name from broker_table where " + condition, true, true, true)) return false;
      DBQueryResult result;
      GetQueryResult(id, result);
      DeleteQuery(id);
      if (result.size() == 1) {
        if (!brokers->modify(row, condition)) return false;
      } else if (result.size() == 0) {
        if (!brokers->insert(row, false)) return false;
      }
    }
  }
  return true;
}

bool Database::getSchemaName(const std::string& table, std::string& schemaName) {
  DBTableBase* t = m_tableMgr->get(table);
  if (!t || !t->getSchema()) return false;
  schemaName = t->getSchema()->name();
  return true;
}

bool Database::dump(std::ostream& out, DBQueryResult& result, const std::string& table) {
  DBTableBase* t = m_tableMgr->get(table);
  return t && t->dump(out, result, 1);
}

bool Database::dump(std::ostream& out, const std::string& table) {
  DBTableBase* t = m_tableMgr->get(table);
  return t && t->dump(out, 1, "no");
}

void Database::dumpTable(std::ostream& out, const std::string& table) {
  out << "<Database>" << std::endl;
  if (DBTableBase* t = m_tableMgr->get(table)) t->dump(out, 1, "yes");
  out << "</Database>" << std::endl;
}

bool Database::dumpTables(std::ostream& out, const std::vector<std::string>& tables) {
  out << "<Database>" << std::endl;
  for (const auto& name : tables) {
    DBTableBase* t = m_tableMgr->get(name);
    if (!t) continue;
    if (!t->dump(out, 1, "yes")) return false;
  }
  out << "</Database>" << std::endl;
  return true;
}

void Database::dumpTables(std::ostream& out, int indent) {
  out << Tabs(indent) << "<Database>" << std::endl;
  for (const auto& [name, table] : *m_tableMgr)
    if (table->getSchema()) table->dump(out, indent + 1, "yes");
  out << Tabs(indent) << "</Database>" << std::endl;
}

void Database::dump(std::ostream& out, int indent) {
  out << Tabs(indent) << "<Database>" << std::endl;
  for (const auto& [name, schema] : *m_schemaMgr) schema->dump(out, indent + 1);
  for (const auto& [name, table] : *m_tableMgr)
    if (table->getSchema()) table->dump(out, indent + 1, "yes");
  out << Tabs(indent) << "</Database>" << std::endl;
}
