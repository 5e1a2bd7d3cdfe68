#pragma once
#include <vector>

#include "platform/PrintDevice.h"

// The page printer of the Gain/Loss Groups report: its record only. It holds
// what every page printer of the reports screen holds: the device it draws on
// (not owned), the current page, the drawing position and scale in device
// units, the page size and the column widths.
class HGroupsReportPrinter {
 public:
  HGroupsReportPrinter() = default;
  virtual ~HGroupsReportPrinter() = default;

  platform::PrintDevice* m_device = nullptr;
  int m_page = 1;
  int m_x = 0;
  int m_y = 0;
  double m_sx = 0.0;  // device units per 1/100 inch
  double m_sy = 0.0;
  int m_pageWidth = 0;
  int m_pageHeight = 0;
  std::vector<int> m_columnWidths;
};
