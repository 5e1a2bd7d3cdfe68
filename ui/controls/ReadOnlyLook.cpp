#include "ui/controls/ReadOnlyLook.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>

void SetReadOnlyLook(QLineEdit* edit, bool readOnly) {
  if (!edit) return;
  edit->setReadOnly(readOnly);
  // Nor does it take the focus: Tab and a click pass it by.
  edit->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
  const QPalette around = edit->parentWidget() ? edit->parentWidget()->palette() : QApplication::palette();
  QPalette own = edit->palette();
  own.setBrush(QPalette::Base, around.brush(readOnly ? QPalette::Window : QPalette::Base));
  edit->setPalette(own);
}
