/*
 * Connects two discovery dialogs to the frame's dialog table. Installing registers their forms and
 * a runner for each command; the table then runs the dialog and decides on the refresh. Removing
 * takes the runners away again.
 */
#include "ui/shell/frame/DiscoveryMenu.h"

#include "screens/EditDialogs.h"
#include "screens/maintenance/CSequenceErrorDiscoveryDlg.h"
#include "screens/maintenance/CShortDiscoveryDlg.h"
#include "ui/dialogs/maintenance/CSequenceErrorDiscoveryForm.h"
#include "ui/dialogs/maintenance/CShortDiscoveryForm.h"
#include "ui/shell/frame/DialogCommands.h"

namespace discoverymenu {

void InstallDiscoveryDialogs() {
  qmui::RegisterSequenceErrorDiscoveryForm();
  qmui::RegisterShortDiscoveryForm();
  dialogcommands::RegisterDialog(kCmdSequenceErrors, [] {
    CSequenceErrorDiscoveryDlg dialog;
    dialogcommands::DialogOutcome outcome;
    outcome.result = dialog.DoModal();
    // Read after DoModal has returned, while the dialog still exists.
    outcome.changed = dialog.IsModified();
    return outcome;
  });
  dialogcommands::RegisterDialog(kCmdLongShortDiscovery, [] {
    CShortDiscoveryDlg dialog;
    dialogcommands::DialogOutcome outcome;
    outcome.result = dialog.DoModal();
    outcome.changed = dialog.ChangesMade();
    return outcome;
  });
  // This entry bypasses the dialog table: the caller gets only the dialog's result, and no
  // follow-up runs here.
  EditDialogs().longShortDiscovery = [](const std::vector<std::string>& acctIds) {
    CShortDiscoveryDlg dialog(acctIds);
    return dialog.DoModal();
  };
}

void RemoveDiscoveryDialogs() {
  // An empty runner erases the entry, after which the table no longer handles the command.
  dialogcommands::RegisterDialog(kCmdSequenceErrors, {});
  dialogcommands::RegisterDialog(kCmdLongShortDiscovery, {});
  EditDialogs().longShortDiscovery = nullptr;
}

}  // namespace discoverymenu
