#pragma once

// The process-wide state of the data-feed preference page: per data-feed
// provider type (0 to 4) whether the user started its link. Never stored;
// made on first use and kept until the process ends.
class HDataFeedSettings {
 public:
  static constexpr int kProviderCount = 5;

  static HDataFeedSettings* Instance();
  virtual ~HDataFeedSettings() = default;
  HDataFeedSettings(const HDataFeedSettings&) = delete;
  HDataFeedSettings& operator=(const HDataFeedSettings&) = delete;

  // False for a provider type outside 0 to 4.
  bool IsLinkStarted(int provider) const;
  // Changes nothing for a provider type outside 0 to 4.
  void SetLinkStarted(int provider, bool started);

  unsigned char m_LinkStarted[kProviderCount] = {0, 0, 0, 0, 0};

 private:
  HDataFeedSettings() = default;
};
