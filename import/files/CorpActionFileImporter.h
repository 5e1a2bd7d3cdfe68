#pragma once
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/HChunkBuffer.h"
#include "core/HTable.h"

class CorpActionRow;
class CorpEventImportHandler;

// Imports a comma-separated file of corporate actions written under the
// headings of the corporate-action export: every row is checked by the rules
// of its action type, each valid row is stored as a corporate event, and
// afterwards all events are applied again and the screens refreshed. Rows
// that fail are written, each with its reason, to the error file
// "Import_Corporate_Actions_<stamp>.csv" in the import/export folder.
//
// Built on the caller's stack for one Run. Nothing here throws.
class CorpActionFileImporter {
 public:
  // Reasons the import itself gives a rejected row.
  static const char* const kInvalidActionType;
  static const char* const kRequiredDataMissing;
  static const char* const kUnableToSave;

  CorpActionFileImporter();
  ~CorpActionFileImporter();
  CorpActionFileImporter(const CorpActionFileImporter&) = delete;
  CorpActionFileImporter& operator=(const CorpActionFileImporter&) = delete;

  // Reads, parses, checks and stores the file. True when the file was read,
  // parsed and checked, whatever number of rows was stored or rejected;
  // false (nothing stored) for a file that cannot be used. m_Message holds
  // the text for the user afterwards.
  bool Run(std::string path);
  // The same for a text already read.
  bool ImportText(HTextSource& text);

  // Runs the import and shows its message (information icon on success,
  // warning icon on failure or when the engine's notices are in it);
  // returns Run's result.
  static bool RunAndReport(const std::string& path);

  // The store of one event (default: CorpEventTable::insert); tests put a
  // refusing store in its place.
  void SetInsertEvent(std::function<bool(CorpActionRow&)> insert) { m_InsertEvent = std::move(insert); }

  const std::string& GetMessage() const { return m_Message; }
  const std::string& GetErrorFilePath() const { return m_ErrorFilePath; }
  std::string GetErrorLines() const { return m_ErrorLines.str(); }

  // The error file's first line: the heading of the file read (the layout
  // of the rows the error file holds) and "Import_Error".
  std::string BuildErrorHeading() const;

 private:
  // Required and emptied columns of one action type.
  struct ColumnRule {
    std::set<std::string> required;
    std::set<std::string> emptied;
  };

  bool ReadFile(const std::string& path, HChunkBuffer& buffer);
  // False (with the message set) when the heading line cannot be used.
  bool ParseFile(HTextSource& text);
  // Lowered display text of each action type -> its value.
  void BuildEventTypeNames(std::map<std::string, int>& names) const;
  void BuildColumnRules(std::map<int, ColumnRule>& rules) const;
  // False when the file has no "Action" column; rejects the rows that break
  // their type's rules and removes them.
  bool CheckRows();
  void StoreEvents();
  bool BuildEventRecord(HRow& row, CorpActionRow& record);
  void RejectRow(HRow& row, const std::string& reason);
  bool WriteErrorFile(const std::string& path);

  std::unique_ptr<CorpEventImportHandler> m_Source;
  std::string m_Message;
  // The message tells what the corporate-action engine could not apply.
  bool m_NoticesTold = false;
  std::ostringstream m_ErrorLines;
  std::string m_ErrorFilePath;
  std::function<bool(CorpActionRow&)> m_InsertEvent;
};
