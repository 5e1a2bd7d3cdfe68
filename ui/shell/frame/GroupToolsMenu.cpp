/*
 * Ties four menu commands to functions that build a dialog on the stack, run it modally and hand
 * its result back as a DialogOutcome. A new dialog is built on each call, so no state stays in it
 * between two uses.
 */
#include "ui/shell/frame/GroupToolsMenu.h"

#include "screens/maintenance/CLockToggleDialog.h"
#include "screens/maintenance/CLotDiscoveryDlg.h"
#include "screens/maintenance/CReconBestGuessDlg.h"
#include "ui/dialogs/maintenance/CLockToggleForm.h"
#include "ui/dialogs/maintenance/CLotDiscoveryForm.h"
#include "ui/dialogs/maintenance/CReconBestGuessForm.h"
#include "ui/shell/frame/DialogCommands.h"

namespace grouptoolsmenu {

namespace {

dialogcommands::DialogOutcome Outcome(int result) {
  dialogcommands::DialogOutcome outcome;
  outcome.result = result;
  return outcome;
}

}  // namespace

void InstallGroupToolDialogs() {
  qmui::RegisterLotDiscoveryForm();
  dialogcommands::RegisterDialog(kCmdLotsFromFills, [] {
    CLotDiscoveryDlg dialog;
    return Outcome(dialog.DoModal());
  });
  qmui::RegisterReconBestGuessForm();
  dialogcommands::RegisterDialog(kCmdReconcileBestFit, [] {
    CReconBestGuessDlg dialog(-1);
    return Outcome(dialog.DoModal());
  });
  qmui::RegisterLockToggleForm();
  dialogcommands::RegisterDialog(kCmdLockGroups, [] {
    CLockToggleDialog dialog(0);
    return Outcome(dialog.DoModal());
  });
  // The same dialog class as for kCmdLockGroups, switched to mode 1 before it runs, so no further
  // form is registered.
  dialogcommands::RegisterDialog(kCmdSmartTime, [] {
    CLockToggleDialog dialog;
    dialog.SetMode(1);
    return Outcome(dialog.DoModal());
  });
}

void RemoveGroupToolDialogs() {
  // A null handler takes the place of each installed one; the forms stay registered.
  for (int id : {kCmdReconcileBestFit, kCmdLotsFromFills, kCmdLockGroups, kCmdSmartTime})
    dialogcommands::RegisterDialog(id, nullptr);
}

}  // namespace grouptoolsmenu
