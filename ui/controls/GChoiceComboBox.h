#pragma once
#include <QComboBox>
#include <functional>

#include "core/HTable.h"
#include "screens/framework/ControlInterfaces.h"

// The drop-down choice of the screens (the account choice, the security-type
// and search-field choices): beside the texts it shows it keeps a row table
// of (value, display text), row i belonging to entry i, so that a screen
// model reads the value of the chosen entry.
//
// The screen model reaches it through HDataControl: SetData fills it,
// SetEnumData fills it behind "All", GetTable gives the rows, Clear empties
// the list and keeps the rows, GetRow and GetRowAt copy a row, SetRow
// replaces one (the shown text stays), AddRow appends one of at least two
// cells, GetItemText gives the value of an entry, SetCurSel selects without
// telling anybody. The other operations do nothing.
//
// The user's choice calls the owner's handler (SetSelChangeHandler) with the
// chosen entry; a choice made in code never does.
class GChoiceComboBox : public QComboBox, public HDataControl {
 public:
  explicit GChoiceComboBox(QWidget* parent = nullptr);

  // The own rows := the given rows; one entry per row showing cell 1.
  void Fill(const HTable& rows);
  // ("-1", "All") first, then per row whose cell 0 is a display text of the
  // enumeration the row (its value as decimal digits, the text). A text the
  // enumeration does not know is left out: keyed "-1" it would stand for
  // "All".
  void FillWithAll(const HTable& rows, const std::string& enumName);
  const HTable& GetRows() const { return m_Rows; }
  // Empties the list; the rows stay.
  void ResetContent() { QComboBox::clear(); }
  // The value (cell 0) of the row; out unchanged past the rows.
  void GetItemValue(int index, std::string& out) const;
  // The width of the drop-down: the widest shown text + 2 pixels.
  int GetDroppedWidth() const { return m_DroppedWidth; }

  void SetSelChangeHandler(std::function<void(int item)> handler) { m_OnSelChange = std::move(handler); }

  // HDataControl.
  int processMessage(int, std::intptr_t) override { return 0; }
  void SetFocus() override { setFocus(); }
  void SetData(const HTable& table) override { Fill(table); }
  void SetEnumData(const HTable& table, const std::string& enumName) override { FillWithAll(table, enumName); }
  HTable* GetTable() override { return &m_Rows; }
  void Clear() override { ResetContent(); }
  int GetCount() const override { return count(); }
  bool GetRowAt(int row, HRow& out) const override;
  int GetRow(int item, HRow& out) const override { return GetRowAt(item, out) ? item : -1; }
  void SetRow(int item, const HRow& row) override;
  void DeleteItem(int) override {}
  void AddRow(const HRow& row) override;
  void GetItemText(int item, std::string& out) const override { GetItemValue(item, out); }
  void SetCurSel(int item) override;
  int GetCurSel() const override { return currentIndex(); }
  void GetSelection(std::vector<int>& out) const override;
  void SetDisabledRows(const std::set<int>&) override {}
  void ClearSelection() override {}
  void CopyRows(HTable&) const override {}

 protected:
  // The chosen text whole, or cut with an ellipsis (and whole in the
  // tooltip) when the box is narrower than it.
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SetDroppedWidth();
  // The chosen text as the field shows it: whole or cut with "...".
  QString ShownText() const;
  void UpdateCutTip();

  HTable m_Rows;
  int m_DroppedWidth = 0;
  std::function<void(int)> m_OnSelChange;
  bool m_CutTip = false;  // the tooltip shows the cut text
};
