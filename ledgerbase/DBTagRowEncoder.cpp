#include "ledgerbase/DBTagRowEncoder.h"

#include "core/HTag.h"
#include "core/TextConv.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/SqlLiteral.h"

DBTagRowEncoder::DBTagRowEncoder(const DBSchemaDef& schema, const std::set<std::string>* notNull)
    : m_schema(schema), m_notNull(notNull) {}

void DBTagRowEncoder::Layout(const HTag& row) {
  const HTag::AttributeMap& attributes = row.GetAttributes();
  m_slots.clear();
  m_slots.reserve(attributes.size());
  for (const auto& [name, value] : attributes) {
    Slot slot;
    slot.name = name;
    slot.column = m_schema.node(name);
    slot.notNull = m_notNull && m_notNull->count(name) > 0;
    m_slots.push_back(std::move(slot));
  }
  m_lastWritten.clear();
  m_lastColumns.clear();
}

bool DBTagRowEncoder::Literal(Slot& slot, const std::string& stored) const {
  const DBSchemaNode* column = slot.column;
  // Dumped rows may hold texts in their stored form: a text is taken as it
  // reads back, then stored again.
  std::string value = column->m_type == eText ? ReadStoredText(stored) : stored;
  slot.skipped = false;
  if (m_notNull && value.empty()) {
    // A text column that refuses NULL held the empty text; any other such
    // column takes its default.
    slot.skipped = slot.notNull && column->m_type != eText;
    slot.literal = slot.notNull ? "''" : "NULL";
  } else {
    std::string scratch;
    if (!m_schema.translate(column, value, scratch, false)) return false;
    slot.literal = std::move(value);
  }
  slot.value = stored;
  slot.known = true;
  return true;
}

bool DBTagRowEncoder::Encode(const HTag& row, std::string& values, std::string& columns) {
  const HTag::AttributeMap& attributes = row.GetAttributes();
  // One walk of the row: each attribute is taken in the slot of the same
  // name; a row laid out otherwise lays the slots out again and is walked
  // once more.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1 || attributes.size() != m_slots.size()) Layout(row);
    values.clear();
    m_written.assign(m_slots.size(), 0);
    bool laidOut = true;
    size_t at = 0;
    for (const auto& [name, stored] : attributes) {
      Slot& slot = m_slots[at];
      if (slot.name != name) {
        laidOut = false;
        break;
      }
      ++at;
      if (!slot.column) continue;
      if (!(slot.known && slot.value == stored)) {
        slot.known = false;
        if (!Literal(slot, stored)) return false;
      }
      if (slot.skipped) continue;
      if (!values.empty()) values += ", ";
      values += slot.literal;
      m_written[at - 1] = 1;
    }
    if (laidOut) break;
  }
  if (m_written != m_lastWritten) {
    m_lastColumns.clear();
    for (size_t i = 0; i < m_slots.size(); ++i) {
      if (!m_written[i]) continue;
      if (!m_lastColumns.empty()) m_lastColumns += ", ";
      m_lastColumns += m_slots[i].name;
    }
    m_lastWritten = m_written;
  }
  columns = m_lastColumns;
  return true;
}
