/*
 * Reads trades from either export form into symbols and transactions. IsHeader must accept a
 * header before Parse runs, since the column count it keeps tells Parse which form the rows have.
 * Parse stores short rows as they come and long rows rearranged by RemapLongRow, so Decode and the
 * methods under it know one column order only. Decode drops rows with no symbol or with a zero
 * price or quantity, then passes the security type to AddSymbol and AddTransaction.
 */
#include "services/layouts/PensonTransaction.h"

#include <algorithm>
#include <sstream>

#include "core/EnumTypes.h"
#include "services/CsvDecoding.h"
#include "services/ServiceLogger.h"
#include "services/ValueHelpers.h"
#include "services/layouts/HeadingRows.h"

namespace {

// Positions of a stored row (the short form's order).
enum Column {
  kAccountType = 0,
  kTradeDate = 1,
  kSettlementDate = 2,
  kExecutionTime = 3,
  kTradeNumber = 4,
  kCusipSymbol = 5,
  kIsin = 6,
  kShortDescription = 7,
  kBuySellCode = 8,
  kQuantity = 9,
  kPrice = 10,
  kPrincipal = 11,
  kCommission = 12,
  kOtherCommission = 13,
  kNetAmount = 14,
  kCurrencyCode = 15,
  kTrailer = 16,
  kEntryDate = 17,
  kCusip = 18,
};

constexpr unsigned kShortColumns = 18;
constexpr unsigned kLongColumns = 23;
// Stands for a BuySellCode missing from the table in TradeCodeOfBuySell; such a row is still
// stored.
constexpr int kNoTrade = 4;

// Long-form column of each stored position; -1 for none.
const std::vector<int>& LongLayoutColumns() {
  // Position 2, SettlementDate, comes from long column 6 and position 3, ExecutionTime, from
  // column 5. Column 10 serves both symbol and description, which RemapLongRow then splits; the -1
  // is ISIN, absent from the long form.
  static const std::vector<int> columns = {1, 4, 6, 5, 8, 10, -1, 10, 9, 12, 13, 14, 15, 16, 17, 21, 22, 19, 11};
  return columns;
}
constexpr int kLongSymbol = 10;
constexpr int kLongCusip = 11;

}  // namespace

const char* const PensonTransaction::kFormatName = "Penson ExportData (1 Transaction/line)";
const char* const PensonTransaction::kShortHeader =
    "AccountTypeDescription,TradeDate,SettlementDate,ExecutionTime,TradeNumber,CUSIPSymbol,ISIN,ShortDescription,"
    "BuySellCode,Quantity,Price,PrincipalAmount,CommissionGrossCalculated,OtherCommission,NetAmount,CurrencyCode,"
    "Trailer,EntryDate";
const char* const PensonTransaction::kLongHeader =
    "AccountNumber,AccountTypeDescription,OfficeCode,RegisteredRepCode,TradeDate,ExecutionTime,SettlementDate,"
    "OriginalTradeNumber,TradeNumber,BuySellCode,Symbol,CUSIP,Quantity,Price,PrincipalAmount,"
    "CommissionGrossCalculated,OtherCommission,NetAmount,ExecutingBrokerBack,EntryDate,ProcessDate,Currencycode,"
    "Trailer";

PensonTransaction::PensonTransaction(std::string acctId)
    : CsvParser(kFormatName, "", ','), m_AcctId(std::move(acctId)) {
  // These are stored positions, valid for long rows too once they are remapped.
  m_CleanColumns = {kQuantity, kPrice, kPrincipal, kCommission, kOtherCommission, kNetAmount};
}

bool PensonTransaction::IsHeader(const std::string& line) {
  if (line != kShortHeader && line != kLongHeader) return false;
  m_ColumnCount = SeparatorColumns(line, m_Separator);
  return true;
}

