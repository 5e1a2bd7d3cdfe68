#include "ui/shell/frame/AutoOptionEventsMenu.h"

#include <QPointer>

#include "core/EnumTypes.h"
#include "screens/EditDialogs.h"
#include "screens/edit/CAutoExerciseAssignExpireDlg.h"
#include "screens/edit/CModifyReminderDlg.h"
#include "ui/dialogs/edit/CAutoExerciseAssignExpireForm.h"
#include "ui/dialogs/edit/CModifyReminderForm.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/DialogCommands.h"

namespace autooptionsmenu {

void InstallAutoOptionDialogs(CMainFrame& frame) {
  qmui::RegisterAutoExerciseAssignExpireForm();
  qmui::RegisterModifyReminderForm();
  // The dialog refreshes every screen itself after an Update.
  dialogcommands::RegisterDialog(kCmdAutomaticExercise, [] {
    CAutoExerciseAssignExpireDlg dialog;
    dialogcommands::DialogOutcome outcome;
    outcome.result = dialog.DoModal();
    return outcome;
  });
  EditDialogs().applyReminder = [](const std::string& symbol, PackedTime date, int action, bool& optionReminder) {
    CModifyReminderDlg dialog;
    dialog.SetReminder(symbol, date, action);
    const int result = dialog.DoModal();
    // A Journal Out reminder goes on to the option event dialog only when
    // its expired contract is to be expired.
    optionReminder = action != TransActionJournalOutRemind || dialog.WasApplied();
    return result;
  };
  QPointer<CMainFrame> guarded(&frame);
  qmui::SetPositionHistoryHandler([guarded] {
    if (!guarded) return;
    guarded->ShowTransactionsView();
    guarded->RouteCommand(kCmdPositionHistory);
  });
}

void RemoveAutoOptionDialogs() {
  dialogcommands::RegisterDialog(kCmdAutomaticExercise, nullptr);
  EditDialogs().applyReminder = nullptr;
  qmui::SetPositionHistoryHandler(nullptr);
}

}  // namespace autooptionsmenu
