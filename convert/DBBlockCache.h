#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "convert/BlockLayout.h"
#include "core/HClassFactory.h"

namespace qmconvert {

class Database;
class DBTable;

// Every block of every table of an old database, in slots of 8096 bytes; a
// block is named by its table (the table object) and block number. Freed
// slots are reused before new ones are made, smallest first.
//
// Archive form: object reference to the owner Database (not owned: in a
// database archive a back-reference to the root being read); 32-bit count,
// then per entry string table name, 32-bit block number, 32-bit slot number
// (an entry whose table the owner does not have is skipped; a pair read again
// replaces its slot); 32-bit count of blocks, then 8096 bytes per block (slots
// 0, 1, 2, ...); 32-bit next slot. The mapped slot numbers are checked by
// Database::Load, not here: nothing is looked up in them while reading.
class DBBlockCache : public ISerializable {
 public:
  using Block = std::array<std::uint8_t, kBlockSize>;
  using BlockKey = std::pair<const DBTable*, int>;

  DBBlockCache() = default;
  explicit DBBlockCache(Database* owner) : m_owner(owner) {}
  DBBlockCache(const DBBlockCache&) = delete;
  DBBlockCache& operator=(const DBBlockCache&) = delete;

  static const HClassInfo& ClassInfo();
  const HClassInfo& GetClassInfo() const override { return ClassInfo(); }
  bool Read(HArchiveReader& archive) override;

  // Gives the block's buffer; false when (table, number) is not mapped.
  bool GetBlock(const DBTable* table, int number, std::uint8_t*& block);
  // Hands a block back (the pair comes from the block number in its header);
  // false when not mapped.
  bool PutBlock(const DBTable* table, std::uint8_t* block);
  // Maps a new block to (table, number) and gives it: the smallest free slot
  // with its old bytes, else a new zeroed slot. False when the pair is mapped.
  bool NewBlock(const DBTable* table, int number, std::uint8_t*& block);
  // Unmaps the block (pair from its header); its slot becomes free. False
  // when not mapped.
  bool FreeBlock(const DBTable* table, const std::uint8_t* block);
  // Unmaps every block of the table; the slots become free, the buffers stay.
  bool RemoveTable(const DBTable* table);
  // Takes over every mapped block of the other cache, in its map order, into
  // free slots (smallest first) and then new ones. The other cache is left
  // without buffers. True.
  bool Merge(DBBlockCache& other);

  // A block without handing it out; null when not mapped.
  const std::uint8_t* FindBlock(const DBTable* table, int number) const;
  std::uint8_t* FindBlock(const DBTable* table, int number);
  // The slot of (table, number); -1 when not mapped.
  int GetSlot(const DBTable* table, int number) const;
  // The buffer of a slot; null outside the slots (or a slot given away).
  const std::uint8_t* GetSlotBuffer(int slot) const;

  const std::map<BlockKey, int>& GetBlockMap() const { return m_map; }
  const std::set<int>& GetFreeSlots() const { return m_free; }
  int GetSlotCount() const { return static_cast<int>(m_slots.size()); }
  Database* GetOwner() const { return m_owner; }
  void SetOwner(Database* owner) { m_owner = owner; }

 private:
  std::vector<std::unique_ptr<Block>> m_slots;
  std::map<BlockKey, int> m_map;
  std::set<int> m_handedOut;
  std::set<int> m_free;
  Database* m_owner = nullptr;
};

}  // namespace qmconvert
