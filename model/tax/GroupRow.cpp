/*
 * Gives a new row one field per id, kGrpId through kLocked.
 */
#include "model/tax/GroupRow.h"

GroupRow::GroupRow() {
  for (int field = kGrpId; field <= kLocked; ++field) AddField(field);
}
