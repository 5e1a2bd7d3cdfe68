/*
 * Reads Fidelity's version 1 download and turns its trades into symbol and transaction records.
 * IsHeader recognises the layout and prepares the field buffer, Parse splits and stores one line
 * at a time, and Decode then runs DecodeRow through DecodeRows. DecodeRow takes the security type
 * from the security description and the trade direction from the transaction description.
 */
#include "services/layouts/FidelityTradeV1.h"

#include <algorithm>

#include "core/EnumTypes.h"
#include "services/CsvDecoding.h"
#include "services/ServiceLogger.h"
#include "services/ValueHelpers.h"
#include "services/layouts/FidelitySymbol.h"

namespace {

enum Column {
  kDate = 0,
  kDescription = 1,
  kSymbol = 2,
  kQuantity = 3,
  kPrice = 4,
  kAmount = 5,
  kType = 6,
  kSecurityDescription = 7,
  kCommission = 8,
  kFees = 9,
  kAcctName = 10,
};

constexpr size_t kColumns = 11;

}  // namespace

const char* const FidelityTradeV1::kFormatName = "Fidelity Data Version 1 (1 Transaction/line)";
const std::string FidelityTradeV1::kHeader =
    "Trans. Date,Transaction Description,Symbol,Quantity,Price,Amount,Type,Security Description,Commission,Fees,"
    "Acct.Name";

FidelityTradeV1::FidelityTradeV1(std::string acctId)
    : CsvParser(kFormatName, kHeader, ','), m_AcctId(std::move(acctId)) {
  m_CleanColumns = {kSymbol, kQuantity, kPrice, kAmount, kCommission, kFees};
}

// The header must match exactly; one extra blank means another layout. Its ten separators give a
// column count of 11.
bool FidelityTradeV1::IsHeader(const std::string& line) {
  if (line != m_Header) return false;
  m_ColumnCount = static_cast<unsigned>(std::count(line.begin(), line.end(), m_Separator)) + 1;
  m_Fields.assign(kColumns, std::string());
  return true;
}

bool FidelityTradeV1::Parse(const std::string& line) {
  SplitLine(m_Columns, line, m_Separator);
  if (m_Columns.size() == kColumns || m_Columns.size() == kColumns - 1) {
    // The swap hands the old buffer back to m_Columns for the next split. After a ten-column line
    // m_Fields has no kAcctName entry, so DecodeRow must not read that column.
    m_Fields.swap(m_Columns);
    StoreRow();
    return true;
  }
  // The number logged is the count of rows stored so far, not the line's position in the file.
  m_Log->Error("FidelityTradeV1::Parse - Unexpected number of columns.", static_cast<int>(m_Rows.size()));
  return false;
}

bool FidelityTradeV1::Decode(std::map<std::string, SymbolFields>& symbols,
                             std::map<std::string, TransFields>& transactions) {
  DecodeRows(m_Row, [&] { DecodeRow(symbols, transactions); });
  return true;
}

void FidelityTradeV1::DecodeRow(std::map<std::string, SymbolFields>& symbols,
                                std::map<std::string, TransFields>& transactions) {
  const std::string& securityDescription = Column(kSecurityDescription);
  int type = SecurityTypeStock;
  // The quantity is converted first, so a text without a number raises ValueReadError before
  // anything of the row is stored.
  if (ToDouble(Column(kQuantity)) <= 0.0 || securityDescription.empty())
    type = SecurityTypeUndefined;
  else if (Contains(securityDescription, "PUT"))
    type = SecurityTypePut;
  else if (Contains(securityDescription, "CALL"))
    type = SecurityTypeCall;
  if (type == SecurityTypeUndefined) {
    m_Log->Error("Discarding record - Security Description blank or Quantity = 0.", static_cast<int>(m_Row));
    return;
  }

  const std::string& symbol = Column(kSymbol);
  // Done before the trade words are checked, so a row discarded below still leaves its symbol in
  // the map.
  AddFidelitySymbol(symbols, type, symbol, securityDescription, Column(kDate), m_Row);

  const std::string& description = Column(kDescription);
  int code;
  // Without a further word a purchase counts as Buy and a sale as Sell; "CLOSED" turns the
  // purchase into Buy to Cover, and "OPENING" turns the sale into Sell Short.
  if (Contains(description, "YOU BOUGHT")) {
    code = Contains(description, "CLOSED") ? TradeCodeBuyToCover : TradeCodeBuy;
  } else if (Contains(description, "YOU SOLD")) {
    code = Contains(description, "OPENING") ? TradeCodeSellShort : TradeCodeSell;
  } else {
    m_Log->Error("Discarding record - only specific trade types accepted.", static_cast<int>(m_Row));
    return;
  }

  // The row number makes the key, as in "Rec #12", so identical trades on separate rows both
  // survive.
  TransFields& t = transactions["Rec #" + UIntToText(m_Row)];
  t.clear();
  t[TransColumnAction] = ActionOfTradeCode(type, code);
  t[TransColumnPos] = PosOfTradeCode(code);
  t[TransColumnType] = TypeOfTradeCode(code);
  t[TransColumnQty] = Column(kQuantity);
  t[TransColumnUnitPrice] = Column(kPrice);
  t[TransColumnCommission] = Column(kCommission);
  t[TransColumnDtTrade] = Column(kDate);
  // This layout has one date column, which fills both dates.
  t[TransColumnDtSettle] = Column(kDate);
  t[TransColumnSecFee] = Column(kFees);
  t[TransColumnTotal] = Column(kAmount);
  t[TransColumnAcctId] = m_AcctId;
  t[TransColumnSymName] = symbol;
}
