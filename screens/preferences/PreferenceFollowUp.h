#pragma once
#include <string>

#include "screens/preferences/HPreferencePage.h"

class CClientPreferences;

// What the program had before the preferences sheet opened.
struct PreferenceSnapshot {
  int screensPrecision = 0;
  bool precisionType = false;
  int acquiredDatePref = 0;
  bool allowCorpEvents = false;
  // Taken from the client's preferences.
  static PreferenceSnapshot Take(const CClientPreferences& prefs);
};

// What the program does after the sheet: the window-side steps are the
// frame's, the data steps run the engine. Tests record the calls (and may
// pass them on to the real engine).
class IPreferenceFollowUp {
 public:
  virtual ~IPreferenceFollowUp() = default;
  // The Reports screen's acquired-date column, and the Research screen's
  // home pages (both always, when the screen exists).
  virtual void ApplyAcquiredDateColumn() = 0;
  virtual void NavigateResearchHome() = 0;
  // The engine: default CorpActionEngine::ApplyAll and
  // HGroupManager::ReloadAndRegroup (when installed), NotifyAllPages.
  virtual void ApplyAllCorporateActions();
  virtual void ReloadAndRegroup();
  virtual void NotifyAllPages();
  // The Reports screen rebuilds its reports; a list screen (127, 130, 129)
  // reads its column preferences again.
  virtual void UpdateReportPreferences() = 0;
  virtual void SyncFromCriteria(int viewId) = 0;
  // Last, after the refresh: the screens take the new preferences at once,
  // whichever is shown (the Reports screen's wash-sale and date states and
  // its status text, the status-bar panes). Nothing by default.
  virtual void ApplyToShownScreen() {}
};

// The sheet's changes carried into the program: reads the stored values,
// sets the lot matcher's method, wash-sale switch and interval and the
// program-wide precisions, trade-sequence and show-duplicates flags, and
// runs the first refresh that applies: a regroup when the matching changed,
// two page refreshes when the screen precision, rounding or acquired-date
// choice changed, the Reports screen's report tables when the report
// preferences changed, the three list screens when the columns were
// applied, else one page refresh; then the screens show the new states
// (ApplyToShownScreen). Returns true when it regrouped.
bool CarryPreferencesOver(const CClientPreferences& prefs, const PreferenceSnapshot& before,
                          const PreferenceSheetFlags& flags, IPreferenceFollowUp& followUp);
