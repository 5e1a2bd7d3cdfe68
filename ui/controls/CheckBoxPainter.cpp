#include "ui/controls/CheckBoxPainter.h"

#include <QColor>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QRect>
#include <qdrawutil.h>

void DrawCheckBox(QPainter& painter, const QRect& cell, bool ticked, bool dark, const QColor& background,
                  bool fillCell) {
  painter.save();
  if (fillCell) painter.fillRect(cell, background);
  const int side = cell.height() - 1;
  if (side > 0) {
    const QRect box(cell.left() + 9, cell.top(), side, side);
    painter.fillRect(box, background);
    // The edge starts one pixel further right, as the box of a list's header.
    const QRect edge = box.adjusted(1, 0, 0, 0);
    const QPalette palette = QGuiApplication::palette();
    qDrawWinPanel(&painter, edge, palette, /*sunken=*/true, nullptr);
  }
  if (ticked) {
    const QColor mark = dark ? QColor(Qt::black) : QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
    // Seven short strokes falling to the left and rising again, two pixels
    // each, at fixed places in the cell.
    static constexpr int kStrokes[7][2] = {{19, 3}, {18, 4}, {17, 5}, {16, 6}, {15, 7}, {14, 6}, {13, 5}};
    for (const auto& s : kStrokes) painter.fillRect(QRect(cell.left() + s[0], cell.top() + s[1], 1, 2), mark);
  }
  painter.restore();
}
