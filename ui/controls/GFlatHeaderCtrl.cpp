/*
 * Draws a horizontal table header by hand: each section can hold an image, the heading, a bitmap
 * and a sort arrow, and with two-level sorting the previous sort column keeps an arrow too. The
 * sort state is only recorded and drawn; no rows are sorted here. LayoutSection decides where the
 * pieces go and paintSection draws those that found room. Locked columns keep their width against
 * the user, and their mouse presses and double clicks never reach QHeaderView. Setters that change
 * what is drawn repaint the viewport themselves.
 */
#include "ui/controls/GFlatHeaderCtrl.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>

#include "ui/controls/RowListLook.h"

namespace {

// The header's own face before the desktop's colours take over.
const QColor kFace(222, 223, 165);

}  // namespace

GFlatHeaderCtrl::GFlatHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  m_highlight = palette().color(QPalette::Light);
  m_shadow = QColor(255, 255, 255);
  m_face = kFace;
  m_text = QColor(0, 0, 0);
  setSectionsClickable(true);
  setHighlightSections(false);
  // paintSection draws the arrow from m_sortColumn and m_ascending, so Qt's own indicator stays
  // off.
  setSortIndicatorShown(false);
  // The minimum is ours (below), and a locked column may be set narrower.
  setMinimumSectionSize(1);
  // A column can be locked before the model has it: m_locked keeps the number, and the lock takes
  // hold once the section appears.
  connect(this, &QHeaderView::sectionCountChanged, this, [this] { ApplyLocks(); });
  // A section is never made narrower than the minimum, except a locked one
  // (whose width the program sets) and a hidden one.
  connect(this, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
    // resizeSection emits sectionResized again from inside this handler, and m_clamping makes that
    // nested call return at once. Size 0 passes because hiding a section reports it; clamping it
    // would bring the section back to kMinWidth.
    if (m_clamping || size >= kMinWidth || IsColumnLocked(section) || isSectionHidden(section) || size == 0) return;
    m_clamping = true;
    resizeSection(section, kMinWidth);
    m_clamping = false;
  });
}

// The old column becomes the previous one only when the column really changes. Sorting by 2
// ascending, then 4 descending, leaves 2 ascending as previous; turning 4 to ascending afterwards
// leaves that untouched.
void GFlatHeaderCtrl::SetSortColumn(int column, bool ascending) {
  if (m_twoLevel && column != m_sortColumn) {
    m_prevColumn = m_sortColumn;
    m_prevAscending = m_ascending;
  }
  m_sortColumn = column;
  m_ascending = ascending;
  viewport()->update();
}

int GFlatHeaderCtrl::GetSortColumn(bool* ascending) const {
  if (ascending) *ascending = m_ascending;
  return m_sortColumn;
}

// Null pointers are skipped. The previous pair is handed out as last recorded, even while
// two-level sorting is off.
void GFlatHeaderCtrl::GetSortColumns(int* column, bool* ascending, int* previousColumn,
                                     bool* previousAscending) const {
  if (column) *column = m_sortColumn;
  if (ascending) *ascending = m_ascending;
  if (previousColumn) *previousColumn = m_prevColumn;
  if (previousAscending) *previousAscending = m_prevAscending;
}

// Switching off does not forget the previous column; it is merely no longer drawn, and shows again
// when two-level sorting returns.
void GFlatHeaderCtrl::SetTwoLevelSort(bool on) {
  m_twoLevel = on;
  viewport()->update();
}

void GFlatHeaderCtrl::LockColumn(int column) {
  m_locked.insert(column);
  ApplyLocks();
}

void GFlatHeaderCtrl::UnlockColumn(int column) {
  m_locked.erase(column);
  ApplyLocks();
}

// Fixed stops the user's dragging, while resizeSection from the program still works. Every section
// gets its mode set anew, so a mode given elsewhere, such as Stretch, does not survive this call.
void GFlatHeaderCtrl::ApplyLocks() {
  for (int section = 0; section < count(); ++section)
    setSectionResizeMode(section, IsColumnLocked(section) ? QHeaderView::Fixed : QHeaderView::Interactive);
}

void GFlatHeaderCtrl::SetSectionImage(int section, const QPixmap& image) {
  m_images[section] = image;
  viewport()->update();
}

void GFlatHeaderCtrl::SetSectionBitmap(int section, const QPixmap& bitmap, bool onRight) {
  m_bitmaps[section] = {bitmap, onRight};
  viewport()->update();
}

void GFlatHeaderCtrl::TakeSystemColours() {
  TakeHeaderColours(m_highlight, m_shadow, m_face, m_text);
  viewport()->update();
}

