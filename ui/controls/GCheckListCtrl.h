#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QPoint>
#include <QTableView>

#include "core/HTable.h"
#include "ui/controls/GCheckHeaderCtrl.h"

class GCheckListCtrl;

// The table model of a GCheckListCtrl: its items in display order.
class GCheckListModel : public QAbstractTableModel {
 public:
  // Owned by the list, as its child.
  explicit GCheckListModel(GCheckListCtrl& list);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  friend class GCheckListCtrl;
  GCheckListCtrl& m_list;
};

// The report list of the dialogs in which the user ticks rows or cells. The
// rows are text cells; the list shows them through item records (the row's
// index and a check state per column: 0 plain text, 1 unchecked, 2 checked),
// so sorting permutes the records and never moves the rows. A column header
// may carry a check box that sets every check cell of the column. A click on
// a check cell (or Space on the current one) toggles it without selecting the
// row. The keyboard entering the list with no row chosen starts on the first
// row's first box; the current cell is framed while the list has the focus
// (an empty list frames its inside), and the arrows reach every column. A
// heading click sorts by the column, or (in the other mode) selects it as the
// blue column.
class GCheckListCtrl : public QTableView {
 public:
  static const QColor kSortedTint;  // RGB(245, 245, 245)
  static constexpr int kMinWidth = 40;

  explicit GCheckListCtrl(QWidget* parent = nullptr);

  GCheckHeaderCtrl* Header() const { return m_header; }

  // Rows and cells. The rows are copied; null gives no rows. The same rows
  // again keep the current cell and the selected rows (the checks are the
  // owner's to set again).
  virtual void SetRows(const HTable* rows);
  virtual void AddRow(const HRow& row);
  virtual void DeleteAllRows();
  // Deletes the given items; the others keep their order and checks.
  virtual void DeleteRows(const std::set<int>& items);
  // The item's row; -1 out of range.
  virtual int GetRowIndex(int item) const;
  // The cell of the item's row; empty out of range or past the row's cells.
  virtual const std::string& GetCellText(int item, int column) const;
  virtual void SetCellText(int item, int column, const std::string& text);
  virtual int GetRowCount() const { return static_cast<int>(m_items.size()); }
  virtual void GetSelectedItems(std::set<int>& items) const;
  // Repaints one cell, or the whole row for column -1.
  virtual void RedrawCell(int item, int column);

  // Columns, inserted from left to right.
  virtual void InsertColumn(int column, const QString& heading, Qt::Alignment alignment, int width, int kind);
  virtual void DeleteAllColumns();
  virtual int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
  virtual std::string* GetColumnText(std::string* text, int column) const;
  virtual void LockColumn(int column) { m_header->LockColumn(column); }
  virtual void UnlockColumn(int column) { m_header->UnlockColumn(column); }
  virtual int GetSelectedColumn() const { return m_header->GetSelectedColumn(); }
  virtual void SetSelectedColumn(int column) { m_header->SetSelectedColumn(column); }
  // The header's sort state; neither sorts.
  virtual void SetSortColumn(int column, bool ascending) { m_header->SetSortColumn(column, ascending); }
  virtual int GetSortColumn(bool* ascending = nullptr) const { return m_header->GetSortColumn(ascending); }
  int GetSortedColumn() const { return m_sortedColumn; }

  // Check boxes.
  virtual void SetCheck(int item, int column, int state);
  virtual int GetCheck(int item, int column) const;
  int GetCheckedCount(int column) const;
  virtual int GetColumnImage(int column) const { return m_header->GetItemImage(column); }
  // A non-zero image also sets every check cell of the column to it.
  virtual void SetColumnImage(int column, int image);
  // Sets the column's check cells (every item's cell with allRows, which
  // also makes it a check column, or a plain one for state 0).
  virtual void SetColumnCheck(int column, int state, bool allRows);

  // The two heading modes exclude each other.
  virtual bool EnableSortOnHeaderClick(bool on);
  virtual bool EnableSelectOnHeaderClick(bool on);
  bool IsSortOnHeaderClick() const { return m_sortOnHeaderClick; }
  bool IsSelectOnHeaderClick() const { return m_selectOnHeaderClick; }
  virtual void Sort();
  // Selects and focuses the item alone.
  void SelectItem(int item);

  // What the list tells its owner.
  void SetCellCheckToggledHandler(std::function<void(int item, int column, int newState, int oldState, QPoint point)> h) {
    m_cellCheckToggled = std::move(h);
  }
  void SetRowsResetHandler(std::function<void()> h) { m_rowsReset = std::move(h); }
  void SetHeaderClickedHandler(std::function<void(int column)> h) { m_headerClicked = std::move(h); }

  // A heading click with the press's offset into the section.
  void OnHeaderItemClick(int column, int offsetInSection);
  // Widens the shown columns narrower than their heading or their widest
  // value, so that neither shows cut. New rows do this by themselves: at
  // once for SetRows, once the event loop runs for added rows and cells.
  void FitColumnsToContent();

 protected:
  friend class GCheckListModel;
  friend class GCheckCellDelegate;
  struct Item {
    int row;
    std::map<int, int> checks;
  };
  // The sorting step of a heading click on a column without a header box.
  virtual void SortOnClick(int column);
  // Sorts the items by one column in a direction; stable.
  void SortItemsBy(int column, bool ascending);
  void ToggleCell(int item, int column, const QPoint& point);
  void RepaintAll();
  void ItemsReordered(const std::function<void()>& reorder);

  void mousePressEvent(QMouseEvent* event) override;
  // Shown: the columns are measured for what they hold then (headings of a
  // list still empty too).
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

  struct Column {
    QString title;
    Qt::Alignment alignment;
  };
  GCheckHeaderCtrl* m_header;
  GCheckListModel* m_model;
  bool m_sortOnHeaderClick = true;
  bool m_selectOnHeaderClick = false;
  int m_sortedColumn = -1;
  HTable m_rows;
  std::vector<Item> m_items;
  std::vector<int> m_columnKinds;
  std::set<int> m_checkColumns;
  std::vector<Column> m_columns;
  bool m_clamping = false;
  bool m_fitPending = false;
  void FitColumnsLater();
  std::function<void(int, int, int, int, QPoint)> m_cellCheckToggled;
  std::function<void()> m_rowsReset;
  std::function<void(int)> m_headerClicked;
};

// The check-box list sorted by two columns: heading clicks walk the
// two-level cycle, and the items are sorted stably by the secondary and then
// the primary column. The column the cycle records is tinted.
class GCheckListCtrlEx : public GCheckListCtrl {
 public:
  explicit GCheckListCtrlEx(QWidget* parent = nullptr);
  void Sort() override;
  // Sorts by one column alone, stably; a column below 0 does nothing.
  virtual void SortByColumn(int column, bool ascending);

 protected:
  void SortOnClick(int column) override;
};
