#pragma once
#include <functional>

#include "screens/preferences/HPreferencePage.h"

// The duplicate-transaction finder as the preferences sheet runs it: its
// end code (platform::kIdOk, or kIdCancel, also when its account selection
// was cancelled) and whether its scan found duplicates. The shell fills it
// in where the finder exists; tests install a recording one. Empty: there is
// no finder, and the page offers neither Hide nor Update.
using DuplicateFinderEntry = std::function<int(bool& found)>;
DuplicateFinderEntry& DuplicateFinder();

// The "Duplicates" page: whether transactions marked as duplicates are shown
// or hidden and left out of the views and reports.
class HPropDuplicatePage : public HPreferencePage {
 public:
  // Shown when Hide was chosen and the finder found nothing or was cancelled.
  static const char* const kNothingToHideMessage;

  explicit HPropDuplicatePage(CClientPreferences& prefs);

  // 1374 "Show Duplicates" and 1375 "Hide Duplicates".
  void OnShow();
  void OnHide();
  // "Update" 1546: runs the finder; nothing else.
  void OnUpdate();
  bool OnApply() override;

  bool ShowDuplicates() const { return m_show; }
  // Hide and Update need the finder.
  static bool HasFinder() { return static_cast<bool>(DuplicateFinder()); }

 private:
  bool m_show;
};