bool GFlatHeaderCtrl::event(QEvent* event) {
  if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
    TakeSystemColours();
  return QHeaderView::event(event);
}

// Adds up the width a section needs to show everything. With sortRoom an unsorted column also gets
// the arrow's room, so sorting by it later does not cut the heading. An unsorted heading of 50
// pixels with a 16 pixel image needs 66 plus three times kSpacing.
int GFlatHeaderCtrl::HeadingWidth(int section, bool sortRoom) const {
  const QAbstractItemModel* source = model();
  const QString text = source ? source->headerData(section, orientation(), Qt::DisplayRole).toString() : QString();
  const QFontMetrics metrics(font());
  int width = 2 * kSpacing + metrics.horizontalAdvance(text);
  const bool sorted = section == m_sortColumn || (m_twoLevel && section == m_prevColumn);
  if (sorted || sortRoom) width += kArrowSize + 2 * kSpacing + (m_twoLevel ? metrics.horizontalAdvance("1") + 8 : 0);
  const auto image = m_images.find(section);
  if (image != m_images.end() && !image->second.isNull()) width += image->second.width() + kSpacing;
  const auto bitmap = m_bitmaps.find(section);
  if (bitmap != m_bitmaps.end() && !bitmap->second.first.isNull())
    width += bitmap->second.first.width() + kSpacing;
  return width;
}

// Places the pieces by narrowing one free range, left to right, as each takes its share. A piece
// that finds no room keeps its null rectangle, which paintSection takes as "do not draw", so the
// order of placing is also the order of priority.
GFlatHeaderCtrl::Pieces GFlatHeaderCtrl::LayoutSection(const QRect& rect, int section) const {
  Pieces pieces;
  const QAbstractItemModel* source = model();
  const QString text = source ? source->headerData(section, orientation(), Qt::DisplayRole).toString() : QString();
  const QVariant alignmentValue = source ? source->headerData(section, orientation(), Qt::TextAlignmentRole) : QVariant();
  // Only the horizontal bits count; a model that gives no alignment gets left-aligned headings.
  const Qt::Alignment alignment =
      alignmentValue.isValid() ? Qt::Alignment(alignmentValue.toInt()) & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
  const bool sorted = section == m_sortColumn || (m_twoLevel && section == m_prevColumn);
  const auto image = m_images.find(section);
  const auto bitmap = m_bitmaps.find(section);
  const bool hasImage = image != m_images.end() && !image->second.isNull();
  const bool hasBitmap = bitmap != m_bitmaps.end() && !bitmap->second.first.isNull();
  const bool bitmapRight = hasBitmap && bitmap->second.second;
  const QFontMetrics metrics(font());
  const int labelWidth = m_twoLevel ? metrics.horizontalAdvance(section == m_sortColumn ? "1" : "2") : 0;

  // The room: [left, right), the section less the spacing at both ends.
  int left = rect.left() + kSpacing, right = rect.right() + 1 - kSpacing;
  const int top = rect.top(), bottom = rect.bottom() + 1;
  auto centredRect = [&](int x, int width, int height) {
    return QRect(x, (top + bottom) / 2 - height / 2, width, height);
  };

  // A picture too wide is cropped, yet left moves on by its full width. In a room of 10 a 16 pixel
  // image is shown 10 wide, and left then lies beyond right, so nothing else is placed. False, for
  // no room at all, ends the layout.
  auto placeImage = [&]() -> bool {
    if (!hasImage) return true;
    if (right - left <= 0) return false;
    const QPixmap& picture = image->second;
    pieces.image = centredRect(left, std::min(picture.width(), right - left), picture.height());
    left += picture.width() + kSpacing;
    return true;
  };
  // Unlike the image, the bitmap is never cropped: it is placed whole or not at all.
  auto placeBitmap = [&](bool atRight) {
    if (!hasBitmap) return;
    const int width = bitmap->second.first.width();
    if (width > right - left) return;
    const int height = bitmap->second.first.height();
    if (atRight) {
      pieces.bitmap = centredRect(right - width, width, height);
      right -= width + kSpacing;
    } else {
      pieces.bitmap = centredRect(left, width, height);
      left += width + kSpacing;
    }
  };
  // Returns the width used, 0 when the arrow does not fit. It leaves left and right alone, so the
  // caller must take the room off.
  auto placeArrow = [&](int x0, bool atRight) -> int {
    if (right - x0 < kArrowSize) return 0;
    const int y = top + (bottom - top - kArrowSize - 1) / 2;
    const int x = atRight ? right - kArrowSize - labelWidth : x0;
    pieces.arrow = QRect(x, y, kArrowSize, kArrowSize);
    if (m_twoLevel) pieces.label = QRect(QPoint(x + kArrowSize + 2, y - 3), QPoint(right, y + kArrowSize + 2));
    return kArrowSize + labelWidth;
  };
  // Cuts the width to the free range and returns it; the caller moves the edges.
  auto placeText = [&](Qt::Alignment align) {
    if (text.isEmpty() || right - left <= 0) return 0;
    const int width = std::min(metrics.horizontalAdvance(text), right - left);
    int x = left;
    if (align & Qt::AlignRight)
      x = right - width;
    else if (align & Qt::AlignHCenter)
      x = left + (right - left - width) / 2;
    pieces.text = QRect(x, top, width, bottom - top);
    return width;
  };

  if (!placeImage()) return pieces;
  if (alignment & Qt::AlignRight || alignment & Qt::AlignHCenter) {
    const bool centred = !(alignment & Qt::AlignRight);
    if (!centred && hasBitmap && !bitmapRight) placeBitmap(false);
    // Raising left for a moment does not shift the bitmap, which hangs on the right edge; it only
    // tightens the fit test so that the arrow keeps its room. With 30 pixels free and 12 reserved,
    // a bitmap of 20 is dropped and one of 16 is placed.
    if (hasBitmap && (centred || bitmapRight)) {
      const int reserved = sorted ? kArrowSize + kSpacing : 0;
      left += reserved;
      placeBitmap(true);
      left -= reserved;
    }
    if (sorted && placeArrow(left, true) > 0) right -= kArrowSize + labelWidth + 2 * kSpacing;
    placeText(centred ? Qt::AlignHCenter : Qt::AlignRight);
    return pieces;
  }
  // Left-aligned: the arrow follows the text.
  const int reserved = sorted ? kArrowSize + kSpacing + (m_twoLevel ? 8 : 0) : 0;
  // The arrow's room is held back while the heading is measured, so a long heading is cut instead
  // of pushing the arrow out. It is then given back, because the arrow stands right behind the
  // text.
  right -= reserved;
  const int textWidth = placeText(Qt::AlignLeft);
  if (textWidth > 0) left += textWidth + kSpacing;
  right += reserved;
  if (sorted) {
    const int used = placeArrow(left, false);
    if (used > 0) left += used + kSpacing;
  }
  // The bitmap comes last and takes the right end whichever side it was set for, so it is the
  // first to go when the section is narrow.
  placeBitmap(true);
  return pieces;
}

