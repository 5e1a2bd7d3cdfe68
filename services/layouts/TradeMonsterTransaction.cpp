/*
 * Reads a brokerage history row by row into symbol and transaction records. IsHeader takes the
 * column count from the heading line, Parse splits each line to that width and stores it, and
 * Decode later goes through the rows, either adding a transaction with its symbol or logging why
 * the row is left out. Decode may rewrite fields of the current row, so its checks and rewrites
 * come before AddSymbol and AddTransaction build records.
 */
#include "services/layouts/TradeMonsterTransaction.h"

#include "core/EnumTypes.h"
#include "services/CsvDecoding.h"
#include "services/ServiceLogger.h"
#include "services/ValueHelpers.h"
#include "services/layouts/HeadingRows.h"

namespace {

enum Column {
  kTransactionId = 0,
  kDate = 1,
  kTime = 2,
  kType = 3,
  kDescription = 4,
  kStrike = 5,
  kCallPut = 6,
  kSide = 7,
  kQuantity = 8,
  kSymbol = 9,
  kPrice = 10,
  kUnderlier = 11,
  kFee = 12,
  kCommission = 13,
  kAmount = 14,
  kSecurityType = 15,
  kExpirationDate = 16,
  kSecurityDescription = 17,
  kOpenClose = 18,
  kDeliverables = 19,
  kMarketStatistics = 20,
  kJournalNotes = 21,
};

// One more than the last index in Column, so a row resized to this many fields can be read at each
// named position.
constexpr size_t kColumnCount = 22;

const char* const kCashSymbol = "$CASH$";

// Checks just the number of parts, not that day and year are numbers or that the month is known.
bool IsDayMonthYear(const std::string& text) {
  std::vector<std::string> parts;
  SplitLine(parts, text, '-');
  return parts.size() >= 3;
}

}  // namespace

const char* const TradeMonsterTransaction::kFormatName = "TradeMonster Data (1 Transaction/line)";
const char* const TradeMonsterTransaction::kHeader =
    "TransactionID, Date, Time,Type,Description,Strike,Type,Side,Quantity,Symbol,Price per unit,"
    "Underlier Symbol,Fee,Commission,Amount,Security Type, Expiration Date,Security Description,Open or Close,"
    "Deliverables,Market Statistics, Trade Journal notes";

TradeMonsterTransaction::TradeMonsterTransaction(std::string acctId)
    : CsvParser(kFormatName, kHeader, ','), m_AcctId(std::move(acctId)) {
  m_CleanColumns = {kQuantity, kPrice, kAmount};
  m_TransTypes = {
      {"Trade", kTrade},          {"Assignment", kAssignment}, {"Exercise", kExercise},
      {"Delivery", kDelivery},    {"Dividend", kDividend},     {"Interest", kInterest},
      {"Transfer", kTransfer},    {"Stock Dividend", kStockDividend}, {"Receipt", kReceipt},
      {"Reversal", kReversal},
  };
}

bool TradeMonsterTransaction::IsHeader(const std::string& line) {
  if (!StartsWithHeadings(m_Header, line, m_Separator)) return false;
  // Parse pads rows to the width of this heading line, which may exceed the known columns, so the
  // heading has to be seen first.
  m_ColumnCount = SeparatorColumns(line, m_Separator);
  return true;
}

bool TradeMonsterTransaction::Parse(const std::string& line) {
  SplitPadded(m_Columns, line, m_Separator, m_ColumnCount);
  m_Fields = m_Columns;
  StoreRow();
  return true;
}

// The tests run in order and the first match wins. An option needs a filled call-or-put column,
// where a text without PUT counts as a call; with that column empty the later tests still run and,
// if none matches, the type is undefined.
int TradeMonsterTransaction::SecurityTypeOfRow() const {
  const std::string& securityType = Column(kSecurityType);
  if (Contains(securityType, "Equity")) return SecurityTypeStock;
  if (Contains(securityType, "Option") && !Column(kCallPut).empty())
    return Contains(Column(kCallPut), "PUT") ? SecurityTypePut : SecurityTypeCall;
  if (Contains(securityType, "Cash")) return SecurityTypeCash;
  if (Contains(securityType, "Bond")) return SecurityTypeBond;
  if (Contains(securityType, "MutualFund")) return SecurityTypeMutualFund;
  return SecurityTypeUndefined;
}

// SELL with OPEN is a short sale and SELL without it a plain sale; BUY with OPEN is a purchase and
// BUY without it a cover. A row with neither side gets 4.
int TradeMonsterTransaction::TradeCodeOfRow() const {
  const bool open = Contains(Column(kOpenClose), "OPEN");
  if (Contains(Column(kSide), "SELL")) return open ? TradeCodeSellShort : TradeCodeSell;
  if (Contains(Column(kSide), "BUY")) return open ? TradeCodeBuy : TradeCodeBuyToCover;
  return 4;
}

