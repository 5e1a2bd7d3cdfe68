#pragma once
#include <functional>
#include <string>

#include "core/HDateTime.h"
#include "model/transactions/TransRecord.h"

// The dialogs of other parts of the program that editing from the
// Performance screen opens: the transaction type chooser, the add/modify
// transaction sheet, the option exercise/assign/expire and Journal Out
// dialogs, the Add/Modify Security dialog and the Transactions view's
// modification of one transaction. The shell fills in each one as it exists;
// tests install fakes. An empty entry means the dialog is not there: the
// action that needs it is not offered (its answer is Cancel).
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

struct PerfEditDialogs {
  // "Select Transaction Type" with its filter (0 every action, 2 opening
  // actions without Journal In); true after OK with the chosen security type
  // and action (each -1 when nothing was chosen).
  std::function<bool(int filter, int& securityType, int& action)> chooseTransactionType;
  // The add/modify transaction sheet.
  std::function<int(const TransSheetRequest& request)> transactionSheet;
  // The option exercise/assign/expire dialog with the action preset.
  std::function<int(int action)> optionEvent;
  // The Journal Out events dialog.
  std::function<int()> journalOut;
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
};

// The program's one set; the shell and tests fill it, the Performance
// screen's actions read it.
PerfEditDialogs& PerformanceEditDialogs();
