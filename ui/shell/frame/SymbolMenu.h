#pragma once

class CMainFrame;
class QMenu;
struct CommandState;

// Edit > "Symbol(s) - Add/Modify" and the frame's handler of it, and the
// security dialog's entries that other dialogs open.
namespace symbolmenu {

enum CommandId : int {
  kCmdSymbolAddModify = 32800,
};

// Appends "Symbol(s) - Add/Modify" to the Edit menu.
void AddSymbolMenuItems(CMainFrame& frame, QMenu* edit);
// Runs the command (it needs a client); false for any other id.
bool OnSymbolCommand(CMainFrame& frame, int id);
// The enable rule: a client is open.
bool OnUpdateSymbolCommand(int id, CommandState& state);
// Fills the Performance screen's seam with the dialog's entries for a symbol
// to define and one to modify.
void InstallSecurityDialogs();
void RemoveSecurityDialogs();

}  // namespace symbolmenu
