/*
 * Turns numbers, dates, lists and spreadsheet cells into text, and reads numbers and dates back
 * from text. Numbers going out pass through FormatFixed, which splits a value into integer digits
 * and a six-digit fraction and lets Compose assemble them. Numbers coming in lose their grouping,
 * currency and percent marks in StrToInt and StrToDouble, while the date parsers cut fixed slices
 * and read them with LeadingInteger. Dates travel as a PackedTime that HDateTime splits into
 * fields, and 0 is what the parsers give for text they refuse. The functions keep no state between
 * calls, but the enumeration lookups depend on the types having been registered first.
 */
#include "core/TextConv.h"

#include <charconv>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "core/AppState.h"
#include "ledgerbase/HEnum.h"

// Indexed by the number of decimals, so the index has to go through ClampDecimals first. Entry 2
// is also the text of a zero amount when trimming is asked for.
const char* const g_strZeroTexts[7] = {"0", "0.0", "0.00", "0.000", "0.0000", "0.00000", "0.000000"};
const char* const g_strZeroText = "0";

namespace {

// Half of the last digit shown, by number of decimals. It is added before the digits are cut off,
// which turns cutting into rounding: 1234.567 at 2 decimals becomes 1234.572 and is cut to
// 1234.57.
const double kHalfUnit[7] = {0.5, 0.05, 0.005, 0.0005, 0.00005, 0.000005, 0.0000005};
// Below this many millionths a value rounds to zero at d decimals.
const std::uint64_t kZeroLimit[7] = {1000000, 100000, 10000, 1000, 100, 10, 1};
// Largest scaled magnitude held exactly in the 64-bit integer path.
constexpr double kScaledLimit = 9.0e18;

const char* const kLongMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};

// A count outside 0 to 6, negative ones included, becomes 6. The result indexes the seven-entry
// tables and limits how many of the six fraction digits Compose copies.
int ClampDecimals(int decimals) { return decimals < 0 || decimals > 6 ? 6 : decimals; }

// Writes the integer digits (with "," every three digits when grouping)
// leftward so that the last digit lands just before `end`; returns the start.
char* WriteIntegerDigits(std::uint64_t value, bool grouping, char* end) {
  // Nothing checks the room before end, so the caller's buffer must hold the longest result: 20
  // digits for a 64-bit value, plus 6 commas when grouping.
  char* p = end;
  int count = 0;
  // The body runs once even for 0, so a value such as 0.25 still gets its "0" before the point.
  do {
    // The comma goes in only when another digit follows to its left: 123456 becomes "123,456",
    // with no comma in front.
    if (grouping && count > 0 && count % 3 == 0) *--p = ',';
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
    ++count;
  } while (value != 0);
  return p;
}

