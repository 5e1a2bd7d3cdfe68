/*
 * Keeps one process-wide lookup function behind a mutex and answers topic queries through a copy
 * of it.
 */
#include "screens/HelpPages.h"

#include <mutex>

namespace {
std::mutex& LookupMutex() {
  static std::mutex m;
  return m;
}
HelpUrlLookup& Lookup() {
  static HelpUrlLookup lookup;
  return lookup;
}
}  // namespace

void SetHelpUrlLookup(HelpUrlLookup lookup) {
  std::lock_guard<std::mutex> guard(LookupMutex());
  Lookup() = std::move(lookup);
}

bool GetHelpPageUrl(const std::string& topic, std::string* url) {
  HelpUrlLookup lookup;
  {
    // Only the copy is made under the lock, so a running lookup can call SetHelpUrlLookup without
    // deadlock.
    std::lock_guard<std::mutex> guard(LookupMutex());
    lookup = Lookup();
  }
  if (!lookup || !url) return false;
  std::string found;
  if (!lookup(topic, &found)) return false;
  *url = found;
  return true;
}
