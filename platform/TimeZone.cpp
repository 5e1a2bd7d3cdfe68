#include "platform/TimeZone.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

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

int ComputeStandardBias() {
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

// The bias is read for every date the program converts: it is worked out
// again only when the TZ setting changes, or at most once a second (the
// system's zone file may change while the program runs).
struct BiasCache {
  std::mutex mutex;
  bool valid = false;
  std::string tz;
  std::chrono::steady_clock::time_point checked;
  int bias = 0;
};
BiasCache g_cache;
}  // namespace

int StandardBiasMinutes() {
  if (g_overridden) return g_override;
  const char* env = std::getenv("TZ");
  std::string tz = env ? std::string("=") + env : std::string();
  auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> guard(g_cache.mutex);
  if (!g_cache.valid || g_cache.tz != tz || now - g_cache.checked >= std::chrono::seconds(1)) {
    g_cache.bias = ComputeStandardBias();
    g_cache.tz = tz;
    g_cache.checked = now;
    g_cache.valid = true;
  }
  return g_cache.bias;
}

void SetStandardBiasOverride(int minutes) {
  g_override = minutes;
  g_overridden = true;
}

void ClearStandardBiasOverride() { g_overridden = false; }

}  // namespace platform
