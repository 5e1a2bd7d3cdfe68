/*
 * Scrolls a QScrollArea so that the focused widget, or the current cell of a focused item view,
 * stays in sight. Application focus changes arrive in OnFocus, which looks for an item view at or
 * above the focused widget and hooks that view's selection model and key presses. Cell moves,
 * focus moves and heading steps all end in ShowRect, which turns a widget's rectangle into a
 * scroll of the area. At most one view is followed at a time, and each focus change releases it
 * before choosing again.
 */
#include "ui/shell/frame/ScrollFollowsKeyboard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QItemSelectionModel>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <vector>

ScrollFollowsKeyboard::ScrollFollowsKeyboard(QScrollArea& area) : QObject(&area), m_area(area) {
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { OnFocus(now); });
}

void ScrollFollowsKeyboard::OnFocus(QWidget* now) {
  QObject::disconnect(m_current);
  if (m_list) m_list->removeEventFilter(this);
  m_list = nullptr;
  QWidget* content = m_area.widget();
  // Focus that is lost, or lies outside the content, leaves no list followed and nothing scrolled.
  // The content widget itself is also left out, since a widget is not its own ancestor.
  if (!now || !content || !content->isAncestorOf(now)) return;
  // A list's focus may lie on its rows' area.
  QWidget* taker = now;
  while (taker && taker != content && !qobject_cast<QAbstractItemView*>(taker)) taker = taker->parentWidget();
  if (auto* list = qobject_cast<QAbstractItemView*>(taker); list && list->selectionModel()) {
    m_list = list;
    // The connection is kept so that the next focus change can cut it. A current cell that changes
    // while a mouse button is down comes from a click or drag, so the area stays still.
    m_current = connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
      if (QGuiApplication::mouseButtons() == Qt::NoButton) ShowCell(m_list);
    });
    list->installEventFilter(this);
  }
  // A click gives the focus where the pointer is: nothing moves under it.
  if (QGuiApplication::mouseButtons() != Qt::NoButton) return;
  Show(m_list ? m_list.data() : now);
  // Tab moves the area itself after the focus has moved (a wide list to its
  // middle): the place is shown again once that is done.
  QPointer<QWidget> shown = m_list ? m_list.data() : now;
  // The widget may be deleted before the queued call runs; the QPointer is then null and Show
  // returns at once.
  QMetaObject::invokeMethod(
      this, [this, shown] { Show(shown); }, Qt::QueuedConnection);
}

void ScrollFollowsKeyboard::Show(QWidget* widget) {
  QWidget* content = m_area.widget();
  if (!widget || !content || !content->isAncestorOf(widget)) return;
  if (auto* list = qobject_cast<QAbstractItemView*>(widget); list && list->currentIndex().isValid()) {
    ShowCell(list);
    return;
  }
  ShowRect(widget, widget->rect());
}

void ScrollFollowsKeyboard::ShowCell(QAbstractItemView* view) {
  QWidget* content = m_area.widget();
  if (!view || !content || !content->isAncestorOf(view)) return;
  const QModelIndex current = view->currentIndex();
  if (!current.isValid()) return;
  // The list shows the cell in its own area first; then the window shows
  // that part of the list.
  view->scrollTo(current);
  // Both rectangles are in viewport coordinates. Only the part of the cell the list itself
  // displays is shown, so a cell wider than the list does not pull the area past it.
  const QRect cell = view->visualRect(current).intersected(view->viewport()->rect());
  if (!cell.isEmpty()) ShowRect(view->viewport(), cell);
}

void ScrollFollowsKeyboard::ShowRect(QWidget* widget, const QRect& rect) {
  const QPoint at = widget->mapTo(m_area.widget(), rect.topLeft());
  const QSize room = m_area.viewport()->size();
  const int w = std::min(rect.width(), room.width());
  const int h = std::min(rect.height(), room.height());
  // ensureVisible takes a centre and margins. A 1000 wide rectangle at x 50 in a 400 wide area
  // gives w 400, centre 250 and margin 200, so 50 to 450 is shown: the left part wins. Rounding
  // the margin up keeps an odd size from losing its last pixel.
  m_area.ensureVisible(at.x() + w / 2, at.y() + h / 2, (w + 1) / 2, (h + 1) / 2);
}

bool ScrollFollowsKeyboard::eventFilter(QObject* watched, QEvent* event) {
  // With rows present the keys go on to the list, which moves its current cell. Returning true
  // keeps a used key from the list.
  if (event->type() == QEvent::KeyPress && watched == m_list && m_list->model() &&
      m_list->model()->rowCount(m_list->rootIndex()) == 0) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() == Qt::NoModifier && StepHeading(m_list, key->key())) return true;
  }
  return QObject::eventFilter(watched, event);
}

bool ScrollFollowsKeyboard::StepHeading(QAbstractItemView* view, int key) {
  auto* table = qobject_cast<QTableView*>(view);
  QHeaderView* header = table ? table->horizontalHeader() : nullptr;
  if (!header || !header->isVisible() || header->count() == 0) return false;
  if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Home && key != Qt::Key_End) return false;
  // The headings in their order on screen, and the part of the header the
  // window shows.
  std::vector<int> shown;
  for (int visual = 0; visual < header->count(); ++visual) {
    const int logical = header->logicalIndex(visual);
    if (!header->isSectionHidden(logical) && header->sectionSize(logical) > 0) shown.push_back(logical);
  }
  // No heading can be shown, yet the key counts as used.
  if (shown.empty()) return true;
  // The window's visible area is mapped into the header's coordinates, so that section positions
  // can be compared with it directly.
  const QRect area(header->viewport()->mapFrom(m_area.viewport(), QPoint(0, 0)), m_area.viewport()->size());
  const QRect inView = area.intersected(header->viewport()->rect());
  const auto left = [header](int logical) { return header->sectionViewportPosition(logical); };
  const auto right = [&](int logical) { return left(logical) + header->sectionSize(logical) - 1; };
  int target = -1;
  if (key == Qt::Key_Home) target = shown.front();
  if (key == Qt::Key_End) target = shown.back();
  // The first heading that ends past the visible edge is taken, even if partly shown. With three
  // headings 100 wide and 0 to 249 visible, the right edges are 99, 199 and 299, so the third is
  // the target. Left does the same from the other end.
  if (key == Qt::Key_Right)
    for (int logical : shown)
      if (right(logical) > inView.right()) {
        target = logical;
        break;
      }
  if (key == Qt::Key_Left)
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
      if (left(*it) < inView.left()) {
        target = *it;
        break;
      }
  if (target < 0) return true;
  // The list brings the heading into its own area, then the window shows it.
  QScrollBar* own = view->horizontalScrollBar();
  const bool outside = left(target) < 0 || right(target) >= header->viewport()->width();
  // In per-item mode the bar counts columns, so it takes a column position; otherwise it moves by
  // pixels. In a 300 wide header a right edge at 349 moves the bar by 50, which puts that edge at
  // 299.
  if (outside && view->horizontalScrollMode() == QAbstractItemView::ScrollPerItem)
    own->setValue(header->visualIndex(target));
  else if (left(target) < 0)
    own->setValue(own->value() + left(target));
  else if (outside)
    own->setValue(own->value() + right(target) - header->viewport()->width() + 1);
  // The position is read again here because the list may just have scrolled.
  ShowRect(header->viewport(), QRect(left(target), 0, header->sectionSize(target), header->height()));
  return true;
}
