#pragma once
#include <functional>
#include <string>
#include <vector>

#include <QIcon>
#include <QPixmap>
#include <QPoint>

#include "ui/controls/GFlatHeaderCtrl.h"
#include "ui/controls/GListView.h"

class QMenu;

// The report list through which the screen models show their tables: the
// list view over the shared list rows, with the flat sort header. The rows
// stay in storage order; the display order is sorted in place, stably, by the
// header's sort column with the column kind's comparison, and after every
// sort the follow rows move under their anchors and the numbering column is
// written again. Disabled rows (storage rows) are grey and cannot be
// selected; number columns show red when their text holds "-", dark green
// otherwise; a date column shows its cell up to the first blank; a cell of
// exactly "true" or "false" shows a check box.
class GDataListCtrl : public GListView {
 public:
  static const QColor kDisabledColour;  // RGB(150, 150, 150)
  static const QColor kNegativeColour;  // RGB(255, 0, 0)
  static const QColor kPositiveColour;  // RGB(0, 64, 0)

  explicit GDataListCtrl(QWidget* parent = nullptr);

  GFlatHeaderCtrl* Header() const { return m_header; }
  // Per column: the width a whole date ("MM/DD/YYYY") needs in a date
  // column, with the cell's margins; 0 for the other columns. The screens
  // keep their date columns at least this wide when they fit the columns.
  std::vector<int> WholeDateWidths() const;
  // The width the widest value of a column needs among the rows in view.
  int ValueWidth(int column) const { return sizeHintForColumn(column); }
  // The width the widest value of a column needs among all its rows, with
  // the cell's margins (a check box cell its box); 0 for an empty column.
  int WidestValueWidth(int column) const;
  // Per column: the width that shows its heading (with room for the sort
  // triangle), its widest value and, in a date column, a whole date, all
  // whole. The screens keep their shown columns at least this wide when they
  // fit the columns to their room, and scroll sideways when these alone need
  // more.
  std::vector<int> WholeWidths() const;

  // The header's locked and excluded sets; both columns are left out of
  // copies.
  virtual void LockColumn(int column);
  virtual void UnlockColumn(int column);
  virtual void ExcludeColumn(int column);
  virtual void IncludeColumn(int column);
  // Cell 1 holds the item's image index (into the image list); the columns
  // show from cell 2.
  virtual void SetImageColumn();
  void SetImageList(const std::vector<QIcon>& images);
  // The list's own selection handling on a click; without it a click toggles
  // the clicked item's selection alone.
  virtual void SetStandardClick();
  // Sorts the display order by the header's sort column, then places the
  // follow rows and writes the numbering column.
  virtual void Sort();
  // True for items past the end; otherwise whether the item's row is not
  // disabled.
  virtual bool IsRowEnabled(int item) const;
  // Inserts a column at the position (appends when past the end) with its
  // heading, alignment, width in pixels and sort kind.
  virtual void InsertColumn(int column, const QString& heading, Qt::Alignment alignment, int width, int kind);
  void SetColumnKind(int column, int kind);
  virtual int GetSortColumn() const { return m_sortColumn; }
  bool GetSortAscending() const { return m_sortAscending; }
  // Sets one cell of the row shown at the item (cell 0 is the key).
  virtual void SetCellText(int item, int cell, const std::string& text);
  virtual void SetSortColumn(int column) { m_sortColumn = column; }
  // The column written with 1, 2, 3 ... after every sort; it does not sort.
  virtual void SetNumberColumn(int column);
  int GetNumberColumn() const { return m_numberColumn; }
  // A column click keeps the first selected position selected.
  virtual void SetKeepSelection(bool keep) { m_keepSelection = keep; }
  virtual void EnableSorting() { m_sortingEnabled = true; }
  virtual void DisableSorting() { m_sortingEnabled = false; }
  bool IsSortingEnabled() const { return m_sortingEnabled; }
  // A picture tiled behind the rows; false when it does not load.
  virtual bool SetBackgroundImage(const QString& file);
  bool SetBackgroundImage(const QPixmap& picture);
  virtual void ClearBackgroundImage();
  bool HasBackgroundImage() const { return !m_background.isNull(); }
  // The storage row of the item; -1 past the end.
  virtual int DisplayToRow(int item) const { return m_rows.StorageIndex(item); }
  // How much of a selected item is highlighted: 0 the first column's text,
  // 1 every column, 2 every column and on to the list's right edge.
  void SetHighlightMode(int mode);
  int GetHighlightMode() const { return m_highlightMode; }

