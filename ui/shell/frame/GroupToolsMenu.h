#pragma once

// Tools > "Original Lot(s) from Fills Discovery", "Lock/Unlock Groups",
// "Smart Time" and "Reconcile - Best Fit": their dialogs registered with the
// frame's dialog commands (each refreshes every screen after OK) and their
// forms with the page host.
namespace grouptoolsmenu {

enum CommandId : int {
  kCmdReconcileBestFit = 32919,
  kCmdSmartTime = 32911,
  kCmdLotsFromFills = 32881,
  kCmdLockGroups = 32849,
};

void InstallGroupToolDialogs();
void RemoveGroupToolDialogs();

}  // namespace grouptoolsmenu
