#pragma once
// The decoding vocabulary that the broker layouts share: splitting a line
// into columns, cleaning number columns, the defaults of a new symbol, the
// trade-code tables, the month names, and the texts of option expirations
// and option symbols.
#include <string>
#include <vector>

#include "services/ServiceFields.h"

// The layouts' common summary of a trade line. Layouts use further values of
// their own for lines they reject or treat apart.
enum TradeCode {
  TradeCodeBuy = 0,         // opens a long position
  TradeCodeSell = 1,        // closes it
  TradeCodeSellShort = 2,   // opens a short position
  TradeCodeBuyToCover = 3,  // closes it
};

// Splits a line into its columns. Outside quotes a double quote at the start
// of a column opens a quoted part (and is dropped), the separator ends the
// column and a CR or LF ends the line; inside quotes two double quotes give
// one, a single one closes the quoted part, and everything else (the
// separator included) is kept. A NUL ends the line. An empty line gives one
// empty column; a line ending with the separator gives a last empty column.
void SplitLine(std::vector<std::string>& fields, const std::string& line, char separator);

// Drops the signs, currency sign and parentheses of an amount: the text
// starts at its first character that is none of " +-$()", loses a closing
// ")" at its end, and every comma. True when something is left.
bool CleanNumber(std::string& text);

// The defaults of a new symbol of the security type: multiplier, conversion
// rate and lot size 1, second currency USD, not verified; contract size 1 for
// a stock, 100 for an equity option (with the underlying "!STOCK!" when none
// is set yet, and no leap), 0 for a mutual fund, bond or cash; the underlying
// "!INDEX!" for an index option.
void SetSymbolDefaults(int securityType, SymbolFields& record);

// The trade-code tables, as decimal text: position (Open, Close, Open,
// Close), type (Long, Long, Short, Short) and the action of a stock, equity
// call or equity put. A code or security type the tables do not hold gives
// "0".
std::string PosOfTradeCode(int code);
std::string TypeOfTradeCode(int code);
std::string ActionOfTradeCode(int securityType, int code);

// 1..12 for "JAN"/"Jan" .. "DEC"/"Dec"; 0 for any other text.
int MonthNumber(const std::string& name);

// The years a date can hold.
constexpr long long kFirstYear = 1;
constexpr long long kLastYear = 9999;

// The year, when it lies within kFirstYear..kLastYear; else throws
// ValueReadError ("Year 12345 outside 1..9999"), which leaves the row out.
int CheckedYear(long long year);

// Why a date text from a file cannot be stored as the store's date reader
// would read it: "has a year outside 1..9999" (a month-first year below 100
// counted by the two-digit rule), "is not a readable date" (a number too long
// to read); empty when it can. A text that holds no full date (empty, "0/0/0")
// is no problem here.
std::string DateTextProblem(const std::string& text);

// The day of the third Friday of the month (15..21); 0 for a month outside
// 1..12. Throws ValueReadError for a year outside 1..9999.
int ThirdFriday(int year, int month);

// "month/day/year 23:59:59": a year from 0 to 99 counts from 2000, a day
// below 1 is the month's third Friday. The empty text for a month outside
// 1..12, which names no expiration. Throws ValueReadError when the year then
// lies outside 1..9999.
std::string ExpirationDateText(int year, int month, int day);

// ExpirationDateText(ToInt(year), MonthNumber(monthName), ToInt(day) or 0
// when the day is empty). Throws ValueReadError when the year, or a day that
// is given, holds no number, or the year lies outside 1..9999.
std::string ExpirationFromText(const std::string& year, const std::string& monthName, const std::string& day);

// The expiration of an option from the month letter of its old-style code
// (the second-to-last character: A..L calls January..December, M..X puts
// January..December) and the trade date ("m/d/yyyy", or "m/d/yy" read by the
// date reader's two-digit rule: below 30 from 2000, else from 1900): the
// third Friday of that month in the trade's year, or of the next year when
// that day has passed at the trade. The empty text for a letter outside
// A..X. Throws ValueReadError when the trade date holds no numbers where they
// belong, or when the year (or the next one) lies outside 1..9999.
std::string OptionCodeExpiration(const std::string& optionCode, const std::string& tradeDate);

// The option symbol underlying + yymmdd + "C" (security type 1) or "P" +
// strike in eight digits (five whole, three fraction), from an expiration made
// by ExpirationDateText: a call on IBM expiring 1/18/2008 at 100 gives
// IBM080118C00100000. False, symbol untouched, when the expiration is not of
// that form or a part is wider than its place (month or day over two
// characters, whole strike over five, fraction over three).
bool MakeOptionSymbol(int securityType, const std::string& underlying, const std::string& expiration,
                      const std::string& strike, std::string& symbol);
// The same; the empty text when MakeOptionSymbol gives false.
std::string OptionSymbol(int securityType, const std::string& underlying, const std::string& expiration,
                         const std::string& strike);

// True when the text contains the part.
inline bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }
