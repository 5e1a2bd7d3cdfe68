/*
 * Gives each row type its text slots, numbered from 0 without gaps.
 */
#include "model/events/HM2MEventRows.h"

M2MEventRow::M2MEventRow() {
  for (int id = 0; id < 3; ++id) AddField(id);
}

M2MTransRow::M2MTransRow() {
  for (int id = 0; id < 3; ++id) AddField(id);
}

SevenFieldRecord::SevenFieldRecord() {
  for (int id = 0; id < 7; ++id) AddField(id);
}
