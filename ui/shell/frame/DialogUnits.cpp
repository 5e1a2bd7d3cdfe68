/*
 * Scales sizes in dialog units by the widget's font metrics.
 */
#include "ui/shell/frame/DialogUnits.h"

#include <QFontMetrics>
#include <QWidget>

QSize DialogUnitsToPixels(const QWidget* widget, QSize units) {
  const QFontMetrics metrics(widget->font());
  // Adding half the divisor rounds to nearest: 7 units at width 6 give 44 / 4 = 11.
  return QSize((units.width() * metrics.averageCharWidth() + 2) / 4, (units.height() * metrics.height() + 4) / 8);
}
