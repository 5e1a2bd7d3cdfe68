/*
 * Switches duplicate transactions between shown and hidden, using a finder that is reached through
 * one program-wide entry. Hiding is saved first and then checked with the finder; when nothing is
 * found the page goes back to Show and saves again.
 */
#include "screens/preferences/HPropDuplicatePage.h"

#include <set>

#include "core/EnumTypes.h"
#include "core/Messages.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSelectionManager.h"

const char* const HPropDuplicatePage::kNothingToHideMessage =
    "No duplicates were found, the Hide selection has been canceled because it does not apply";

// Returned by reference, so assigning to the result sets the finder for every page.
DuplicateFinderEntry& DuplicateFinder() {
  static DuplicateFinderEntry entry;
  return entry;
}

HPropDuplicatePage::HPropDuplicatePage(CClientPreferences& prefs)
    : HPreferencePage(prefs), m_show(prefs.GetBool(ClientPrefShowDupTrans)) {}

void HPropDuplicatePage::OnShow() {
  m_show = true;
  SetModified();
}

void HPropDuplicatePage::OnHide() {
  if (!HasFinder()) return;
  m_show = false;
  SetModified();
}

void HPropDuplicatePage::OnUpdate() {
  if (!HasFinder()) return;
  bool found = false;
  DuplicateFinder()(found);
}

bool HPropDuplicatePage::OnApply() {
  if (m_show == Prefs().GetBool(ClientPrefShowDupTrans)) return true;
  if (!StoreAndSave({{ClientPrefShowDupTrans, PrefBoolText(m_show)}})) return false;
  if (!m_show) {
    bool found = false;
    // A missing finder counts as result 2 and so takes the same way back to Show.
    const int result = HasFinder() ? DuplicateFinder()(found) : 2;
    if (result == 2 || !found) {
      // Nothing to hide: Show again, stored so.
      m_show = true;
      if (!StoreAndSave({{ClientPrefShowDupTrans, PrefBoolText(m_show)}})) return false;
      // Told only after Show is stored again; the apply still goes on and can return true.
      ShowMessage(kNothingToHideMessage, platform::kMbOk | platform::kMbIconWarning);
    }
  }
  // The views read the accounts with duplicates again.
  std::set<int> accounts;
  // Reached after a change in either direction, and also when Hide was canceled.
  AccountsTable table;
  if (table.GetAccountsWithDuplicates(accounts))
    for (int acctId : accounts) HSelectionManager::Instance()->MarkAccountChanged(acctId);
  return true;
}
