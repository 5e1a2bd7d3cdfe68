/*
 * Holds one process-wide lookup function behind a mutex and asks it for service addresses.
 */
#include "import/prices/ServiceUrls.h"

#include <mutex>
#include <utility>

namespace {
std::mutex g_lookupMutex;
ServiceUrlLookup g_lookup;
}  // namespace

void SetServiceUrlLookup(ServiceUrlLookup lookup) {
  std::lock_guard<std::mutex> guard(g_lookupMutex);
  g_lookup = std::move(lookup);
}

bool GetServiceUrl(const std::string& key, std::string* url) {
  ServiceUrlLookup lookup;
  {
    // Copying under the lock lets the lookup itself run outside it.
    std::lock_guard<std::mutex> guard(g_lookupMutex);
    lookup = g_lookup;
  }
  if (!lookup || !url) return false;
  std::string found;
  if (!lookup(key, &found)) return false;
  *url = found;
  return true;
}
