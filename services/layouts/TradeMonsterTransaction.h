#pragma once
#include <map>
#include <string>
#include <vector>

#include "services/CsvParser.h"

// TradeMonster's transaction history, one transaction per line: trades by
// side and open-or-close marker, stock side of assignments and exercises,
// dividends, interest and transfers. Every row not imported is logged with
// its columns; the decoding ends with totals by security type. Short rows
// are padded, further columns are allowed.
class TradeMonsterTransaction : public CsvParser {
 public:
  explicit TradeMonsterTransaction(std::string acctId);
  ~TradeMonsterTransaction() override = default;

  bool IsHeader(const std::string& line) override;
  bool Parse(const std::string& line) override;
  bool Decode(std::map<std::string, SymbolFields>& symbols,
              std::map<std::string, TransFields>& transactions) override;

  // Of the current row.
  int SecurityTypeOfRow() const;
  int TradeCodeOfRow() const;
  bool IsJournalRow() const;

  // "17-Jan-09" -> "1/17/2009", "05-Mar-2012" -> "3/05/2012"; the empty
  // text stays empty. A text without two "-" is no date (see
  // UnreadableValue).
  static std::string DateFromDayMonthYear(const std::string& text);
  // "22.50" -> "22.5", "100.00" -> "100", "7.125" as it is; a text without
  // "." as it is.
  static std::string TrimStrike(const std::string& text);

  static const char* const kFormatName;
  static const char* const kHeader;

 private:
  enum Kind {
    kTrade = 1,
    kAssignment = 2,
    kExercise = 3,
    kDelivery = 4,
    kDividend = 5,
    kInterest = 6,
    kTransfer = 8,
    kStockDividend = 9,
    kReceipt = 10,
    kReversal = 11,
  };

  // Why a date or the strike that the row needs cannot be read; empty when
  // they can.
  std::string UnreadableValue() const;
  void AddSymbol(std::map<std::string, SymbolFields>& symbols, int securityType);
  void AddTransaction(std::map<std::string, TransFields>& transactions, int securityType, int action);
  // Logs the row as left out, with the reason.
  void Discard(const std::string& reason);

  std::string m_AcctId;
  unsigned m_Row = 0;
  std::vector<std::string> m_Columns;
  // Text of the first Type column -> kind.
  std::map<std::string, int> m_TransTypes;
};
