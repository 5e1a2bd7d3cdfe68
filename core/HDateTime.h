#pragma once
#include <cstdint>
#include <ctime>
#include <string>

#include "platform/OleDateTime.h"

// The OLE-style date type of the platform layer, used throughout the program.
using platform::COleDateTime;

// A packed date-time: from the most significant end a 16-bit year, then one
// byte each for month, day, hour, minute and second, and a reserved zero byte.
// Compared as a signed 64-bit integer its order is the chronological order.
// 0 means "no date".
using PackedTime = std::int64_t;

// The value of an invalid source date: year 65535, every other field 255
// (negative, so it sorts before 0).
constexpr PackedTime kInvalidPackedTime = static_cast<PackedTime>(0xFFFFFFFFFFFFFF00ULL);

// Day-half suffixes.
extern const char* const g_strAM;
extern const char* const g_strPM;

class HDateTime {
 public:
  HDateTime() = default;
  HDateTime(const PackedTime& value) : m_value(value) {}  // NOLINT: a packed value is a date-time
  // From fields, as Set.
  HDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
  // Reads the text with Parse.
  explicit HDateTime(const std::string& text);
  // The calendar fields of a date object; the invalid marker when it is not valid.
  explicit HDateTime(const COleDateTime& date);
  // From a time count (seconds since 1970-01-01 UTC), see SetTime64. (A
  // named maker rather than a constructor: on this platform the time count and
  // the packed value are the same integer type.)
  static HDateTime FromTime64(std::int64_t seconds);

  virtual ~HDateTime() = default;
  HDateTime(const HDateTime&) = default;
  HDateTime& operator=(const HDateTime&) = default;

  // Stores the six fields (year truncated to 16 bits, the others to 8 bits);
  // the reserved byte is left as it is. Nothing is range-checked.
  void Set(int year, int month, int day, int hour, int minute, int second);
  // Stores the value from its lower and upper 32-bit halves.
  void SetValue(std::uint32_t low, std::uint32_t high);
  // Converts a time count (seconds since 1970-01-01 UTC, 64-bit) to local
  // calendar fields with the C library's local-time conversion; when it cannot
  // be converted, year, month and day become 0 and hour, minute and second 255.
  void SetTime64(std::int64_t seconds);
  // Reads "m/d/y[ h:m:s]", "y-m-d[ h:m:s]" or the decimal packed value (values
  // below 100 give 0). A month-first date whose year is below 100 ("3/14/08")
  // takes ParseDateTime's two-digit rule: below 30 is 20yy, 30 to 99 is 19yy
  // (not for "0/0/0", which is no date). Nothing is range-checked; unreadable
  // text, and a date with a field number beyond the signed 64-bit range,
  // give 0.
  void Parse(const std::string& text);

  PackedTime GetValue() const { return m_value; }
  std::uint32_t GetLow() const { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(m_value)); }
  std::uint32_t GetHigh() const { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(m_value) >> 32); }
  bool IsZero() const { return m_value == 0; }

  // The fields, read from the packed value (inline: the wash pass reads
  // them millions of times per regroup).
  int GetYear() const { return Field(48, 0xFFFF); }  // 0..65535
  int GetMonth() const { return Field(40, 0xFF); }   // 1..12 for a real date
  int GetDay() const { return Field(32, 0xFF); }     // 1..31
  int GetHour() const { return Field(24, 0xFF); }    // 0..23
  int GetMinute() const { return Field(16, 0xFF); }  // 0..59
  int GetSecond() const { return Field(8, 0xFF); }   // 0..59
  // "Jan" .. "Dec"; null for any other month.
  const char* GetMonthAbbrev() const;
  // Hour on the 12-hour clock, 0 shown as 12.
  int GetHour12() const;
  // "AM" below hour 12, "PM" otherwise.
  const char* GetAmPm() const;

  // 29 for February of a leap year, 28 otherwise; 30 for April, June,
  // September, November; 31 for every other month number.
  static int DaysInMonth(int month, int year);
  static bool IsLeapYear(int year);

  bool operator<(const HDateTime& other) const { return m_value < other.m_value; }
  bool operator>(const HDateTime& other) const { return m_value > other.m_value; }
  bool operator<=(const HDateTime& other) const { return m_value <= other.m_value; }
  bool operator>=(const HDateTime& other) const { return m_value >= other.m_value; }
  bool operator==(const HDateTime& other) const { return m_value == other.m_value; }
  bool operator!=(const HDateTime& other) const { return m_value != other.m_value; }

  // The current UTC time, and the current local time (UTC shifted by the
  // standard time-zone bias).
  static HDateTime NowUtc();
  static HDateTime Now();
  // Pins the clock (tests): while a UTC value other than 0 is pinned, NowUtc
  // gives it (and Now its local time); pinning 0 lets the clock run again.
  static void PinNowUtc(PackedTime utc);

  // Calendar arithmetic. A negative amount goes the other way.
  void Add(int years, int months, int days, int hours, int minutes, int seconds);
  void Subtract(int years, int months, int days, int hours, int minutes, int seconds);

  // Shifts by the standard time-zone bias B (UTC = local + B minutes); daylight
  // saving is never applied. A value without a real date (0, the invalid
  // marker, no year, month or day) is left as it is.
  void LocalToUtc();
  void UtcToLocal();
  // Turns a time of a zone whose offset from UTC is minus the given hours and
  // minutes into local time: shifted by (hours * 60 + minutes - B) minutes.
  void ZoneToLocal(int hours, int minutes);

 private:
  void ShiftMinutes(long long minutes);
  bool HasRealDate() const;
  // The field that many bits up in the packed value, under the mask.
  int Field(unsigned shift, std::uint64_t mask) const {
    return static_cast<int>(static_cast<std::uint64_t>(m_value) >> shift & mask);
  }

  PackedTime m_value = 0;
};

