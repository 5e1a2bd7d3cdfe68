#pragma once
#include <cstddef>

#include "screens/printouts/HPrinterBase.h"

// Prints the "Gain/Loss Groups Report", the rows of the reports screen's
// groups view as shown (cells 1 to 8), in eight columns. Landscape is its
// layout; portrait narrows the columns.
class HGroupsReportPrinter : public HTablePrinter {
 public:
  HGroupsReportPrinter() = default;
  ~HGroupsReportPrinter() override = default;

  // The prepare pass: first row at 120, bottom reserve 120. 1 without a
  // device, else 0.
  int PreparePrint(platform::PrintDevice* device);
  // PrintPage draws the device's current page; the view kind is not used.

  static const char* const kTitle;
  static const char* const kEmptyMessage;

 private:
  void SetupPage() override;
  void DrawTitle() override;
  void DrawHeader() override;
  void DrawFooter() override;
  void DrawColumnHeadings();
  // Fits the columns to the page's rows [first, end) as the device measures
  // them: the account column takes the page's width to its right margin,
  // and more from the other columns' spare room when a name needs it.
  void FitColumns(const HViewDataModel& model, size_t first, size_t end);
  void DrawRows() override;
};
