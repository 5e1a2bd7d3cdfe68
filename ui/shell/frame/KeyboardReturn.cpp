#include "ui/shell/frame/KeyboardReturn.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>

#include <algorithm>

namespace {

// The windows that take the keyboard and give it back: dialogs and other
// top-level windows, not menus, tooltips or the start-up picture.
bool TakesKeyboard(const QWidget* widget) {
  if (!widget || !widget->isWindow()) return false;
  switch (widget->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
      return true;
    default:
      return false;
  }
}

bool Shown(const QWidget* widget) { return widget && widget->isVisible() && !widget->isMinimized(); }

}  // namespace

KeyboardReturn::KeyboardReturn(QWidget* main) : QObject(nullptr), m_main(main) {
  if (qApp) qApp->installEventFilter(this);
}

KeyboardReturn::~KeyboardReturn() {
  if (qApp) qApp->removeEventFilter(this);
}

bool KeyboardReturn::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (event->type() == QEvent::WindowActivate && TakesKeyboard(widget)) {
    if (m_handedTo == widget) m_handedTo = nullptr;
    m_history.erase(std::remove_if(m_history.begin(), m_history.end(),
                                   [widget](const QPointer<QWidget>& w) { return !w || w == widget; }),
                    m_history.end());
    m_history.insert(m_history.begin(), QPointer<QWidget>(widget));
  } else if (TakesKeyboard(widget) && widget->isHidden() &&
             ((event->type() == QEvent::Hide && !event->spontaneous() &&
               (QApplication::activeWindow() == widget || m_handedTo == widget)) ||
              event->type() == QEvent::WindowDeactivate)) {
    // The window is being closed while it has the keyboard: the platform
    // takes it away as the window goes (before its hide event, or after it),
    // while one that lost it to another program earlier was not hidden then.
    // A window given the keyboard here that closes before the display has
    // handed it over counts as having it.
    // Handled once the close is over (a dialog's modal loop has ended, the
    // next window may already have taken the keyboard).
    QPointer<QWidget> closed(widget);
    QMetaObject::invokeMethod(this, [this, closed] { GiveBack(closed); }, Qt::QueuedConnection);
  }
  return false;
}

QWidget* KeyboardReturn::Successor(const QWidget* closed) const {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && modal != closed && Shown(modal)) return modal;
  for (const QPointer<QWidget>& window : m_history)
    if (window && window != closed && Shown(window) && window->isEnabled()) return window;
  return m_main && m_main != closed && Shown(m_main) ? m_main.data() : nullptr;
}

void KeyboardReturn::GiveBack(QPointer<QWidget> closed) {
  QWidget* active = QApplication::activeWindow();
  // Another window has taken it meanwhile.
  if (active && active != closed && Shown(active)) return;
  // The window was shown again before this turn came.
  if (closed && Shown(closed)) return;
  QWidget* next = Successor(closed);
  m_handedTo = next;
  if (next) next->activateWindow();
}
