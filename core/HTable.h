#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// One row of a row table: its text cells in column order.
using HRow = std::vector<std::string>;

// Column kinds understood by HTable::Sort.
enum HSortKind {
  kSortDate = 0,     // packed date-times read from the texts
  kSortInteger = 1,  // C decimal integers ("1,500" reads as 1)
  kSortText = 2,     // byte-wise, case-sensitive
  kSortNumber = 3,   // numbers with ",", "$" and "%" dropped
  kSortAmount = 4,   // the same as kSortNumber
};

// The program's tabular value: rows of text cells. All values are texts in
// their stored or display form; only the code that built a table knows what a
// column means. The table holds no column names or count; rows made by one
// producer have the same number of cells.
//
// Cells are plain values: a row owns its texts, copying a table copies them,
// and destroying a table frees them. clear() and eraseRow() free texts at once
// for callers that want to release memory early.
class HTable {
 public:
  HTable() = default;
  virtual ~HTable() = default;
  HTable(const HTable&) = default;
  HTable& operator=(const HTable&) = default;
  HTable(HTable&&) noexcept = default;
  HTable& operator=(HTable&&) noexcept = default;

  // Drops every row; the table can be filled again.
  void clear() { m_Rows.clear(); }
  // Frees the cells of that row: the row stays in the list, empty, and the
  // caller removes it next (RemoveRow does both). An index not below the row
  // count does nothing.
  void eraseRow(std::size_t row);
  // Removes that row from the list; an index not below the row count does
  // nothing.
  void RemoveRow(std::size_t row);

  // Sorts the rows by the cells of one column, keeping the order of rows whose
  // cells compare equal (in both directions). kind is an HSortKind. Nothing
  // happens when the table is empty, when the first row has no cell at the
  // column, or when the kind is outside 0..4. A later row without a cell at
  // the column sorts as an empty cell.
  void Sort(int column, bool ascending, int kind);

  // Conveniences over the row list.
  std::size_t size() const { return m_Rows.size(); }
  bool empty() const { return m_Rows.empty(); }
  HRow& operator[](std::size_t row) { return m_Rows[row]; }
  const HRow& operator[](std::size_t row) const { return m_Rows[row]; }
  void push_back(const HRow& row) { m_Rows.push_back(row); }
  void push_back(HRow&& row) { m_Rows.push_back(std::move(row)); }
  std::vector<HRow>::iterator begin() { return m_Rows.begin(); }
  std::vector<HRow>::iterator end() { return m_Rows.end(); }
  std::vector<HRow>::const_iterator begin() const { return m_Rows.begin(); }
  std::vector<HRow>::const_iterator end() const { return m_Rows.end(); }

  // The row list; callers read and change it directly.
  std::vector<HRow> m_Rows;
};
