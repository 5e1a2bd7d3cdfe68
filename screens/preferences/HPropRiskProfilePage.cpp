/*
 * Edits three risk settings of one account as text and derives a fourth value from two of them.
 * Reload reads and sorts the profiles and drops the selection; ShowAccount then formats the
 * selected profile into the field texts. OnEdited keeps typed text as it is, and OnLeft rewrites
 * it as money or percent and recomputes the derived cash. OnApply checks the texts, stores them
 * and reads the account back, so the fields end up showing what the table holds. m_dirty tells
 * whether typed values are waiting to be stored.
 */
#include "screens/preferences/HPropRiskProfilePage.h"

#include <algorithm>

#include "core/AppState.h"
#include "core/FileUtil.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/AccountsTable.h"
#include "platform/MessageBox.h"

// Each names what the field takes.
const char* const HPropRiskProfilePage::kStopLossInvalid =
    "The Default Stop Loss is not valid. Enter a percentage from 0 to 100.";
const char* const HPropRiskProfilePage::kStartCashInvalid =
    "The Starting Cash is not valid. Enter an amount from 0 to 20,000,000.";
const char* const HPropRiskProfilePage::kMaxPercentInvalid =
    "The Max % per Pos is not valid. Enter a percentage from 0 to 100.";

HPropRiskProfilePage::HPropRiskProfilePage(CClientPreferences& prefs) : HPreferencePage(prefs) {}

std::string HPropRiskProfilePage::Money(double value) { return "$" + FormatNumber(value, true, 6, true); }

std::string HPropRiskProfilePage::Percent(double value) { return FormatNumber(value, true, 2, true) + "%"; }

// The syntax check works on a copy, so the range is tested on the text as it was passed in. Both
// ends are accepted, 0 as well as 20,000,000; an empty text is not.
bool HPropRiskProfilePage::IsValidCash(const std::string& text) {
  std::string checked = text;
  if (text.empty() || !IsValidAmountText(checked, false)) return false;
  const double value = StrToDouble(text);
  return value >= 0.0 && value <= kMostStartingCash;
}

bool HPropRiskProfilePage::IsValidPercent(const std::string& text) {
  std::string checked = text;
  if (text.empty() || !IsValidPercentText(checked)) return false;
  const double value = StrToDouble(text);
  return value >= 0.0 && value <= 100.0;
}

bool HPropRiskProfilePage::AllowsKey(int keyCode, bool ctrlOrAlt) {
  if (ctrlOrAlt) {
    // The editing keys of every field: select all, copy, cut, paste, undo,
    // redo, and the word moves and deletes. A pasted text meets the check
    // when the field is left or applied.
    switch (keyCode) {
      case 'A': case 'C': case 'V': case 'X': case 'Y': case 'Z':
      case 8: case 35: case 36: case 37: case 39: case 46:
        return true;
      default:
        return false;
    }
  }
  switch (keyCode) {
    case 8:    // backspace
    case 9:    // tab
    case 13:   // enter
    case 27:   // escape
    case 35:   // end
    case 36:   // home
    case 37:   // left
    case 39:   // right
    case 46:   // delete
    case 110:  // keypad decimal point
    case 190:  // period
      return true;
    default:
      // 48 to 57 are the digits of the main row and 96 to 105 those of the keypad. The minus and
      // comma keys are not let through. Shift is not part of the test, so shifted digit keys pass
      // too.
      return (keyCode >= 48 && keyCode <= 57) || (keyCode >= 96 && keyCode <= 105);
  }
}

const std::string& HPropRiskProfilePage::Text(Field field) const {
  switch (field) {
    case kStartCash:
      return m_cashText;
    case kMaxPercent:
      return m_percentText;
    case kRiskPerPosition:
      return m_rpText;
    default:
      return m_stopText;
  }
}

void HPropRiskProfilePage::Open() {
  const std::string name = GetQuillmarkApp()->GetCriteria().m_AccountName;
  if (!name.empty() && !AccountsTable::IsReservedAccountName(name)) {
    // When no account matches the name, nothing is selected and the fields are cleared; the first
    // account is not used instead.
    ReloadAndSelect(name);
    return;
  }
  Reload();
  m_selected = m_profiles.empty() ? -1 : 0;
  if (m_selected >= 0)
    ShowAccount();
  else
    Clear();
}

void HPropRiskProfilePage::Reload() {
  // Typed values that were not applied are dropped together with the old list.
  m_dirty = false;
  m_profiles.clear();
  m_names.clear();
  m_selected = -1;
  DBQueryResult rows;
  AccountsTable accounts;
  if (accounts.GetRiskProfiles(rows))
    for (const HRow& row : rows)
      if (row.size() >= 5) m_profiles.push_back({row[0], row[1], row[2], row[3], row[4]});
  // The list sorts its entries by name, in any letter case.
  std::stable_sort(m_profiles.begin(), m_profiles.end(),
                   [](const Profile& a, const Profile& b) { return ToLower(a.name) < ToLower(b.name); });
  for (const Profile& p : m_profiles) m_names.push_back(p.name);
}

