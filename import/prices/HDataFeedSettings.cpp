#include "import/prices/HDataFeedSettings.h"

HDataFeedSettings* HDataFeedSettings::Instance() {
  // Made on first use (thread-safe) and kept until the process ends.
  static HDataFeedSettings* const settings = new HDataFeedSettings();
  return settings;
}

bool HDataFeedSettings::IsLinkStarted(int provider) const {
  return provider >= 0 && provider < kProviderCount && m_LinkStarted[provider] != 0;
}

void HDataFeedSettings::SetLinkStarted(int provider, bool started) {
  if (provider >= 0 && provider < kProviderCount) m_LinkStarted[provider] = started ? 1 : 0;
}
