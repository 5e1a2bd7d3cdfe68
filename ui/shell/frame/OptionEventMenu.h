#pragma once

class CMainFrame;
struct CommandState;

// Tools > "Options - Manual Exercise/Assign Dialog" and the frame's handler
// of it, and the option event dialog's entry that the Performance screen
// opens with an exercised, assigned or expired action preset.
namespace optioneventmenu {

enum CommandId : int {
  kCmdOptionsManualEvents = 32801,
};

// Opens the dialog (it needs a client); false for any other id.
bool OnOptionEventCommand(CMainFrame& frame, int id);
// The enable rule: a client is open.
bool OnUpdateOptionEventCommand(int id, CommandState& state);
// Opens the dialog plainly; its end code.
int RunOptionEventDialog();
// Fills the Performance screen's seam with the dialog opened with the action
// preset.
void InstallOptionEventDialog();
void RemoveOptionEventDialog();

}  // namespace optioneventmenu
