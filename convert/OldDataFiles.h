#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

class HTag;

namespace qmconvert {

// The file of that name in the folder: the name as given when it is there,
// else the first entry of the folder (in name order) whose name equals it
// whatever the letter case. Empty when there is none.
std::string FindCaseless(const std::string& folder, const std::string& name);

// The grouping file of a database file: the database file's name with its
// extension replaced by ".bk2" (a name without one gets ".bk2" added), found
// beside it whatever the letter case. The path as it would be named when no
// such file is there.
std::string GroupingPathFor(const std::string& databasePath);

// True when the file can be opened for reading.
bool CanOpen(const std::string& path);

// The library's old-engine state for one conversion: the old database is
// replaced by an empty one with the built-in tables and no page data is
// loaded when it starts, and both are released when it ends, so no
// conversion sees another's data.
class ConversionScope {
 public:
  ConversionScope();
  ~ConversionScope();
  ConversionScope(const ConversionScope&) = delete;
  ConversionScope& operator=(const ConversionScope&) = delete;
};

// Loads one data set into the old engine: the database file, then the
// grouping file when withGrouping. False with the failure recorded
// (SetLastFailure) as the file's name and what was wrong with it.
bool LoadDataSet(const std::string& databasePath, const std::string& groupingPath, bool withGrouping);

// The old tables as tags (valid rows only) with the grouping's "grp_table"
// tag from the first "HTaxGroup" of the page data, indexed by name (a later
// duplicate name replaces an earlier one). The tag owns the tables.
struct OldTables {
  std::unique_ptr<HTag> root;
  std::map<std::string, HTag*> byName;
  HTag* Get(const std::string& name) const;
  // Deletes that table's tags once it has been converted.
  void Drop(const std::string& name);
  // Runs the converter over that table's rows a slice at a time, deleting
  // each slice once converted, so the old rows and their converted rows are
  // never all held at once; the table is dropped afterwards. Only for
  // converters that may run over a table in parts (no id map registered).
  void ConvertInSlices(const std::string& name, const std::function<void(const HTag* slice)>& convert);
};
OldTables ExportOldTables();

// A new "table" tag with the name.
HTag* NewTable(const std::string& name);

void SetLastFailure(const std::string& text);
const std::string& LastFailure();

}  // namespace qmconvert
