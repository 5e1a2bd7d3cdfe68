#pragma once

class QAbstractItemView;
class QPainter;
class QRect;

// The focus mark of a list. A list with a current row or cell carries the
// style's own mark on it; a list that has the keyboard without one (an
// empty list, or one where nothing was chosen yet) shows a dotted frame
// inside its rows' area instead, so that every Tab stop shows its focus.

// Whether the list has the keyboard without a current row or cell.
bool NeedsListFocusFrame(const QAbstractItemView& view);

// Draws the dotted frame just inside the rows' area.
void DrawListFocusFrame(QPainter& painter, const QRect& rows);

// Gives a list that does not draw the frame itself the frame above: a
// layer over its rows' area that takes no clicks and shows while the list
// needs it. Call once the list has its model.
void ShowListFocus(QAbstractItemView& view);

// Whether the list's layer shows the frame now; false for a list without
// the layer.
bool ListFocusFrameShown(const QAbstractItemView& view);
