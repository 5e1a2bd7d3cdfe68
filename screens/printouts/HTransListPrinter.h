#pragma once
#include <string>
#include <vector>

#include "screens/printouts/HPrinterBase.h"

// Prints the transaction list as the Transactions screen shows it: the shown
// columns of the view and mode, the rows in display order. Its prepare pass is
// the manual lots printout's (HManualLotsPrinter::PreparePrint).
class HTransListPrinter : public HPrinterBase {
 public:
  HTransListPrinter() = default;
  ~HTransListPrinter() override = default;

  // Draws the device's current page. 1 without a device, else 0.
  int PrintPage(platform::PrintDevice* device, int displayMode, int viewKind);

  // "Transactions : " and the display text of the view, its first "&&" as
  // "&"; the prefix alone for a view without a display text.
  static std::string Title(int viewKind);
  // The columns of a view and mode with their widths.
  static void GetColumns(int viewKind, int displayMode, std::vector<Column>& columns, std::vector<int>& widths);

  int m_viewKind = 0;
  int m_displayMode = 0;

  static const char* const kEmptyMessage;

 private:
  void SetupPage();
  void DrawTitle();
  void DrawHeader();
  void DrawFooter();
  void DrawColumnHeadings();
  void DrawRows();

  std::vector<Column> m_columns;
};
