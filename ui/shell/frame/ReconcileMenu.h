#pragma once

class CMainFrame;

// Tools > "Reconcile Transactions": the reconcile dialog registered under its
// command, with its forms, the number question of a one-group 1099 total,
// the backup folder of the settings and the switch to the Transactions
// screen.
namespace reconcilemenu {

void InstallReconcileDialog(CMainFrame& frame);
void RemoveReconcileDialog();

}  // namespace reconcilemenu
