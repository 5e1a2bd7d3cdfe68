#include "platform/TimeZone.h"

#include <atomic>
#include <ctime>

namespace platform {
namespace {
std::atomic<bool> g_overridden{false};
std::atomic<int> g_override{0};

long OffsetAt(int year, int month) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month;
  t.tm_mday = 15;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  std::time_t when = timegm(&t);
  std::tm local{};
  localtime_r(&when, &local);
  return local.tm_isdst > 0 ? 1L << 30 : local.tm_gmtoff;
}
}  // namespace

int StandardBiasMinutes() {
  if (g_overridden) return g_override;
  tzset();
  std::time_t now = std::time(nullptr);
  std::tm today{};
  gmtime_r(&now, &today);
  int year = today.tm_year + 1900;
  // Standard time is whichever of January and July is not daylight saving.
  long jan = OffsetAt(year, 0), jul = OffsetAt(year, 6);
  long standard = jan != (1L << 30) ? jan : jul;
  if (standard == (1L << 30)) standard = 0;
  return static_cast<int>(-standard / 60);
}

void SetStandardBiasOverride(int minutes) {
  g_override = minutes;
  g_overridden = true;
}

void ClearStandardBiasOverride() { g_overridden = false; }

}  // namespace platform
