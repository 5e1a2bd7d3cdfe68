#include "ui/shell/frame/TransSheetMenu.h"

#include "model/accounts/HSession.h"
#include "performance/ChosenTransactionAdd.h"
#include "screens/EditDialogs.h"
#include "screens/ChangeNotification.h"
#include "screens/edit/CAddTransPropDlg.h"
#include "screens/transactions/TransEditing.h"
#include "screens/edit/StoredChangeFollowUp.h"
#include "ui/shell/frame/CMainFrame.h"

namespace transsheetmenu {

bool OnTransSheetCommand(CMainFrame& frame, int id) {
  if (id != CMainFrame::kCmdAddTransaction || !HSession::Instance()->HasClient()) return false;
  // The Transactions screen adds, whichever screen is shown (it is not
  // switched to); then every screen shows what was stored.
  if (frame.HasScreen(CMainFrame::kTransactions)) {
    // The view is made when first shown; its rules run without it.
    if (auto* view = dynamic_cast<ICommandTarget*>(frame.GetView(CMainFrame::kTransactions))) {
      view->OnCommand(id);
    } else {
      HTransEditor editor;
      editor.Add();
    }
    FollowStoredRefresh("");
    return true;
  }
  // Without that screen: the type chosen, then the dialog of its kind.
  AddTransactionOfChosenType();
  FollowStoredRefresh("");
  return true;
}

bool OnUpdateTransSheetCommand(CMainFrame& frame, int id, CommandState& state) {
  if (id != CMainFrame::kCmdAddTransaction) return false;
  const EditDialogSet& dialogs = EditDialogs();
  state.enabled = HSession::Instance()->HasClient() &&
                  (!frame.HasScreen(CMainFrame::kTransactions) || dialogs.chooseTransactionType ||
                   dialogs.transactionSheet);
  return true;
}

void InstallTransactionSheet() {
  EditDialogs().transactionSheet = [](const TransSheetRequest& request) {
    CAddTransPropDlg sheet;
    if (request.mode >= 0) sheet.SetMode(request.mode, request.key);
    sheet.securityType = request.securityType;
    sheet.action = request.action;
    if (request.hasRow) sheet.SetTransactionRow(&request.row);
    return sheet.DoModal();
  };
}

void RemoveTransactionSheet() { EditDialogs().transactionSheet = nullptr; }

}  // namespace transsheetmenu
