/*
 * Holds a list of texts with one selection, paints it row by row, and turns mouse, wheel, key and
 * timer input into scrolling and selecting. The top index ties it together: painting, hit testing
 * and row rectangles all count rows from it, and SetTopIndex clamps it to MaxTop. User input goes
 * through UserSelect, which calls SetCurSel and then reports the change, while SetCurSel called
 * from code stays silent. Changes only mark areas dirty; paintEvent later draws the rows clipped
 * to the client area and then the frame around them.
 */
#include "ui/controls/GListBox.h"

#include <algorithm>

#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QTimerEvent>
#include <QWheelEvent>

const QColor GListBox::kFieldColour(222, 223, 165);
const QColor GListBox::kFrameColour(192, 192, 192);
const QColor GListBox::kSelectedColour(156, 158, 115);
const QColor GListBox::kHoverColour(143, 136, 112);
const QColor GListBox::kArrowColour(156, 158, 115);

namespace {

// The caption box's tiles, our own artwork; a plain line when a picture does
// not load.
QPixmap LoadTile(const char* name, int width, int height) {
  // A resource that cannot be loaded gives a null pixmap, not an error. The width and height
  // matter only for the plain substitute.
  QPixmap tile(QString(":/qm_controls/") + name);
  if (!tile.isNull()) return tile;
  QPixmap plain(width, height);
  plain.fill(QColor(143, 136, 112));
  return plain;
}

}  // namespace

// The artwork lives in this static library; its resources are registered once.
static void EnsureArtwork() {
  // The static's initialiser runs on the first call only, so later list boxes skip the
  // registration. Q_INIT_RESOURCE must not be used inside a namespace, which is why this function
  // stands outside the unnamed one.
  static const bool loaded = [] {
    Q_INIT_RESOURCE(controls_artwork);
    return true;
  }();
  (void)loaded;
}