// The same for a text of digits.
std::string GroupDigits(const std::string& digits, bool grouping) {
  // Here the digits are walked from the left, so the comma depends on how many remain. In
  // "1234567" commas precede the digits with 6 and 3 remaining, giving "1,234,567".
  if (!grouping) return digits;
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Picks the text for a value that rounds to zero ("0" for Number, one padded to the decimals such
// as "0.00" for Amount), and whether Compose may leave out a fraction of six zeros.
enum class FractionRule { Number, Amount };

// Integer part and six-digit fraction of |value| rounded at d decimals, for
// values too large for the 64-bit path.
void SplitLarge(double magnitude, int decimals, std::string& integer, std::string& fraction) {
  // The largest double has 309 integer digits, so with the point and six decimals it fits in 400
  // characters.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude + kHalfUnit[decimals],
                              std::chars_format::fixed, 6);
  std::string text(buffer, result.ec == std::errc() ? result.ptr : buffer);
  size_t point = text.find('.');
  integer = point == std::string::npos ? text : text.substr(0, point);
  fraction = point == std::string::npos ? std::string("000000") : text.substr(point + 1);
  // Compose compares and copies from a six-character fraction, so the length is forced to six
  // whatever was written.
  fraction.resize(6, '0');
  if (integer.empty()) integer = "0";
}

// Shared tail of both formatters: integer part, fraction digits and sign.
std::string Compose(bool negative, const char* integerStart, size_t integerLength, const char* fraction6, int decimals,
                    bool trim, FractionRule rule) {
  char fractionBuffer[8];
  size_t fractionLength = 0;
  bool fractionZero = std::strncmp(fraction6, "000000", 6) == 0;
  bool showFraction = rule == FractionRule::Amount || !fractionZero;
  if (showFraction) {
    // Only the first digits are copied. The rest of the fraction still holds remains of the added
    // half unit, for example "572000" for 1234.567 at 2 decimals, and must not be shown.
    std::memcpy(fractionBuffer, fraction6, static_cast<size_t>(decimals));
    fractionLength = static_cast<size_t>(decimals);
    if (trim)
      while (fractionLength > 0 && fractionBuffer[fractionLength - 1] == '0') --fractionLength;
  }
  std::string out;
  out.reserve(integerLength + fractionLength + 2);
  if (negative) out += '-';
  out.append(integerStart, integerLength);
  // With no decimals, or when trimming took the last fraction digit, the point is left out too: 5
  // trimmed is "5", not "5.".
  if (fractionLength > 0) {
    out += '.';
    out.append(fractionBuffer, fractionLength);
  }
  return out;
}

// Works on the magnitude and adds the sign at the end, so rounding goes away from zero on both
// sides. The value becomes a whole number of millionths, whose quotient and remainder by 1000000
// are the integer part and the fraction.
std::string FormatFixed(double value, bool grouping, int decimals, bool trim, FractionRule rule) {
  decimals = ClampDecimals(decimals);
  const char* zero = rule == FractionRule::Amount ? g_strZeroTexts[decimals] : g_strZeroText;
  double magnitude = std::fabs(value);
  bool negative = value < 0;
  double scaled = (magnitude + kHalfUnit[decimals]) * 1000000.0;
  // Written as a negated "less than" so that a value that is not a number takes this branch as
  // well. Converting such a value, or one beyond the limit, to an integer would be undefined;
  // infinities end here as the zero text.
  if (!(scaled < kScaledLimit)) {
    if (!std::isfinite(value)) return zero;
    std::string integer, fraction;
    SplitLarge(magnitude, decimals, integer, fraction);
    std::string grouped = GroupDigits(integer, grouping);
    return Compose(negative, grouped.data(), grouped.size(), fraction.c_str(), decimals, trim, rule);
  }
  std::uint64_t n = static_cast<std::uint64_t>(scaled);
  // Returning before the sign is added keeps "-0.00" from appearing. For example -0.004 at 2
  // decimals gives 9000 millionths, under the limit of 10000, and so the zero text.
  if (n < kZeroLimit[decimals]) return zero;

  char buffer[48];
  char* end = buffer + sizeof buffer;
  char* start = WriteIntegerDigits(n / 1000000, grouping, end);
  char fraction[7];
  std::uint64_t f = n % 1000000;
  // Filled from the last place to the first so that leading zeros are kept: 5000 millionths must
  // read "005000", not "5000".
  for (int i = 5; i >= 0; --i) {
    fraction[i] = static_cast<char>('0' + f % 10);
    f /= 10;
  }
  fraction[6] = '\0';
  return Compose(negative, start, static_cast<size_t>(end - start), fraction, decimals, trim, rule);
}

// Copies the text without ",", "$" and "%".
std::string WithoutNumberMarks(const char* text) {
  // The marks are dropped wherever they stand, not only where they make sense, so "1,2%3" becomes
  // "123". A null pointer gives an empty text, which the readers then take as 0.
  std::string out;
  if (!text) return out;
  for (const char* p = text; *p; ++p)
    if (*p != ',' && *p != '$' && *p != '%') out += *p;
  return out;
}

// The cast matters: isspace is undefined for negative values, which bytes above 127 have where
// char is signed.
bool IsCSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Where a number's digits start in text[0, length): after leading white
// space and one sign, which sets negative.
size_t AfterBlanksAndSign(const char* text, size_t length, bool& negative) {
  size_t p = 0;
  while (p < length && IsCSpace(text[p])) ++p;
  negative = false;
  if (p < length && (text[p] == '+' || text[p] == '-')) {
    negative = text[p] == '-';
    ++p;
  }
  return p;
}

// The leading signed decimal integer of text[0, length) (leading white space
// skipped); 0 when no digits lead; saturates at the 64-bit limits.
long long LeadingIntegerOf(const char* text, size_t length) {
  bool negative = false;
  size_t p = AfterBlanksAndSign(text, length, negative);
  // The magnitude is gathered without its sign, and the negative side reaches one further than the
  // positive side, so the limit depends on the sign.
  const unsigned long long limit =
      negative ? static_cast<unsigned long long>(LLONG_MAX) + 1ULL : static_cast<unsigned long long>(LLONG_MAX);
  unsigned long long value = 0;
  while (p < length && std::isdigit(static_cast<unsigned char>(text[p]))) {
    unsigned digit = static_cast<unsigned>(text[p] - '0');
    // The test comes before the multiplication, so the product cannot overflow. Once the limit is
    // reached further digits leave it there, and the loop still runs over them.
    value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    ++p;
  }
  // The magnitude of LLONG_MIN does not fit in a long long, so it cannot be cast and then negated;
  // that case is returned directly.
  if (negative) return value == limit ? LLONG_MIN : -static_cast<long long>(value);
  return static_cast<long long>(value);
}

long long LeadingInteger(const std::string& text, size_t begin, size_t end) {
  // The date parsers slice at computed positions that may lie past the end of a short text. The
  // range is cut to the text, and an empty or reversed one reads as 0.
  if (end > text.size()) end = text.size();
  if (begin >= end) return 0;
  return LeadingIntegerOf(text.data() + begin, end - begin);
}

// The arguments are passed in the fixed order year, month, day, hour, minute, second, so the
// pattern must take exactly these six integers in that order.
std::string Printf6(const char* pattern, const HDateTime& t) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, pattern, t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(), t.GetMinute(),
                t.GetSecond());
  return buffer;
}

}  // namespace

