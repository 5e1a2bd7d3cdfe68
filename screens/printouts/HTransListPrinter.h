#pragma once
#include <string>
#include <vector>

#include "screens/printouts/HPrinterBase.h"

// Prints the transaction list as the Transactions screen shows it: the shown
// columns of the view and mode, the rows in display order. Its prepare pass is
// the manual lots printout's (HManualLotsPrinter::PreparePrint).
class HTransListPrinter : public HTablePrinter {
 public:
  HTransListPrinter() = default;
  ~HTransListPrinter() override = default;

  // "Transactions : " and the display text of the view, its first "&&" as
  // "&"; the prefix alone for a view without a display text.
  static std::string Title(int viewKind);
  // The columns of a view and mode with their widths.
  static void GetColumns(int viewKind, int displayMode, std::vector<Column>& columns, std::vector<int>& widths);

  static const char* const kEmptyMessage;

 private:
  void SetupPage() override;
  void DrawTitle() override;
  void DrawHeader() override;
  void DrawFooter() override;
  void DrawRows() override;
};
