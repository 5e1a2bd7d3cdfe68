#pragma once

class CMainFrame;
struct CommandState;

// Edit > "Symbol(s) - Corporate Actions" and the frame's handler of it.
namespace corpactionsmenu {

enum CommandId : int {
  kCmdCorporateActions = 32802,
};

// Runs the command (it needs a client); false for any other id.
bool OnCorporateActionsCommand(CMainFrame& frame, int id);
// The enable rule: a client is open.
bool OnUpdateCorporateActionsCommand(int id, CommandState& state);
// Opens the dialog; when it changed stored data every screen is refreshed.
// The reconciliation wizard's step page opens it the same way.
void RunCorporateActionsDialog();

}  // namespace corpactionsmenu
