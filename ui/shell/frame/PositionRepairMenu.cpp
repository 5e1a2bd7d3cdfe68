#include "ui/shell/frame/PositionRepairMenu.h"

#include "screens/EditDialogs.h"
#include "screens/maintenance/CConfirmCalcDlg.h"
#include "screens/maintenance/CInvalidTransDlg.h"
#include "ui/dialogs/maintenance/CConfirmCalcForm.h"
#include "ui/dialogs/maintenance/CInvalidTransForm.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/DialogCommands.h"

namespace positionrepairmenu {

namespace {
constexpr int kCmdConfirmCalculations = 32879;
constexpr int kCmdReconcileBaseline = 32875;
constexpr int kCmdShowPositionHistory = 32863;
}  // namespace

void InstallPositionRepairDialogs(CMainFrame& frame) {
  qmui::RegisterInvalidTransForm();
  qmui::RegisterConfirmCalcForm();
  dialogcommands::RegisterDialog(kCmdReconcileBaseline, [] {
    CInvalidTransDlg dialog;  // every account
    dialogcommands::DialogOutcome outcome;
    outcome.result = dialog.DoModal();
    return outcome;
  });
  dialogcommands::RegisterDialog(kCmdConfirmCalculations, [] {
    CConfirmCalcDlg dialog;
    dialogcommands::DialogOutcome outcome;
    outcome.result = dialog.DoModal();
    return outcome;
  });
  CMainFrame* window = &frame;
  EditDialogs().showPositionHistory = [window] {
    window->ShowTransactionsView();
    window->RouteCommand(kCmdShowPositionHistory);
  };
}

void RemovePositionRepairDialogs() {
  dialogcommands::RegisterDialog(kCmdReconcileBaseline, nullptr);
  dialogcommands::RegisterDialog(kCmdConfirmCalculations, nullptr);
  EditDialogs().showPositionHistory = nullptr;
}

}  // namespace positionrepairmenu
