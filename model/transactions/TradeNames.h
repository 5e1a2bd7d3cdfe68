#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Names stored trades for the user, as a message that tells what a command
// did to them or asks before it does: "Trans. ID 12: Buy 100 ACME on
// 03/10/2004" (with the time of day where the time is what changed), the
// id being the one the lists show.

// The name of each listed trade, in the order given; a trade the store no
// longer holds (or an id that is no whole number) is named by its id alone.
// False when the read fails (the names are then the ids alone).
bool NameTrades(const std::vector<std::string>& ids, bool withTime, std::vector<std::string>& names);
// The names one a line, at most `shown` of them and then "and N more".
std::string TradeNamesText(const std::vector<std::string>& ids, bool withTime = false, std::size_t shown = 10);
