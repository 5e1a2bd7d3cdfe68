#pragma once

class QWidget;

// Every child of a form carries the dialog id its model and help texts know it
// by (OK is 1, Cancel 2). Qt layouts place the children; the ids only name
// them.

// Gives the widget its dialog id.
void SetDialogId(QWidget* widget, int id);
// The widget's dialog id; 0 when it has none (or there is no widget).
int DialogId(const QWidget* widget);
// The first child of the form, at any depth, with that id; null when none.
QWidget* FindDialogControl(const QWidget* form, int id);
// The control of the form at a point in the form's coordinates that carries
// an id: the widget there or its nearest parent with an id; null when none.
QWidget* DialogControlAt(QWidget* form, int x, int y);
