/*
 * Turns Etrade's tax-year trade rows into symbol and transaction records. The constructor fills
 * m_OrderTypes, which DecodeRow uses to translate the order type into a code. DecodeRow reads the
 * security first, records its symbol, and only then decides whether the row becomes a transaction.
 * Decode runs it through DecodeRows, with m_Row labelling log entries and keys.
 */
#include "services/layouts/EtradeTaxYearTrade.h"

#include "services/CsvDecoding.h"
#include "services/ServiceLogger.h"
#include "services/ValueHelpers.h"
#include "services/layouts/SecurityInfo.h"

namespace {

enum Column {
  kDate = 0,
  kOrderType = 1,
  kSecurity = 2,
  kCusip = 3,
  kDescription = 4,
  kQuantity = 5,
  kPrice = 6,
  kCommission = 7,
  kNetAmount = 8,
};

// These three share m_OrderTypes with the trade codes, so they must differ from those and from the
// -1 that DecodeRow uses for an unknown order type.
constexpr int kExercise = 5;
constexpr int kAssign = 6;
constexpr int kExpire = 7;

}  // namespace

const char* const EtradeTaxYearTrade::kFormatName =
    "Etrade Trades for Tax Year - Accounts page (1 Transaction/line)";
const char* const EtradeTaxYearTrade::kHeader =
    "Trade Date,Order Type,Security,Cusip,Transaction Description,Quantity,Executed Price,Commission,Net Amount";

EtradeTaxYearTrade::EtradeTaxYearTrade(std::string acctId)
    : CsvParser(kFormatName, kHeader, ','), m_AcctId(std::move(acctId)) {
  m_OrderTypes = {
      {"Buy", TradeCodeBuy},          {"Sell", TradeCodeSell},          {"Sell Short", TradeCodeSellShort},
      {"Buy To Cover", TradeCodeBuyToCover}, {"Buy Open", TradeCodeBuy},  {"Sell To Close", TradeCodeSell},
      {"Sell To Open", TradeCodeSellShort},  {"Buy To Close", TradeCodeBuyToCover},
      {"Exercise", kExercise},        {"Assign", kAssign},              {"Expire", kExpire},
  };
}

bool EtradeTaxYearTrade::Decode(std::map<std::string, SymbolFields>& symbols,
                                std::map<std::string, TransFields>& transactions) {
  DecodeRows(m_Row, [&] { DecodeRow(symbols, transactions); });
  return true;
}

void EtradeTaxYearTrade::DecodeRow(std::map<std::string, SymbolFields>& symbols,
                                   std::map<std::string, TransFields>& transactions) {
  SecurityInfo security(Column(kSecurity), Column(kDescription));
  security.Read(SecurityWords::TaxYear, m_Row);

  const std::string& orderType = Column(kOrderType);
  // Looked up with find, as indexing would add each unknown order type to the table and make it
  // look known next time.
  auto found = m_OrderTypes.find(orderType);
  const bool known = found != m_OrderTypes.end();
  const int code = known ? found->second : -1;
  // Exercise, assignment and expiry lines count only with an amount; the
  // amount is read before anything of the row is kept.
  const bool optionEvent = code == kExercise || code == kAssign || code == kExpire;
  // The amount is converted only for option events; an ordinary trade passes without it. An event
  // with "0.00" is left out, and one whose amount holds no number raises ValueReadError.
  const bool withoutAmount = optionEvent && ToDouble(Column(kNetAmount)) == 0.0;

  // The symbol is kept also for a line that is left out below.
  if (!symbols.count(security.m_Symbol)) {
    SymbolFields& record = symbols[security.m_Symbol];
    security.FillSymbolRecord(record);
    // Set after FillSymbolRecord, so the file's own Cusip is the value that stays.
    record[SymColumnCusid] = Column(kCusip);
  }

  if (!known || withoutAmount) {
    // An event without an amount is logged the same way as an unknown type, for example with
    // "OrderType = Expire".
    m_Log->Error("Discarding record - OrderType = " + orderType, static_cast<int>(m_Row));
    return;
  }

  TransFields& t = transactions[UIntToText(m_Row) + " " + Column(kDescription)];
  t.clear();
  // Events with an amount reach these helpers too, so they receive codes 5 to 7 as well as the
  // trade codes.
  t[TransColumnAction] = ActionOfTradeCode(security.m_Type, code);
  t[TransColumnPos] = PosOfTradeCode(code);
  t[TransColumnType] = TypeOfTradeCode(code);
  t[TransColumnQty] = Column(kQuantity);
  t[TransColumnUnitPrice] = Column(kPrice);
  t[TransColumnCommission] = Column(kCommission);
  t[TransColumnDtTrade] = Column(kDate);
  t[TransColumnDtSettle] = Column(kDate);
  t[TransColumnTotal] = Column(kNetAmount);
  t[TransColumnAcctId] = m_AcctId;
  t[TransColumnSymName] = security.m_Symbol;
}
