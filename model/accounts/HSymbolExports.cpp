/*
 * Turns the stored symbols and their prices into CSV text and writes each export as one file. Both
 * exporters run the same course: a query through HSymboDAO, a title line from
 * BuildSymbolExportColumns, one line per row through WriteLine into a string stream, and a single
 * call of WriteWholeTextFile at the end. The text is complete before the path is touched, so a
 * failed query leaves an existing file as it was. Rows of system symbols are dropped on the way,
 * by asking the shared symbol cache.
 */
#include "model/accounts/HSymbolExports.h"

#include <fstream>
#include <sstream>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolCache.h"
#include "model/accounts/HSymbolRecord.h"
#include "platform/ProgramFolder.h"
#include "platform/ReplacingFile.h"

namespace {

const char* const kLineEnd = "\r\n";

// Columns of HSymboDAO::GetSymbolDetails.
enum DetailColumn {
  // These numbers must follow the column order of the query. They also equal the positions in the
  // written line (kDetStrike is 11 and fills fields[11]), so a column added in the middle shifts
  // both sides.
  kDetSource = 0,
  kDetType,
  kDetQmSym,
  kDetName,
  kDetDesc,
  kDetResearch,
  kDetCusip,
  kDetCurName,
  kDetUnder,
  kDetUnderDesc,
  kDetExpiry,
  kDetStrike,
  kDetContSize,
  kDetLeap,
  kDetLotSize,
  kDetMultiplier,
  kDetCurFullName,
  kDetConvRate,
  kDetCurName2,
  kDetVerified,
  kDetColumnCount
};

// Fields of a symbol-details line.
constexpr int kSymbolFields = 20;

// Without the enumeration the type is written as its plain number, so the field is still filled.
std::string SecurityTypeText(int type) {
  HEnum* types = HEnum::GetEnum("SecurityType");
  return types ? types->GetFriendlyString(type) : std::to_string(type);
}

// A number in the stream's default form (six significant digits).
std::string DefaultNumber(const std::string& text) {
  // "100.000000" becomes "100", and 1234567 becomes "1.23457e+06".
  std::ostringstream out;
  out << StrToDouble(text);
  return out.str();
}

// The comma goes in front of every field but the first, so empty fields keep their place and the
// columns stay aligned.
void WriteLine(std::ostream& out, const std::vector<std::string>& fields) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out << ',';
    WriteCsvExportField(out, fields[i], ',');
  }
  out << kLineEnd;
}

bool IsSystemSymbol(const std::string& symbol) {
  // Passing true leaves a pending cache reload alone, so this per-row check does not start a
  // reload in the middle of an export.
  return HSymbolCache::Instance(true)->IsSpecialSymbol(symbol);
}

// Starts from 20 empty fields and fills those the security type uses; the rest stay empty, so the
// line has the same width for each type.
std::vector<std::string> DetailFields(const HRow& row) {
  std::vector<std::string> fields(kSymbolFields);
  // A row shorter than expected reads as empty text instead of being indexed past its end.
  auto cell = [&row](int column) { return column < static_cast<int>(row.size()) ? row[column] : std::string(); };
  const int type = StrToInt(cell(kDetType));
  if (type == SecurityTypeUndefined) return fields;
  fields[0] = cell(kDetSource);
  fields[1] = SecurityTypeText(type);
  fields[2] = cell(kDetQmSym);
  fields[3] = cell(kDetName);
  fields[4] = cell(kDetDesc);
  fields[5] = cell(kDetResearch);
  fields[6] = cell(kDetCusip);
  fields[7] = cell(kDetCurName);
  fields[19] = cell(kDetVerified);
  switch (type) {
    case SecurityTypeCall:
    case SecurityTypePut:
    case SecurityTypeCallIndexOption:
    case SecurityTypePutIndexOption: {
      fields[8] = cell(kDetUnder);
      fields[9] = cell(kDetUnderDesc);
      const PackedTime expiry = ParseDateTime(cell(kDetExpiry));
      // An option without an expiry has no date to write.
      if (expiry > 0) fields[10] = DateToText(expiry);
      fields[11] = cell(kDetStrike);
      fields[12] = cell(kDetContSize);
      // Only the exact text "0" gives N.
      fields[13] = cell(kDetLeap) == "0" ? "N" : "Y";
      break;
    }
    case SecurityTypeStockFuture:
    case SecurityTypeNonStockFuture:
    case SecurityTypeCash:
    case SecurityTypeForCurContract:
      fields[14] = cell(kDetLotSize);
      fields[15] = DefaultNumber(cell(kDetMultiplier));
      fields[16] = cell(kDetCurFullName);
      fields[17] = DefaultNumber(cell(kDetConvRate));
      if (type == SecurityTypeForCurContract) fields[18] = cell(kDetCurName2);
      break;
    case SecurityTypeIndex:
      fields[16] = cell(kDetCurFullName);
      fields[17] = DefaultNumber(cell(kDetConvRate));
      break;
    // Types such as stocks and bonds keep just the common fields, 0 to 7 and 19.
    default: break;
  }
  return fields;
}

}  // namespace

