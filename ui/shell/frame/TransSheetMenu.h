#pragma once

class CMainFrame;
struct CommandState;

// Edit > "Transaction(s) - Add/Modify" (Ctrl+T) run by the frame: the
// transaction type chosen, then the dialog that adds a transaction of that
// kind; and the sheet's entry that the Performance screen opens.
namespace transsheetmenu {

// Runs "Select Transaction Type" and the dialog of the chosen action (it
// needs a client), then refreshes every screen; false for any other id.
bool OnTransSheetCommand(CMainFrame& frame, int id);
// The enable rule: a client is open.
bool OnUpdateTransSheetCommand(int id, CommandState& state);
// Fills the Performance screen's seam with the sheet.
void InstallTransactionSheet();
void RemoveTransactionSheet();

}  // namespace transsheetmenu