// ---------------------------------------------------------------------------
// Numbers

std::string FormatNumber(double value, bool grouping, int decimals, bool trim) {
  // Zero and values that are not a number give "0" whatever the decimals and trimming.
  if (value == 0 || std::isnan(value)) return g_strZeroText;
  return FormatFixed(value, grouping, decimals, trim, FractionRule::Number);
}

void FormatNumberTo(std::string& out, double value, bool grouping, int decimals) {
  out = FormatNumber(value, grouping, decimals, true);
}

std::string FormatAmount(double value, int decimals, bool trim) {
  // A trimmed zero is "0.00" whatever the decimals asked for; an untrimmed one is padded to them,
  // so 4 decimals give "0.0000".
  if (value == 0 || std::isnan(value)) return trim ? g_strZeroTexts[2] : g_strZeroTexts[ClampDecimals(decimals)];
  return FormatFixed(value, true, decimals, trim, FractionRule::Amount);
}

std::string FormatAmountUngrouped(double value, int decimals, bool trim) {
  if (value == 0 || std::isnan(value)) return trim ? g_strZeroTexts[2] : g_strZeroTexts[ClampDecimals(decimals)];
  return FormatFixed(value, false, decimals, trim, FractionRule::Amount);
}

void FormatAmountTo(std::string& out, double value, int decimals, bool trim) {
  out = FormatAmount(value, decimals, trim);
}

std::string ReformatAmountText(const std::string& text, int decimals, bool trim) {
  // The text goes through a double, so "$1,234.5" at 2 decimals without trimming becomes
  // "1,234.50", and text that does not start with a number is formatted as zero.
  return FormatAmount(StrToDouble(text.c_str()), decimals, trim);
}

namespace {

// Powers of ten for the rounding of amounts: the same values the library's
// pow gives for whole exponents, without its cost (rounding runs for every
// amount of every pair).
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// The index is the exponent without its sign; entry 0 keeps index and exponent in step.
constexpr double kNegativePowersOfTen[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                           1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                           1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22, 1e-23,
                                           1e-24, 1e-25, 1e-26, 1e-27, 1e-28};

double PowerOfTen(int exponent) {
  constexpr int kUp = static_cast<int>(sizeof kPowersOfTen / sizeof kPowersOfTen[0]);
  constexpr int kDown = static_cast<int>(sizeof kNegativePowersOfTen / sizeof kNegativePowersOfTen[0]);
  if (exponent >= 0 && exponent < kUp) return kPowersOfTen[exponent];
  if (exponent < 0 && -exponent < kDown) return kNegativePowersOfTen[-exponent];
  // Exponents outside the tables (above 22 or below -28) fall back to the library.
  return std::pow(10.0, exponent);
}

}  // namespace

// Rounds halves away from zero by working on the magnitude and restoring the sign. For -2.345 at 2
// decimals, 2.345 plus 0.005 times 100 is about 235, and the result is -2.35.
double RoundTo(double value, int decimals) {
  const double scale = PowerOfTen(decimals);
  const double scaled = (std::fabs(value) + 0.5 * PowerOfTen(-decimals)) * scale;
  // Decimal fractions are rarely exact in binary, so a product meant to be 235 can come out just
  // below it, and floor alone would then give 234. The margin therefore has to be added before the
  // floor.
  const double rounded = std::floor(scaled + RoundingMargin(scaled, PowerOfTen(-(6 + decimals)))) / scale;
  return value < 0 ? -rounded : rounded;
}

std::string IntToStr(std::int32_t value, bool grouping) {
  if (value == 0) return g_strZeroText;
  // Widened to 64 bits before the negation, because the smallest 32-bit value has no positive
  // counterpart in 32 bits.
  std::uint64_t magnitude =
      value < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(value)) : static_cast<std::uint64_t>(value);
  char buffer[32];
  char* end = buffer + sizeof buffer;
  char* start = WriteIntegerDigits(magnitude, grouping, end);
  if (value < 0) *--start = '-';
  return std::string(start, end);
}

