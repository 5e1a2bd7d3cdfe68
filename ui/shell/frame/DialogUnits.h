#pragma once
#include <QSize>

class QWidget;

// Dialog units of a widget's font in pixels: a quarter of the average
// character width across, an eighth of the character height down. The forms'
// positions and sizes are given in these units; turned into pixels by the
// font the window really uses, they keep their proportions at any scale.
QSize DialogUnitsToPixels(const QWidget* widget, QSize units);
