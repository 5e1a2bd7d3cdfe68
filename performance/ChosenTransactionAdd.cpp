/*
 * Routes a chosen action to the dialog that enters it; the dialogs are optional callbacks, and an
 * unset one gives the same result as a cancel.
 */
#include "performance/ChosenTransactionAdd.h"

#include "core/EnumTypes.h"
#include "core/Messages.h"
#include "performance/HPerformanceActions.h"
#include "performance/PerfEditDialogs.h"

int OpenAddDialogForAction(int securityType, int action) {
  const PerfEditDialogs& dialogs = PerformanceEditDialogs();
  // Relies on the option actions being contiguous in the enum; they return here even without a
  // dialog, so none reaches the sheet.
  if (action >= TransActionExerciseCall && action <= TransActionExpireSalePutOpen)
    return dialogs.optionEvent ? dialogs.optionEvent(action) : platform::kIdCancel;
  if (action == TransActionJournalOut) return dialogs.journalOut ? dialogs.journalOut() : platform::kIdCancel;
  if (action < 0 || action == TransActionCashReturned || action == TransActionCurConv ||
      action > TransActionRetOfCapRemind) {
    ShowMessage(HPerformanceActions::kInvalidActionMessage, platform::kMbOk | platform::kMbIconWarning);
    return platform::kIdCancel;
  }
  if (!dialogs.transactionSheet) return platform::kIdCancel;
  TransSheetRequest request;
  // Passed on unchecked, unlike the action.
  request.securityType = securityType;
  request.action = action;
  return dialogs.transactionSheet(request);
}

int AddTransactionOfChosenType() {
  const PerfEditDialogs& dialogs = PerformanceEditDialogs();
  if (!dialogs.chooseTransactionType) return platform::kIdCancel;
  // If the chooser succeeds but leaves action at -1, OpenAddDialogForAction shows the
  // invalid-action message.
  int securityType = -1, action = -1;
  if (!dialogs.chooseTransactionType(0, securityType, action)) return platform::kIdCancel;
  return OpenAddDialogForAction(securityType, action);
}
