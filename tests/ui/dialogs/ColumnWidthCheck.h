#pragma once
// A dialog list's columns shown whole: each named column at least as wide as
// its heading and as its widest value, measured with the fonts the list
// draws with and the margins the style puts around a heading and a cell.
#include <algorithm>
#include <initializer_list>

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QString>
#include <QStyle>
#include <QTableView>
#include <gtest/gtest.h>

namespace importui {

inline void ExpectColumnsWhole(const QTableView& view, std::initializer_list<int> columns) {
  const QAbstractItemModel* model = view.model();
  ASSERT_NE(model, nullptr);
  ASSERT_GT(model->rowCount(), 0) << "the list is measured once filled";
  const QHeaderView* header = view.horizontalHeader();
  const QStyle* style = view.style();
  const int headerMargin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  const int cellMargin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
  const QFontMetrics headingMetrics(header->font());
  const QFontMetrics metrics(view.font());
  for (int column : columns) {
    const QString heading = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_GE(view.columnWidth(column), headingMetrics.horizontalAdvance(heading) + 2 * headerMargin)
        << "heading \"" << heading.toStdString() << "\" cut";
    int widest = 0;
    QString widestText;
    for (int row = 0; row < model->rowCount(); ++row) {
      const QString text = model->data(model->index(row, column), Qt::DisplayRole).toString();
      if (metrics.horizontalAdvance(text) > widest) {
        widest = metrics.horizontalAdvance(text);
        widestText = text;
      }
    }
    EXPECT_GT(widest, 0) << "column \"" << heading.toStdString() << "\" holds no value to measure";
    EXPECT_GE(view.columnWidth(column), widest + cellMargin)
        << "value \"" << widestText.toStdString() << "\" cut in column \"" << heading.toStdString() << "\"";
  }
}

// The headings alone, for columns whose cells hold only a check box.
inline void ExpectHeadingsWhole(const QTableView& view, std::initializer_list<int> columns) {
  const QAbstractItemModel* model = view.model();
  ASSERT_NE(model, nullptr);
  const QHeaderView* header = view.horizontalHeader();
  const int headerMargin = view.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  const QFontMetrics headingMetrics(header->font());
  for (int column : columns) {
    const QString heading = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    ASSERT_FALSE(heading.isEmpty()) << column;
    EXPECT_GE(view.columnWidth(column), headingMetrics.horizontalAdvance(heading) + 2 * headerMargin)
        << "heading \"" << heading.toStdString() << "\" cut";
  }
}

}  // namespace importui
