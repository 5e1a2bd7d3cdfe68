#pragma once
// Stand-ins for a view's controls and host, for the benchmarks that drive a
// screen model without a window: the screen tests' fakes (header only, no
// test library linked), every chooser and list keeping its rows in the shared
// list behaviour (HListRows), as the program's controls do.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/PrintDevice.h"
#include "screens/framework/ControlInterfaces.h"
#include "screens/framework/HViewHost.h"
#include "screens/framework/ListRows.h"
#include "tests/support/FakeControls.h"

namespace qmbench {

// A chooser or list of the benchmark's view: the tests' list, which also
// offers an enumeration's choice rows, as a chooser does.
class BenchList : public qmtest::FakeListControl {
 public:
  void SetEnumData(const HTable& table, const std::string& enumName) override {
    rows.SetData(EnumChoiceRows(table, enumName));
  }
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
};

// A total or caption of the benchmark's view.
using BenchText = qmtest::FakeTextControl;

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
