#pragma once

// Tools > "Sequence Errors Discovery" and Tools > "Long/Short Transaction
// Discovery": their forms, their runners in the frame's dialog commands
// (every screen refreshed after OK), and the long/short dialog's entry for
// a list of accounts.
namespace discoverymenu {

enum CommandId : int {
  kCmdLongShortDiscovery = 32847,
  kCmdSequenceErrors = 32848,
};

void InstallDiscoveryDialogs();
void RemoveDiscoveryDialogs();

}  // namespace discoverymenu
