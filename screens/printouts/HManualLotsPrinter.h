#pragma once
#include <string>
#include <vector>

#include "screens/printouts/HPrinterBase.h"

// Prints the lot list of the Manual Lots screen as it shows it, twelve columns
// (eleven without Symbol in the "By Symbol" mode), under the title of the
// groups view. Its prepare pass (first row at 190, bottom reserve 120) also
// serves the Form 6781 and transaction list printouts.
class HManualLotsPrinter : public HTablePrinter {
 public:
  HManualLotsPrinter() = default;
  ~HManualLotsPrinter() override = default;

  // The shared prepare pass over the model's row table. 1 without a device,
  // else 0.
  int PreparePrint(platform::PrintDevice* device);

  // The title of a groups view; empty for a view without one.
  static std::string Title(int viewKind);
  // The columns and widths of a display mode.
  static void GetColumns(int displayMode, std::vector<Column>& columns, std::vector<int>& widths);

  static const char* const kEmptyMessage;

 private:
  void SetupPage() override;
  void DrawTitle() override;
  void DrawHeader() override;
  void DrawFooter() override;
  void DrawRows() override;
};
