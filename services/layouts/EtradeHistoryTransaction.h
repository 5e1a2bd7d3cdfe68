#pragma once
#include <map>
#include <string>

#include "services/CsvParser.h"

// The history of Etrade's Transactions page, one transaction per line:
// stocks ("EQ") and equity options ("OPTN") bought and sold. Quantity and
// Amount are taken without their signs.
class EtradeHistoryTransaction : public CsvParser {
 public:
  explicit EtradeHistoryTransaction(std::string acctId);
  ~EtradeHistoryTransaction() override = default;

  bool Decode(std::map<std::string, SymbolFields>& symbols,
              std::map<std::string, TransFields>& transactions) override;

  static const char* const kFormatName;
  static const char* const kHeader;

 private:
  void DecodeRow(std::map<std::string, SymbolFields>& symbols, std::map<std::string, TransFields>& transactions);

  std::string m_AcctId;
  unsigned m_Row = 0;
};
