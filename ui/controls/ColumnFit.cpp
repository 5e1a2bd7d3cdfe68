/*
 * Measures how wide a table column must be to show its heading and cells uncut, and widens the
 * columns that fall short. WidenToContent asks WholeWidth about each shown column, and WholeWidth
 * reads every row of the model. The widths hold for the rows, fonts and style at the time of the
 * call, so later changes need a new call.
 */
#include "ui/controls/ColumnFit.h"

#include <algorithm>

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QStyle>
#include <QTableView>
#include <QVariant>

namespace columnfit {

// Returns 0 without a model or for a column out of range, which never leads to a widening.
int WholeWidth(const QTableView& view, int column) {
  const QAbstractItemModel* model = view.model();
  if (!model || column < 0 || column >= model->columnCount()) return 0;
  const QHeaderView* header = view.horizontalHeader();
  const QStyle* style = view.style();
  const QFontMetrics headingMetrics(header->font());
  const QString heading = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  const int headerMargin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  const int arrow = style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
  int width = std::max(header->sectionSizeHint(column),
                       headingMetrics.horizontalAdvance(heading) + 4 * headerMargin + arrow);

  const QFontMetrics metrics(view.font());
  const int margin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1) + 2;
  // Carries a margin of its own. With a margin of 8, an indicator of 13 and an icon of 16, a 50
  // pixel text with both needs 8 + 50 + 21 + 24 = 103.
  const int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &view) + margin;
  const int icon = view.iconSize().isValid() ? view.iconSize().width() : style->pixelMetric(QStyle::PM_SmallIconSize);
  const int rows = model->rowCount();
  for (int row = 0; row < rows; ++row) {
    const QModelIndex index = model->index(row, column);
    int cell = margin;
    const QString text = model->data(index, Qt::DisplayRole).toString();
    // A text of several lines is as wide as its widest line.
    for (const QString& line : text.split(QLatin1Char('\n')))
      cell = std::max(cell, margin + metrics.horizontalAdvance(line));
    // An unticked box takes room too, so the role's presence counts, not its value.
    if (model->data(index, Qt::CheckStateRole).isValid()) cell += indicator;
    const QVariant decoration = model->data(index, Qt::DecorationRole);
    if (decoration.isValid() && !decoration.isNull()) cell += icon + margin;
    width = std::max(width, cell);
  }
  return width;
}

void WidenToContent(QTableView& view) {
  QAbstractItemModel* model = view.model();
  if (!model) return;
  view.setWordWrap(false);
  for (int c = 0; c < model->columnCount(); ++c) {
    // Widening a column collapsed to 0 would bring it back into view.
    if (view.isColumnHidden(c) || view.columnWidth(c) <= 0) continue;
    const int whole = WholeWidth(view, c);
    if (view.columnWidth(c) < whole) view.setColumnWidth(c, whole);
  }
}

}  // namespace columnfit
