/*
 * Turns each closed lot into an opening and a closing transaction, plus a symbol record the first
 * time its name appears. Decode drops rows through IsDiscardedRow, then test-reads dates and
 * amounts, and last stores the symbol and both transactions. The methods for dates, trade codes
 * and prices all have to follow the same short-sale test on the two dates, or the two sides of the
 * lot would be mixed up.
 */
#include "services/layouts/PensonTaxWorksheet.h"

#include <algorithm>

#include "core/EnumTypes.h"
#include "services/CsvDecoding.h"
#include "services/ServiceLogger.h"
#include "services/ValueHelpers.h"

namespace {

// The last three headings have no entry because they are not read; the security type comes from
// the symbol instead.
enum Column {
  kQuantity = 0,
  kSymbol = 1,
  kDateAcquired = 2,
  kDateSold = 3,
  kSalesPrice = 4,
  kCostBasis = 5,
};

// An option's unit price is per share; its total is that of the contracts.
constexpr double kContractShares = 100.0;

struct StrikeCode {
  double base;
  double step;
};

// Strike letter A..Z -> base strike and step.
const std::map<char, StrikeCode>& StrikeCodes() {
  static const std::map<char, StrikeCode> codes = [] {
    std::map<char, StrikeCode> table;
    // A is 5, B is 10 and so on to T at 100, in steps of 100; U is 7.5 up to Z at 32.5, in steps
    // of 30.
    for (char letter = 'A'; letter <= 'T'; ++letter) table[letter] = {5.0 * (letter - 'A' + 1), 100.0};
    for (char letter = 'U'; letter <= 'Z'; ++letter) table[letter] = {7.5 + 5.0 * (letter - 'U'), 30.0};
    return table;
  }();
  return codes;
}

}  // namespace

const char* const PensonTaxWorksheet::kFormatName = "Penson ThinkOrSwim Tax Worksheet (2 Transaction/line)";
const char* const PensonTaxWorksheet::kHeader =
    "Quantity,Symbol,Date Acquired,Date Sold,Sales Price,Cost Basis,Gain or (loss),Security Type,Status";

PensonTaxWorksheet::PensonTaxWorksheet(std::string acctId)
    : CsvParser(kFormatName, kHeader, ','), m_AcctId(std::move(acctId)) {
  // Quantity is not among these; Quantity() takes out its commas.
  m_CleanColumns = {kSalesPrice, kCostBasis};
}

bool PensonTaxWorksheet::Decode(std::map<std::string, SymbolFields>& symbols,
                                std::map<std::string, TransFields>& transactions) {
  DecodeRows(m_Row, [&] {
    if (IsDiscardedRow()) return;
    // The dates and amounts are read before anything of the row is kept, so
    // a row is stored whole (both its transactions) or not at all.
    for (const int date : {kDateAcquired, kDateSold}) {
      const std::string problem = DateTextProblem(Column(date));
      if (!problem.empty())
        throw ValueReadError(std::string(date == kDateAcquired ? "Date Acquired " : "Date Sold ") + problem + ": " +
                             Column(date));
    }
    double open = 0, close = 0;
    // The prices are dropped here; AddTransactions works them out again with the option scaling.
    // IsDiscardedRow has already ruled out a zero quantity.
    UnitPrices(false, open, close);
    AddSymbol(symbols);
    AddTransactions(transactions);
  });
  return true;
}

std::string PensonTaxWorksheet::Quantity() const {
  std::string quantity = Column(kQuantity);
  quantity.erase(std::remove(quantity.begin(), quantity.end(), ','), quantity.end());
  return quantity;
}

// The first reason that applies is the one logged. A quantity that ToInt cannot read shares the
// message for zero.
bool PensonTaxWorksheet::IsDiscardedRow() {
  auto isMissingDate = [](const std::string& date) { return date.empty() || date == "n/a"; };
  std::string reason;
  int quantity = 0;
  std::string error;
  if (Column(kSymbol).empty())
    reason = "- Missing Symbol";
  else if (isMissingDate(Column(kDateAcquired)) || isMissingDate(Column(kDateSold)))
    reason = "- Missing Date Acquired/Sold";
  else if (Column(kSalesPrice) == "?" || Column(kCostBasis) == "?")
    reason = "- Missing 'Sales Price' or 'Cost Basis'";
  else if (!ToInt(Quantity(), quantity, error) || quantity == 0)
    // The unit prices divide by it.
    reason = "- Quantity = 0.";
  if (reason.empty()) return false;
  m_Log->Error("Discarding record " + reason, static_cast<int>(m_Row));
  return true;
}

// Codes have five or six characters, the month letter second to last and the strike letter last.
// XYZAE has month A, a call; XYZME has M, a put. With Y, Z or a non-letter there, AddTransactions
// prices the row like a stock.
int PensonTaxWorksheet::SecurityTypeOfSymbol() const {
  const std::string& symbol = Column(kSymbol);
  if (symbol.size() != 5 && symbol.size() != 6) return SecurityTypeStock;
  const char month = symbol[symbol.size() - 2];
  if (month >= 'A' && month <= 'L') return SecurityTypeCall;
  if (month >= 'M' && month <= 'X') return SecurityTypePut;
  return SecurityTypeUndefined;
}

