#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/events/EventTableOptionDeletion.h"

class DBQueryResult;
class TransRecord;

// Undoes a batch of option exercises, assignments and expiries with a few
// set-wide statements: what UndoOptionEvent does for each event (the
// option's closing trade, its option group, the event, its cover event and
// the cover groups that pair the covering lot with the underlying trade go,
// and the underlying trade and the covering lot each when the event
// recorded that the program generated it; an underlying trade the user
// chose, or one the event does not say of, stays, without the premium the
// event carried into it), with the same refusals, read for the whole batch
// at once. A generated trade that anything else uses (another event,
// another pair) makes the batch fail, so that its events are undone one at
// a time.
//
// Write runs inside a transaction the caller holds: false when one event of
// the batch is refused (a locked or manual pair, a Mark-to-Market or Journal
// Out event on one of its trades, a locked index option trade, an event
// that is not the current client's or not whole) or a statement fails; the
// caller then rolls the whole batch back. Nothing in memory changes before
// Apply, which the caller calls once the batch's work stands.
class OptionEventBatchUndo {
 public:
  // rows [first, end) of EventTable::SelectEventsOfType: event id, event
  // trade id, that trade's action as a number, its symbol.
  bool Write(const DBQueryResult& rows, int first, int end);
  // Takes the batch's pairs out of the fixed grouping and announces its
  // symbols changed.
  void Apply();
  // The underlying trades that stayed and the generated trades that went.
  const OptionUndoTrades& Trades() const { return m_trades; }

 private:
  std::map<std::string, std::set<std::int64_t>> m_removedPairs;  // by symbol
  std::set<std::string> m_changedSymbols;
  OptionUndoTrades m_trades;
};

// Takes an event's premium share out of the underlying trade it was carried
// into: trans_exassadj less the premium, trans_total recomputed with it, both
// at 6 decimals; nothing else of the trade changes.
void TakePremiumOut(TransRecord& trade, double premium);

// The kinds of option event an undo tells apart, shared with the undo of one
// event: an expiry (no underlying trade), an automatic exercise or
// assignment (its event names the option trade itself as generated trade and
// moved no premium), an index option (its event goes with its trade).
bool IsOptionExpiry(int action);
bool IsAutomaticOptionEvent(int action);
bool IsIndexOptionSymbol(const std::string& symbol);