bool PensonTransaction::Parse(const std::string& line) {
  SplitLine(m_Columns, line, m_Separator);
  // Short rows need exactly 18 columns; long rows may have 22 or 23. Otherwise nothing is stored
  // and the row count so far goes into the log.
  if (m_ColumnCount == kShortColumns && m_Columns.size() == kShortColumns) {
    m_Fields = m_Columns;
    StoreRow();
    return true;
  }
  if (m_ColumnCount == kLongColumns) {
    // A missing Trailer.
    if (m_Columns.size() == kLongColumns - 1) m_Columns.emplace_back();
    if (m_Columns.size() == kLongColumns) {
      RemapLongRow(m_Columns, m_Fields);
      StoreRow();
      return true;
    }
  }
  m_Log->Error("PensonTransaction::Parse - Unexpected number of columns.", static_cast<int>(m_Rows.size()));
  return false;
}

void PensonTransaction::RemapLongRow(const std::vector<std::string>& columns, std::vector<std::string>& fields) {
  const std::vector<int>& sources = LongLayoutColumns();
  fields.assign(sources.size(), std::string());
  auto column = [&](int index) -> std::string {
    return index >= 0 && static_cast<size_t>(index) < columns.size() ? columns[index] : std::string();
  };
  for (size_t i = 0; i < sources.size(); ++i) fields[i] = column(sources[i]);
  // A symbol column of "ABC - ABC INC" gives symbol ABC and description ABC INC. Without the dash
  // the whole text is the symbol, since substr takes npos as to the end, and the description is
  // empty; an empty column falls back to the CUSIP.
  const std::string symbol = column(kLongSymbol);
  const size_t dash = symbol.find(" - ");
  fields[kCusipSymbol] = symbol.empty() ? column(kLongCusip) : symbol.substr(0, dash);
  fields[kShortDescription] = dash == std::string::npos ? std::string() : symbol.substr(dash + 3);
}

bool PensonTransaction::Decode(std::map<std::string, SymbolFields>& symbols,
                               std::map<std::string, TransFields>& transactions) {
  DecodeRows(m_Row, [&] {
    if (Column(kCusipSymbol).empty()) {
      m_Log->Error("Discarding record - Unknown symbol/CUSIP.", static_cast<int>(m_Row));
      return;
    }
    // Worked out once and handed on, because SecurityTypeOfRow can log a warning at each call.
    const int type = SecurityTypeOfRow();
    if (type == SecurityTypeUndefined) {
      m_Log->Error("Discarding record - Price/Quantity = 0.", static_cast<int>(m_Row));
      return;
    }
    AddSymbol(symbols, type);
    AddTransaction(transactions, type);
  });
  return true;
}

int PensonTransaction::SecurityTypeOfRow() {
  const double quantity = ToDouble(Column(kQuantity));
  const double price = ToDouble(Column(kPrice));
  if (quantity == 0.0 || price == 0.0) return SecurityTypeUndefined;
  // 100 shares at 20 with principal 2000 give a ratio of 1, a stock; 2 contracts at 1.5 with
  // principal 300 give 100, an option. The zero test above keeps the division defined.
  if (ToDouble(Column(kPrincipal)) / (price * quantity) < 2.0) return SecurityTypeStock;
  const std::string& description = Column(kShortDescription);
  // PUT is looked for first, so a description with both words is a put.
  if (Contains(description, "PUT")) return SecurityTypePut;
  if (!Contains(description, "CALL"))
    m_Log->Warning("CALL vs PUT unspecified - QM assuming CALL.", static_cast<int>(m_Row));
  return SecurityTypeCall;
}

int PensonTransaction::TradeCodeOfBuySell() const {
  static const std::map<std::string, int> codes = {
      {"B", TradeCodeBuy},         {"BTO", TradeCodeBuy},        {"S", TradeCodeSell},
      {"STC", TradeCodeSell},      {"STO", TradeCodeSellShort},  {"BTC", TradeCodeBuyToCover},
  };
  auto found = codes.find(Column(kBuySellCode));
  return found == codes.end() ? kNoTrade : found->second;
}

