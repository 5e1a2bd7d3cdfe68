#include "ui/controls/ButtonLetters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QShortcutEvent>

void ButtonLetters::Install() {
  static ButtonLetters* installed = nullptr;
  if (installed || !qApp) return;
  installed = new ButtonLetters(qApp);
  qApp->installEventFilter(installed);
}

bool ButtonLetters::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Shortcut) return false;
  auto* button = qobject_cast<QAbstractButton*>(watched);
  if (!button || static_cast<QShortcutEvent*>(event)->isAmbiguous()) return false;
  // As the button's own handling does, without its pressed moment: a
  // check box or radio button that takes the focus by Tab takes it, then
  // the button is clicked (a disabled one is not).
  if (button->isEnabled()) {
    if (button->isCheckable() && button->focusPolicy() != Qt::NoFocus) button->setFocus(Qt::ShortcutFocusReason);
    button->click();
  }
  return true;
}
