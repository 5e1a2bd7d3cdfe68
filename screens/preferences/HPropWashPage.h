#pragma once
#include <string>

#include "screens/preferences/HPreferencePage.h"

// The "Wash Sales" page: whether the wash-sale adjustment is applied. The
// page also keeps, hidden from the user, the switch that lets stocks and
// options wash-adjust each other and the interval between two fills; their
// controls follow the page's values but cannot be reached.
class HPropWashPage : public HPreferencePage {
 public:
  explicit HPropWashPage(CClientPreferences& prefs);

  // "On" (1137) and "Off" (1136); choosing the value that is stored marks
  // nothing.
  void OnWashOn();
  void OnWashOff();
  bool OnApply() override;

  bool WashOn() const { return m_wash; }
  bool OptionsOn() const { return m_options; }
  // As stored; the hidden picker shows its time (00:00:00 when it does not read).
  const std::string& IntervalText() const { return m_interval; }
  // The hidden controls (the picker and the options pair) are enabled while
  // the adjustment is on.
  bool HiddenControlsEnabled() const { return m_wash; }

 private:
  bool m_wash;
  std::string m_interval;
  bool m_options;
};
