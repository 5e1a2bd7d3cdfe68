#pragma once
#include <string>

// Shows a symbol's position history on the Transactions screen: the current
// criteria take the account id, its name, the security-type text (empty:
// kept) and the symbol, then the editing seam switches the main window. False
// when no main window is there to show it.
bool ShowPositionHistory(const std::string& acctId, const std::string& acctName, const std::string& securityType,
                         const std::string& symbol);
