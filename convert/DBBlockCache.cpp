#include "convert/DBBlockCache.h"

#include "convert/DBTable.h"
#include "convert/Database.h"
#include "core/HArchive.h"

namespace qmconvert {

const HClassInfo& DBBlockCache::ClassInfo() {
  static const HClassInfo info("DBBlockCache", 1, &ISerializable::ClassInfo);
  return info;
}

bool DBBlockCache::Read(HArchiveReader& archive) {
  Database* owner = nullptr;
  if (!archive.ReadObjectRef(owner)) return false;
  m_owner = owner;

  std::uint32_t count = 0;
  // An entry is a name's length, a block number and a slot number.
  if (!archive.ReadCount(count, 12)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string tableName;
    std::int32_t number = 0, slot = 0;
    if (!archive.ReadText(tableName) || !archive.Read4ByteA(number) || !archive.Read4ByteA(slot)) return false;
    // The owner's tables are complete when the cache is read (it follows
    // them); a name the owner does not have is skipped.
    const DBTable* table = m_owner ? m_owner->GetTable(tableName) : nullptr;
    if (table) m_map[{table, number}] = slot;
  }

  // Every block takes its full size from the rest of the input, so the count
  // is checked before any block is made.
  if (!archive.ReadCount(count, kBlockSize)) return false;
  m_slots.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    auto block = std::make_unique<Block>();
    if (!archive.ReadBytes(block->data(), block->size())) return false;
    m_slots.push_back(std::move(block));
  }
  // The archived next slot equals the number of blocks in files of the
  // previous version; this cache counts its slots itself.
  std::int32_t nextSlot = 0;
  return archive.Read4ByteA(nextSlot);
}

int DBBlockCache::GetSlot(const DBTable* table, int number) const {
  auto it = m_map.find({table, number});
  return it == m_map.end() ? -1 : it->second;
}

const std::uint8_t* DBBlockCache::GetSlotBuffer(int slot) const {
  if (slot < 0 || slot >= static_cast<int>(m_slots.size()) || !m_slots[static_cast<std::size_t>(slot)]) return nullptr;
  return m_slots[static_cast<std::size_t>(slot)]->data();
}

const std::uint8_t* DBBlockCache::FindBlock(const DBTable* table, int number) const {
  return GetSlotBuffer(GetSlot(table, number));
}

std::uint8_t* DBBlockCache::FindBlock(const DBTable* table, int number) {
  return const_cast<std::uint8_t*>(GetSlotBuffer(GetSlot(table, number)));
}

bool DBBlockCache::GetBlock(const DBTable* table, int number, std::uint8_t*& block) {
  const int slot = GetSlot(table, number);
  std::uint8_t* found = const_cast<std::uint8_t*>(GetSlotBuffer(slot));
  if (!found) return false;
  m_handedOut.insert(slot);
  block = found;
  return true;
}

bool DBBlockCache::PutBlock(const DBTable* table, std::uint8_t* block) {
  if (!block) return false;
  const int slot = GetSlot(table, GetInt32(block, kHdrNumber));
  if (slot < 0 || GetSlotBuffer(slot) != block) return false;
  m_handedOut.erase(slot);
  return true;
}

bool DBBlockCache::NewBlock(const DBTable* table, int number, std::uint8_t*& block) {
  if (m_map.count({table, number})) return false;
  int slot;
  if (!m_free.empty()) {
    slot = *m_free.begin();
    m_free.erase(m_free.begin());
  } else {
    slot = static_cast<int>(m_slots.size());
    m_slots.push_back(std::make_unique<Block>());
  }
  m_map[{table, number}] = slot;
  m_handedOut.insert(slot);
  block = m_slots[static_cast<std::size_t>(slot)]->data();
  return true;
}

bool DBBlockCache::FreeBlock(const DBTable* table, const std::uint8_t* block) {
  if (!block) return false;
  auto it = m_map.find({table, GetInt32(block, kHdrNumber)});
  if (it == m_map.end() || GetSlotBuffer(it->second) != block) return false;
  const int slot = it->second;
  m_map.erase(it);
  m_free.insert(slot);
  m_handedOut.erase(slot);
  return true;
}

bool DBBlockCache::RemoveTable(const DBTable* table) {
  for (auto it = m_map.lower_bound({table, INT32_MIN}); it != m_map.end() && it->first.first == table;) {
    m_free.insert(it->second);
    m_handedOut.erase(it->second);
    it = m_map.erase(it);
  }
  return true;
}

bool DBBlockCache::Merge(DBBlockCache& other) {
  for (const auto& [key, otherSlot] : other.m_map) {
    if (otherSlot < 0 || otherSlot >= static_cast<int>(other.m_slots.size()) ||
        !other.m_slots[static_cast<std::size_t>(otherSlot)]) {
      continue;  // nothing stored there (a checked load never has such a mapping)
    }
    std::unique_ptr<Block> taken = std::move(other.m_slots[static_cast<std::size_t>(otherSlot)]);
    if (!m_free.empty()) {
      const int slot = *m_free.begin();
      m_free.erase(m_free.begin());
      m_slots[static_cast<std::size_t>(slot)] = std::move(taken);
      m_map[key] = slot;
    } else {
      m_map[key] = static_cast<int>(m_slots.size());
      m_slots.push_back(std::move(taken));
    }
  }
  other.m_slots.clear();
  other.m_handedOut.clear();
  other.m_free.clear();
  return true;
}

}  // namespace qmconvert
