/*
 * Draws the flat buttons and tracks their look from pointer, mouse, check value and enabling. The
 * event handlers move m_State and ask for a repaint; paintEvent then takes the look from
 * DrawnState, which weighs m_State against the check value, the base's down flag and enabling, and
 * uses it for all the colours. Clicking itself is left to QAbstractButton. CHoverButton2 replaces
 * only the font, the size and the caption, which it splits over two lines beside an arrow, and
 * shares the rest.
 */
#include "ui/controls/CHoverButton.h"

#include <QEnterEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {

struct StateColours {
  QColor text;
  QColor border;
  QColor back;
};

// Text, border and background of the states normal, pressed, latched, hover
// and disabled.
const StateColours& ColoursOf(int state) {
  // Indexed by CHoverButton::State, so the rows must keep the order of that enum. The first three
  // rows are equal: hover differs from them only in its border, disabled in all three colours.
  static const StateColours kColours[] = {
      {QColor(255, 255, 255), QColor(107, 97, 99), QColor(156, 158, 115)},
      {QColor(255, 255, 255), QColor(107, 97, 99), QColor(156, 158, 115)},
      {QColor(255, 255, 255), QColor(107, 97, 99), QColor(156, 158, 115)},
      {QColor(255, 255, 255), QColor(222, 223, 165), QColor(156, 158, 115)},
      {QColor(192, 192, 160), QColor(192, 192, 160), QColor(255, 255, 255)},
  };
  if (state < 0 || state > 4) state = 0;
  return kColours[state];
}

QFont MakeButtonFont(int points) {
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(points);
  font.setBold(true);
  return font;
}

}  // namespace

CHoverButton::CHoverButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover, true);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

CHoverButton::CHoverButton(const QString& text, QWidget* parent) : CHoverButton(parent) { setText(text); }

QColor CHoverButton::TextColor(int state) { return ColoursOf(state).text; }
QColor CHoverButton::BorderColor(int state) { return ColoursOf(state).border; }
QColor CHoverButton::BackColor(int state) { return ColoursOf(state).back; }

// One font shared by all buttons of the class, built at the first call. Being virtual, it also
// gives paintEvent the font of a derived class.
const QFont& CHoverButton::ButtonFont() const {
  static const QFont kFont = MakeButtonFont(11);
  return kFont;
}

// A check other than 0 leaves m_State alone, since DrawnState looks at m_Check first. Set to 1
// under the pointer, m_State stays kHover while the button is drawn latched; when the pointer
// leaves, Rest makes it kLatched, which a later check of 0 must undo here.
void CHoverButton::SetCheck(int check) {
  if (check == m_Check) return;
  m_Check = check;
  if (check == 0 && m_State == kLatched) m_State = kNormal;
  repaint();
}

void CHoverButton::Rest() { m_State = m_Check != 0 ? kLatched : kNormal; }

// The check wins over everything, even disabling. A button held down without a mouse press taken
// from hover, as with Space, is also drawn latched; the m_State test keeps a press by mouse out of
// that case.
int CHoverButton::DrawnState() const {
  if (m_Check != 0 || (isDown() && m_State != kPressed)) return kLatched;
  if (!isEnabled()) return kDisabled;
  if (m_State == kHover || m_State == kPressed) return m_State;
  return kNormal;
}

QSize CHoverButton::sizeHint() const {
  const QFontMetrics metrics(ButtonFont());
  return QSize(metrics.horizontalAdvance(text()) + 2 * metrics.averageCharWidth() + 4, metrics.height() + 10);
}

// Calls the virtual sizeHint, so CHoverButton2 gets its two-line size as its minimum too.
QSize CHoverButton::minimumSizeHint() const { return sizeHint(); }

void CHoverButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  // A latched button does not light up, and m_State stays kLatched so that SetCheck(0) can still
  // find it.
  if (!isEnabled() || m_State == kLatched || m_State == kDisabled) return;
  m_State = kHover;
  update();
}

void CHoverButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  if (m_State == kHover || m_State == kPressed) {
    Rest();
    update();
  }
}

void CHoverButton::mousePressEvent(QMouseEvent* event) {
  // Set before the base marks the button down: a repaint in between would otherwise find it down
  // but not kPressed and draw it latched.
  if (event->button() == Qt::LeftButton && m_State == kHover) {
    m_State = kPressed;
    update();
  }
  QAbstractButton::mousePressEvent(event);
}

void CHoverButton::mouseReleaseEvent(QMouseEvent* event) {
  // The base clicks only for a release inside the button, once.
  QAbstractButton::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  // Runs after the base has clicked, so a check value set by the click's handler is already seen
  // and the button rests latched. Otherwise it rests normal, and lights up again only when the
  // pointer next enters.
  Rest();
  update();
}

