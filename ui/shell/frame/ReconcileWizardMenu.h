#pragma once

class CMainFrame;

// Tools > "Reconcile Gain/Loss" (and the toolbar's and the Accounts screen's
// buttons through the dialog-command table): the gain/loss reconciliation
// wizard. Print in the wizard sends the frame its status-summary command.
namespace reconwizardmenu {
void InstallReconcileWizard(CMainFrame& frame);
void RemoveReconcileWizard();
}  // namespace reconwizardmenu
