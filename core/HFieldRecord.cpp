/*
 * Keeps rows of text values, using a map from a field id to a slot in a value list. The derived
 * rows add their ids in their constructors; Get and Set then go through the map, while the CSV
 * writers walk the list in the order the fields were added. Numbers are stored as decimal text
 * through Set, so an id must be added before it can be set.
 */
#include "core/HFieldRecord.h"

#include "core/TextConv.h"

// The slot is the number of ids known so far, which matches the index of the appended value as
// long as each id is added once.
int HFieldRecord::AddField(int id, const std::string& initial) {
  int slot = static_cast<int>(m_ids.size());
  m_values.push_back(initial);
  m_ids[id] = slot;
  return slot;
}

const std::string& HFieldRecord::Get(int id) const {
  static const std::string empty;
  auto it = m_ids.find(id);
  if (it == m_ids.end() || it->second < 0 || static_cast<size_t>(it->second) >= m_values.size()) return empty;
  return m_values[static_cast<size_t>(it->second)];
}

void HFieldRecord::Set(int id, const std::string& text) {
  auto it = m_ids.find(id);
  if (it == m_ids.end() || it->second < 0 || static_cast<size_t>(it->second) >= m_values.size()) return;
  m_values[static_cast<size_t>(it->second)] = text;
}

void HFieldRecord::SetInt(int id, std::int32_t value) { Set(id, std::to_string(value)); }
void HFieldRecord::SetUInt(int id, std::uint32_t value) { Set(id, std::to_string(value)); }
void HFieldRecord::SetULong(int id, std::uint32_t value) { Set(id, std::to_string(value)); }

// The ids go along with the values, so Set changes nothing until AddField has run again.
void HFieldRecord::ClearValues() {
  m_values.clear();
  m_ids.clear();
}

namespace {
// The values as one line of the file, each written by the field writer.
void WriteLine(std::ostream& out, const std::vector<std::string>& values, char separator, const char* lineEnd,
               void (*writeField)(std::ostream&, const std::string&, char)) {
  if (values.empty()) return;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out << separator;
    writeField(out, values[i], separator);
  }
  out << lineEnd;
}
}  // namespace

void HFieldRecord::WriteCsv(std::ostream& out, char separator, const char* lineEnd) const {
  WriteLine(out, m_values, separator, lineEnd, WriteCsvField);
}

void HFieldRecord::WriteCsvExport(std::ostream& out, char separator, const char* lineEnd) const {
  WriteLine(out, m_values, separator, lineEnd, WriteCsvExportField);
}

HPriceRow::HPriceRow() {
  for (int id = 0; id < 6; ++id) AddField(id);
}

TransEntryRecord::TransEntryRecord() {
  for (int id = 0; id < 21; ++id) AddField(id);
}

TaxFamilyRow::TaxFamilyRow() {
  for (int id = 0; id < 4; ++id) AddField(id);
}

// The caller owns the returned row. Its constructor has already added ids 0 to 3, so Set finds
// each of them.
TaxFamilyRow* TaxFamilyRow::Clone() const {
  TaxFamilyRow* copy = new TaxFamilyRow;
  for (int id = 0; id < 4; ++id) copy->Set(id, Get(id));
  return copy;
}