std::string UIntToStr(std::uint64_t value) {
  char buffer[32];
  char* end = buffer + sizeof buffer;
  char* start = WriteIntegerDigits(value, false, end);
  return std::string(start, end);
}

namespace {
// True when the text holds none of the marks WithoutNumberMarks drops, so it
// is read as it stands.
bool HasNoNumberMarks(const char* text, size_t& length) {
  const char* p = text;
  for (; *p; ++p)
    if (*p == ',' || *p == '$' || *p == '%') return false;
  // Set only when the whole text was scanned; after false the caller has to measure its cleaned
  // copy instead.
  length = static_cast<size_t>(p - text);
  return true;
}

double LeadingDouble(const char* text, size_t length) {
  bool negative = false;
  const size_t p = AfterBlanksAndSign(text, length, negative);
  // from_chars accepts neither leading blanks nor "+", so these were consumed before. It would
  // accept a "-", which is why a second sign is refused here: "--5" reads as 0, not 5.
  if (p >= length || text[p] == '+' || text[p] == '-') return 0.0;
  double value = 0.0;
  auto result = std::from_chars(text + p, text + length, value, std::chars_format::general);
  // from_chars also reads words such as "inf" and "nan"; these, values out of range and text
  // without a number read as 0. Text after the number is ignored, so "12.5 USD" gives 12.5.
  if (result.ec != std::errc() || !std::isfinite(value)) return 0.0;
  return negative ? -value : value;
}
}  // namespace