// The name must not refer into m_profiles or m_names, because Reload clears both before the name
// is used.
void HPropRiskProfilePage::ReloadAndSelect(const std::string& name) {
  Reload();
  const std::string wanted = ToLower(name);
  // Only the start has to match, but the sort puts a name ahead of longer names that begin with
  // it. For "Roth", the entry "Roth" comes before "Roth 2", so the full match is met first.
  for (size_t i = 0; i < m_names.size(); ++i)
    if (ToLower(m_names[i]).compare(0, wanted.size(), wanted) == 0) {
      m_selected = static_cast<int>(i);
      ShowAccount();
      return;
    }
  Clear();
}

void HPropRiskProfilePage::ShowAccount() {
  if (m_selected < 0 || m_selected >= static_cast<int>(m_profiles.size())) return;
  const Profile& p = m_profiles[static_cast<size_t>(m_selected)];
  m_cashText = Money(StrToDouble(p.startCash));
  m_percentText = Percent(StrToDouble(p.riskPerPos));
  m_stopText = Percent(StrToDouble(p.stopLoss));
  // Runs last because it reads the cash and percent texts set above.
  ComputeRp();
}

void HPropRiskProfilePage::Clear() {
  m_cashText.clear();
  m_percentText.clear();
  m_rpText.clear();
  m_stopText.clear();
}

// Works from the shown texts, not the stored profile, so it follows edits and their rounding. Cash
// of 50,000 and 2 percent give 2 * 50000 * 0.01 = 1000. If either text is invalid, the result is
// 0.
void HPropRiskProfilePage::ComputeRp() {
  double rp = 0.0;
  if (IsValidCash(m_cashText) && IsValidPercent(m_percentText))
    rp = StrToDouble(m_percentText) * StrToDouble(m_cashText) * 0.01;
  m_rpText = Money(rp);
}

void HPropRiskProfilePage::OnAccountChange(int index) {
  if (index < 0 || index >= static_cast<int>(m_profiles.size())) {
    m_selected = -1;
    Clear();
    return;
  }
  m_selected = index;
  m_dirty = false;
  ShowAccount();
}

void HPropRiskProfilePage::OnEdited(Field field, const std::string& text) {
  switch (field) {
    case kStartCash:
      m_cashText = text;
      break;
    case kMaxPercent:
      m_percentText = text;
      break;
    case kStopLoss:
      m_stopText = text;
      break;
    // The risk per position is computed, so an edit to it is ignored and marks nothing.
    default:
      return;
  }
  m_dirty = true;
  SetModified();
}

// The range is not checked here: 150 in the percent field is only reformatted, RP becomes 0, and
// OnApply refuses it later. Each text is rewritten before ComputeRp runs, so RP is based on the
// rounded value the user sees.
void HPropRiskProfilePage::OnLeft(Field field) {
  switch (field) {
    case kStartCash:
      m_cashText = Money(StrToDouble(m_cashText));
      ComputeRp();
      break;
    case kMaxPercent:
      m_percentText = Percent(StrToDouble(m_percentText));
      ComputeRp();
      break;
    case kStopLoss:
      m_stopText = Percent(StrToDouble(m_stopText));
      break;
    default:
      break;
  }
}

bool HPropRiskProfilePage::OnApply() {
  // Cleared at every attempt, so RefusedField does not go on naming a field from an earlier apply.
  m_refused = 0;
  if (!m_dirty || m_selected < 0 || m_selected >= static_cast<int>(m_profiles.size())) return true;
  const struct {
    Field field;
    bool valid;
    const char* message;
  } checks[] = {{kStopLoss, IsValidPercent(m_stopText), kStopLossInvalid},
                {kStartCash, IsValidCash(m_cashText), kStartCashInvalid},
                {kMaxPercent, IsValidPercent(m_percentText), kMaxPercentInvalid}};
  for (const auto& check : checks) {
    if (check.valid) continue;
    m_refused = check.field;
    ShowMessage(check.message, platform::kMbOk | platform::kMbIconWarning);
    return false;
  }
  // This has to be a copy: ReloadAndSelect below clears m_profiles and still needs the name
  // afterwards.
  const Profile p = m_profiles[static_cast<size_t>(m_selected)];
  AccountRow row;
  row.Set(AcctColId, p.id);
  row.Set(AcctColStartCash, m_cashText);
  row.Set(AcctColRiskPerPos, m_percentText);
  // The stop loss is kept in the start margin column of the account table.
  row.Set(AcctColStartMargin, m_stopText);
  AccountsTable accounts;
  // On failure m_dirty stays true and the texts stay in place, so the next apply tries again.
  if (!accounts.SetRiskProfile(row)) {
    ShowMessage(kSaveFailedMessage, platform::kMbOk | platform::kMbIconError);
    return false;
  }
  m_dirty = false;
  SetModified(false);
  ReloadAndSelect(p.name);
  return true;
}
