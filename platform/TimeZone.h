#pragma once

namespace platform {

// The local time zone's standard bias in minutes, as UTC minus local time
// (west of Greenwich is positive, New York gives 300). Daylight saving is never
// applied. Read from tzdata through the TZ setting of the process.
int StandardBiasMinutes();

// Pins the bias (tests); call with no value to go back to the system's.
void SetStandardBiasOverride(int minutes);
void ClearStandardBiasOverride();

}  // namespace platform
