/*
 * Builds the symbol record for a Fidelity row, and for options works out expiration and strike
 * from the words of the description and the trade date.
 */
#include "services/layouts/FidelitySymbol.h"

#include <sstream>
#include <vector>

#include "core/EnumTypes.h"
#include "services/CsvDecoding.h"
#include "services/ServiceLogger.h"
#include "services/ValueHelpers.h"

void AddFidelitySymbol(std::map<std::string, SymbolFields>& symbols, int securityType, const std::string& symbol,
                       const std::string& description, const std::string& tradeDate, unsigned record) {
  if (symbols.count(symbol)) return;
  SymbolFields fields;
  SetSymbolDefaults(securityType, fields);
  fields[SymColumnName] = symbol;
  fields[SymColumnResearch] = symbol;
  fields[SymColumnDesc] = description;
  fields[SymColumnCurName] = "USD";
  if (securityType == SecurityTypeCall || securityType == SecurityTypePut) {
    std::vector<std::string> date;
    std::istringstream dateIn(tradeDate);
    for (std::string part; std::getline(dateIn, part, '/');) date.push_back(part);
    // Pads a short date so that date[0] and date[2] exist; ToInt throws on an empty part.
    date.resize(3);
    int month = 0, year = 0;
    std::string strike;
    bool firstMonth = true;
    std::istringstream words(description);
    for (std::string word; words >> word;) {
      // Runs before the month test, so the month word itself is not taken: in "JAN 50" the strike
      // is "50".
      if (!firstMonth && strike.empty()) strike = word;
      const int m = MonthNumber(word);
      if (m == 0) continue;
      if (firstMonth) {
        firstMonth = false;
        strike.clear();
      }
      month = m;
      // A year beyond the calendar leaves the row out rather than wrap.
      const long long next = static_cast<long long>(ToInt(date[2])) + (ToInt(date[0]) > month ? 1 : 0);
      // A November 2007 trade with "JAN" gives 2007 + 1 = 2008, as 11 > 1. Years below 100 pass as
      // written.
      year = next >= 0 && next < 100 ? static_cast<int>(next) : CheckedYear(next);
    }
    if (month != 0) {
      fields[SymColumnExpDate] = ExpirationDateText(year, month, 0);
    } else {
      ServiceLogger::Instance()->Warning("No month in option description, expiration left empty: " + description,
                                         static_cast<int>(record));
    }
    fields[SymColumnStrike] = strike.empty() ? "1" : strike;
  }
  // Added only when complete, so a date that throws leaves no partial record.
  symbols.emplace(symbol, std::move(fields));
}
