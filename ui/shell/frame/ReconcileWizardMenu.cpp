#include "ui/shell/frame/ReconcileWizardMenu.h"

#include <QApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include "platform/MessageBox.h"
#include "screens/maintenance/CPropReconSchDAcctsPage.h"
#include "screens/maintenance/CReconSchDPropDlg.h"
#include "ui/dialogs/maintenance/CReconSchDPropForm.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/DialogCommands.h"

namespace reconwizardmenu {

namespace {
constexpr int kCmdReconcileGainLoss = 32874;

// The window takes the keyboard. On an X display the program's request
// carries the time of the last event it has read, which on a busy machine
// may be older than the closing of a job's window that had the keyboard a
// moment ago; the server passes over such a request and the keys would go
// nowhere. The request here is the server's own now: it always holds.
void GiveKeyboardNow(QWidget& window) {
  window.activateWindow();
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection() || !window.isVisible() || !window.internalWinId()) return;
  xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window.internalWinId()),
                      XCB_CURRENT_TIME);
  xcb_flush(x11->connection());
}
}  // namespace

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
      GiveKeyboardNow(frame);
    };
    wizard.m_Seams.showPreferences = [&frame](int page) { frame.ShowPreferences(page); };
    outcome.result = wizard.DoModal();
    return outcome;
  });
}

void RemoveReconcileWizard() { dialogcommands::RegisterDialog(kCmdReconcileGainLoss, nullptr); }

}  // namespace reconwizardmenu
