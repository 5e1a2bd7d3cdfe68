#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/HDataSource.h"
#include "core/HTable.h"

// The data source of symbol-details files: the heading line names the
// columns by the twenty headings of the symbol-details export or one of seven
// alternatives (matched whole, any letter case), each mapped onto a sym_table
// column or one of the extra columns sym_qm_sym and under_desc. A heading that
// matches none is kept as an extra column (it maps to no column), so a file
// with columns of its own still reads. Data lines are kept in the file's
// column order, padded with empty fields to the heading's count.
//
// A heading line of a single field throws kInvalidHeading out of Load.
class HSymbolListSource : public HDataSource {
 public:
  // Takes ownership of the reader.
  explicit HSymbolListSource(HLineReader* reader);
  ~HSymbolListSource() override;

  // The column each heading of the table maps to, by lowered heading.
  static const std::map<std::string, std::string>& HeadingColumns();

  // The column of each file column, in file order ("" for an extra column).
  const std::vector<std::string>& GetColumnNames() const { return m_ColumnNames; }
  // Column -> index of the first file column that carries it.
  const std::map<std::string, int>& GetColumnIndex() const { return m_ColumnIndex; }
  bool HasColumn(const std::string& column) const { return m_ColumnIndex.count(column) != 0; }
  // The row's cell of the column; empty when the file has no such column.
  std::string GetField(const HRow& row, const std::string& column) const;

  HTable& GetRows() { return m_Rows; }
  const HTable& GetRows() const { return m_Rows; }

 protected:
  void OnRow(HRow& row) override;

 private:
  std::vector<std::string> m_ColumnNames;
  std::map<std::string, int> m_ColumnIndex;
  HTable m_Rows;
};
