/*
 * Sizes and places the total labels of a list from the header's current sections.
 * PlaceTotalsOverColumns lays the labels out, while the other two functions compare column widths
 * with TotalRoom, which adds the same gap on both sides that placing takes off. Nothing is stored
 * between calls, so the labels must be placed again after a scroll, a resize or a new text.
 */
#include "ui/shell/frame/ListTotals.h"

#include <QHeaderView>
#include <QTableView>
#include <algorithm>

int TotalRoom(const QWidget& total) { return total.sizeHint().width() + 2 * kTotalGap; }

void PlaceTotalsOverColumns(QWidget& view, const QTableView& list, const std::vector<std::pair<QWidget*, int>>& totals,
                            int top, int height) {
  // The rows' area in view, in the view's coordinates.
  const QWidget* rows = list.viewport();
  const int shownLeft = rows->mapTo(&view, QPoint(0, 0)).x();
  const int shownRight = std::min(shownLeft + rows->width(), view.width() - 10);
  const QHeaderView* header = list.horizontalHeader();
  for (const auto& [total, column] : totals) {
    if (!total) continue;
    // The header's place already counts the sideways scroll.
    const int left = header->mapTo(&view, QPoint(header->sectionViewportPosition(column), 0)).x();
    const int size = header->isSectionHidden(column) ? 0 : header->sectionSize(column);
    // With the rows starting at 0, a column at -20 that is 80 wide gives l = 2 and r = 58, so a
    // label of up to 56 pixels is shown and one of 57 is not.
    const int l = std::max(left, shownLeft) + kTotalGap;
    const int r = std::min(left + size, shownRight) - kTotalGap;
    if (size > 0 && r - l >= total->sizeHint().width())
      total->setGeometry(l, top, r - l, height);
    else
      total->setGeometry(std::clamp(left, shownLeft, std::max(shownLeft, shownRight)), top, 0, height);
  }
  view.update(QRect(shownLeft, top, std::max(0, shownRight - shownLeft), height));
}

void KeepRoomForTotals(std::vector<int>& minimums, const std::vector<std::pair<QWidget*, int>>& totals) {
  for (const auto& [total, column] : totals) {
    if (!total || total->isHidden() || column < 0 || column >= static_cast<int>(minimums.size())) continue;
    int& least = minimums[static_cast<size_t>(column)];
    least = std::max(least, TotalRoom(*total));
  }
}

bool TotalsNeedWiderColumns(const QTableView& list, const std::vector<std::pair<QWidget*, int>>& totals) {
  const QHeaderView* header = list.horizontalHeader();
  for (const auto& [total, column] : totals) {
    if (!total || total->isHidden() || column < 0 || column >= header->count()) continue;
    const int size = header->isSectionHidden(column) ? 0 : header->sectionSize(column);
    // The whole section counts, not the part in view, so scrolling alone never asks for a new fit.
    if (size > 0 && size < TotalRoom(*total)) return true;
  }
  return false;
}
