/*
 * Paints a bar in the given colour and lays translucent white and black over it, so the same
 * strokes shade any colour.
 */
#include "ui/controls/ScreenButtonPicture.h"

#include <QPainter>

QPixmap ScreenButtonPicture(const QColor& colour) {
  QPixmap picture(kScreenButtonWidth, kScreenButtonHeight);
  picture.fill(colour);
  QPainter painter(&picture);
  painter.setPen(QColor(255, 255, 255, 90));
  painter.drawLine(0, 0, kScreenButtonWidth - 1, 0);
  painter.setPen(QColor(0, 0, 0, 120));
  painter.drawLine(0, kScreenButtonHeight - 1, kScreenButtonWidth - 1, kScreenButtonHeight - 1);
  painter.setBrush(QColor(255, 255, 255, 160));
  painter.setPen(Qt::NoPen);
  // Ten pixels high from 5, the dot sits centred in the height of 20.
  painter.drawEllipse(QRect(12, 5, 10, 10));
  return picture;
}
