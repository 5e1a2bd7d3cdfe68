#pragma once

class CMainFrame;
class QMenu;
struct CommandState;

// Editing trades from any screen: Edit > "Adjust Trades # Sequence...", which
// the Transactions screen runs while it is shown, and the Transactions view's
// modification of one transaction, which the other screens open through the
// editing dialogs' set.
namespace transeditmenu {

enum CommandId : int {
  kCmdAdjustSequence = 32822,
};

// Appends "Adjust Trades # Sequence..." to the Edit menu.
void AddTransEditMenuItems(CMainFrame& frame, QMenu* edit);
// The frame's enable rule of the item: off while another screen is shown
// (the Transactions screen answers for itself).
bool OnUpdateTransEditCommand(int id, CommandState& state);
// Fills the set's modifyTransaction with the Transactions view of the frame
// (the screens are not switched), and adjustSequence with its dialog.
void InstallTransactionEditing(CMainFrame& frame);
void RemoveTransactionEditing();

}  // namespace transeditmenu
