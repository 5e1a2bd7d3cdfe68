// Building the importer's rows from a file's data rows, and checking them.
#include <cmath>
#include <iterator>
#include <map>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "import/HTransImporter.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolCache.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"

namespace {

constexpr int kSymbolCells = 28;
const char* const kMissingQuantity = "Missing Quantity information in line: ";
constexpr int kSymResearch = 1;
constexpr int kSymDesc = 12;
// The symbol column's length: a longer symbol is refused, never cut (two
// option symbols could become one).
std::size_t SymbolLength() {
  Database* db = Database::Instance();
  const DBSchemaDef* schema = db && db->GetSchemaMgr() ? db->GetSchemaMgr()->get("trans_schema") : nullptr;
  const DBSchemaNode* column = schema ? schema->node("sym_name") : nullptr;
  return column && column->m_maxChars > 0 ? static_cast<std::size_t>(column->m_maxChars) : 30;
}

// The column names of a schema in schema order; empty when the database does
// not know the schema.
std::vector<std::string> SchemaColumns(const std::string& schemaName) {
  std::vector<std::string> names;
  Database* db = Database::Instance();
  const DBSchemaDef* schema = db && db->GetSchemaMgr() ? db->GetSchemaMgr()->get(schemaName) : nullptr;
  if (!schema) return names;
  for (const auto& column : *schema) names.push_back(column->m_name);
  return names;
}

const std::string kNone;

// The value of a cell the program wrote for a spreadsheet, in place (as
// SpreadsheetCellValue gives it).
void TakeSpreadsheetCellValue(std::string& cell) {
  if (cell.size() >= 2 && cell[0] == '\'') {
    std::string value = SpreadsheetCellValue(cell);
    if (value.size() != cell.size()) cell.swap(value);
  }
}

// Trimmed and in capitals.
std::string NormaliseSymbol(const std::string& symbol) { return ToUpper(Trim(symbol)); }

// A negative number becomes its magnitude (up to 6 decimals, no grouping, no
// trailing zeros); any other text stays.
void DropSign(std::string& cell) {
  const double value = StrToDouble(cell);
  if (value < 0) cell = FormatNumber(std::fabs(value), false, 6, true);
}

}  // namespace

const char* const HTransImporter::kMissingSymbol = "Missing Symbol information in line: ";
const char* const HTransImporter::kSymbolTooLong = "Symbol too long in line: ";
const char* const HTransImporter::kMissingTotalAndPrice = "Missing Total and Price information in line: ";
const char* const HTransImporter::kMissingTradeDate = "Missing Trade date information in line: ";

void HTransImporter::BuildRows(const HTable& fileRows, const std::map<std::string, int>& designation,
                               std::multimap<std::string, std::string*>& actionCells,
                               const std::set<std::string>& excluded, const std::vector<int>& skipped) {
  Build(fileRows, nullptr, designation, actionCells, excluded, skipped);
}

void HTransImporter::BuildRowsChecked(const HTable& fileRows, const std::map<std::string, int>& designation,
                                      std::multimap<std::string, std::string*>& actionCells,
                                      const std::set<std::string>& excluded, const std::vector<int>& skipped) {
  Build(fileRows, nullptr, designation, actionCells, excluded, skipped);
}

void HTransImporter::BuildRowsTaking(HTable& fileRows, const std::map<std::string, int>& designation,
                                     std::multimap<std::string, std::string*>& actionCells,
                                     const std::set<std::string>& excluded, const std::vector<int>& skipped) {
  Build(fileRows, &fileRows, designation, actionCells, excluded, skipped);
  fileRows.clear();
  fileRows.m_Rows.shrink_to_fit();
}

