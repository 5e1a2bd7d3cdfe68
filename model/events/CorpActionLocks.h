#pragma once
#include <set>
#include <string>

class CorpActionRecord;
class Database;

// The action's lock (lock_id 2, "CA Lock") follows the link rows of the
// applied corporate actions: a trade carries it exactly when an action's
// link closes it, as the lot the action closed (the link's originating
// trade) or as the closing trade the action made for it. The cash an action
// paid carries it too. No other lock (the archive's) is touched.

// Takes the action's lock off every trade of the symbols (of every symbol
// when `symbols` is null) that no link row explains: one an action closed
// before and no longer closes. False when the statement fails.
bool ClearUnexplainedActionLocks(Database& db, const std::set<std::string>* symbols);

// Over the symbols in one walk of their trades: takes the action's lock off
// as ClearUnexplainedActionLocks does, and puts it on every unlocked trade
// whose lot a link row says an action closed. False when the statement
// fails.
bool MendActionLocks(Database& db, const std::set<std::string>& symbols);

// Whether a split, reverse split or merger leaves a lot of the quantity as
// it was on purpose: at its ratio the lot would hold no share. Such a lot is
// no lot the action missed.
bool ActionLeavesLotAsItWas(const CorpActionRecord& record, double quantity);
