#pragma once

class CMainFrame;
struct CommandState;

// Edit > "Transaction(s) - Add/Modify" (Ctrl+T) run by the frame: the
// transaction sheet opened to add trades; and the sheet's entry that the
// Performance screen opens.
namespace transsheetmenu {

// The Transactions screen's Add (the type chooser, then the dialog of the
// action), whichever screen is shown, then every screen refreshed; a frame
// without that screen opens the sheet in its plain add. It needs a client;
// false for any other id.
bool OnTransSheetCommand(CMainFrame& frame, int id);
// The enable rule: a client is open, and the Transactions screen can add.
bool OnUpdateTransSheetCommand(CMainFrame& frame, int id, CommandState& state);
// Fills the Performance screen's seam with the sheet.
void InstallTransactionSheet();
void RemoveTransactionSheet();

}  // namespace transsheetmenu