// The file rows are only read unless they are given as taken too: then each
// row is built in its file row's room, so that the file's rows and the built
// rows are never held whole side by side.
void HTransImporter::Build(const HTable& fileRows, HTable* taken, const std::map<std::string, int>& designation,
                           std::multimap<std::string, std::string*>& actionCells,
                           const std::set<std::string>& excluded, const std::vector<int>& skipped) {
  const bool take = taken != nullptr;
  // Both forms give an empty cell for a field a file row lacks: a shorter row
  // must never be read past its end.
  std::vector<std::string> columns = SchemaColumns("trans_schema");
  if (columns.size() != TransColumnCount) {
    columns.assign(TransColumnCount, std::string());
  }
  auto fieldOf = [&](const std::string& column) {
    auto it = designation.find(column);
    if (it == designation.end() || excluded.count(column)) return -1;
    return it->second;
  };
  std::vector<int> fields;
  fields.reserve(columns.size());
  for (const std::string& column : columns) fields.push_back(column.empty() ? -1 : fieldOf(column));
  const int descField = fieldOf("sym_desc");
  const int symbolField = fields[TransColumnSymName];

  m_Rows.clear();
  m_SymbolRows.clear();
  m_Rows.m_Rows.reserve(fileRows.size());

  const std::string changeDate = DateTimeToString(HDateTime::Now());
  // A cell the program wrote for a spreadsheet ("'=..." for a text that
  // would read as a formula) reads as the value it was written from.
  auto cellOf = [](const HRow& fileRow, int field) -> std::string {
    return field >= 0 && static_cast<std::size_t>(field) < fileRow.size() ? SpreadsheetCellValue(fileRow[field])
                                                                          : std::string();
  };
  std::set<std::string> symbolsMet;
  // When the file rows are taken, each row is built in its file row's own
  // room: the fields move (never copied) to their columns through this
  // holder, reused from row to row.
  std::vector<std::string> moved;
  // The first column each field goes to; a field designated to several
  // columns is copied from there.
  std::vector<int> firstColumn;
  std::size_t nextSkip = 0;
  // The entry of each action word entered last.
  std::map<std::string, std::multimap<std::string, std::string*>::iterator> lastOfWord;
  for (std::size_t index = 0; index < fileRows.size(); ++index) {
    while (nextSkip < skipped.size() && skipped[nextSkip] >= 0 &&
           static_cast<std::size_t>(skipped[nextSkip]) < index)
      ++nextSkip;
    if (nextSkip < skipped.size() && static_cast<std::size_t>(skipped[nextSkip]) == index) {
      ++nextSkip;
      if (take) HRow().swap((*taken)[index]);
      continue;
    }
    const HRow& fileRow = fileRows[index];
    if (symbolField >= 0) {
      const std::string& symbol = static_cast<std::size_t>(symbolField) < fileRow.size() ? fileRow[symbolField] : kNone;
      std::string value = SpreadsheetCellValue(symbol);
      if (symbolsMet.find(value) == symbolsMet.end()) {
        HRow symbolRow(kSymbolCells);
        symbolRow[0] = value;
        if (descField >= 0) symbolRow[kSymDesc] = cellOf(fileRow, descField);
        m_SymbolRows.push_back(std::move(symbolRow));
        symbolsMet.insert(std::move(value));
      }
    }
    HRow row;
    if (take) {
      HRow& source = (*taken)[index];
      moved.resize(source.size());
      for (std::size_t f = 0; f < source.size(); ++f) moved[f].swap(source[f]);
      firstColumn.assign(source.size(), -1);
      row.swap(source);
      row.clear();
      row.resize(TransColumnCount);
      for (std::size_t c = 0; c < fields.size(); ++c) {
        const int field = fields[c];
        if (field < 0 || static_cast<std::size_t>(field) >= moved.size()) continue;
        if (firstColumn[field] >= 0) {
          row[c] = row[firstColumn[field]];
        } else {
          firstColumn[field] = static_cast<int>(c);
          TakeSpreadsheetCellValue(moved[field]);
          row[c].swap(moved[field]);
        }
      }
    } else {
      row.resize(TransColumnCount);
      for (std::size_t c = 0; c < fields.size(); ++c) {
        const int field = fields[c];
        if (field < 0 || static_cast<std::size_t>(field) >= fileRow.size()) continue;
        row[c] = cellOf(fileRow, field);
      }
    }
    row[TransColumnChangeDate] = changeDate;
    m_Rows.push_back(std::move(row));
    // The cells live in the row's own storage, which keeps its place when the
    // row list grows or rows are moved within it.
    std::string& action = m_Rows.m_Rows.back()[TransColumnAction];
    if (!action.empty()) {
      // A file repeats a few action words: each cell goes in after the last
      // one entered for its word, which is where the map puts it anyway.
      auto last = lastOfWord.find(action);
      if (last != lastOfWord.end() && last->second->first == action)
        last->second = actionCells.emplace_hint(std::next(last->second), action, &action);
      else
        lastOfWord[action] = actionCells.emplace(action, &action);
    }
  }
}

bool HTransImporter::Parse() {
  const bool kept = ValidateRows();
  ClassifySymbols();
  return kept;
}

