#pragma once
#include <string>
#include <vector>

#include "screens/preferences/HPreferencePage.h"

// The "Risk Profile" page: per account the starting cash, the largest share
// of it risked per position and the default stop loss, which the Performance
// screen's watch list and risk monitor use, with the cash risked per position
// ("RP") that follows. The values are columns of the account table, stored as
// the texts shown (the store drops their "$", "," and "%").
class HPropRiskProfilePage : public HPreferencePage {
 public:
  // The edits, by control id.
  enum Field { kStartCash = 1453, kMaxPercent = 1458, kRiskPerPosition = 1459, kStopLoss = 1863 };
  static constexpr double kMostStartingCash = 20000000.0;
  static const char* const kStopLossInvalid;
  static const char* const kStartCashInvalid;
  static const char* const kMaxPercentInvalid;

  explicit HPropRiskProfilePage(CClientPreferences& prefs);

  // Shows the account of the shared selection, else (no account, or one of
  // "All", "All Taxable", "All Non-Taxable") the first account by name.
  void Open();
  // The account list's entry (-1: none): typed values not applied are
  // discarded.
  void OnAccountChange(int index);
  // Typing into an edit (kStartCash, kMaxPercent, kStopLoss): the page is
  // marked modified.
  void OnEdited(Field field, const std::string& text);
  // Leaving an edit: its text is written again as money or percent; RP
  // follows the cash and the percent.
  void OnLeft(Field field);
  // Checks the stop loss, the cash and the percent in this order; the first
  // refused one is told and named by RefusedField. Then stores them and
  // reads the account again.
  bool OnApply() override;

  // Only in Starting Cash and Max %: whether a key (its Windows key code)
  // reaches the edit; with Ctrl or Alt only the editing keys (select all,
  // copy, cut, paste, undo, redo, word moves and deletes).
  static bool AllowsKey(int keyCode, bool ctrlOrAlt);
  static bool FiltersKeys(Field field) { return field == kStartCash || field == kMaxPercent; }
  // "$" and the number grouped with up to 6 decimals; the number with up to
  // 2 decimals and "%".
  static std::string Money(double value);
  static std::string Percent(double value);
  static bool IsValidCash(const std::string& text);
  static bool IsValidPercent(const std::string& text);

  // The accounts, sorted by name as the list shows them.
  const std::vector<std::string>& AccountNames() const { return m_names; }
  int Selected() const { return m_selected; }
  const std::string& Text(Field field) const;
  bool IsDirty() const { return m_dirty; }
  // The edit the last apply refused (0 none): the form focuses and selects it.
  int RefusedField() const { return m_refused; }

 private:
  struct Profile {
    std::string id, name, startCash, riskPerPos, stopLoss;
  };
  // Reads the accounts again and selects the first whose name starts with
  // the text (any case); none found: nothing selected, fields cleared.
  void ReloadAndSelect(const std::string& name);
  void Reload();
  void ShowAccount();
  void Clear();
  void ComputeRp();

  std::vector<Profile> m_profiles;
  std::vector<std::string> m_names;
  int m_selected = -1;
  bool m_dirty = false;
  int m_refused = 0;
  std::string m_cashText, m_percentText, m_rpText, m_stopText;
};
