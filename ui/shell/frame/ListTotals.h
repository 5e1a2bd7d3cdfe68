#pragma once
#include <utility>
#include <vector>

class QTableView;
class QWidget;

// Places each total label of a list screen over its column of the list,
// wherever the user dragged or scrolled it. A total takes the part of its
// column that is in view (inside the list's rows area and 10 pixels inside
// the view's right edge), less kTotalGap pixels at either side, so that the
// totals of neighbouring columns never meet. A total whose text does not fit
// whole into that part (its column mostly scrolled out of view, or hidden)
// gets no width and shows nothing: a total is either whole over its own
// column or not drawn. The strip is repainted. totals pairs a label with its
// column.
void PlaceTotalsOverColumns(QWidget& view, const QTableView& list, const std::vector<std::pair<QWidget*, int>>& totals,
                            int top, int height);

// The room a total label needs beside its text: a column at least this much
// wider than the label's text shows the total whole when fully in view.
constexpr int kTotalGap = 2;
int TotalRoom(const QWidget& total);

// Raises the least width of every column that carries a total (minimums by
// column) to the room its total needs; totals not shown are left out.
void KeepRoomForTotals(std::vector<int>& minimums, const std::vector<std::pair<QWidget*, int>>& totals);
// True when a shown total needs more room than its shown column has: the
// columns should be fitted again.
bool TotalsNeedWiderColumns(const QTableView& list, const std::vector<std::pair<QWidget*, int>>& totals);
