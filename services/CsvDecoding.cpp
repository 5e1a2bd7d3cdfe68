#include "services/CsvDecoding.h"

#include <cstdio>
#include <map>

#include "core/EnumTypes.h"
#include "services/ValueHelpers.h"

namespace {

// The decoding tables, filled together on their first use.
struct DecodingTables {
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

// 0 Sunday .. 6 Saturday, Gregorian calendar.
int DayOfWeek(int year, int month, int day) {
  static const int offsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) year -= 1;
  int dow = (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
  return dow < 0 ? dow + 7 : dow;
}

std::string LeftPadded(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), '0') + text;
}

// The text cut at every occurrence of the character.
std::vector<std::string> SplitAt(const std::string& text, char c) {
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
    if (c == '"' && field.empty()) {
      quoted = true;
    } else if (c == separator) {
      fields.push_back(std::move(field));
      field.clear();
    } else if (c == '\r' || c == '\n') {
      break;
    } else {
      field += c;
    }
  }
  fields.push_back(std::move(field));
}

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

int ThirdFriday(int year, int month) {
  const int first = DayOfWeek(year, month, 1);
  return 1 + (5 - first + 7) % 7 + 14;
}

std::string ExpirationDateText(int year, int month, int day) {
  if (month < 1 || month > 12) return std::string();
  if (year < 100) year += 2000;
  if (day < 1) day = ThirdFriday(year, month);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%d/%d/%d 23:59:59", month, day, year);
  return buffer;
}

std::string ExpirationFromText(const std::string& year, const std::string& monthName, const std::string& day) {
  const int y = ToInt(year);
  const int d = day.empty() ? 0 : ToInt(day);
  return ExpirationDateText(y, MonthNumber(monthName), d);
}

std::string OptionCodeExpiration(const std::string& optionCode, const std::string& tradeDate) {
  if (optionCode.size() < 2) return std::string();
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
  const int year = ToInt(parts[2].size() > 2 ? parts[2].substr(2) : std::string());
  const int day = ThirdFriday(2000 + year, month);
  if (month > tradeMonth || (month == tradeMonth && day >= tradeDay)) return ExpirationDateText(year, month, day);
  return ExpirationDateText(year + 1, month, 0);
}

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
