#pragma once
#include <cstdint>

namespace qmconvert {

class DBTable;

// A position in a table: the table, the block (its buffer) and the record
// index within the block. The end of a table is its last block with the
// index equal to that block's record count. Move it with DBTable::Next.
struct DBCursor {
  const DBTable* table = nullptr;
  std::uint8_t* block = nullptr;
  int record = 0;

  bool operator==(const DBCursor& other) const = default;
};

}  // namespace qmconvert
