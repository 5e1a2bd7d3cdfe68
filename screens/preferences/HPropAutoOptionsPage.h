#pragma once

#include "screens/preferences/HPreferencePage.h"

// The "Options" page: whether expired options are closed automatically (the
// import reads the choice) or by hand from the Tools menu.
class HPropAutoOptionsPage : public HPreferencePage {
 public:
  static const char* const kNote;

  explicit HPropAutoOptionsPage(CClientPreferences& prefs);

  // 1919 "Automatically Expire" and 1920 "Manually Exercise/Assign/Expire".
  void OnAutomatic();
  void OnManual();
  bool OnApply() override;

  bool Automatic() const { return m_automatic; }

 private:
  bool m_automatic;
};
