/*
 * Holds a record as text by column name and lets in only columns the schema knows. The setters for
 * numbers turn the value into text and end in the string setter, where that check is made. Tag
 * records are filled through the same setter, either by matching attribute and column names or
 * through pairs recorded with AddField before Translate runs.
 */
#include "ledgerbase/DBData.h"

#include "core/HTag.h"
#include "core/TextConv.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/Database.h"

// Defined here so the type and its table live in this library alone.
DBData::~DBData() = default;

DBData::DBData(const std::string& schemaName) {
  // With no schema manager the schema stays null, and SetField then refuses each column.
  if (DBSchemaMgr* mgr = Database::Instance()->GetSchemaMgr()) m_schema = mgr->get(schemaName);
}

DBData::DBData(const DBSchemaDef* schema) : m_schema(schema) {}

bool DBData::GetField(const std::string& column, std::string& value) const {
  auto it = m_fields.find(column);
  if (it == m_fields.end()) return false;
  value = it->second;
  return true;
}

const std::string& DBData::GetField(const std::string& column) const {
  // The static string gives the returned reference something lasting to refer to; an absent column
  // and an empty one look the same here.
  static const std::string empty;
  auto it = m_fields.find(column);
  return it == m_fields.end() ? empty : it->second;
}

bool DBData::SetField(const std::string& column, const std::string& value) {
  if (!m_schema || m_schema->getNodeNum(column) < 0) return false;
  m_fields[column] = value;
  return true;
}

bool DBData::SetField(const std::string& column, const int& value) {
  return SetField(column, std::to_string(value));
}
bool DBData::SetField(const std::string& column, const unsigned int& value) {
  return SetField(column, std::to_string(value));
}
bool DBData::SetField(const std::string& column, const long& value) {
  return SetField(column, std::to_string(value));
}
bool DBData::SetField(const std::string& column, const unsigned long& value) {
  return SetField(column, std::to_string(value));
}
bool DBData::SetField(const std::string& column, const long long& value) {
  return SetField(column, std::to_string(value));
}

bool DBData::SetField(const std::string& column, const double& value) {
  return SetField(column, FormatNumber(value, false, 6, true));
}

void DBTagData::Set(const HTag* tag) {
  if (!m_schema || !tag) return;
  for (const auto& [name, value] : tag->GetAttributes())
    if (m_schema->getNodeNum(name) >= 0) SetField(name, value);
}

void DBTagData::AddField(const std::string& column, const std::string& attribute) {
  // The attribute is the key, so it fills one column, while two attributes may name the same
  // column; the later one in the tag's attribute order then wins.
  m_attributes.emplace(attribute, column);
}

void DBTagData::Translate(const HTag* tag) {
  if (!tag) return;
  for (const auto& [name, value] : tag->GetAttributes()) {
    auto it = m_attributes.find(name);
    if (it != m_attributes.end()) SetField(it->second, value);
  }
}
