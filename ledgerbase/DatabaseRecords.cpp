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

bool Database::load(HTable& rows, const std::string& table,
                    const std::function<void(size_t row, const std::string& reason)>& refused) {
  DBTableBase* t = m_tableMgr->get(table);
  return t && t->load(rows, false, refused);
}

bool Database::load(HTag* tree, const std::function<bool()>& goOn) {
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
    if (goOn && !goOn()) return false;
    DBTableBase* t = m_tableMgr->get(name);
    if (element->GetAttribute("clear") == "yes" && !t->clear()) return false;
    // Many rows at a time: an upgrade, a restore or the previous version's
    // data bring whole histories.
    if (!t->loadAll(element->GetChildren("element"))) return false;
  }
  return true;
}

// The broker information file's rows, in one transaction: the whole list
// lands or the table stays as it was. An element without a usable broker id
// (a whole number, not negative), or with no column of the broker schema
// besides the id, carries no broker and is passed over.
bool Database::loadBrokerData(HTag* tree) {
  if (!tree) return false;
  DBTableBase* brokers = m_tableMgr->get("broker_table");
  if (!brokers || !brokers->getSchema()) return false;
  const DBSchemaDef& schema = *brokers->getSchema();
  if (!BeginTransaction()) return false;
  bool ok = true;
  for (HTag* element : tree->GetChildren("table")) {
    if (!ok) break;
    if (!element || element->GetAttribute("name") != "broker_table") continue;
    if (element->GetAttribute("clear") == "yes") {
      // Brokers that accounts or import profiles still name stay: deleting
      // them would take those accounts (with all their trades) or profiles along.
      std::string sql = "delete from broker_table where brok_name <> 'None'";
      if (m_tableMgr->get("accts_table"))
        sql += " and brok_id not in (select brok_id from accts_table where brok_id is not null)";
      if (m_tableMgr->get("imp_profile_table"))
        sql += " and brok_id not in (select imp_brok_id from imp_profile_table where imp_brok_id is not null)";
      if (!Execute(sql)) {
        ok = false;
        break;
      }
    }
    for (HTag* row : element->GetChildren("element")) {
      if (!row) continue;
      const std::string brokerId = row->GetAttribute("brok_id");
      if (!IsSqlInteger(brokerId) || brokerId.find('-') != std::string::npos) continue;
      bool hasData = false;
      for (const auto& [name, value] : row->GetAttributes())
        if (name != "brok_id" && schema.node(name)) hasData = true;
      if (!hasData) continue;

      // A checked whole number: it enters the statement as it stands.
      const std::string condition = "brok_id = " + brokerId;
      int id = -1;
      if (!Query(id, "select brok_name from broker_table where " + condition, true, true, true)) {
        ok = false;
        break;
      }
      DBQueryResult result;
      GetQueryResult(id, result);
      DeleteQuery(id);
      if (result.size() == 1) {
        ok = brokers->modify(row, condition);
      } else if (result.size() == 0) {
        ok = brokers->insert(row, false);
      }
      if (!ok) break;
    }
  }
  const bool ended = EndTransaction(ok ? 1 : 2);
  return ok && ended;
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