GListBox::GListBox(QWidget* parent) : QWidget(parent) {
  // Must come before the tiles are loaded, since their paths resolve only once the resources are
  // registered.
  EnsureArtwork();
  m_tileTop = LoadTile("caption_top.svg", 3, 3);
  m_tileBottom = LoadTile("caption_bottom.svg", 3, 3);
  m_tileLeft = LoadTile("caption_left.svg", 3, 21);
  m_tileRight = LoadTile("caption_right.svg", 3, 21);
  // Without tracking, move events arrive only while a button is held, and the hover marker would
  // not follow the pointer.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Qt no longer clears the background, so paintEvent has to cover every pixel itself: rows, the
  // area below them and the frame.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

GListBox::~GListBox() = default;

void GListBox::SetCaption(const std::string& caption) {
  m_caption = caption;
  update();
}

int GListBox::AddString(const std::string& text) {
  if (!m_sorted) return InsertString(-1, text);
  // The search is binary and relies on the items already being in order. upper_bound puts a
  // duplicate after its equals.
  const auto place = std::upper_bound(m_items.begin(), m_items.end(), text);
  return InsertString(static_cast<int>(place - m_items.begin()), text);
}

int GListBox::InsertString(int index, const std::string& text) {
  if (index < 0 || index > GetCount()) index = GetCount();
  m_items.insert(m_items.begin() + index, text);
  // Keeps the same entry selected when it shifts down: with entry 3 selected, an insert at 1 makes
  // the selection 4. With no selection, -1 is below any index and stays.
  if (m_curSel >= index) ++m_curSel;
  m_hot = -1;
  update();
  return index;
}

bool GListBox::DeleteString(int index) {
  if (index < 0 || index >= GetCount()) return false;
  m_items.erase(m_items.begin() + index);
  if (m_curSel == index) {
    m_curSel = -1;
  } else if (m_curSel > index) {
    --m_curSel;
  }
  m_hot = -1;
  // Fewer entries lower the last allowed top. With 10 entries, 8 fitting rows and top 2, a
  // deletion leaves MaxTop at 1, so the top moves to 1.
  m_top = std::min(m_top, MaxTop());
  update();
  return true;
}

void GListBox::ResetContent() {
  m_items.clear();
  m_curSel = -1;
  m_top = 0;
  m_hot = -1;
  update();
}

const std::string& GListBox::ItemText(int index) const {
  // The result is a reference, so the empty text needs an object that outlives the call.
  static const std::string none;
  if (index < 0 || index >= GetCount()) return none;
  return m_items[static_cast<size_t>(index)];
}

int GListBox::FindStringExact(const std::string& text) const {
  const auto found = std::find(m_items.begin(), m_items.end(), text);
  return found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
}

bool GListBox::SetCurSel(int index) {
  if (index < -1 || index >= GetCount()) return false;
  if (m_curSel != index) {
    // The old and the new row are both repainted. An index of -1 or one off screen has an empty
    // rectangle and is skipped.
    InvalidateItem(m_curSel);
    m_curSel = index;
    InvalidateItem(m_curSel);
  }
  EnsureVisible(index);
  return true;
}

// The highest top that still fills the page: 10 entries with 8 fitting rows give 2. Counting at
// least one fitting row keeps the top on an existing entry even when the control is too low for a
// whole row.
int GListBox::MaxTop() const { return std::max(0, GetCount() - std::max(1, RowsThatFit())); }

void GListBox::SetTopIndex(int index) {
  const int top = std::clamp(index, 0, MaxTop());
  if (top == m_top) return;
  m_top = top;
  m_hot = -1;
  update();
}

// Scrolls by the least amount needed. With top 0 and 8 fitting rows, entry 10 sets the top to 3,
// so it lands in the last whole row.
void GListBox::EnsureVisible(int index) {
  if (index < 0) return;
  const int fit = std::max(1, RowsThatFit());
  if (index < m_top) {
    SetTopIndex(index);
  } else if (index >= m_top + fit) {
    SetTopIndex(index - fit + 1);
  }
}

QRect GListBox::ClientArea() const {
  // Both QRect corners are inclusive, hence the extra -1 at the right and bottom.
  return QRect(QPoint(kBorder, TopInset()), QPoint(width() - kBorder - 1, height() - BottomInset() - 1));
}

QRect GListBox::ItemRect(int index) const {
  if (index < m_top || index >= GetCount()) return QRect();
  const QRect client = ClientArea();
  const QRect row(client.left(), client.top() + (index - m_top) * kRowHeight, client.width(), kRowHeight);
  // A row cut off by the bottom edge still counts as on screen; only one starting below the edge
  // gives an empty rectangle.
  return row.top() > client.bottom() ? QRect() : row;
}

int GListBox::ItemAt(const QPoint& point) const {
  const QRect client = ClientArea();
  // This check must precede the division, which rounds toward zero and would assign a point just
  // above the rows to the top entry.
  if (!client.contains(point)) return -1;
  const int index = m_top + (point.y() - client.top()) / kRowHeight;
  return index < GetCount() ? index : -1;
}

int GListBox::RowsThatFit() const { return std::max(0, ClientArea().height() / kRowHeight); }

// Matches the triangle in DrawArrows: the bar starts at height - 16, so its offsets 2 and 10 are
// height - 14 and height - 6. Change the two together.
QRect GListBox::UpArrowRect() const {
  return QRect(QPoint(width() - 31, height() - 14), QPoint(width() - 23, height() - 6));
}

QRect GListBox::DownArrowRect() const {
  return QRect(QPoint(width() - 21, height() - 14), QPoint(width() - 13, height() - 6));
}

QSize GListBox::sizeHint() const { return QSize(160, TopInset() + BottomInset() + 8 * kRowHeight); }

void GListBox::InvalidateItem(int index) {
  const QRect row = ItemRect(index);
  if (!row.isEmpty()) update(row);
}

void GListBox::PaintText(QPainter& painter, const QRect& box, const QString& text, int flags) {
  painter.drawText(box, flags, text);
}

void GListBox::DrawHoverMarker(QPainter& painter) {
  // Spans x 4 to 10, left of the text box that starts at 12, so the selection fill does not touch
  // it.
  const QPolygon marker({QPoint(4, 2), QPoint(4, 14), QPoint(10, 8)});
  painter.setPen(kHoverColour);
  painter.setBrush(kHoverColour);
  painter.drawPolygon(marker);
}

void GListBox::DrawItem(QPainter& painter, int index, int width, bool selected, bool hot) {
  painter.fillRect(QRect(0, 0, width, kRowHeight), kFieldColour);
  const QRect textBox(QPoint(12, 1), QPoint(width - 5 - 1, kRowHeight - 1 - 1));
  if (selected) painter.fillRect(textBox, kSelectedColour);
  if (hot) DrawHoverMarker(painter);
  const std::string& text = m_items[static_cast<size_t>(index)];
  if (!text.empty()) {
    painter.setPen(selected ? Qt::white : Qt::black);
    PaintText(painter, textBox, QString::fromStdString(text), Qt::AlignCenter | Qt::TextSingleLine);
  }
}

void GListBox::DrawArrows(QPainter& painter, int barTop) {
  if (!ArrowsShown()) return;
  const int w = width();
  painter.setPen(kArrowColour);
  painter.setBrush(kArrowColour);
  painter.drawPolygon(QPolygon({QPoint(w - 31, barTop + 10), QPoint(w - 23, barTop + 10), QPoint(w - 27, barTop + 2)}));
  painter.drawPolygon(QPolygon({QPoint(w - 21, barTop + 2), QPoint(w - 13, barTop + 2), QPoint(w - 17, barTop + 10)}));
}

void GListBox::DrawFrame(QPainter& painter) {
  const int w = width();
  const int h = height();
  // The caption strip, the borders down the whole height.
  painter.fillRect(QRect(0, 0, w, kCaptionHeight), kFieldColour);
  painter.fillRect(QRect(0, 0, w, kBorder), kFrameColour);
  painter.fillRect(QRect(0, 0, kBorder, h), kFrameColour);
  painter.fillRect(QRect(w - kBorder, 0, kBorder, h), kFrameColour);
  // The caption box.
  painter.fillRect(QRect(8, 6, 107, 18), Qt::white);
  for (int i = 0; i < 36; ++i) {
    painter.drawPixmap(QRect(5 + 3 * i, 3, 3, 3), m_tileTop);
    painter.drawPixmap(QRect(5 + 3 * i, 21, 3, 3), m_tileBottom);
  }
  // The side tiles go on last and cover the corners. The 36 tiles across run from x 5 to 112,
  // where the right side begins.
  painter.drawPixmap(QRect(5, 3, 3, 21), m_tileLeft);
  painter.drawPixmap(QRect(112, 3, 3, 21), m_tileRight);
  QFont bold = font();
  bold.setBold(true);
  painter.save();
  painter.setFont(bold);
  painter.setPen(Qt::black);
  PaintText(painter, QRect(QPoint(10, 6), QPoint(109, 20)), QString::fromStdString(m_caption),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
  painter.restore();
  // The bottom bar.
  const int barTop = h - kBarHeight;
  painter.fillRect(QRect(kBorder, barTop, w - 2 * kBorder, kBarHeight), kFieldColour);
  painter.fillRect(QRect(0, h - 2, w, 2), kFrameColour);
  painter.fillRect(QRect(0, barTop, kBorder, kBarHeight), kFrameColour);
  painter.fillRect(QRect(w - kBorder, barTop, kBorder, kBarHeight), kFrameColour);
  DrawArrows(painter, barTop);
}

void GListBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect client = ClientArea();
  painter.save();
  // Keeps a partly visible last row out of the bottom bar. The clip is lifted again before the
  // frame is drawn.
  painter.setClipRect(client);
  int y = client.top();
  for (int index = m_top; index < GetCount() && y <= client.bottom(); ++index, y += kRowHeight) {
    painter.save();
    painter.translate(client.left(), y);
    DrawItem(painter, index, client.width(), index == m_curSel, index == m_hot);
    painter.restore();
  }
  if (y <= client.bottom()) painter.fillRect(QRect(QPoint(client.left(), y), client.bottomRight()), EmptyColour());
  if (hasFocus()) {
    // The focus mark: a dotted frame around the current entry's text box, or
    // inside the first row while no entry is current.
    const int row = m_curSel >= m_top ? m_curSel - m_top : 0;
    // The same box DrawItem fills for a selected entry: 12 pixels in from the left and 5 from the
    // right.
    const QRect box(client.left() + 12, client.top() + row * kRowHeight + 1, client.width() - 12 - 5,
                    kRowHeight - 2);
    if (box.top() <= client.bottom()) {
      painter.setPen(QPen(QColor(107, 97, 99), 1, Qt::DotLine));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(box.adjusted(0, 0, -1, -1));
    }
  }
  painter.restore();
  DrawFrame(painter);
}

void GListBox::SetHot(int index) {
  if (index == m_hot) return;
  InvalidateItem(m_hot);
  m_hot = index;
  InvalidateItem(m_hot);
}

void GListBox::UserSelect(int index) {
  // Choosing the current entry again only scrolls it back into view, without a report.
  if (index < 0 || index >= GetCount() || index == m_curSel) {
    EnsureVisible(index);
    return;
  }
  SetCurSel(index);
  if (m_onSelChange) m_onSelChange();
}

void GListBox::StopRepeat() { m_repeat.stop(); }

void GListBox::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (event->button() != Qt::LeftButton) return;
  // Presses in the bottom bar end here, so they neither move the focus nor select. The first
  // scroll comes with the first timer tick, not with the press.
  if (point.y() >= height() - BottomInset()) {
    const bool up = UpArrowRect().contains(point);
    const bool down = DownArrowRect().contains(point);
    if ((up || down) && ArrowsShown()) {
      StopRepeat();
      m_repeatDown = down;
      m_repeat.start(kRepeatMilliseconds, this);
    }
    return;
  }
  setFocus(Qt::MouseFocusReason);
  const int index = ItemAt(point);
  if (index >= 0) UserSelect(index);  // a press below the rows selects nothing
}