void HTransImporter::WriteRowLine(std::ostream& out, const HRow& row, const std::string& reason,
                                  bool accountIsId) const {
  static const int kLineCells[] = {
      TransColumnDtTrade,  TransColumnDtSettle, TransColumnAction,   TransColumnQty,      TransColumnSymName,
      -1,                  TransColumnUnitPrice, TransColumnCommission, TransColumnSecFee, TransColumnMiscFee,
      TransColumnFedTax,   TransColumnExAssAdj, TransColumnBaseAdj,  TransColumnTotal,    TransColumnAcctId,
      TransColumnNoteId,   TransColumnNoteUser};
  auto cell = [&row](int column) -> std::string {
    return column >= 0 && static_cast<std::size_t>(column) < row.size() ? row[static_cast<std::size_t>(column)]
                                                                        : std::string();
  };
  // Each value through the field writer of files a spreadsheet opens: a
  // text of the file that would read as a formula is written as text.
  bool first = true;
  for (int column : kLineCells) {
    if (!first) out << ", ";
    first = false;
    std::string value = cell(column);
    if (column < 0) {
      // The description the file gives for the row's symbol.
      auto described = m_FileDescriptions.find(NormaliseSymbol(cell(TransColumnSymName)));
      value = described == m_FileDescriptions.end() ? std::string() : described->second;
    } else if (column == TransColumnAction && !value.empty() &&
               value.find_first_not_of("0123456789") == std::string::npos) {
      // The check replaced the action's word by its number.
      if (const HEnum* actions = HEnum::GetEnum("TransAction")) {
        const std::string word = actions->GetFriendlyString(StrToInt(value));
        if (!word.empty()) value = word;
      }
    } else if (column == TransColumnAcctId) {
      if (accountIsId) {
        // The file's text that was mapped to the id.
        for (const auto& [text, id] : m_FileAccounts)
          if (!id.empty() && id == value) {
            value = text;
            break;
          }
      }
      // The check's stand-in for a row without an account.
      if (value == "BLANK") value.clear();
    }
    if (column < 0 || static_cast<std::size_t>(column) < row.size() || column == TransColumnAcctId)
      WriteCsvExportField(out, value, ',');
  }
  out << ", ";
  WriteCsvExportField(out, reason, ',');
  out << "\n";
}

void HTransImporter::RejectRow(const HRow& row, const std::string& reason) {
  WriteRowLine(m_Rejected, row, reason);
  ++m_RejectCount;
}

void HTransImporter::DropRow(const HRow& row, const std::string& reason) {
  WriteRowLine(m_Dropped, row, reason);
  ++m_DropCount;
}

