#pragma once
#include <string>
#include <vector>

#include "screens/printouts/HPrinterBase.h"

class HChartControl;
class HReportHeader;

// The page printer of the Performance screen: one of its nine lists, or one
// of its seven charts on a page of its own. It holds nothing between pages:
// the rows, the totals texts, the print labels and the page starts live in
// the device's view data model, which the screen model fills before the job.
//
// A list page: the title ("(cont.)" after the first page), the header block
// of account, range and date printed, the foot note with "Page n of m", the
// two-line column headings, the page's rows and the list's total lines. A
// chart page has a second header line (the symbol and, but for the market
// timing chart, the net gain/loss) and the chart below it.
//
// Positions are hundredths of an inch, turned into device units by the
// device's pixels per inch divided by 100.
class HPerfPrinter : public HTablePrinter {
 public:
  HPerfPrinter();
  ~HPerfPrinter() override = default;

  // The current page of a list view (0 to 8). 1, nothing drawn, without a
  // device or for any other view; else 0.
  int PrintList(platform::PrintDevice* device, int mode, int viewType);
  // The one page of a chart view (9 to 15); a list view prints its list. 1
  // without a device (nothing drawn) or without a chart (the page without
  // its chart); else 0.
  int PrintChart(platform::PrintDevice* device, int mode, int viewType, HChartControl* chart);
  // The page starts of the model's rows, once per job: the model's earlier
  // starts are replaced. 1 without a device; 0 for a chart view (no pages
  // are laid out), else 0.
  int PreparePages(platform::PrintDevice* device);

  // The two heading lines and the alignment of every column of the view and
  // mode, appended; nothing for a chart. 0.
  int BuildColumnHeadings(std::vector<std::string>& line1, std::vector<std::string>& line2,
                          std::vector<int>& alignments) const;
  // The column widths of a view and mode in hundredths of an inch, landscape
  // or portrait; empty for a chart or an unknown view. A column the portrait
  // layout leaves without a width keeps its landscape width.
  static std::vector<int> ColumnWidths(int viewType, int mode, bool landscape);
  // The printed title of a view; "" for an unknown one.
  static std::string Title(int viewType);
  // Whether cell i (from 1) of a row of count cells prints through
  // FormatNegativeParens in the view and mode.
  static bool IsFormattedCell(int viewType, int mode, int i, int count);
  static bool IsChartView(int viewType) { return viewType >= 9 && viewType <= 15; }
  static bool IsListView(int viewType) { return viewType >= 0 && viewType <= 8; }
  // The realized gain/loss lists (summary and details, stock and options
  // views): their negative percentages print in parentheses.
  static bool IsRealizedView(int viewType);

  static const char* const kEmptyMessage;
  static const char* const kContinued;

 protected:
  void SetupPage() override;
  void DrawTitle() override;
  void DrawHeader() override { DrawHeaderBlock(); }
  void DrawFooter() override;
  void DrawRows() override { DrawBody(); }

  void DrawHeaderBlock();
  // A list page's header line: "Account:", "Range:" and "Printed:" with
  // their values, each moved right as far as the value before it needs
  // while the page's width holds them all; else the account takes the line
  // up to "Printed:" and the range goes to a second line under it. False,
  // nothing drawn, when the device cannot measure or the account needs more
  // than that line (it then wraps before "Range:").
  bool DrawListHeader(const HReportHeader& header, int range, int printed);
  void DrawBody();
  void DrawColumnHeadings();
  int DrawTotals();
  // 1, nothing drawn, without a chart; else 0.
  int DrawChartArea(HChartControl* chart);
  void Paginate();

 private:
  // A position given as trunc(m_y + hundredths * scale).
  int Below(double hundredths) const { return static_cast<int>(m_y + hundredths * m_sy); }
  // R(c): where column c's text box ends, 0.10 inch short of its right edge.
  int ColumnRight(size_t column) const;
  int ColumnLeft(size_t column) const;
  // The total texts of the model, numbered from 0; "" past their end.
  std::string Total(size_t index, bool formatted) const;
  // The sum of every row's cell (its figures as shown), written as an
  // amount with the most decimals the cells show; "" without a model.
  std::string ColumnTotal(size_t cell) const;
  // One right-aligned total line box from left to right (hundredths of an
  // inch) at the device y top.
  void DrawTotalIn(int left, int right, int top, const std::string& text);
  bool BySymbol() const;

  std::vector<int> m_alignments;
};
