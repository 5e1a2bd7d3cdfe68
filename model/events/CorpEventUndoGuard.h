#pragma once
#include <string>

class Database;

// Whether a trade that a corporate event generated (a link's opening or
// closing trade) is used by an event of another kind: an option exercise,
// assignment, expiry or cover event, a Journal Out, or a stored option,
// Journal Out, mark-to-market or cover pair. Undoing the corporate event would
// delete that trade and leave the other event without it, so the undo is
// refused until that event is deleted. False with `used` untouched when the
// query fails.
bool CorpEventTradesUsedElsewhere(Database& db, int eventId, bool& used);

// The refusal shown for such an undo.
extern const char* const kCorpEventTradesUsedRefusal;
