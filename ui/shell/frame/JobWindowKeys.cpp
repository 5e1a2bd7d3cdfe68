#include "ui/shell/frame/JobWindowKeys.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstring>

#include <xcb/xcb.h>

#include "ui/controls/CProgressDialog.h"

namespace {
// The job's progress window that is the modal window now; null when the
// modal window (if any) is another.
CProgressDialog* ModalJobWindow() {
  QWindow* modal = QGuiApplication::modalWindow();
  if (!modal) return nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowHandle() == modal) return dynamic_cast<CProgressDialog*>(top);
  return nullptr;
}

xcb_connection_t* XConnection() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// The program's top-level window of the X window; null for another's.
QWindow* ProgramWindow(xcb_window_t id) {
  for (QWindow* window : QGuiApplication::topLevelWindows())
    if (window->handle() && static_cast<xcb_window_t>(window->winId()) == id) return window;
  return nullptr;
}
}  // namespace

void JobWindowKeys::Install() {
  static JobWindowKeys* installed = nullptr;
  if (installed || !qApp || !XConnection()) return;
  installed = new JobWindowKeys();
  qApp->installNativeEventFilter(installed);
}

bool JobWindowKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || !message) return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  const std::uint8_t type = event->response_type & ~0x80;
  const bool sent = (event->response_type & 0x80) != 0;
  switch (type) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
      // A key sent again comes back: it goes on, in its place.
      if (sent && m_onTheirWay > 0) {
        --m_onTheirWay;
        return false;
      }
      auto* key = static_cast<xcb_key_press_event_t*>(message);
      // Keys taken before go first when their window is ready; a key the
      // display sends to a shown window of the program, with no job's window
      // up, says that window has the keyboard.
      SendAgainWhenReady(key->event);
      // Keys typed after keys taken follow them, in order.
      bool take = !m_taken.empty() || m_onTheirWay > 0;
      if (!take) {
        QWindow* window = ProgramWindow(key->event);
        CProgressDialog* job = ModalJobWindow();
        QWindow* jobWindow = job ? job->windowHandle() : nullptr;
        // A key for a window the job's window blocks, before that window has
        // the keyboard; or for a window of the program that has closed (a
        // job's window gone before the window below has the keyboard back).
        // The toolkit would drop either.
        take = window && ((jobWindow && QGuiApplication::focusWindow() != jobWindow && window != jobWindow) ||
                          !window->isVisible());
      }
      if (!take) return false;
      const auto* bytes = static_cast<const std::uint8_t*>(message);
      m_taken.emplace_back(bytes, bytes + sizeof(xcb_key_press_event_t));
      SendAgainWhenReady(0);
      return true;
    }
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT:
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
      // Once the toolkit has seen who has the keyboard now.
      if (!m_taken.empty())
        QMetaObject::invokeMethod(qApp, [this] { SendAgainWhenReady(0); }, Qt::QueuedConnection);
      return false;
    default:
      return false;
  }
}

void JobWindowKeys::SendAgainWhenReady(unsigned int keysWindow) {
  if (m_taken.empty()) return;
  xcb_connection_t* display = XConnection();
  if (!display) {
    m_taken.clear();
    return;
  }
  // The job's window up without the keyboard, or no shown window with it:
  // the keys wait for it.
  CProgressDialog* job = ModalJobWindow();
  QWindow* jobWindow = job ? job->windowHandle() : nullptr;
  QWindow* focus = QGuiApplication::focusWindow();
  if ((!focus || !focus->isVisible()) && !jobWindow && keysWindow) {
    QWindow* typedAt = ProgramWindow(keysWindow);
    if (typedAt && typedAt->isVisible()) focus = typedAt;
  }
  if ((jobWindow && focus != jobWindow) || !focus || !focus->isVisible()) return;
  // To the window that has the keyboard now (the toolkit hands each key to
  // it whatever window the key names).
  const xcb_window_t to = static_cast<xcb_window_t>(focus->winId());
  while (!m_taken.empty()) {
    std::vector<std::uint8_t> bytes = std::move(m_taken.front());
    m_taken.pop_front();
    char sendable[32] = {};
    std::memcpy(sendable, bytes.data(), std::min(bytes.size(), sizeof sendable));
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(sendable);
    key->response_type &= ~0x80;
    key->event = to;
    key->child = XCB_NONE;
    xcb_send_event(display, 0, to, XCB_EVENT_MASK_NO_EVENT, sendable);
    ++m_onTheirWay;
  }
  xcb_flush(display);
}
