#pragma once
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/HDateTime.h"

// Deleting a trade that takes part in an option exercise, assignment or
// expiry, and undoing such events: each turns into one deletion of the whole
// event through EventTable.

// What DeleteOptionEventTrade did when it deleted nothing and has nothing
// more to report: the user answered No, or a refusal was shown with its
// reason.
constexpr int kOptionEventDeclined = 1;

// Asks the user (through the message presenter) and deletes the event of the
// trade. 0 when the event was deleted; kOptionEventDeclined when the user
// declined or the refusal was shown; -1 when no event was found or the
// deletion failed (the caller says so). Only what the program generated for
// the event goes with it, besides the trade being deleted: the underlying
// trade and the covering lot each go when the event recorded that the
// program generated it, and stay when it recorded that the user chose it
// (the underlying trade without the event's premium, the covering lot as it
// was before the event). For a trade whose event does not say (recorded
// before that was kept) the user is asked, naming the trade; No, the
// default, keeps it. The first question says what goes and what stays. The
// premium change is written in the deletion's own transaction: a refused or
// failed deletion leaves the trade as it was. The last argument is accepted
// and ignored.
int DeleteOptionEventTrade(const std::string& tradeId, int action, std::string symbol, int unused = 0);

// What an undo did with the trades of the underlying its events named.
struct OptionUndoTrades {
  // The underlying trades that stayed (without the premium), in event order:
  // the ones the user chose for an event, and the ones an event does not say
  // of (recorded before that was kept).
  std::vector<std::string> kept;
  // Those of kept that the user chose.
  std::set<std::string> chosen;
  // The trades the program generated for the events (underlying trades and
  // covering lots), which went with them, in event order; the first
  // kMostDescribed are described as they stood ("Sell 100 XYZ on 04/01/2010
  // (Trans. ID 193)").
  std::vector<std::string> removed;
  std::map<std::string, std::string> removedText;
  static constexpr size_t kMostDescribed = 20;

  // Adds what another undo did.
  void Append(const OptionUndoTrades& other);
  bool operator==(const OptionUndoTrades&) const = default;
};

// "Sell 100 XYZ on 04/01/2010 (Trans. ID 193)"; empty when the trade
// cannot be read.
std::string OptionUndoTradeLine(const std::string& tradeId);

// Undoes one event without questions, as the deletion of its option's
// closing trade does: the closing trade, its option group, the event and
// its cover event go, and so do the underlying trade and the covering lot
// when the event recorded that the program generated them; an underlying
// trade the user chose, or one the event does not say of, stays (without
// the premium when removeAdjustment is set), and so does a covering lot the
// user chose or the event does not say of. True when the event is gone or
// the id is empty; then trades, when given, gains what stayed and what went
// (nothing for an expiry or an automatic event).
bool UndoOptionEvent(const std::string& eventId, int action, std::string symbol, bool removeAdjustment,
                     bool useTransaction, OptionUndoTrades* trades = nullptr);

// Undoes every event of the type in the date range (no filter unless both
// dates are set) of the selected accounts ("-1", "-2", "-3" or one of the
// current client's account ids). True when every selected event was undone;
// the others are still undone after one fails. trades, when given, gains
// what stayed and what went, in event order.
bool UndoOptionEvents(const std::string& accountSelector, int eventType, const HDateTime& from,
                      const HDateTime& to, OptionUndoTrades* trades = nullptr);
