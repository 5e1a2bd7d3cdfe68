/*
 * Reads Fidelity's version 2 download, which mixes trades with dividends, cash movements, mergers
 * and name changes. IsHeader and Parse take the lines in, and Decode runs DecodeRow through
 * DecodeRows and then logs the row counts. DecodeRow finds the action text in m_ActionWords, which
 * gives either a fixed action or a referral to TradeAction, plus a treatment for fields left
 * blank. Rows without a usable action go to RejectAction and leave no symbol or transaction
 * behind.
 */
#include "services/layouts/FidelityTradeV2.h"

#include <algorithm>
#include <sstream>

#include "core/EnumTypes.h"
#include "services/CsvDecoding.h"
#include "services/ServiceLogger.h"
#include "services/ValueHelpers.h"
#include "services/layouts/FidelitySymbol.h"

namespace {

enum Column {
  kDate = 0,
  kAction = 1,
  kSymbol = 2,
  kSecurityDescription = 3,
  kSecurityType = 4,
  kQuantity = 5,
  kPrice = 6,
  kCommission = 7,
  kFees = 8,
  kAccruedInterest = 9,
  kAmount = 10,
  // Last on purpose of access: a line one column short lacks just this field, and the other
  // positions still hold.
  kSettlementDate = 11,
};

constexpr size_t kColumns = 12;
// Has two uses: in m_ActionWords it sends the row to TradeAction, and as the result of TradeAction
// it means the row is to be rejected. It must stay outside the range of real action values.
constexpr int kTradeRule = -1;
const char* const kCashSymbol = "$CASH$";

// The words may stand anywhere and in any order, with other text between them: "DIVIDEND RECEIVED"
// also matches "DIVIDEND ORDINARY RECEIVED". The comparison is case-sensitive and accepts parts of
// longer words.
bool HoldsEveryWord(const std::string& text, const std::string& keyword) {
  std::istringstream words(keyword);
  for (std::string word; words >> word;)
    if (text.find(word) == std::string::npos) return false;
  return true;
}

}  // namespace

const char* const FidelityTradeV2::kFormatName = "Fidelity Data Version 2 (1 Transaction/line)";
const std::string FidelityTradeV2::kHeader =
    "Trade Date,Action,Symbol,Security Description,Security Type,Quantity,Price ($),Commission ($),Fees ($),"
    "Accrued Interest ($),Amount ($),Settlement Date";

FidelityTradeV2::FidelityTradeV2(std::string acctId)
    : CsvParser(kFormatName, kHeader, ','), m_AcctId(std::move(acctId)) {
  m_CleanColumns = {kSymbol, kQuantity, kAmount};
  // Each entry pairs the words to look for with an action and a treatment. AsWritten leaves the
  // fields alone, ZeroFill puts "0" into an empty quantity or price, and CashRow does the same and
  // also replaces the symbol with kCashSymbol.
  m_ActionWords = {
      {"ADJ CARD PURCHASE", {TransActionCash, CashRow}},
      {"ADJUST DIRECT DEPOSITDEBIT", {TransActionCash, CashRow}},
      {"ADJUSTMENT QUAL DIV", {TransActionIncomeDiv, ZeroFill}},
      {"CHARGE CARD PURCHASE", {TransActionCash, CashRow}},
      {"CONVERSION", {TransActionJournalIn, AsWritten}},
      {"DIRECT DEPOSIT", {TransActionCash, CashRow}},
      {"DIVIDEND RECEIVED", {TransActionIncomeDiv, ZeroFill}},
      {"Electronic Funds Transfer", {TransActionCash, CashRow}},
      {"MARGIN INTEREST", {TransActionMarginInterest, CashRow}},
      {"MERGER MER FROM", {TransActionJournalIn, AsWritten}},
      {"MERGER MER PAYOUT", {TransActionJournalOut, AsWritten}},
      {"MONEYLINE RECEIVED", {TransActionCash, CashRow}},
      {"NAME CHANGED N/C FROM", {TransActionJournalIn, AsWritten}},
      {"NAME CHANGED N/C TO", {TransActionJournalOut, AsWritten}},
      {"PURCHASE INTO", {TransActionBuy, AsWritten}},
      {"REDEMPTION FROM", {TransActionSale, AsWritten}},
      {"TRANSFERRED TO", {TransActionInvExpense, CashRow}},
      {"YOU BOUGHT", {kTradeRule, AsWritten}},
      {"YOU SOLD", {kTradeRule, AsWritten}},
  };
}

