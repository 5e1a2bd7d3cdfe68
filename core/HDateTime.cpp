/*
 * Packs calendar dates and times into one sortable 64-bit integer and does parsing, arithmetic,
 * time-zone shifts and report ranges on it. Date text, time counts and date objects are reduced to
 * fields and go through Pack; arithmetic unpacks the fields, carries or borrows between units and
 * packs them anew. Now is built from NowUtc and the standard bias, so the year lists and ranges
 * further down follow a pinned clock. The pinned time and the first trade year are shared across
 * the process. Packing checks no ranges, so a value may hold no real date, and the zone shifts
 * test for that first.
 */
#include "core/HDateTime.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdio>

#include "platform/TimeZone.h"

const char* const g_strAM = "AM";
const char* const g_strPM = "PM";

namespace {

// NoDigits ends a scan but keeps the numbers read before it; TooLong makes ScanDateNumbers refuse
// the whole text.
enum class NumberRead { Read, NoDigits, TooLong };

// Reads an optionally signed decimal number after leading white space, as the
// C library's %d conversion does. A number beyond the signed 64-bit range is
// refused (TooLong) rather than overflowing.
NumberRead ReadNumber(const std::string& text, size_t& pos, long long& out) {
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  // The sign and digits are read through a copy. The caller's position passes the leading blanks
  // at once but moves past the number only when one was read.
  size_t p = pos;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
    negative = text[p] == '-';
    ++p;
  }
  if (p >= text.size() || !std::isdigit(static_cast<unsigned char>(text[p]))) return NumberRead::NoDigits;
  // The negative side reaches one further: LLONG_MIN has the magnitude 9223372036854775808, one
  // more than LLONG_MAX.
  const unsigned long long limit =
      negative ? static_cast<unsigned long long>(LLONG_MAX) + 1ULL : static_cast<unsigned long long>(LLONG_MAX);
  unsigned long long value = 0;
  while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) {
    unsigned digit = static_cast<unsigned>(text[p] - '0');
    // Tested before multiplying, so the product cannot wrap. For a positive number at
    // 922337203685477580 a next digit 7 still fits, because (limit - 7) / 10 is that same value; a
    // digit 8 gives one less and is refused.
    if (value > (limit - digit) / 10) return NumberRead::TooLong;
    value = value * 10 + digit;
    ++p;
  }
  pos = p;
  // The magnitude of LLONG_MIN does not fit the signed type, so that value is returned by name
  // instead of by negation.
  if (negative)
    out = value == limit ? LLONG_MIN : -static_cast<long long>(value);
  else
    out = static_cast<long long>(value);
  return NumberRead::Read;
}

}  // namespace

// The literal characters are matched before the next number is read, so in "2009-1-5" the dashes
// are separators and not minus signs. "2009-1" under "%d-%d-%d" returns 2, and the outputs not
// reached keep the caller's values. Text left over after the pattern is not looked at.
int ScanDateNumbers(const std::string& text, const char* pattern, long long* out, int capacity) {
  size_t pos = 0;
  int count = 0;
  for (const char* p = pattern; *p; ++p) {
    if (*p == '%' && p[1] == 'd') {
      if (count >= capacity) break;
      NumberRead read = ReadNumber(text, pos, out[count]);
      if (read == NumberRead::TooLong) return -1;
      if (read != NumberRead::Read) break;
      ++count;
      ++p;
    } else if (std::isspace(static_cast<unsigned char>(*p))) {
      while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    } else {
      if (pos >= text.size() || text[pos] != *p) break;
      ++pos;
    }
  }
  return count;
}

namespace {

// The signed 64-bit decimal number at the start of the text (leading blanks
// skipped); 0 when no digits lead; saturates at the type's limits.
long long ReadInt64Text(const std::string& text) {
  size_t p = 0;
  while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
    negative = text[p] == '-';
    ++p;
  }
  unsigned long long value = 0;
  const unsigned long long limit = negative ? static_cast<unsigned long long>(LLONG_MAX) + 1ULL : LLONG_MAX;
  while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) {
    unsigned digit = static_cast<unsigned>(text[p] - '0');
    // Once the value sits at the limit, this test holds for each further digit, so it stays there
    // while the remaining digits are consumed.
    if (value > (limit - digit) / 10)
      value = limit;
    else
      value = value * 10 + digit;
    ++p;
  }
  if (negative) return value == limit ? LLONG_MIN : -static_cast<long long>(value);
  return static_cast<long long>(value);
}

