/*
 * Keeps the id as a dynamic property on the widget itself, so the two lookups work by walking the
 * widget tree and asking along the way.
 */
#include "ui/controls/DialogIds.h"

#include <QVariant>
#include <QWidget>

namespace {
constexpr const char* kIdProperty = "qmDialogId";
}  // namespace

void SetDialogId(QWidget* widget, int id) {
  if (widget) widget->setProperty(kIdProperty, id);
}

int DialogId(const QWidget* widget) {
  if (!widget) return 0;
  const QVariant id = widget->property(kIdProperty);
  return id.isValid() ? id.toInt() : 0;
}

QWidget* FindDialogControl(const QWidget* form, int id) {
  // Id 0 is refused because a child without an id reports it too, and the search would stop at the
  // first such child.
  if (!form || id == 0) return nullptr;
  for (QWidget* child : form->findChildren<QWidget*>())
    if (DialogId(child) == id) return child;
  return nullptr;
}

QWidget* DialogControlAt(QWidget* form, int x, int y) {
  if (!form) return nullptr;
  for (QWidget* w = form->childAt(x, y); w && w != form; w = w->parentWidget())
    if (DialogId(w) != 0) return w;
  return nullptr;
}
