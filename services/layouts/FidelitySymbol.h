#pragma once
#include <map>
#include <string>

#include "services/ServiceFields.h"

// The symbol record of a row of either Fidelity layout, added to the map
// unless the map holds the name already: the defaults of the security type,
// the symbol as the file writes it, the description and US dollars. An
// option expires on the third Friday of the last month word of its
// description, in the trade's year, or the next year when the trade's month
// is later; its strike is the word after the first month word ("1" when
// there is none). A description without a month word leaves the expiration
// empty and is logged as a warning of the row. Throws ValueReadError when
// the trade date holds no numbers where they are needed.
void AddFidelitySymbol(std::map<std::string, SymbolFields>& symbols, int securityType, const std::string& symbol,
                       const std::string& description, const std::string& tradeDate, unsigned record);
