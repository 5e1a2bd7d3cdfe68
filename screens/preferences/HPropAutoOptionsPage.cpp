/*
 * Holds a pending automatic-or-manual choice that the two buttons change and that reaches the
 * preferences only in OnApply.
 */
#include "screens/preferences/HPropAutoOptionsPage.h"

#include "model/accounts/CClientPreferences.h"

namespace {
// The key the import reads.
constexpr int kPrefAutoExpireOptions = 41;
}  // namespace

const char* const HPropAutoOptionsPage::kNote =
    "This setting determines if Options are automatically Expired or Manually Exercised, Assigned or Expired.  "
    "Automatically Expire is faster and easier if you have many.  The Manual alternative allows control of more "
    "details.";

HPropAutoOptionsPage::HPropAutoOptionsPage(CClientPreferences& prefs)
    : HPreferencePage(prefs), m_automatic(prefs.GetBool(kPrefAutoExpireOptions)) {}

void HPropAutoOptionsPage::OnAutomatic() {
  m_automatic = true;
  SetModified();
}

void HPropAutoOptionsPage::OnManual() {
  m_automatic = false;
  SetModified();
}

bool HPropAutoOptionsPage::OnApply() {
  // An unchanged choice, such as Manual clicked and then Automatic again, succeeds without a save.
  // The comparison is with the stored value, not with the modified mark.
  if (m_automatic == Prefs().GetBool(kPrefAutoExpireOptions)) return true;
  return StoreAndSave({{kPrefAutoExpireOptions, PrefBoolText(m_automatic)}});
}
