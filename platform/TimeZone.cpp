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

// The bias is read for every date the program converts, on several
// threads at once when rows are converted side by side: each thread keeps
// its own copy, worked out again only when the TZ setting changes, or at
// most once a second (the system's zone file may change while the program
// runs).
struct BiasCache {
  bool valid = false;
  bool hasTz = false;
  std::string tz;
  std::chrono::steady_clock::time_point checked;
  int bias = 0;
};
thread_local BiasCache t_cache;
// Working the bias out reads the zone through the C library, which is not
// to be done on two threads at once.
std::mutex g_computeLock;
}  // namespace

int StandardBiasMinutes() {
  if (g_overridden) return g_override;
  const char* env = std::getenv("TZ");
  BiasCache& cache = t_cache;
  const bool sameTz = cache.hasTz == (env != nullptr) && (!env || cache.tz == env);
  const auto now = std::chrono::steady_clock::now();
  if (!cache.valid || !sameTz || now - cache.checked >= std::chrono::seconds(1)) {
    {
      std::lock_guard<std::mutex> guard(g_computeLock);
      cache.bias = ComputeStandardBias();
    }
    cache.hasTz = env != nullptr;
    cache.tz = env ? env : "";
    cache.checked = now;
    cache.valid = true;
  }
  return cache.bias;
}

void SetStandardBiasOverride(int minutes) {
  g_override = minutes;
  g_overridden = true;
}

void ClearStandardBiasOverride() { g_overridden = false; }

}  // namespace platform
