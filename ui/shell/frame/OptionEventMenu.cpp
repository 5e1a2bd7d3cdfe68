/*
 * Opens the option event dialog for the frame's Tools command and for the screens that reach it
 * through function seams. The command handlers and the installed functions each build a new dialog
 * on the stack, run it modally and let it go, so no state passes from one opening to the next.
 */
#include "ui/shell/frame/OptionEventMenu.h"

#include "model/accounts/HSession.h"
#include "performance/PerfEditDialogs.h"
#include "screens/EditDialogs.h"
#include "screens/edit/CExerciseAssignExpireDlg.h"
#include "ui/shell/frame/CMainFrame.h"

namespace optioneventmenu {

int RunOptionEventDialog() {
  CExerciseAssignExpireDlg dialog;
  return dialog.DoModal();
}

bool OnOptionEventCommand(CMainFrame&, int id) {
  // Without a client the command counts as not handled, just like a foreign id.
  if (id != kCmdOptionsManualEvents || !HSession::Instance()->HasClient()) return false;
  RunOptionEventDialog();
  return true;
}

bool OnUpdateOptionEventCommand(int id, CommandState& state) {
  if (id != kCmdOptionsManualEvents) return false;
  // True is returned even when the command ends up disabled, because the state has been decided
  // here.
  state.enabled = HSession::Instance()->HasClient();
  return true;
}

void InstallOptionEventDialog() {
  PerformanceEditDialogs().optionEvent = [](int action) {
    CExerciseAssignExpireDlg dialog;
    // The preset has to be in place before DoModal, which blocks until the dialog ends.
    dialog.presetAction = action;
    return dialog.DoModal();
  };
  // The Transactions screen's editing: a trade's event, a trade, a reminder.
  EditDialogSet& dialogs = EditDialogs();
  dialogs.optionEventForTransactionEvent = [](const std::string& transId) {
    CExerciseAssignExpireDlg dialog;
    return dialog.DoModalSelectEvent(transId);
  };
  dialogs.optionEventForTransaction = [](const std::string& transId) {
    CExerciseAssignExpireDlg dialog;
    return dialog.DoModalSelectTransaction(transId);
  };
  dialogs.optionEventForReminder = [](const std::string& symbol, double quantity, PackedTime date, int action) {
    CExerciseAssignExpireDlg dialog;
    return dialog.DoModalForReminder(symbol, quantity, date, action);
  };
}

void RemoveOptionEventDialog() {
  EditDialogSet& dialogs = EditDialogs();
  dialogs.optionEvent = nullptr;
  dialogs.optionEventForTransactionEvent = nullptr;
  dialogs.optionEventForTransaction = nullptr;
  dialogs.optionEventForReminder = nullptr;
}

}  // namespace optioneventmenu
