#pragma once
#include <string>

// What the Performance screen's chart window draws (performance/ChartData.h).
class HChartData;

namespace platform {

// What a print job prints: the data of one job, which knows how many pages its
// printer laid out. The screens' view data models implement it.
class PageCountModel {
 public:
  virtual ~PageCountModel() = default;
  // The number of pages laid out so far; 0 before the prepare pass.
  virtual int GetPageCount() const = 0;
};

// Paper orientation values of a print device.
enum PrintOrientation : int {
  kPrintPortrait = 1,
  kPrintLandscape = 2,
};

// Font kinds of a print device, all of the face "Arial".
enum PrintFontKind : int {
  kPrintFont12Bold = 0,
  kPrintFont12 = 1,
  kPrintFont10Bold = 2,
  kPrintFont10 = 3,
  kPrintFont18Bold = 4,
  kPrintFont14Bold = 5,
};

// Text alignments used by DrawText.
enum PrintAlignment : int {
  kPrintAlignLeft = 0,
  kPrintAlignCenter = 1,
  kPrintAlignRight = 2,
};

// The drawing surface of every printed report. Report printers lay out and
// draw their pages only through it; the shell implements it on the printer,
// tests with one that records the calls.
//
// All coordinates are device units; printers derive their own scale from the
// pixels per inch (they work in hundredths of an inch).
class PrintDevice {
 public:
  virtual ~PrintDevice() = default;

  // The text with its top-left corner at the point; true.
  virtual bool TextOut(int x, int y, const std::string& text) = 0;
  // One line of text inside the rectangle, placed by the current alignment;
  // true.
  virtual bool DrawText(int left, int top, int right, int bottom, const std::string& text) = 0;
  // Selects the font of a kind (PrintFontKind; any other kind gives the
  // default size and weight). Each kind's font is made once and kept. The
  // device remembers its own font at the first selection; true.
  virtual bool SelectFont(int kind) = 0;
  // 0 left, 1 centred, 2 right: sets it and answers true. Any other value
  // sets left and answers false.
  virtual bool SetAlignment(int kind) = 0;

  // The device's resolution and full page size in device units.
  virtual int GetLogPixelsX() const = 0;
  virtual int GetLogPixelsY() const = 0;
  virtual int GetPhysicalWidth() const = 0;
  virtual int GetPhysicalHeight() const = 0;

  // The width of the text in the selected font, in device units; -1 when the
  // device cannot measure it (then printers keep their fixed positions).
  virtual int GetTextWidth(const std::string& text) const {
    (void)text;
    return -1;
  }

  // A straight line between the points.
  virtual void DrawLine(int x1, int y1, int x2, int y2) = 0;

  // The page being printed, counted from 1.
  virtual int GetCurrentPage() const = 0;
  // The print model's page count; 1 when it reports 0 or no model is set.
  virtual int GetPageCount() const = 0;
  // The first page of a job: 1.
  virtual int GetFirstPage() const { return 1; }

  // The data being printed (not owned; may be null).
  virtual PageCountModel* GetPrintModel() const = 0;
  virtual void SetPrintModel(PageCountModel* model) = 0;

  // PrintOrientation: 2 landscape, anything else portrait.
  virtual void SetOrientation(int orientation) = 0;
  virtual int GetOrientation() const = 0;

  // Gives the device its own font back and forgets it (after each page).
  virtual void RestoreFont() = 0;

  // Draws the Performance screen's chart (not owned; null draws nothing) in
  // an area width wide and height high whose top edge lies at top. A device
  // without charts draws nothing.
  virtual void DrawCharts(const HChartData* chart, int width, int height, int top) {
    (void)chart;
    (void)width;
    (void)height;
    (void)top;
  }
};

}  // namespace platform
