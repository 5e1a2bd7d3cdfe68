#include "model/events/CorpEventExportCsv.h"

#include <cstdio>
#include <sstream>

#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/HSymbolExports.h"
#include "model/events/CorpEventTable.h"
#include "platform/ProgramFolder.h"

bool ExportCorporateActionsCsv(const std::string& path) {
  if (path.empty()) return false;
  const std::string native = platform::NativePath(path);
  // Exclusive creation: an existing file is refused and stays as it was.
  std::FILE* probe = std::fopen(native.c_str(), "rb");
  if (probe) {
    std::fclose(probe);
    return false;
  }
  DBQueryResult rows;
  CorpEventTable* events = CorpEventTable::Instance();
  if (!events || !events->SelectForExport(rows)) return false;
  std::ostringstream text;
  const auto titles = BuildSymbolExportColumns(2);
  for (size_t i = 0; i < titles.size(); ++i) {
    if (i) text << ',';
    WriteCsvField(text, titles[i], ',');
  }
  text << "\r\n";
  // Through the field writer of files a spreadsheet opens: a note or symbol
  // that would read as a formula is written as text, numbers as they are.
  const size_t columns = rows.getFields().size();
  for (const HRow& row : rows) {
    for (size_t i = 0; i < columns; ++i) {
      if (i) text << ',';
      WriteCsvExportField(text, i < row.size() ? row[i] : std::string(), ',');
    }
    text << "\r\n";
  }
  const std::string bytes = text.str();
  std::FILE* out = std::fopen(native.c_str(), "wbx");
  if (!out) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  const bool closed = std::fclose(out) == 0;
  if (written && closed) return true;
  std::remove(native.c_str());
  return false;
}
