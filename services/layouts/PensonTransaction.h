#pragma once
#include <map>
#include <string>
#include <vector>

#include "services/CsvParser.h"

// Penson's trade export in either of its two column sets, one trade per
// line. Rows of the long form are rearranged into the short form's order.
// Options are told from stocks by the ratio of principal to price times
// quantity; an option's expiration and strike come from its short
// description.
class PensonTransaction : public CsvParser {
 public:
  explicit PensonTransaction(std::string acctId);
  ~PensonTransaction() override = default;

  bool IsHeader(const std::string& line) override;
  bool Parse(const std::string& line) override;
  bool Decode(std::map<std::string, SymbolFields>& symbols,
              std::map<std::string, TransFields>& transactions) override;

  // Of the current row.
  int SecurityTypeOfRow();
  int TradeCodeOfBuySell() const;
  // The date of the column (1 trade, 2 settlement) with the row's
  // ExecutionTime as hh:mm:ss.
  std::string DateTimeOfColumn(int column);
  std::string ExpirationOfDescription();
  std::string StrikeOfDescription() const;

  // A long-form row in the short form's order, with the CUSIP at its end.
  static void RemapLongRow(const std::vector<std::string>& columns, std::vector<std::string>& fields);

  static const char* const kFormatName;
  static const char* const kShortHeader;
  static const char* const kLongHeader;

 private:
  void AddSymbol(std::map<std::string, SymbolFields>& symbols, int securityType);
  void AddTransaction(std::map<std::string, TransFields>& transactions, int securityType);

  std::string m_AcctId;
  unsigned m_Row = 0;
  std::vector<std::string> m_Columns;
};
