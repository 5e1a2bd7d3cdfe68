#pragma once
#include <string>

class Database;

// Whether a trade that a corporate event generated (a link's opening or
// closing trade) is used by another event: an option exercise, assignment,
// expiry or cover event, a Journal Out, a stored option, Journal Out,
// mark-to-market or cover pair, or (with laterActions) another corporate
// action that closed a lot the event reopened. Undoing the corporate event
// would delete that trade and leave the other event without it, so the undo
// is refused until that event is deleted. False with `used` untouched when
// the query fails.
bool CorpEventTradesUsedElsewhere(Database& db, int eventId, bool& used, bool laterActions = true);

// The same, naming the first such use for a message ("a Journal Out event of
// 08/01/2012"); empty when there is none. False when a query fails.
bool DescribeCorpEventTradeUse(Database& db, int eventId, bool laterActions, std::string& use);

// The refusal shown for such an undo.
extern const char* const kCorpEventTradesUsedRefusal;
