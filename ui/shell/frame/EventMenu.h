#pragma once

class CMainFrame;
struct CommandState;

// Edit > "Transaction(s) - Journal Out" and Edit > "Mark to Market", the
// frame's handlers of them, and the Journal Out dialog's entry that the
// Performance screen opens.
namespace eventmenu {

enum CommandId : int {
  kCmdMarkToMarket = 32803,
  kCmdJournalOut = 32805,
};

// Runs the command (it needs a client); false for any other id.
bool OnEventCommand(CMainFrame& frame, int id);
// The enable rule: a client is open.
bool OnUpdateEventCommand(int id, CommandState& state);
// Registers the two forms and fills the Performance screen's seam with the
// Journal Out dialog.
void InstallEventDialogs();
void RemoveEventDialogs();

}  // namespace eventmenu
