#include "ui/shell/frame/ReconcileWizardMenu.h"

#include "platform/MessageBox.h"
#include "screens/maintenance/CPropReconSchDAcctsPage.h"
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
    // One wizard at a time: while it is open, the command brings it back
    // (whole, when it was folded beside a detail's rows).
    if (CReconSchDPropDlg::Current()) {
      CReconSchDPropForm::BringBack();
      return outcome;
    }
    CReconSchDPropDlg wizard;
    wizard.m_Seams.sendCommand = [&frame](int id) { frame.OnCommand(id); };
    // A detail: the screen shown, then told the command; the wizard stays
    // open beside the main window, which takes the keyboard so that the rows
    // shown can be opened at once.
    wizard.m_Seams.showScreen = [&frame](int screen, int command) {
      switch (screen) {
        case CPropReconSchDAcctsPage::kGroupsScreen:
          frame.ShowGroupsView();
          break;
        case CPropReconSchDAcctsPage::kReportsScreen:
          frame.ShowReportsView();
          break;
        default:
          frame.ShowTransactionsView();
          break;
      }
      frame.RouteCommand(command);
      frame.activateWindow();
    };
    wizard.m_Seams.showPreferences = [&frame](int page) { frame.ShowPreferences(page); };
    outcome.result = wizard.DoModal();
    return outcome;
  });
}

void RemoveReconcileWizard() { dialogcommands::RegisterDialog(kCmdReconcileGainLoss, nullptr); }

}  // namespace reconwizardmenu