bool HTransImporter::ValidateRow(HRow& row, int position, std::size_t symbolLength) {
  if (row.size() < TransColumnCount) row.resize(TransColumnCount);
  const std::string where = std::to_string(position);
  auto reject = [&](const char* message, std::string reason = std::string()) {
    if (message) m_Message = message + where;
    if (reason.empty() && message) {
      // The message without its closing words ("... in line: ").
      reason = message;
      const std::size_t in = reason.rfind(" in line");
      if (in != std::string::npos) reason.erase(in);
    }
    RejectRow(row, reason);
    return false;
  };

  // A symbol of blanks only is as good as none.
  if (Trim(row[TransColumnSymName]).empty()) return reject(kMissingSymbol);
  row[TransColumnSymName] = NormaliseSymbol(row[TransColumnSymName]);
  if (Utf8Length(row[TransColumnSymName]) > symbolLength) {
    m_Message = kSymbolTooLong + where;
    WriteRowLine(m_Rejected, row,
                 "the symbol is longer than " + std::to_string(symbolLength) + " characters: " +
                     row[TransColumnSymName]);
    ++m_RejectCount;
    return false;
  }

  if (row[TransColumnAcctId].empty()) row[TransColumnAcctId] = "BLANK";
  m_FileAccounts.emplace(row[TransColumnAcctId], std::string());

  const std::string& trade = row[TransColumnDtTrade];
  if (trade.empty() || !IsValidDateText(trade)) return reject(kMissingTradeDate);

  if (StrToDouble(row[TransColumnTotal]) == 0.0 && row[TransColumnUnitPrice].empty()) {
    const int action = GetEnumValue("TransAction", row[TransColumnAction]);
    HSymbolCache* cache = HSymbolCache::Instance();
    const int type = cache ? cache->GetSymbolType(row[TransColumnSymName]) : -1;
    // A closing option trade without money is an expiry.
    if (TransPosOfAction(action) == 2 && type >= 1 && type <= 4) {
      row[TransColumnTotal] = "0";
      row[TransColumnUnitPrice] = "0";
    } else {
      return reject(kMissingTotalAndPrice);
    }
  }

  // A trade without its quantity is refused once its action is known (it
  // would be stored as a trade of nothing); an income, interest or expense
  // row has none.
  const bool noQuantity = Trim(row[TransColumnQty]).empty();
  if (noQuantity) row[TransColumnQty] = "0";
  for (int cell : {TransColumnQty, TransColumnTotal, TransColumnUnitPrice, TransColumnCommission, TransColumnFedTax,
                   TransColumnSecFee, TransColumnMiscFee, TransColumnFx})
    DropSign(row[cell]);
  row[TransColumnId] = "NULL";

  if (row[TransColumnAction].empty()) return reject(nullptr, "Missing Action");
  const int action = GetEnumValue("TransAction", row[TransColumnAction]);
  if (action < 0) return reject(nullptr, "Action " + row[TransColumnAction] + " is not known");
  const int pos = TransPosOfAction(action);
  const int type = TransTypeOfAction(action);
  const std::string word = row[TransColumnAction];
  row[TransColumnAction] = std::to_string(action);
  if (pos == -1 || type == -1) return reject(nullptr, "Action " + word + " is not imported");
  if (noQuantity && type != TransTypeNull) {
    row[TransColumnAction] = word;
    row[TransColumnQty].clear();
    return reject(kMissingQuantity);
  }
  row[TransColumnPos] = std::to_string(pos);
  row[TransColumnType] = std::to_string(type);
  row[TransColumnDup] = "0";

  std::string& settle = row[TransColumnDtSettle];
  if (settle.empty() || !IsValidDateText(settle)) settle = row[TransColumnDtTrade];
  std::string& journal = row[TransColumnDtJrnl];
  if (journal.empty() || !IsValidDateText(journal)) journal = row[TransColumnDtTrade];

  const char* time = pos == 1 ? " 09:00AM" : " 03:00PM";
  if (row[TransColumnDtTrade].find(':') == std::string::npos) row[TransColumnDtTrade] += time;
  if (settle.find(':') == std::string::npos) settle += time;
  return true;
}

bool HTransImporter::ValidateRows() {
  m_RejectCount = 0;
  // The descriptions the file gives for its symbols, for the lines of the
  // rows that are not imported.
  for (const HRow& symbolRow : m_SymbolRows)
    if (symbolRow.size() > 12 && !symbolRow[0].empty() && !symbolRow[12].empty())
      m_FileDescriptions.emplace(NormaliseSymbol(symbolRow[0]), symbolRow[12]);
  std::vector<HRow>& rows = m_Rows.m_Rows;
  std::size_t kept = 0;
  int position = 1;
  const std::size_t symbolLength = SymbolLength();
  for (std::size_t i = 0; i < rows.size(); ++i, ++position) {
    if (!ValidateRow(rows[i], position, symbolLength)) continue;
    if (kept != i) rows[kept] = std::move(rows[i]);
    ++kept;
  }
  rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(kept), rows.end());
  return kept > 0;
}

bool HTransImporter::ClassifySymbols() {
  std::set<std::string> known;
  if (!GetKnownSymbols(known)) known.clear();
  std::vector<HRow>& rows = m_SymbolRows.m_Rows;
  std::size_t kept = 0;
  const std::size_t symbolLength = SymbolLength();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    HRow& row = rows[i];
    if (row.size() < kSymbolCells) row.resize(kSymbolCells);
    row[0] = NormaliseSymbol(row[0]);
    // A symbol longer than the column is no symbol of the import: its rows
    // were refused.
    if (row[0].empty() || Utf8Length(row[0]) > symbolLength) continue;
    row[kSymResearch] = row[0];
    if (known.count(row[0])) {
      m_KnownSymbols.insert(row[0]);
    } else {
      m_NewSymbols.insert(row[0]);
      m_NewSymbolDescriptions.emplace(row[0], row[kSymDesc]);
    }
    if (kept != i) rows[kept] = std::move(row);
    ++kept;
  }
  rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(kept), rows.end());
  return true;
}

bool HTransImporter::GetKnownSymbols(std::set<std::string>& names) {
  HSymboDAO store;
  DBQueryResult result;
  if (!store.GetSymbolTypes(result)) return false;
  for (const HRow& row : result)
    if (!row.empty()) names.insert(row[0]);
  return true;
}
