/*
 * Ties three maintenance dialogs to their command ids and gives the edit dialogs a way back to the
 * frame. A command runs its registered function, which builds the dialog, runs it modally and
 * returns its end code in a DialogOutcome. The two EditDialogs functions go the other way and pass
 * a command from a dialog to the frame.
 */
#include "ui/shell/frame/PositionRepairMenu.h"

#include "screens/EditDialogs.h"
#include "screens/maintenance/CBaselineDiscoveryDlg.h"
#include "screens/maintenance/CConfirmCalcDlg.h"
#include "screens/maintenance/CInvalidTransDlg.h"
#include "ui/dialogs/maintenance/CBaselineDiscoveryForm.h"
#include "ui/dialogs/maintenance/CConfirmCalcForm.h"
#include "ui/dialogs/maintenance/CInvalidTransForm.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/DialogCommands.h"

namespace positionrepairmenu {

namespace {
constexpr int kCmdConfirmCalculations = 32879;
constexpr int kCmdReconcileBaseline = 32875;
constexpr int kCmdReconcileAccount = 32882;
}  // namespace

void InstallPositionRepairDialogs(CMainFrame& frame) {
  qmui::RegisterInvalidTransForm();
  qmui::RegisterConfirmCalcForm();
  qmui::RegisterBaselineDiscoveryForms();
  dialogcommands::RegisterDialog(kCmdReconcileAccount, [] {
    CBaselineDiscoveryDlg dialog;  // any account of the client
    dialogcommands::DialogOutcome outcome;
    // Only the result is set; the rest of the outcome keeps its defaults, here and in the two
    // dialogs below.
    outcome.result = dialog.DoModal();
    return outcome;
  });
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
  // Both functions below keep this bare pointer, so RemovePositionRepairDialogs must run before
  // the frame is destroyed.
  CMainFrame* window = &frame;
  EditDialogs().showTransactions = [window](int command) {
    // The command runs for the criteria the dialog has just set.
    window->ShowTransactionsViewForCriteria();
    // Routed second, so that the command finds the Transactions view already showing.
    window->RouteCommand(command);
  };
  EditDialogs().frameCommand = [window](int command) { window->RouteCommand(command); };
}

void RemovePositionRepairDialogs() {
  dialogcommands::RegisterDialog(kCmdReconcileBaseline, nullptr);
  dialogcommands::RegisterDialog(kCmdConfirmCalculations, nullptr);
  dialogcommands::RegisterDialog(kCmdReconcileAccount, nullptr);
  EditDialogs().showTransactions = nullptr;
  EditDialogs().frameCommand = nullptr;
}

}  // namespace positionrepairmenu
