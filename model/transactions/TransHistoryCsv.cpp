#include "model/transactions/TransHistoryCsv.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/HFieldRecord.h"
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
  for (const HRow& row : rows) {
    HFieldRecord line;
    for (size_t i = 0; i < row.size(); ++i) line.AddField(static_cast<int>(i), row[i]);
    line.WriteCsv(text, ',', kLineEnd);
  }
  return text.str();
}

bool WriteTransactionsCsv(const DBQueryResult& rows, const std::string& path, bool append) {
  if (path.empty()) return false;
  const std::string native = platform::NativePath(path);
  std::error_code error;
  const bool withHeader = !append || !std::filesystem::exists(native, error);
  const std::string text = BuildTransactionsCsvText(rows, withHeader);
  if (!append) return platform::WriteFileReplacing(path, text);
  if (!platform::IsReplaceablePath(path)) return false;
  std::ofstream out(native, std::ios::binary | std::ios::app);
  if (!out) return false;
  out << text;
  out.close();
  return static_cast<bool>(out);
}
