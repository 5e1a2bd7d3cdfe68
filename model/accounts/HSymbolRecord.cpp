/*
 * Gives the two record types their full set of empty fields and derives research symbols.
 */
#include "model/accounts/HSymbolRecord.h"

#include "core/EnumTypes.h"

HSymbolRecord::HSymbolRecord() {
  // Ids run from 0 without gaps, so kFieldCount must stay one above the last id.
  for (int id = 0; id < kFieldCount; ++id) AddField(id);
}

HCurrencyRecord::HCurrencyRecord() {
  for (int id = 0; id < kFieldCount; ++id) AddField(id);
}

std::string MakeResearchSymbol(const std::string& symbol, int securityType) {
  std::string research;
  research.reserve(symbol.size() + 2);
  // Separators go first, so the dot of ".X" survives: "AB/C.D" becomes "ABCD.X" for a call and
  // "^ABCD" for an index call.
  for (char c : symbol)
    if (c != ',' && c != '/' && c != '.') research += c;
  switch (securityType) {
    case SecurityTypeCall:
    case SecurityTypePut:
      research += ".X";
      break;
    case SecurityTypeCallIndexOption:
    case SecurityTypePutIndexOption:
      research.insert(research.begin(), '^');
      break;
    default:
      break;
  }
  return research;
}

std::string GetResearchSymbol(const std::string& symbol, int securityType) {
  return MakeResearchSymbol(symbol, securityType);
}
