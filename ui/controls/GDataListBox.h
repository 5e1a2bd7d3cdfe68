#pragma once
#include <string>
#include <vector>

#include "core/HTable.h"
#include "screens/framework/ControlInterfaces.h"
#include "ui/controls/GListBox.h"

// The small selection list of the screen views (accounts or symbols beside the
// main grid): a skinned list box that a screen model fills through
// HDataControl. Each row holds its key in cell 0 and its display text in cell
// 1; further cells are further columns. Entry i always shows row i: deleting
// an entry deletes its row and adding a row adds its entry, so every entry
// hands out its own row's key.
//
// The columns are drawn side by side from the widths given with
// SetColumnWidth (column c shows cell c); before any width is set no text is
// drawn.
class GDataListBox : public GListBox, public HDataControl {
 public:
  explicit GDataListBox(QWidget* parent = nullptr);

  // The key (cell 0) of the row; "" when the row does not exist or has no cells.
  std::string GetItemText(int row) const;
  // The width in pixels of column c (c >= 1); the views set column 1 to 80.
  void SetColumnWidth(int column, int width);
  // The stored widths; column c at position c - 1.
  const std::vector<int>& ColumnWidths() const { return m_widths; }

  // HDataControl
  void SetFocus() override { QWidget::setFocus(); }
  // Takes a copy of the rows, shows one entry per row and keeps the selected
  // index (not the key) when the new rows still reach it.
  void SetData(const HTable& table) override;
  void SetEnumData(const HTable&, const std::string&) override {}
  HTable* GetTable() override { return &m_rows; }
  void Clear() override;
  int GetCount() const override { return GListBox::GetCount(); }
  bool GetRowAt(int row, HRow& out) const override;
  int GetRow(int item, HRow& out) const override;
  void SetRow(int item, const HRow& row) override;
  void DeleteItem(int item) override;
  void AddRow(const HRow& row) override;
  void GetItemText(int item, std::string& out) const override;
  void SetCurSel(int item) override { GListBox::SetCurSel(item); }
  int GetCurSel() const override { return GListBox::GetCurSel(); }
  // The selected index alone; empty when nothing is selected.
  void GetSelection(std::vector<int>& out) const override;
  void SetDisabledRows(const std::set<int>&) override {}
  void ClearSelection() override {}
  // Appends a copy of the rows to the target.
  void CopyRows(HTable& target) const override;

 protected:
  void DrawItem(QPainter& painter, int index, int width, bool selected, bool hot) override;

 private:
  static std::string DisplayText(const HRow& row);

  HTable m_rows;
  std::vector<int> m_widths;
};
