#pragma once
// Long/short discovery: brokers often report a short sale as a plain "Sell"
// and a cover as a plain "Buy". From the running position of each symbol the
// discovery lists the trades whose action belongs to the other side, with the
// recommended action, and changes the ones the user accepts. A sequence error
// (a trade that takes the position from long to short or back in one step)
// makes the rest of an account's list meaningless: the first one is reported
// in a message and nothing after it is listed for that account.
#include <string>
#include <vector>

#include "core/HTable.h"

class DBQueryResult;

// The cells of a candidate row.
enum LongShortCell {
  LongShortCellId = 0,
  LongShortCellSelected = 1,    // "false"
  LongShortCellConfirmed = 2,   // "false"
  LongShortCellRecommended = 3, // the recommended action's display text
  LongShortCellDate = 4,        // "MM/DD/YYYY"
  LongShortCellAction = 5,      // the current action's display text
  LongShortCellQty = 6,         // as read
  LongShortCellPosition = 7,    // position after the trade, at the screens precision
  LongShortCellSymbol = 8,
  LongShortCellAmount = 9,      // the trade's total in cents
  LongShortCellCount = 10,
};

// Scans each account's trades (HTransDAO::EachSequenceRow) in order:
// appends candidate rows and, per account, at most one message (its first
// sequence error). Trades marked ignored (HSelectionManager) are not listed.
// False at once when a select fails (what was found so far
// stays).
bool FindLongShortForAccounts(const std::vector<std::string>& acctIds, HTable& candidates,
                              std::vector<std::string>& messages);

// The message about the account's first sequence error.
std::string SequenceErrorMessage(const std::string& accountName, const std::string& symbol,
                                 const std::string& transId, const std::string& tradeDate);

// Stores the action of a trade that is not protected and announces its symbol
// changed; false for a protected trade (nothing changes) or a failed write.
bool ChangeTransactionAction(const std::string& transId, int action, const std::string& symbol);

// Stores the action with its position and type.
bool SetTransactionAction(const std::string& transId, int action);

// True when the account still has unreconciled positions in the (refreshed)
// baseline model.
bool HasBaselineEntries(int acctId);
