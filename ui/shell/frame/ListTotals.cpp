#include "ui/shell/frame/ListTotals.h"

#include <QHeaderView>
#include <QTableView>
#include <algorithm>

void PlaceTotalsOverColumns(QWidget& view, const QTableView& list, const std::vector<std::pair<QWidget*, int>>& totals,
                            int top, int height) {
  const int x0 = list.geometry().left();
  const int limit = view.width() - 10;
  const QHeaderView* header = list.horizontalHeader();
  for (const auto& [total, column] : totals) {
    if (!total) continue;
    // The header's place already counts the sideways scroll.
    const int left = header->mapTo(&view, QPoint(header->sectionViewportPosition(column), 0)).x();
    const int size = header->isSectionHidden(column) ? 0 : header->sectionSize(column);
    const int l = std::clamp(left, x0, std::max(x0, limit));
    const int r = std::clamp(left + size, l, std::max(l, limit));
    total->setGeometry(l, top, std::max(0, r - l), height);
  }
  view.update(QRect(x0, top, std::max(0, limit - x0), height));
}
