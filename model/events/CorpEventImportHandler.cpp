/*
 * Maps the heading of a corporate-action file to table columns and collects the lines after it as
 * rows. The constructor fills the alias map before any line is read; OnRow then takes the first
 * kept line as the heading and builds m_HeaderMap, through which GetField later finds a value by
 * column name. A bad heading stops the reading by an exception.
 */
#include "model/events/CorpEventImportHandler.h"

#include <utility>

#include "core/TextConv.h"

namespace {

// Heading name of a corporate-action file -> corp_event_table column.
const std::pair<const char*, const char*> kAliases[] = {
    {"ca_date", "event_date"},
    {"ca_seq", "ca_seq_num"},
    {"ca_number", "ca_num"},
    {"action", "event_type"},
    {"old_qty", "event_divisor"},
    {"old_symbol", "sym_name"},
    {"old_cost_basis", "old_basis"},
    {"new_qty", "event_multiple"},
    {"new_symbol", "sym_name_to"},
    {"new_cost_basis", "new_basis"},
    {"fraction_mgmt.", "frac_mgmt_type"},
    {"price_close", "event_rem_price"},
    {"record_date", "ca_record_date"},
    {"change_date", "ca_change_date"},
    {"action_note", "event_desc"},
};

}  // namespace

CorpEventImportHandler::CorpEventImportHandler(HLineReader* reader) : HDataSource(reader) {
  for (const auto& [name, column] : kAliases) m_Captions[name] = column;
  m_RequiredNames = {"old_symbol", "ca_date", "ca_seq", "action"};
  SetSchema("corp_event_schema");
}

CorpEventImportHandler::~CorpEventImportHandler() = default;

bool CorpEventImportHandler::HasRequiredColumns() const {
  for (const std::string& name : m_RequiredNames) {
    auto alias = m_Captions.find(name);
    // The required names are file headings while m_HeaderMap is keyed by column, so each goes
    // through its alias: "ca_date" is looked up as event_date.
    if (alias == m_Captions.end() || m_HeaderMap.count(alias->second) == 0) return false;
  }
  return true;
}

std::string CorpEventImportHandler::GetField(const HRow& row, const std::string& column) const {
  auto index = m_HeaderMap.find(column);
  if (index == m_HeaderMap.end() || index->second < 0 || static_cast<size_t>(index->second) >= row.size())
    return std::string();
  return row[index->second];
}

void CorpEventImportHandler::OnRow(HRow& row) {
  if (IsDroppedSingleField(row)) return;

  if (m_RowCount == 0) {
    if (row.empty()) throw kInvalidHeading;
    m_HeaderMap.clear();
    m_Heading = row;
    for (size_t index = 0; index < row.size(); ++index) {
      auto alias = m_Captions.find(ToLower(row[index]));
      if (alias == m_Captions.end()) throw kInvalidHeading;
      if (!m_HeaderMap.emplace(alias->second, static_cast<int>(index)).second) throw kInvalidHeading;
    }
  } else {
    // Duplicate columns were refused, so the map's size is the heading's field count. A longer
    // line keeps its extra fields, which no column index reaches.
    if (row.size() < m_HeaderMap.size()) row.resize(m_HeaderMap.size());
    m_Rows.push_back(std::move(row));
  }
  // Counts the heading too, so only that line ever sees 0.
  ++m_RowCount;
}
