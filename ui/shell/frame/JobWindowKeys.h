#pragma once
#include <QAbstractNativeEventFilter>
#include <QByteArray>

#include <cstdint>
#include <deque>
#include <vector>

// Keys typed as a job's progress window shows, before the window system has
// given it the keyboard. The window system still sends them to the window
// below, which the progress window, being modal, already blocks, and the
// toolkit drops every key sent to a blocked window before any part of the
// program sees it: at a typist's pace a date's digit, or the Tab after it,
// would be lost, and the keys after it land in the wrong field. Such keys
// are taken from the display's events as they come, with every key after
// them, and sent again, in the order they were typed, once the progress
// window has the keyboard (or has closed without it): they then reach the
// progress window (or the window below), which keeps them for the field
// they were typed into. A key for a window blocked by any other modal window
// (a message, a dialog) is left as it is. On an X display only; installed
// once on the application.
class JobWindowKeys : public QAbstractNativeEventFilter {
 public:
  // Watches the display's events (once; later calls do nothing).
  static void Install();

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  // Sends the keys taken again, to the window that has the keyboard, when
  // that is the job's window or no job's window is up; keysWindow (an X
  // window, 0 for none) is the one the display sends keys to now, which has
  // the keyboard when the toolkit has yet to say which has.
  void SendAgainWhenReady(unsigned int keysWindow);

  // The keys taken, as the display sent them, in order.
  std::deque<std::vector<std::uint8_t>> m_taken;
  // Keys sent again that have not come back yet.
  int m_onTheirWay = 0;
};
