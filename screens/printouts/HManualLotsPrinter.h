#pragma once
#include <string>
#include <vector>

#include "core/HTable.h"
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
  // The prepare pass of the lot list in the display mode: a row takes as
  // many lines as its Account or Quantity needs to print whole. 1 without a
  // device, else 0.
  int PrepareLots(platform::PrintDevice* device, int displayMode);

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

  // The lines of a row's cell in column c: an account name broken at blanks
  // (at most three lines), a quantity "open (of whole)" that does not fit
  // with its whole on a line of its own; one line for any other cell.
  std::vector<std::string> CellLines(const HRow& row, size_t c, bool skipSymbol) const;
  // The lines of the row: those of its tallest cell.
  int RowLines(const HRow& row, bool skipSymbol) const;
  // Whether a row of the mode still carries the Symbol cell it passes over.
  bool SkipsSymbol(const HRow& row) const;
};
