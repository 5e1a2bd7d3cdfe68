#pragma once
#include <map>
#include <string>

#include "services/CsvParser.h"

// Penson's ThinkOrSwim tax worksheet: each line is a closed lot with both
// dates and both amounts, and gives two transactions, the opening and the
// closing one. Options appear under old-style codes whose month letter gives
// call or put and the expiration, and whose strike letter with the price
// gives the strike.
class PensonTaxWorksheet : public CsvParser {
 public:
  explicit PensonTaxWorksheet(std::string acctId);
  ~PensonTaxWorksheet() override = default;

  bool Decode(std::map<std::string, SymbolFields>& symbols,
              std::map<std::string, TransFields>& transactions) override;

  // Of the current row. IsDiscardedRow logs the reason.
  bool IsDiscardedRow();
  int SecurityTypeOfSymbol() const;
  void TradeCodesOfRow(int& open, int& close) const;
  void OpenCloseDates(std::string& open, std::string& close) const;
  // The unit prices of the opening and closing trade; per share (a
  // hundredth) for options.
  void UnitPrices(bool perShare, double& open, double& close) const;
  // The strike of an old-style option code's strike letter at the option's
  // price; 0 for a letter outside A..Z.
  static double StrikeOfCode(double price, char letter);
  std::string OptionStrikeText();

  static const char* const kFormatName;
  static const char* const kHeader;

 private:
  // The Quantity without grouping commas.
  std::string Quantity() const;
  void AddSymbol(std::map<std::string, SymbolFields>& symbols);
  void AddTransactions(std::map<std::string, TransFields>& transactions);

  std::string m_AcctId;
  unsigned m_Row = 0;
};
