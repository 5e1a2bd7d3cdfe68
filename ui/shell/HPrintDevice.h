#pragma once
#include <map>
#include <optional>
#include <string>

#include <QFont>

#include "platform/PrintDevice.h"

class QPainter;
class QPrinter;

// The print device of the program's screens: draws on a printer (or its PDF
// output) through a painter. Device units are the printer's: pixels per inch
// is the printer's resolution and the physical size is the full page in
// device pixels, the origin at the paper's top-left corner.
//
// One job: make the device on the printer, set the orientation and the print
// model (the screen model paginates), set the painter once it is open on the
// printer, then for every page let the page's printer draw, call RestoreFont
// and go on with NewPage; destroy the device before the painter ends.
class HPrintDevice : public platform::PrintDevice {
 public:
  // The printer (not owned) is printed on its full page.
  explicit HPrintDevice(QPrinter* printer);
  // Gives the painter its own font back when it has a remembered one.
  ~HPrintDevice() override;
  HPrintDevice(const HPrintDevice&) = delete;
  HPrintDevice& operator=(const HPrintDevice&) = delete;

  bool TextOut(int x, int y, const std::string& text) override;
  bool DrawText(int left, int top, int right, int bottom, const std::string& text) override;
  bool SelectFont(int kind) override;
  // Measured with the painter's font; -1 without a painter.
  int GetTextWidth(const std::string& text) const override;
  bool SetAlignment(int kind) override;
  int GetLogPixelsX() const override;
  int GetLogPixelsY() const override;
  int GetPhysicalWidth() const override;
  int GetPhysicalHeight() const override;
  void DrawLine(int x1, int y1, int x2, int y2) override;
  int GetCurrentPage() const override { return m_currentPage; }
  int GetPageCount() const override;
  platform::PageCountModel* GetPrintModel() const override { return m_model; }
  void SetPrintModel(platform::PageCountModel* model) override { m_model = model; }
  // Keeps the orientation and, while nothing is painted yet, turns the
  // printer's paper to it.
  void SetOrientation(int orientation) override;
  int GetOrientation() const override { return m_orientation; }
  void RestoreFont() override;
  // The Performance screen's chart drawn by its painter (as the chart window
  // prints it) into width x height device units from the page's top edge,
  // the chart's top at top; centred across the page.
  void DrawCharts(const HChartData* chart, int width, int height, int top) override;

  // The painter open on the printer (not owned; null before printing begins).
  void SetPainter(QPainter* painter) { m_painter = painter; }
  QPainter* GetPainter() const { return m_painter; }
  // The page being printed, from 1.
  void SetCurrentPage(int page) { m_currentPage = page; }
  // Ends the current page: gives the painter its font back and starts the
  // printer's next page, which becomes the current page. False when the
  // printer cannot start one.
  bool NewPage();

  // The number of fonts made so far.
  int FontCount() const { return static_cast<int>(m_fonts.size()); }
  // The font of a kind as the device makes it.
  QFont MakeFont(int kind) const;
  int Alignment() const { return m_alignment; }

 private:
  QPrinter* m_printer;
  QPainter* m_painter = nullptr;
  std::map<int, QFont> m_fonts;
  std::optional<QFont> m_ownFont;
  int m_alignment = platform::kPrintAlignLeft;
  int m_currentPage = 1;
  platform::PageCountModel* m_model = nullptr;
  int m_orientation = platform::kPrintPortrait;
};
