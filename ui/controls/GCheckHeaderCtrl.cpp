/*
 * Draws and runs a table header whose sections can hold a check box, sort arrows or a highlighted
 * title. LayoutSection works out where the pieces go and paintSection draws them, both from the
 * same images, sort columns and flags, which the setters change before asking for a repaint. A
 * left press records the section and the offset inside it; the click signal that follows passes
 * column and offset to the click handler, which decides what the click means. Locks are enforced
 * twice, by the resize mode and by swallowing mouse events.
 */
#include "ui/controls/GCheckHeaderCtrl.h"

#include <QAbstractItemModel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

#include "ui/controls/CheckBoxPainter.h"

const QColor GCheckHeaderCtrl::kSelectedTitle(0, 0, 255);
const QColor GCheckHeaderCtrl::kLabel(125, 125, 125);

GCheckHeaderCtrl::GCheckHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(true);
  setHighlightSections(false);
  setSortIndicatorShown(false);
  // A minimum of 0 lets a column be as narrow as the list asks, down to a width of nothing; the
  // style's default minimum would widen it.
  setMinimumSectionSize(0);
  // New sections come with the default resize mode, so a lock set before its column exists takes
  // hold once the count changes.
  connect(this, &QHeaderView::sectionCountChanged, this, [this] { ApplyLocks(); });
  connect(this, &QHeaderView::sectionClicked, this, [this](int column) {
    // An empty std::function throws when called, so a header without a handler ignores the click.
    if (IsColumnLocked(column) || !m_clickHandler) return;
    m_clickHandler(column, m_pressOffset);
  });
}

int GCheckHeaderCtrl::GetItemImage(int column) const {
  const auto found = m_images.find(column);
  return found == m_images.end() ? 0 : found->second;
}

void GCheckHeaderCtrl::SetItemImage(int column, int image) {
  if (image == 0)
    m_images.erase(column);
  else
    m_images[column] = image;
  viewport()->update();
}

void GCheckHeaderCtrl::LockColumn(int column) {
  m_locked.insert(column);
  ApplyLocks();
}

void GCheckHeaderCtrl::UnlockColumn(int column) {
  m_locked.erase(column);
  ApplyLocks();
}

void GCheckHeaderCtrl::ApplyLocks() {
  for (int section = 0; section < count(); ++section)
    setSectionResizeMode(section, IsColumnLocked(section) ? QHeaderView::Fixed : QHeaderView::Interactive);
}

int GCheckHeaderCtrl::GetSortColumn(bool* ascending) const {
  if (ascending) *ascending = m_sortAscending;
  return m_sortColumn;
}

void GCheckHeaderCtrl::GetSortColumns(int* column1, bool* ascending1, int* column2, bool* ascending2) const {
  if (column1) *column1 = m_sortColumn;
  if (ascending1) *ascending1 = m_sortAscending;
  if (column2) *column2 = m_sortColumn2;
  if (ascending2) *ascending2 = m_sortAscending2;
}

void GCheckHeaderCtrl::SetSortColumn(int column, bool ascending) {
  // A new direction for the same column leaves the secondary alone. With column 2 primary, sorting
  // by 5 makes 2 secondary with its direction kept; sorting by 5 again changes the direction
  // alone.
  if (m_twoLevel && column != m_sortColumn) {
    m_sortColumn2 = m_sortColumn;
    m_sortAscending2 = m_sortAscending;
  }
  m_sortColumn = column;
  m_sortAscending = ascending;
  viewport()->update();
}

void GCheckHeaderCtrl::SetTwoLevelSort(bool on) {
  m_twoLevel = on;
  viewport()->update();
}

void GCheckHeaderCtrl::GetItemText(std::string* text, int column) const {
  if (!text) return;
  const QAbstractItemModel* source = model();
  *text = source ? source->headerData(column, orientation(), Qt::DisplayRole).toString().toStdString() : std::string();
}

