#pragma once
#include <cstdint>
#include <istream>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/HDateTime.h"

// Text forms of numbers and dates, the lenient readers of typed and imported
// values, and small string helpers. All functions are reentrant and report no
// errors: a text that is not a number reads as 0, a text that is not a date as
// the packed value 0.

struct ReportRangeSelection;  // core/AppState.h

// Zero texts of the amount formatter, by number of decimals (0..6).
extern const char* const g_strZeroTexts[7];
// The zero text of the number formatter.
extern const char* const g_strZeroText;

// ---------------------------------------------------------------------------
// Numbers. A decimals argument outside 0..6 is taken as 6. Values are rounded
// half away from zero at the given decimals.

// The value with up to the given decimals; no fraction when it rounds to a
// whole number; trailing zeros of the fraction removed when trim is on; "0"
// (without sign) when it rounds to zero.
std::string FormatNumber(double value, bool grouping, int decimals, bool trim);
void FormatNumberTo(std::string& out, double value, bool grouping, int decimals);
// The value grouped, always with the given decimals (trailing zeros and a bare
// point removed when trim is on); the zero text of the decimals when it rounds
// to zero ("0.00" for an exact 0 with trim on).
std::string FormatAmount(double value, int decimals, bool trim);
// FormatAmount without the grouping commas.
std::string FormatAmountUngrouped(double value, int decimals, bool trim);
void FormatAmountTo(std::string& out, double value, int decimals, bool trim);
std::string ReformatAmountText(const std::string& text, int decimals, bool trim);
// Rounds half away from zero at the given decimals, with a margin for values a
// hair below the half.
double RoundTo(double value, int decimals);
// The margin RoundTo adds to a value scaled to whole units of its last place
// (the half already added) before it takes the whole part: `least` (a
// millionth of that place), or a few of the value's last bits where those
// are more, so that a value a double can only hold a hair below the half
// (1.666667 x 1.5 for 2.5000005) still rounds up at every number of
// decimals.
inline double RoundingMargin(double scaled, double least) {
  const double bits = scaled * 4e-15;
  return bits > least ? bits : least;
}

std::string IntToStr(std::int32_t value, bool grouping);
std::string UIntToStr(std::uint64_t value);
// The leading signed decimal integer after removing every ",", "$" and "%";
// 0 when no digits lead; saturates at the limits of int.
int StrToInt(const char* text);
int StrToInt(const std::string& text);
int StrToIntAlt(const std::string& text);
// The leading decimal floating-point number after removing every ",", "$" and
// "%" (read independently of the process locale); 0.0 when no number leads or
// the number is not finite.
double StrToDouble(const char* text);
double StrToDouble(const std::string& text);
// The first blank-separated word read as a signed 64-bit integer.
std::int64_t StrToInt64(const std::string& text);
// Reads one blank-separated word from the stream and converts it as above;
// false (and 0) when the stream held no word.
bool ReadInt64(std::istream& in, std::int64_t& out);
// Removes a leading "$", then writes a leading "-" as parentheses:
// "-1,234.50" becomes "(1,234.50)".
void FormatNegativeParens(std::string& text);

// ---------------------------------------------------------------------------
// Strings

// Without leading and trailing " \n\r\t".
std::string Trim(const std::string& text);
// The text with the ASCII letters A-Z lowered; other bytes unchanged.
std::string ToLower(const std::string& text);
// The text with the ASCII letters a-z raised; other bytes unchanged.
std::string ToUpper(const std::string& text);
// "2 deleted, 1 ignored": each non-zero count with its word, joined with
// ", "; empty when every count is zero.
std::string JoinCounts(const std::vector<std::pair<int, const char*>>& counts);
// Joined with ",".
void JoinStrings(const std::vector<std::string>& list, std::string& out);
// Joined with "','" (the caller adds the outer quotes).
void JoinStringsSql(const std::vector<std::string>& list, std::string& out);
std::string JoinStringsCopy(const std::vector<std::string>& list);
// The set's texts in order joined with ",".
void JoinSet(const std::set<std::string>& set, std::string& out);
// "'a','b'" for an SQL in-list; an empty set gives "''".
void JoinSetQuoted(const std::set<std::string>& set, std::string& out);
// Cuts the text at each "," (not at a "," in the very first position); the
// empty text gives one empty piece, a trailing "," a last empty piece.
void SplitList(const std::string& text, std::vector<std::string>& out);
// The display text of a value of the named enumeration; empty when the
// enumeration is not registered or the value has no display text.
void GetEnumFriendlyString(std::string& out, const std::string& typeName, int value);
// The value whose display text it is; -1 when none (or no such enumeration).
int GetEnumValue(const std::string& typeName, const std::string& text);

