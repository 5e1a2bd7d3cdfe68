/*
 * Two widgets that show text on a coloured field. GFontStatic only puts its colours into the
 * palette and leaves the drawing to QLabel, while GDisplayStatic draws itself in paintEvent.
 * GDisplayStatic keeps two texts: AttachToItem changes m_windowText alone, SetText changes both,
 * and RefreshText copies m_windowText into m_cache. Painting, Text and GetWindowText read m_cache
 * only.
 */
#include "ui/controls/ColourStatics.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cstring>

const QColor GDisplayStatic::kField(222, 223, 165);

// ---------------------------------------------------------------- GFontStatic

GFontStatic::GFontStatic(QWidget* parent) : QLabel(parent) {}

void GFontStatic::SetColors(const QColor& background, const QColor& text) {
  m_background = background;
  m_text = text;
  m_colorsSet = true;
  QPalette colours = palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    colours.setColor(group, QPalette::Window, background);
    colours.setColor(group, QPalette::WindowText, text);
  }
  setPalette(colours);
  // A label does not fill its own background by default, so without this the Window colour would
  // not show.
  setAutoFillBackground(true);
  update();
}

void GFontStatic::SetText(const QString& text) {
  setText(text);
  // The whole area, not only where the new text lies.
  update(rect());
}

// ---------------------------------------------------------------- GDisplayStatic

GDisplayStatic::GDisplayStatic(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void GDisplayStatic::AttachToItem(const QString& itemText) { m_windowText = itemText; }

void GDisplayStatic::SetText(const char* text) { SetText(QString::fromUtf8(text ? text : "")); }

void GDisplayStatic::SetText(const QString& text) {
  m_windowText = text;
  m_cache = text;
  repaint();
}

void GDisplayStatic::RefreshText() {
  raise();
  updateGeometry();
  m_cache = m_windowText;
  update();
}

// Counts UTF-8 bytes, not characters, and returns 0 with nothing written for a null buffer or a
// size below 1. "aé" is 3 bytes: with size 3, two would fit, but the cut falls inside the é, so
// only "a" is copied and 1 returned.
int GDisplayStatic::GetWindowText(char* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  const QByteArray bytes = m_cache.toUtf8();
  int copied = std::min<int>(bytes.size(), size - 1);
  // Never cut a character in two.
  while (copied > 0 && copied < bytes.size() && (static_cast<unsigned char>(bytes[copied]) & 0xC0) == 0x80) --copied;
  std::memcpy(buffer, bytes.constData(), copied);
  buffer[copied] = '\0';
  return copied;
}

void GDisplayStatic::SetColors(const QColor& background, const QColor& text) {
  m_background = background;
  m_text = text;
  update();
}

void GDisplayStatic::SetFontHeight(int tenthsOfPoint) {
  m_fontHeight = tenthsOfPoint;
  update();
}

QFont GDisplayStatic::PaintFont() const {
  QFont face = m_face.compare("Terminal", Qt::CaseInsensitive) == 0
                   ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                   : QFont(m_face);
  face.setStyleHint(QFont::Monospace);
  // 160 gives 16 points; values below 1 count as 1, as Qt wants a point size above zero.
  face.setPointSizeF(std::max(1, m_fontHeight) / 10.0);
  face.setWeight(static_cast<QFont::Weight>(m_fontWeight));
  return face;
}

void GDisplayStatic::paintEvent(QPaintEvent*) {
  const int w = width();
  const int h = height();
  QPixmap buffer(size() * devicePixelRatioF());
  buffer.setDevicePixelRatio(devicePixelRatioF());
  // Qt does not erase an opaque-paint widget first, so the buffer has to cover every pixel.
  buffer.fill(m_background);
  {
    QPainter painter(&buffer);
    painter.setFont(PaintFont());
    painter.setPen(m_text);
    int flags = (m_Format & kCenter) ? Qt::AlignHCenter : (m_Format & kRight) ? Qt::AlignRight : Qt::AlignLeft;
    // The vertical flags count only here: the default m_Format, kVCenter alone, draws at the top
    // left.
    if (m_Format & kSingleLine) {
      flags |= Qt::TextSingleLine;
      flags |= (m_Format & kVCenter) ? Qt::AlignVCenter : (m_Format & kBottom) ? Qt::AlignBottom : Qt::AlignTop;
    } else {
      flags |= Qt::AlignTop;
      if (m_Format & kWordBreak) flags |= Qt::TextWordWrap;
    }
    painter.drawText(QRect(2, 0, w - 4, h), flags, m_cache);
  }
  QPainter(this).drawPixmap(0, 0, buffer);
}
