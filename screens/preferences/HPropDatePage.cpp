/*
 * Edits two date preferences, a switch and a choice from a list. The constructor reads both, Open
 * fills the list and finds the row of the choice, the handlers change the pending values, and
 * OnApply saves the two together.
 */
#include "screens/preferences/HPropDatePage.h"

#include "core/EnumTypes.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/CClientPreferences.h"

const char* const HPropDatePage::kExplanation =
    "This setting determines if the Gain/Loss reports display their original dates or dates adjusted to reflect "
    "actions like Wash Sale. In a wash sale the wash causing opening position takes on the holding period of the "
    "position it washed. This means its date will change.";

HPropDatePage::HPropDatePage(CClientPreferences& prefs)
    : HPreferencePage(prefs),
      m_dateAcq(prefs.GetBool(ClientPrefDateAcquire)),
      m_choice(prefs.GetInt(ClientPrefAcquiredDatePref)) {}

void HPropDatePage::Open() {
  // Cleared first so that a second Open does not list the choices twice.
  m_entries.clear();
  const HEnum* choices = HEnum::GetEnum("DateAcquiredPref");
  if (choices)
    for (const auto& [value, text] : *choices) m_entries.emplace_back(text, value);
  // The first entry that begins with the stored choice's text: a number that
  // is no choice has no text, and so the first entry.
  const std::string stored = choices ? choices->GetFriendlyString(m_choice) : std::string();
  m_selected = -1;
  // Searching with rfind from position 0 can match only at the start, which makes this a prefix
  // test. With no entries m_selected stays -1.
  for (std::size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i].first.rfind(stored, 0) == 0) {
      m_selected = static_cast<int>(i);
      break;
    }
}

void HPropDatePage::OnAdjustedDatesOn() {
  // The switch is stored inverted: true means original dates, so turning adjusted dates on stores
  // false.
  m_dateAcq = false;
  if (Prefs().GetBool(ClientPrefDateAcquire) != m_dateAcq) SetModified();
}

void HPropDatePage::OnAdjustedDatesOff() {
  m_dateAcq = true;
  if (Prefs().GetBool(ClientPrefDateAcquire) != m_dateAcq) SetModified();
}

void HPropDatePage::OnChoice(int index) {
  if (index < 0 || index >= static_cast<int>(m_entries.size())) return;
  m_selected = index;
  const int previous = m_choice;
  m_choice = m_entries[index].second;
  // Compared with the previous pick, not the stored value, so picking the same row twice marks
  // nothing.
  if (m_choice != previous) SetModified();
}

bool HPropDatePage::OnApply() {
  return StoreAndSave(
      {{ClientPrefDateAcquire, PrefBoolText(m_dateAcq)}, {ClientPrefAcquiredDatePref, std::to_string(m_choice)}});
}
