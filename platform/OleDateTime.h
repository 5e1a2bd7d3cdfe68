#pragma once
#include <ctime>
#include <string>

namespace platform {

// A date and time held as days since 1899-12-30 00:00:00 in a double: the
// whole part counts days (negative before the base day), the fraction is the
// time of day (for a negative value the fraction is taken as a positive time,
// so -1.25 is 1899-12-29 06:00). Valid dates run from 100-01-01 to
// 9999-12-31 23:59:59. A value carries a status; the field getters of a value
// that is not valid give -1.
class COleDateTime {
 public:
  enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

  // Flags of Format and ParseDateTime.
  static constexpr unsigned kDateOnly = 0x1;  // ignore / leave out the time part
  static constexpr unsigned kTimeOnly = 0x2;  // ignore / leave out the date part

  static constexpr double kMinDate = -657434.0;  // 100-01-01
  static constexpr double kMaxDate = 2958466.0;  // 10000-01-01, exclusive

  // 1899-12-30 00:00:00, valid.
  COleDateTime();
  // From a day count; invalid when outside the valid range or not a number.
  explicit COleDateTime(double days);
  // From fields; invalid when a field is out of range (see SetDateTime).
  COleDateTime(int year, int month, int day, int hour, int minute, int second);
  // From a time count (seconds since 1970-01-01 UTC) in the process's local
  // time; invalid when it cannot be converted.
  static COleDateTime FromTimeCount(std::time_t seconds);

  // The current local date and time; the pinned value while one is pinned.
  static COleDateTime GetCurrentTime();
  // Pins the clock of GetCurrentTime (tests) to a local day count; 0 lets it
  // run again. Pin it together with the clock of the core's date-time.
  static void PinCurrentTime(double localDays);

  // Set all fields; returns 0 on success, 1 when a field is out of range
  // (year 100..9999, month 1..12, day 1..days of the month, hour 0..23,
  // minute 0..59, second 0..59); the value then becomes invalid.
  int SetDateTime(int year, int month, int day, int hour, int minute, int second);
  // The date at 00:00:00.
  int SetDate(int year, int month, int day);
  // The time of day on 1899-12-30.
  int SetTime(int hour, int minute, int second);

  DateTimeStatus GetStatus() const { return m_status; }
  void SetStatus(DateTimeStatus status) { m_status = status; }
  bool IsValid() const { return m_status == valid; }

  // Fields; -1 when the value is not valid.
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 = Sunday .. 7 = Saturday
  int GetDayOfYear() const;  // 1 = 1 January

  // Reads a date and/or time in the US English forms (month first):
  // "1/5/2009", "01/05/2009 09:03:07", "1-5-2009", "2009-01-05 9:03 PM",
  // "January 5, 2009", "5 Jan 2009 10:20", "10:20:30", "9:03 AM", "1/5".
  // Two-digit years below 30 are 20xx, others 19xx; a missing year is the
  // current one; a day and month given the wrong way round (13/5/2009) are
  // swapped when that makes a date. A time alone gives that time on
  // 1899-12-30. True on success; otherwise the value becomes 0, invalid.
  bool ParseDateTime(const std::string& text, unsigned flags = 0);

  // The US English display form "1/5/2009 9:03:07 AM": the date alone when the
  // time is midnight, the time alone when the date is 1899-12-30; kDateOnly and
  // kTimeOnly pick one part. Empty for a value that is not valid.
  std::string Format(unsigned flags = 0) const;
  // Formats with strftime-style conversions, English names, independent of the
  // process locale: %a %A %b %B %c %d %H %I %j %m %M %p %S %w %x %X %y %Y %%;
  // a "#" after "%" drops leading zeros. Empty for a value that is not valid.
  std::string Format(const std::string& pattern) const;

  // Day counts on a continuous scale (before 1899-12-30 the time of day counts
  // forward), so values compare and subtract as points in time.
  double GetLinear() const;
  // Adds (or, negative, subtracts) a number of days.
  COleDateTime& AddDays(double days);

  // Comparisons of points in time; a value that is not valid compares false
  // with every other value, and equal only to itself by day count and status.
  bool operator==(const COleDateTime& other) const;
  bool operator!=(const COleDateTime& other) const { return !(*this == other); }
  bool operator<(const COleDateTime& other) const;
  bool operator>(const COleDateTime& other) const { return other < *this; }
  bool operator<=(const COleDateTime& other) const;
  bool operator>=(const COleDateTime& other) const { return other <= *this; }

  // Days between two values (this minus other); 0 when either is not valid.
  double operator-(const COleDateTime& other) const;

  // The day count itself.
  double m_dt;
  DateTimeStatus m_status;

 private:
  bool Fields(int& year, int& month, int& day, int& hour, int& minute, int& second) const;
};

// Days from 1899-12-30 to the given civil date (proleptic Gregorian calendar).
long long DaysFromOleBase(int year, int month, int day);

}  // namespace platform
