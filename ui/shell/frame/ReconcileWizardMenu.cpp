#include "ui/shell/frame/ReconcileWizardMenu.h"

#include "platform/MessageBox.h"
#include "screens/maintenance/CReconSchDPropDlg.h"
#include "ui/dialogs/maintenance/CReconSchDPropForm.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/DialogCommands.h"

namespace reconwizardmenu {

namespace {
constexpr int kCmdReconcileGainLoss = 32874;
}

void InstallReconcileWizard(CMainFrame& frame) {
  qmui::RegisterReconcileWizardForm();
  dialogcommands::RegisterDialog(kCmdReconcileGainLoss, [&frame] {
    dialogcommands::DialogOutcome outcome;
    // One wizard at a time.
    if (CReconSchDPropDlg::Current()) return outcome;
    CReconSchDPropDlg wizard;
    wizard.m_Seams.sendCommand = [&frame](int id) { frame.OnCommand(id); };
    outcome.result = wizard.DoModal();
    return outcome;
  });
}

void RemoveReconcileWizard() { dialogcommands::RegisterDialog(kCmdReconcileGainLoss, nullptr); }

}  // namespace reconwizardmenu
