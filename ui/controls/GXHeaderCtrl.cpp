/*
 * Paints a list's column headings itself instead of leaving them to the style. The setters store
 * images, image numbers and bitmaps by logical section and ask for a repaint; paintEvent walks the
 * sections in visual order and has DrawItem draw each one that needs it, at the places
 * LayoutSection works out. The colours are fetched at construction and again when the
 * application's palette changes.
 */
#include "ui/controls/GXHeaderCtrl.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPaintEvent>

#include "ui/controls/RowListLook.h"

GXHeaderCtrl::GXHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(true);
  setHighlightSections(false);
  setSortIndicatorShown(false);
  TakeSystemColours();
}

void GXHeaderCtrl::TakeSystemColours() {
  TakeHeaderColours(m_highlight, m_shadow, m_face, m_text);
  viewport()->update();
}

bool GXHeaderCtrl::event(QEvent* event) {
  if (event->type() == QEvent::ApplicationPaletteChange) TakeSystemColours();
  return QHeaderView::event(event);
}

void GXHeaderCtrl::SetImageList(const std::vector<QPixmap>& images) {
  m_images = images;
  m_imageSize = images.empty() ? QSize() : images.front().size();
  viewport()->update();
}

// A section that was given no number yields 0, which LayoutSection takes as no image.
int GXHeaderCtrl::GetItemImage(int section) const {
  const auto found = m_itemImages.find(section);
  return found == m_itemImages.end() ? 0 : found->second;
}

void GXHeaderCtrl::SetItemImage(int section, int image) {
  m_itemImages[section] = image;
  viewport()->update();
}

void GXHeaderCtrl::SetItemBitmap(int section, const QPixmap& bitmap) {
  m_bitmaps[section] = bitmap;
  viewport()->update();
}

// Hands out the width from both ends and leaves the rest to the title. In a section from 0 to 99
// the room is 6 to 93; a 16 pixel image moves its left edge to 28, a 10 pixel bitmap is put at 84
// and moves the right edge to 77, so the title gets 28 to 77.
GXHeaderCtrl::Pieces GXHeaderCtrl::LayoutSection(const QRect& rect, int section) const {
  Pieces pieces;
  QRect room = rect.adjusted(kSpace, 0, -kSpace, 0);
  const auto centred = [&](int x, const QSize& size) {
    return QRect(x, room.top() + (room.height() - size.height()) / 2, size.width(), size.height());
  };
  const int image = GetItemImage(section);
  if (image > 0 && image < static_cast<int>(m_images.size()) && room.width() > 0) {
    const QSize size = m_images[image].size();
    // An image wider than the room is cut at its right, not scaled, whereas a bitmap that does not
    // fit is left out altogether.
    pieces.image = centred(room.left(), QSize(std::min(size.width(), room.width()), size.height()));
    room.setLeft(room.left() + kSpace + pieces.image.width());
  }
  const auto bitmap = m_bitmaps.find(section);
  if (bitmap != m_bitmaps.end() && !bitmap->second.isNull() && bitmap->second.width() <= room.width()) {
    pieces.bitmap = centred(room.right() + 1 - bitmap->second.width(), bitmap->second.size());
    room.setRight(room.right() - kSpace - bitmap->second.width());
  }
  const QString title = model() ? model()->headerData(section, orientation(), Qt::DisplayRole).toString() : QString();
  if (!title.isEmpty() && room.width() > 0) {
    pieces.title = fontMetrics().elidedText(title, Qt::ElideRight, room.width());
    pieces.text = room;
  }
  return pieces;
}

void GXHeaderCtrl::DrawItem(QPainter& painter, const QRect& rect, int section) const {
  const Pieces pieces = LayoutSection(rect, section);
  if (!pieces.image.isNull()) {
    const QPixmap& picture = m_images[GetItemImage(section)];
    painter.drawPixmap(pieces.image.topLeft(), picture, QRect(0, 0, pieces.image.width(), picture.height()));
  }
  if (!pieces.bitmap.isNull()) painter.drawPixmap(pieces.bitmap.topLeft(), m_bitmaps.at(section));
  if (!pieces.text.isNull()) {
    painter.setPen(QColor(0, 0, 0));
    painter.drawText(pieces.text, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, pieces.title);
  }
}

void GXHeaderCtrl::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.fillRect(event->rect(), m_face);
  painter.setFont(font());
  int total = 0;
  const int sections = count();
  for (int position = 0; position < sections; ++position) {
    const int section = logicalIndex(position);
    if (isSectionHidden(section)) continue;
    const int width = sectionSize(section);
    // Summed before sections outside the repainted area are passed over, so that the frame below
    // spans them all even when only one is redrawn.
    total += width;
    const QRect rect(sectionViewportPosition(section), 0, width, viewport()->height());
    if (width <= 0 || !rect.intersects(event->rect())) continue;
    painter.save();
    // Keeps a tall picture or the title from running into the neighbouring sections.
    painter.setClipRect(rect);
    DrawItem(painter, rect, section);
    painter.restore();
    if (position < sections - 1) {
      // The dark line takes this section's last pixel column and the light one the first of the
      // next, which is why they are drawn after the clip is lifted. The next section does not fill
      // its background, so the light line survives.
      const int right = rect.right() + 1;
      painter.setPen(m_shadow);
      painter.drawLine(right - 1, rect.top() + 2, right - 1, rect.bottom() - 1);
      painter.setPen(m_highlight);
      painter.drawLine(right, rect.top() + 2, right, rect.bottom() - 1);
    }
  }
  if (total <= 0) return;
  // The raised frame around the sections.
  DrawRaisedFrame(painter, QRect(-offset(), 0, total, viewport()->height()), m_highlight, m_shadow);
}