std::vector<std::string> BuildSymbolExportColumns(int kind) {
  switch (kind) {
    case 0: {
      // The display texts of the SymExpCol enumeration in value order.
      std::vector<std::string> titles;
      if (HEnum* columns = HEnum::GetEnum("SymExpCol"))
        for (int value = 0; value < kSymbolFields; ++value) titles.push_back(columns->GetFriendlyString(value));
      // The enumeration's titles are used only when it reaches value 19 with a text; otherwise the
      // fixed list below serves, which must keep the same order.
      if (titles.size() == kSymbolFields && !titles.back().empty()) return titles;
      return {"Source",
              "Type",
              "QM Symbol",
              "Symbol",
              "Symbol Description",
              "Research Symbol",
              "CUSIP",
              "QC Quotation Currency",
              "Underlying Symbol",
              "Underlying Description",
              "Expiration Date",
              "Strike Price",
              "Contract Size",
              "Leap Y or N",
              "Lot Size",
              "Multiplier",
              "QC Description",
              "QC to AC Conversion Rate",
              "AC Account Currency",
              "Verified"};
    }
    case 1: return {"Display Symbol", "Research Symbol", "Security Type", "Price or Rate"};
    case 2:
      return {"CA_Date",        "CA_Seq",         "CA_Number",   "Action",      "Old_Qty",
              "Old_Symbol",     "Old_Cost_Basis", "New_Qty",     "New_Symbol",  "New_Cost_Basis",
              "Fraction_Mgmt.", "Price_Close",    "Record_Date", "Change_Date", "Action_Note"};
    default: return {};
  }
}

bool WriteWholeTextFile(const std::string& path, const std::string& text) {
  return platform::WriteFileReplacing(path, text);
}

bool ExportSymbolDetailsCsv(const std::string& path) {
  DBQueryResult rows;
  HSymboDAO dao;
  if (!dao.GetSymbolDetails(rows)) return false;
  std::ostringstream text;
  WriteLine(text, BuildSymbolExportColumns(0));
  for (const HRow& row : rows) {
    // The size test protects the index: a row too short to hold a name is not filtered but written
    // with its missing cells empty.
    if (row.size() > kDetName && IsSystemSymbol(row[kDetName])) continue;
    WriteLine(text, DetailFields(row));
  }
  return WriteWholeTextFile(path, text.str());
}

bool ExportMarketPricesCsv(const std::string& path) {
  // The order here sets the row indexes below: 0 name, 1 research symbol, 2 price, 3 conversion
  // rate, 4 type. The written line has another order, with the type third. The count passed to
  // GetSymbols must match this array.
  static const int kColumns[] = {HSymbolRecord::kSymName, HSymbolRecord::kSymResearch, HSymbolRecord::kSymCurPrice,
                                 HSymbolRecord::kSymCurConvRate, HSymbolRecord::kSymType};
  DBQueryResult rows;
  HSymboDAO dao;
  if (!dao.GetSymbols(rows, kColumns, 5)) return false;
  std::ostringstream text;
  WriteLine(text, BuildSymbolExportColumns(1));
  for (const HRow& row : rows) {
    if (row.size() < 5 || IsSystemSymbol(row[0])) continue;
    const int type = StrToInt(row[4]);
    WriteLine(text, {row[0], row[1], SecurityTypeText(type), type == SecurityTypeForCurContract ? row[3] : row[2]});
  }
  return WriteWholeTextFile(path, text.str());
}
