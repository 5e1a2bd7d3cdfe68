#pragma once

class CMainFrame;
struct CommandState;

// Edit > "Transaction(s) - Add/Modify" (Ctrl+T) run by the frame: the
// transaction sheet opened to add trades; and the sheet's entry that the
// Performance screen opens.
namespace transsheetmenu {

// Opens the sheet in its plain add (it needs a client); false for any other
// id.
bool OnTransSheetCommand(CMainFrame& frame, int id);
// The enable rule: a client is open.
bool OnUpdateTransSheetCommand(int id, CommandState& state);
// Fills the Performance screen's seam with the sheet.
void InstallTransactionSheet();
void RemoveTransactionSheet();

}  // namespace transsheetmenu
