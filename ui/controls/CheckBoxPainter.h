#pragma once

class QColor;
class QPainter;
class QRect;

// Paints the sunken check box of a list cell in the painter's pixels: with
// fillCell the whole cell is filled with the background first; the box is a
// square of the cell's height less one, 9 pixels in from the cell's left, with
// a sunken edge; ticked adds a check mark 7 pixels wide and 6 high whatever the
// cell's height, black when dark and in the palette's grey text colour
// otherwise. The painter's pen and brush are left as they were.
void DrawCheckBox(QPainter& painter, const QRect& cell, bool ticked, bool dark, const QColor& background,
                  bool fillCell);
