#pragma once
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/HTable.h"

// The rows a choice control (combo box, chooser) shows for an enumeration:
// first "All" keyed "-1", then per row of the table its first cell, keyed by
// that text's value in the named enumeration (-1 when the enumeration, or the
// text in it, is unknown).
HTable EnumChoiceRows(const HTable& table, const std::string& enumName);

// The rows of a list control and what a list does with them, apart from
// drawing: the row table in storage order, the display order after the sort,
// the follow rows, the number column, the hidden and excluded columns, the
// check cell and the selection. The list controls of ui/ and the fakes of the
// tests keep one each, so both behave alike.
//
// Column k of the list shows cell k + 1 of a row; cell 0 is the row's key.
class HListRows {
 public:
  // The columns' sort kinds (HSortKind), one per column; the list has as many
  // columns as kinds.
  void SetColumns(const std::vector<int>& sortKinds);
  int GetColumnCount() const { return static_cast<int>(m_kinds.size()); }
  // The first excluded-column set: hidden columns. The second one holds
  // columns left out of copies for another reason. A column out of range is
  // passed over.
  void SetHidden(int column, bool hidden);
  void SetExcluded(int column, bool excluded);
  bool IsHidden(int column) const { return m_hidden.count(column) != 0; }
  bool IsExcluded(int column) const { return m_excluded.count(column) != 0; }
  // Sorts by the column (-1: no sort). When the column changes, the old
  // current column becomes the previous one; the rows are then sorted by the
  // previous column and, stably, by the current one, each in its own
  // direction and by its column's kind.
  void SetSortColumn(int column, bool ascending);
  int GetSortColumn() const { return m_sortColumn; }
  // The column into which 1, 2, 3 ... are written in display order after
  // every sort (-1: none).
  void SetNumberColumn(int column) { m_numberColumn = column; }
  // The cell that holds a row's check ("true" or "false"); -1: checks are
  // kept beside the rows.
  void SetCheckCell(int cell) { m_checkCell = cell; }

  // Takes the rows, drops the follow rows, the disabled items, the checks and
  // the selection, and sorts.
  void SetData(const HTable& table);
  void Clear();
  void AddRow(const HRow& row);
  // Removes the item; follow rows that name its row are dropped with it, and
  // those naming later rows are renumbered like the display order.
  void DeleteItem(int item);
  void SetRow(int item, const HRow& row);

  int GetCount() const { return static_cast<int>(m_order.size()); }
  // The storage index of the item; -1 when there is none.
  int StorageIndex(int item) const;
  const HTable& GetTable() const { return m_table; }
  // The table for changes in place: the caller hands it back by SetData.
  HTable& GetTableForChange() { return m_table; }
  bool GetRowAt(int row, HRow& out) const;
  int GetRow(int item, HRow& out) const;
  void GetItemText(int item, std::string& out) const;

  void SetCurSel(int item);
  int GetCurSel() const;
  // Adds an item to the selection (lists with several selected items).
  void AddToSelection(int item);
  void GetSelection(std::vector<int>& out) const;
  void ClearSelection() { m_selected.clear(); }
  void SetDisabledRows(const std::set<int>& items);
  bool IsDisabled(int item) const { return m_disabled.count(m_disabledByRow ? StorageIndex(item) : item) != 0; }

  void SetCheck(int item, bool checked);
  bool GetCheck(int item) const;
  void SetFollowRows(const std::vector<std::pair<int, int>>& pairs);

  // Appends one row per item, in display order: cell 0, then the cells of the
  // columns that are in neither excluded set, in column order, then the cells
  // beyond the last column as they stand. A missing cell becomes an empty text;
  // the text of a date column is cut before its first blank (a text without a
  // blank, or with one at its start, stays whole).
  void CopyRows(HTable& target) const;

  // Sorts again (sort column, follow rows, number column).
  void Resort();

  // The report lists' own keeping; each is off until asked for.
  // Column k shows cell k + cell (1 unless cell 1 holds the item's image).
  void SetFirstCell(int cell) { m_firstCell = cell < 1 ? 1 : cell; }
  int FirstCell() const { return m_firstCell; }
  // The disabled rows name storage rows, not items: a disabled row stays the
  // disabled one through sorts, and a deletion renumbers the set like the
  // display order.
  void SetDisabledByRow(bool byRow) { m_disabledByRow = byRow; }
  // Sorts the display order as it stands, stably, by each (column, ascending)
  // in turn, so that the last one decides and the earlier ones order its ties;
  // columns outside the list are passed over. Then places the follow rows and
  // renumbers the number column, as after every sort. The selection goes.
  void SortDisplay(const std::vector<std::pair<int, bool>>& keys);

 private:
  std::vector<int> StableOrderBy(const std::vector<int>& order, int column, bool ascending) const;
  // The follow rows and the number column of a new display order, which then
  // becomes the list's.
  void FinishOrder(std::vector<int> order);

  HTable m_table;
  std::vector<int> m_order;  // display index -> storage index
  std::vector<int> m_kinds;
  std::set<int> m_hidden;
  std::set<int> m_excluded;
  int m_sortColumn = -1;
  bool m_sortAscending = true;
  int m_prevColumn = -1;
  bool m_prevAscending = true;
  int m_numberColumn = -1;
  int m_checkCell = -1;
  std::vector<bool> m_checks;  // by storage index, when there is no check cell
  std::vector<std::pair<int, int>> m_follow;
  std::set<int> m_disabled;
  std::vector<int> m_selected;  // display indexes
  int m_firstCell = 1;
  bool m_disabledByRow = false;
};