// Only an exact match selects this layout. The eleven separators of the header give a column count
// of 12, the same as kColumns.
bool FidelityTradeV2::IsHeader(const std::string& line) {
  if (line != m_Header) return false;
  m_ColumnCount = static_cast<unsigned>(std::count(line.begin(), line.end(), m_Separator)) + 1;
  m_Fields.assign(kColumns, std::string());
  return true;
}

bool FidelityTradeV2::Parse(const std::string& line) {
  SplitLine(m_Columns, line, m_Separator);
  // Accepts the full line and one without the settlement date; other lengths are logged and not
  // stored.
  if (m_Columns.size() == kColumns || m_Columns.size() == kColumns - 1) {
    m_Fields.swap(m_Columns);
    StoreRow();
    return true;
  }
  m_Log->Error("FidelityTradeV2::Parse - Unexpected number of columns.", static_cast<int>(m_Rows.size()));
  return false;
}

bool FidelityTradeV2::Decode(std::map<std::string, SymbolFields>& symbols,
                             std::map<std::string, TransFields>& transactions) {
  DecodeRows(m_Row, [&] { DecodeRow(symbols, transactions); });
  // DecodeRow counts a row before it checks the action, so these totals include rejected rows.
  // Cash rows appear in none of the three.
  m_Log->Info("Total Stock Transactions in Source File= " + UIntToText(m_StockRows));
  m_Log->Info("Total Call Transactions in Source File= " + UIntToText(m_CallRows));
  m_Log->Info("Total Put Transactions in Source File= " + UIntToText(m_PutRows));
  return true;
}

// Chooses the action from the side, the words in the action text and the security type. For
// example, a purchase with "OPENING" on a "Call" gives TransActionBuyCall, and a sale with
// "CLOSING" on a "Stock" gives TransActionSale.
int FidelityTradeV2::TradeAction(bool bought, const std::string& action, const std::string& securityType) {
  const bool stock = Contains(securityType, "Stock");
  const bool call = !stock && Contains(securityType, "Call");
  // A type that is neither stock nor call falls to the last choice, the put action.
  auto pick = [&](int ifStock, int ifCall, int otherwise) { return stock ? ifStock : call ? ifCall : otherwise; };
  if (bought) {
    if (Contains(action, "OPENING")) return pick(TransActionBuy, TransActionBuyCall, TransActionBuyPut);
    if (Contains(action, "CLOSING"))
      return pick(TransActionBuyToCover, TransActionBuyCallToClose, TransActionBuyPutToClose);
    // An assigned put makes its writer buy the shares, so the stock row becomes a Buy while the
    // option row is rejected.
    if (Contains(action, "ASSIGNMENT PUTS")) return stock ? TransActionBuy : kTradeRule;
    return TransActionBuy;
  }
  if (Contains(action, "OPENING")) return pick(TransActionShortSale, TransActionSaleCallToOpen, TransActionSalePutToOpen);
  if (Contains(action, "CLOSING")) return pick(TransActionSale, TransActionSaleCall, TransActionSalePut);
  // The mirror case: an assigned call makes its writer sell the shares, so only the stock row is
  // kept.
  if (Contains(action, "ASSIGNMENT CALLS")) return stock ? TransActionSale : kTradeRule;
  return TransActionSale;
}

// Logs two entries under the same row number, first the reason and then the action text itself, so
// the unknown wording can be found.
void FidelityTradeV2::RejectAction(const std::string& action) {
  m_Log->Error("Discarding record - only specific action types accepted.", static_cast<int>(m_Row));
  m_Log->Error(action, static_cast<int>(m_Row));
}

void FidelityTradeV2::DecodeRow(std::map<std::string, SymbolFields>& symbols,
                                std::map<std::string, TransFields>& transactions) {
  const std::string securityType = Column(kSecurityType);
  int type = SecurityTypeStock;
  if (Contains(securityType, "Put")) {
    type = SecurityTypePut;
    ++m_PutRows;
  } else if (Contains(securityType, "Call")) {
    type = SecurityTypeCall;
    ++m_CallRows;
  } else if (Contains(securityType, "Cash")) {
    type = SecurityTypeCash;
  } else {
    // Any other security type, including an empty one, is treated and counted as stock.
    ++m_StockRows;
  }

  const std::string action = Column(kAction);
  // The first matching entry wins, so an action text that fits two entries takes the one that
  // comes first in m_ActionWords.
  auto word = std::find_if(m_ActionWords.begin(), m_ActionWords.end(),
                           [&](const auto& entry) { return HoldsEveryWord(action, entry.first); });
  if (word == m_ActionWords.end()) {
    RejectAction(action);
    return;
  }
  int transAction = word->second.action;
  // The side is found by comparing the entry's key with this literal. If the key in the table
  // changes, the literal must change too, or purchases would be handled as sales.
  if (transAction == kTradeRule) transAction = TradeAction(word->first == "YOU BOUGHT", action, securityType);
  if (transAction == kTradeRule) {
    RejectAction(action);
    return;
  }
  // Must be noted before the resize, after which both kinds of row have the same length and the
  // missing settlement date could no longer be told from an empty one.
  const bool withSettlement = m_Fields.size() >= kColumns;
  if (!withSettlement) m_Fields.resize(kColumns);
  // A dividend row with blank quantity and price gets "0" for both and keeps its symbol; a direct
  // deposit gets the zeros and the symbol $CASH$.
  if (word->second.treatment != AsWritten) {
    if (m_Fields[kQuantity].empty()) m_Fields[kQuantity] = "0";
    if (m_Fields[kPrice].empty()) m_Fields[kPrice] = "0";
    if (word->second.treatment == CashRow) m_Fields[kSymbol] = kCashSymbol;
  }
  // Bound only after the resize, which may move the strings, and after the symbol replacement, so
  // the symbol record and the transaction use the same name.
  const std::string& symbol = m_Fields[kSymbol];
  AddFidelitySymbol(symbols, type, symbol, m_Fields[kSecurityDescription], m_Fields[kDate], m_Row);

  TransFields& t = transactions["Rec #" + UIntToText(m_Row)];
  t.clear();
  t[TransColumnAction] = IntToText(transAction);
  // Position and type are derived from the action number, so the three fields agree for table
  // actions and trades alike.
  t[TransColumnPos] = PosTextOfAction(transAction);
  t[TransColumnType] = TypeTextOfAction(transAction);
  t[TransColumnQty] = m_Fields[kQuantity];
  t[TransColumnUnitPrice] = m_Fields[kPrice];
  t[TransColumnCommission] = m_Fields[kCommission];
  t[TransColumnSecFee] = m_Fields[kFees];
  // Accrued interest has its own column in this layout and is stored as the base adjustment.
  t[TransColumnBaseAdj] = m_Fields[kAccruedInterest];
  t[TransColumnTotal] = m_Fields[kAmount];
  t[TransColumnDtTrade] = m_Fields[kDate];
  // A row without the Settlement Date column settles on its trade date.
  t[TransColumnDtSettle] = withSettlement ? m_Fields[kSettlementDate] : m_Fields[kDate];
  // The rate is fixed at 1, in line with the US dollar currency that AddFidelitySymbol gives a new
  // symbol.
  t[TransColumnFx] = "1";
  t[TransColumnAcctId] = m_AcctId;
  t[TransColumnSymName] = symbol;
}
