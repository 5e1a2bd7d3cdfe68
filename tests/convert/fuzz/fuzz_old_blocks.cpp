// Block sets into one table: the input is cut into blocks of 8096 bytes (at
// most eight, the last one filled up with zeros), each mapped under the block
// number its header names; the table's index names the first key of each
// block but block 0. The archive around them is written by the test writer.
#include <algorithm>
#include <cstring>

#include "convert/Database.h"
#include "tests/convert/OldStoreWriter.h"
#include "tests/convert/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  oldstore::Archive archive;
  oldstore::Table table{"trans_table", "", 0, 0, oldstore::TransSchema(), {}, {}};
  const std::size_t count = std::min<std::size_t>(8, (size + oldstore::kBlock - 1) / oldstore::kBlock);
  for (std::size_t i = 0; i < count; ++i) {
    oldstore::BlockBytes block{};
    const std::size_t from = i * oldstore::kBlock;
    std::memcpy(block.data(), data + from, std::min<std::size_t>(oldstore::kBlock, size - from));
    std::int32_t number = 0;
    std::memcpy(&number, &block[16], 4);
    std::int16_t records = 0;
    std::memcpy(&records, &block[2], 2);
    table.blockCounter = std::max(table.blockCounter, number);
    if (number != 0 && records > 0 && records < 64) {
      const std::int64_t first = oldstore::GetInt64(&block[24]);
      table.firstKeys.emplace(first, number);
      table.blockKeys.emplace(number, first);
    }
    archive.map.push_back({"trans_table", number, static_cast<int>(i)});
    archive.blocks.push_back(block);
  }
  archive.tables.push_back(std::move(table));
  const oldstore::Bytes bytes = oldstore::WriteArchive(archive);
  if (!oldfuzz::WriteScratch(bytes.data(), bytes.size())) return 0;
  qmconvert::Database db;
  db.InitTables();
  if (db.Load(oldfuzz::ScratchPath())) oldfuzz::Exercise(db, data, size);
  return 0;
}
