#pragma once
#include <utility>
#include <vector>

class QTableView;
class QWidget;

// Places each total label of a list screen over its column of the list: its
// left and right are the column's, wherever the user dragged or scrolled
// it, clipped to the list's left edge and to 10 pixels inside the view's
// right edge; a hidden column's total gets no width. The strip is repainted.
// totals pairs a label with its column.
void PlaceTotalsOverColumns(QWidget& view, const QTableView& list, const std::vector<std::pair<QWidget*, int>>& totals,
                            int top, int height);
