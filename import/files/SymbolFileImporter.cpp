/*
 * Adds or updates securities from a symbol file. ImportText runs the steps in a fixed order: build
 * the type table, parse, check and blank cells by type, group the rows by type and symbol, then
 * save one type after another. SaveType has BuildRecords turn a row into a record, and for a row
 * with an underlying a second one, and StoreRecord writes them through the symbol cache. The steps
 * share the parsed source, the type table and the grouped rows, so none can run before the one
 * that fills its input. A bad row is set aside with a reason and the rest go on.
 */
#include "import/files/SymbolFileImporter.h"

#include <utility>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/HDataSource.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "import/files/FileImportShared.h"
#include "import/files/HSymbolListSource.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolCache.h"
#include "model/accounts/HSymbolExports.h"
#include "model/accounts/HSymbolRecord.h"
#include "platform/MessageBox.h"

namespace {

const char* const kLineEnd = "\n";

bool IsOption(int type) {
  return type == SecurityTypeCall || type == SecurityTypePut || type == SecurityTypeCallIndexOption ||
         type == SecurityTypePutIndexOption;
}

bool IsFuture(int type) { return type == SecurityTypeStockFuture || type == SecurityTypeNonStockFuture; }

// Both ends count as inside, so a limit such as 1.0 or 1000000.0 is itself accepted.
bool InRange(double value, double low, double high) { return value >= low && value <= high; }

// The verified flag as the symbol-details export writes it (0 or 1) or a
// person types it.
bool IsVerifiedText(const std::string& text) {
  // Anything else, an empty cell included, counts as not verified.
  const std::string lowered = ToLower(Trim(text));
  return lowered == "yes" || lowered == "y" || lowered == "1" || lowered == "true";
}

// The store's inserts and updates leave the verified flag alone; it is
// written on its own.
bool WriteVerified(const std::string& symbol, const std::string& flag) {
  Database* db = Database::Instance();
  if (!db) return false;
  DBData data("sym_schema");
  // Only the exact text "1" sets the flag. BuildRecords has already reduced the file's wording to
  // "1" or "0".
  data.SetField("sym_verified", flag == "1" ? 1 : 0);
  return db->modify(data, "sym_table", "sym_name = " + SqlText(symbol));
}

}  // namespace

SymbolFileImporter::SymbolFileImporter() = default;

SymbolFileImporter::~SymbolFileImporter() = default;

bool SymbolFileImporter::Run(std::string path) {
  // Cleared before the read as well as in ImportText, so a file that cannot be read leaves no
  // lines of an earlier run behind.
  m_ErrorLines.str(std::string());
  HChunkBuffer buffer;
  if (!ReadFile(path, buffer)) return false;
  return ImportText(buffer);
}

bool SymbolFileImporter::RunAndReport(const std::string& path) {
  SymbolFileImporter importer;
  // True also covers an import with rejected rows, so the information icon can stand beside a
  // message that names the error file.
  const bool ok = importer.Run(path);
  platform::PresentMessage(importer.GetMessage(), platform::ApplicationTitle(),
                           platform::kMbOk | (ok ? platform::kMbIconInformation : platform::kMbIconWarning));
  return ok;
}

bool SymbolFileImporter::ReadFile(const std::string& path, HChunkBuffer& buffer) {
  // Unlike the price import, an empty file ends here with a message of its own instead of being
  // passed on for parsing.
  switch (ReadImportFile(path, buffer)) {
    case ImportFileRead::kCannotOpen: m_Message = "Invalid path or file name."; return false;
    case ImportFileRead::kEmpty: m_Message = "Selected File is empty!"; return false;
    case ImportFileRead::kRead: break;
  }
  return true;
}

bool SymbolFileImporter::ParseFile(HTextSource& text) {
  // A new source for each run, so headings and rows of an earlier file cannot mix with this one.
  // It stays a member because the later steps look up cells through it.
  m_Source = std::make_unique<HSymbolListSource>(new HLineReader(','));
  try {
    // Two kinds of failure are told apart: Load returning false means bad data, while an
    // exception, such as the one for an unusable heading, means a bad format.
    if (!m_Source->Load(text)) {
      m_Message = "Invalid Data found";
      return false;
    }
  } catch (...) {
    m_Message = "Invalid File Format!";
    return false;
  }
  return true;
}

