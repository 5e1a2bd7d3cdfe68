/*
 * Turns the symbol text and description of one row into a typed security and then into a symbol
 * record. Read comes first: a symbol text that names an option supplies the details and a newly
 * built symbol; otherwise the description supplies the type and an option's details. Both routes
 * fill the same members, which FillSymbolRecord then copies out. Option texts with too few words
 * are logged, and reading goes on with empty words.
 */
#include "services/layouts/SecurityInfo.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "core/EnumTypes.h"
#include "services/CsvDecoding.h"
#include "services/ServiceLogger.h"

namespace {

// Up to count blank-separated words of the text.
std::vector<std::string> Words(const std::string& text, size_t count) {
  std::istringstream in(text);
  std::vector<std::string> words;
  std::string word;
  while (words.size() < count && in >> word) words.push_back(word);
  return words;
}

void DropLeading(std::string& text, char c) {
  if (!text.empty() && text[0] == c) text.erase(0, 1);
}

// The History test needs the blank before the word, so a symbol that merely starts with Call or
// Put names no option there; the TaxYear test takes the word at any place.
bool NamesOption(const std::string& symbolText, SecurityWords words) {
  if (words == SecurityWords::History) return Contains(symbolText, " Call") || Contains(symbolText, " Put");
  return Contains(symbolText, "Call") || Contains(symbolText, "Put") || Contains(symbolText, "CALL") ||
         Contains(symbolText, "PUT");
}

bool MeansCall(const std::string& kind, SecurityWords words) {
  return kind == "Call" || (words == SecurityWords::TaxYear && kind == "CALL");
}

}  // namespace

int ParseSecurityType(const std::string& description, SecurityWords words) {
  std::istringstream in(description);
  long long number = 0;
  // "10 IBM Jan'09 100 Call" yields a number and goes on to the word tests, while "IBM CORP"
  // yields none and is a stock.
  if (!(in >> number)) return SecurityTypeStock;
  static const char* const kHistoryPuts[] = {" Put ", " PUT ", " PUTS "};
  static const char* const kHistoryCalls[] = {" Call ", " CALL ", " CALLS "};
  static const char* const kTaxYearPuts[] = {"Put", "PUT", "PUTS"};
  static const char* const kTaxYearCalls[] = {"Call", "CALL", "CALLS"};
  const bool history = words == SecurityWords::History;
  for (const char* word : history ? kHistoryPuts : kTaxYearPuts)
    if (Contains(description, word)) return SecurityTypePut;
  for (const char* word : history ? kHistoryCalls : kTaxYearCalls)
    if (Contains(description, word)) return SecurityTypeCall;
  ServiceLogger::Instance()->Error("ParseSecurityType - Unknown Option Type" + description);
  return SecurityTypeUndefined;
}

SecurityInfo::SecurityInfo(const std::string& symbolText, const std::string& description)
    : m_Description(description), m_Symbol(symbolText) {}

void SecurityInfo::Read(SecurityWords words, unsigned record) {
  const std::string symbolText = m_Symbol;
  if (NamesOption(symbolText, words)) {
    ReadSymbolText(symbolText, words, record);
    std::string symbol;
    // The symbol is built into a local, so a failed build leaves m_Symbol as the row gave it,
    // while type, underlying, expiration and strike keep what was read.
    if (MakeOptionSymbol(m_Type, m_Underlying, m_Expiration, m_Strike, symbol)) {
      m_Symbol = symbol;
    } else {
      ServiceLogger::Instance()->Warning("Option symbol not built, symbol kept as given: " + symbolText,
                                         static_cast<int>(record));
    }
    return;
  }
  m_Type = ParseSecurityType(m_Description, words);
  if (m_Type == SecurityTypeCall || m_Type == SecurityTypePut) ReadDescription(words, record);
}

void SecurityInfo::ReadSymbolText(const std::string& text, SecurityWords words, unsigned record) {
  std::vector<std::string> w = Words(text, 6);
  if (w.size() < 6) ServiceLogger::Instance()->Error("Error extracting option data from Symbol: " + text);
  // Padding to six words keeps the indexes below valid for a short text. In "IBM Jan 19 '08 $100
  // Call" the year becomes 08 and the strike 100 once their marks are dropped.
  w.resize(6);
  DropLeading(w[3], '\'');
  DropLeading(w[4], '$');
  m_Underlying = w[0];
  m_Expiration = ExpirationFromText(w[3], w[1], w[2]);
  m_Strike = w[4];
  m_Type = MeansCall(w[5], words) ? SecurityTypeCall : SecurityTypePut;
  CheckExpiration(text, record);
}

void SecurityInfo::ReadDescription(SecurityWords words, unsigned record) {
  std::vector<std::string> w = Words(m_Description, 4);
  if (w.size() < 4)
    ServiceLogger::Instance()->Error("Error extracting option data from Description: " + m_Description);
  w.resize(4);
  const std::string& dateWord = w[2];
  // A date word of six or more characters holds month and year together: "Jan'09" splits into Jan
  // and 09, with no day. After a shorter one, such as Jan, the text past the first word is read in
  // the symbol layout, which also sets the type anew.
  if (dateWord.size() >= 6) {
    m_Underlying = w[1];
    m_Strike = w[3];
    DropLeading(m_Strike, '$');
    m_Expiration = ExpirationFromText(dateWord.substr(4), dateWord.substr(0, 3), "");
    CheckExpiration(m_Description, record);
    return;
  }
  ReadSymbolText(m_Description.substr(std::min(w[0].size(), m_Description.size())), words, record);
}

void SecurityInfo::CheckExpiration(const std::string& text, unsigned record) const {
  if (m_Expiration.empty())
    ServiceLogger::Instance()->Warning("No month in option data, expiration left empty: " + text,
                                       static_cast<int>(record));
}

void SecurityInfo::FillSymbolRecord(SymbolFields& record) const {
  // The type's defaults go in first so that the values read overwrite them; an empty expiration or
  // strike leaves the default standing.
  SetSymbolDefaults(m_Type, record);
  record[SymColumnName] = m_Symbol;
  record[SymColumnResearch] = m_Symbol;
  record[SymColumnDesc] = m_Description;
  if (m_Type == SecurityTypeCall || m_Type == SecurityTypePut) {
    record[SymColumnUnder] = m_Underlying;
    if (!m_Expiration.empty()) record[SymColumnExpDate] = m_Expiration;
    if (!m_Strike.empty()) record[SymColumnStrike] = m_Strike;
  }
}
