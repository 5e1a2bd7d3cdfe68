#pragma once

#include <map>
#include <string>
#include <vector>

class Database;

// A trade a corporate action made carries the action's id (trans_made_by)
// besides the action's link row. Where the link row is lost (a home an
// earlier version left, a damaged restore), the trade is still the action's:
// the row is rebuilt from the marks, so that the action's lot is never
// taken for one it missed and adjusted a second time.
//
// Each closing trade the action made is joined to the lot it closed (the
// action's symbol, of the same account, bought on or before the action's
// date, of the closing trade's quantity; of its price too where the action
// closes at the lot's own price, else the only such lot) and to what it
// made of that lot, dated as the lot was bought: for a split, reverse split
// or merger the lot it made; for a spin-off the kept lot and the spun-off
// one (its own closing id); for a return of capital the reopened lot and,
// where the distribution passed the basis, the gain's pair; for a
// liquidation the cash it paid. Where several lots of one day and account
// fit, the made lot is the one of the quantity the action computes of the
// lot; alike lots (the same figures) are interchangeable and each taken
// once. A made trade that cannot be so told keeps its mark and no row; it
// is listed in `untold` by its action (the action's id, then the trades'
// ids), so that the action applied again makes its lot anew. Runs in one
// transaction; false when a statement fails (nothing rebuilt).
//
// A trade whose mark names an action that cannot have made it (of neither
// of the action's symbols nor its cash, an open lot or cash not journaled
// on the action's date or dated after it, a closing trade of another day or not
// held by the action's lock) is the user's own: its mark is taken off
// first and it stays as it is, listed in `unmarked` by the action; the
// action applied again then adjusts it like any lot held on its date. So
// is every lot of an account marked as the action's where there are more
// of them than the action makes of the lots it may have closed there (the
// marks cannot tell which it made): no trade is taken away on a mark
// alone.
bool RelinkMadeTrades(Database& db, std::map<int, std::vector<std::string>>* untold = nullptr,
                      std::map<int, std::vector<std::string>>* unmarked = nullptr);