// Judges by the row's own Security Type column, not by the cash type Decode may have chosen for a
// row without a symbol.
bool TradeMonsterTransaction::IsJournalRow() const {
  auto found = m_TransTypes.find(Column(kType));
  if (found == m_TransTypes.end()) return false;
  switch (found->second) {
    case kDelivery:
    case kDividend:
    case kReceipt:
      return SecurityTypeOfRow() != SecurityTypeCash;
    case kTransfer:
      return Contains(Column(kSide), "BUY");
    default:
      return false;
  }
}

std::string TradeMonsterTransaction::DateFromDayMonthYear(const std::string& text) {
  if (text.empty()) return text;
  std::vector<std::string> parts;
  SplitLine(parts, text, '-');
  // Resizing keeps the three indexes valid and drops further parts. A year under four characters
  // gets 20 in front, so 09 becomes 2009.
  parts.resize(3);
  std::string year = parts[2];
  if (year.size() < 4) year = "20" + year;
  return UIntToText(static_cast<unsigned>(MonthNumber(parts[1]))) + "/" + parts[0] + "/" + year;
}

std::string TradeMonsterTransaction::TrimStrike(const std::string& text) {
  const size_t dot = text.find('.');
  if (dot == std::string::npos) return text;
  int fraction = 0;
  std::string error;
  if (!ToInt(text.substr(dot + 1), fraction, error)) return text;
  // For a zero fraction the point has to go too: cutting zeros alone would turn "100.00" into
  // "100.". A fraction above zero holds a digit other than 0, so the cut below stays to the right
  // of the point.
  if (fraction <= 0) return text.substr(0, dot);
  const size_t last = text.find_last_not_of('0');
  return text.substr(0, last + 1);
}

// Tests what the later conversions rely on: enough dashes in each date, and a strike whose part
// after the point reads as a whole number, as TrimStrike reads it. Empty values pass, and the
// first failing test gives the reason.
std::string TradeMonsterTransaction::UnreadableValue() const {
  const std::string& date = Column(kDate);
  const std::string& expiration = Column(kExpirationDate);
  if (!date.empty() && !IsDayMonthYear(date)) return "Date is no day-month-year date";
  if (!expiration.empty() && !IsDayMonthYear(expiration)) return "Expiration Date is no day-month-year date";
  const std::string& strike = Column(kStrike);
  if (strike.empty()) return std::string();
  double value = 0;
  int fraction = 0;
  std::string error;
  const size_t dot = strike.find('.');
  if (!ToDouble(strike, value, error) || (dot != std::string::npos && !ToInt(strike.substr(dot + 1), fraction, error)))
    return "Strike is no number";
  return std::string();
}

bool TradeMonsterTransaction::Decode(std::map<std::string, SymbolFields>& symbols,
                                     std::map<std::string, TransFields>& transactions) {
  unsigned stocks = 0, puts = 0, calls = 0;
  DecodeRows(m_Row, [&] {
    // A row whose quoted part never closes may hold fewer columns than the
    // header; it is read as padded with empty ones.
    if (m_Fields.size() < kColumnCount) m_Fields.resize(kColumnCount);
    int type = SecurityTypeOfRow();
    // Here TransActionIgnore means that no action is fixed yet; if it stays, AddTransaction
    // derives the action from side and open-or-close marker.
    int action = TransActionIgnore;
    // Why the row is left out; empty while it is kept.
    std::string reason = UnreadableValue();
    auto found = m_TransTypes.find(Column(kType));
    if (reason.empty() && found == m_TransTypes.end()) reason = "Type " + Column(kType) + " is not taken";
    if (reason.empty()) {
      std::string& symbol = m_Fields[kSymbol];
      switch (found->second) {
        case kTrade: {
          if (type == SecurityTypeUndefined) {
            reason = "the security type is not known";
          } else if (type == SecurityTypePut || type == SecurityTypeCall) {
            // The last call or put letter past the fifth character names the
            // other side.
            const size_t other = symbol.rfind(type == SecurityTypePut ? 'C' : 'P');
            // A put row with the symbol IBM080119C00100000 has its last C at index 9 and is
            // refused. In CAT080119P00050000 the C stands at index 0, inside the name, and the row
            // is kept.
            if (other != std::string::npos && other >= 5)
              reason = std::string("the symbol names a ") + (type == SecurityTypePut ? "call" : "put") +
                       ", the row a " + (type == SecurityTypePut ? "put" : "call");
          }
          break;
        }
        case kAssignment:
        case kExercise:
          if (type != SecurityTypeStock) reason = "only the stock side of an assignment or exercise is taken";
          break;
        case kDividend:
        case kReceipt:
          if (!symbol.empty()) break;
          [[fallthrough]];
        case kInterest:
          // Interest rows get the cash symbol even if they name one of their own, dividends and
          // receipts only if they name none. Quantity and price become 0, so the amount column
          // alone carries the value.
          symbol = kCashSymbol;
          type = SecurityTypeCash;
          m_Fields[kQuantity] = "0";
          m_Fields[kPrice] = "0";
          action = found->second == kInterest ? TransActionOtherInterest : TransActionCash;
          break;
        case kTransfer:
          if (Contains(Column(kDescription), "Cash"))
            reason = "a cash transfer is not taken";
          else if (Contains(Column(kSide), "SELL"))
            action = TransActionJournalOutRemind;
          else if (Contains(Column(kSide), "BUY"))
            action = TransActionBuy;
          break;
        case kStockDividend:
          action = TransActionIncomeDiv;
          break;
        case kReversal:
          // A kept row that is no option is counted by ++stocks further down, and this step
          // cancels that: 5 goes to 4 and back to 5. A wrap of the unsigned counter at 0 is undone
          // the same way.
          --stocks;
          action = TransActionJournalOutRemind;
          break;
        default:
          break;
      }
    }
    const std::string& symbol = Column(kSymbol);
    if (reason.empty() && symbol.empty()) reason = "no Symbol";
    if (reason.empty()) {
      double strike = 0;
      std::string error;
      // This only sorts rows for the logged totals. A row with a positive strike and an expiration
      // but no Option security type enters none of them.
      const bool option = ToDouble(Column(kStrike), strike, error) && strike > 0 && !Column(kExpirationDate).empty();
      if (!option) {
        ++stocks;
      } else if (Contains(Column(kSecurityType), "Option")) {
        if (Contains(Column(kCallPut), "PUT"))
          ++puts;
        else if (Contains(Column(kCallPut), "CALL"))
          ++calls;
      }
      AddSymbol(symbols, type);
      AddTransaction(transactions, type, action);
      return;
    }
    // A row left out still makes its security known when symbol and type are. An Option Expiration
    // row, whose type is not in m_TransTypes, can so add a symbol without a transaction.
    if (!symbol.empty() && type != SecurityTypeUndefined) AddSymbol(symbols, type);
    Discard(reason);
  });
  m_Log->Info("Total Stocks in Source file= " + UIntToText(stocks));
  m_Log->Info("Total Puts in Source file= " + UIntToText(puts));
  m_Log->Info("Total Calls in Source file= " + UIntToText(calls));
  return true;
}