PackedTime Pack(long long year, long long month, long long day, long long hour, long long minute, long long second,
                PackedTime reserved) {
  // Each field is masked to its own width, so a negative or oversized number cannot spill into its
  // neighbours: a year of -1 becomes 65535 and a month of -1 becomes 255. 2009-01-05 00:00:00
  // packs as 0x07D9010500000000. Years from 32768 up set the sign bit and so sort before 0.
  std::uint64_t v = (static_cast<std::uint64_t>(year) & 0xFFFF) << 48 |
                    (static_cast<std::uint64_t>(month) & 0xFF) << 40 |
                    (static_cast<std::uint64_t>(day) & 0xFF) << 32 |
                    (static_cast<std::uint64_t>(hour) & 0xFF) << 24 |
                    (static_cast<std::uint64_t>(minute) & 0xFF) << 16 |
                    (static_cast<std::uint64_t>(second) & 0xFF) << 8 |
                    (static_cast<std::uint64_t>(reserved) & 0xFF);
  return static_cast<PackedTime>(v);
}

// A year written with one or two digits, as ParseDateTime reads it: below 30
// in this century, 30 to 99 in the last; any other year as written.
long long FullYearOfWritten(long long year) {
  if (year >= 0 && year < 30) return 2000 + year;
  if (year >= 30 && year < 100) return 1900 + year;
  return year;
}

// How many digits the year of a "month/day/year" text is written with.
size_t YearDigits(const std::string& text) {
  // Counts written digits because the number alone cannot tell "08" from "0008": "3/14/08" gives 2
  // and "3/14/0008" gives 4. Without a second slash the result is 0.
  const size_t first = text.find('/');
  const size_t second = first == std::string::npos ? first : text.find('/', first + 1);
  if (second == std::string::npos) return 0;
  size_t at = second + 1;
  while (at < text.size() && (text[at] == ' ' || text[at] == '+' || text[at] == '-')) ++at;
  size_t digits = 0;
  while (at + digits < text.size() && text[at + digits] >= '0' && text[at + digits] <= '9') ++digits;
  return digits;
}

// The result is 0x00000000FFFFFF00. It is not 0, so IsZero is false for it, but it has no year,
// month or day, so HasRealDate rejects it and the zone shifts leave it alone.
PackedTime FailedConversion() { return Pack(0, 0, 0, 255, 255, 255, 0); }

PackedTime FromTm(const std::tm& t) {
  // The C library counts years from 1900 and months from 0, so tm_year 109 with tm_mon 0 is
  // January 2009.
  long long year = static_cast<long long>(t.tm_year) + 1900;
  // A year outside 16 bits would be cut by Pack into a different, plausible year, so it is
  // reported as a failed conversion.
  if (year < 0 || year > 65535) return FailedConversion();
  return Pack(year, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 0);
}