void GCheckHeaderCtrl::SetSelectedColumn(int column) {
  m_selected = column;
  viewport()->update();
}

GCheckHeaderCtrl::Pieces GCheckHeaderCtrl::LayoutSection(const QRect& rect, int column, bool pressed) const {
  Pieces pieces;
  // Edges as the painter counts them: right and bottom one past the last pixel.
  const int right = rect.right() + 1, bottom = rect.bottom() + 1;
  QRect title = rect;
  if (pressed) title.adjust(1, 2, 1, 0);
  // The distances follow from a quarter of the height. For a section at 0, 100 wide and 20 high, q
  // is 5: a primary column's title runs from 5 to 79, or to 69 with the two-level label, and the
  // arrow's box from x 83 to 95.
  const int q = rect.height() / 4;
  const bool primary = column == m_sortColumn;
  const bool secondary = m_twoLevel && column == m_sortColumn2 && !primary;
  const bool hasImage = GetItemImage(column) != 0;
  if (hasImage) title.setLeft(title.left() + 30);
  if (primary || secondary) title.setRight(title.right() - 3 * q);
  title.adjust(q, 0, -q, 0);
  if (m_twoLevel && (primary || secondary)) title.setRight(title.right() - 2 * q);
  pieces.title = title;
  if (primary || secondary) {
    pieces.arrow = QRect(QPoint(right - 3 * q - 2, q - 1), QPoint(right - q, bottom - q));
    if (m_twoLevel) {
      const QAbstractItemModel* source = model();
      const QVariant value = source ? source->headerData(column, orientation(), Qt::TextAlignmentRole) : QVariant();
      const Qt::Alignment alignment = value.isValid() ? Qt::Alignment(value.toInt()) : Qt::AlignLeft;
      const int labelWidth = fontMetrics().horizontalAdvance(primary ? "1" : "2");
      const int y = title.top() + (title.height() - 9) / 2;
      const int x = (alignment & (Qt::AlignHCenter | Qt::AlignRight)) ? title.right() + 1 - labelWidth - 10 : title.left();
      pieces.label = QRect(QPoint(x + 8, y - 3), QPoint(title.right() + 1 + q + 4 - 1, y + 10 - 1));
    }
  } else if (hasImage) {
    // The unpressed title's left edge already stands 30 + q further in, so 34 back from it is q -
    // 4 pixels into the section: 1 for a height of 20.
    pieces.checkCell = QRect(QPoint(title.left() - 34, title.top() + 2), QPoint(title.right(), title.bottom() - 1));
  }
  return pieces;
}

void GCheckHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  const bool ownerDrawn = GetItemImage(logicalIndex) != 0 || logicalIndex == m_sortColumn ||
                          (m_twoLevel && logicalIndex == m_sortColumn2) || logicalIndex == m_selected;
  if (!ownerDrawn || !rect.isValid()) {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    return;
  }
  painter->save();
  painter->setClipRect(rect);
  // The section's face as the desktop draws it, with our own content on it.
  QStyleOptionHeader option;
  initStyleOption(&option);
  option.rect = rect;
  option.section = logicalIndex;
  option.state |= QStyle::State_Enabled;
  const bool pressed = logicalIndex == m_pressedSection;
  if (pressed) option.state |= QStyle::State_Sunken;
  // This control element draws the face without text or arrow, so nothing below is drawn twice.
  style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);

  const Pieces pieces = LayoutSection(rect, logicalIndex, pressed);
  const QVariant alignmentValue = model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole);
  const Qt::Alignment alignment =
      alignmentValue.isValid() ? Qt::Alignment(alignmentValue.toInt()) & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
  const QString text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
  painter->setFont(font());
  if (pieces.title.width() > 0 && !text.isEmpty()) {
    painter->setPen(logicalIndex == m_selected ? kSelectedTitle : palette().color(QPalette::ButtonText));
    const QString shown = painter->fontMetrics().elidedText(text, Qt::ElideRight, pieces.title.width());
    painter->drawText(pieces.title, int(alignment) | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  }
  if (!pieces.arrow.isNull()) {
    const bool primary = logicalIndex == m_sortColumn;
    const bool ascending = primary ? m_sortAscending : m_sortAscending2;
    const int q = rect.height() / 4;
    const int R = rect.right() + 1, B = rect.bottom() + 1, top = rect.top();
    const QPen light(palette().color(QPalette::Light), 1), dark(palette().color(QPalette::Dark), 1);
    // Light and dark edges make the triangle look raised: it points up for ascending and down for
    // descending.
    if (ascending) {
      painter->setPen(light);
      painter->drawLine(R - 2 * q, top + q, R - q, B - q - 1);
      painter->drawLine(R - q, B - q - 1, R - 3 * q - 2, B - q - 1);
      painter->setPen(dark);
      painter->drawLine(R - 3 * q - 1, B - q - 1, R - 2 * q, top + q - 1);
    } else {
      painter->setPen(light);
      painter->drawLine(R - q - 1, top + q, R - 2 * q - 1, B - q);
      painter->setPen(dark);
      painter->drawLine(R - 2 * q - 2, B - q, R - 3 * q - 1, top + q);
      painter->drawLine(R - 3 * q - 1, top + q, R - q - 1, top + q);
    }
    if (!pieces.label.isNull()) {
      painter->setPen(kLabel);
      painter->drawText(pieces.label, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, primary ? "1" : "2");
    }
  } else if (!pieces.checkCell.isNull()) {
    DrawCheckBox(*painter, pieces.checkCell, GetItemImage(logicalIndex) != 1, true, QColor(255, 255, 255), false);
  }
  painter->restore();
}

bool GCheckHeaderCtrl::OverLocked(const QPoint& point) const {
  const int section = logicalIndexAt(point);
  return section >= 0 && IsColumnLocked(section);
}

void GCheckHeaderCtrl::mousePressEvent(QMouseEvent* event) {
  // A model reset gives the sections back their default resize mode: the
  // locks are laid on again before a press can start a resize.
  ApplyLocks();
  const QPoint point = event->position().toPoint();
  // The Fixed mode guards the locked section's own right border. A press near its left edge would
  // still resize the neighbour before it, and one on its body would count as a click, so both end
  // here.
  if (OverLocked(point)) {
    event->accept();
    return;
  }
  const int section = logicalIndexAt(point);
  if (event->button() == Qt::LeftButton && section >= 0) {
    // Stored before the base class runs, because the click handler reads it at release. A section
    // starting at 120 and pressed at 130 gives 10, inside the box zone of 8 to 21.
    m_pressOffset = point.x() - sectionViewportPosition(section);
    m_pressedSection = section;
    viewport()->update();
  }
  QHeaderView::mousePressEvent(event);
}

void GCheckHeaderCtrl::mouseReleaseEvent(QMouseEvent* event) {
  if (m_pressedSection >= 0) {
    // Cleared with the button's release wherever the pointer is by then, so the sunken look ends
    // even when no click results.
    m_pressedSection = -1;
    viewport()->update();
  }
  QHeaderView::mouseReleaseEvent(event);
}

void GCheckHeaderCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  if (OverLocked(event->position().toPoint())) {
    event->accept();
    return;
  }
  QHeaderView::mouseDoubleClickEvent(event);
}

void GCheckHeaderCtrl::mouseMoveEvent(QMouseEvent* event) {
  // The base class runs first because it sets the resize cursor near a border; the arrow must come
  // after it to win. While a button is held the cursor is left alone, so a running resize keeps
  // its own.
  QHeaderView::mouseMoveEvent(event);
  if (event->buttons() == Qt::NoButton && OverLocked(event->position().toPoint())) setCursor(Qt::ArrowCursor);
}
