#pragma once
#include <map>
#include <string>

#include "services/CsvParser.h"

// The trades of a tax year from Etrade's Accounts page, one trade per line:
// stocks and equity options, with exercise, assignment and expiry lines.
// Amounts are taken as the file writes them.
class EtradeTaxYearTrade : public CsvParser {
 public:
  explicit EtradeTaxYearTrade(std::string acctId);
  ~EtradeTaxYearTrade() override = default;

  bool Decode(std::map<std::string, SymbolFields>& symbols,
              std::map<std::string, TransFields>& transactions) override;

  static const char* const kFormatName;
  static const char* const kHeader;

 private:
  void DecodeRow(std::map<std::string, SymbolFields>& symbols, std::map<std::string, TransFields>& transactions);

  std::string m_AcctId;
  unsigned m_Row = 0;
  // Order type -> trade code (5 exercise, 6 assignment, 7 expiry beyond the
  // four trade codes).
  std::map<std::string, int> m_OrderTypes;
};
