#pragma once
// Shared steps of the old database fuzzers: a scratch file of the process,
// and the work done on every table of a loaded database.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "convert/DBBlockCache.h"
#include "convert/DBSchemaDef.h"
#include "convert/DBTable.h"
#include "convert/Database.h"

namespace oldfuzz {

inline const std::string& ScratchPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/qm_old_fuzz_" + std::to_string(getpid()) + ".bk";
  }();
  return path;
}

inline bool WriteScratch(const std::uint8_t* data, std::size_t size) {
  std::ofstream out(ScratchPath(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

// Walks a table to its end; aborts when the walk does not end.
inline std::size_t Walk(const qmconvert::DBTable& table) {
  std::size_t count = 0;
  qmconvert::DBCursor cursor = table.First();
  while (!(cursor == table.End())) {
    if (!table.GetRecord(cursor)) break;
    if (++count > 10'000'000) std::abort();
    if (!table.Next(cursor)) break;
  }
  return count;
}

// Walks, inserts into and clears every table; each insert must show in the
// walk, and a cleared table must be empty.
inline void Exercise(qmconvert::Database& db, const std::uint8_t* data, std::size_t size) {
  for (const auto& [name, table] : db.GetTables()) {
    const std::size_t before = Walk(*table);
    const qmconvert::DBSchemaDef* schema = table->GetSchema();
    if (!schema) continue;
    std::string record(static_cast<std::size_t>(schema->GetRecordSize()), '\0');
    std::size_t inserted = 0;
    for (int i = 0; i < 150; ++i) {
      // Keys from the input where there is one, else counting.
      std::int64_t key = i * 7919;
      if (size >= 8) {
        std::uint64_t k = 0;
        for (int b = 0; b < 8; ++b) k = (k << 8) | data[(static_cast<std::size_t>(i) * 8 + b) % size];
        key = static_cast<std::int64_t>(k);
      }
      qmconvert::SetInt64(reinterpret_cast<std::uint8_t*>(record.data()), 0, key);
      if (table->InsertRecord(reinterpret_cast<const std::uint8_t*>(record.data()))) ++inserted;
    }
    if (Walk(*table) != before + inserted) std::abort();
    if (!table->Clear() || Walk(*table) != 0) std::abort();
    for (std::size_t i = 0; i < schema->GetColumnCount(); ++i) {
      if (const qmconvert::DBSchemaNode* column = schema->GetColumn(static_cast<int>(i)))
        (void)schema->GetValueText(reinterpret_cast<const std::uint8_t*>(record.data()), *column);
    }
  }
}

}  // namespace oldfuzz
