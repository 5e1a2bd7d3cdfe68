#pragma once
#include "core/HFieldRecord.h"

// One event_table row as text: six fields, each empty when made. Dates are
// texts that ParseDateTime reads; quantities plain decimals.
class EventRecord : public HFieldRecord {
 public:
  enum Field {
    kEventId = 0,
    kTransId = 1,
    kEventType = 2,
    kEventDate = 3,
    kEventQty = 4,
    kGenTransId = 5,
    // The trade's symbol: a field of the journal-out dialog's own record,
    // which holds the six columns in fields 0 to 5.
    kSymbol = 6,
  };
  EventRecord();
  ~EventRecord() override = default;
  EventRecord(const EventRecord&) = default;
  EventRecord& operator=(const EventRecord&) = default;

  // A new record with the six values copied; the caller owns it.
  virtual EventRecord* Clone() const;
};

// The journal-out dialog's record: ten fields, 0 to 5 the event_table
// columns, 6 the trade's symbol (the column order of EventTable::ListEvents:
// then account name and trade date), 9 free for the dialog.
class JournalEventRecord : public HFieldRecord {
 public:
  enum { kAcctName = 7, kTradeDate = 8, kExtra = 9 };
  JournalEventRecord();
  ~JournalEventRecord() override = default;
};
