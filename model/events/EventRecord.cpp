/*
 * Gives the two event records their empty fields on construction, and clones an event row by
 * copying its texts.
 */
#include "model/events/EventRecord.h"

EventRecord::EventRecord() {
  for (int id = kEventId; id <= kGenTransId; ++id) AddField(id);
}

EventRecord* EventRecord::Clone() const {
  auto* copy = new EventRecord();
  for (int id = kEventId; id <= kGenTransId; ++id) copy->Set(id, Get(id));
  return copy;
}

JournalEventRecord::JournalEventRecord() {
  for (int id = 0; id < 10; ++id) AddField(id);
}
