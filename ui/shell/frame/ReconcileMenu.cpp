/*
 * Ties the reconcile dialog to the running main window. Installing fills the seams, one set shared
 * by all reconcile dialogs, with functions that reach the frame, and puts an opener for the dialog
 * in the command table. Removing empties that table entry and leaves seams that need no frame.
 */
#include "ui/shell/frame/ReconcileMenu.h"

#include <QApplication>
#include <QPointer>

#include "core/ProgramGlobals.h"
#include "platform/MessageBox.h"
#include "screens/maintenance/CReconcileTransDlg.h"
#include "ui/controls/CNumericInputDlg.h"
#include "ui/dialogs/maintenance/CReconcileTransForm.h"
#include "ui/dialogs/maintenance/CTotalInput1099Form.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/CommandMenus.h"
#include "ui/shell/frame/DialogCommands.h"

namespace reconcilemenu {

void InstallReconcileDialog(CMainFrame& frame) {
  qmui::RegisterReconcileTransForms();
  qmui::RegisterTotalInput1099Form();
  // The seams can outlast the frame; this pointer turns null when the frame is destroyed, and the
  // functions below test it before using the frame.
  QPointer<CMainFrame> guarded(&frame);
  CReconcileTransDlg::Seams& seams = CReconcileTransDlg::Dialogs();
  seams.askTotal = [guarded](const std::string& prompt, double& value) {
    CNumericInputDlg dialog(QApplication::activeModalWidget() ? QApplication::activeModalWidget() : guarded.data());
    dialog.m_Label = prompt;
    // The 1099 totals are sums of proceeds or costs, never below 0.
    dialog.SetNonNegative(true);
    dialog.SetValue(value);
    // Cancel leaves value as the caller passed it; only OK overwrites it.
    if (dialog.exec() != QDialog::Accepted) return false;
    value = dialog.GetValue();
    return true;
  };
  seams.backupFolder = [guarded] {
    if (guarded && guarded->Settings()) {
      const std::string& folder = guarded->Settings()->Get(g_strSettingBackup);
      if (!folder.empty()) return folder;
    }
    // Reached with no frame, no settings or an empty folder setting.
    return GetAppSettingDefault(g_strSettingBackup);
  };
  seams.showTransactions = [guarded](int command) {
    if (!guarded) return;
    // The command runs for the criteria the dialog has just set.
    guarded->ShowTransactionsViewForCriteria();
    // A null view, or one that takes no commands, gives null here: the screen has changed but the
    // command is dropped.
    if (auto* view = dynamic_cast<ICommandTarget*>(guarded->GetView(CMainFrame::kTransactions)))
      view->OnCommand(command);
  };
  dialogcommands::RegisterDialog(commandmenus::kCmdReconcileTransactions, [] {
    CReconcileTransDlg dialog;
    dialogcommands::DialogOutcome outcome;
    outcome.result = dialog.DoModal();
    // Must be read before the dialog, a local of this call, goes away.
    outcome.changed = dialog.DataChanged();
    return outcome;
  });
}

void RemoveReconcileDialog() {
  dialogcommands::RegisterDialog(commandmenus::kCmdReconcileTransactions, nullptr);
  CReconcileTransDlg::Seams& seams = CReconcileTransDlg::Dialogs();
  seams.askTotal = [](const std::string& prompt, double& value) {
    return platform::AskNumber(prompt, CReconcileTransDlg::kCaption, value);
  };
  seams.showTransactions = nullptr;
  seams.backupFolder = [] { return GetAppSettingDefault(g_strSettingBackup); };
}

}  // namespace reconcilemenu
