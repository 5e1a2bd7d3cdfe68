#include "ui/shell/frame/KeyboardReturn.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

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

// On an X display, the program's shown window the server gives the keys to
// now, whatever the program has handled of it yet (an activation asked for
// a moment ago has already moved it there); null when the keys go to no
// window of the program. False on another platform.
bool DisplayKeyboardWindow(QWidget*& window) {
  window = nullptr;
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return false;
  xcb_connection_t* connection = x11->connection();
  std::unique_ptr<xcb_get_input_focus_reply_t, void (*)(void*)> reply(
      xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), std::free);
  if (!reply) return false;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (Shown(top) && top->internalWinId() == reply->focus) window = top;
  return true;
}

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
    if (widget->isHidden()) {
      // The window system says the window has the keyboard only after it
      // has closed (it closed before it was handed the keyboard): the keys
      // would go to no shown window, so they go on as after any close.
      QPointer<QWidget> closed(widget);
      QMetaObject::invokeMethod(this, [this, closed] { GiveBack(closed); }, Qt::QueuedConnection);
    } else {
      Remember(widget);
    }
  } else if (event->type() == QEvent::Show && TakesKeyboard(widget)) {
    // The window that has the keyboard as another opens, as the display
    // tells it: one the program has just asked to have it may not have heard
    // so yet, and it is where the keyboard goes back to.
    QWidget* held = nullptr;
    if (DisplayKeyboardWindow(held) && held && held != widget) Remember(held);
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

void KeyboardReturn::Remember(QWidget* window) {
  m_history.erase(std::remove_if(m_history.begin(), m_history.end(),
                                 [window](const QPointer<QWidget>& w) { return !w || w == window; }),
                  m_history.end());
  m_history.insert(m_history.begin(), QPointer<QWidget>(window));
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
  // The display has given the keys to a window of the program meanwhile
  // (the program asked for it, or a window manager did it).
  QWidget* held = nullptr;
  if (DisplayKeyboardWindow(held) && held && held != closed) return;
  QWidget* next = Successor(closed);
  m_handedTo = next;
  if (next) next->activateWindow();
}
