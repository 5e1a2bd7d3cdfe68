#include "ui/shell/frame/CorporateActionsMenu.h"

#include <QAction>
#include <QMenu>

#include "model/accounts/HSession.h"
#include "screens/ChangeNotification.h"
#include "screens/edit/CCorporateActionsDlg.h"
#include "ui/shell/frame/CMainFrame.h"

namespace corpactionsmenu {

void AddCorporateActionsMenuItems(CMainFrame& frame, QMenu* edit) {
  QAction* action = edit->addAction(QObject::tr("Symbol(s) - &Corporate Actions"));
  action->setData(static_cast<int>(kCmdCorporateActions));
  QObject::connect(action, &QAction::triggered, &frame, [&frame] { frame.RouteCommand(kCmdCorporateActions); });
}

void RunCorporateActionsDialog() {
  bool modified = false;
  {
    CCorporateActionsDlg dialog;
    dialog.DoModal();
    modified = dialog.IsModified();
  }
  // Pending actions applied, changed symbols regrouped, every screen shown
  // afresh.
  if (modified) NotifyAllPages();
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
