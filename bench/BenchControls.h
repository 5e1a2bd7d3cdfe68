#pragma once
// Stand-ins for a view's controls and host, for the benchmarks that drive a
// screen model without a window: every chooser and list keeps its rows in the
// shared list behaviour (HListRows), as the program's controls do.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/PrintDevice.h"
#include "screens/framework/ControlInterfaces.h"
#include "screens/framework/HViewHost.h"
#include "screens/framework/ListRows.h"

namespace qmbench {

// A chooser or list of the benchmark's view.
class BenchList : public HDataListControl {
 public:
  void SetData(const HTable& table) override { rows.SetData(table); }
  void SetEnumData(const HTable& table, const std::string& enumName) override {
    rows.SetData(EnumChoiceRows(table, enumName));
  }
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
  // Rows keyed 0, 1, ... showing the texts.
  void SetTexts(const std::vector<std::string>& texts) {
    HTable table;
    for (std::size_t i = 0; i < texts.size(); ++i) table.push_back({std::to_string(i), texts[i]});
    rows.SetData(table);
  }
  // `count` rows keyed and shown 0, 1, ...
  void SetItems(int count) {
    HTable table;
    for (int i = 0; i < count; ++i) table.push_back({std::to_string(i), std::to_string(i)});
    rows.SetData(table);
  }
  HListRows rows;
};

// A total or caption of the benchmark's view.
class BenchText : public ITextControl {
 public:
  std::string GetText() const override { return text; }
  void SetText(const std::string& value) override { text = value; }
  std::string text;
};

// A landscape Letter page at 600 dpi that draws nothing. While its print
// model has no pages it answers `noPages` for the page count.
class QuietPrintDevice : public platform::PrintDevice {
 public:
  explicit QuietPrintDevice(int noPages) : m_noPages(noPages) {}
  bool TextOut(int, int, const std::string&) override { return true; }
  bool DrawText(int, int, int, int, const std::string&) override { return true; }
  bool SelectFont(int) override { return true; }
  bool SetAlignment(int) override { return true; }
  int GetLogPixelsX() const override { return 600; }
  int GetLogPixelsY() const override { return 600; }
  int GetPhysicalWidth() const override { return 6600; }
  int GetPhysicalHeight() const override { return 5100; }
  void DrawLine(int, int, int, int) override {}
  int GetCurrentPage() const override { return 1; }
  int GetPageCount() const override {
    const int pages = m_model ? m_model->GetPageCount() : 0;
    return pages > 0 ? pages : m_noPages;
  }
  platform::PageCountModel* GetPrintModel() const override { return m_model; }
  void SetPrintModel(platform::PageCountModel* model) override { m_model = model; }
  void SetOrientation(int) override {}
  int GetOrientation() const override { return platform::kPrintLandscape; }
  void RestoreFont() override {}

 private:
  int m_noPages;
  platform::PageCountModel* m_model = nullptr;
};

class BenchHost : public HViewHost {
 public:
  void SyncFromCriteria() override {}
};

// The argument of a page message about the control.
inline std::intptr_t Arg(HDataControl& control) { return reinterpret_cast<std::intptr_t>(&control); }

}  // namespace qmbench
