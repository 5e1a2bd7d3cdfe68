#pragma once
#include <string>
#include <utility>
#include <vector>

#include "screens/preferences/HPreferencePage.h"

// The "Date Preferences" page: whether reports show the wash-adjusted or the
// original acquisition dates, and whether the acquired and sold columns use
// the opening and closing or the buy and sell trades.
class HPropDatePage : public HPreferencePage {
 public:
  // The explanation shown above the two buttons.
  static const char* const kExplanation;

  explicit HPropDatePage(CClientPreferences& prefs);

  // Fills the acquired-date list and selects the stored choice's entry (the
  // first entry for a number that is no choice; the number is kept until the
  // user picks an entry).
  void Open();
  // 1221 "Wash Adjusted Dates On" and 1174 "Wash Adjusted Dates Off".
  void OnAdjustedDatesOn();
  void OnAdjustedDatesOff();
  // The entry of the list the user picked.
  void OnChoice(int index);
  bool OnApply() override;

  // True: the original dates (1174 checked).
  bool OriginalDates() const { return m_dateAcq; }
  int Choice() const { return m_choice; }
  // (display text, value) in value order.
  const std::vector<std::pair<std::string, int>>& Entries() const { return m_entries; }
  int SelectedEntry() const { return m_selected; }

 private:
  bool m_dateAcq;
  int m_choice;
  std::vector<std::pair<std::string, int>> m_entries;
  int m_selected = -1;
};
