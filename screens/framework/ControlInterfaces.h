#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/HDateTime.h"
#include "core/HTable.h"

// The interfaces through which a screen model reaches the controls of its
// view. The model never touches a window: the view registers, for each control
// the model fills or reads, one of these interfaces under the control's id
// with its view host, and the model fetches them by id when it is attached.
// The Qt controls implement them in ui/, the fakes of the tests in
// tests/support. All of them are called on the user-interface thread only.
//
// A row is an HRow: cell 0 is its key (an id text, a selector value such as
// "-1", or empty), cell k + 1 belongs to column k; a control that shows one
// column shows cell 1.

// What every control interface begins with.
class IControl {
 public:
  virtual ~IControl() = default;
  // A control-specific message; every control of the program answers 0.
  virtual int processMessage(int code, std::intptr_t arg) { return 0; }
  // Gives the control the keyboard focus.
  virtual void SetFocus() {}
};

// A static text or an edit field that the model writes or reads as text. An
// adapter without a control reads as empty and ignores what is set.
class ITextControl : public IControl {
 public:
  virtual std::string GetText() const = 0;
  virtual void SetText(const std::string& text) = 0;
};

// A button that the model enables and disables, and whose text it may read
// and write.
class IButtonControl : public IControl {
 public:
  virtual std::string GetText() const = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual void Enable() = 0;
  virtual void Disable() = 0;
  virtual bool IsEnabled() const = 0;
};

// The data interface of list, list-box, chooser and combo controls. Items are
// the rows as shown (display order); the row table keeps the rows in the order
// they were given (storage order).
class HDataControl : public IControl {
 public:
  // Replaces all rows by the table's rows (the control keeps its own copy),
  // drops the follow rows and the disabled rows, clears the selection and, when
  // the control has a sort column, sorts.
  virtual void SetData(const HTable& table) = 0;
  // A choice control first gets the item "All" keyed "-1", then one item per
  // row showing the row's first cell and keyed by that text's value in the
  // named enumeration; a control that has no use for it ignores it and keeps
  // its rows.
  virtual void SetEnumData(const HTable& table, const std::string& enumName) = 0;
  // The control's own row table, which the model may change in place (then
  // sets it again); null when the control keeps no table.
  virtual HTable* GetTable() = 0;
  // Removes all rows and items.
  virtual void Clear() = 0;
  // The number of items.
  virtual int GetCount() const = 0;
  // Copies the row with that storage index; false (row untouched) when none.
  virtual bool GetRowAt(int row, HRow& out) const = 0;
  // Copies the row shown at the item and returns its storage index; -1 (row
  // untouched) when there is no such item.
  virtual int GetRow(int item, HRow& out) const = 0;
  // Replaces the row shown at the item; nothing for an item that does not exist.
  virtual void SetRow(int item, const HRow& row) = 0;
  // Removes one item; nothing for an item that does not exist.
  virtual void DeleteItem(int item) = 0;
  // Appends one row (shown last, until the next sort).
  virtual void AddRow(const HRow& row) = 0;
  // The key (cell 0) of the row shown at the item; "" when there is none.
  virtual void GetItemText(int item, std::string& out) const = 0;
  // Selects the item alone; an item out of range, or disabled, is not
  // selected and the selection stays.
  virtual void SetCurSel(int item) = 0;
  // The selected item (the first of several); -1 when none.
  virtual int GetCurSel() const = 0;
  // Empties the vector and fills it with the storage indexes of the selected
  // items, in display order.
  virtual void GetSelection(std::vector<int>& out) const = 0;
  // The items (display indexes) shown grey and not selectable; a chooser does
  // not offer them. A selected item that becomes disabled is deselected.
  virtual void SetDisabledRows(const std::set<int>& items) = 0;
  virtual void ClearSelection() = 0;
  // Appends a copy of the rows to the target, in display order. A list leaves
  // out the cells of its hidden and excluded columns, and cuts the text of a
  // date column before its first blank (see HListRows::CopyRows).
  virtual void CopyRows(HTable& target) const = 0;
};

// The report and lot lists.
class HDataListControl : public HDataControl {
 public:
  // Sets the check of the item's row. The check lives in the row's own check
  // cell when the list has a check column, beside the row otherwise; no other
  // cell changes.
  virtual void SetCheck(int item, bool checked) = 0;
  // The check of the item's row; false for an item that does not exist.
  virtual bool GetCheck(int item) const = 0;
  // Pairs (a, b) of storage indexes: after every sort row a is shown directly
  // below row b, pair by pair in the given order; a pair whose rows are not
  // both present is passed over. Setting them sorts again.
  virtual void SetFollowRows(const std::vector<std::pair<int, int>>& pairs) = 0;
};

// The date pickers of the date-range selections.
class HDateControl : public IControl {
 public:
  // The picker's value; false (out untouched) when it holds no valid date.
  virtual bool GetTime(COleDateTime& out) const = 0;
  // Sets the value; false when the picker does not accept it (not valid).
  virtual bool SetTime(const COleDateTime& time) = 0;
};

// A drawing area of a screen (the performance charts): the model only asks it
// to draw itself again.
class IDrawingControl : public IControl {
 public:
  virtual void Redraw() = 0;
};

// What a screen model reaches its view through: the view's host. The model
// receives it when it is attached and fetches each control once by id; a
// lookup of an id of another kind, or of one never added, gives null.
class IPageHost {
 public:
  virtual ~IPageHost() = default;
  // Hands the message to the view's page under the host's guard (HViewHost).
  virtual int SendPageMessage(int code, std::intptr_t arg) = 0;
  virtual ITextControl* GetTextControl(int id) const = 0;
  virtual HDataControl* GetDataControl(int id) const = 0;
  virtual HDateControl* GetDateControl(int id) const = 0;
  virtual IDrawingControl* GetDrawingControl(int id) const = 0;
  virtual IButtonControl* GetButtonControl(int id) const = 0;
  // The view makes its choices follow the application's report criteria (its
  // remembered selections); each screen view implements it.
  virtual void SyncFromCriteria() = 0;
  // The same, under the name the screen models use.
  void RestoreSelections() { SyncFromCriteria(); }
  // The data control of the id when it is a list; null otherwise.
  HDataListControl* GetListControl(int id) const { return dynamic_cast<HDataListControl*>(GetDataControl(id)); }
};
