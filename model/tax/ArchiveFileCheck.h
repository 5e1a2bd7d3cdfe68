#pragma once
#include <string>

class HTag;

// The check of an archive file's tree before anything of it is stored: a
// file that does not hold together is refused whole.
//
// - Every table is one this version writes, and every column of its rows is
//   a column of the database's table of that name (a newer program's file
//   is not read as if it were ours).
// - Its trades have whole-number ids, each once, accounts of the file,
//   securities of the file or of the database, and trade dates of a year
//   gone by or this one; each quantity and price is a plain number of 0 or
//   more that the store holds, and a trade's quantity (an opening or closing
//   one) more than the store reads as 0.
// - The event tables come all together or not at all (a file without them
//   was written before archives kept events; one with some but not the
//   others is damaged).
// - Every link names trades the file holds: an action's link row its action
//   and its closing trade (and its opening trade and origin when it names
//   them), a pair both its trades, an option or journal event its trade and
//   the trade it made, a mark-to-market row its event and both its trades.
// - Every corporate action is one that can be applied: a known kind, a date
//   of the calendar, and for a split, reverse split or merger two
//   quantities above 0.
// - Every trade the file marks as a corporate action's (held by an action's
//   lock, the closing side of an action's pair, or carrying the mark of an
//   action of the file as made by it; in a file written before trades
//   carried that mark, journaled in on the date of an action of its symbol)
//   is named by a link row, and each link row names trades of the kind its
//   action makes: the lot it closed, the trade that closed it (for a
//   spin-off's lot of the new security, which has none, that lot itself),
//   the lot or cash it made on its date; no trade is closed or made under
//   two links. A lot the user journaled in on an action's date is no
//   action's.
//
// Every file the archive writes holds together: it runs this check on the
// file it wrote before it deletes anything.
//
// False with the problem named (for the user, one sentence) when the file
// does not hold together, or when the database's columns cannot be read;
// readFailed (when given) tells the second apart: no fault of the file.
bool CheckArchiveTree(HTag* tree, std::string& problem, bool* readFailed = nullptr);
