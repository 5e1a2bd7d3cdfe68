/*
 * Pins two separate clocks to one local time, the first through its UTC value, and hands both a
 * zero when the object goes.
 */
#include "tests/support/PinnedClock.h"

#include "core/HDateTime.h"

namespace qmtest {

PinnedClock::PinnedClock(int year, int month, int day, int hour, int minute, int second) {
  HDateTime utc(year, month, day, hour, minute, second);
  utc.LocalToUtc();
  HDateTime::PinNowUtc(utc.GetValue());
  COleDateTime::PinCurrentTime(COleDateTime(year, month, day, hour, minute, second).m_dt);
}

PinnedClock::~PinnedClock() {
  HDateTime::PinNowUtc(0);
  COleDateTime::PinCurrentTime(0.0);
}

}  // namespace qmtest
