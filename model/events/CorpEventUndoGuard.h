#pragma once
#include <set>
#include <string>
#include <vector>

class Database;

// Whether a trade that a corporate event generated (a link's opening or
// closing trade) is used by another event: an option exercise, assignment,
// expiry or cover event, a Journal Out, a stored option, Journal Out,
// mark-to-market or cover pair, or another corporate action that closed a
// lot the event reopened. Undoing the corporate event would delete that trade
// and leave the other event without it, so the undo is refused until that
// event is deleted. False with `used` untouched when the query fails.
bool CorpEventTradesUsedElsewhere(Database& db, int eventId, bool& used);

// The first use of any of the trades (a list of ids) by another event:
// an option or Journal Out event naming it, a stored option, Journal Out,
// mark-to-market, cover or corporate-action pair opened by it, or a
// corporate action that closed it; corporate actions of `ignored` (the
// ones applied again with it) do not count. Failing those, the user's own
// use: a sale the user designated against one of the trades (a Manual pair)
// or a group the user locked that holds it; `byUser` (when given) tells
// that kind. Empty when there is none. False when the query fails or an id
// is not a whole number.
bool DescribeTradesUse(Database& db, const std::string& ids, const std::set<int>& ignored, std::string& use,
                       bool* byUser = nullptr);

// The refusal shown for such an undo.
extern const char* const kCorpEventTradesUsedRefusal;

// The first use by another event of a trade the event generated, in words
// ("a Journal Out event of 09/01/2004"); empty when there is none. False
// when the query fails.
bool DescribeEventTradesUse(Database& db, int eventId, std::string& use);

// The refusal of an undo stopped by a locked pair among the event's own
// (a liquidation stores its pairs locked).
extern const char* const kCorpEventLockedRefusal;

// Whether a stored pair that holds one of the event's generated trades is
// locked: its undo (and so its delete) is refused until the user unlocks it.
// False when the query fails.
bool EventGroupsLocked(Database& db, int eventId, bool& locked);

// The user's sales designated against lots the event made (Manual pairs the
// user stored, opened by one of its lots), each as "the sale of MM/DD/YYYY
// (Trans. ID N)", at most five; its undo takes those pairs with the lots.
// False when the query fails.
bool DescribeDesignatedSales(Database& db, int eventId, std::vector<std::string>& sales);

// Whether the event holds a trade here: a link row naming one of the trades
// it changed or made (none once its trades were archived, or when it found
// none on its date). False when the query fails.
bool EventHoldsTrades(Database& db, int eventId, bool& holds);
