#pragma once
// Values and small helpers that the sources of CorpEventTable share.
#include <string>

#include "core/HDateTime.h"

namespace corpevent {

// The type text of a root event, and the applied date of an unapplied event.
extern const char* const kNullText;
extern const char* const kNotAppliedDate;

// The day of a packed date-time (its time of day set to 00:00:00); 0 stays 0.
HDateTime DayOf(PackedTime value);

// The id an "exclude" argument names; -1 (which no event has) for "-1", an
// empty text or a text that is not a whole number.
int ExcludedId(const std::string& excludeId);

// " and event_date BETWEEN '<day 00:00:00>' and '<day 23:59:59>'" in UTC.
std::string DayRange(const HDateTime& date);

}  // namespace corpevent
