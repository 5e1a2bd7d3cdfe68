// The query handles and table exports of the old database (Database::Query,
// GetQueryResult, DeleteQuery, ExportTables; DBTable::ExportTable,
// GetOutputName).
#include <cctype>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "convert/DBSchemaDef.h"
#include "convert/DBSchemaNode.h"
#include "convert/DBSelect.h"
#include "convert/DBTable.h"
#include "convert/Database.h"
#include "core/HTag.h"
#include "ledgerbase/DBQueryResult.h"

namespace qmconvert {

bool Database::Query(int* id, const std::string& sql) {
  if (id != nullptr) *id = -1;
  if (sql.size() < 6) return false;
  std::string keyword = sql.substr(0, 6);
  for (char& c : keyword) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (keyword != "select") return false;
  // The statement runs before the database lock is taken: the lock guards
  // the handles only, and is never held while a scan waits for a table's
  // lock.
  auto select = std::make_shared<DBSelect>(*this);
  select->Parse(sql);  // a statement understood only in part still runs
  select->Execute();
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_queries[++m_lastQueryId] = std::move(select);
  if (id != nullptr) *id = m_lastQueryId;
  return true;
}

bool Database::GetQueryResult(int id, DBQueryResult& result) const {
  std::shared_ptr<DBSelect> select;
  {
    // Only the lookup is guarded; the kept query stays alive while it fills
    // the result even if its handle is deleted meanwhile.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto it = m_queries.find(id);
    if (it == m_queries.end()) return false;
    select = it->second;
  }
  select->FillResult(result);
  return true;
}

bool Database::DeleteQuery(int id) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_queries.erase(id) != 0;
}

HTag* Database::ExportTables(bool validOnly) {
  auto* tables = new HTag("tables");
  for (const auto& entry : m_tables) {
    if (entry.second) entry.second->ExportTable(tables, validOnly);
  }
  return tables;
}

std::string DBTable::GetOutputName(const std::string& column) const {
  const DBSchemaNode* node = m_schema != nullptr ? m_schema->GetColumn(column) : nullptr;
  return node != nullptr ? node->GetOutputName() : std::string();
}

void DBTable::ExportTable(HTag* tables, bool validOnly) {
  if (tables == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // The statement runs over this table itself rather than the table its
  // name finds in the database, and keeps no handle. Its from list names the
  // table by a stand-in, so no keyword inside the table's name ("where" in
  // "somewhere_table") can change what the statement means.
  std::string statement = "select * from table";
  if (validOnly && m_schema != nullptr && m_schema->GetColumn("valid") != nullptr) statement += " where valid = 1";
  DBSelect select(*this);
  select.Parse(statement);
  select.Execute();
  DBQueryResult result;
  select.FillResult(result);

  auto* table = new HTag("table");
  table->SetAttribute("name", m_name);
  table->SetAttribute("schema", m_schema != nullptr ? m_schema->GetName() : std::string());
  const std::vector<std::string>& fields = result.getFields();
  std::vector<std::string> names;
  names.reserve(fields.size());
  for (const std::string& field : fields) names.push_back(GetOutputName(field));
  // The result is let go with this table: its values move into the elements.
  for (HRow& row : result) {
    auto* element = new HTag("element");
    element->ReserveAttributes(names.size());
    for (std::size_t i = 0; i < names.size() && i < row.size(); ++i) {
      element->SetAttributeCopy(names[i], std::move(row[i]));
    }
    table->AddChild(element);
  }
  tables->AddChild(table);
}

}  // namespace qmconvert
