/*
 * Splits delimited lines into fields and turns the field texts into symbol and transaction values.
 * Trade codes and month names go through lookup tables built once and then only read, with 0 as
 * the answer for an unknown key. Expirations come from a written date or from an option code's
 * month letter, falling back on the third Friday when no day is given. The resulting
 * "month/day/year time" text is also a form that the option symbol builder takes apart. Years
 * outside the accepted range throw ValueReadError, except in the date check, which returns its
 * complaint as text.
 */
#include "services/CsvDecoding.h"

#include <cstdio>
#include <map>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "services/ValueHelpers.h"

namespace {

// The decoding tables, filled together on their first use.
struct DecodingTables {
  // Buy and sell short give 1, sell and buy to cover give 2. Together with typeByCode, where the
  // plain pair gives 1 and the short pair 2, the two numbers tell the four codes apart.
  std::map<int, int> posByCode;
  std::map<int, int> typeByCode;
  std::map<int, std::map<int, int>> actionByTypeAndCode;
  std::map<std::string, int> monthByName;

  DecodingTables() {
    posByCode = {{TradeCodeBuy, 1}, {TradeCodeSell, 2}, {TradeCodeSellShort, 1}, {TradeCodeBuyToCover, 2}};
    typeByCode = {{TradeCodeBuy, 1}, {TradeCodeSell, 1}, {TradeCodeSellShort, 2}, {TradeCodeBuyToCover, 2}};
    actionByTypeAndCode[SecurityTypeStock] = {{TradeCodeBuy, TransActionBuy},
                                              {TradeCodeSell, TransActionSale},
                                              {TradeCodeSellShort, TransActionShortSale},
                                              {TradeCodeBuyToCover, TransActionBuyToCover}};
    actionByTypeAndCode[SecurityTypeCall] = {{TradeCodeBuy, TransActionBuyCall},
                                             {TradeCodeSell, TransActionSaleCall},
                                             {TradeCodeSellShort, TransActionSaleCallToOpen},
                                             {TradeCodeBuyToCover, TransActionBuyCallToClose}};
    actionByTypeAndCode[SecurityTypePut] = {{TradeCodeBuy, TransActionBuyPut},
                                            {TradeCodeSell, TransActionSalePut},
                                            {TradeCodeSellShort, TransActionSalePutToOpen},
                                            {TradeCodeBuyToCover, TransActionBuyPutToClose}};
    static const char* const kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (int m = 0; m < 12; ++m) {
      // Each month is stored in two spellings, "JAN" and "Jan". The lookup is exact, so "jan" is
      // not found and gives 0.
      std::string upper = kMonths[m];
      std::string title = upper.substr(0, 1) + static_cast<char>(upper[1] + ('a' - 'A')) +
                          static_cast<char>(upper[2] + ('a' - 'A'));
      monthByName[upper] = m + 1;
      monthByName[title] = m + 1;
    }
  }
};

const DecodingTables& Tables() {
  static const DecodingTables tables;
  return tables;
}

int Lookup(const std::map<int, int>& table, int key) {
  auto it = table.find(key);
  return it == table.end() ? 0 : it->second;
}

// 0 Sunday .. 6 Saturday, Gregorian calendar; month 1..12, year 1..9999.
int DayOfWeek(int year, int month, int day) {
  static const int offsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  long long y = year;
  // January and February count with the previous year, so that a leap day falls at the end of the
  // counted year. For 1 March 2024 the sum is 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7 =
  // 5, a Friday.
  if (month < 3) y -= 1;
  const long long dow = (y + y / 4 - y / 100 + y / 400 + offsets[month - 1] + day) % 7;
  return static_cast<int>(dow < 0 ? dow + 7 : dow);
}

// The year of a date text as written: the two-digit rule of the program's
// date reader (below 30 counts from 2000, 30 to 99 from 1900) for a year
// below 100, then bounded to 1..9999.
int FullYear(int written) {
  if (written >= 0 && written < 30) return CheckedYear(2000LL + written);
  if (written >= 30 && written < 100) return CheckedYear(1900LL + written);
  return CheckedYear(written);
}

// Text already at or over the width comes back whole and is never cut, so callers that need a
// fixed width must check the length first.
std::string LeftPadded(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), '0') + text;
}

