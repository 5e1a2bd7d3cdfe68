#pragma once

class CMainFrame;

// Tools > "Reconcile Baseline" (32875), "Confirm Amount Calculations" (32879)
// and "Reconcile an Account" (32882): their forms, their rows of the frame's
// dialog commands, and the position history these dialogs show on the
// Transactions screen of the frame.
namespace positionrepairmenu {

void InstallPositionRepairDialogs(CMainFrame& frame);
void RemovePositionRepairDialogs();

}  // namespace positionrepairmenu
