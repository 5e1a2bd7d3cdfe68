#pragma once
#include <algorithm>
#include <vector>

// The right by which an event's own work writes the trades the event owns:
// a corporate action's apply, re-apply, undo and delete; an option,
// covered-option or Journal Out event's processing, deletion and undo; a
// mark-to-market event's; and the prior-year archive, which takes an event's
// trades out (and puts them back) only whole.
//
// The transaction store refuses to delete a trade that an event made or
// closed, or to change its date, quantity, price, action or symbol, unless
// the HTransDAO doing it was built with the right of the work that owns the
// trade. A right is only ever given explicitly, where the event's own code
// builds its store; a default HTransDAO has none. A change of what a
// re-apply keeps (account, notes, fees) needs no right.
//
// A right built for one event (its id given) lets through only that
// event's holds: a trade another event of the same kind holds stays
// refused. A right without an event is work that spans the events of its
// kind (a unit of re-applied actions, a batch undo, the processing of new
// events) and lets through every hold of its kind.
class TradeWriteRight {
 public:
  enum class Work {
    kNone = 0,
    kCorporateAction,  // a corporate action's apply, re-apply, undo, delete
    kOptionEvent,      // exercise, assignment, expiry, covered and Journal Out events
    kMarkToMarket,     // mark-to-market events
    kArchive,          // the prior-year archive and its restore, events whole
  };

  // No right: what a user's or a tool's write gets.
  TradeWriteRight() = default;

  static TradeWriteRight CorporateAction(long long eventId = 0) {
    return TradeWriteRight(Work::kCorporateAction, eventId);
  }
  static TradeWriteRight OptionEvent(long long eventId = 0) { return TradeWriteRight(Work::kOptionEvent, eventId); }
  static TradeWriteRight MarkToMarket(long long eventId = 0) { return TradeWriteRight(Work::kMarkToMarket, eventId); }
  static TradeWriteRight Archive() { return TradeWriteRight(Work::kArchive, 0); }

  // The same right for one more event of its kind (an option event deleted
  // together with the cover event it closed). A right that spans its
  // kind's events stays so.
  TradeWriteRight And(long long eventId) const {
    TradeWriteRight joined = *this;
    if (!m_Events.empty() && eventId > 0) joined.m_Events.push_back(eventId);
    return joined;
  }

  Work work() const { return m_Work; }
  // The events whose work this is; empty when the work spans its kind's
  // events.
  const std::vector<long long>& events() const { return m_Events; }
  bool ForEvent(long long eventId) const {
    return m_Events.empty() || std::find(m_Events.begin(), m_Events.end(), eventId) != m_Events.end();
  }
  bool any() const { return m_Work != Work::kNone; }

 private:
  TradeWriteRight(Work work, long long eventId) : m_Work(work) {
    if (eventId > 0) m_Events.push_back(eventId);
  }

  Work m_Work = Work::kNone;
  std::vector<long long> m_Events;
};
