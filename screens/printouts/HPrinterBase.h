#pragma once
#include <string>
#include <vector>

#include "platform/PrintDevice.h"

class HViewDataModel;

// The lines a name takes in a column widthHundredths wide (1/100 inch) at 10
// points, broken at blanks, as a layout estimates them before it has a font
// to measure with: by its characters, each taken wider than an average one,
// so that the lines drawn later fit what was reserved. Between 1 and
// maxLines.
int EstimatedTextLines(const std::string& text, int widthHundredths, int maxLines);
// The text broken at blanks into lines the device measures as fitting the
// width (device units); a word wider than the width is broken where it must
// be. At most maxLines lines; what does not fit in them ends the last line
// with "...". The text whole when the device cannot measure.
std::vector<std::string> WrapText(const platform::PrintDevice& device, const std::string& text, int width,
                                  int maxLines);

// What every page printer of the screens holds, and the steps of a printed
// page that they share. A printer is made on the stack for one call
// (PreparePrint or PrintPage) and keeps nothing between pages: the page
// starts live in the view data model, fonts and alignment in the device.
//
// Positions are given in hundredths of an inch and turned into device units
// by the scale, the device's pixels per inch divided by 100.
class HPrinterBase {
 public:
  HPrinterBase() = default;
  virtual ~HPrinterBase() = default;

  platform::PrintDevice* m_device = nullptr;  // not owned
  int m_page = 1;
  int m_x = 0;
  int m_y = 0;
  double m_sx = 0.0;  // device units per 1/100 inch
  double m_sy = 0.0;
  int m_pageWidth = 0;
  int m_pageHeight = 0;
  std::vector<int> m_columnWidths;

  // One printed column: its heading lines and alignment.
  struct Column {
    std::string upper;
    std::string lower;
    int alignment = platform::kPrintAlignLeft;
  };

  // The page limit of the prepare pass: 1000 in portrait, 820 in landscape.
  static int PageLimit(const platform::PrintDevice* device);
  // The text cut to maxChars characters: a longer one becomes its first
  // maxChars - 3 characters and "...".
  static std::string Shorten(const std::string& text, size_t maxChars);
  // "Page n of m", m the number of page starts or 1.
  static std::string PageText(int page, const HViewDataModel* model);
  // The rows [first, end) of a page of a model's row table; empty when the
  // page lies beyond the recorded pages.
  static void PageRows(const std::vector<int>& starts, size_t rowCount, int page, size_t& first, size_t& end);

 protected:
  int X(int hundredths) const { return static_cast<int>(hundredths * m_sx); }
  int Y(int hundredths) const { return static_cast<int>(hundredths * m_sy); }
  bool Landscape() const { return m_device && m_device->GetOrientation() == platform::kPrintLandscape; }

  // Scales, page size, current page; y at 40.
  void SetupScale();
  // The prepare pass over the model's row table of one-table printers.
  static void PaginateRows(platform::PrintDevice* device, int firstRow, int bottomReserve);
  // The model of the device, if it is a view data model.
  HViewDataModel* Model() const;
  // 10-point bold, left aligned: the foot note in its rectangle and the page
  // number at its point.
  void DrawFooterAt(int left, int top, int right, int bottom, int pageX, int pageY);
  // Headings of two lines: the upper from y - 16 to y, the lower from y to
  // y + 16, the underline at y + 17; each box is the width less the gap
  // across; x advances by the width plus extra. Starts at left; y is kept.
  void DrawTwoLineHeadings(int left, const std::vector<Column>& columns, int gap, int extra);
  // Draws the text in its box with the current alignment. When the device
  // measures the text wider than the box, an amount takes the room it needs
  // (to the left when right aligned) and never loses a character; any other
  // text is cut on a character boundary and ends with an ellipsis, an
  // option keeping its strike and call/put at the end.
  void DrawCell(int left, int top, int right, int bottom, const std::string& text, int alignment);
  // The text cut to fit the width as measured by the device (unchanged when
  // it fits or cannot be measured).
  std::string FitText(const std::string& text, int width) const;
  static bool IsAmount(const std::string& text);
  // Writes a header label at the point; returns where its text ends, or -1
  // when the device cannot measure it.
  int DrawLabel(int x, int y, const std::string& label);
  // The position of a header value: its own, or further right when the label
  // before it ends later (capitals are wide).
  int ValueX(int valueX, int labelEnd) const;
  // A header value in the selected font from (x, y), kept left of right (all
  // device units): whole on one line when it fits, else broken at blanks onto
  // at most maxLines lines lineHeight apart, the last ending in "..." when
  // even those do not hold it. A device that cannot measure gets unmeasured
  // (the value as the layout's character limit leaves it).
  void DrawHeaderValue(int x, int y, int right, int lineHeight, const std::string& text,
                       const std::string& unmeasured, int maxLines);
  // One row of cells from cell 1 on, at most one per column; cells listed in
  // skip are passed over.
  void DrawRowCells(int left, const std::vector<std::string>& row, const std::vector<Column>& columns, int gap,
                    int extra, size_t skipCell = 0);
};

// A printer of one table of the view data model's rows under a centred or
// placed title, a header line of account, range and date printed, and the
// foot note. Its page is drawn in the same steps by every such printer.
class HTablePrinter : public HPrinterBase {
 public:
  // Draws the device's current page: setup, title, header, footer, rows.
  // 1 without a device, else 0.
  int PrintPage(platform::PrintDevice* device, int displayMode, int viewKind);

  int m_viewKind = 0;
  int m_displayMode = 0;

 protected:
  // The prepare pass over the model's row table. 1 without a device, else 0.
  int PrepareRows(platform::PrintDevice* device, int firstRow, int bottomReserve);

  virtual void SetupPage() = 0;
  virtual void DrawTitle() = 0;
  virtual void DrawHeader() = 0;
  virtual void DrawFooter() = 0;
  virtual void DrawRows() = 0;

  // The title, " (cont.)" after the first page, in 18-point bold, centred by
  // an estimate of 12 characters per 1/100 inch plus the extra.
  void DrawCentredTitle(std::string title, int estimateExtra, int y);
  // "Account:", "Range:" and "Printed:" in 12 points at left (range and date
  // further right in landscape), their values in 14-point bold at the given
  // positions; the account cut to accountChars characters when not 0.
  void DrawHeaderLine(int left, int accountX, int rangeX, int printedX, size_t accountChars = 0);
  // The foot note from left to the page width less rightMargin, 60 to 80
  // above the bottom; the page number 20 further right.
  void DrawFootNote(int left, int rightMargin);
  // The two-line headings of m_columns in 10-point bold 87 below y, then the
  // rows' 10 points and y 18 further down.
  void DrawListHeadings(int left, int gap, int extra);
  // The model and rows [first, end) of the current page; nullptr, after the
  // empty message on the first page, when the page has no rows.
  const HViewDataModel* PageRowsOrEmpty(int left, const char* emptyMessage, size_t& first, size_t& end);

  std::vector<Column> m_columns;
};
