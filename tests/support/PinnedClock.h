#pragma once
// The one clock of a test, pinned: the core's date-time (HDateTime::Now, the
// report ranges) and the platform's COleDateTime::GetCurrentTime both give the
// pinned local time until the object goes.
namespace qmtest {

class PinnedClock {
 public:
  PinnedClock(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);
  ~PinnedClock();
  PinnedClock(const PinnedClock&) = delete;
  PinnedClock& operator=(const PinnedClock&) = delete;
};

}  // namespace qmtest
