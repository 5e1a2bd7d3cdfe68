#pragma once
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

class QWindow;

// Keys the toolkit would drop while a job's progress window comes and goes.
// As the window shows, before the window system has given it the keyboard,
// keys still go to the window below, which the progress window, being modal,
// already blocks; as it closes, keys typed at it reach a window that no
// longer exists (the toolkit destroys a closed dialog's native window) or is
// hidden. The toolkit drops such keys before any part of the program sees
// them: at a typist's pace a date's digit, or the Tab after it, would be
// lost, and the keys after it land in the wrong field.
//
// Such keys are taken from the display's events as they come, with every key
// after them, and sent again, in the order they were typed, to the window
// that takes them: the progress window once it has the keyboard (it keeps
// them for the field they were typed into); with no progress window up, the
// window that has the keyboard, or, while none has it yet, the window the
// keys were typed at (else the one below the closed progress window), as the
// toolkit hands a key to its own window then. So a key is held only while a
// progress window is up without the keyboard, and no longer than that window
// shows: its closing sends on whatever is held. A key sent again that would
// be dropped on its return (the window it went to closed meanwhile, or a new
// progress window blocks it) is held again, before those typed after it.
// Nothing is held across the application's quit. A key for a window blocked
// by any other modal window (a message, a dialog) is left as it is. On an X
// display only; installed once on the application.
class JobWindowKeys : public QObject, public QAbstractNativeEventFilter {
 public:
  // Watches the display's events (once; later calls do nothing).
  static void Install();

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 protected:
  // A progress window shown or hidden: held keys may go on.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using KeyBytes = std::array<std::uint8_t, 32>;

  JobWindowKeys();
  // Whether the toolkit would drop a key the display sends to the window,
  // were it left as it is: a closed progress window's, or one the progress
  // window blocks before it has the keyboard.
  bool MustHold(std::uint32_t window) const;
  // The window held keys go to now; null while they wait (a progress window
  // is up without the keyboard).
  QWindow* Receiver() const;
  // Sends the held keys on when a window takes them and none sent before
  // are still on their way back; drops them when no window of the program
  // shows. Queued: the toolkit has then seen what the display told.
  void SendOnSoon();
  void SendOn();
  void DropHeld();

  // The keys held, as the display sent them, in the order typed; the first
  // m_heldAgain of them came back from being sent and were held again.
  std::deque<KeyBytes> m_held;
  std::size_t m_heldAgain = 0;
  // Keys sent again that have not come back yet. The display hands each back
  // at once; should one never come (its window destroyed by another program),
  // the guard lets the keys held after it go on rather than wait for ever.
  int m_onTheirWay = 0;
  static constexpr int kReturnGuardMs = 2000;
  QTimer m_returnGuard;
  // The window the last key held was typed at, and the last window other
  // than a progress window that had the keyboard: where held keys go while
  // no window has it.
  QPointer<QWindow> m_typedAt;
  QPointer<QWindow> m_hadKeyboard;
  // The native windows the progress windows showed in, the latest last.
  static constexpr std::size_t kJobWindowIdsKept = 8;
  std::deque<std::uint32_t> m_jobWindowIds;
  bool m_sendQueued = false;
  bool m_quitting = false;
};
