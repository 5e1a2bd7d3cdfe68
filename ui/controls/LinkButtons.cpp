/*
 * Two clickable controls painted by hand on top of QAbstractButton, which supplies key, press and
 * click handling. The mouse handlers record a hover or press state and ask for a repaint; the
 * paint handlers then pick a font or picture from it. That state is not cleared when a button is
 * disabled, so drawing also asks isEnabled.
 */
#include "ui/controls/LinkButtons.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

const QColor GFontButton::kLinkColour(64, 64, 123);

// ---------------------------------------------------------------- GFontButton

GFontButton::GFontButton(int pointSizeTenths, QWidget* parent) : QAbstractButton(parent) {
  m_normalFont = QApplication::font();
  if (pointSizeTenths > 0) m_normalFont.setPointSizeF(pointSizeTenths / 10.0);
  m_normalFont.setWeight(QFont::Normal);
  m_hotFont = m_normalFont;
  m_hotFont.setUnderline(true);
  setCursor(Qt::PointingHandCursor);
  // Without tracking, moves arrive only while a button is held, and after a click the link could
  // not light up again until the pointer left and came back.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

void GFontButton::SetTextBkColor(const QColor& colour) {
  m_textBackground = colour;
  m_opaque = true;
  update();
}

QFont GFontButton::CurrentFont() const { return m_hot && isEnabled() ? m_hotFont : m_normalFont; }

QSize GFontButton::sizeHint() const {
  const QFontMetrics metrics(m_normalFont);
  return metrics.size(m_MultiLine ? 0 : Qt::TextSingleLine, text()) + QSize(4, 4);
}

void GFontButton::SetHot(bool hot) {
  if (m_hot == hot) return;
  m_hot = hot;
  update();
}

void GFontButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  SetHot(true);
}

void GFontButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  SetHot(false);
}

void GFontButton::mouseMoveEvent(QMouseEvent* event) {
  QAbstractButton::mouseMoveEvent(event);
  // A press clears the underline, and it stays off while the left button is held; the first move
  // after the release sets it again if the pointer is inside.
  if (!(event->buttons() & Qt::LeftButton)) SetHot(rect().contains(event->position().toPoint()));
}

void GFontButton::mousePressEvent(QMouseEvent* event) {
  QAbstractButton::mousePressEvent(event);
  SetHot(false);
}

void GFontButton::paintEvent(QPaintEvent*) {
  // No fill of its own: the parent's background shows through.
  QPainter painter(this);
  const bool hot = m_hot && isEnabled();
  painter.setFont(hot ? m_hotFont : m_normalFont);
  if (text().isEmpty()) return;
  const QRect area = rect();
  const int flags = Qt::AlignLeft | (m_MultiLine ? Qt::AlignTop : (Qt::AlignVCenter | Qt::TextSingleLine));
  if (m_opaque) painter.fillRect(painter.boundingRect(area, flags, text()), m_textBackground);
  painter.setPen(hot ? m_hotTextColour : m_textColour);
  painter.drawText(area, flags, text());
  if (hasFocus()) {
    painter.setPen(QPen(m_textColour, 1, Qt::DotLine));
    painter.drawRect(area.adjusted(0, 0, -1, -1));
  }
}

// ---------------------------------------------------------------- GBitmapButton

GBitmapButton::GBitmapButton(QWidget* parent) : QAbstractButton(parent) { setAttribute(Qt::WA_Hover); }

bool GBitmapButton::SetBitmaps(const QString& normal, const QString& pushed, const QString& hot,
                               const QString& disabled) {
  // This order is that of the parameters, not of the State enum: index 1 here is the pushed
  // picture, whose slot in m_pictures is 2.
  const QString names[4] = {normal, pushed, hot, disabled};
  QPixmap loaded[4];
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && names[i].isEmpty()) continue;
    loaded[i] = QPixmap(names[i]);
    // Nothing is stored until every file asked for has loaded, so a failure leaves the earlier
    // pictures and size as they were.
    if (loaded[i].isNull()) return false;
  }
  return SetBitmaps(loaded[0], loaded[1], loaded[2], loaded[3]);
}

bool GBitmapButton::SetBitmaps(const QPixmap& normal, const QPixmap& pushed, const QPixmap& hot,
                               const QPixmap& disabled) {
  if (normal.isNull()) return false;
  m_pictures[kNormal] = normal;
  m_pictures[kPushed] = pushed;
  m_pictures[kHot] = hot;
  m_pictures[kDisabled] = disabled;
  // Layout works in logical pixels: a 200 by 60 pixmap with a device pixel ratio of 2 makes a 100
  // by 30 button.
  const QSize size = normal.deviceIndependentSize().toSize();
  setFixedSize(size);
  updateGeometry();
  update();
  return true;
}

QSize GBitmapButton::sizeHint() const {
  return m_pictures[kNormal].isNull() ? QSize(16, 16) : m_pictures[kNormal].deviceIndependentSize().toSize();
}

// The enabled check comes before m_state because a button disabled under the pointer still holds
// kHot. SetBitmaps fills no picture for kPressed, so paintEvent falls back to the normal one for
// it.
GBitmapButton::State GBitmapButton::DrawState() const {
  if (isDown()) return kPushed;
  if (!isEnabled()) return kDisabled;
  if (m_state == kHot || m_state == kPressed) return m_state;
  return kNormal;
}

void GBitmapButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  if (m_state != kPushed && isEnabled()) {
    m_state = kHot;
    update();
  }
}

void GBitmapButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  m_state = kNormal;
  update();
}

void GBitmapButton::mousePressEvent(QMouseEvent* event) {
  if (m_state == kHot) {
    m_state = kPressed;
    update();
  }
  QAbstractButton::mousePressEvent(event);
}

void GBitmapButton::mouseReleaseEvent(QMouseEvent* event) {
  // Reset before the base call, which may emit clicked: handlers find the state already settled,
  // and the hot picture returns only when the pointer enters again.
  m_state = kNormal;
  update();
  // The base clicks once, and only for a release inside.
  QAbstractButton::mouseReleaseEvent(event);
}

void GBitmapButton::paintEvent(QPaintEvent*) {
  const QPixmap& normal = m_pictures[kNormal];
  if (normal.isNull()) return;
  const QPixmap& picture = m_pictures[DrawState()].isNull() ? normal : m_pictures[DrawState()];
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture);
  QFont caption = font();
  caption.setPointSize(9);
  caption.setWeight(QFont::Bold);
  painter.setFont(caption);
  painter.setPen(Qt::white);
  // The caption starts 34 pixels in, so a button 134 pixels wide leaves it 100; at most its first
  // 100 characters are drawn.
  painter.drawText(QRect(34, 2, width() - 34, height() - 2), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   text().left(100));
  if (hasFocus()) {
    // The focus mark: a dotted frame just inside the picture, light on its
    // dark face.
    painter.setPen(QPen(QColor(255, 255, 255, 220), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
  }
}