bool SymbolFileImporter::ImportText(HTextSource& text) {
  m_ErrorLines.str(std::string());
  m_ErrorFilePath.clear();
  m_Records.clear();
  // Must come before CheckRows, CollectRecords and BuildRecords, which all translate the type cell
  // through this table.
  BuildSecurityTypeTable(m_Types);
  if (!ParseFile(text)) return false;
  // Headings that match no known column count here too, since each file column has an entry in the
  // names.
  if (m_Source->GetColumnNames().size() < 3) {
    m_Message = "Invalid File Format!";
    return false;
  }
  if (m_Source->GetRows().empty()) {
    m_Message = "File is Empty!";
    return false;
  }
  // False only when the type column is absent. If every row is rejected the result is still true,
  // and the import goes on to write the error file.
  if (!CheckRows()) {
    m_Message = "Invalid File Format!";
    return false;
  }
  if (!CollectRecords()) return false;

  // Stocks and indexes go first because they are the underlyings of options. An option whose
  // underlying has its own row in the file relies on that row having been handled already.
  SaveType(SecurityTypeStock);
  SaveType(SecurityTypeIndex);
  for (const auto& entry : m_Records)
    if (entry.first != SecurityTypeStock && entry.first != SecurityTypeIndex) SaveType(entry.first);

  // A rejected line holds at least its reason and a line end, so more than 1 character means that
  // a row was rejected.
  if (m_ErrorLines.str().size() > 1) {
    m_ErrorFilePath = GetDataFolderPath() + "/Import_Symbol_" + DateTimeToStamp(HDateTime::Now()) + ".csv";
    m_Message = ImportErrorMessage(m_ErrorFilePath, WriteErrorFile(m_ErrorFilePath));
  } else {
    m_Message = "Symbols imported successfully";
  }
  // Reloads all symbols rather than a list, since a run can add new ones, among them underlyings
  // that have no row of their own.
  HSymbolCache::Invalidate(SymbolReloadAll, {});
  return true;
}

// Fills two sets of columns for each type: cells to blank because the type has no use for them,
// and cells that must hold a value. CheckRows blanks first and tests afterwards, so a column
// placed in both sets would reject every row of that type. A type without an entry here has its
// rows rejected.
void SymbolFileImporter::BuildColumnRules(std::map<int, ColumnRule>& rules) const {
  rules.clear();
  const std::set<std::string> plain = {"sym_under",     "under_desc",   "sym_exp_date",   "sym_strike",       "sym_cont_size",
                                       "sym_lot_size",  "sym_multiplier", "cur_name2",    "sym_cur_conv_rate"};
  const std::set<std::string> futures = {"sym_under",  "under_desc", "sym_exp_date",     "sym_strike",
                                         "sym_cont_size", "cur_name2", "sym_cur_conv_rate"};
  for (int type : {SecurityTypeStock, SecurityTypeETF, SecurityTypeMutualFund, SecurityTypeBond})
    rules[type].emptied = plain;
  // An option's lot size, multiplier, second currency and conversion rate
  // take their defaults when empty (the symbol-details export leaves them
  // empty), so they are not required.
  for (int type : {SecurityTypeCall, SecurityTypePut, SecurityTypeCallIndexOption, SecurityTypePutIndexOption})
    rules[type].required = {"sym_exp_date", "sym_strike"};
  // Futures keep their lot size and multiplier, unlike stocks. BuildRecords then checks the
  // multiplier but sets the lot size to 1.
  for (int type : {SecurityTypeStockFuture, SecurityTypeNonStockFuture}) rules[type].emptied = futures;
  // A FOREX contract keeps its second currency and conversion rate, which the sets above blank.
  rules[SecurityTypeForCurContract].emptied = {"sym_under", "under_desc", "sym_exp_date", "sym_strike",
                                               "sym_cont_size"};
  rules[SecurityTypeCash].emptied = futures;
  rules[SecurityTypeIndex].emptied = {"sym_lot_size", "sym_multiplier"};
  // Has to stay last: it reaches only the types entered so far, and a type added after it would
  // not require a symbol and a type.
  for (auto& entry : rules) {
    entry.second.required.insert("sym_name");
    entry.second.required.insert("sym_type");
  }
}

