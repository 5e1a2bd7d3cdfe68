#pragma once
#include <string>
#include <vector>

#include "screens/printouts/HPrinterBase.h"

// Prints the transaction list as the Transactions screen shows it: the shown
// columns of the view and mode, the rows in display order. Its prepare pass is
// the manual lots printout's (HManualLotsPrinter::PreparePrint).
//
// When the job carries the screen's columns (HViewDataModel::listColumns),
// the page follows the screen: its column order, each column as wide as its
// heading and widest value (measured once per job, text columns narrowed
// only when the page is too narrow for all), and after the last row the
// screen's totals under their printed columns.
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
  static const char* const kTotalsLabel;

  // The printed heading and alignment of a column of the screen's list
  // (transview::Column numbers).
  static Column ScreenColumn(int listColumn);

 private:
  // The screen's columns and their measured widths.
  void SetupScreenColumns(HViewDataModel& model);
  std::vector<int> MeasureWidths(const HViewDataModel& model) const;
  void DrawScreenRows(const HViewDataModel& model, size_t first, size_t end);
  void DrawTotals(const HViewDataModel& model);

  // Per printed column the row cell it shows.
  std::vector<size_t> m_cells;
  void SetupPage() override;
  void DrawTitle() override;
  void DrawHeader() override;
  void DrawFooter() override;
  void DrawRows() override;
};
