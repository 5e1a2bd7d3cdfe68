/*
 * Takes the window manager's close request out of the X11 event stream while a job runs.
 * nativeEventFilter picks out client messages and HandleClientMessage decides: false leaves the
 * event to Qt, true consumes it and has AskDuringJob put the question. After a Yes the frame is
 * closed through RunWhenNoJob.
 */
#include "ui/shell/frame/JobCloseGuard.h"

#include <memory>
#include <string>

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <xcb/xcb.h>

#include "core/Messages.h"
#include "platform/MessageBox.h"
#include "platform/ProgressJob.h"

namespace {

// Waits for the server's reply, which xcb allocates with malloc, hence std::free. Returns 0 when
// there is no reply.
std::uint32_t InternAtom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::string(name).size()), name);
  std::unique_ptr<xcb_intern_atom_reply_t, void (*)(void*)> reply(xcb_intern_atom_reply(connection, cookie, nullptr),
                                                                   std::free);
  return reply ? reply->atom : 0;
}

}  // namespace

JobCloseGuard::JobCloseGuard(QWidget* frame, std::uint32_t protocolsAtom, std::uint32_t deleteAtom)
    : m_frame(frame), m_protocols(protocolsAtom), m_delete(deleteAtom) {}

JobCloseGuard* JobCloseGuard::Install(QWidget* frame) {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return nullptr;
  xcb_connection_t* connection = x11->connection();
  const std::uint32_t protocols = InternAtom(connection, "WM_PROTOCOLS");
  const std::uint32_t close = InternAtom(connection, "WM_DELETE_WINDOW");
  if (!protocols || !close) return nullptr;
  auto* guard = new JobCloseGuard(frame, protocols, close);
  qApp->installNativeEventFilter(guard);
  return guard;
}

void JobCloseGuard::Uninstall(JobCloseGuard* guard) {
  if (!guard) return;
  if (qApp) qApp->removeNativeEventFilter(guard);
  delete guard;
}

bool JobCloseGuard::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || !message) return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  // The top bit marks an event sent by another client, as a close request is: 0xA1 masked gives
  // 0x21, the client message code.
  if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
  auto* client = static_cast<xcb_client_message_event_t*>(message);
  if (client->format != 32) return false;
  return HandleClientMessage(client->window, client->type, client->data.data32[0]);
}

bool JobCloseGuard::HandleClientMessage(std::uint32_t window, std::uint32_t type, std::uint32_t data0) {
  if (!m_frame || type != m_protocols || data0 != m_delete) return false;
  if (window != static_cast<std::uint32_t>(m_frame->winId())) return false;
  // With no job, or while m_closesAtOnce holds, Qt handles the request as usual.
  if (!platform::IsJobRunning() || (m_closesAtOnce && m_closesAtOnce())) return false;
  // Asked once the event's own handling is over; a second request while the
  // question is open, or once the answer was to close, changes nothing.
  if (!m_asking && !m_closing) {
    m_asking = true;
    QTimer::singleShot(0, m_frame, [this] { AskDuringJob(); });
  }
  return true;
}

void JobCloseGuard::AskDuringJob() {
  const bool cancelable = platform::IsRunningJobCancelable();
  // The second button, No, is the default, so pressing Enter leaves the job running.
  const int answer = ShowMessage(cancelable ? kStopQuestion : kWaitQuestion,
                                 platform::kMbYesNo | platform::kMbIconQuestion | platform::kMbDefButton2);
  // Cleared before the answer is looked at, so that after a No the next close request asks again.
  m_asking = false;
  if (answer != platform::kIdYes) return;
  m_closing = true;
  // The job may have ended while the question was open, so it is checked again before the cancel.
  if (cancelable && platform::IsJobRunning()) platform::RequestRunningJobCancel();
  // The window closes once no job runs any more (at once when the job ended
  // while the question was open).
  QPointer<QWidget> frame = m_frame;
  platform::RunWhenNoJob([frame] {
    if (frame) frame->close();
  });
}