void GListBox::mouseReleaseEvent(QMouseEvent*) { StopRepeat(); }

void GListBox::mouseMoveEvent(QMouseEvent* event) {
  SetHot(ItemAt(event->position().toPoint()));
}

void GListBox::leaveEvent(QEvent*) { SetHot(-1); }

void GListBox::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void GListBox::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void GListBox::keyPressEvent(QKeyEvent* event) {
  const int count = GetCount();
  const int page = std::max(1, RowsThatFit());
  int target = m_curSel;
  switch (event->key()) {
    case Qt::Key_Down: target = m_curSel < 0 ? 0 : m_curSel + 1; break;
    case Qt::Key_Up: target = m_curSel < 0 ? 0 : m_curSel - 1; break;
    case Qt::Key_PageDown: target = m_curSel < 0 ? 0 : m_curSel + page; break;
    case Qt::Key_PageUp: target = m_curSel < 0 ? 0 : m_curSel - page; break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = count - 1; break;
    default: QWidget::keyPressEvent(event); return;
  }
  // An empty list must leave before the clamp, whose upper bound would be -1, below its lower
  // bound.
  if (count == 0) return;
  // Steps past either end stop at the first or last entry: Page Down from 3 with a page of 8 and
  // 10 entries gives 11, clamped to 9.
  UserSelect(std::clamp(target, 0, count - 1));
}