// Filters the parsed rows in place by the rules of their type. Rows that pass replace the source's
// rows; the others go to the error text with the reason, so the later steps see only rows that
// passed.
bool SymbolFileImporter::CheckRows() {
  if (!m_Source->HasColumn("sym_type")) return false;
  std::map<int, ColumnRule> rules;
  BuildColumnRules(rules);
  const std::map<std::string, int>& columns = m_Source->GetColumnIndex();

  std::vector<HRow>& rows = m_Source->GetRows().m_Rows;
  std::vector<HRow> kept;
  kept.reserve(rows.size());
  for (HRow& row : rows) {
    auto type = m_Types.find(ToLower(m_Source->GetField(row, "sym_type")));
    if (type == m_Types.end()) {
      RejectRow(row, "Invalid Security type.");
      continue;
    }
    auto rule = rules.find(type->second);
    if (rule == rules.end()) {
      RejectRow(row, "Invalid value for this security type.");
      continue;
    }
    // Blanking changes the row itself, so a strike price given for a stock never reaches its
    // record. A row rejected after this point is written to the error file without those cells.
    for (const std::string& column : rule->second.emptied) {
      auto index = columns.find(column);
      if (index != columns.end() && static_cast<size_t>(index->second) < row.size()) row[index->second].clear();
    }
    std::string missing;
    // Stops at the first missing column, so the reason names one column even if several are empty,
    // for example "Required value missing: sym_strike".
    for (const std::string& column : rule->second.required) {
      if (!m_Source->HasColumn(column) || m_Source->GetField(row, column).empty()) {
        missing = column;
        break;
      }
    }
    if (!missing.empty()) {
      RejectRow(row, "Required value missing: " + missing);
      continue;
    }
    // The row is moved out, which leaves the old entry unusable; the old list is replaced as a
    // whole after the loop.
    kept.push_back(std::move(row));
  }
  rows = std::move(kept);
  return true;
}

// Groups the checked rows by type and then by symbol, the layout SaveType needs to save one type
// at a time and to find out whether an underlying has its own row.
bool SymbolFileImporter::CollectRecords() {
  if (!m_Source->HasColumn("sym_type") || !m_Source->HasColumn("sym_name")) {
    m_Message = "Invalid File Format";
    return false;
  }
  std::set<std::string> collected;
  for (const HRow& row : m_Source->GetRows()) {
    const std::string name = m_Source->GetField(row, "sym_name");
    // The names are collected across all types, so the first row of a symbol wins and a later one
    // is rejected even if it gives another type. The comparison is by exact spelling.
    if (collected.count(name)) {
      RejectRow(row, "Symbol already exists.");
      continue;
    }
    auto type = m_Types.find(ToLower(m_Source->GetField(row, "sym_type")));
    if (type == m_Types.end()) {
      RejectRow(row, "Invalid Security Type");
      continue;
    }
    collected.insert(name);
    m_Records[type->second][name] = row;
  }
  return true;
}

// Saves the collected rows of one type; a type with no rows in the file is simply passed over. A
// row that cannot be built or stored is rejected and the loop goes on with the next.
void SymbolFileImporter::SaveType(int type) {
  auto rows = m_Records.find(type);
  if (rows == m_Records.end()) return;
  HSymbolCache* cache = HSymbolCache::Instance(false);
  for (const auto& [name, row] : rows->second) {
    HSymbolRecord record;
    HSymbolRecord underlying;
    bool hasUnderlying = false;
    std::string reason;
    if (!BuildRecords(row, type, record, underlying, hasUnderlying, reason)) {
      RejectRow(row, reason);
      continue;
    }
    if (hasUnderlying) {
      const std::string underName = underlying.Get(HSymbolRecord::kSymName);
      bool inFile = false;
      // The underlying is looked for under every type, because its own row in the file carries
      // more detail than the record made from the option.
      for (const auto& entry : m_Records) inFile = inFile || entry.second.count(underName) != 0;
      // A stored underlying keeps its details: the bare record made from the
      // option's row would only blank them.
      if (!inFile && !(cache && cache->HasSymbol(underName))) StoreRecord(underlying);
    }
    if (!StoreRecord(record)) RejectRow(row, "Unable to save this record");
  }
}

