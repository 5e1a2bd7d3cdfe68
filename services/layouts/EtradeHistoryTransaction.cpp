/*
 * Turns the rows of Etrade's Transactions page into symbol and transaction records. Decode passes
 * DecodeRow as a callback to DecodeRows, and m_Row labels both the log entries and the transaction
 * keys. DecodeRow first translates the action word into a trade code, then reads the security, and
 * combines the two to choose the stored action.
 */
#include "services/layouts/EtradeHistoryTransaction.h"

#include "services/CsvDecoding.h"
#include "services/ServiceLogger.h"
#include "services/ValueHelpers.h"
#include "services/layouts/SecurityInfo.h"

namespace {

// Positions follow the column order of kHeader, so the two must change together.
enum Column {
  kDate = 0,
  kTransactionType = 1,
  kSecurityType = 2,
  kSymbol = 3,
  kQuantity = 4,
  kAmount = 5,
  kPrice = 6,
  kCommission = 7,
  kDescription = 8,
};

// A transaction type outside the action words.
constexpr int kRejected = 4;

// The action words of the page, one table for the process.
int TradeCodeOfWord(const std::string& word) {
  // Option words share the stock codes: "Bought To Open" gives the same code as "Bought", and the
  // security type separates them later in ActionOfTradeCode. The match is exact, including case,
  // so "Bought to Open" is rejected.
  static const std::map<std::string, int> words = {
      {"Bought", TradeCodeBuy},          {"Sold", TradeCodeSell},
      {"Sold Short", TradeCodeSellShort}, {"Bought To Cover", TradeCodeBuyToCover},
      {"Bought To Open", TradeCodeBuy},  {"Sold To Close", TradeCodeSell},
      {"Sold To Open", TradeCodeSellShort}, {"Bought To Close", TradeCodeBuyToCover},
  };
  auto it = words.find(word);
  return it == words.end() ? kRejected : it->second;
}

}  // namespace

const char* const EtradeHistoryTransaction::kFormatName = "Etrade History - Transactions page (1 Transaction/line)";
const char* const EtradeHistoryTransaction::kHeader =
    "TransactionDate,TransactionType,SecurityType,Symbol,Quantity,Amount,Price,Commission,Description";

EtradeHistoryTransaction::EtradeHistoryTransaction(std::string acctId)
    : CsvParser(kFormatName, kHeader, ','), m_AcctId(std::move(acctId)) {
  m_CleanColumns = {kQuantity, kAmount};
}

bool EtradeHistoryTransaction::Decode(std::map<std::string, SymbolFields>& symbols,
                                      std::map<std::string, TransFields>& transactions) {
  DecodeRows(m_Row, [&] { DecodeRow(symbols, transactions); });
  return true;
}

void EtradeHistoryTransaction::DecodeRow(std::map<std::string, SymbolFields>& symbols,
                                         std::map<std::string, TransFields>& transactions) {
  const std::string& securityType = Column(kSecurityType);
  const std::string& transactionType = Column(kTransactionType);
  const int code = TradeCodeOfWord(transactionType);
  // Tested before the security is read, so a discarded row adds neither a symbol nor a
  // transaction.
  if ((securityType != "EQ" && securityType != "OPTN") || code == kRejected) {
    m_Log->Error("Discarding record - " + securityType + " " + transactionType, static_cast<int>(m_Row));
    return;
  }
  SecurityInfo security(Column(kSymbol), Column(kDescription));
  security.Read(SecurityWords::History, m_Row);

  // The first row of a symbol fills its record; later rows leave it unchanged.
  if (!symbols.count(security.m_Symbol)) security.FillSymbolRecord(symbols[security.m_Symbol]);

  // The row number keeps two trades with the same description apart; the clear then drops fields
  // an earlier entry under the same key may hold.
  TransFields& t = transactions[UIntToText(m_Row) + " " + Column(kDescription)];
  t.clear();
  t[TransColumnAction] = ActionOfTradeCode(security.m_Type, code);
  t[TransColumnPos] = PosOfTradeCode(code);
  t[TransColumnType] = TypeOfTradeCode(code);
  t[TransColumnQty] = Column(kQuantity);
  t[TransColumnUnitPrice] = Column(kPrice);
  t[TransColumnCommission] = Column(kCommission);
  t[TransColumnDtTrade] = Column(kDate);
  // The page has a single date column, so it serves as both trade and settlement date.
  t[TransColumnDtSettle] = Column(kDate);
  t[TransColumnTotal] = Column(kAmount);
  t[TransColumnAcctId] = m_AcctId;
  t[TransColumnSymName] = security.m_Symbol;
}
