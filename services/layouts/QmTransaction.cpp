/*
 * Turns each row it keeps into one transaction and, the first time its name appears, a symbol
 * record. IsHeader keeps the column count of the file's header, which Parse needs for padding
 * short rows, so it has to come first. In Decode the Action text governs the rest: it decides
 * whether the row is kept, which security type a new symbol gets, and the type and position of the
 * transaction.
 */
#include "services/layouts/QmTransaction.h"

#include "services/ServiceLogger.h"

#include <sstream>

#include "core/EnumTypes.h"
#include "ledgerbase/HEnum.h"
#include "services/CsvDecoding.h"
#include "services/ValueHelpers.h"
#include "services/layouts/HeadingRows.h"

namespace {

enum Column {
  kDateTransacted = 0,
  kDateSettled = 1,
  kAction = 2,
  kQuantity = 3,
  kSymbol = 4,
  kDescription = 5,
  kPrice = 6,
  kCommission = 7,
  kSecFee = 8,
  kMiscFee = 9,
  kFedTax = 10,
  kExAssignAdj = 11,
  kBasisAdj = 12,
  kAmount = 13,
  kAccount = 14,
  kId = 15,
  kNote = 16,
  kFx = 17,
};

// The option fields of a description such as "2 XYZ MAR-12 $25": count,
// underlying, month-year and strike. Nothing is set unless the description
// begins with an integer and its date word holds a month and a readable year.
void ApplyDescription(const std::string& description, SymbolFields& record) {
  std::istringstream in(description);
  int count = 0;
  // An ordinary stock text such as XYZ INC stops here with the record untouched.
  if (!(in >> count)) return;
  std::string underlying, dateWord, strike;
  in >> underlying >> dateWord >> strike;
  std::vector<std::string> parts;
  SplitLine(parts, dateWord, '-');
  if (parts.size() < 2) return;
  std::string yearText = parts[1];
  // The 20 is put before a year with a leading zero only: 09 becomes 2009.
  if (!yearText.empty() && yearText[0] == '0') yearText = "20" + yearText;
  int year = 0;
  std::string error;
  if (!ToInt(yearText, year, error)) return;
  if (!strike.empty() && strike[0] == '$') strike.erase(0, 1);
  record[SymColumnUnder] = underlying;
  record[SymColumnExpDate] = ExpirationDateText(year, MonthNumber(parts[0]), 0);
  // A description without a strike word stores an empty strike here.
  record[SymColumnStrike] = strike;
}

}  // namespace

const char* const QmTransaction::kFormatName = "QM Transaction (1 Transaction/line)";
const char* const QmTransaction::kHeader =
    "Date Transacted,Date Settled,Action,Quantity,Symbol,Description,Price,Commission,Sec. Fee,Misc. Fee,"
    "Fed. Tax,Ex./Assign Basis Adj,Basis Adj,Amount,Account,ID,Note,FX";

QmTransaction::QmTransaction(std::string acctId) : CsvParser(kFormatName, kHeader, ','), m_AcctId(std::move(acctId)) {
  m_CleanColumns = {kQuantity, kPrice, kCommission, kSecFee, kMiscFee, kFedTax, kExAssignAdj, kBasisAdj, kAmount};
}

bool QmTransaction::IsHeader(const std::string& line) {
  if (!StartsWithHeadings(m_Header, line, m_Separator)) return false;
  // Counted from the file's line, not from kHeader, so further columns are part of the width rows
  // are padded to.
  m_ColumnCount = SeparatorColumns(line, m_Separator);
  return true;
}

bool QmTransaction::Parse(const std::string& line) {
  SplitPadded(m_Columns, line, m_Separator, m_ColumnCount);
  m_Fields = m_Columns;
  StoreRow();
  return true;
}

bool QmTransaction::Decode(std::map<std::string, SymbolFields>& symbols,
                           std::map<std::string, TransFields>& transactions) {
  DecodeRows(m_Row, [&] {
    // A row whose Action names no action is left out: stored, it would read
    // as action 0, a Buy.
    if (ActionOfRow() < 0) {
      m_Log->Error("Discarding record - Action = " + Column(kAction), static_cast<int>(m_Row));
      return;
    }
    AddSymbol(symbols);
    AddTransaction(transactions);
  });
  return true;
}

int QmTransaction::ActionOfRow() const {
  const HEnum* actions = HEnum::GetEnum("TransAction");
  // Without the TransAction enum every row gives -1, and Decode discards them all.
  return actions ? actions->GetByFriendlyString(Column(kAction)) : -1;
}

void QmTransaction::AddSymbol(std::map<std::string, SymbolFields>& symbols) {
  const std::string& name = Column(kSymbol);
  if (symbols.count(name)) return;
  const int action = ActionOfRow();
  int type = SecurityTypeStock;
  // The puts are picked out first because BuyPutToClose ends the range tested next and would
  // otherwise count as a call. That range relies on the numeric order of the TransAction values;
  // actions outside it give a stock.
  if (action == TransActionBuyPut || action == TransActionSalePut || action == TransActionSalePutToOpen ||
      action == TransActionBuyPutToClose)
    type = SecurityTypePut;
  else if (action >= TransActionBuyCall && action <= TransActionBuyPutToClose)
    type = SecurityTypeCall;
  SymbolFields record;
  SetSymbolDefaults(type, record);
  record[SymColumnName] = name;
  record[SymColumnResearch] = name;
  record[SymColumnDesc] = Column(kDescription);
  // Runs after the defaults so that its option fields replace them.
  ApplyDescription(Column(kDescription), record);
  symbols[name] = std::move(record);
}

void QmTransaction::AddTransaction(std::map<std::string, TransFields>& transactions) {
  const int action = ActionOfRow();
  TransFields t;
  // The account is the one given to the constructor; the row's Account column is not read.
  t[TransColumnAcctId] = m_AcctId;
  t[TransColumnDtTrade] = Column(kDateTransacted);
  t[TransColumnDtSettle] = Column(kDateSettled);
  // Stored as its number, not as the file's text.
  t[TransColumnAction] = IntToText(action);
  t[TransColumnType] = TypeTextOfAction(action);
  t[TransColumnPos] = PosTextOfAction(action);
  t[TransColumnQty] = Column(kQuantity);
  t[TransColumnSymName] = Column(kSymbol);
  t[TransColumnUnitPrice] = Column(kPrice);
  t[TransColumnCommission] = Column(kCommission);
  t[TransColumnSecFee] = Column(kSecFee);
  t[TransColumnMiscFee] = Column(kMiscFee);
  t[TransColumnFedTax] = Column(kFedTax);
  t[TransColumnExAssAdj] = Column(kExAssignAdj);
  t[TransColumnBaseAdj] = Column(kBasisAdj);
  t[TransColumnTotal] = Column(kAmount);
  t[TransColumnNoteId] = Column(kId);
  t[TransColumnNoteUser] = Column(kNote);
  t[TransColumnFx] = Column(kFx);
  // The row number alone is the key, since a row gives a single transaction.
  transactions[UIntToText(m_Row)] = std::move(t);
}
