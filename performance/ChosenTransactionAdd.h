#pragma once

// Adding a transaction of a kind the user chooses: "Select Transaction Type"
// (every action offered for adding), then the dialog that enters a
// transaction of the chosen action. The Performance screen's Add and the
// Transactions screen's Add (Edit > Transaction(s) - Add/Modify) both run it.
// The dialogs are those of PerformanceEditDialogs.

// Opens the dialog for the chosen action: the option exercise/assign/expire
// dialog with the action for 13 to 20, the Journal Out dialog for 22, the
// message "Please Select a Valid Action" for 23, 35 and every action above
// 40, and the add-transaction sheet with the security type and action preset
// for every other action. Returns that dialog's end code; IDCANCEL after the
// message or when the dialog is not there.
int OpenAddDialogForAction(int securityType, int action);

// Runs the chooser and, after OK, the dialog of the chosen action. Returns
// that dialog's end code; IDCANCEL when the chooser was cancelled or is not
// there.
int AddTransactionOfChosenType();
