/*
 * Converts between calendar fields, text and a day count in a double, where 0.0 is midnight of
 * 1899-12-30 and the fraction is the time of day. Before that day the fraction still runs forward
 * from midnight, so -1.25 is 1899-12-29 06:00. Setters and the parser end in SetDateTime or
 * SetTime, which check ranges and encode through Compose; getters and both Format methods decode
 * through Fields. Ordering and day arithmetic go through GetLinear, because the stored number does
 * not grow evenly below zero. Bad input shows as an invalid status rather than an exception.
 */
#include "platform/OleDateTime.h"

#include <atomic>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

namespace platform {
namespace {

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

constexpr long long kSecondsPerDay = 86400;

bool IsLeap(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// The month must be 1 to 12, since it indexes the table.
int MonthLength(int month, int year) {
  static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeap(year)) return 29;
  return lengths[month - 1];
}

// Days since 1970-01-01 of a civil date, and back.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Years are counted from March here, which puts the leap day at the year's end; January and
  // February belong to the year before.
  y -= m <= 2;
  // The 400-year block is rounded down for negative years too, which keeps yoe within 0 to 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March; the 153/5 term reproduces the uneven month lengths. For 30 December it
  // gives 275 + 30 - 1 = 304.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year block has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
  // 1970-01-01: block 4, doe 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& year, int& month, int& day) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Leap days are taken out before dividing by 365. With doe 135080: 135080 - 92 + 3 - 0 = 134991,
  // which gives year 369 of the block.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month number with March as 0. Day 306 gives 10, which the lines below turn into January, day
  // 1, of the following civil year.
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

// The base day as days since 1970-01-01: -25569.
const long long kOleBaseFromEpoch = DaysFromCivil(1899, 12, 30);

// The upper bound is exclusive; infinities and NaN are refused first.
bool InRange(double dt) { return std::isfinite(dt) && dt >= COleDateTime::kMinDate && dt < COleDateTime::kMaxDate; }

// The day count of a date and a time of day.
double Compose(long long dayNumber, long long secondsOfDay) {
  // Before the base day the fraction is subtracted, so its size still tells the time: day -1 with
  // 21600 seconds becomes -1.25, not -0.75.
  double fraction = static_cast<double>(secondsOfDay) / kSecondsPerDay;
  return dayNumber >= 0 ? static_cast<double>(dayNumber) + fraction : static_cast<double>(dayNumber) - fraction;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

int CurrentLocalYear() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) return 2000;
  return local.tm_year + 1900;
}

}  // namespace

// 1900-01-01 gives 2. The fields are not checked here; SetDateTime does that before calling.
long long DaysFromOleBase(int year, int month, int day) {
  return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kOleBaseFromEpoch;
}

COleDateTime::COleDateTime() : m_dt(0.0), m_status(valid) {}

// An out-of-range number is kept in m_dt although the status is invalid; the setters reset it to
// 0.0 instead.
COleDateTime::COleDateTime(double days) : m_dt(days), m_status(InRange(days) ? valid : invalid) {}

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second)
    : m_dt(0.0), m_status(valid) {
  SetDateTime(year, month, day, hour, minute, second);
}

// The result holds local time. A leap second (60) is folded to 59, because SetDateTime would
// refuse it.
COleDateTime COleDateTime::FromTimeCount(std::time_t seconds) {
  COleDateTime result;
  std::tm local{};
  if (!localtime_r(&seconds, &local)) {
    result.m_dt = 0.0;
    result.m_status = invalid;
    return result;
  }
  result.SetDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                     local.tm_sec > 59 ? 59 : local.tm_sec);
  return result;
}

namespace {
// 0.0 means the clock is not pinned, so midnight of the base day cannot itself be pinned.
std::atomic<double> g_pinnedLocalDays{0.0};
}  // namespace

COleDateTime COleDateTime::GetCurrentTime() {
  const double pinned = g_pinnedLocalDays.load();
  if (pinned != 0.0) return COleDateTime(pinned);
  return FromTimeCount(std::time(nullptr));
}

void COleDateTime::PinCurrentTime(double localDays) { g_pinnedLocalDays = localDays; }

// Returns 0 on success and 1 on failure. The month is tested before MonthLength is called, which
// relies on that order to stay inside its table.
int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > MonthLength(month, year) ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    m_dt = 0.0;
    m_status = invalid;
    return 1;
  }
  m_dt = Compose(DaysFromOleBase(year, month, day), hour * 3600LL + minute * 60LL + second);
  m_status = valid;
  return 0;
}

int COleDateTime::SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }

// Replaces the whole value: the date becomes the base day, whatever it was before.
int COleDateTime::SetTime(int hour, int minute, int second) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    m_dt = 0.0;
    m_status = invalid;
    return 1;
  }
  m_dt = Compose(0, hour * 3600LL + minute * 60LL + second);
  m_status = valid;
  return 0;
}

// Returns false without touching the outputs when the value is invalid.
bool COleDateTime::Fields(int& year, int& month, int& day, int& hour, int& minute, int& second) const {
  if (m_status != valid || !InRange(m_dt)) return false;
  // Truncation goes toward zero, so -1.25 splits into day -1 and a quarter day, 21600 seconds.
  double whole = std::trunc(m_dt);
  long long dayNumber = static_cast<long long>(whole);
  // A double cannot hold most times of day exactly, so the seconds are rounded, not cut. 0.999999
  // of a day is 86399.9 seconds and rounds to 86400, which the next step carries into the
  // following day.
  long long seconds = std::llround(std::fabs(m_dt - whole) * kSecondsPerDay);
  if (seconds >= kSecondsPerDay) {
    // Rounded up to the next midnight.
    seconds -= kSecondsPerDay;
    dayNumber += 1;
  }
  CivilFromDays(dayNumber + kOleBaseFromEpoch, year, month, day);
  hour = static_cast<int>(seconds / 3600);
  minute = static_cast<int>(seconds / 60 % 60);
  second = static_cast<int>(seconds % 60);
  return true;
}

int COleDateTime::GetYear() const {
  int y, mo, d, h, mi, s;
  return Fields(y, mo, d, h, mi, s) ? y : -1;
}
int COleDateTime::GetMonth() const {
  int y, mo, d, h, mi, s;
  return Fields(y, mo, d, h, mi, s) ? mo : -1;
}
int COleDateTime::GetDay() const {
  int y, mo, d, h, mi, s;
  return Fields(y, mo, d, h, mi, s) ? d : -1;
}
int COleDateTime::GetHour() const {
  int y, mo, d, h, mi, s;
  return Fields(y, mo, d, h, mi, s) ? h : -1;
}
int COleDateTime::GetMinute() const {
  int y, mo, d, h, mi, s;
  return Fields(y, mo, d, h, mi, s) ? mi : -1;
}
int COleDateTime::GetSecond() const {
  int y, mo, d, h, mi, s;
  return Fields(y, mo, d, h, mi, s) ? s : -1;
}

int COleDateTime::GetDayOfWeek() const {
  int y, mo, d, h, mi, s;
  if (!Fields(y, mo, d, h, mi, s)) return -1;
  // The added 7 below keeps the remainder positive for days before 1970: day -1 gives (-1 + 7 + 4)
  // % 7 = 3, a Wednesday, returned as 4.
  long long days = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
  // 1970-01-01 was a Thursday (5 counting from Sunday = 1).
  long long weekday = ((days % 7) + 7 + 4) % 7;  // 0 = Sunday
  return static_cast<int>(weekday) + 1;
}

int COleDateTime::GetDayOfYear() const {
  int y, mo, d, h, mi, s;
  if (!Fields(y, mo, d, h, mi, s)) return -1;
  return static_cast<int>(DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) -
                          DaysFromCivil(y, 1, 1)) +
         1;
}

// Maps the stored number onto an even time line: -1.25 becomes -1 + 0.25 = -0.75, which correctly
// lies after -1.0. The status is not looked at, so callers check it first.
double COleDateTime::GetLinear() const {
  if (m_dt >= 0) return m_dt;
  double whole = std::trunc(m_dt);
  return whole + (whole - m_dt);
}

COleDateTime& COleDateTime::AddDays(double days) {
  if (m_status != valid) return *this;
  // The sum is made on the even line and then folded back: -0.75 becomes 2 * -1 + 0.75 = -1.25.
  double linear = GetLinear() + days;
  // Before the base day the time of day is carried as a negative fraction.
  m_dt = linear >= 0 ? linear : 2 * std::floor(linear) - linear;
  // Leaving the range makes the value invalid, and a later AddDays returns early, so adding the
  // days back does not revive it.
  m_status = InRange(m_dt) ? valid : invalid;
  return *this;
}

// Compares the stored numbers exactly, without the rounding to seconds that Fields applies.
bool COleDateTime::operator==(const COleDateTime& other) const {
  return m_status == other.m_status && m_dt == other.m_dt;
}

// With an invalid operand both this and operator<= are false, so a negated comparison does not
// imply the opposite order.
bool COleDateTime::operator<(const COleDateTime& other) const {
  if (m_status != valid || other.m_status != valid) return false;
  return GetLinear() < other.GetLinear();
}

