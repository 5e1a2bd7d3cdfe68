/*
 * Updates stored prices and conversion rates from a price file. Import reads the file and hands
 * its text to ImportText, which loads the rows, checks each against the symbols already stored,
 * and writes the value through the symbol cache. Rows that fail go through RejectRow into a shared
 * text that becomes the error file at the end. The symbols that were updated are collected on the
 * way and reloaded together after the last row. ParseReply is a separate path that only fills the
 * reply rows.
 */
#include "import/files/PriceFileImporter.h"

#include <map>
#include <set>
#include <utility>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/HDataSource.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "import/files/FileImportShared.h"
#include "import/files/HPriceListSource.h"
#include "import/prices/HPriceReplySource.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolCache.h"
#include "platform/MessageBox.h"

namespace {

const char* const kLineEnd = "\n";
const char* const kForexName = "FOREX (Foreign Currency Contract)";

bool HasOnlyPriceCharacters(const std::string& text) {
  // Digits and points only, so "-5", "1,000" and "1e5" fail. An empty text passes, because
  // ImportText gives it a meaning by type.
  return text.find_first_not_of("0123456789.") == std::string::npos;
}

// The display text of a security type number as the type table names it.
std::string TypeDisplayText(const std::string& typeNumber, const std::map<std::string, int>& typeTable) {
  // A type that is not a whole number cannot be looked up and is handed back as it stands.
  if (!IsSqlInteger(Trim(typeNumber))) return typeNumber;
  const int type = StrToInt(typeNumber);
  std::string text;
  GetEnumFriendlyString(text, "SecurityType", type);
  if (!text.empty()) return text;
  // Without the registered enumeration: the table's name of the value, in the
  // spelling of the display texts.
  for (const auto& [name, value] : typeTable)
    if (value == type && name.find("index option") == std::string::npos) return name;
  return typeNumber;
}

}  // namespace

PriceFileImporter::PriceFileImporter() = default;

PriceFileImporter::~PriceFileImporter() {
  if (m_OwnsRows) m_Rows.clear();
}

bool PriceFileImporter::Import(std::string path) {
  if (ToLower(path).find(".csv") == std::string::npos) {
    m_Message = "Invalid File Name";
    return false;
  }
  HChunkBuffer buffer;
  // An empty file reads as a text without a heading line.
  if (ReadImportFile(path, buffer) == ImportFileRead::kCannotOpen) {
    m_Message = "File cannot be found.";
    return false;
  }
  return ImportText(buffer);
}

bool PriceFileImporter::ImportAndReport(const std::string& path) {
  PriceFileImporter importer;
  const bool ok = importer.Import(path);
  platform::PresentMessage(importer.GetMessage(), platform::ApplicationTitle(),
                           platform::kMbOk | (ok ? platform::kMbIconInformation : platform::kMbIconWarning));
  return ok;
}

bool PriceFileImporter::ImportText(HTextSource& text) {
  m_ErrorLines.str(std::string());
  m_ErrorFilePath.clear();
  HPriceListSource source(new HLineReader(','));
  try {
    // The heading check throws out of Load, so the catch below is the normal way to learn of a
    // wrong heading.
    source.Load(text);
  } catch (...) {
    m_Message = "Invalid File Format!";
    return false;
  }
  // A text in which no line was kept throws nothing, so the missing heading has to be tested for
  // separately.
  if (!source.HasHeading()) {
    m_Message = "Invalid File Format!";
    return false;
  }

  std::map<std::string, int> typeTable;
  BuildSecurityTypeTable(typeTable);
  std::set<std::pair<std::string, std::string>> stored;
  {
    DBQueryResult symbols;
    HSymboDAO dao;
    dao.GetSymbolTypes(symbols);
    for (const HRow& row : symbols)
      if (row.size() >= 3) stored.emplace(row[0], TypeDisplayText(row[2], typeTable));
  }

  HSymbolCache* cache = HSymbolCache::Instance(false);
  std::set<std::string> applied;
  for (const HRow& row : source.GetRows()) {
    // Only this copy is upper-cased; a rejected row goes to the error file as it was read.
    const std::string symbol = ToUpper(row[HPriceListSource::kDisplaySymbol]);
    if (symbol.empty()) {
      RejectRow(row);
      continue;
    }
    // Special symbols are passed over without an error line.
    if (cache && cache->IsSpecialSymbol(symbol)) continue;

    std::string typeText = row[HPriceListSource::kSecurityType];
    // The short codes become the full name because both lookups below go by it, the stored pairs
    // and the type table.
    if (typeText == "FX" || typeText == "FO") typeText = kForexName;
    // Symbol and type must match as a pair: a symbol stored as "Stock" but listed as "Bond" is
    // rejected. This import adds no new symbols.
    if (stored.count({symbol, typeText}) == 0) {
      RejectRow(row);
      continue;
    }
    auto type = typeTable.find(ToLower(typeText));
    if (type == typeTable.end()) {
      RejectRow(row);
      continue;
    }

    std::string value = row[HPriceListSource::kPrice];
    if (!HasOnlyPriceCharacters(value)) {
      RejectRow(row);
      continue;
    }
    if (type->second == SecurityTypeForCurContract) {
      if (symbol == "USD/USD") continue;
      // An empty or "0" rate becomes 1. "0.0" is not replaced, so it reads as 0, falls below
      // 0.00001 and is rejected.
      if (value.empty() || value == "0") value = "1";
      if (StrToDouble(value) < 0.00001 || !cache || !cache->UpdateConversionRate(value, symbol)) {
        RejectRow(row);
        continue;
      }
    } else {
      // No price in the file (the market-price export leaves a security
      // without one empty) leaves the stored price as it is.
      if (value.empty() || !(StrToDouble(value) > 0.0)) continue;
      if (!cache || !cache->UpdatePriceVerified(value, symbol)) {
        RejectRow(row);
        continue;
      }
    }
    // Reached only after a successful update, so the reload at the end is limited to symbols whose
    // value was written.
    applied.insert(symbol);
  }

  // Rows have at least four fields, so even an empty one adds three commas and a line end, 4
  // characters. More than 1 therefore means that a row was rejected.
  if (m_ErrorLines.str().size() > 1) {
    m_ErrorFilePath = GetDataFolderPath() + "/Import_Prices_" + DateTimeToStamp(HDateTime::Now()) + ".csv";
    m_Message = ImportErrorMessage(m_ErrorFilePath, WriteErrorFile(m_ErrorFilePath));
  } else {
    m_Message = "Prices imported successfully";
  }
  if (!applied.empty()) HSymbolCache::Invalidate(SymbolReloadListed, applied);
  // Rejected rows do not make the import fail; only the message and the error file tell of them.
  return true;
}

bool PriceFileImporter::ParseReply(HTextSource* text) {
  if (!text) return false;
  HPriceReplySource source(new HLineReader(','));
  if (source.Parse(*text, &m_Rows)) return true;
  // The source still holds the kind and line of the error here, so the message has to be shown
  // before it goes out of scope.
  ShowReplyParseError(source.GetErrorKind(), source.GetErrorLine());
  return false;
}

void PriceFileImporter::RejectRow(const HRow& row) {
  std::string text;
  AppendErrorLine(text, row, kLineEnd);
  m_ErrorLines << text;
}

bool PriceFileImporter::WriteErrorFile(const std::string& path) {
  return WriteImportErrorFile(path, std::string("Display Symbol,Research Symbol,Market Price") + kLineEnd +
                                        m_ErrorLines.str());
}
