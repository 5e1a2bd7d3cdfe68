#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "model/transactions/TransRecord.h"

// The editing dialogs that the screens open: the transaction type chooser,
// the add/modify transaction sheet, the option exercise/assign/expire, Journal
// Out and Apply Reminder dialogs, the trade-sequence dialog, the Add/Modify
// Security dialog and the Transactions view's modification of one
// transaction. The shell fills in each one as it exists; tests install fakes.
// An empty entry means the dialog is not there: a menu item or button that
// needs it is disabled, and an action that would reach it says so.
//
// Every entry returns the dialog's end code (platform::kIdOk, kIdCancel), or
// as stated.

// What the transaction sheet is opened with.
struct TransSheetRequest {
  // The sheet's mode; -1 when no mode is set (a plain add).
  int mode = -1;
  // The key text given with the mode (a position or transaction id, or empty).
  std::string key;
  // The transaction type chooser's choice passed on (-1: none).
  int securityType = -1;
  int action = -1;
  // A prefilled transaction row (mode 9), with hasRow set.
  bool hasRow = false;
  TransRecord row;
};

struct EditDialogSet {
  // "Select Transaction Type" with its filter (0 every action, 2 opening
  // actions without Journal In); true after OK with the chosen security type
  // and action (each -1 when nothing was chosen).
  std::function<bool(int filter, int& securityType, int& action)> chooseTransactionType;
  // The add/modify transaction sheet.
  std::function<int(const TransSheetRequest& request)> transactionSheet;
  // The option exercise/assign/expire dialog with the action preset.
  std::function<int(int action)> optionEvent;
  // The same dialog opened on the event that manages the transaction.
  std::function<int(const std::string& transId)> optionEventForTransactionEvent;
  // The same dialog with the transaction chosen in its list.
  std::function<int(const std::string& transId)> optionEventForTransaction;
  // The same dialog completing an option reminder.
  std::function<int(const std::string& symbol, double quantity, PackedTime date, int action)> optionEventForReminder;
  // The Journal Out events dialog.
  std::function<int()> journalOut;
  // The same dialog opened on the Journal Out event against the transaction.
  std::function<int(const std::string& transId)> journalOutForJournalEvent;
  // The same dialog for the transaction (its key and symbol).
  std::function<int(const std::string& transId, const std::string& symbol)> journalOutForTransaction;
  // The same dialog completing a Journal Out reminder.
  std::function<int(const std::string& symbol, double quantity, PackedTime date)> journalOutForReminder;
  // "Apply Reminder" for the symbol, date and action; optionReminder tells
  // after OK whether an option event completes it.
  std::function<int(const std::string& symbol, PackedTime date, int action, bool& optionReminder)> applyReminder;
  // "Adjust Trades # Sequence" told where the selected row stands (its index,
  // or -1 for the last row); after OK, up tells the direction.
  std::function<int(int position, bool& up)> adjustSequence;
  // The Add/Modify Security dialog defining a new symbol of the security
  // type, or modifying a defined one.
  std::function<int(const std::string& symbol, int securityType)> defineSecurity;
  std::function<int(const std::string& symbol)> modifySecurity;
  // The Transactions view's modification of one transaction (its own edit
  // restrictions and messages), given its id, action text, symbol, quantity
  // and trade date; true when the transaction was changed.
  std::function<bool(const std::string& transId, const std::string& actionText, const std::string& symbol,
                     double quantity, PackedTime tradeDate)>
      modifyTransaction;
  // The main window switched to the Transactions screen, which then runs the
  // command for the current criteria (the caller sets them first): 32863 the
  // symbol's position history, 32862 the transactions added automatically.
  std::function<void(int command)> showTransactions;
  // A command sent to the main window (32861 "Print Status Summary" of the
  // current selection).
  std::function<void(int command)> frameCommand;
  // "Long/Short Transaction Discovery" searching the accounts (acct_id
  // texts) at once, as the reconciliation's short-sale step opens it.
  std::function<int(const std::vector<std::string>& acctIds)> longShortDiscovery;
};

// The program's one set; the shell and tests fill it, the screens read it.
EditDialogSet& EditDialogs();
