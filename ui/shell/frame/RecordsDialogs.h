#pragma once

// The dialogs of File > Export (transaction history, tax software, groups),
// File > Archive Prior Tax Year(s) and Find/Edit Duplicate Transactions:
// their forms registered, and the duplicates dialog put where the
// preferences sheet's Duplicates page finds it.
namespace recordsdialogs {

void InstallRecordsDialogs();
void RemoveRecordsDialogs();

}  // namespace recordsdialogs
