#pragma once
#include <cstdint>
#include <map>
#include <optional>

#include "core/HClassFactory.h"

namespace qmconvert {

// A table's block index: the first key of every block but block 0, both ways.
//
// Archive form: 32-bit count, then per entry 8-byte key and 32-bit block
// number (first-key map); 32-bit count, then per entry 32-bit block number and
// 8-byte key (block map). An entry read again replaces the earlier value.
class DBMainIndex : public ISerializable {
 public:
  static const HClassInfo& ClassInfo();
  const HClassInfo& GetClassInfo() const override { return ClassInfo(); }
  bool Read(HArchiveReader& archive) override;

  // Enters the pair in both maps; an entry already there for the key (first-
  // key map) or the block number (block map) stays as it is.
  void Insert(std::int64_t firstKey, int blockNumber);
  // The block whose first key is the greatest not above the key; none when the
  // key is below every first key or the index is empty.
  std::optional<int> FindBlock(std::int64_t key) const;
  void Clear();

  const std::map<std::int64_t, int>& GetFirstKeys() const { return m_firstKeys; }
  const std::map<int, std::int64_t>& GetBlocks() const { return m_blocks; }

 private:
  std::map<std::int64_t, int> m_firstKeys;
  std::map<int, std::int64_t> m_blocks;
};

}  // namespace qmconvert
