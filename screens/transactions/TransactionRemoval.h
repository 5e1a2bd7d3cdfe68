#pragma once
#include <map>
#include <string>
#include <vector>

// The removal of selected transactions, shared by the Transactions, Groups
// and Performance pages (their message 3).

// One selected transaction: its symbol and its action's display text.
struct SelectedTransaction {
  std::string symbol;
  std::string action;
};
// The selection, by transaction id as decimal text (text order).
using TransactionSelection = std::map<std::string, SelectedTransaction>;

// The string-table id of a failed removal: "Unable to Delete Transaction(s).".
constexpr unsigned kStrUnableToDelete = 61343;

// Removes the selected transactions. A single trade that an option event
// manages goes to the event's own deletion (which asks the user itself).
// Otherwise each transaction must pass the deletion check (unless skipChecks);
// with confirm the user is asked (Yes/No, No the default) naming the
// transactions and the month's removal file; then the rows are recorded in that file and deleted together
// (RemoveTransactionsToFile), their symbols announced changed and every page
// refreshed (a failure of that follow-up is told and leaves them deleted,
// FollowStoredChange). The deletion and the re-apply of the corporate actions
// it queues land together: a refused re-apply is told, nothing is deleted
// and 0 is given. 0 when done or declined; otherwise the message id to show: the
// refusal of the first refused transaction (nothing removed), or 61343 for an
// empty selection or a removal that failed (nothing deleted). refusedId (when
// given) names the refused transaction, for the refusal's text
// (TransEditRefusalText).
unsigned RemoveSelectedTransactions(const TransactionSelection& selection, bool skipChecks, bool confirm,
                                    std::string* refusedId = nullptr);

// The question asked before the removal of the listed transactions in the
// month of now: it names each of them (TradeNamesText) and the month's file.
std::string RemovalQuestion(const std::vector<std::string>& ids);

// A page's message 3: the removal of the selection with checks and the
// question; a refusal or failure is shown (exclamation icon) and gives -1.
int ProcessDeleteSelection(const TransactionSelection* selection);
