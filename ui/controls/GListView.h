#pragma once
#include <string>
#include <utility>
#include <vector>

#include <QAbstractTableModel>
#include <QTableView>

#include "screens/framework/ControlInterfaces.h"
#include "screens/framework/ListRows.h"

class GListView;

// The table model a GListView shows: the rows of its HListRows in display
// order, column k showing cell k + 1. Sorting through the model (a heading
// click) sorts the rows by the column's kind.
class GListRowsModel : public QAbstractTableModel {
 public:
  explicit GListRowsModel(GListView& view);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  void sort(int column, Qt::SortOrder order) override;

  // The rows change: all of them, or only their order and texts.
  void BeginReset() { beginResetModel(); }
  void EndReset() { endResetModel(); }
  void RowsChanged();

 private:
  GListView& m_view;
};

// A list of many rows that screen models fill through HDataListControl: a
// table view over the shared list rows (sort by column kind, follow rows,
// number column, check cell, disabled rows, selection). The view sets the
// columns up (titles, kinds, hidden columns, the number column, the check
// cell) before the model fills it.
class GListView : public QTableView, public HDataListControl {
 public:
  explicit GListView(QWidget* parent = nullptr);

  // The view's side.
  struct Column {
    QString title;
    int kind;  // HSortKind; a kind above 4 does not sort
    Qt::Alignment alignment = Qt::AlignLeft;
  };
  void SetColumns(const std::vector<Column>& columns);
  void SetColumnHidden(int column, bool hidden);
  void SetNumberColumn(int column);
  // The cell holding each row's check ("true"/"false"); its column shows a
  // check box the user can click. -1: checks are kept beside the rows.
  void SetCheckCell(int cell);
  // Several items may be selected at once, or one.
  void SetMultiSelect(bool multi);
  HListRows& Rows() { return m_rows; }
  const HListRows& Rows() const { return m_rows; }
  int CheckColumn() const { return m_checkCell > 0 ? m_checkCell - 1 : -1; }

  // HDataListControl.
  void SetFocus() override { setFocus(Qt::OtherFocusReason); }
  void SetData(const HTable& table) override;
  // A list has no use for an enumeration: its rows stay.
  void SetEnumData(const HTable&, const std::string&) override {}
  HTable* GetTable() override { return &m_rows.GetTableForChange(); }
  void Clear() override;
  int GetCount() const override { return m_rows.GetCount(); }
  bool GetRowAt(int row, HRow& out) const override { return m_rows.GetRowAt(row, out); }
  int GetRow(int item, HRow& out) const override { return m_rows.GetRow(item, out); }
  void SetRow(int item, const HRow& row) override;
  void DeleteItem(int item) override;
  void AddRow(const HRow& row) override;
  void GetItemText(int item, std::string& out) const override { m_rows.GetItemText(item, out); }
  void SetCurSel(int item) override;
  int GetCurSel() const override { return m_rows.GetCurSel(); }
  void GetSelection(std::vector<int>& out) const override { m_rows.GetSelection(out); }
  void SetDisabledRows(const std::set<int>& items) override;
  void ClearSelection() override;
  void CopyRows(HTable& target) const override { m_rows.CopyRows(target); }
  void SetCheck(int item, bool checked) override;
  bool GetCheck(int item) const override { return m_rows.GetCheck(item); }
  void SetFollowRows(const std::vector<std::pair<int, int>>& pairs) override;

 protected:
  friend class GListRowsModel;
  // With the keyboard focus and no current row (an empty list among them),
  // a dotted frame inside the rows' area marks the focus; a current row
  // carries the style's own mark.
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // What the model gives for one cell and role; the report lists show their
  // cells their own way.
  virtual QVariant ItemData(int item, int column, int role) const;
  // Shows the rows' selection in the view, and takes the user's into the rows.
  void ShowSelection();
  void TakeSelection();
  template <typename Change>
  void Reset(Change change) {
    m_model->BeginReset();
    change();
    m_model->EndReset();
    ShowSelection();
  }

  HListRows m_rows;
  std::vector<Column> m_columns;
  int m_checkCell = -1;
  GListRowsModel* m_model;
  bool m_showingSelection = false;
};