bool COleDateTime::operator<=(const COleDateTime& other) const {
  if (m_status != valid || other.m_status != valid) return false;
  return GetLinear() <= other.GetLinear();
}

// The 0.0 for an invalid operand looks like equal times; check the status to tell them apart.
double COleDateTime::operator-(const COleDateTime& other) const {
  if (m_status != valid || other.m_status != valid) return 0.0;
  return GetLinear() - other.GetLinear();
}

// ---------------------------------------------------------------------------
// Text

std::string COleDateTime::Format(unsigned flags) const {
  int y, mo, d, h, mi, s;
  if (!Fields(y, mo, d, h, mi, s)) return std::string();
  // Midnight hides the time and the base day hides the date unless a flag asks for it: 2.0 prints
  // "1/1/1900", 2.5 prints "1/1/1900 12:00:00 PM" and 0.0 prints "12:00:00 AM". Both flags
  // together give an empty string.
  bool hasTime = h != 0 || mi != 0 || s != 0;
  bool hasDate = !(y == 1899 && mo == 12 && d == 30);
  bool showDate = (flags & kTimeOnly) == 0 && (hasDate || (flags & kDateOnly));
  bool showTime = (flags & kDateOnly) == 0 && (hasTime || !hasDate || (flags & kTimeOnly));
  char buffer[64];
  std::string out;
  if (showDate) {
    std::snprintf(buffer, sizeof buffer, "%d/%d/%d", mo, d, y);
    out = buffer;
  }
  if (showTime) {
    int h12 = h % 12 == 0 ? 12 : h % 12;
    std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d %s", h12, mi, s, h < 12 ? "AM" : "PM");
    if (!out.empty()) out += ' ';
    out += buffer;
  }
  return out;
}

std::string COleDateTime::Format(const std::string& pattern) const {
  int y, mo, d, h, mi, s;
  if (!Fields(y, mo, d, h, mi, s)) return std::string();
  std::string out;
  char buffer[32];
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    // A lone "%" at the end of the pattern is copied as it stands.
    if (c != '%' || i + 1 >= pattern.size()) {
      out += c;
      continue;
    }
    bool noPad = false;
    char code = pattern[++i];
    // "%#" before a code drops the leading zeros where the code supports it: day 5 is "05" with %d
    // and "5" with %#d.
    if (code == '#' && i + 1 < pattern.size()) {
      noPad = true;
      code = pattern[++i];
    }
    const char* two = noPad ? "%d" : "%02d";
    // Cleared for each code, because the append after the switch also runs for codes that wrote
    // straight to out.
    buffer[0] = '\0';
    switch (code) {
      case 'a': out += std::string(kDayNames[GetDayOfWeek() - 1], 3); break;
      case 'A': out += kDayNames[GetDayOfWeek() - 1]; break;
      case 'b': out += std::string(kMonthNames[mo - 1], 3); break;
      case 'B': out += kMonthNames[mo - 1]; break;
      // The nested patterns contain no composite codes themselves, so the recursion stops after
      // one level.
      case 'c': out += Format(noPad ? "%#m/%#d/%y %#H:%M:%S" : "%m/%d/%y %H:%M:%S"); break;
      case 'd': std::snprintf(buffer, sizeof buffer, two, d); break;
      case 'H': std::snprintf(buffer, sizeof buffer, two, h); break;
      case 'I': std::snprintf(buffer, sizeof buffer, two, h % 12 == 0 ? 12 : h % 12); break;
      case 'j': std::snprintf(buffer, sizeof buffer, noPad ? "%d" : "%03d", GetDayOfYear()); break;
      case 'm': std::snprintf(buffer, sizeof buffer, two, mo); break;
      case 'M': std::snprintf(buffer, sizeof buffer, two, mi); break;
      case 'p': out += h < 12 ? "AM" : "PM"; break;
      case 'S': std::snprintf(buffer, sizeof buffer, two, s); break;
      case 'w': std::snprintf(buffer, sizeof buffer, "%d", GetDayOfWeek() - 1); break;
      case 'x': out += Format(noPad ? "%#m/%#d/%y" : "%m/%d/%y"); break;
      case 'X': out += Format("%H:%M:%S"); break;
      case 'y': std::snprintf(buffer, sizeof buffer, two, y % 100); break;
      case 'Y': std::snprintf(buffer, sizeof buffer, noPad ? "%d" : "%04d", y); break;
      case '%': out += '%'; break;
      // An unknown code comes out as written, including its "#".
      default:
        out += '%';
        if (noPad) out += '#';
        out += code;
        break;
    }
    out += buffer;
  }
  return out;
}

