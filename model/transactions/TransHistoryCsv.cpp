#include "model/transactions/TransHistoryCsv.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "platform/ProgramFolder.h"
#include "platform/ReplacingFile.h"

const char* const kTransHistoryHeader =
    "Date Transacted,Date Settled,Action,Quantity,Symbol,Description,Price,Commission,Sec. Fee,Misc. Fee,Fed. "
    "Tax,Ex./Assign Basis Adj,Basis Adj,Amount,Account,ID,Note,FX";

namespace {
const char* const kLineEnd = "\r\n";
}  // namespace

std::string BuildTransactionsCsvText(const DBQueryResult& rows, bool withHeader) {
  std::ostringstream text;
  if (withHeader) text << kTransHistoryHeader << kLineEnd;
  // A spreadsheet opens these files: a text that would read as a formula is
  // written as text.
  for (const HRow& row : rows) {
    if (row.empty()) continue;
    for (size_t i = 0; i < row.size(); ++i) {
      if (i) text << ',';
      WriteCsvExportField(text, row[i], ',');
    }
    text << kLineEnd;
  }
  return text.str();
}

bool WriteTransactionsCsv(const DBQueryResult& rows, const std::string& path, bool append) {
  if (path.empty()) return false;
  const std::string native = platform::NativePath(path);
  std::error_code error;
  const bool withHeader = !append || !std::filesystem::exists(native, error);
  const std::string text = BuildTransactionsCsvText(rows, withHeader);
  // The user's trades: a new file is readable by its owner only; a file
  // written again keeps the mode it has.
  if (!append) return platform::WriteFileReplacing(path, text, std::filesystem::exists(native, error) ? 0666 : 0600);
  if (!platform::IsReplaceablePath(path)) return false;
  std::ofstream out(native, std::ios::binary | std::ios::app);
  if (!out) return false;
  out << text;
  out.close();
  return static_cast<bool>(out);
}
