#pragma once
#include <cstdint>
#include <functional>

#include <QAbstractNativeEventFilter>
#include <QPointer>

class QWidget;

// Closing the main window while a job runs. The window manager's close
// request for a window under a modal dialog never reaches the window, so a
// trader who closes the program during a long import saw nothing happen.
// The guard sees the request first: while a job runs it asks whether to stop
// the job (when the job can roll back) or to close once the job has finished,
// and closes the window after the job has ended.
class JobCloseGuard : public QAbstractNativeEventFilter {
 public:
  static constexpr const char* kStopQuestion =
      "Quillmark is still working on a job. Stop it, undo what it has done so far and close Quillmark?";
  static constexpr const char* kWaitQuestion =
      "Quillmark is still working on a job that cannot be stopped safely. Close Quillmark as soon as it has "
      "finished?";

  // The atoms of the window manager's close request on this display; on a
  // display without them (not X11) the guard sees no request.
  JobCloseGuard(QWidget* frame, std::uint32_t protocolsAtom, std::uint32_t deleteAtom);
  // The guard for the application's X11 display, installed into it; null on
  // another platform.
  static JobCloseGuard* Install(QWidget* frame);
  static void Uninstall(JobCloseGuard* guard);

  // While `when` holds, the close request reaches the window as it does when
  // no job runs, although one runs: the data still load beside the shown
  // window (no modal window is open), and the exit waits for the load and
  // runs nothing of the start after it.
  void SetClosesAtOnce(std::function<bool()> when) { m_closesAtOnce = std::move(when); }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
  // A client message for a window: true when it is the frame's close
  // request during a job, which the guard then answers (after the call).
  bool HandleClientMessage(std::uint32_t window, std::uint32_t type, std::uint32_t data0);

 private:
  void AskDuringJob();

  QPointer<QWidget> m_frame;
  std::uint32_t m_protocols;
  std::uint32_t m_delete;
  std::function<bool()> m_closesAtOnce;
  bool m_asking = false;
  bool m_closing = false;
};
