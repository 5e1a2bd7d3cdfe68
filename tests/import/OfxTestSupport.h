#pragma once
// Shared by the statement tests: reading statements into trees, a compact
// text of a tree, record texts for tables of expected values, and a fresh
// database with one account.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/Enumerations.h"
#include "core/HChunkBuffer.h"
#include "core/HDateTime.h"
#include "core/HTag.h"
#include "core/ProgramGlobals.h"
#include "import/ofx/HOfxResponse.h"
#include "import/ofx/HOfxSgmlReader.h"
#include "import/ofx/HOfxXmlReader.h"
#include "ledgerbase/DBData.h"
#include "model/accounts/HSecurityTypeRules.h"
#include "model/accounts/HSymbolCache.h"
#include "platform/SettingsStore.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

namespace ofxtest {

inline std::string FixturePath(const std::string& name) { return std::string(QM_IMPORT_FIXTURES) + "/" + name; }
inline std::string TestDataPath(const std::string& name) { return std::string(QM_TESTDATA_DIR) + "/" + name; }

// True when the shared test data folder is there.
inline bool HasTestData() { return std::filesystem::is_directory(QM_TESTDATA_DIR); }

// Opens a test that reads the shared test data: the test is skipped, with a
// message naming the folder, when the folder is absent.
#define QM_REQUIRE_TESTDATA()                                                                          \
  do {                                                                                                 \
    if (!::ofxtest::HasTestData())                                                                     \
      GTEST_SKIP() << "The shared test data folder " << QM_TESTDATA_DIR << " is absent; test skipped."; \
  } while (0)

// The file's bytes as they are; empty when it cannot be read.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The tree of the text read by the reader, through a chunked text source as
// the importer hands it over.
inline std::unique_ptr<HTag> ParseWith(HOfxSgmlReader& reader, const std::string& text) {
  HChunkBuffer source;
  source.Append(text);
  return std::unique_ptr<HTag>(reader.Parse(source));
}

inline std::unique_ptr<HTag> ParseSgml(const std::string& text) {
  HOfxSgmlReader reader;
  return ParseWith(reader, text);
}

inline std::unique_ptr<HTag> ParseXml(const std::string& text) {
  HOfxXmlReader reader;
  return ParseWith(reader, text);
}

// "NAME=text" for a leaf, "NAME{child,child}" for a node with children
// (groups in the order of their first child, children in document order);
// null is "<none>".
inline void DumpTreeTo(const HTag* node, std::string& out) {
  out += node->GetName();
  if (!node->GetText().empty()) out += "=" + node->GetText();
  bool first = true;
  for (const auto& entry : node->GetDocumentOrder()) {
    if (entry.second != HTag::kOrderChildGroup) continue;
    auto group = node->GetChildGroups().find(entry.first);
    if (group == node->GetChildGroups().end()) continue;
    for (const HTag* child : group->second) {
      out += first ? "{" : ",";
      first = false;
      DumpTreeTo(child, out);
    }
  }
  if (!first) out += "}";
}

inline std::string DumpTree(const HTag* node) {
  if (!node) return "<none>";
  std::string out;
  DumpTreeTo(node, out);
  return out;
}

// The node at the end of the chain of first children, or null.
inline HTag* Find(HTag* node, std::initializer_list<const char*> path) {
  for (const char* name : path) {
    if (!node) return nullptr;
    node = node->GetFirstChild(name);
  }
  return node;
}

// The number of children of that name (0 when the node is missing).
inline size_t CountOf(const HTag* node, const std::string& name) {
  if (!node) return 0;
  auto it = node->GetChildGroups().find(name);
  return it == node->GetChildGroups().end() ? 0 : it->second.size();
}

// A packed date text of a record as "YYYY-MM-DD HH:MM:SS"; "" for empty.
inline std::string DateOf(const std::string& packed) {
  if (packed.empty()) return "";
  HDateTime t(static_cast<PackedTime>(std::strtoull(packed.c_str(), nullptr, 10)));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.GetYear(), t.GetMonth(), t.GetDay(),
                t.GetHour(), t.GetMinute(), t.GetSecond());
  return buffer;
}

// The listed fields of a record as "column=value" joined by "; ", date
// columns shown as dates.
inline std::string FieldsOf(const DBData& record, std::initializer_list<const char*> columns) {
  std::string out;
  for (const char* column : columns) {
    if (!out.empty()) out += "; ";
    std::string value = record.GetField(column);
    const std::string name = column;
    if (name.find("dt") != std::string::npos || name.find("date") != std::string::npos) value = DateOf(value);
    out += name + "=" + value;
  }
  return out;
}

// Owns the records of the vectors a mapping fills.
struct RecordList {
  std::vector<DBData*> records;
  RecordList() = default;
  RecordList(const RecordList&) = delete;
  RecordList& operator=(const RecordList&) = delete;
  ~RecordList() { Clear(); }
  void Clear() {
    for (DBData* record : records) delete record;
    records.clear();
  }
  size_t size() const { return records.size(); }
  DBData& operator[](size_t i) const { return *records[i]; }
};

// A fresh database with the enumerations and security-type rules, account 1
// (broker "None"), the symbol cache made anew, and the clearing firm's
// domain at its default.
class OfxDatabaseTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    ASSERT_NE(HSecurityTypeRules::Instance(), nullptr);
    qmtest::DatabaseTest::SetUp();
    HSymbolCache::Destroy();
    platform::SettingsStore::Instance().Remove(g_strSettingsSection, g_strSettingOfxClearingDomain);
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  }
  void TearDown() override {
    HSymbolCache::Destroy();
    platform::SettingsStore::Instance().Remove(g_strSettingsSection, g_strSettingOfxClearingDomain);
  }
};

}  // namespace ofxtest