void GFlatHeaderCtrl::paintEvent(QPaintEvent* event) {
  {
    // This painter must be gone before the base class opens its own on the same viewport, hence
    // the inner block.
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), m_face);
  }
  QHeaderView::paintEvent(event);
  // Hidden sections count as 0. total - offset() is where the last section ends in the viewport:
  // 300 pixels of sections scrolled by 50 end at 250.
  int total = 0;
  for (int section = 0; section < count(); ++section) total += isSectionHidden(section) ? 0 : sectionSize(section);
  QPainter painter(viewport());
  // The room right of the last section is the face too.
  if (total - offset() < viewport()->width())
    painter.fillRect(QRect(total - offset(), 0, viewport()->width(), viewport()->height()), m_face);
  if (total <= 0) return;
  // The raised frame around the sections.
  DrawRaisedFrame(painter, QRect(-offset(), 0, total, viewport()->height()), m_highlight, m_shadow);
}

// Runs the layout afresh on each paint, so a changed image, sort column or width needs only a
// repaint. The clip keeps pieces from spilling into the neighbouring sections.
void GFlatHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  if (!rect.isValid()) return;
  painter->save();
  painter->setClipRect(rect);
  painter->fillRect(rect, m_face);
  painter->setFont(font());
  const Pieces pieces = LayoutSection(rect, logicalIndex);
  if (!pieces.image.isNull()) {
    const QPixmap& picture = m_images.at(logicalIndex);
    // The source rectangle crops the picture on its right to the width the layout granted.
    painter->drawPixmap(pieces.image.topLeft(), picture, QRect(0, 0, pieces.image.width(), picture.height()));
  }
  if (!pieces.text.isNull()) {
    const QString text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    // A heading given just its own width is drawn whole: eliding measures
    // in fractions of a pixel and would cut it.
    const QString shown = painter->fontMetrics().horizontalAdvance(text) <= pieces.text.width()
                              ? text
                              : painter->fontMetrics().elidedText(text, Qt::ElideRight, pieces.text.width());
    painter->setPen(m_text);
    painter->drawText(pieces.text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  }
  if (!pieces.bitmap.isNull()) painter->drawPixmap(pieces.bitmap.topLeft(), m_bitmaps.at(logicalIndex).first);
  if (!pieces.arrow.isNull()) {
    // The layout gives an arrow only to the sort column and, with two levels, the previous one, so
    // an arrow that is not primary takes the previous direction.
    const bool primary = logicalIndex == m_sortColumn;
    const bool ascending = primary ? m_ascending : m_prevAscending;
    if (!pieces.label.isNull()) {
      painter->setPen(QColor(255, 255, 255));
      painter->drawText(pieces.label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, primary ? "1" : "2");
    }
    const int x = pieces.arrow.left(), y = pieces.arrow.top();
    QPen highlight(m_highlight, 1), shadow(m_shadow, 1);
    // Ascending points up, with its base on row y + 7; descending is the same shape upside down,
    // with its base on row y.
    if (ascending) {
      painter->setPen(highlight);
      painter->drawLine(x + 4, y, x + 7, y + 7);
      painter->drawLine(x + 7, y + 7, x, y + 7);
      painter->setPen(shadow);
      painter->drawLine(x + 3, y, x, y + 7);
    } else {
      painter->setPen(highlight);
      painter->drawLine(x + 4, y + 7, x + 7, y);
      painter->setPen(shadow);
      painter->drawLine(x + 3, y + 7, x, y);
      painter->drawLine(x, y, x + 8, y);
    }
  }
  // XOR with white inverts all drawn so far: a face of (222, 223, 165) turns into (33, 32, 90).
  // The divider is drawn afterwards and keeps its colours.
  if (logicalIndex == m_pressed && !m_resizing) {
    painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter->fillRect(rect, QColor(255, 255, 255));
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  // The divider after every section but the last shown.
  if (visualIndex(logicalIndex) < count() - 1) {
    painter->setPen(m_shadow);
    painter->drawLine(rect.right() - 1, rect.top() + 2, rect.right() - 1, rect.bottom() - 2);
    painter->setPen(m_highlight);
    painter->drawLine(rect.right(), rect.top() + 2, rect.right(), rect.bottom() - 2);
  }
  painter->restore();
}

int GFlatHeaderCtrl::SectionAtPoint(const QPoint& point) const { return logicalIndexAt(point); }

// Both ends of a section count, since a divider can be gripped from either side. For a section
// from 100 to 180 and a margin of 4, x from 100 to 103 and from 176 to 179 is on a divider.
bool GFlatHeaderCtrl::OnDivider(const QPoint& point) const {
  const int section = logicalIndexAt(point);
  if (section < 0) return false;
  const int margin = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
  const int start = sectionViewportPosition(section), end = start + sectionSize(section);
  return point.x() - start < margin || end - point.x() <= margin;
}

// A press on a locked column stops here whatever the button, so QHeaderView starts neither a click
// nor a resize. Otherwise a left press is noted either as a resize or as a pressed section, never
// both, and only the latter is drawn inverted.
void GFlatHeaderCtrl::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const int section = SectionAtPoint(point);
  if (section >= 0 && IsColumnLocked(section)) {
    event->accept();
    return;
  }
  if (event->button() == Qt::LeftButton && section >= 0) {
    m_resizing = OnDivider(point);
    m_pressed = m_resizing ? -1 : section;
    viewport()->update();
  }
  QHeaderView::mousePressEvent(event);
}

