#pragma once
#include <string>
#include <vector>

// The statement HGroupDAO::GetSymbolsTrades runs for the current client: the
// trades of the listed symbols, in the row layout and order described there
// (empty for an empty list).
std::string SymbolsTradesStatement(const std::vector<std::string>& symbols, const std::string& upToDate,
                                   bool byAccount);

// The statement HGroupDAO::GetClientTrades runs for the current client.
std::string ClientTradesStatement();
