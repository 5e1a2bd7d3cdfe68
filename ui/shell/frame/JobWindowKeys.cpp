#include "ui/shell/frame/JobWindowKeys.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstring>

#include <xcb/xcb.h>

#include "ui/controls/CProgressDialog.h"

namespace {
xcb_connection_t* XConnection() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// The progress window whose window the toolkit's window is; null for another.
CProgressDialog* JobWindowOf(const QWindow* window) {
  if (!window) return nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowHandle() == window) return dynamic_cast<CProgressDialog*>(top);
  return nullptr;
}

// The job's progress window that is the modal window now; null when the
// modal window (if any) is another.
QWindow* ModalJobWindow() {
  QWindow* modal = QGuiApplication::modalWindow();
  return JobWindowOf(modal) ? modal : nullptr;
}

// The program's top-level window of the X window; null for another's and for
// one whose native window is gone.
QWindow* ProgramWindow(xcb_window_t id) {
  for (QWindow* window : QGuiApplication::topLevelWindows())
    if (window->handle() && static_cast<xcb_window_t>(window->winId()) == id) return window;
  return nullptr;
}
}  // namespace

JobWindowKeys::JobWindowKeys() {
  m_returnGuard.setSingleShot(true);
  m_returnGuard.setInterval(kReturnGuardMs);
  connect(&m_returnGuard, &QTimer::timeout, this, [this] {
    m_onTheirWay = 0;
    m_heldAgain = 0;
    SendOn();
  });
  // Whichever window gets the keyboard, the keys held may go to it.
  connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
    if (focus && focus->isVisible() && !JobWindowOf(focus)) m_hadKeyboard = focus;
    SendOnSoon();
  });
  // Nothing typed before the quit is sent to what is closing.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
    m_quitting = true;
    DropHeld();
  });
}

void JobWindowKeys::Install() {
  static JobWindowKeys* installed = nullptr;
  if (installed || !qApp || !XConnection()) return;
  installed = new JobWindowKeys();
  qApp->installNativeEventFilter(installed);
  qApp->installEventFilter(installed);
}

bool JobWindowKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
  auto* dialog = dynamic_cast<CProgressDialog*>(watched);
  if (!dialog) return false;
  // Its native window, which keys typed at it name after it has closed.
  if (event->type() == QEvent::Show && dialog->windowHandle() && dialog->windowHandle()->handle()) {
    const auto id = static_cast<std::uint32_t>(dialog->windowHandle()->winId());
    if (std::find(m_jobWindowIds.begin(), m_jobWindowIds.end(), id) == m_jobWindowIds.end()) {
      m_jobWindowIds.push_back(id);
      if (m_jobWindowIds.size() > kJobWindowIdsKept) m_jobWindowIds.pop_front();
    }
  }
  SendOnSoon();
  return false;
}

bool JobWindowKeys::MustHold(std::uint32_t id) const {
  QWindow* window = ProgramWindow(id);
  // A progress window that has closed: the toolkit destroys its native
  // window, or has it hidden, and drops the keys that still reach it.
  if (!window) return std::find(m_jobWindowIds.begin(), m_jobWindowIds.end(), id) != m_jobWindowIds.end();
  if (!window->isVisible()) return JobWindowOf(window) != nullptr;
  // A window the progress window blocks, before that has the keyboard.
  QWindow* job = ModalJobWindow();
  return job && window != job && QGuiApplication::focusWindow() != job;
}

QWindow* JobWindowKeys::Receiver() const {
  QWindow* focus = QGuiApplication::focusWindow();
  if (QWindow* job = ModalJobWindow()) return focus == job && job->isVisible() ? job : nullptr;
  if (focus && focus->isVisible() && focus->handle()) return focus;
  // Nobody has the keyboard (the progress window has closed and no other
  // window has it yet): the toolkit hands a key to the window it was typed
  // at, so the keys go there; else to the window below the progress window.
  for (QWindow* window : {m_typedAt.data(), m_hadKeyboard.data(), QGuiApplication::modalWindow()})
    if (window && window->isVisible() && window->handle() && !JobWindowOf(window)) return window;
  return nullptr;
}

void JobWindowKeys::SendOnSoon() {
  if (m_held.empty() || m_sendQueued) return;
  m_sendQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_sendQueued = false;
        SendOn();
      },
      Qt::QueuedConnection);
}

void JobWindowKeys::SendOn() {
  // Keys sent before come back first: one of them may have to be held again,
  // before these.
  if (m_held.empty() || m_onTheirWay > 0) return;
  xcb_connection_t* display = XConnection();
  QWindow* receiver = display ? Receiver() : nullptr;
  if (!receiver) {
    // A progress window without the keyboard: they wait for it to have it
    // or to close. No window of the program shows: nothing takes them.
    if (!display || !ModalJobWindow()) DropHeld();
    return;
  }
  // To the window that takes them now; the toolkit hands each to the window
  // that has the keyboard whatever window the key names, else to that one.
  const xcb_window_t to = static_cast<xcb_window_t>(receiver->winId());
  while (!m_held.empty()) {
    KeyBytes bytes = m_held.front();
    m_held.pop_front();
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(bytes.data());
    key->response_type &= ~0x80;
    key->event = to;
    key->child = XCB_NONE;
    xcb_send_event(display, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(bytes.data()));
    ++m_onTheirWay;
  }
  m_heldAgain = 0;
  xcb_flush(display);
  m_returnGuard.start();
}

void JobWindowKeys::DropHeld() {
  m_held.clear();
  m_heldAgain = 0;
}

bool JobWindowKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || !message) return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  const std::uint8_t type = event->response_type & ~0x80;
  if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
  if (m_quitting) return false;
  auto* key = static_cast<xcb_key_press_event_t*>(message);
  KeyBytes bytes{};
  std::memcpy(bytes.data(), message, std::min(sizeof(xcb_key_press_event_t), bytes.size()));
  if ((event->response_type & 0x80) != 0 && m_onTheirWay > 0) {
    // A key sent again has come back. It goes on, unless the window it went
    // to can no longer take it, or a key sent with it had to be held again:
    // then it is held again, after those, before the keys typed after it.
    --m_onTheirWay;
    const bool hold = m_heldAgain > 0 || MustHold(key->event);
    if (hold) m_held.insert(m_held.begin() + static_cast<std::ptrdiff_t>(m_heldAgain++), bytes);
    if (m_onTheirWay == 0) {
      m_returnGuard.stop();
      SendOnSoon();
    }
    return hold;
  }
  // Keys typed after keys held, or sent again and on their way back, follow
  // them.
  if (m_held.empty() && m_onTheirWay == 0 && !MustHold(key->event)) return false;
  if (QWindow* typedAt = ProgramWindow(key->event); typedAt && !JobWindowOf(typedAt)) m_typedAt = typedAt;
  m_held.push_back(bytes);
  SendOnSoon();
  return true;
}