// Reads numbers from the text with a pattern of "%d" conversions, literal
// characters and blanks (a blank matches any run of white space), as sscanf
// does. Returns the count of numbers read (0 when the first one fails), or -1
// when a number lies beyond the signed 64-bit range: such a text is refused
// whole rather than read in part.
int ScanDateNumbers(const std::string& text, const char* pattern, long long* out, int capacity);

// Comparisons of bare packed values.
inline bool PackedTimeLess(PackedTime a, PackedTime b) { return a < b; }
inline bool PackedTimeGreater(PackedTime a, PackedTime b) { return a > b; }
inline bool PackedTimeGreaterOrEqual(PackedTime a, PackedTime b) { return a >= b; }

// The packed value of HDateTime::Now.
PackedTime GetNowValue();

// Bridges to the date type.
PackedTime OleDateToHDateTime(const COleDateTime& date);
COleDateTime HDateTimeToOleDate(PackedTime value);
// "2009-1-5 9:3:0": fields in plain decimal without leading zeros.
std::string HDateTimeToText(PackedTime value);
// The same form from the object's fields (-1 for a field of an invalid object).
std::string OleDateToText(const COleDateTime& date);
// The same form from the date part of the first object and the time part of the second.
std::string OleDateTimePairToText(const COleDateTime& date, const COleDateTime& time);
// OleDateToHDateTime, shifted to UTC, in the same form.
std::string OleDateToUtcText(const COleDateTime& date);
// "1/5/2009 09:03:07": month/day/year plain, hour, minute and second two digits.
std::string OleDateTimeToDisplayText(const COleDateTime& date, const COleDateTime& time);

// The years the program's calendar takes: its date fields run from
// 1900-01-01 to today and its year lists from 1900 to the current year. A
// date from outside (a statement, a file of corporate actions) in another
// year is refused.
int FirstCalendarYear();  // 1900
int LastCalendarYear();   // the current year (local)

// Default report ranges and year lists. The range kind is 1 (all dates) or
// 2 (within a tax year); both give the same results.
int RangeFirstYear(int kind);         // 1900
int TaxYearForRange(int kind);        // the current year
PackedTime RangeStartDate(int kind);  // 1900-01-01 00:00:00
PackedTime RangeEndDate(int kind);    // now (local)
// The first entry of the year lists: the year of the earliest trade when one
// is known (SetFirstTradeYear), else the current year - 10.
int FirstYear();
// Records the year of the earliest trade; 0 (or a year after the current
// one) forgets it.
void SetFirstTradeYear(int year);
int YearCountForRange(int kind);      // the years from FirstYear() to the current one
COleDateTime DayStart(int kind);      // date of RangeStartDate at 00:00:00
COleDateTime DayEnd(int kind);        // date of RangeEndDate at 23:59:59
void DayStart(COleDateTime& out, int kind);
void DayEnd(COleDateTime& out, int kind);

// The first and last moment of a tax period (a PeriodType value) of a year,
// limited by the limit date. Year 0: from the first year to the year of the
// limit date.
void GetPeriodRange(int year, int periodType, PackedTime limit, int firstYear, PackedTime& from, PackedTime& to);
