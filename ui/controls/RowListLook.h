#pragma once

class QColor;
class QPainter;
class QRect;
class QTableView;

// The look the row lists and their flat headers share.

// No row headers, rows a line of text plus 3 pixels high, one row selected at
// a time as a whole, no editing through the view, no grid, no word wrap.
void SetUpRowList(QTableView& view);

// The header colours of the application palette: light, dark, button face and
// button text.
void TakeHeaderColours(QColor& highlight, QColor& shadow, QColor& face, QColor& text);

// The frame of the cell (or the empty inside) that has the keyboard: a
// dotted line just inside the rectangle, in the colour of the text over it,
// so that it shows on a highlighted row as on a plain one.
void DrawFocusFrame(QPainter& painter, const QRect& rect, const QColor& colour);

// A raised frame: the top and left edges in the highlight, the bottom and
// right edges in the shadow.
void DrawRaisedFrame(QPainter& painter, const QRect& frame, const QColor& highlight, const QColor& shadow);
