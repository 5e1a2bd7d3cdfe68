#pragma once

class Database;

// A trade a corporate action made carries the action's id (trans_made_by)
// besides the action's link row. Where the link row is lost (a home an
// earlier version left, a damaged restore), the trade is still the action's:
// the row is rebuilt from the marks, so that the action's lot is never
// taken for one it missed and adjusted a second time.
//
// For a split, reverse split or merger: each closing trade the action made
// is joined to the lot it closed (the action's symbol, of the same account,
// bought on or before the action's date, of the closing trade's quantity
// and price, and no origin of another of its links) and to the lot it made
// for it (the one made by the action, of the same account, dated as that
// lot was bought). A made trade that cannot be so told keeps its mark and
// no row. Runs in one transaction; false when a statement fails (nothing
// rebuilt).
bool RelinkMadeTrades(Database& db);