std::string PensonTransaction::DateTimeOfColumn(int column) {
  std::string time = Column(kExecutionTime);
  const bool digits = std::all_of(time.begin(), time.end(), [](char c) { return c >= '0' && c <= '9'; });
  // A longer text must be cleared before the padding below, where 6 - time.size() is unsigned and
  // would wrap to a huge count.
  if (time.size() > 6 || !digits) {
    // Written once per row, with the trade date.
    if (column == kTradeDate)
      m_Log->Warning("Unknown ExecutionTime=" + time + " - QM assuming 00:00:00.", static_cast<int>(m_Row));
    time.clear();
  }
  // 93005 becomes 093005 and reads 09:30:05; an empty time becomes 00:00:00.
  time.insert(0, 6 - time.size(), '0');
  return Column(column) + " " + time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 2);
}

std::string PensonTransaction::ExpirationOfDescription() {
  const std::string& description = Column(kShortDescription);
  std::istringstream in(description);
  std::string underlying, month, year;
  // "XYZ MAR '12 @ 25 CALL" passes MAR and 12 on. Without three words and the apostrophe, the
  // option is kept with an expiration in the year 3000.
  if ((in >> underlying >> month >> year) && !month.empty() && !year.empty() && year[0] == '\'')
    return ExpirationFromText(year.substr(1), month, "");
  m_Log->Warning(std::string("Unknown ExpireDate - ShortDescription") +
                     (description.empty() ? " Missing" : "=" + description),
                 static_cast<int>(m_Row));
  return ExpirationDateText(3000, 1, 0);
}

std::string PensonTransaction::StrikeOfDescription() const {
  std::istringstream in(Column(kShortDescription));
  std::string word;
  while (in >> word) {
    // The @ must stand as a word of its own: "@ 25" gives 25, while "@25" or a closing @ gives 1.
    // The word is not checked to be a number.
    if (word != "@") continue;
    return in >> word ? word : "1";
  }
  return "1";
}

void PensonTransaction::AddSymbol(std::map<std::string, SymbolFields>& symbols, int securityType) {
  const std::string& name = Column(kCusipSymbol);
  if (symbols.count(name)) return;
  SymbolFields record;
  SetSymbolDefaults(securityType, record);
  record[SymColumnName] = name;
  record[SymColumnResearch] = name;
  record[SymColumnDesc] = Column(kShortDescription);
  record[SymColumnCurName] = Column(kCurrencyCode);
  if (securityType == SecurityTypeCall || securityType == SecurityTypePut) {
    record[SymColumnExpDate] = ExpirationOfDescription();
    record[SymColumnStrike] = StrikeOfDescription();
  }
  // A short row ends at index 17, so reading kCusip from it unchecked would run past its end.
  if (m_Fields.size() > kCusip) record[SymColumnCusid] = m_Fields[kCusip];
  symbols[name] = std::move(record);
}

void PensonTransaction::AddTransaction(std::map<std::string, TransFields>& transactions, int securityType) {
  const int code = TradeCodeOfBuySell();
  const std::string note = Column(kTrailer) + " T#" + Column(kTradeNumber);
  TransFields t;
  t[TransColumnAcctId] = m_AcctId;
  t[TransColumnDtTrade] = DateTimeOfColumn(kTradeDate);
  t[TransColumnDtSettle] = DateTimeOfColumn(kSettlementDate);
  t[TransColumnType] = TypeOfTradeCode(code);
  t[TransColumnPos] = PosOfTradeCode(code);
  t[TransColumnAction] = ActionOfTradeCode(securityType, code);
  t[TransColumnQty] = Column(kQuantity);
  t[TransColumnSymName] = Column(kCusipSymbol);
  t[TransColumnUnitPrice] = Column(kPrice);
  t[TransColumnCommission] = Column(kCommission);
  t[TransColumnSecFee] = Column(kOtherCommission);
  t[TransColumnTotal] = Column(kNetAmount);
  t[TransColumnNoteUser] = note;
  // The row number keeps the keys apart when trailer and trade number repeat.
  transactions["Rec #" + UIntToText(m_Row) + " " + note] = std::move(t);
}
