/*
 * Cuts packed times to whole days, reads id texts, and builds the SQL filter for one day.
 */
#include "model/events/CorpEventShared.h"

#include "core/TextConv.h"
#include "ledgerbase/SqlLiteral.h"

namespace corpevent {

const char* const kNullText = "NULL";
const char* const kNotAppliedDate = "1900-01-01 00:00:00";

HDateTime DayOf(PackedTime value) {
  if (value == 0) return HDateTime();
  HDateTime date(value);
  return HDateTime(date.GetYear(), date.GetMonth(), date.GetDay());
}

int ExcludedId(const std::string& excludeId) {
  const std::string trimmed = Trim(excludeId);
  // " 12 " gives 12, since the blanks are trimmed before the check.
  if (trimmed.empty() || !IsSqlInteger(trimmed)) return -1;
  return StrToInt(trimmed);
}

std::string DayRange(const HDateTime& date) {
  const HDateTime first(date.GetYear(), date.GetMonth(), date.GetDay(), 0, 0, 0);
  // BETWEEN includes both ends, so 23:59:59 closes the day for times in whole seconds.
  const HDateTime last(date.GetYear(), date.GetMonth(), date.GetDay(), 23, 59, 59);
  return " and event_date BETWEEN " + SqlText(HDateTimeToSqlUtc(first)) + " and " + SqlText(HDateTimeToSqlUtc(last));
}

}  // namespace corpevent
