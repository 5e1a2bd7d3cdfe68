/*
 * Turns a symbol file into rows plus a lookup from table column to file position. The first kept
 * line fills the column names and the index; later lines are stored in file order and padded to
 * that width. GetField joins the two, so callers ask for a cell by column and need not know the
 * file's layout. The index is empty until the heading is read, so loading has to come before any
 * lookup.
 */
#include "import/files/HSymbolListSource.h"

#include <utility>

#include "core/TextConv.h"

HSymbolListSource::HSymbolListSource(HLineReader* reader) : HDataSource(reader) {
  m_Captions = HeadingColumns();
  SetSchema("sym_schema");
}

HSymbolListSource::~HSymbolListSource() = default;

const std::map<std::string, std::string>& HSymbolListSource::HeadingColumns() {
  static const std::map<std::string, std::string> columns = {
      {"source", "sym_source"},
      {"type", "sym_type"},
      {"qm symbol", "sym_qm_sym"},
      {"symbol", "sym_name"},
      {"symbol description", "sym_desc"},
      {"research symbol", "sym_research"},
      {"cusip", "sym_cusid"},
      {"qc quotation currency", "cur_name"},
      {"underlying symbol", "sym_under"},
      {"underlying description", "under_desc"},
      {"expiration date", "sym_exp_date"},
      {"strike price", "sym_strike"},
      {"contract size", "sym_cont_size"},
      {"leap y or n", "sym_leap"},
      {"lot size", "sym_lot_size"},
      {"multiplier", "sym_multiplier"},
      {"qc description", "cur_full_name"},
      {"qc to ac conversion rate", "sym_cur_conv_rate"},
      {"ac account currency", "cur_name2"},
      {"verified", "sym_verified"},
      {"display symbol", "sym_name"},
      {"description", "sym_desc"},
      {"currency", "cur_name"},
      {"currency2", "cur_name2"},
      {"currency description", "cur_full_name"},
      {"conversion rate", "sym_cur_conv_rate"},
      {"contract lot size", "sym_cont_size"},
  };
  return columns;
}

std::string HSymbolListSource::GetField(const HRow& row, const std::string& column) const {
  auto index = m_ColumnIndex.find(column);
  // The second test covers a row shorter than the heading, which reads as an empty cell.
  if (index == m_ColumnIndex.end() || static_cast<size_t>(index->second) >= row.size()) return std::string();
  return row[index->second];
}

void HSymbolListSource::OnRow(HRow& row) {
  if (IsDroppedSingleField(row)) return;
  if (m_RowCount == 0) {
    m_ColumnNames.clear();
    m_ColumnIndex.clear();
    for (size_t index = 0; index < row.size(); ++index) {
      auto caption = m_Captions.find(ToLower(row[index]));
      const std::string column = caption == m_Captions.end() ? std::string() : caption->second;
      // An unknown heading still takes a place here, which keeps the positions equal to the file's
      // and the padding width right.
      m_ColumnNames.push_back(column);
      // emplace keeps the first entry: with "Symbol" at 0 and "Display Symbol" at 3, both
      // sym_name, the cell at 0 is the one used.
      if (!column.empty()) m_ColumnIndex.emplace(column, static_cast<int>(index));
    }
  } else {
    if (row.size() < m_ColumnNames.size()) row.resize(m_ColumnNames.size());
    m_Rows.push_back(std::move(row));
  }
  ++m_RowCount;
}