// Reads only the leading integer, so "$1,234.90" gives 1234, without rounding. Text with no marks
// is read in place, which spares a copy. Results beyond the range of int stop at its limits.
int StrToInt(const char* text) {
  long long value = 0;
  size_t length = 0;
  if (text && HasNoNumberMarks(text, length)) {
    value = LeadingIntegerOf(text, length);
  } else {
    std::string clean = WithoutNumberMarks(text);
    value = LeadingIntegerOf(clean.data(), clean.size());
  }
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

int StrToInt(const std::string& text) { return StrToInt(text.c_str()); }

int StrToIntAlt(const std::string& text) { return StrToInt(text.c_str()); }

double StrToDouble(const char* text) {
  size_t length = 0;
  if (text && HasNoNumberMarks(text, length)) return LeadingDouble(text, length);
  std::string clean = WithoutNumberMarks(text);
  return LeadingDouble(clean.data(), clean.size());
}

double StrToDouble(const std::string& text) { return StrToDouble(text.c_str()); }

// False means only that the stream had no further word. A word that is not a number still gives
// true, with out set to 0.
bool ReadInt64(std::istream& in, std::int64_t& out) {
  std::string word;
  if (!(in >> word)) {
    out = 0;
    return false;
  }
  out = LeadingInteger(word, 0, word.size());
  return true;
}

// Unlike StrToInt this does not drop grouping commas: "1,234" gives 1 here and 1234 there.
std::int64_t StrToInt64(const std::string& text) {
  // The first word of the text, as a stream reads a word, and its leading
  // integer.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  size_t begin = 0;
  while (begin < text.size() && blank(text[begin])) ++begin;
  size_t end = begin;
  while (end < text.size() && !blank(text[end])) ++end;
  return LeadingInteger(text, begin, end);
}

void FormatNegativeParens(std::string& text) {
  // The currency sign goes first so that a minus behind it is found: "$-12.50" becomes "(12.50)".
  // StrToDouble does not understand the parentheses and reads such a text as 0, so this is for
  // display.
  if (!text.empty() && text[0] == '$') text.erase(0, 1);
  if (!text.empty() && text[0] == '-') text = "(" + text.substr(1) + ")";
}

// ---------------------------------------------------------------------------
// Strings

std::string Trim(const std::string& text) {
  const char* blanks = " \n\r\t";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

namespace {
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of a well-formed sequence at pos, or 0 when the bytes there do
// not form one (shortest forms only; no surrogates; nothing above U+10FFFF).
size_t WellFormedLength(const std::string& text, size_t pos) {
  // The caller must pass a position inside the text, since the first byte is read without a check.
  const size_t n = text.size();
  const unsigned char c = static_cast<unsigned char>(text[pos]);
  if (c < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    // These bounds refuse longer spellings of characters that fit in two bytes (E0) and the
    // surrogates, which begin at ED A0. The bounds for F0 and F4 below do the same for overlong
    // forms and for values beyond the last code point.
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must come before the reads of the following bytes; a sequence cut off by the end of the text
  // counts as malformed.
  if (pos + length > n) return 0;
  const unsigned char second = static_cast<unsigned char>(text[pos + 1]);
  if (second < low || second > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (!IsContinuation(static_cast<unsigned char>(text[pos + i]))) return 0;
  return length;
}
}  // namespace

size_t Utf8CharLength(const std::string& text, size_t pos) {
  if (pos >= text.size()) return 0;
  const size_t length = WellFormedLength(text, pos);
  // A malformed byte counts as one character of its own. The loops of the functions below advance
  // by this result, so a 0 inside the text would keep them from ending.
  return length ? length : 1;
}

size_t Utf8Length(const std::string& text) {
  size_t count = 0;
  for (size_t pos = 0; pos < text.size(); pos += Utf8CharLength(text, pos)) ++count;
  return count;
}

std::string Utf8Left(const std::string& text, size_t maxChars) {
  size_t pos = 0;
  for (size_t count = 0; count < maxChars && pos < text.size(); ++count) pos += Utf8CharLength(text, pos);
  return text.substr(0, pos);
}

std::string Utf8LeftBytes(const std::string& text, size_t maxBytes) {
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t next = pos + Utf8CharLength(text, pos);
    // A character that would cross the limit is left out whole: "a" followed by a two-byte
    // character, cut to 2 bytes, gives just "a".
    if (next > maxBytes) break;
    pos = next;
  }
  return text.substr(0, pos);
}

bool IsValidUtf8(const std::string& text) {
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = WellFormedLength(text, pos);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::string ToLower(const std::string& text) {
  std::string out = text;
  // Only the ASCII letters change, independent of the locale. Bytes of multi-byte UTF-8 characters
  // are outside that range and stay intact.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string ToUpper(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

namespace {
template <typename Container>
void JoinWith(const Container& items, const char* separator, std::string& out) {
  // Cleared before the items are read, so out must not be one of the items.
  out.clear();
  bool first = true;
  for (const std::string& item : items) {
    if (!first) out += separator;
    out += item;
    first = false;
  }
}
}  // namespace

std::string JoinCounts(const std::vector<std::pair<int, const char*>>& counts) {
  std::string out;
  for (const auto& [count, what] : counts) {
    // Zero counts are left out: 3 "added", 0 "changed", 1 "skipped" gives "3 added, 1 skipped",
    // and all zeros give an empty text.
    if (count == 0) continue;
    if (!out.empty()) out += ", ";
    out += std::to_string(count) + " " + what;
  }
  return out;
}

void JoinStrings(const std::vector<std::string>& list, std::string& out) { JoinWith(list, ",", out); }

// Only the quotes between items are written: a and b give a','b, and the caller's query supplies
// the outer pair. JoinSetQuoted adds them itself.
void JoinStringsSql(const std::vector<std::string>& list, std::string& out) { JoinWith(list, "','", out); }

std::string JoinStringsCopy(const std::vector<std::string>& list) {
  std::string out;
  JoinStringsSql(list, out);
  return out;
}

void JoinSet(const std::set<std::string>& set, std::string& out) { JoinWith(set, ",", out); }

void JoinSetQuoted(const std::set<std::string>& set, std::string& out) {
  JoinWith(set, "','", out);
  // An empty set becomes a pair of quotes around nothing rather than an empty text.
  out = "'" + out + "'";
}

void SplitList(const std::string& text, std::vector<std::string>& out) {
  out.clear();
  size_t start = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] == ',') {
      out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // The remainder is added even when it is empty, so the result has at least one item: an empty
  // text gives one empty item, and "a," gives "a" and an empty one.
  out.push_back(text.substr(start));
}

void GetEnumFriendlyString(std::string& out, const std::string& typeName, int value) {
  const HEnum* e = HEnum::GetEnum(typeName);
  out = e ? e->GetFriendlyString(value) : std::string();
}

int GetEnumValue(const std::string& typeName, const std::string& text) {
  const HEnum* e = HEnum::GetEnum(typeName);
  // A type name that is not registered gives -1, where GetEnumFriendlyString gives an empty text.
  return e ? e->GetByFriendlyString(text) : -1;
}

// ---------------------------------------------------------------------------
// Dates

namespace {

// The digits of a value that is not negative, zero-padded to the width
// (printf's "%0*d"), written leftward to end; gives the start.
char* WritePadded(unsigned value, int width, char* end) {
  // The width is a minimum: 5 at width 2 gives "05", while a longer number keeps its digits.
  char* p = end;
  do {
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
    --width;
  } while (value != 0);
  while (width-- > 0) *--p = '0';
  return p;
}

}  // namespace

std::string DateToText(PackedTime value) {
  // Every date of every report row and tax file passes here: written digit
  // by digit, as "%02d/%02d/%04d" would write the packed fields.
  const HDateTime t(value);
  char buffer[24];
  char* end = buffer + sizeof buffer;
  // The fields are written from the end of the buffer, so the order here is year, day, month
  // although the text reads month/day/year.
  char* p = WritePadded(static_cast<unsigned>(t.GetYear()), 4, end);
  *--p = '/';
  p = WritePadded(static_cast<unsigned>(t.GetDay()), 2, p);
  *--p = '/';
  p = WritePadded(static_cast<unsigned>(t.GetMonth()), 2, p);
  return std::string(p, end);
}

std::string DateToText(const HDateTime& value) { return DateToText(value.GetValue()); }

// Puts the date in front of what out already holds, unlike DateTimeToText, which replaces it. A
// string that is reused must be emptied first.
void DateToTextTo(std::string& out, PackedTime value) { out.insert(0, DateToText(value)); }

std::string DateTimeToString(PackedTime value) {
  HDateTime t(value);
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d:%02d", t.GetMonth(), t.GetDay(), t.GetYear(),
                t.GetHour(), t.GetMinute(), t.GetSecond());
  return buffer;
}

std::string DateTimeToString(const HDateTime& value) { return DateTimeToString(value.GetValue()); }

void DateTimeToText(std::string& out, PackedTime value) { out = DateTimeToString(value); }

// Gives 14 digits, for example 20240105093000, which is one of the two lengths ParseOfxDateTime
// accepts; DateToStamp gives the other.
std::string DateTimeToStamp(PackedTime value) { return Printf6("%04d%02d%02d%02d%02d%02d", HDateTime(value)); }
std::string DateTimeToStamp(const HDateTime& value) { return DateTimeToStamp(value.GetValue()); }

std::string DateToStamp(PackedTime value) {
  HDateTime t(value);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", t.GetYear(), t.GetMonth(), t.GetDay());
  return buffer;
}
std::string DateToStamp(const HDateTime& value) { return DateToStamp(value.GetValue()); }

std::string MonthToStamp(PackedTime value) {
  HDateTime t(value);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d%02d", t.GetYear(), t.GetMonth());
  return buffer;
}
std::string MonthToStamp(const HDateTime& value) { return MonthToStamp(value.GetValue()); }

std::string DateTimeToSql(PackedTime value) { return Printf6("%04d-%02d-%02d %02d:%02d:%02d", HDateTime(value)); }

std::string HDateTimeToSql(const HDateTime& value) { return DateTimeToSql(value.GetValue()); }

std::string HDateTimeToSqlUtc(const HDateTime& value) {
  // The conversion changes the object in place, so it is done on a copy.
  HDateTime utc(value);
  utc.LocalToUtc();
  return DateTimeToSql(utc.GetValue());
}

std::string SqlLocalToUtc(const std::string& text) {
  // An empty text stays empty; parsed, it would become the packed value 0 and come back as a date
  // text.
  if (text.empty()) return text;
  HDateTime t(ParseSqlDateTime(text));
  t.LocalToUtc();
  return DateTimeToSql(t.GetValue());
}

PackedTime ParseSqlDateTime(const std::string& text) {
  // Without a "-" the text is not taken for an SQL date. The fields start at zero, so a date
  // without a time, such as "2024-01-05", means midnight.
  if (text.find('-') == std::string::npos) return 0;
  long long f[6] = {0, 0, 0, 0, 0, 0};
  if (ScanDateNumbers(text, "%d-%d-%d %d:%d:%d", f, 6) <= 0) return 0;
  HDateTime t;
  t.Set(static_cast<int>(f[0]), static_cast<int>(f[1]), static_cast<int>(f[2]), static_cast<int>(f[3]),
        static_cast<int>(f[4]), static_cast<int>(f[5]));
  return t.GetValue();
}

// Reads month, day and year in that order, separated by "/" or "-", with an optional time and AM
// or PM. Year-first texts belong to ParseSqlDateTime.
PackedTime ParseDateTime(const std::string& text) {
  if (text.empty()) return 0;
  const size_t npos = std::string::npos;
  size_t first = text.find('/');
  if (first == npos) first = text.find('-');
  // A text with neither separator is taken as a packed value written out in digits, not as a
  // calendar date.
  if (first == npos) return LeadingInteger(text, 0, text.size());

  // The date part ends before the time, which starts with a one- or two-digit
  // hour before the first ":".
  size_t length = text.size();
  size_t dateEnd = length;
  bool oneDigitHour = false;
  size_t colon = text.find(':');
  if (colon != npos) {
    // Assumes a blank and two hour digits before the colon. In "01/05/2024 09:30" the colon is at
    // 13, so the date ends at 10; in "01/05/2024 9:30" it is at 12, and the blank two places
    // before it again gives 10.
    dateEnd = colon >= 3 ? colon - 3 : 0;
    if (colon >= 2 && text[colon - 2] == ' ') {
      dateEnd = colon - 2;
      oneDigitHour = true;
    }
  }

  long long month = LeadingInteger(text, 0, first);
  size_t second = text.find('/', first + 1);
  if (second == npos) second = text.find('-', first + 1);
  HDateTime result;
  if (second == npos) {
    result.Set(0, static_cast<int>(month), 0, 0, 0, 0);
    return result.GetValue();
  }
  long long day = LeadingInteger(text, first + 1, second);
  long long year = second + 1 < dateEnd ? LeadingInteger(text, second + 1, dateEnd) : 0;
  // A year of one or two digits is widened; one written with more is the
  // year written ("06/01/0001" is the year 1, never 2001).
  size_t yearDigits = 0;
  for (size_t at = second + 1; at < dateEnd && text[at] >= '0' && text[at] <= '9'; ++at) ++yearDigits;
  // Needs a year above 0, so a missing year or "0000" is widened to 2000. Two-digit years split at
  // 30: "29" is 2029 and "30" is 1930.
  const bool asWritten = yearDigits > 2 && year > 0;
  if (!asWritten && year < 30)
    year += 2000;
  else if (!asWritten && year < 100)
    year += 1900;

  long long hour = 0, minute = 0, sec = 0;
  size_t shortBy = oneDigitHour ? 1 : 0;
  size_t following = length - dateEnd;
  // Counted from the blank: 6 characters hold " 09:30" and 9 hold " 09:30:15". A one-digit hour
  // shortens both by 1 and moves the minute and second slices left by the same amount.
  if (colon != npos && following >= 6 - shortBy) {
    hour = LeadingInteger(text, dateEnd + 1, dateEnd + 3);
    minute = LeadingInteger(text, dateEnd + 4 - shortBy, dateEnd + 6 - shortBy);
    if (following >= 9 - shortBy) sec = LeadingInteger(text, dateEnd + 7 - shortBy, dateEnd + 9 - shortBy);
  }
  // The marks are looked for in the whole text, in upper or lower case but not mixed. "1:05 PM"
  // becomes 13, "12:05 PM" stays 12 and "12:05 AM" becomes 0; hours already above 12 are left
  // alone.
  bool pm = text.find("PM") != npos || text.find("pm") != npos;
  bool am = text.find("AM") != npos || text.find("am") != npos;
  if (pm && hour < 12)
    hour += 12;
  else if (hour == 12 && am && !pm)
    hour = 0;
  result.Set(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day), static_cast<int>(hour),
             static_cast<int>(minute), static_cast<int>(sec));
  return result.GetValue();
}

void ParseDateTimeTo(PackedTime& out, const std::string& text) { out = ParseDateTime(text); }

void ParseOfxDateTime(PackedTime& out, const std::string& text) {
  // Set first, so that each early return below leaves 0 for a refused text.
  out = 0;
  if (text.size() < 8) return;
  const size_t npos = std::string::npos;
  std::string digits = text;
  // The zone is read only to tell a damaged date: the calendar date and the
  // clock time stay as the statement wrote them, whatever its zone and the
  // machine's, so a trade of 5 January is a 5 January trade everywhere.
  size_t bracket = digits.find('[');
  if (bracket != npos) {
    std::string zone = digits.substr(bracket);
    size_t point = zone.find('.');
    long long zoneHour = 0;
    if (point != npos) {
      // Position 0 is the bracket, so the hour starts at 1. "[-5:EST]" and "[-5.00:EST]" both give
      // -5; without a colon the closing bracket is left out of the slice.
      zoneHour = LeadingInteger(zone, 1, point);
    } else {
      size_t colon = zone.find(':');
      zoneHour = LeadingInteger(zone, 1, colon != npos ? colon : zone.size() - 1);
    }
    // A zone hour with more digits than any offset can have marks a damaged
    // date: refused rather than read.
    if (zoneHour > INT_MAX || zoneHour < -INT_MAX) return;
    digits.erase(bracket);
  }

  // Done after the zone is gone. A point inside the zone, as in "20240105093000[-5.00:EST]", would
  // otherwise be taken for the fraction and leave part of the zone behind, failing the length
  // test.
  size_t fraction = digits.find('.');
  if (fraction != npos) digits.erase(fraction);

  HDateTime result;
  // Exactly 14 characters are a date with a time and 8 a date at midnight; other lengths leave the
  // result at 0.
  if (digits.size() == 14) {
    result.Set(static_cast<int>(LeadingInteger(digits, 0, 4)), static_cast<int>(LeadingInteger(digits, 4, 6)),
               static_cast<int>(LeadingInteger(digits, 6, 8)), static_cast<int>(LeadingInteger(digits, 8, 10)),
               static_cast<int>(LeadingInteger(digits, 10, 12)), static_cast<int>(LeadingInteger(digits, 12, 14)));
  } else if (digits.size() == 8) {
    result.Set(static_cast<int>(LeadingInteger(digits, 0, 4)), static_cast<int>(LeadingInteger(digits, 4, 6)),
               static_cast<int>(LeadingInteger(digits, 6, 8)), 0, 0, 0);
  } else {
    return;
  }
  out = result.GetValue();
}

bool IsValidDateText(const std::string& text) { return HDateTime(text).GetValue() != 0; }

void FormatLongDate(std::string& out, PackedTime value) {
  HDateTime t(value);
  int month = t.GetMonth();
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, " %02d, %d", t.GetDay(), t.GetYear());
  // A month outside 1 to 12 gets no name, which keeps the index inside the table; the day and year
  // still follow.
  out = (month >= 1 && month <= 12 ? kLongMonthNames[month - 1] : "");
  out += buffer;
}

// For a tax period the dates are worked out from the year and period type, and kind matters only
// there. Otherwise the selection's own two dates are used.
void FormatReportPeriodText(std::string& out, const ReportRangeSelection& range, int kind) {
  if (range.m_bTaxPeriod) {
    const int year = range.m_nYear > 0 ? range.m_nYear : 0;
    PackedTime from = 0, to = 0;
    GetPeriodRange(year, range.m_nPeriodType, RangeEndDate(kind), RangeFirstYear(kind), from, to);
    std::string fromText, toText;
    FormatLongDate(fromText, from);
    FormatLongDate(toText, to);
    out = fromText + " - " + toText;
    return;
  }
  out = range.m_From.Format("%B %d, %Y") + " - " + range.m_To.Format("%B %d, %Y");
}

void WriteCsvField(std::ostream& out, const std::string& value, char separator) {
  // Line breaks do not force quotes because each one is written as a space below, which keeps a
  // record on one line. Inside quotes a quote is doubled, so a"b becomes "a""b".
  const bool quoted = value.find(separator) != std::string::npos || value.find('"') != std::string::npos;
  if (quoted) out << '"';
  for (char c : value) {
    if (c == '\r' || c == '\n') {
      out << ' ';
      continue;
    }
    if (c == '"' && quoted) out << '"';
    out << c;
  }
  if (quoted) out << '"';
}

namespace {

bool StartsFormula(char c) { return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r'; }

// True for a number as the program writes its own columns: a sign, digits
// with grouping commas, a point, a currency or percent sign, blanks.
bool IsPlainNumber(const std::string& text) {
  bool digit = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') digit = true;
    else if ((c == '-' || c == '+') && text.find_first_not_of(" $", 0) == i) continue;
    else if (c != '.' && c != ',' && c != '$' && c != '%' && c != ' ') return false;
  }
  // At least one digit is required, so a lone "-" is not a number. A sign counts only ahead of the
  // digits, after blanks or "$" at most: "$-5" passes and "5-3" does not.
  return digit;
}

}  // namespace

std::string SpreadsheetSafeCell(const std::string& value) {
  // Spreadsheets take a cell starting with one of these characters as a formula, and a leading
  // apostrophe makes it text: "=A1" becomes "'=A1". Negative amounts such as "-1,234.50" start the
  // same way but must stay numbers.
  if (value.empty() || !StartsFormula(value[0]) || IsPlainNumber(value)) return value;
  return "'" + value;
}

std::string SpreadsheetCellValue(const std::string& cell) {
  // Removes the apostrophe only where SpreadsheetSafeCell would have put one, so "'hello" and
  // "'-5" keep theirs. The two conditions must change together or exported cells will not read
  // back.
  if (cell.size() >= 2 && cell[0] == '\'' && StartsFormula(cell[1]) && !IsPlainNumber(cell.substr(1)))
    return cell.substr(1);
  return cell;
}

void WriteCsvExportField(std::ostream& out, const std::string& value, char separator) {
  // The apostrophe is added before the quoting, so it ends up inside the quotes, and a leading
  // carriage return is still seen before WriteCsvField turns it into a space.
  WriteCsvField(out, SpreadsheetSafeCell(value), separator);
}
