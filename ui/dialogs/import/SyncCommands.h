#pragma once

namespace qmui {

// The commands of the Sync menu and the web updates of File > Import, each
// run on the user-interface thread through the page host.

// Sync Download: the progress dialog as the sync engine's listener, then,
// while servers ask for new passwords, the password dialog and a run with the
// new passwords; the passwords the servers accepted are stored (encrypted).
// False when the engine could not start (nothing was shown).
bool RunSyncDownload();
// "Change Sync Date Range"; true when it ended with OK.
bool RunChangeSyncDateRange();
// "Sync Logging".
void RunSyncLogging();
// "Update Market Prices" (mode 0) or "Update Currency Conversion Rates"
// (mode 1); true when Apply stored values.
bool RunPriceUpdate(int mode);
// "Prices Update from the Web" and "Currency Rates Update from the Web": the
// download stored as it arrives; nothing while another download runs.
void UpdatePricesFromWeb();
void UpdateRatesFromWeb();

}  // namespace qmui
