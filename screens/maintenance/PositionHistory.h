#pragma once
#include <string>

// The maintenance dialogs' jumps to the Transactions screen: the current
// criteria take the account id, its name, the security-type text (empty:
// kept) and the symbol (empty: kept), then the editing seam switches the main
// window and runs the command there. False when no main window is there.
bool ShowOnTransactionsScreen(int command, const std::string& acctId, const std::string& acctName,
                              const std::string& securityType, const std::string& symbol);

// The symbol's position history (command 32863).
inline bool ShowPositionHistory(const std::string& acctId, const std::string& acctName,
                                const std::string& securityType, const std::string& symbol) {
  return ShowOnTransactionsScreen(32863, acctId, acctName, securityType, symbol);
}
