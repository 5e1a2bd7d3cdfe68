#pragma once
#include <map>
#include <string>
#include <vector>

#include "services/CsvParser.h"

// Fidelity's transaction download, version 1: trades only, one per line,
// with or without the trailing Acct.Name column. Symbol, quantity, price,
// amount, commission and fees are taken without their signs.
class FidelityTradeV1 : public CsvParser {
 public:
  explicit FidelityTradeV1(std::string acctId);
  ~FidelityTradeV1() override = default;

  bool IsHeader(const std::string& line) override;
  bool Parse(const std::string& line) override;
  bool Decode(std::map<std::string, SymbolFields>& symbols,
              std::map<std::string, TransFields>& transactions) override;

  static const char* const kFormatName;
  static const std::string kHeader;

 private:
  void DecodeRow(std::map<std::string, SymbolFields>& symbols, std::map<std::string, TransFields>& transactions);

  std::string m_AcctId;
  unsigned m_Row = 0;
  std::vector<std::string> m_Columns;
};