// A lot sold before it was acquired is a short sale; equal dates count as a normal buy and sale.
void PensonTaxWorksheet::TradeCodesOfRow(int& open, int& close) const {
  const bool shortSale = DateTextToValue(Column(kDateAcquired)) > DateTextToValue(Column(kDateSold));
  open = shortSale ? TradeCodeSellShort : TradeCodeBuy;
  close = shortSale ? TradeCodeBuyToCover : TradeCodeSell;
}

void PensonTaxWorksheet::OpenCloseDates(std::string& open, std::string& close) const {
  const bool shortSale = DateTextToValue(Column(kDateAcquired)) > DateTextToValue(Column(kDateSold));
  open = shortSale ? Column(kDateSold) : Column(kDateAcquired);
  close = shortSale ? Column(kDateAcquired) : Column(kDateSold);
}

// For 2 contracts with a cost of 300 and sales of 500, the per-share prices are 1.5 and 2.5. A
// long lot opens at 1.5, a short sale at 2.5. The quantity must not be zero.
void PensonTaxWorksheet::UnitPrices(bool perShare, double& open, double& close) const {
  const int quantity = ToInt(Quantity());
  double sale = ToDouble(Column(kSalesPrice)) / quantity;
  double cost = ToDouble(Column(kCostBasis)) / quantity;
  if (perShare) {
    sale *= 0.01;
    cost *= 0.01;
  }
  int openCode = 0, closeCode = 0;
  TradeCodesOfRow(openCode, closeCode);
  open = openCode == TradeCodeBuy ? cost : sale;
  close = closeCode == TradeCodeSell ? sale : cost;
}

double PensonTaxWorksheet::StrikeOfCode(double price, char letter) {
  auto found = StrikeCodes().find(letter);
  if (found == StrikeCodes().end()) return 0.0;
  const double base = found->second.base;
  const double step = found->second.step;
  // Rounds to the nearest whole step above the base, at most five. Letter A at 260 gives 255 / 100
  // + 0.5 = 3.05, so 3 steps and 305; below 55 it stays at 5.
  if (price < base + step / 2) return base;
  const int steps = std::min(5, static_cast<int>((price - base) / step + 0.5));
  return base + steps * step;
}

std::string PensonTaxWorksheet::OptionStrikeText() {
  const std::string& symbol = Column(kSymbol);
  const char letter = symbol.empty() ? '\0' : symbol.back();
  // Checked here because StrikeOfCode answers an unknown letter with 0, while the record is to
  // hold 1.
  if (!StrikeCodes().count(letter)) {
    m_Log->Warning("Unknown strike code - QM assuming strike 1.", static_cast<int>(m_Row));
    return "1";
  }
  double open = 0, close = 0;
  UnitPrices(true, open, close);
  return DoubleToText(StrikeOfCode(open, letter));
}

void PensonTaxWorksheet::AddSymbol(std::map<std::string, SymbolFields>& symbols) {
  const std::string& name = Column(kSymbol);
  if (symbols.count(name)) return;
  const int type = SecurityTypeOfSymbol();
  SymbolFields record;
  SetSymbolDefaults(type, record);
  record[SymColumnName] = name;
  record[SymColumnResearch] = name;
  if (type == SecurityTypeCall || type == SecurityTypePut) {
    record[SymColumnExpDate] = OptionCodeExpiration(name, Column(kDateAcquired));
    record[SymColumnStrike] = OptionStrikeText();
  }
  symbols[name] = std::move(record);
}

void PensonTaxWorksheet::AddTransactions(std::map<std::string, TransFields>& transactions) {
  const int type = SecurityTypeOfSymbol();
  const bool option = type == SecurityTypeCall || type == SecurityTypePut;
  int openCode = 0, closeCode = 0;
  TradeCodesOfRow(openCode, closeCode);
  std::string openDate, closeDate;
  OpenCloseDates(openDate, closeDate);
  double openPrice = 0, closePrice = 0;
  UnitPrices(option, openPrice, closePrice);
  const std::string quantity = Quantity();
  // The totals are the file's amounts: an option's unit price is per share.
  const double factor = ToDouble(quantity) * (option ? kContractShares : 1.0);
  const std::string row = "Rec #" + UIntToText(m_Row);
  // The worksheet has no settlement date, so one date serves for both.
  auto add = [&](const std::string& key, const std::string& date, int code, double price) {
    TransFields t;
    t[TransColumnAcctId] = m_AcctId;
    t[TransColumnDtTrade] = date;
    t[TransColumnDtSettle] = date;
    t[TransColumnType] = TypeOfTradeCode(code);
    t[TransColumnPos] = PosOfTradeCode(code);
    t[TransColumnAction] = ActionOfTradeCode(type, code);
    t[TransColumnQty] = quantity;
    t[TransColumnSymName] = Column(kSymbol);
    // To the millionth, as the store keeps them: six significant digits
    // would lose the cents of any amount above 10,000.
    t[TransColumnUnitPrice] = AmountToText(price);
    // This undoes the division in UnitPrices: 2 contracts at 1.5 give 2 * 100 * 1.5 = 300, the
    // file's cost.
    t[TransColumnTotal] = AmountToText(factor * price);
    transactions[key] = std::move(t);
  };
  add("Opening " + row, openDate, openCode, openPrice);
  add("Closing " + row, closeDate, closeCode, closePrice);
}
