#pragma once
#include "core/HFieldRecord.h"

// One m2m_event_table row: 0 event id, 1 event date (the decimal text of the
// packed value), 2 account id. Every slot is empty when made.
class M2MEventRow : public HFieldRecord {
 public:
  enum { kEventId = 0, kEventDate = 1, kAcctId = 2 };
  M2MEventRow();
  ~M2MEventRow() override = default;
};

// One m2m_trans_table row: 0 event id, 1 open_trans_id, 2 close_trans_id.
class M2MTransRow : public HFieldRecord {
 public:
  enum { kEventId = 0, kOpenTransId = 1, kCloseTransId = 2 };
  M2MTransRow();
  ~M2MTransRow() override = default;
};

// A scratch row of seven text slots, ids 0 to 6, for the option-event
// processor and the dialogs; it carries no rule of its own.
class SevenFieldRecord : public HFieldRecord {
 public:
  SevenFieldRecord();
  ~SevenFieldRecord() override = default;
};