namespace {

// The digit count includes leading zeros, so "05" can be expanded to 2005 while "0005" stays year
// 5.
struct DateToken {
  enum Kind { Number, Month, AmPm, Weekday, Separator } kind;
  long long value = 0;  // number, month 1..12, 0 = AM / 1 = PM
  int digits = 0;
  char separator = 0;
};

// Cuts the text into tokens, dropping blanks, so "10 : 30" reads like "10:30". One unknown word or
// character rejects the whole text; "2024-01-02T10:00" fails at the "t".
bool Tokenize(const std::string& text, std::vector<DateToken>& tokens) {
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isdigit(c)) {
      DateToken t{DateToken::Number};
      while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        // Growth stops once the value reaches 1000000, so a long run of digits cannot overflow and
        // later fits an int; the digits are still counted.
        if (t.value < 1000000) t.value = t.value * 10 + (text[i] - '0');
        ++t.digits;
        ++i;
      }
      tokens.push_back(t);
    } else if (std::isalpha(c)) {
      size_t start = i;
      while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
      std::string word = Lower(text.substr(start, i - start));
      DateToken t{DateToken::Month};
      bool known = false;
      if (word == "am" || word == "a") {
        t = DateToken{DateToken::AmPm};
        t.value = 0;
        known = true;
      } else if (word == "pm" || word == "p") {
        t = DateToken{DateToken::AmPm};
        t.value = 1;
        known = true;
      }
      for (int m = 0; m < 12 && !known; ++m) {
        std::string name = Lower(kMonthNames[m]);
        // Three or more leading letters are enough: "sept" matches September, "ma" matches
        // nothing.
        if (word == name || (word.size() >= 3 && name.compare(0, word.size(), word) == 0)) {
          t.value = m + 1;
          known = true;
        }
      }
      for (int d = 0; d < 7 && !known; ++d) {
        std::string name = Lower(kDayNames[d]);
        if (word == name || (word.size() >= 3 && name.compare(0, word.size(), word) == 0)) {
          t = DateToken{DateToken::Weekday};
          known = true;
        }
      }
      if (!known) return false;
      tokens.push_back(t);
    } else if (c == '/' || c == '-' || c == '.' || c == ',' || c == ':') {
      DateToken t{DateToken::Separator};
      t.separator = static_cast<char>(c);
      tokens.push_back(t);
      ++i;
    } else if (std::isspace(c)) {
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

// One or two digits fall in 1930 to 2029: "29" is 2029 and "30" is 1930. Longer years are taken
// literally.
int ExpandYear(long long value, int digits) {
  if (digits <= 2) return static_cast<int>(value < 30 ? 2000 + value : 1900 + value);
  return static_cast<int>(value);
}

}  // namespace

