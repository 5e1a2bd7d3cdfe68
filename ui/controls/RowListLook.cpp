/*
 * Sets up table views as row lists and paints the frames and colours that go with them. No state
 * is kept here: colours come from the application palette at the moment of the call, so a caller
 * takes them again after a palette change.
 */
#include "ui/controls/RowListLook.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QTableView>

void SetUpRowList(QTableView& view) {
  view.verticalHeader()->hide();
  view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 3);
  view.setSelectionMode(QAbstractItemView::SingleSelection);
  view.setSelectionBehavior(QAbstractItemView::SelectRows);
  view.setEditTriggers(QAbstractItemView::NoEditTriggers);
  view.setShowGrid(false);
  view.setWordWrap(false);
  // Tab and Shift+Tab leave the list; its cells are walked by the arrows.
  view.setTabKeyNavigation(false);
}

void TakeHeaderColours(QColor& highlight, QColor& shadow, QColor& face, QColor& text) {
  const QPalette system = QApplication::palette();
  highlight = system.color(QPalette::Light);
  shadow = system.color(QPalette::Dark);
  face = system.color(QPalette::Button);
  text = system.color(QPalette::ButtonText);
}

void DrawFocusFrame(QPainter& painter, const QRect& rect, const QColor& colour) {
  // The caller gets its own pen and brush back.
  painter.save();
  QPen pen(colour, 1, Qt::DotLine);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // With this pen drawRect reaches one pixel past the width and height, hence the -2: a 100 by 20
  // rectangle at 0,0 is outlined from 1,1 to 98,18.
  painter.drawRect(rect.adjusted(1, 1, -2, -2));
  painter.restore();
}

void DrawRaisedFrame(QPainter& painter, const QRect& frame, const QColor& highlight, const QColor& shadow) {
  painter.setPen(highlight);
  painter.drawLine(frame.topLeft(), frame.topRight());
  painter.drawLine(frame.topLeft(), frame.bottomLeft());
  // Drawn last, the shadow takes the two corners both colours share; its pen stays set on return.
  painter.setPen(shadow);
  painter.drawLine(frame.bottomLeft(), frame.bottomRight());
  painter.drawLine(frame.topRight(), frame.bottomRight());
}
