/*
 * Finds and loads the old data files and holds their content as tags for the converters.
 * ConversionScope brackets a conversion with a fresh global database and empty page data. Inside
 * it LoadDataSet fills these stores, ExportOldTables turns them into one owned tree with an index
 * by table name, and the converters then use up the tables one by one. The reason for a failed
 * load is kept in a single process-wide text that outlives the scope.
 */
#include "convert/OldDataFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "convert/ConvertClasses.h"
#include "convert/Database.h"
#include "convert/HPageData.h"
#include "convert/HTaxGroup.h"
#include "core/HTag.h"

namespace qmconvert {

namespace fs = std::filesystem;

namespace {

bool SameCaseless(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, which a plain char can hold, hence the
           // casts.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string& FailureSlot() {
  static std::string failure;
  return failure;
}

std::string FileName(const std::string& path) { return fs::path(path).filename().string(); }

}  // namespace

std::string FindCaseless(const std::string& folder, const std::string& name) {
  const fs::path base = folder.empty() ? fs::path(".") : fs::path(folder);
  std::error_code error;
  // An exact match wins before the folder is searched.
  if (fs::exists(base / name, error)) return (base / name).string();
  std::vector<std::string> matches;
  for (fs::directory_iterator it(base, error), end; !error && it != end; it.increment(error)) {
    const std::string entry = it->path().filename().string();
    if (SameCaseless(entry, name)) matches.push_back(entry);
  }
  if (matches.empty()) return std::string();
  // Directory order is unspecified, so sorting makes the choice repeatable: for DATA.bk2, Data.bk2
  // is taken before data.bk2, as capitals sort first in ASCII.
  std::sort(matches.begin(), matches.end());
  return (base / matches.front()).string();
}

std::string GroupingPathFor(const std::string& databasePath) {
  const fs::path path(databasePath);
  std::string name = path.filename().string();
  // Only the last extension is replaced: my.data.bk gives my.data.bk2, and a name without a dot
  // just gains the ending.
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  name += ".bk2";
  const std::string folder = path.parent_path().string();
  const std::string found = FindCaseless(folder, name);
  if (!found.empty()) return found;
  return (path.parent_path() / name).string();
}

bool CanOpen(const std::string& path) {
  std::error_code error;
  // On some platforms a stream opens a directory without an error, so directories are ruled out
  // first.
  if (path.empty() || fs::is_directory(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  return in.is_open();
}

ConversionScope::ConversionScope() {
  ResetGlobalDatabase();
  GlobalDatabase().InitTables();
  FreePageData();
  SetLastFailure(std::string());
}

// The failure text is left alone, so it can still be asked for after the conversion has returned.
ConversionScope::~ConversionScope() {
  FreePageData();
  ResetGlobalDatabase();
}

bool LoadDataSet(const std::string& databasePath, const std::string& groupingPath, bool withGrouping) {
  Database& db = GlobalDatabase();
  if (!db.Load(databasePath)) {
    SetLastFailure(FileName(databasePath) + ": " + db.GetLoadError());
    return false;
  }
  if (!withGrouping) return true;
  if (LoadPageData(groupingPath)) return true;
  // Read once more for the reason; nothing of it is kept.
  std::string why = "the file does not hold the grouping data";
  ISerializable* root = nullptr;
  std::string error;
  // If this second read succeeds, the file is a readable archive and the general reason above
  // stands.
  if (!ReadOldArchiveFile(groupingPath, GetOldFilePassphrase(), root, &error)) why = error;
  delete root;
  SetLastFailure(FileName(groupingPath) + ": " + why);
  // Only the page data is freed; the database stays loaded until the caller or the scope clears
  // it.
  FreePageData();
  return false;
}

HTag* OldTables::Get(const std::string& name) const {
  const auto found = byName.find(name);
  return found == byName.end() ? nullptr : found->second;
}

void OldTables::Drop(const std::string& name) {
  HTag* table = Get(name);
  if (table == nullptr || !root) return;
  // The index entry goes first, so that no name leads to a deleted table.
  byName.erase(name);
  for (HTag* other : root->GetChildren("table"))
    if (other == table) {
      // Detaching changes the list being walked, so the loop has to end here.
      if (root->DetachChild(table)) delete table;
      return;
    }
}

void OldTables::ConvertInSlices(const std::string& name, const std::function<void(const HTag* slice)>& convert) {
  constexpr std::size_t kSlice = 4096;
  HTag* table = Get(name);
  if (table == nullptr) {
    // A missing table still calls the converter once, with null, while a table without rows does
    // not call it at all.
    convert(nullptr);
    return;
  }
  // The rows leave the table (which no longer owns them) and go through the
  // converter in slices, each slice deleted with its rows afterwards.
  HTag::ChildList rows = std::move(table->GetChildren("element"));
  // A moved-from list has no guaranteed content; clearing it ensures that the table keeps no
  // pointer to rows the slices delete.
  table->GetChildren("element").clear();
  for (std::size_t start = 0; start < rows.size(); start += kSlice) {
    HTag slice("table");
    // With 10000 rows the slices are 0 to 4095, 4096 to 8191 and 8192 to 9999.
    const std::size_t end = std::min(rows.size(), start + kSlice);
    for (std::size_t i = start; i < end; ++i) {
      slice.AddChild(rows[i]);
      rows[i] = nullptr;
    }
    convert(&slice);
  }
  Drop(name);
}

OldTables ExportOldTables() {
  OldTables tables;
  tables.root.reset(GlobalDatabase().ExportTables(true));
  if (!tables.root) tables.root = std::make_unique<HTag>("tables");
  if (const HPageData* pages = GetPageData()) {
    for (const auto& [key, object] : pages->GetObjects()) {
      const auto* group = dynamic_cast<const HTaxGroup*>(object);
      // The cast alone would also accept a derived class; the name check demands the class itself.
      // Only the first such group is exported.
      if (object == nullptr || object->GetClassInfo().GetName() != "HTaxGroup" || group == nullptr) continue;
      tables.root->AddChild(group->ToGrpTable());
      break;
    }
  }
  // The index is built last so that it includes the grouping table added above. If two tables
  // share a name, the later one is found.
  for (HTag* table : tables.root->GetChildren("table"))
    if (table) tables.byName[table->GetAttribute("name")] = table;
  return tables;
}

HTag* NewTable(const std::string& name) {
  auto* table = new HTag("table");
  table->SetAttribute("name", name);
  return table;
}

void SetLastFailure(const std::string& text) { FailureSlot() = text; }

const std::string& LastFailure() { return FailureSlot(); }

}  // namespace qmconvert