// Sorts the tokens into a time, a month name, an AM/PM mark and the remaining numbers, decides
// which number is which, and leaves the range check to SetDateTime. Weekday names are accepted but
// not compared with the date. Failure resets the value and marks it invalid.
bool COleDateTime::ParseDateTime(const std::string& text, unsigned flags) {
  auto fail = [this]() {
    m_dt = 0.0;
    m_status = invalid;
    return false;
  };
  std::vector<DateToken> tokens;
  if (!Tokenize(text, tokens) || tokens.empty()) return fail();

  // Split off the time: a number followed by ":" starts it.
  std::vector<DateToken> dateNumbers;
  int monthName = 0;
  bool haveTime = false;
  long long timeParts[3] = {0, 0, 0};
  int timeCount = 0;
  int ampm = -1;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const DateToken& t = tokens[i];
    // "3/4/2024 9:05 pm" leaves 3, 4 and 2024 as date numbers and fills timeParts with 9, 5 and 0.
    // A second time in the text fails, because its ":" is then a stray separator.
    if (t.kind == DateToken::Number && !haveTime && i + 1 < tokens.size() &&
        tokens[i + 1].kind == DateToken::Separator && tokens[i + 1].separator == ':') {
      haveTime = true;
      timeParts[timeCount++] = t.value;
      ++i;  // the ":"
      while (i + 1 < tokens.size() && tokens[i + 1].kind == DateToken::Number && timeCount < 3) {
        timeParts[timeCount++] = tokens[++i].value;
        // The colon is consumed only while a part is still free, so a colon after the seconds
        // reaches the stray-separator test and fails.
        if (i + 1 < tokens.size() && tokens[i + 1].kind == DateToken::Separator && tokens[i + 1].separator == ':' &&
            timeCount < 3)
          ++i;
        else
          break;
      }
      if (timeCount < 2) return fail();
    } else if (t.kind == DateToken::Number) {
      dateNumbers.push_back(t);
    } else if (t.kind == DateToken::Month) {
      if (monthName != 0) return fail();
      monthName = static_cast<int>(t.value);
    } else if (t.kind == DateToken::AmPm) {
      if (ampm != -1) return fail();
      ampm = static_cast<int>(t.value);
    } else if (t.kind == DateToken::Separator && t.separator == ':') {
      return fail();
    }
  }
  if (ampm != -1 && !haveTime) return fail();

  // Text with a time alone keeps the base day, which stores it as a pure fraction.
  int year = 1899, month = 12, day = 30;
  bool haveDate = monthName != 0 || !dateNumbers.empty();
  if (haveDate) {
    size_t n = dateNumbers.size();
    // Three or more digits, or a value above 31, cannot be a day or a month.
    auto isYear = [](const DateToken& t) { return t.digits >= 3 || t.value > 31; };
    if (monthName != 0) {
      month = monthName;
      // "March 2024" means the first of that month; "March 5" takes the current year.
      if (n == 1) {
        if (isYear(dateNumbers[0])) {
          year = ExpandYear(dateNumbers[0].value, dateNumbers[0].digits);
          day = 1;
        } else {
          day = static_cast<int>(dateNumbers[0].value);
          year = CurrentLocalYear();
        }
      } else if (n == 2) {
        const DateToken& a = dateNumbers[0];
        const DateToken& b = dateNumbers[1];
        // The year may come first or last: "2024 March 5" and "5 March 2024" give the same date.
        if (isYear(a) && !isYear(b)) {
          year = ExpandYear(a.value, a.digits);
          day = static_cast<int>(b.value);
        } else {
          day = static_cast<int>(a.value);
          year = ExpandYear(b.value, b.digits);
        }
      } else {
        return fail();
      }
    } else if (n == 3) {
      // A leading year means year, month, day; otherwise the order is month, day, year, so
      // "3/4/24" is 4 March 2024.
      const DateToken& a = dateNumbers[0];
      if (isYear(a)) {
        year = ExpandYear(a.value, a.digits);
        month = static_cast<int>(dateNumbers[1].value);
        day = static_cast<int>(dateNumbers[2].value);
      } else {
        month = static_cast<int>(a.value);
        day = static_cast<int>(dateNumbers[1].value);
        year = ExpandYear(dateNumbers[2].value, dateNumbers[2].digits);
      }
    } else if (n == 2) {
      const DateToken& a = dateNumbers[0];
      const DateToken& b = dateNumbers[1];
      // With two numbers, a year on either side means the first of the month, as in "3/2024";
      // without one they are month and day of the current year.
      if (isYear(b)) {
        month = static_cast<int>(a.value);
        day = 1;
        year = ExpandYear(b.value, b.digits);
      } else if (isYear(a)) {
        year = ExpandYear(a.value, a.digits);
        month = static_cast<int>(b.value);
        day = 1;
      } else {
        month = static_cast<int>(a.value);
        day = static_cast<int>(b.value);
        year = CurrentLocalYear();
      }
    } else {
      return fail();
    }
    // Day-first input is accepted where it is unmistakable: "25/12/2024" becomes 25 December,
    // while "3/4/2024" stays 4 March.
    if (month > 12 && day >= 1 && day <= 12) std::swap(month, day);
  }

  int hour = 0, minute = 0, second = 0;
  if (haveTime) {
    hour = static_cast<int>(timeParts[0]);
    minute = static_cast<int>(timeParts[1]);
    second = static_cast<int>(timeParts[2]);
    if (ampm != -1) {
      // An AM/PM mark requires a 12-hour value: 12 AM becomes 0, 12 PM stays 12, 9 PM becomes 21
      // and "13:00 pm" fails.
      if (hour < 1 || hour > 12) return fail();
      if (ampm == 0 && hour == 12) hour = 0;
      if (ampm == 1 && hour < 12) hour += 12;
    }
  }
  // Reached by text such as "Monday", whose tokens carry neither a date nor a time.
  if (!haveDate && !haveTime) return fail();
  // The flags discard a part after the whole text was read, so a malformed part still fails even
  // when it is not wanted.
  if (flags & kDateOnly) hour = minute = second = 0;
  if (flags & kTimeOnly) {
    year = 1899;
    month = 12;
    day = 30;
  }
  // Catches impossible values such as 31 February or minute 75, which the steps above let through.
  if (SetDateTime(year, month, day, hour, minute, second) != 0) return fail();
  return true;
}

}  // namespace platform
