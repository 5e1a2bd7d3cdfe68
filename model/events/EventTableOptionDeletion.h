#pragma once
#include <string>

#include "core/HDateTime.h"

// Deleting a trade that takes part in an option exercise, assignment or
// expiry, and undoing such events: each turns into one deletion of the whole
// event through EventTable.

// Asks the user (through the message presenter) what to do with the
// underlying trades and deletes the event of the trade. 0 when the deletion
// was carried out, -1 when no event was found, the user declined or the
// deletion was refused. When the kept underlying trade loses the event's
// premium, that change is written in the deletion's own transaction: a
// refused or failed deletion leaves the trade as it was. The last argument is
// accepted and ignored.
int DeleteOptionEventTrade(const std::string& tradeId, int action, std::string symbol, int unused = 0);

// Undoes one event without questions: the option's closing trade, its
// option group, the event and its cover event go; the underlying trade stays
// (with the premium taken out when removeAdjustment is set). True when the
// event is gone or the id is empty.
bool UndoOptionEvent(const std::string& eventId, int action, std::string symbol, bool removeAdjustment,
                     bool useTransaction);

// Undoes every event of the type in the date range (no filter unless both
// dates are set) of the selected accounts ("-1", "-2", "-3" or one of the
// current client's account ids). True when every selected event was undone;
// the others are still undone after one fails.
bool UndoOptionEvents(const std::string& accountSelector, int eventType, const HDateTime& from,
                      const HDateTime& to);
