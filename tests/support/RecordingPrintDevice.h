#pragma once
// A print device for tests: it records every drawing call with its arguments,
// in order, and answers the figures the test set.
#include <string>
#include <vector>

#include "platform/PrintDevice.h"

namespace qmtest {

class RecordingPrintDevice : public platform::PrintDevice {
 public:
  // Letter paper at 600 dots per inch, portrait, page 1.
  RecordingPrintDevice() = default;

  bool TextOut(int x, int y, const std::string& text) override;
  bool DrawText(int left, int top, int right, int bottom, const std::string& text) override;
  bool SelectFont(int kind) override;
  bool SetAlignment(int kind) override;
  int GetLogPixelsX() const override { return m_pixelsX; }
  int GetLogPixelsY() const override { return m_pixelsY; }
  int GetPhysicalWidth() const override { return m_width; }
  int GetPhysicalHeight() const override { return m_height; }
  void DrawLine(int x1, int y1, int x2, int y2) override;
  int GetCurrentPage() const override { return m_page; }
  int GetPageCount() const override;
  platform::PageCountModel* GetPrintModel() const override { return m_model; }
  void SetPrintModel(platform::PageCountModel* model) override { m_model = model; }
  void SetOrientation(int orientation) override { m_orientation = orientation; }
  int GetOrientation() const override { return m_orientation; }
  void RestoreFont() override;
  // Recorded as DrawCharts(width, height, top); the chart is kept.
  void DrawCharts(const HChartData* chart, int width, int height, int top) override;
  const HChartData* LastChart() const { return m_chart; }

  // The figures the device answers.
  void SetPixelsPerInch(int x, int y) { m_pixelsX = x; m_pixelsY = y; }
  void SetPhysicalSize(int width, int height) { m_width = width; m_height = height; }
  void SetCurrentPage(int page) { m_page = page; }
  // Letter paper at dpi: 8.5 x 11 inches, turned for landscape; sets the
  // orientation too.
  void SetLetter(int dpi, bool landscape);

  int Alignment() const { return m_alignment; }

  // The calls so far, one line each, as written in code:
  // TextOut(x, y, "text"), DrawText(l, t, r, b, "text"), SelectFont(k),
  // SetAlignment(k), DrawLine(x1, y1, x2, y2), RestoreFont(),
  // DrawCharts(width, height, top).
  const std::vector<std::string>& Calls() const { return m_calls; }
  // Only the calls whose line starts with the prefix.
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
  void ClearCalls() { m_calls.clear(); }

 private:
  int m_pixelsX = 600;
  int m_pixelsY = 600;
  int m_width = 5100;
  int m_height = 6600;
  int m_page = 1;
  int m_orientation = platform::kPrintPortrait;
  int m_alignment = platform::kPrintAlignLeft;
  platform::PageCountModel* m_model = nullptr;
  const HChartData* m_chart = nullptr;
  std::vector<std::string> m_calls;
};

// A golden draw list: one call per line as Calls() writes them, each page
// opened by a line "== page N ==". The calls of each page in order; empty
// when the file cannot be read.
std::vector<std::vector<std::string>> ReadDrawListPages(const std::string& path);

}  // namespace qmtest
