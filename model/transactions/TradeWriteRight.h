#pragma once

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

  static TradeWriteRight CorporateAction(int eventId = 0) { return TradeWriteRight(Work::kCorporateAction, eventId); }
  static TradeWriteRight OptionEvent(int eventId = 0) { return TradeWriteRight(Work::kOptionEvent, eventId); }
  static TradeWriteRight MarkToMarket(int eventId = 0) { return TradeWriteRight(Work::kMarkToMarket, eventId); }
  static TradeWriteRight Archive() { return TradeWriteRight(Work::kArchive, 0); }

  Work work() const { return m_Work; }
  // The event whose work this is; 0 when the work spans events (a unit of
  // re-applied actions, the archive).
  int eventId() const { return m_EventId; }
  bool any() const { return m_Work != Work::kNone; }

 private:
  TradeWriteRight(Work work, int eventId) : m_Work(work), m_EventId(eventId) {}

  Work m_Work = Work::kNone;
  int m_EventId = 0;
};
