#pragma once

class CMainFrame;

// Tools > "Options - Automatic Exercise/Assign Dialog" and the Apply
// Reminder dialog that the Transactions screen opens to modify a reminder
// trade (with its jump to the position history).
namespace autooptionsmenu {

enum CommandId : int {
  kCmdAutomaticExercise = 32899,
  kCmdPositionHistory = 32863,
};

// Registers the forms, the command's dialog and the reminder dialog of the
// editing set; the reminder's history goes to the frame's Transactions
// screen.
void InstallAutoOptionDialogs(CMainFrame& frame);
void RemoveAutoOptionDialogs();

}  // namespace autooptionsmenu
