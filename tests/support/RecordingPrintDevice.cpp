/*
 * Writes each drawing call as a line of text into m_calls, in call order, and draws nothing.
 * ReadDrawListPages loads expected lines of the same form, grouped by page, for a test to compare
 * with Calls. The page figures are plain fields that the test sets and the code under test reads
 * back.
 */
#include "tests/support/RecordingPrintDevice.h"

#include <fstream>

namespace qmtest {

namespace {
// Quotes inside the text are not escaped, so expected lines must hold them as they are.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
std::string Num(int value) { return std::to_string(value); }
}  // namespace

bool RecordingPrintDevice::TextOut(int x, int y, const std::string& text) {
  m_calls.push_back("TextOut(" + Num(x) + ", " + Num(y) + ", " + Quoted(text) + ")");
  return true;
}

bool RecordingPrintDevice::DrawText(int left, int top, int right, int bottom, const std::string& text) {
  m_calls.push_back("DrawText(" + Num(left) + ", " + Num(top) + ", " + Num(right) + ", " + Num(bottom) + ", " +
                    Quoted(text) + ")");
  return true;
}

bool RecordingPrintDevice::SelectFont(int kind) {
  m_calls.push_back("SelectFont(" + Num(kind) + ")");
  return true;
}

bool RecordingPrintDevice::SetAlignment(int kind) {
  m_calls.push_back("SetAlignment(" + Num(kind) + ")");
  // The call is already recorded at this point; a kind out of range falls back to left and reports
  // failure.
  if (kind < platform::kPrintAlignLeft || kind > platform::kPrintAlignRight) {
    m_alignment = platform::kPrintAlignLeft;
    return false;
  }
  m_alignment = kind;
  return true;
}

void RecordingPrintDevice::DrawLine(int x1, int y1, int x2, int y2) {
  m_calls.push_back("DrawLine(" + Num(x1) + ", " + Num(y1) + ", " + Num(x2) + ", " + Num(y2) + ")");
}

int RecordingPrintDevice::GetPageCount() const {
  const int count = m_model ? m_model->GetPageCount() : 0;
  // Without a model, or with one that counts no pages, the answer is 1.
  return count > 0 ? count : 1;
}

void RecordingPrintDevice::RestoreFont() { m_calls.push_back("RestoreFont()"); }

void RecordingPrintDevice::DrawCharts(const HChartData* chart, int width, int height, int top) {
  // Only the pointer is kept, so the chart must still exist when a test uses LastChart.
  m_chart = chart;
  m_calls.push_back("DrawCharts(" + Num(width) + ", " + Num(height) + ", " + Num(top) + ")");
}

void RecordingPrintDevice::SetLetter(int dpi, bool landscape) {
  m_pixelsX = m_pixelsY = dpi;
  // 8.5 inches as 85 tenths, multiplied first to stay in whole numbers: 600 dpi gives 5100 by
  // 6600, while 75 dpi gives 637, the half pixel dropped.
  const int shortSide = dpi * 85 / 10;
  const int longSide = dpi * 11;
  m_width = landscape ? longSide : shortSide;
  m_height = landscape ? shortSide : longSide;
  m_orientation = landscape ? platform::kPrintLandscape : platform::kPrintPortrait;
}

std::vector<std::string> RecordingPrintDevice::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& call : m_calls)
    if (call.rfind(prefix, 0) == 0) out.push_back(call);
  return out;
}

std::vector<std::vector<std::string>> ReadDrawListPages(const std::string& path) {
  std::vector<std::vector<std::string>> pages;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // Accepts files with Windows line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The number in the heading is not read; pages count by their order. Lines before the first
    // heading are dropped.
    if (line.rfind("== page ", 0) == 0) {
      pages.emplace_back();
    } else if (!line.empty() && !pages.empty()) {
      pages.back().push_back(line);
    }
  }
  return pages;
}

}  // namespace qmtest
