/*
 * Restores one transaction side from an old archive and supplies the factory for new and copied
 * items.
 */
#include "convert/HTranItem.h"

#include <cstdint>

#include "core/HArchive.h"

namespace qmconvert {

const HClassInfo& HTranItem::ClassInfo() {
  static const HClassInfo info("HTranItem", 1, &ISerializable::ClassInfo);
  return info;
}

ISerializable* HTranItem::Create(const ISerializable* prototype) {
  if (prototype == nullptr) return new HTranItem();
  const auto* item = dynamic_cast<const HTranItem*>(prototype);
  return item != nullptr ? item->Clone() : nullptr;
}

bool HTranItem::Read(HArchiveReader& archive) {
  std::int64_t date = 0;
  std::int32_t type = 0;
  std::int32_t held = 0;
  // The reads follow the archive's order and stop at the first failure, since each value's
  // position depends on those before it. A failed read leaves the item partly filled, with date,
  // type and held flag still at their former values.
  if (!archive.ReadText(m_TransId) || !archive.Read8ByteB(date) || !archive.Read4ByteA(type) ||
      !archive.Read8ByteA(m_UnitPrice) || !archive.Read8ByteA(m_Total) || !archive.ReadText(m_AcctId) ||
      !archive.Read4ByteA(held) || !archive.Read8ByteA(m_Quantity) || !archive.Read8ByteA(m_UsedQuantity) ||
      !archive.Read8ByteA(m_Commission) || !archive.Read8ByteA(m_Unused))
    return false;
  m_TradeDate = date;
  m_OldType = type;
  m_Held = held;
  m_WashedQuantity = 0.0;
  return true;
}

}  // namespace qmconvert