void GFlatHeaderCtrl::mouseReleaseEvent(QMouseEvent* event) {
  const int section = SectionAtPoint(event->position().toPoint());
  // Read before the state is cleared: a press or resize begun on another column may end over a
  // locked one, and that release must still reach QHeaderView so it can finish.
  const bool wasPressed = m_pressed >= 0 || m_resizing;
  m_pressed = -1;
  m_resizing = false;
  if (wasPressed) viewport()->update();
  // A release over a locked column whose press was swallowed ends nothing.
  if (!wasPressed && section >= 0 && IsColumnLocked(section)) {
    event->accept();
    return;
  }
  QHeaderView::mouseReleaseEvent(event);
}

void GFlatHeaderCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  const int section = SectionAtPoint(event->position().toPoint());
  if (section >= 0 && IsColumnLocked(section)) {
    event->accept();
    return;
  }
  QHeaderView::mouseDoubleClickEvent(event);
}

// The base class runs first because it may set the resize cursor near a divider; over a locked
// column the arrow then replaces it. While a button is down the cursor of the running drag stays.
void GFlatHeaderCtrl::mouseMoveEvent(QMouseEvent* event) {
  QHeaderView::mouseMoveEvent(event);
  const int section = SectionAtPoint(event->position().toPoint());
  if (event->buttons() == Qt::NoButton && section >= 0 && IsColumnLocked(section)) setCursor(Qt::ArrowCursor);
}
