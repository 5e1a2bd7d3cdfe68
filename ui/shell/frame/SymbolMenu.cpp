/*
 * Opens the security dialog CAddSecurityDlg from an Edit menu item and from two entries of
 * PerformanceEditDialogs(). The menu item only routes its id to the frame; OnSymbolCommand runs
 * the dialog and then refreshes the screens. The two entries make a new dialog for each call and
 * stay set until RemoveSecurityDialogs clears them.
 */
#include "ui/shell/frame/SymbolMenu.h"

#include <QAction>
#include <QMenu>

#include "model/accounts/HSession.h"
#include "performance/PerfEditDialogs.h"
#include "screens/ChangeNotification.h"
#include "screens/edit/CAddSecurityDlg.h"
#include "screens/edit/StoredChangeFollowUp.h"
#include "ui/shell/frame/CMainFrame.h"

namespace symbolmenu {

void AddSymbolMenuItems(CMainFrame& frame, QMenu* edit) {
  QAction* action = edit->addAction(QObject::tr("&Symbol(s) - Add/Modify"));
  action->setData(static_cast<int>(kCmdSymbolAddModify));
  // The frame is the connection's context, so the captured reference is not used after the frame
  // is destroyed.
  QObject::connect(action, &QAction::triggered, &frame, [&frame] { frame.RouteCommand(kCmdSymbolAddModify); });
}

bool OnSymbolCommand(CMainFrame&, int id) {
  if (id != kCmdSymbolAddModify || !HSession::Instance()->HasClient()) return false;
  {
    // The inner block destroys the dialog before the refresh starts.
    CAddSecurityDlg dialog;
    dialog.DoModal();
  }
  // Whatever happened in the dialog, every screen shows the symbols as stored.
  FollowStoredRefresh("");
  return true;
}

bool OnUpdateSymbolCommand(int id, CommandState& state) {
  if (id != kCmdSymbolAddModify) return false;
  state.enabled = HSession::Instance()->HasClient();
  return true;
}

void InstallSecurityDialogs() {
  PerfEditDialogs& dialogs = PerformanceEditDialogs();
  dialogs.defineSecurity = [](const std::string& symbol, int securityType) {
    CAddSecurityDlg dialog;
    return dialog.DoModalForSymbol(symbol, securityType);
  };
  dialogs.modifySecurity = [](const std::string& symbol) {
    CAddSecurityDlg dialog;
    return dialog.DoModalModifySymbol(symbol);
  };
}

void RemoveSecurityDialogs() {
  PerfEditDialogs& dialogs = PerformanceEditDialogs();
  dialogs.defineSecurity = nullptr;
  dialogs.modifySecurity = nullptr;
}

}  // namespace symbolmenu
