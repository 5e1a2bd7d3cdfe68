#pragma once
// Shared steps of the old storage engine's tests: files in a folder of the
// test's own, a fresh database with the built-in tables, and walks of tables.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/convert/OldStoreWriter.h"
#include "convert/DBBlockCache.h"
#include "convert/DBSchemaDef.h"
#include "convert/DBTable.h"
#include "convert/Database.h"
#include "tests/support/TestEnvironment.h"

namespace oldstore {

inline std::string WriteFile(const std::string& folder, const std::string& name, const Bytes& bytes) {
  const std::string path = folder + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// The keys of a table's records along its chain.
inline std::vector<std::int64_t> WalkKeys(const qmconvert::DBTable& table) {
  std::vector<std::int64_t> keys;
  qmconvert::DBCursor cursor = table.First();
  for (int guard = 0; !(cursor == table.End()) && guard < 100000; ++guard) {
    const std::uint8_t* record = table.GetRecord(cursor);
    if (!record) break;
    keys.push_back(qmconvert::RecordKey(record));
    if (!table.Next(cursor)) break;
  }
  return keys;
}

// Record counts of a table's blocks along its chain.
inline std::vector<int> BlockCounts(const qmconvert::DBTable& table) {
  std::vector<int> counts;
  const qmconvert::DBBlockCache* cache = table.GetBlockCache();
  const std::uint8_t* block = cache ? cache->FindBlock(&table, 0) : nullptr;
  for (int guard = 0; block && guard < 1000; ++guard) {
    counts.push_back(qmconvert::GetInt16(block, qmconvert::kHdrRecordCount));
    const int next = qmconvert::GetInt32(block, qmconvert::kHdrNext);
    block = next == -1 ? nullptr : cache->FindBlock(&table, next);
  }
  return counts;
}

}  // namespace oldstore
