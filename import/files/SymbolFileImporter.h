#pragma once
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "core/HChunkBuffer.h"
#include "core/HTable.h"

class HSymbolListSource;
class HSymbolRecord;

// Imports a comma-separated file of security details in the layout of the
// symbol-details export: every row is checked by the rules of its security
// type and inserted into sym_table, or updates the symbol of that name,
// through the symbol cache. Rows that fail are written with their reason to
// the error file "Import_Symbol_<stamp>.csv" in the data folder.
//
// Built on the caller's stack for one Run. Nothing here throws.
class SymbolFileImporter {
 public:
  SymbolFileImporter();
  ~SymbolFileImporter();
  SymbolFileImporter(const SymbolFileImporter&) = delete;
  SymbolFileImporter& operator=(const SymbolFileImporter&) = delete;

  // True when the file was read, parsed and checked, whatever number of rows
  // was stored or rejected; false (nothing stored) for a file that cannot be
  // used. m_Message holds the text for the user afterwards.
  bool Run(std::string path);
  // The same for a text already read.
  bool ImportText(HTextSource& text);

  // Runs the import and shows its message (information icon on success,
  // warning icon on failure); returns Run's result.
  static bool RunAndReport(const std::string& path);

  const std::string& GetMessage() const { return m_Message; }
  const std::string& GetErrorFilePath() const { return m_ErrorFilePath; }
  std::string GetErrorLines() const { return m_ErrorLines.str(); }

  // The twenty headings of the symbol-details export and "Import_Error".
  static std::string BuildErrorHeading();

 private:
  struct ColumnRule {
    std::set<std::string> required;
    std::set<std::string> emptied;
  };

  bool ReadFile(const std::string& path, HChunkBuffer& buffer);
  bool ParseFile(HTextSource& text);
  void BuildColumnRules(std::map<int, ColumnRule>& rules) const;
  bool CheckRows();
  bool CollectRecords();
  void SaveType(int type);
  bool StoreRecord(const HSymbolRecord& record);
  // The security record of a row and, when the row names an underlying, the
  // underlying's record; false with the reason of the first failing rule.
  bool BuildRecords(const HRow& row, int type, HSymbolRecord& record, HSymbolRecord& underlying,
                    bool& hasUnderlying, std::string& reason) const;
  void RejectRow(const HRow& row, const std::string& reason);
  bool WriteErrorFile(const std::string& path);

  std::unique_ptr<HSymbolListSource> m_Source;
  // Security type -> symbol name -> the row's cells.
  std::map<int, std::map<std::string, HRow>> m_Records;
  std::string m_Message;
  std::ostringstream m_ErrorLines;
  std::string m_ErrorFilePath;
  // Lower-cased type name -> SecurityType value.
  std::map<std::string, int> m_Types;
};
