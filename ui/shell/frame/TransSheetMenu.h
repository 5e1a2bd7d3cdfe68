#pragma once

class CMainFrame;
struct CommandState;

// Edit > "Transaction(s) - Add/Modify" (Ctrl+T) run by the frame: the
// transaction type chosen, then the dialog that adds a transaction of that
// kind; and the sheet's entry that the Performance screen opens.
namespace transsheetmenu {

// The Transactions screen's Add (the type chooser, then the dialog of the
// action), whichever screen is shown, then every screen refreshed; a frame
// without that screen runs the chooser and the dialog itself. It needs a client;
// false for any other id.
bool OnTransSheetCommand(CMainFrame& frame, int id);
// The enable rule: a client is open, and the Transactions screen can add.
bool OnUpdateTransSheetCommand(CMainFrame& frame, int id, CommandState& state);
// Fills the Performance screen's seam with the sheet.
void InstallTransactionSheet();
void RemoveTransactionSheet();

}  // namespace transsheetmenu
