#pragma once
// Fakes of the control interfaces, for the screen models' tests: they keep
// what a view's controls would show and let a test read and drive it. The
// lists keep their rows in the shared list behaviour (HListRows), as the
// controls of the program do.
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "performance/HChartControl.h"
#include "screens/framework/ControlInterfaces.h"
#include "screens/framework/HViewHost.h"
#include "screens/framework/ListRows.h"

namespace qmtest {

// A report or lot list.
class FakeListControl : public HDataListControl {
 public:
  void SetData(const HTable& table) override { rows.SetData(table); }
  // A list has no use for an enumeration: its rows stay.
  void SetEnumData(const HTable&, const std::string&) override {}
  HTable* GetTable() override { return &rows.GetTableForChange(); }
  void Clear() override { rows.Clear(); }
  int GetCount() const override { return rows.GetCount(); }
  bool GetRowAt(int row, HRow& out) const override { return rows.GetRowAt(row, out); }
  int GetRow(int item, HRow& out) const override { return rows.GetRow(item, out); }
  void SetRow(int item, const HRow& row) override { rows.SetRow(item, row); }
  void DeleteItem(int item) override { rows.DeleteItem(item); }
  void AddRow(const HRow& row) override { rows.AddRow(row); }
  void GetItemText(int item, std::string& out) const override { rows.GetItemText(item, out); }
  void SetCurSel(int item) override { rows.SetCurSel(item); }
  int GetCurSel() const override { return rows.GetCurSel(); }
  void GetSelection(std::vector<int>& out) const override { rows.GetSelection(out); }
  void SetDisabledRows(const std::set<int>& items) override { rows.SetDisabledRows(items); }
  void ClearSelection() override { rows.ClearSelection(); }
  void CopyRows(HTable& target) const override { rows.CopyRows(target); }
  void SetCheck(int item, bool checked) override { rows.SetCheck(item, checked); }
  bool GetCheck(int item) const override { return rows.GetCheck(item); }
  void SetFollowRows(const std::vector<std::pair<int, int>>& pairs) override { rows.SetFollowRows(pairs); }

  // The view's side: columns, sort, hidden columns.
  HListRows rows;
};

// A chooser or combo box: one column, cell 1 shown, cell 0 the key.
class FakeChooser : public HDataControl {
 public:
  void SetData(const HTable& table) override { rows.SetData(table); }
  // The shared choice rows of an enumeration (EnumChoiceRows).
  void SetEnumData(const HTable& table, const std::string& enumName) override;
  HTable* GetTable() override { return &rows.GetTableForChange(); }
  void Clear() override { rows.Clear(); }
  int GetCount() const override { return rows.GetCount(); }
  bool GetRowAt(int row, HRow& out) const override { return rows.GetRowAt(row, out); }
  int GetRow(int item, HRow& out) const override { return rows.GetRow(item, out); }
  void SetRow(int item, const HRow& row) override { rows.SetRow(item, row); }
  void DeleteItem(int item) override { rows.DeleteItem(item); }
  void AddRow(const HRow& row) override { rows.AddRow(row); }
  void GetItemText(int item, std::string& out) const override { rows.GetItemText(item, out); }
  void SetCurSel(int item) override { rows.SetCurSel(item); }
  int GetCurSel() const override { return rows.GetCurSel(); }
  void GetSelection(std::vector<int>& out) const override { rows.GetSelection(out); }
  void SetDisabledRows(const std::set<int>& items) override { rows.SetDisabledRows(items); }
  void ClearSelection() override { rows.ClearSelection(); }
  void CopyRows(HTable& target) const override { rows.CopyRows(target); }

  // Fills the chooser with one item per text, keyed by its position.
  void SetItems(const std::vector<std::string>& texts);
  // The items not offered.
  std::set<int> Blocked() const;

  HListRows rows;
};

class FakeDateControl : public HDateControl {
 public:
  bool GetTime(COleDateTime& out) const override;
  bool SetTime(const COleDateTime& time) override;
  bool has = false;
  COleDateTime value;
};

class FakeTextControl : public ITextControl {
 public:
  std::string GetText() const override { return text; }
  void SetText(const std::string& value) override { text = value; }
  std::string text;
};

class FakeButtonControl : public IButtonControl {
 public:
  std::string GetText() const override { return text; }
  void SetText(const std::string& value) override { text = value; }
  void Enable() override { enabled = true; }
  void Disable() override { enabled = false; }
  bool IsEnabled() const override { return enabled; }
  std::string text;
  bool enabled = true;
};

// The Performance screen's chart window: it keeps what the builders give it
// and counts the requests to draw it again.
class FakeChartControl : public HChartControl {
 public:
  void Redraw() override { ++redraws; }
  HChartData& GetChartData() override { return data; }
  HChartData data;
  int redraws = 0;
};

// The host of a scripted view: the real host, counting the restores of the
// selections the page asks for.
class ScriptedPageHost : public HViewHost {
 public:
  void SyncFromCriteria() override { ++restores; }
  int restores = 0;
};

}  // namespace qmtest