  // Sets the header's sort column and direction and sorts, as a view does
  // when it restores a remembered order.
  void SortByHeader(int column, bool ascending);
  // A click on a column heading.
  virtual void OnColumnClick(int column);

  // The columns its copies hold (neither hidden nor left out), in the order
  // shown from left to right.
  std::vector<int> CopiedColumnsInOrder() const;
  // The heading menu, for the keyboard as for the mouse: one entry per
  // column shown, each with "Sort" (what a click on its heading does) and,
  // where the columns move, "Move Left" and "Move Right". Ctrl+Menu and
  // Ctrl+Shift+F10 on the list open it, so do Menu and Shift+F10 on a list
  // without a menu of its own, and a right click on a heading opens the
  // entry of that column. column -1: every column's entry.
  void ShowHeaderMenu(const QPoint& globalPoint, int column = -1);
  // The columns the menu offers: shown, not zero wide, left to right.
  std::vector<int> MenuColumns() const;
  // Moves the column one place left (step -1) or right (+1), past columns
  // that are not shown; false when it cannot move.
  bool MoveColumn(int column, int step);

  // Called when the selection changes, and at the end of every SetData so
  // that the view reads the selection again.
  void SetSelectionHandler(std::function<void()> handler) { m_selectionHandler = std::move(handler); }
  // Called at the end of a horizontal scroll: the view moves its column
  // totals back under the columns.
  void SetScrolledHandler(std::function<void()> handler) { m_scrolledHandler = std::move(handler); }
  // Called after SetData and SetRow gave the list new values: the view fits
  // its columns to them again.
  void SetFilledHandler(std::function<void()> handler) { m_filledHandler = std::move(handler); }

  // HDataListControl.
  void SetData(const HTable& table) override;
  void AddRow(const HRow& row) override;
  void SetRow(int item, const HRow& row) override;
  void SetFollowRows(const std::vector<std::pair<int, int>>& pairs) override;

 protected:
  QVariant ItemData(int item, int column, int role) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyboardSearch(const QString& search) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Left, Right, Home and End step over the columns that are not shown
  // (locked at no width): each press reaches a column the user sees.
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // Sorts the display order in place (inside a model reset).
  virtual void SortRows();
  // The text shown for a cell: a date column's text up to its first blank,
  // nothing for a check state.
  QString ShownText(const std::string& cell, int column) const;
  const std::string& CellAt(int item, int column) const;
  int SortCell(int column) const { return column + m_rows.FirstCell(); }
  void ApplyExclusions();
  void NotifySelection();
  // Fills the menu with the entries of a column.
  void AddColumnActions(QMenu& menu, int column);
  // Where a menu opened by a key shows: under the marked row, or at the top.
  QPoint KeyMenuPoint() const;

  GFlatHeaderCtrl* m_header;
  int m_sortColumn = 0;
  bool m_sortAscending = false;
  int m_numberColumn = -1;
  bool m_standardClick = false;
  bool m_imageColumn = false;
  bool m_sortingEnabled = true;
  bool m_keepSelection = false;
  int m_highlightMode = 1;
  bool m_toggling = false;
  QPixmap m_background;
  std::vector<QIcon> m_images;
  std::function<void()> m_selectionHandler;
  std::function<void()> m_scrolledHandler;
  std::function<void()> m_filledHandler;
};
