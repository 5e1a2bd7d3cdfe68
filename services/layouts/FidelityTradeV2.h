#pragma once
#include <map>
#include <string>
#include <vector>

#include "services/CsvParser.h"

// Fidelity's transaction download, version 2: trades, cash movements,
// dividends, interest and corporate changes, one per line, mapped to
// transaction actions by the keywords of the Action column. Symbol, quantity
// and amount are taken without their signs.
class FidelityTradeV2 : public CsvParser {
 public:
  explicit FidelityTradeV2(std::string acctId);
  ~FidelityTradeV2() override = default;

  bool IsHeader(const std::string& line) override;
  bool Parse(const std::string& line) override;
  bool Decode(std::map<std::string, SymbolFields>& symbols,
              std::map<std::string, TransFields>& transactions) override;

  // What a keyword does with its row beyond giving the action.
  enum RowTreatment {
    AsWritten,  // the row's columns as they are
    ZeroFill,   // an empty Quantity or Price becomes "0"
    CashRow,    // zero fill, and the symbol becomes "$CASH$"
  };
  struct ActionWord {
    int action;  // TransAction; -1 for the trade rule
    RowTreatment treatment;
  };

  static const char* const kFormatName;
  static const std::string kHeader;

 private:
  void DecodeRow(std::map<std::string, SymbolFields>& symbols, std::map<std::string, TransFields>& transactions);
  // The action of a "YOU BOUGHT" (bought) or "YOU SOLD" row by its Action and
  // Security Type; -1 for the option side of an assignment, which is not
  // imported.
  static int TradeAction(bool bought, const std::string& action, const std::string& securityType);
  void RejectAction(const std::string& action);

  std::string m_AcctId;
  unsigned m_Row = 0;
  std::vector<std::string> m_Columns;
  unsigned m_StockRows = 0;
  unsigned m_CallRows = 0;
  unsigned m_PutRows = 0;
  // Keyword -> what it does, tried in key order; a keyword matches an Action
  // that holds every one of its blank-separated words.
  std::map<std::string, ActionWord> m_ActionWords;
};