// The text cut at every occurrence of the character.
std::vector<std::string> SplitAt(const std::string& text, char c) {
  // Empty parts are kept and the result has at least one part: "3//24" gives "3", "" and "24", and
  // an empty text gives one empty part.
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(c, start);
    if (at == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

}  // namespace

// Walks the line once with a quoted flag; inside quotes, separators and line ends are plain text
// and a doubled quote stands for one. The line a,"b,""c""",d gives the fields a, then b,"c", then
// d. An empty line yields one empty field, and a trailing separator adds one. The line must not be
// an element of fields, which is cleared before the line is read.
void SplitLine(std::vector<std::string>& fields, const std::string& line, char separator) {
  fields.clear();
  std::string field;
  bool quoted = false;
  const size_t n = line.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = line[i];
    if (c == '\0') break;
    if (quoted) {
      if (c == '"') {
        if (i + 1 < n && line[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field += c;
      }
      continue;
    }
    // A quote opens a quoted field only at its start, so the mark in 5" stays as text.
    if (c == '"' && field.empty()) {
      quoted = true;
    } else if (c == separator) {
      fields.push_back(std::move(field));
      // A moved-from string has no specified content, so it must be cleared before the next field
      // is collected.
      field.clear();
    } else if (c == '\r' || c == '\n') {
      break;
    } else {
      field += c;
    }
  }
  fields.push_back(std::move(field));
}

// Strips leading signs, dollar marks, blanks and parentheses, then every comma: "(1,234.50)"
// becomes "1234.50". A minus sign or accounting parentheses are dropped too, so a caller that
// needs the sign must read it before this call. False means that nothing was left.
bool CleanNumber(std::string& text) {
  const size_t first = text.find_first_not_of(" +-$()");
  if (first == std::string::npos) {
    text.clear();
    return false;
  }
  if (text.back() == ')')
    text = text.substr(first, text.size() - 1 - first);
  else
    text.erase(0, first);
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ',') out += c;
  text.swap(out);
  return !text.empty();
}

// Overwrites the fields it sets, apart from an underlying already present on a stock option, so
// values read from a file belong in the record after this call.
void SetSymbolDefaults(int securityType, SymbolFields& record) {
  record[SymColumnMultiplier] = "1";
  record[SymColumnCurConvRate] = "1";
  record[SymColumnCurName2] = "USD";
  record[SymColumnType] = std::to_string(securityType);
  record[SymColumnLotSize] = "1";
  record[SymColumnVerified] = "0";
  switch (securityType) {
    case SecurityTypeStock:
      record[SymColumnContSize] = "1";
      break;
    case SecurityTypeCall:
    case SecurityTypePut:
      record[SymColumnContSize] = "100";
      if (record[SymColumnUnder].empty()) record[SymColumnUnder] = "!STOCK!";
      record[SymColumnLeap] = "0";
      break;
    case SecurityTypeCallIndexOption:
    case SecurityTypePutIndexOption:
      // Index options get this marker whatever the record held, and their contract size is left as
      // it was.
      record[SymColumnUnder] = "!INDEX!";
      break;
    case SecurityTypeMutualFund:
    case SecurityTypeBond:
    case SecurityTypeCash:
      record[SymColumnContSize] = "0";
      break;
    default:
      break;
  }
}

std::string PosOfTradeCode(int code) { return std::to_string(Lookup(Tables().posByCode, code)); }

std::string TypeOfTradeCode(int code) { return std::to_string(Lookup(Tables().typeByCode, code)); }

std::string ActionOfTradeCode(int securityType, int code) {
  const auto& byType = Tables().actionByTypeAndCode;
  auto it = byType.find(securityType);
  return std::to_string(it == byType.end() ? 0 : Lookup(it->second, code));
}

int MonthNumber(const std::string& name) {
  const auto& months = Tables().monthByName;
  auto it = months.find(name);
  return it == months.end() ? 0 : it->second;
}

// The wide parameter lets callers add a century or one year without int overflow before the range
// is checked.
int CheckedYear(long long year) {
  if (year < kFirstYear || year > kLastYear)
    throw ValueReadError("Year " + std::to_string(year) + " outside " + std::to_string(kFirstYear) + ".." +
                         std::to_string(kLastYear));
  return static_cast<int>(year);
}

int ThirdFriday(int year, int month) {
  if (month < 1 || month > 12) return 0;
  const int first = DayOfWeek(CheckedYear(year), month, 1);
  // Days from the 1st to the first Friday, plus two weeks, which always lands on 15 to 21. March
  // 2024 starts on a Friday: 1 + 0 + 14 = 15.
  return 1 + (5 - first + 7) % 7 + 14;
}

std::string DateTextProblem(const std::string& text) {
  // The fields as the store's reader scans them (HDateTime::Parse).
  long long f[6] = {0, 0, 0, 0, 0, 0};
  long long year = 0;
  bool dated = false;
  const bool hasTime = text.find(':') != std::string::npos;
  if (text.find('/') != std::string::npos) {
    const int n = ScanDateNumbers(text, hasTime ? "%d/%d/%d %d:%d:%d" : "%d/%d/%d", f, 6);
    if (n < 0) return "is not a readable date";
    // With month and day both zero the text counts as holding no date, so its year is not checked.
    dated = n >= 3 && (f[0] != 0 || f[1] != 0);
    year = f[2];
    // Short years are widened before the range check: "3/15/24" is checked as 2024 and "3/15/45"
    // as 1945. The dashed form below takes its year as written.
    if (dated && f[0] != 0 && f[1] != 0 && year >= 0 && year < 100) year += year < 30 ? 2000 : 1900;
  } else if (text.find('-') != std::string::npos) {
    const int n = ScanDateNumbers(text, hasTime ? "%d-%d-%d %d:%d:%d" : "%d-%d-%d", f, 6);
    if (n < 0) return "is not a readable date";
    dated = n >= 3 && (f[1] != 0 || f[2] != 0);
    year = f[0];
  } else {
    const HDateTime packed(text);
    dated = !packed.IsZero();
    year = packed.GetYear();
  }
  if (dated && (year < kFirstYear || year > kLastYear))
    return "has a year outside " + std::to_string(kFirstYear) + ".." + std::to_string(kLastYear);
  return std::string();
}

std::string ExpirationDateText(int year, int month, int day) {
  if (month < 1 || month > 12) return std::string();
  // Every two-digit year lands in the 2000s here, so 45 means 2045, unlike in FullYear. This must
  // precede ThirdFriday, whose weekday depends on the full year.
  if (year >= 0 && year < 100) year += 2000;
  year = CheckedYear(year);
  if (day < 1) day = ThirdFriday(year, month);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%d/%d/%d 23:59:59", month, day, year);
  return buffer;
}

std::string ExpirationFromText(const std::string& year, const std::string& monthName, const std::string& day) {
  const int y = ToInt(year);
  // A missing day becomes 0, which selects the third Friday; an unknown month name becomes month 0
  // and gives an empty text.
  const int d = day.empty() ? 0 : ToInt(day);
  return ExpirationDateText(y, MonthNumber(monthName), d);
}

std::string OptionCodeExpiration(const std::string& optionCode, const std::string& tradeDate) {
  if (optionCode.size() < 2) return std::string();
  // The month is the letter before the last character; A to L and M to X both run from January to
  // December.
  const char letter = optionCode[optionCode.size() - 2];
  int month = 0;
  if (letter >= 'A' && letter <= 'L')
    month = letter - 'A' + 1;
  else if (letter >= 'M' && letter <= 'X')
    month = letter - 'M' + 1;
  else
    return std::string();
  std::vector<std::string> parts = SplitAt(tradeDate, '/');
  while (parts.size() < 3) parts.emplace_back();
  const int tradeMonth = ToInt(LeftPadded(parts[0], 2));
  const int tradeDay = ToInt(LeftPadded(parts[1], 2));
  const int year = FullYear(ToInt(parts[2]));
  const int day = ThirdFriday(year, month);
  // The expiration is the first one on or after the trade date. For month letter C and a trade on
  // 3/20/2024, the third Friday, 15 March, has passed, so the line below gives 3/21/2025; its day
  // 0 makes the third Friday be worked out anew for that year.
  if (month > tradeMonth || (month == tradeMonth && day >= tradeDay)) return ExpirationDateText(year, month, day);
  return ExpirationDateText(CheckedYear(year + 1LL), month, 0);
}

// Joins underlying, yymmdd, C or P, and the strike as five whole and three decimal digits: XYZ, a
// call, "3/15/2024 23:59:59" and "52.5" give XYZ240315C00052500. On false, symbol is left
// untouched.
bool MakeOptionSymbol(int securityType, const std::string& underlying, const std::string& expiration,
                      const std::string& strike, std::string& symbol) {
  std::vector<std::string> parts = SplitAt(expiration, '/');
  if (parts.size() < 3) return false;
  const std::string& month = parts[0];
  const std::string& day = parts[1];
  std::string rest = parts[2];
  for (size_t i = 3; i < parts.size(); ++i) rest += "/" + parts[i];
  if (month.empty() || day.empty() || month.size() > 2 || day.size() > 2 || rest.size() < 4) return false;
  const std::string datePart = rest.substr(2, 2) + LeftPadded(month, 2) + LeftPadded(day, 2);
  std::string whole = strike, fraction = "000";
  const size_t point = strike.find('.');
  if (point != std::string::npos) {
    whole = strike.substr(0, point);
    fraction = strike.substr(point + 1);
  }
  // A strike that does not fit is refused rather than rounded. The check must also come before the
  // padding, where 3 minus a longer size would wrap around.
  if (whole.size() > 5 || fraction.size() > 3) return false;
  fraction.append(3 - fraction.size(), '0');
  symbol = underlying + datePart + (securityType == SecurityTypeCall ? "C" : "P") + LeftPadded(whole, 5) + fraction;
  return true;
}

std::string OptionSymbol(int securityType, const std::string& underlying, const std::string& expiration,
                         const std::string& strike) {
  std::string symbol;
  return MakeOptionSymbol(securityType, underlying, expiration, strike, symbol) ? symbol : std::string();
}