void TradeMonsterTransaction::Discard(const std::string& reason) {
  std::string text = "Discarded Trade (" + reason + ") - ";
  for (size_t i = 0; i < m_Fields.size(); ++i) text += (i ? "," : "") + m_Fields[i];
  m_Log->Error(text);
}

void TradeMonsterTransaction::AddSymbol(std::map<std::string, SymbolFields>& symbols, int securityType) {
  const std::string& name = Column(kSymbol);
  // The first row that names a symbol fixes its record; later rows change nothing in it.
  if (symbols.count(name)) return;
  SymbolFields record;
  SetSymbolDefaults(securityType, record);
  record[SymColumnUnder] = Column(kUnderlier);
  record[SymColumnDesc] = Column(kSecurityDescription);
  record[SymColumnCurName] = "USD";
  // An option seen first in a row that cannot be read keeps no expiration
  // and strike.
  if ((securityType == SecurityTypeCall || securityType == SecurityTypePut) &&
      !Contains(Column(kType), "Option Expiration") && UnreadableValue().empty()) {
    record[SymColumnExpDate] = DateFromDayMonthYear(Column(kExpirationDate));
    record[SymColumnStrike] = TrimStrike(Column(kStrike));
  }
  record[SymColumnName] = name;
  record[SymColumnResearch] = name;
  symbols[name] = std::move(record);
}

void TradeMonsterTransaction::AddTransaction(std::map<std::string, TransFields>& transactions, int securityType,
                                             int action) {
  TransFields t;
  t[TransColumnAcctId] = m_AcctId;
  t[TransColumnTradeNum] = Column(kTransactionId);
  const std::string dateTime = DateFromDayMonthYear(Column(kDate)) + " " + Column(kTime);
  t[TransColumnDtTrade] = dateTime;
  t[TransColumnNoteUser] = Column(kDescription) + " " + Column(kMarketStatistics) + " " + Column(kJournalNotes);
  if (action != TransActionIgnore) {
    t[TransColumnType] = TypeTextOfAction(action);
    t[TransColumnPos] = PosTextOfAction(action);
    t[TransColumnAction] = IntToText(action);
  } else {
    const int code = TradeCodeOfRow();
    t[TransColumnType] = TypeOfTradeCode(code);
    t[TransColumnPos] = PosOfTradeCode(code);
    t[TransColumnAction] = ActionOfTradeCode(securityType, code);
  }
  t[TransColumnQty] = Column(kQuantity);
  t[TransColumnSymName] = Column(kSymbol);
  t[TransColumnUnitPrice] = Column(kPrice);
  t[TransColumnCommission] = Column(kCommission);
  t[TransColumnSecFee] = Column(kFee);
  t[TransColumnTotal] = Column(kAmount);
  if (IsJournalRow()) {
    t[TransColumnJrnlIn] = "1";
    t[TransColumnDtJrnl] = dateTime;
  }
  // The key comes from the row index, so rows with equal transaction ids stay apart.
  transactions["Rec #" + UIntToText(m_Row)] = std::move(t);
}
