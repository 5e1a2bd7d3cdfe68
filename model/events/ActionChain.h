#pragma once
#include <string>
#include <vector>

// What a corporate action made of a lot it closed, and what later actions
// made of that, for a move of the whole to another account (Transfer): the
// lot, the trades the actions closed it with, the lots and cash they made,
// and on down the chain.
//
// A lot is taken with its chain only when every hold on it and on each
// trade of the chain is an action's (TradeHolds.h): a lock or a Manual pair
// the user made, an option or mark-to-market event's trade, keeps it where
// it is, and why is told (whyNot: the trade, the hold and the way round).
// False when the stored links cannot be read (whyNot says so). The chain
// holds the lot first; only the lot when no action closed it.
bool CollectActionChain(const std::string& transId, std::vector<std::string>& chain, std::string& whyNot);
