#pragma once
#include "model/tax/HGroupManager.h"
#include <string>
#include <vector>

// Smart time: within one account, symbol and calendar day, an opening trade
// stored at or after a closing trade of the opposite direction (Sell then
// Buy, Buy to Cover then Short Sell) moves to one second before that closing
// trade, its settlement date with it, and its note records its old time.

// Re-times the listed transactions; true when at least one was written.
bool ApplySmartTimeRows(const std::vector<std::string>& transIds);
// Whether the row pairs with the anchor. Rows are those of
// ServicesTransDAO::GetRowsByIds: id, trade date-time text, symbol, action
// text, position text, account.
bool IsSmartTimePair(const std::vector<std::string>& anchor, const std::vector<std::string>& row);
// SmartTimeNote, the note that records the old trade time, is the group
// manager's rule.