bool SymbolFileImporter::StoreRecord(const HSymbolRecord& record) {
  HSymbolCache* cache = HSymbolCache::Instance(false);
  if (!cache) return false;
  const std::string name = record.Get(HSymbolRecord::kSymName);
  // Special symbols are not written but count as stored, so their rows are not reported as errors.
  if (cache->IsSpecialSymbol(name)) return true;
  const bool stored = cache->HasSymbol(name) ? cache->UpdateSymbol(record) : cache->SaveSymbol(record);
  // The flag is written by symbol name, so the row must exist first. A failed write of the flag
  // makes the whole store count as failed.
  return stored && WriteVerified(name, record.Get(HSymbolRecord::kSymVerified));
}

// Fills the record from the row, then works through the fields in turn, putting in defaults before
// checking ranges. It stops at the first bad field with the reason set, and the caller must then
// discard both records. The second record is meaningful only when hasUnderlying is true.
bool SymbolFileImporter::BuildRecords(const HRow& row, int type, HSymbolRecord& record, HSymbolRecord& underlying,
                                      bool& hasUnderlying, std::string& reason) const {
  hasUnderlying = false;
  for (int id = 0; id < HSymbolRecord::kFieldCount; ++id) {
    const std::string column = HSymboDAO::GetColumnName(id);
    // Fields without a table column, and columns the file does not have, are left as the new
    // record holds them.
    if (!column.empty() && m_Source->HasColumn(column)) record.Set(id, m_Source->GetField(row, column));
  }
  // Sets the reason and returns false, so a check can leave the method in a single statement.
  auto fail = [&reason](const char* text) {
    reason = text;
    return false;
  };
  // Reads from the record and not from the row, so the checks below see defaults that were set a
  // line earlier.
  auto cell = [&record](int id) { return record.Get(id); };

  // sym_type
  auto known = m_Types.find(ToLower(m_Source->GetField(row, "sym_type")));
  if (known == m_Types.end()) return fail("Invalid Security Type");
  type = known->second;
  record.Set(HSymbolRecord::kSymType, std::to_string(type));
  const std::string name = cell(HSymbolRecord::kSymName);

  // sym_under
  const std::string underName = cell(HSymbolRecord::kSymUnder);
  // CheckRows has already blanked this cell for stocks, funds, bonds, futures, FOREX contracts and
  // cash, so no second record is made for them.
  if (!underName.empty()) {
    hasUnderlying = true;
    const bool indexOption = type == SecurityTypeCallIndexOption || type == SecurityTypePutIndexOption;
    // The underlying of an index option is taken to be an index, otherwise a stock. The type also
    // goes into its research symbol.
    const int underType = indexOption ? SecurityTypeIndex : SecurityTypeStock;
    underlying.Set(HSymbolRecord::kSymName, underName);
    underlying.Set(HSymbolRecord::kSymDesc, m_Source->GetField(row, "under_desc"));
    underlying.Set(HSymbolRecord::kSymResearch, GetResearchSymbol(underName, underType));
    underlying.Set(HSymbolRecord::kSymType, std::to_string(underType));
    if (indexOption) {
      underlying.Set(HSymbolRecord::kCurName, "USD");
      underlying.Set(HSymbolRecord::kSymCurConvRate, "1");
      underlying.Set(HSymbolRecord::kSymVerified, "0");
    }
    underlying.Set(HSymbolRecord::kSymLeap, "0");
  }

  // sym_exp_date
  if (IsOption(type)) {
    // An option cannot do without its expiration date, so a bad one rejects the row. Other types
    // get today's date in its place.
    if (!IsValidDateText(cell(HSymbolRecord::kSymExpDate))) return fail("Invalid Date format");
  } else if (!IsValidDateText(cell(HSymbolRecord::kSymExpDate))) {
    record.Set(HSymbolRecord::kSymExpDate, DateToText(HDateTime::Now()));
  }

  if (IsOption(type)) {
    // sym_strike
    if (!InRange(StrToDouble(cell(HSymbolRecord::kSymStrike)), 0.0, 1000000.0))
      return fail("Invalid Strike price value");
    // sym_cont_size
    if (cell(HSymbolRecord::kSymContSize).empty()) record.Set(HSymbolRecord::kSymContSize, "100");
    if (!InRange(StrToDouble(cell(HSymbolRecord::kSymContSize)), 1.0, 1000000.0))
      return fail("Invalid Contract Size value.");
    // sym_leap
    record.Set(HSymbolRecord::kSymLeap, ToLower(Trim(cell(HSymbolRecord::kSymLeap))) == "y" ? "1" : "0");
  } else {
    record.Set(HSymbolRecord::kSymLeap, "0");
  }

  // sym_lot_size
  if (cell(HSymbolRecord::kSymLotSize).empty()) record.Set(HSymbolRecord::kSymLotSize, "1");
  // Cash and futures have a lot size of 1 whatever the file says. For a FOREX contract the file's
  // value is used and must lie between 1 and 999,999.
  if (type == SecurityTypeCash || IsFuture(type)) {
    record.Set(HSymbolRecord::kSymLotSize, "1");
  } else if (type == SecurityTypeForCurContract) {
    const int lot = StrToInt(cell(HSymbolRecord::kSymLotSize));
    if (lot < 1 || lot > 999999) return fail("Invalid Lot size value");
  }

  // sym_multiplier
  if (cell(HSymbolRecord::kSymMultiplier).empty()) record.Set(HSymbolRecord::kSymMultiplier, "1");
  if (type == SecurityTypeCash) {
    record.Set(HSymbolRecord::kSymMultiplier, "1");
  } else if (type == SecurityTypeForCurContract || IsFuture(type)) {
    if (!InRange(StrToDouble(cell(HSymbolRecord::kSymMultiplier)), 1.0, 1000000.0))
      return fail("Invalid Multiplier value");
  }

  // sym_cur_conv_rate
  if (cell(HSymbolRecord::kSymCurConvRate).empty()) record.Set(HSymbolRecord::kSymCurConvRate, "1");
  // The rate is fixed at 1 for cash and futures. A FOREX rate may run from 0.00001, the same lower
  // limit as in the price import, up to 1000.
  if (type == SecurityTypeCash || IsFuture(type)) {
    record.Set(HSymbolRecord::kSymCurConvRate, "1");
  } else if (type == SecurityTypeForCurContract) {
    if (!InRange(StrToDouble(cell(HSymbolRecord::kSymCurConvRate)), 0.00001, 1000.0))
      return fail("Invalid currency conversion rate");
  }

  // cur_name, cur_name2
  if (type == SecurityTypeMutualFund || IsFuture(type)) {
    // Mutual funds and futures are taken in USD only: " usd " is stored as "USD", an empty cell
    // becomes "USD", and "EUR" rejects the row. The second currency was blanked by CheckRows, so
    // it ends as "USD".
    for (int id : {HSymbolRecord::kCurName, HSymbolRecord::kCurName2}) {
      std::string currency = ToUpper(Trim(cell(id)));
      if (currency.empty()) currency = "USD";
      if (currency != "USD") return fail("Invalid Currency Type");
      record.Set(id, currency);
    }
  } else if (IsOption(type) && cell(HSymbolRecord::kCurName2).empty()) {
    record.Set(HSymbolRecord::kCurName2, "USD");
  }

  // sym_verified
  record.Set(HSymbolRecord::kSymVerified, IsVerifiedText(m_Source->GetField(row, "sym_verified")) ? "1" : "0");

  // A research symbol given in the file is kept. Otherwise it is derived from the symbol and the
  // type number settled above.
  if (cell(HSymbolRecord::kSymResearch).empty())
    record.Set(HSymbolRecord::kSymResearch, GetResearchSymbol(name, type));
  return true;
}

void SymbolFileImporter::RejectRow(const HRow& row, const std::string& reason) {
  // Works on a copy, since the row belongs to the source or the collected records. The reason
  // becomes its last field, under the "Import_Error" heading.
  HRow line(row);
  line.push_back(reason);
  std::string text;
  AppendErrorLine(text, line, kLineEnd);
  m_ErrorLines << text;
}

std::string SymbolFileImporter::BuildErrorHeading() {
  std::string heading;
  // Each title brings its own comma, so titles A and B give "A,B,Import_Error" with no separator
  // left over.
  for (const std::string& title : BuildSymbolExportColumns(0)) heading += title + ",";
  return heading + "Import_Error";
}

bool SymbolFileImporter::WriteErrorFile(const std::string& path) {
  return WriteImportErrorFile(path, BuildErrorHeading() + kLineEnd + m_ErrorLines.str());
}
