/*
 * Turns the screens' print calls into painter and printer calls: text, lines and charts go to the
 * painter, while resolution and paper size come from the printer. Without a painter the drawing
 * calls do nothing, and those that return a result still report success. Fonts are made once for
 * each kind and kept. The painter's own font is remembered at the first selection and put back by
 * RestoreFont, NewPage or the destructor.
 */
#include "ui/shell/HPrintDevice.h"

#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QRect>
#include <QString>

#include <algorithm>

#include "ui/performance/GainLossChartRender.h"

namespace {

QString ToQString(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

struct FontStyle {
  int points;
  int weight;
};

// Kinds 0 to 5; 0 points means the default size, 0 weight the default weight.
FontStyle StyleOf(int kind) {
  switch (kind) {
    case platform::kPrintFont12Bold: return {12, 700};
    case platform::kPrintFont12: return {12, 400};
    case platform::kPrintFont10Bold: return {10, 700};
    case platform::kPrintFont10: return {10, 400};
    case platform::kPrintFont18Bold: return {18, 700};
    case platform::kPrintFont14Bold: return {14, 700};
    default: return {0, 0};
  }
}

}  // namespace

// Full-page mode makes drawing coordinates agree with GetPhysicalWidth and GetPhysicalHeight,
// which measure the whole sheet, margins included.
HPrintDevice::HPrintDevice(QPrinter* printer) : m_printer(printer) {
  if (m_printer) m_printer->setFullPage(true);
}

HPrintDevice::~HPrintDevice() {
  if (m_painter && m_ownFont) m_painter->setFont(*m_ownFont);
}

bool HPrintDevice::TextOut(int x, int y, const std::string& text) {
  if (!m_painter) return true;
  // The painter places text by its baseline while callers give the top edge, so the ascent is
  // added: y 100 with an ascent of 30 draws at 130.
  m_painter->drawText(x, y + m_painter->fontMetrics().ascent(), ToQString(text));
  return true;
}

bool HPrintDevice::DrawText(int left, int top, int right, int bottom, const std::string& text) {
  if (!m_painter) return true;
  int flags = Qt::TextSingleLine | Qt::AlignTop;
  switch (m_alignment) {
    case platform::kPrintAlignCenter: flags |= Qt::AlignHCenter; break;
    case platform::kPrintAlignRight: flags |= Qt::AlignRight; break;
    default: flags |= Qt::AlignLeft; break;
  }
  // A QRect made from two points includes both corners, so right and bottom are lowered by one:
  // left 0 and right 100 give a width of 100.
  m_painter->drawText(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), flags, ToQString(text));
  return true;
}

QFont HPrintDevice::MakeFont(int kind) const {
  const FontStyle style = StyleOf(kind);
  QFont font(QStringLiteral("Arial"));
  if (style.points > 0) font.setPointSize(style.points);
  if (style.weight > 0) font.setWeight(static_cast<QFont::Weight>(style.weight));
  // Made for the printer, so that the point size maps to its resolution.
  if (m_printer) return QFont(font, m_printer);
  return font;
}

bool HPrintDevice::SelectFont(int kind) {
  auto it = m_fonts.find(kind);
  if (it == m_fonts.end()) it = m_fonts.emplace(kind, MakeFont(kind)).first;
  if (m_painter) {
    // Only the first selection since the last restore remembers the font; a later one would store
    // one of the device's own fonts instead.
    if (!m_ownFont) m_ownFont = m_painter->font();
    m_painter->setFont(it->second);
  }
  return true;
}

int HPrintDevice::GetTextWidth(const std::string& text) const {
  if (!m_painter) return -1;
  return m_painter->fontMetrics().horizontalAdvance(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

// An unknown kind does not keep the previous alignment: it falls back to left and returns false.
bool HPrintDevice::SetAlignment(int kind) {
  if (kind < platform::kPrintAlignLeft || kind > platform::kPrintAlignRight) {
    m_alignment = platform::kPrintAlignLeft;
    return false;
  }
  m_alignment = kind;
  return true;
}

int HPrintDevice::GetLogPixelsX() const { return m_printer ? m_printer->logicalDpiX() : 0; }
int HPrintDevice::GetLogPixelsY() const { return m_printer ? m_printer->logicalDpiY() : 0; }

int HPrintDevice::GetPhysicalWidth() const {
  // The paper size is converted at the printer's resolution: 8.5 inches at 300 dots per inch give
  // 2550.
  return m_printer ? m_printer->pageLayout().fullRectPixels(m_printer->resolution()).width() : 0;
}

int HPrintDevice::GetPhysicalHeight() const {
  return m_printer ? m_printer->pageLayout().fullRectPixels(m_printer->resolution()).height() : 0;
}

void HPrintDevice::DrawLine(int x1, int y1, int x2, int y2) {
  if (m_painter) m_painter->drawLine(x1, y1, x2, y2);
}

int HPrintDevice::GetPageCount() const {
  // Without a model, or with a count of zero or less, the job counts as one page.
  const int count = m_model ? m_model->GetPageCount() : 0;
  return count > 0 ? count : 1;
}

void HPrintDevice::SetOrientation(int orientation) {
  m_orientation = orientation;
  if (m_printer && !m_painter)
    m_printer->setPageOrientation(orientation == platform::kPrintLandscape ? QPageLayout::Landscape
                                                                            : QPageLayout::Portrait);
}

void HPrintDevice::RestoreFont() {
  if (m_painter && m_ownFont) m_painter->setFont(*m_ownFont);
  m_ownFont.reset();
}

void HPrintDevice::DrawCharts(const HChartData* chart, int width, int height, int top) {
  if (!m_painter || !chart) return;
  const perfui::ChartOptions options{{"TopYMargin", top}};
  m_painter->save();
  // Centres the chart: 2000 units on a 2550 wide sheet start at 275, and a chart wider than the
  // sheet starts at 0. The save and restore around it keep this shift from moving later drawing.
  m_painter->translate(std::max(0, (GetPhysicalWidth() - width) / 2), 0);
  perfui::DrawGainLossCharts(*chart, *m_painter, width, height, &options);
  m_painter->restore();
}

bool HPrintDevice::NewPage() {
  // The font goes back even when the next page cannot be started; the page number advances only on
  // success.
  RestoreFont();
  if (!m_printer || !m_printer->newPage()) return false;
  ++m_currentPage;
  return true;
}