// ---------------------------------------------------------------------------
// UTF-8 text. A byte that does not begin a well-formed sequence (a stray
// continuation byte, a cut or overlong sequence, a Windows-1252 byte) counts as
// one character of its own, so every text has a length and a cut of any text
// ends on a character boundary.

// The bytes of the character that starts at pos (1 to 4); 0 at or past the end.
size_t Utf8CharLength(const std::string& text, size_t pos);
// The number of characters (code points).
size_t Utf8Length(const std::string& text);
// The first maxChars characters, never ending inside a character.
std::string Utf8Left(const std::string& text, size_t maxChars);
// The longest start of the text of at most maxBytes bytes that ends on a whole
// character.
std::string Utf8LeftBytes(const std::string& text, size_t maxBytes);
// True when every byte belongs to a well-formed sequence.
bool IsValidUtf8(const std::string& text);

// ---------------------------------------------------------------------------
// Dates

// "MM/DD/YYYY"; 0 gives "00/00/0000".
std::string DateToText(PackedTime value);
std::string DateToText(const HDateTime& value);
// Inserts the display date at the front of out.
void DateToTextTo(std::string& out, PackedTime value);
// "MM/DD/YYYY HH:MM:SS".
void DateTimeToText(std::string& out, PackedTime value);
std::string DateTimeToString(PackedTime value);
std::string DateTimeToString(const HDateTime& value);
// "YYYYMMDDHHMMSS", "YYYYMMDD", "YYYYMM".
std::string DateTimeToStamp(PackedTime value);
std::string DateTimeToStamp(const HDateTime& value);
std::string DateToStamp(PackedTime value);
std::string DateToStamp(const HDateTime& value);
std::string MonthToStamp(PackedTime value);
std::string MonthToStamp(const HDateTime& value);
// The database form "YYYY-MM-DD HH:MM:SS".
std::string DateTimeToSql(PackedTime value);
std::string HDateTimeToSql(const HDateTime& value);
// Shifted from local time to UTC, in the database form.
std::string HDateTimeToSqlUtc(const HDateTime& value);
// A database-form text in local time as the same form in UTC; an empty text
// stays empty.
std::string SqlLocalToUtc(const std::string& text);
// Reads "%d-%d-%d %d:%d:%d" (year first); 0 for a text without "-" or that
// does not read.
PackedTime ParseSqlDateTime(const std::string& text);
// Reads typed and imported dates, month first: "1/5/09", "01/05/2009 09:03 PM",
// "1-5-2009 9:03:07"; a text without "/" and "-" is the decimal packed value.
PackedTime ParseDateTime(const std::string& text);
void ParseDateTimeTo(PackedTime& out, const std::string& text);
// Reads an OFX date-time ("YYYYMMDD" or "YYYYMMDDHHMMSS", optional ".XXX" and
// "[zone:NAME]"): the calendar date and clock time as written, on every
// machine, whatever the zone says (a date without zone likewise); 0 when it
// does not read, or when the zone hour lies beyond the int range.
void ParseOfxDateTime(PackedTime& out, const std::string& text);
// True when HDateTime::Parse gives a value other than 0.
bool IsValidDateText(const std::string& text);
// "January 05, 2009"; a month outside 1..12 gives an empty month name.
void FormatLongDate(std::string& out, PackedTime value);
// The text of a report's date range (for the print labels): "from - to".
void FormatReportPeriodText(std::string& out, const ReportRangeSelection& range, int kind);

// The one field writer of the CSV files the program may read again
// (HFieldRecord::WriteCsv and DBQueryResult::dump_del write through it): a
// value holding the separator or a double quote is enclosed in double quotes,
// its inner double quotes doubled. A carriage return or line feed inside the
// value is written as a blank, because the line reader ends a row at every
// line feed.
void WriteCsvField(std::ostream& out, const std::string& value, char separator);
// The value as a cell of a data export that a spreadsheet may open: a text
// beginning with "=", "+", "-", "@", a tab or a carriage return, and that is
// no number, gets a leading apostrophe, so the spreadsheet shows it and never
// evaluates it as a formula. Numbers stay as they are.
std::string SpreadsheetSafeCell(const std::string& value);
// The value such a cell was written from: the apostrophe before one of
// those characters dropped; any other text as it is.
std::string SpreadsheetCellValue(const std::string& cell);
// WriteCsvField of the SpreadsheetSafeCell of the value.
void WriteCsvExportField(std::ostream& out, const std::string& value, char separator);
