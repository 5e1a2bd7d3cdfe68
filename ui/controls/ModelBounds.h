#pragma once
#include <QAbstractItemModel>

// The checks every item model of the program makes before it reads its rows:
// a view or a sort proxy may ask for a cell or a heading the model does not
// have (a stale index, section -1), and the answer is then nothing.

// Whether the index names a cell the model has now: valid, of this model and
// inside its rows and columns.
inline bool IsCellOf(const QAbstractItemModel& model, const QModelIndex& index) {
  return index.isValid() && index.model() == &model && index.row() < model.rowCount(index.parent()) &&
         index.column() < model.columnCount(index.parent());
}

// Whether the model has the heading: a column of a horizontal header, a row
// of a vertical one.
inline bool IsSectionOf(const QAbstractItemModel& model, int section, Qt::Orientation orientation) {
  return section >= 0 && section < (orientation == Qt::Horizontal ? model.columnCount() : model.rowCount());
}
