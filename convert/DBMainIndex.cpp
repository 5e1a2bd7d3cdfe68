/*
 * Answers which block covers a key by keeping the blocks' first keys in sorted order. Read and
 * Insert fill the two maps; FindBlock needs just the one sorted by key.
 */
#include "convert/DBMainIndex.h"

#include "core/HArchive.h"

namespace qmconvert {

const HClassInfo& DBMainIndex::ClassInfo() {
  static const HClassInfo info("DBMainIndex", 1, &ISerializable::ClassInfo);
  return info;
}

bool DBMainIndex::Read(HArchiveReader& archive) {
  std::uint32_t count = 0;
  // Each entry is 12 bytes, checked against the rest of the input first.
  if (!archive.ReadCount(count, 12)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::int64_t key = 0;
    std::int32_t block = 0;
    if (!archive.Read8ByteB(key) || !archive.Read4ByteA(block)) return false;
    m_firstKeys[key] = block;
  }
  if (!archive.ReadCount(count, 12)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::int32_t block = 0;
    std::int64_t key = 0;
    if (!archive.Read4ByteA(block) || !archive.Read8ByteB(key)) return false;
    m_blocks[block] = key;
  }
  return true;
}

void DBMainIndex::Insert(std::int64_t firstKey, int blockNumber) {
  m_firstKeys.emplace(firstKey, blockNumber);
  m_blocks.emplace(blockNumber, firstKey);
}

std::optional<int> DBMainIndex::FindBlock(std::int64_t key) const {
  // With first keys 100 and 200, key 150 stops at 200 and the step back gives the block of 100;
  // key 100 gives that block too. Key 99 stops at the beginning, where there is nothing to step
  // back to.
  auto it = m_firstKeys.upper_bound(key);
  if (it == m_firstKeys.begin()) return std::nullopt;
  --it;
  return it->second;
}

void DBMainIndex::Clear() {
  m_firstKeys.clear();
  m_blocks.clear();
}

}  // namespace qmconvert