std::string PlainText(long long y, long long mo, long long d, long long h, long long mi, long long s) {
  // Six 64-bit numbers of at most 20 characters, five separators and the terminator need 126
  // bytes.
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%lld-%lld-%lld %lld:%lld:%lld", y, mo, d, h, mi, s);
  return buffer;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and setting

HDateTime::HDateTime(int year, int month, int day, int hour, int minute, int second) {
  Set(year, month, day, hour, minute, second);
}

HDateTime::HDateTime(const std::string& text) { Parse(text); }

HDateTime::HDateTime(const COleDateTime& date) : m_value(OleDateToHDateTime(date)) {}

HDateTime HDateTime::FromTime64(std::int64_t seconds) {
  HDateTime result;
  result.SetTime64(seconds);
  return result;
}

void HDateTime::Set(int year, int month, int day, int hour, int minute, int second) {
  // The old value is passed in only for its reserved byte, which Pack keeps; the six fields are
  // replaced.
  m_value = Pack(year, month, day, hour, minute, second, m_value);
}

void HDateTime::SetValue(std::uint32_t low, std::uint32_t high) {
  m_value = static_cast<PackedTime>(static_cast<std::uint64_t>(high) << 32 | low);
}

void HDateTime::SetTime64(std::int64_t seconds) {
  std::tm local{};
  std::time_t count = static_cast<std::time_t>(seconds);
  // The comparison catches a count that a narrower time_t would cut. The conversion uses the
  // process's time zone with its daylight saving, whereas UtcToLocal applies the standard bias
  // alone, so the two can differ for a summer moment.
  if (static_cast<std::int64_t>(count) != seconds || !localtime_r(&count, &local)) {
    m_value = FailedConversion();
    return;
  }
  m_value = FromTm(local);
}

void HDateTime::Parse(const std::string& text) {
  // This is the result for text that yields no number, and it also clears the reserved byte that
  // Set would otherwise carry over.
  m_value = 0;
  long long f[6] = {0, 0, 0, 0, 0, 0};
  bool hasTime = text.find(':') != std::string::npos;
  if (text.find('/') != std::string::npos) {
    int n = ScanDateNumbers(text, hasTime ? "%d/%d/%d %d:%d:%d" : "%d/%d/%d", f, 6);
    // Only a year written with one or two digits is widened: "0001" is the
    // year 1, never 2001.
    if (n >= 3 && f[0] != 0 && f[1] != 0 && (YearDigits(text) <= 2 || f[2] == 0)) f[2] = FullYearOfWritten(f[2]);
    // Fields not read stay 0: "3/14" stores month 3, day 14 and year 0, which does not count as a
    // real date. A refused scan returns -1 and leaves the value at 0.
    if (n > 0) Set(static_cast<int>(f[2]), static_cast<int>(f[0]), static_cast<int>(f[1]), static_cast<int>(f[3]),
                   static_cast<int>(f[4]), static_cast<int>(f[5]));
  } else if (text.find('-') != std::string::npos) {
    int n = ScanDateNumbers(text, hasTime ? "%d-%d-%d %d:%d:%d" : "%d-%d-%d", f, 6);
    if (n > 0) Set(static_cast<int>(f[0]), static_cast<int>(f[1]), static_cast<int>(f[2]), static_cast<int>(f[3]),
                   static_cast<int>(f[4]), static_cast<int>(f[5]));
  } else {
    long long value = ReadInt64Text(text);
    // Negative values fall under the same test, so the invalid marker written as a decimal number
    // does not survive; it becomes 0.
    m_value = value < 100 ? 0 : value;
  }
}

// ---------------------------------------------------------------------------
// Fields

const char* HDateTime::GetMonthAbbrev() const {
  static const char* const names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int month = GetMonth();
  return month >= 1 && month <= 12 ? names[month - 1] : nullptr;
}

int HDateTime::GetHour12() const {
  // Hour 13 gives 1, while hours 0 and 12 both leave 0 and are shown as 12.
  int hour = GetHour() % 12;
  return hour == 0 ? 12 : hour;
}

const char* HDateTime::GetAmPm() const { return GetHour() < 12 ? g_strAM : g_strPM; }

// The century rule makes 1900 a common year and 2000 a leap year.
bool HDateTime::IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int HDateTime::DaysInMonth(int month, int year) {
  if (month == 2) return IsLeapYear(year) ? 29 : 28;
  if (month == 4 || month == 6 || month == 9 || month == 11) return 30;
  return 31;
}

// ---------------------------------------------------------------------------
// Clock

namespace {
std::atomic<PackedTime> g_pinnedNowUtc{0};
}  // namespace

void HDateTime::PinNowUtc(PackedTime utc) { g_pinnedNowUtc = utc; }

HDateTime HDateTime::NowUtc() {
  // The pin is loaded once, so the value tested is the value returned even if another thread
  // changes it in between.
  if (const PackedTime pinned = g_pinnedNowUtc.load()) return HDateTime(pinned);
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  HDateTime result;
  result.m_value = gmtime_r(&now, &utc) ? FromTm(utc) : FailedConversion();
  return result;
}

HDateTime HDateTime::Now() {
  HDateTime result = NowUtc();
  result.UtcToLocal();
  return result;
}

PackedTime GetNowValue() { return HDateTime::Now().GetValue(); }

// ---------------------------------------------------------------------------
// Arithmetic

void HDateTime::Add(int years, int months, int days, int hours, int minutes, int seconds) {
  // Amounts of mixed sign are split: the positive parts are added first, then the sizes of the
  // negative parts are subtracted. Both calls receive no negative amount, so the recursion is one
  // level deep. The order shows at month ends: 2009-01-31 plus one month and minus one day goes to
  // March 3, then to March 2.
  if (years < 0 || months < 0 || days < 0 || hours < 0 || minutes < 0 || seconds < 0) {
    auto up = [](int v) { return v > 0 ? v : 0; };
    // Negated in 64 bits and capped, because the size of INT_MIN does not fit an int.
    auto down = [](int v) { return v < 0 ? static_cast<int>(std::min(-static_cast<long long>(v), 1LL * INT_MAX)) : 0; };
    Add(up(years), up(months), up(days), up(hours), up(minutes), up(seconds));
    Subtract(down(years), down(months), down(days), down(hours), down(minutes), down(seconds));
    return;
  }
  // The sums are made in 64 bits, so a field plus INT_MAX cannot overflow.
  long long y = GetYear() + static_cast<long long>(years);
  long long mo = GetMonth() + static_cast<long long>(months);
  long long d = GetDay() + static_cast<long long>(days);
  long long h = GetHour() + static_cast<long long>(hours);
  long long mi = GetMinute() + static_cast<long long>(minutes);
  long long s = GetSecond() + static_cast<long long>(seconds);

  // Carries run from the smallest unit up, so each unit has received its carry before it is
  // reduced.
  mi += s / 60;
  s %= 60;
  h += mi / 60;
  mi %= 60;
  d += h / 24;
  h %= 24;
  // Whole years out of the months first, so the day overflow below steps
  // through real months.
  if (mo > 12) {
    // The 1 is taken off first because months count from 1: month 25 becomes month 1 two years on,
    // and month 24 becomes month 12 one year on.
    y += (mo - 1) / 12;
    mo = (mo - 1) % 12 + 1;
  }
  // A day past the end of its month runs on into the next: 2009-01-31 plus one month is February
  // 31, which becomes March 3. The length is looked up again on each pass, since both month and
  // year may have changed.
  while (d > DaysInMonth(static_cast<int>(mo), static_cast<int>(y))) {
    d -= DaysInMonth(static_cast<int>(mo), static_cast<int>(y));
    if (++mo > 12) {
      mo = 1;
      ++y;
    }
  }
  m_value = Pack(y, mo, d, h, mi, s, m_value);
}

void HDateTime::Subtract(int years, int months, int days, int hours, int minutes, int seconds) {
  // The mirror of the split in Add: the positive parts are subtracted first, then the sizes of the
  // negative ones are added.
  if (years < 0 || months < 0 || days < 0 || hours < 0 || minutes < 0 || seconds < 0) {
    auto up = [](int v) { return v > 0 ? v : 0; };
    auto down = [](int v) { return v < 0 ? static_cast<int>(std::min(-static_cast<long long>(v), 1LL * INT_MAX)) : 0; };
    Subtract(up(years), up(months), up(days), up(hours), up(minutes), up(seconds));
    Add(down(years), down(months), down(days), down(hours), down(minutes), down(seconds));
    return;
  }
  long long y = GetYear();
  long long mo = GetMonth();
  long long d = GetDay();
  long long h = GetHour();
  long long mi = GetMinute();
  long long s = GetSecond();

  long long dMinutes = minutes, dHours = hours, dDays = days;
  if (s < seconds) {
    // Borrows just enough whole minutes, rounded up. Taking 75 seconds from second 10 borrows (65
    // + 59) / 60 = 2 minutes, so 130 - 75 leaves 55, and two more minutes are due from the next
    // unit.
    long long borrow = (seconds - s + 59) / 60;
    dMinutes += borrow;
    s += borrow * 60;
  }
  s -= seconds;
  if (mi < dMinutes) {
    long long borrow = (dMinutes - mi + 59) / 60;
    dHours += borrow;
    mi += borrow * 60;
  }
  mi -= dMinutes;
  if (h < dHours) {
    long long borrow = (dHours - h + 23) / 24;
    dDays += borrow;
    h += borrow * 24;
  }
  h -= dHours;
  d -= dDays;
  // Steps back to the previous month before adding its length, since day 0 is that month's last
  // day: 2009-03-01 minus one day gives day 0, then February with day 28.
  while (d < 1) {
    if (mo <= 1) {
      mo = 12;
      --y;
    } else {
      --mo;
    }
    d += DaysInMonth(static_cast<int>(mo), static_cast<int>(y));
  }
  mo -= months;
  if (mo < 1) {
    // Month 0 borrows one year and becomes 12. January minus 14 months is month -13, which borrows
    // (12 + 13) / 12 = 2 years and ends as month 11.
    long long borrow = (12 - mo) / 12;
    y -= borrow;
    mo += borrow * 12;
  }
  y -= years;
  m_value = Pack(y, mo, d, h, mi, s, m_value);
}

// The sign test rejects 0 and the negative invalid marker; the field tests reject partly filled
// dates and failed conversions.
bool HDateTime::HasRealDate() const { return m_value > 0 && GetYear() != 0 && GetMonth() != 0 && GetDay() != 0; }

void HDateTime::ShiftMinutes(long long minutes) {
  // The hours are held to the int range, so a shift never turns round.
  unsigned long long magnitude =
      minutes < 0 ? 0ULL - static_cast<unsigned long long>(minutes) : static_cast<unsigned long long>(minutes);
  // Add and Subtract receive the size, and the sign picks between them: -330 minutes becomes 5
  // hours and 30 minutes to subtract. A shift of 0 calls neither.
  int hours = static_cast<int>(std::min(magnitude / 60, static_cast<unsigned long long>(INT_MAX)));
  int rest = static_cast<int>(magnitude % 60);
  if (minutes > 0)
    Add(0, 0, 0, hours, rest, 0);
  else if (minutes < 0)
    Subtract(0, 0, 0, hours, rest, 0);
}

void HDateTime::LocalToUtc() {
  if (!HasRealDate()) return;
  // With a bias of 300, local 20:00 becomes 01:00 UTC on the next day.
  ShiftMinutes(platform::StandardBiasMinutes());
}

void HDateTime::UtcToLocal() {
  if (!HasRealDate()) return;
  // Widened before it is negated, so the negation is done in 64 bits.
  ShiftMinutes(-static_cast<long long>(platform::StandardBiasMinutes()));
}

void HDateTime::ZoneToLocal(int hours, int minutes) {
  if (!HasRealDate()) return;
  // For a zone 8 hours behind UTC and a local bias of 300, the shift is 480 - 300 = 180 minutes,
  // so 12:00 there is 15:00 here.
  ShiftMinutes(static_cast<long long>(hours) * 60 + minutes - platform::StandardBiasMinutes());
}

// ---------------------------------------------------------------------------
// Date type bridges

PackedTime OleDateToHDateTime(const COleDateTime& date) {
  // Each field of an invalid date reads as -1, which packs as 255 (65535 for the year).
  return Pack(date.GetYear(), date.GetMonth(), date.GetDay(), date.GetHour(), date.GetMinute(), date.GetSecond(), 0);
}

// The reserved byte has no counterpart in the date object, so converting there and back leaves it
// 0.
COleDateTime HDateTimeToOleDate(PackedTime value) {
  HDateTime t(value);
  return COleDateTime(t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(), t.GetMinute(), t.GetSecond());
}

// HDateTime::Parse can read this form back, as it takes text with dashes and no slash as year
// first.
std::string HDateTimeToText(PackedTime value) {
  HDateTime t(value);
  return PlainText(t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(), t.GetMinute(), t.GetSecond());
}

std::string OleDateToText(const COleDateTime& date) {
  return PlainText(date.GetYear(), date.GetMonth(), date.GetDay(), date.GetHour(), date.GetMinute(),
                   date.GetSecond());
}

std::string OleDateTimePairToText(const COleDateTime& date, const COleDateTime& time) {
  return PlainText(date.GetYear(), date.GetMonth(), date.GetDay(), time.GetHour(), time.GetMinute(),
                   time.GetSecond());
}

std::string OleDateToUtcText(const COleDateTime& date) {
  // An invalid date becomes the invalid marker, which the shift leaves alone. Its text then shows
  // 65535 and 255 for the fields, where OleDateToText shows -1.
  HDateTime t(OleDateToHDateTime(date));
  t.LocalToUtc();
  return HDateTimeToText(t.GetValue());
}

std::string OleDateTimeToDisplayText(const COleDateTime& date, const COleDateTime& time) {
  auto two = [](int v) {
    std::string s = std::to_string(v);
    // Only 0 to 9 are padded, so the -1 of an invalid object stays "-1".
    return v >= 0 && v < 10 ? "0" + s : s;
  };
  return std::to_string(date.GetMonth()) + "/" + std::to_string(date.GetDay()) + "/" +
         std::to_string(date.GetYear()) + " " + two(time.GetHour()) + ":" + two(time.GetMinute()) + ":" +
         two(time.GetSecond());
}

// ---------------------------------------------------------------------------
// Report ranges

int FirstCalendarYear() { return 1900; }

// Taken from the local clock, so the last allowed year moves on at local midnight of the new year,
// in standard time.
int LastCalendarYear() { return HDateTime::Now().GetYear(); }

int RangeFirstYear(int /*kind*/) { return FirstCalendarYear(); }

int TaxYearForRange(int /*kind*/) { return HDateTime::Now().GetYear(); }

PackedTime RangeStartDate(int /*kind*/) {
  HDateTime t;
  t.Set(1900, 1, 1, 0, 0, 0);
  return t.GetValue();
}

// Carries the current time of day; DayEnd keeps only its date and extends it to the last second.
PackedTime RangeEndDate(int /*kind*/) { return GetNowValue(); }

namespace {
std::atomic<int> g_firstTradeYear{0};
}  // namespace

int FirstYear() {
  const int now = HDateTime::Now().GetYear();
  const int trade = g_firstTradeYear.load();
  // The stored year is compared with the clock on each call, so one after the current year is
  // passed over without being erased. With nothing usable stored and 2020 as the current year, the
  // result is 2010.
  return trade > 0 && trade <= now ? trade : now - 10;
}

void SetFirstTradeYear(int year) { g_firstTradeYear.store(year > 0 ? year : 0); }

// Both end years count: from 2010 to 2020 there are 11.
int YearCountForRange(int /*kind*/) { return HDateTime::Now().GetYear() - FirstYear() + 1; }

COleDateTime DayStart(int kind) {
  HDateTime t(RangeStartDate(kind));
  return COleDateTime(t.GetYear(), t.GetMonth(), t.GetDay(), 0, 0, 0);
}

COleDateTime DayEnd(int kind) {
  HDateTime t(RangeEndDate(kind));
  return COleDateTime(t.GetYear(), t.GetMonth(), t.GetDay(), 23, 59, 59);
}

void DayStart(COleDateTime& out, int kind) { out = DayStart(kind); }

void DayEnd(COleDateTime& out, int kind) { out = DayEnd(kind); }

// Period types 1 to 4 are separate stretches of the year, while 5 to 8 each start on January 1 and
// end later and later. Type 2 of 2009 runs from 2009-04-01 00:00:00 to 2009-05-31 23:59:59; a
// limit of noon on April 15 moves only the end.
void GetPeriodRange(int year, int periodType, PackedTime limit, int firstYear, PackedTime& from, PackedTime& to) {
  struct Period {
    int fromMonth, toMonth, toDay;
  };
  // Indexed by PeriodType: All, 1to3, 4to5, 6to8, 9to12, First, Second, Third, Forth.
  static const Period periods[9] = {{1, 12, 31}, {1, 3, 31}, {4, 5, 31}, {6, 8, 31}, {9, 12, 31},
                                    {1, 3, 31},  {1, 5, 31}, {1, 8, 31}, {1, 12, 31}};
  // An unknown period type yields January 1 alone.
  Period p = periodType >= 0 && periodType < 9 ? periods[periodType] : Period{1, 1, 1};
  int fromYear = year != 0 ? year : firstYear;
  int toYear = year != 0 ? year : HDateTime(limit).GetYear();
  HDateTime f, t;
  f.Set(fromYear, p.fromMonth, 1, 0, 0, 0);
  t.Set(toYear, p.toMonth, p.toDay, 23, 59, 59);
  from = f.GetValue();
  to = t.GetValue();
  // Packed values compare in time order, so the limit applies directly. A period wholly after the
  // limit collapses to the limit itself at both ends.
  if (from > limit) from = limit;
  if (to > limit) to = limit;
  // Needed for year 0 when the first year lies after the limit's year: the start is pulled back to
  // the limit, yet a period ending in March may end before it. Both ends then become the start, so
  // the range never runs backwards.
  if (from > to) to = from;
}
