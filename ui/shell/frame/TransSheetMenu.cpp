#include "ui/shell/frame/TransSheetMenu.h"

#include "model/accounts/HSession.h"
#include "performance/ChosenTransactionAdd.h"
#include "performance/PerfEditDialogs.h"
#include "screens/ChangeNotification.h"
#include "screens/edit/CAddTransPropDlg.h"
#include "ui/shell/frame/CMainFrame.h"

namespace transsheetmenu {

bool OnTransSheetCommand(CMainFrame&, int id) {
  if (id != CMainFrame::kCmdAddTransaction || !HSession::Instance()->HasClient()) return false;
  // The transaction type first, then the dialog of the chosen kind; every
  // screen then shows the data as stored.
  AddTransactionOfChosenType();
  NotifyAllPages();
  return true;
}

bool OnUpdateTransSheetCommand(int id, CommandState& state) {
  if (id != CMainFrame::kCmdAddTransaction) return false;
  state.enabled = HSession::Instance()->HasClient();
  return true;
}

void InstallTransactionSheet() {
  PerformanceEditDialogs().transactionSheet = [](const TransSheetRequest& request) {
    CAddTransPropDlg sheet;
    if (request.mode >= 0) sheet.SetMode(request.mode, request.key);
    sheet.securityType = request.securityType;
    sheet.action = request.action;
    if (request.hasRow) sheet.SetTransactionRow(&request.row);
    return sheet.DoModal();
  };
}

void RemoveTransactionSheet() { PerformanceEditDialogs().transactionSheet = nullptr; }

}  // namespace transsheetmenu
