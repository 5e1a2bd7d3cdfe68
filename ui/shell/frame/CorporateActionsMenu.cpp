/*
 * Opens the corporate actions dialog for its menu command and follows it with a refresh only if it
 * reports a change.
 */
#include "ui/shell/frame/CorporateActionsMenu.h"

#include "model/accounts/HSession.h"
#include "screens/ChangeNotification.h"
#include "screens/edit/CCorporateActionsDlg.h"
#include "screens/edit/StoredChangeFollowUp.h"
#include "ui/shell/frame/CMainFrame.h"

namespace corpactionsmenu {

void RunCorporateActionsDialog() {
  bool modified = false;
  {
    // The inner block destroys the dialog before the refresh starts, so its modified flag is
    // copied out first. DoModal's result is not used: changes count even after Cancel.
    CCorporateActionsDlg dialog;
    dialog.DoModal();
    modified = dialog.IsModified();
  }
  // Pending actions applied, changed symbols regrouped, every screen shown
  // afresh.
  if (modified) FollowStoredRefresh("");
}

bool OnCorporateActionsCommand(CMainFrame&, int id) {
  if (id != kCmdCorporateActions || !HSession::Instance()->HasClient()) return false;
  RunCorporateActionsDialog();
  return true;
}

bool OnUpdateCorporateActionsCommand(int id, CommandState& state) {
  if (id != kCmdCorporateActions) return false;
  state.enabled = HSession::Instance()->HasClient();
  return true;
}

}  // namespace corpactionsmenu
