#pragma once

class QTableView;

// Columns of the dialogs' lists sized to what they show: a column is at
// least as wide as its heading (with the room of a sort triangle) and as the
// widest text among all its rows, so that neither is cut.
namespace columnfit {

// The width that shows the column's heading and every value whole, with the
// cells' margins and the room of a check box or picture the cells carry.
int WholeWidth(const QTableView& view, int column);

// Widens every shown column (width above 0) that is narrower than its whole
// width; a wider column keeps its width. Cells show on one line.
void WidenToContent(QTableView& view);

}  // namespace columnfit
