#pragma once

// Edit > "Symbol(s) - Rename/Change Name", Edit > "Transaction(s) - Move to
// Account" and Tools > "Options - Undo Exercise/Assign": their forms with the
// page host and their dialogs under the frame's dialog commands, which run
// what follows each of them.
namespace movetradesmenu {

enum CommandId : int {
  kCmdRenameSymbol = 32852,
  kCmdMoveToAccount = 32818,
  kCmdUndoOptionEvents = 32883,
};

void InstallMoveTradesDialogs();
void RemoveMoveTradesDialogs();

}  // namespace movetradesmenu
