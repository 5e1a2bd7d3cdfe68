/*
 * Turns a file on disk into buffered text, maps security-type names to their numbers, and brings
 * rejected rows back to disk as an error file. AppendErrorLine builds the error text row by row,
 * WriteImportErrorFile stores it, and ImportErrorMessage takes the result of that write to word
 * the message for the user. The functions keep no state between calls, and file failures come back
 * as return values.
 */
#include "import/files/FileImportShared.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "core/EnumTypes.h"
#include "core/OutsideText.h"
#include "core/TextConv.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/HSymbolExports.h"
#include "platform/ProgramFolder.h"
#include "platform/ReplacingFile.h"

namespace {

constexpr std::size_t kReadBlock = 1024;

// The display texts of SecurityType 0 to 12, for a process in which the
// enumeration is not registered.
const char* const kTypeNames[] = {"Stock",
                                  "Call Option (Equity)",
                                  "Put Option (Equity)",
                                  "Call Option (Index)",
                                  "Put Option (Index)",
                                  "Exchange Traded Fund",
                                  "Mutual Fund",
                                  "Bond",
                                  "Future (Stock)",
                                  "Future (Non-Stock)",
                                  "FOREX (Foreign Currency Contract)",
                                  "Cash",
                                  "Index"};


}  // namespace

ImportFileRead ReadImportFile(const std::string& path, HChunkBuffer& buffer) {
  if (path.empty()) return ImportFileRead::kCannotOpen;
  std::error_code error;
  const std::filesystem::path native(platform::NativePath(path));
  // The overload with an error code returns false instead of throwing, so a folder, a missing file
  // and a failed query all end in the same result.
  if (!std::filesystem::is_regular_file(native, error)) return ImportFileRead::kCannotOpen;
  std::string text;
  if (!ReadOutsideTextFile(native.string(), text)) return ImportFileRead::kCannotOpen;
  if (text.empty()) return ImportFileRead::kEmpty;
  // A text of 2,500 bytes goes over in blocks of 1,024, 1,024 and 452; the minimum keeps the last
  // block inside the text.
  for (std::size_t at = 0; at < text.size(); at += kReadBlock)
    buffer.Append(text.data() + at, std::min(kReadBlock, text.size() - at));
  return ImportFileRead::kRead;
}

void BuildSecurityTypeTable(std::map<std::string, int>& table) {
  table.clear();
  table["call index option"] = SecurityTypeCallIndexOption;
  table["put index option"] = SecurityTypePutIndexOption;
  HEnum* types = HEnum::GetEnum("SecurityType");
  for (int value = SecurityTypeStock; value <= SecurityTypeIndex; ++value) {
    std::string name = types ? types->GetFriendlyString(value) : std::string();
    // The array is indexed by the enumeration value itself, so its order must follow SecurityType
    // from Stock to Index without a gap.
    if (name.empty()) name = kTypeNames[value];
    table[ToLower(name)] = value;
  }
}

bool WriteImportErrorFile(const std::string& path, const std::string& text) {
  if (path.empty()) return false;
  std::error_code error;
  const std::filesystem::path native(platform::NativePath(path));
  // The error code is not looked at: if the folder could not be made, the write below fails and
  // its result tells the caller.
  if (native.has_parent_path()) std::filesystem::create_directories(native.parent_path(), error);
  // The rows of the user's file: readable by the owner only.
  return platform::WriteFileReplacing(path, text, 0600);
}

std::string ImportErrorMessage(const std::string& errorFilePath, bool written) {
  if (written) return "Import process finished with some errors! Please view the error log file " + errorFilePath;
  return "Import process finished with some errors! The error log file could not be written: " + errorFilePath;
}

void AppendErrorLine(std::string& out, const HRow& fields, const char* lineEnd) {
  std::ostringstream line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // The comma goes before each field but the first, so an empty row gives just the line end.
    if (i) line << ',';
    WriteCsvExportField(line, fields[i], ',');
  }
  line << lineEnd;
  out += line.str();
}

