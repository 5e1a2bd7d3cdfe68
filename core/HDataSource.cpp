/*
 * Turns the lines of a delimited text into rows laid out by a database schema. Init resets the
 * counters and sets this object as the reader's row sink; each line then comes back through AddRow
 * to OnRow. A row count of 0 marks the next kept line as the heading, and later lines are placed
 * by the positions it yielded. The default handling needs the captions and schema columns filled
 * before Init, because with either one empty no heading field can match.
 */
#include "core/HDataSource.h"

#include <utility>

#include "core/TextConv.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/Database.h"

HDataSource::HDataSource(HLineReader* reader) : m_Reader(reader) {}

HDataSource::~HDataSource() {
  // The reader must not keep a pointer to a source that is gone.
  if (m_Reader) m_Reader->SetRowSink(nullptr);
}

bool HDataSource::Init(HTextSource& source, HTable* destination) {
  // Reset before the reader check, so a source without a reader also reports 0 lines.
  m_RowCount = 0;
  m_Count2 = 0;
  m_Destination = destination;
  if (!m_Reader) return false;
  m_Reader->SetRowSink(this);
  m_Reader->Parse(source);
  return true;
}

bool HDataSource::Load(HTextSource& source) { return Init(source, nullptr); }

void HDataSource::AddRow(HRow&& row) {
  HRow line(std::move(row));
  OnRow(line);
}

void HDataSource::SetSchema(const std::string& schemaName) {
  m_SchemaName = schemaName;
  m_SchemaColumns.clear();
  Database* db = Database::Instance();
  const DBSchemaDef* schema = db && db->GetSchemaMgr() ? db->GetSchemaMgr()->get(schemaName) : nullptr;
  if (!schema) return;
  int position = 0;
  for (const auto& column : *schema) m_SchemaColumns[column->m_name] = position++;
}

bool HDataSource::IsDroppedSingleField(const HRow& row) const {
  if (row.size() != 1) return false;
  if (m_RowCount == 0) throw kInvalidHeading;
  return Trim(row[0]).empty();
}

void HDataSource::OnRow(HRow& row) {
  if (IsDroppedSingleField(row)) return;

  if (m_RowCount == 0) {
    m_FileColumns.clear();
    for (const std::string& cell : row) {
      const std::string lowered = ToLower(cell);
      bool found = false;
      // Captions are tried in key order and the first match wins, so a caption that is the
      // beginning of another is tried before it.
      for (const auto& [caption, column] : m_Captions) {
        auto position = m_SchemaColumns.find(column);
        if (position == m_SchemaColumns.end()) continue;
        if (lowered.compare(0, caption.size(), ToLower(caption)) != 0) continue;
        m_FileColumns.push_back(position->second);
        found = true;
        break;
      }
      if (!found) throw kInvalidHeading;
    }
    ++m_RowCount;
    return;
  }

  if (row.size() < m_RequiredColumns.size()) throw kTooFewFields;
  HRow mapped(m_SchemaColumns.size());
  // Fields beyond the heading's width are ignored. With file columns {2, 0}, field 0 goes to
  // position 2 and field 1 to position 0.
  for (size_t field = 0; field < row.size() && field < m_FileColumns.size(); ++field) {
    const int position = m_FileColumns[field];
    if (position >= 0 && static_cast<size_t>(position) < mapped.size()) mapped[position] = std::move(row[field]);
  }
  if (m_Destination) m_Destination->push_back(std::move(mapped));
  ++m_RowCount;
}