// Enabling goes through Rest, so a button whose check was set before or during the disabling comes
// back latched.
void CHoverButton::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) {
    if (!isEnabled())
      m_State = kDisabled;
    else
      Rest();
    update();
  }
}

void CHoverButton::DrawCaption(QPainter& painter, int state) {
  if (text().isEmpty()) return;
  painter.setPen(TextColor(state));
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

void CHoverButton::paintEvent(QPaintEvent*) {
  const int state = DrawnState();
  QPainter painter(this);
  painter.fillRect(rect(), BackColor(state));
  painter.setFont(ButtonFont());
  DrawCaption(painter, state);
  const QColor border = BorderColor(state);
  if (border.isValid()) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the extra
    // -1. On a button 100 wide the two frames cover columns 0 to 99 and 1 to 98, and the focus
    // dots 3 to 96, leaving one column of background between.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
  }
  if (hasFocus()) {
    QPen dots(TextColor(state), 1, Qt::DotLine);
    painter.setPen(dots);
    painter.drawRect(rect().adjusted(3, 3, -4, -4));
  }
}

CHoverButton2::CHoverButton2(QWidget* parent) : CHoverButton(parent) {}

CHoverButton2::CHoverButton2(const QString& text, QWidget* parent) : CHoverButton(text, parent) {}

const QFont& CHoverButton2::ButtonFont() const {
  static const QFont kFont = MakeButtonFont(10);
  return kFont;
}

// Reduces any alignment to left or right, so a centred one becomes left. The size does not depend
// on the side, so a repaint is enough.
void CHoverButton2::SetTextAlign(Qt::Alignment align) {
  m_TextAlign = (align & Qt::AlignRight) ? Qt::AlignRight : Qt::AlignLeft;
  update();
}

QSize CHoverButton2::sizeHint() const {
  const QFontMetrics metrics(ButtonFont());
  const QString caption = text();
  const int blank = caption.indexOf(QLatin1Char(' '));
  const QString first = blank < 0 ? caption : caption.left(blank);
  const QString second = blank < 0 ? QString() : caption.mid(blank + 1);
  const int words = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
  return QSize(words + 4 + 2 * metrics.height(), 2 * metrics.lineSpacing() + 8);
}

QRect CHoverButton2::LineRect(int line) const {
  const QFontMetrics metrics(ButtonFont());
  const int lineHeight = metrics.lineSpacing();
  // Centres the two lines as a block: at height 40 and spacing 16 they start at 4 and 20. A button
  // too low for both starts at 0 instead of above its edge.
  const int top = std::max(0, (height() - 2 * lineHeight) / 2) + line * lineHeight;
  // The caption keeps 4 pixels from its side and leaves the other side to
  // the arrow.
  const int arrowSpace = ArrowPolygon().boundingRect().width() + 8;
  QRect r(0, top, width(), lineHeight);
  if (m_TextAlign & Qt::AlignRight)
    r.adjust(arrowSpace, 0, -4, 0);
  else
    r.adjust(4, 0, -arrowSpace, 0);
  return r;
}

// The tip lies 6 pixels from the arrow's side at mid-height. For a left-aligned button of 100 by
// 40, half and depth are 15, giving the tip (94, 20) and the base from (79, 5) to (79, 35). The
// minimums keep a triangle visible on very low buttons.
QPolygon CHoverButton2::ArrowPolygon() const {
  const int h = height();
  const int half = std::max(3, (h - 10) / 2);
  const int mid = h / 2;
  const int depth = std::max(4, half);
  QPolygon arrow;
  if (m_TextAlign & Qt::AlignRight)
    arrow << QPoint(6, mid) << QPoint(6 + depth, mid - half) << QPoint(6 + depth, mid + half);
  else
    arrow << QPoint(width() - 6, mid) << QPoint(width() - 6 - depth, mid - half)
          << QPoint(width() - 6 - depth, mid + half);
  return arrow;
}

void CHoverButton2::DrawCaption(QPainter& painter, int state) {
  const QString caption = text();
  const int blank = caption.indexOf(QLatin1Char(' '));
  const QString first = blank < 0 ? caption : caption.left(blank);
  const QString second = blank < 0 ? QString() : caption.mid(blank + 1);
  const int align = static_cast<int>(m_TextAlign | Qt::AlignVCenter) | Qt::TextSingleLine;
  painter.setPen(TextColor(state));
  if (!first.isEmpty()) painter.drawText(LineRect(0), align, first);
  if (!second.isEmpty()) painter.drawText(LineRect(1), align, second);
  // paintEvent goes on drawing with this painter, so the arrow's smoothing and thick pen are taken
  // back afterwards.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(TextColor(state), 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawPolygon(ArrowPolygon());
  painter.restore();
}
