#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QColor>
#include <QTableView>

#include "ui/controls/GXHeaderCtrl.h"

class GXListCtrl;

// The table model of a GXListCtrl.
class GXListModel : public QAbstractTableModel {
 public:
  // Owned by the list, as its child.
  explicit GXListModel(GXListCtrl& list);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  friend class GXListCtrl;
  GXListCtrl& m_list;
};

// The report list of the maintenance, discovery and import dialogs whose
// cells may hold check boxes. Each row holds one record per column (the check
// state: -1 no box, 0 unchecked, 1 checked; the text and background colours)
// and a user value. A check column's header shows a box that is ticked when
// every row is ticked in the column; clicking it ticks or clears the column.
// At most one cell of a row is ticked after a user's click. Cell texts are
// held with one blank on each side. An empty list says so.
//
// By keys: the keyboard entering the list (Tab, Shift+Tab, a mnemonic) with
// no row chosen lands on the first row's first box and shows that row; the
// current cell is framed while the list has the focus; the arrows move it
// across every column and down the rows, and Space toggles its box (on a
// cell without one, the nearest box to its left, or the row's first box).
// Ctrl+Space in a column whose heading has a box does what a click on that
// box does: it ticks or clears the whole column.
class GXListCtrl : public QTableView {
 public:
  static constexpr int kMinWidth = 40;
  static const char* const kNoItems;  // "There are no items"

  explicit GXListCtrl(QWidget* parent = nullptr);

  GXHeaderCtrl* Header() const { return m_header; }

  // Appends a column (columns come before the first row); the tag is kept.
  int InsertColumn(int column, const QString& heading, Qt::Alignment alignment, int width, int tag);
  // Inserts a row with its first cell's text (appends past the end); the new
  // row's index, -1 for a negative index.
  int InsertItem(int index, const std::string& text);
  bool SetItemText(int row, int column, const std::string& text);
  // The text as the list holds it, and without the blanks around it.
  std::string GetItemText(int row, int column) const;
  std::string GetItemTextTrimmed(int row, int column) const;
  int GetCellCheck(int row, int column) const;
  // Stores the state (no exclusive rule) and updates the column's header box.
  bool SetCellCheck(int row, int column, int state);
  int GetCheckedCount(int column) const;
  int GetColumnImage(int column) const;
  bool SetColumnImage(int column, int image);
  std::uint32_t GetItemValue(int row) const;
  bool SetItemValue(int row, std::uint32_t value);
  bool SetCellColours(int row, int column, const QColor& text, const QColor& background);
  // One row given whole: each column's text (without the blanks) and check
  // state, and the row's value.
  struct RowData {
    std::vector<std::string> texts;
    std::vector<int> checks;
    std::uint32_t value = 0;
  };
  // Replaces every row at once (one reset of the view, for long lists).
  void SetAllRows(const std::vector<RowData>& rows);
  bool DeleteItem(int row);
  bool DeleteAllItems();
  void SelectItem(int row);
  int GetItemCount() const { return static_cast<int>(m_rows.size()); }
  int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
  const std::vector<int>& ColumnTags() const { return m_columnTags; }
  bool GetCellRect(int row, int column, QRect* rect) const;
  // Where a check cell's box is drawn (and clicked); null for other cells.
  QRect CheckBoxRect(int row, int column) const;
  void RedrawCell(int row, int column);

  // Called after a user's click (or Space) toggled a check cell.
  void SetCheckboxClickedHandler(std::function<void(int row, int column)> handler) {
    m_checkboxClicked = std::move(handler);
  }

  // A click on a column's header.
  void OnColumnClick(int column);

 protected:
  friend class GXListModel;
  friend class GXCellDelegate;
  struct Cell {
    std::string text;
    int check = -1;
    QColor textColour, background;
  };
  struct Row {
    std::vector<Cell> cells;
    std::uint32_t value = 0;
  };
  bool Valid(int row, int column) const;
  void ToggleCell(int row, int column);
  void UpdateHeaderBoxes();
  void UpdateHeaderBox(int column);
  void ClearOtherTicked(int row, int except);
  void CellChanged(int row, int column);

  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // The first cell of the row with a box; -1 when it has none.
  int FirstCheckColumn(int row) const;

  struct Column {
    QString title;
    Qt::Alignment alignment;
  };
  GXHeaderCtrl* m_header;
  GXListModel* m_model;
  std::vector<Row> m_rows;
  std::vector<Column> m_columns;
  std::vector<int> m_columnTags;
  bool m_exclusiveChecks = true;
  bool m_clamping = false;
  std::function<void(int, int)> m_checkboxClicked;
};