void GListBox::wheelEvent(QWheelEvent* event) {
  // Wheel notches count 120 each and are positive when turned away from the user, so an angle of
  // 240 moves the top up 6 rows.
  const int steps = event->angleDelta().y() / 120;
  if (steps != 0) SetTopIndex(m_top - 3 * steps);
}

void GListBox::timerEvent(QTimerEvent* event) {
  if (event->timerId() != m_repeat.timerId()) {
    QWidget::timerEvent(event);
    return;
  }
  const int count = GetCount();
  if (count > 0) {
    if (m_repeatDown) {
      // SetTopIndex cuts the step of two short at MaxTop, so the last page stays full.
      if (m_top + 2 < count) SetTopIndex(m_top + 2);
    } else if (m_top > 0) {
      SetTopIndex(m_top - 1);
    }
    update();
  }
  // Runs on each repeat tick, even when the list is empty or already at its end.
  if (m_repeatObserver) m_repeatObserver(m_top);
}

void GListBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A taller control fits more rows, which lowers MaxTop; without this, blank space could open
  // below the last entry.
  m_top = std::min(m_top, MaxTop());
}

namespace GWndUtil {

// A null window is ignored. The repaint is only scheduled here and happens once control returns to
// the event loop.
void RefreshFrame(QWidget* window) {
  if (window == nullptr) return;
  window->updateGeometry();
  window->raise();
  window->update();
}

}  // namespace GWndUtil
