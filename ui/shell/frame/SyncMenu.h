#pragma once

class CMainFrame;
class QMenu;
struct CommandState;

// The Sync menu after Sync Download, and the frame's handlers of the sync,
// price-update and web-update commands and of the import profile manager.
namespace syncmenu {

enum CommandId : int {
  kCmdSyncDownload = 32780,
  kCmdSyncDateRange = 32804,
  kCmdUpdatePrices = 32781,
  kCmdUpdateRates = 32900,
  kCmdSyncLoggingDialog = 32865,
  kCmdPricesFromWeb = 32799,
  kCmdRatesFromWeb = 32826,
  kCmdProfileManager = 32864,
};

// Appends "Change Sync Date Range", a rule, "Update Market Prices" and
// "Update Currency Conversion Rates" to the Sync menu.
void AddSyncMenuItems(CMainFrame& frame, QMenu* sync);
// Runs one of the commands above (each needs a client); false for any other.
bool OnSyncCommand(CMainFrame& frame, int id);
// The enable rule of those commands: a client is open.
bool OnUpdateSyncCommand(int id, CommandState& state);

}  // namespace syncmenu
