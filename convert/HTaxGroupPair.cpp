#include "convert/HTaxGroupPair.h"

#include <cstdint>

#include "convert/HTranItem.h"
#include "core/HArchive.h"

namespace qmconvert {

HTaxGroupPair::HTaxGroupPair(const std::string& symbol, double quantity, HTranItem* close)
    : m_Symbol(symbol), m_Quantity(quantity), m_Close(close) {}

HTaxGroupPair::~HTaxGroupPair() {
  delete m_Close;
  delete m_Open;
  for (HTranItem* item : m_FurtherOpen) delete item;
}

HTaxGroupPair::HTaxGroupPair(const HTaxGroupPair& other)
    : ISerializable(other),
      m_Symbol(other.m_Symbol),
      m_Quantity(other.m_Quantity),
      m_Commission(other.m_Commission),
      m_PairId(other.m_PairId),
      m_Included(other.m_Included),
      m_PairType(other.m_PairType),
      m_Unused(other.m_Unused),
      m_Gains(other.m_Gains) {
  m_Close = other.m_Close != nullptr ? other.m_Close->Clone() : nullptr;
  m_Open = other.m_Open != nullptr ? other.m_Open->Clone() : nullptr;
  m_FurtherOpen.reserve(other.m_FurtherOpen.size());
  for (const HTranItem* item : other.m_FurtherOpen) m_FurtherOpen.push_back(item->Clone());
}

const HClassInfo& HTaxGroupPair::ClassInfo() {
  static const HClassInfo info("HTaxGroupPair", 1, &ISerializable::ClassInfo);
  return info;
}

ISerializable* HTaxGroupPair::Create(const ISerializable* prototype) {
  if (prototype == nullptr) return new HTaxGroupPair();
  const auto* pair = dynamic_cast<const HTaxGroupPair*>(prototype);
  return pair != nullptr ? new HTaxGroupPair(*pair) : nullptr;
}

void HTaxGroupPair::SetOpen(HTranItem* open) {
  if (open == m_Open) return;
  delete m_Open;
  m_Open = open;
}

bool HTaxGroupPair::Read(HArchiveReader& archive) {
  if (!archive.ReadText(m_Symbol) || !archive.Read8ByteA(m_Gains.m_dShort) ||
      !archive.Read8ByteA(m_Gains.m_dLong) || !archive.Read8ByteA(m_Gains.m_dVeryLong) ||
      !archive.Read8ByteA(m_Quantity))
    return false;
  HTranItem* close = nullptr;
  if (!archive.ReadOwnedObject(close)) return false;
  delete m_Close;
  m_Close = close;

  // Each open item belongs to the pair as soon as it is read. Items are
  // object references of at least 4 bytes each.
  std::uint32_t count = 0;
  if (!archive.ReadCount(count, 4)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    HTranItem* item = nullptr;
    if (!archive.ReadOwnedObject(item)) return false;
    if (item == nullptr) continue;  // an empty reference stands for no item
    if (m_Open == nullptr) {
      m_Open = item;
    } else {
      m_FurtherOpen.push_back(item);
    }
  }

  std::int32_t id = 0;
  if (!archive.Read4ByteA(id) || !archive.Read8ByteA(m_Unused) || !archive.ReadBool(m_Included) ||
      !archive.Read8ByteA(m_Commission))
    return false;
  m_PairId = id;
  m_PairType = 0;
  return true;
}

std::vector<std::unique_ptr<HTaxGroupPair>> HTaxGroupPair::TakeSplitPairs() {
  std::vector<std::unique_ptr<HTaxGroupPair>> pairs;
  if (m_Close == nullptr) return pairs;
  std::vector<HTranItem*> kept;
  for (HTranItem* item : m_FurtherOpen) {
    if (item->m_UsedQuantity < 0) {
      kept.push_back(item);
      continue;
    }
    HTranItem* close = m_Close->Clone();
    auto pair = std::make_unique<HTaxGroupPair>(m_Symbol, item->m_UsedQuantity, close);
    pair->m_Open = item;
    pair->Recompute();
    // The copy of the close item stands for this pair's share of the close.
    close->m_UsedQuantity = pair->m_Quantity;
    close->m_Total = pair->m_Quantity * close->m_UnitPrice;
    if (close->IsClosingBuy()) {
      close->m_Total += close->m_Commission;
    } else {
      close->m_Total -= close->m_Commission;
    }
    pair->Recompute();
    pairs.push_back(std::move(pair));
  }
  m_FurtherOpen = std::move(kept);
  return pairs;
}

// Recomputes the pair from its items:
//   1. gains and commission 0; nothing more without an open item;
//   2. commission := the open item's; nothing more without a close item;
//   3. both items' washed quantity 0; the close item is the buy side when it
//      closes a short position (old codes 3, 5, 9), else the sell side;
//   4. amount: for an expired option (close code 12 or 13) the sell side's
//      commission becomes 0 and the amount is minus the buy side's cost;
//      otherwise (sell price - buy price) x quantity;
//   5. commission := both sides' commissions;
//   6. amount - commission goes to the gains under the holding term of the
//      open and close dates. (The whole pair counts: no quantity is washed
//      here, so the share (quantity - washed) / quantity is 1; a pair of
//      quantity 0 adds its amount without a division by zero.)
void HTaxGroupPair::Recompute() {
  m_Gains.Reset();
  m_Commission = 0.0;
  if (m_Open == nullptr) return;
  m_Commission = m_Open->m_Commission;
  if (m_Close == nullptr) return;
  m_Open->m_WashedQuantity = 0.0;
  m_Close->m_WashedQuantity = 0.0;
  HTranItem* buy = m_Open;
  HTranItem* sell = m_Close;
  if (m_Close->IsClosingBuy()) {
    buy = m_Close;
    sell = m_Open;
  }
  double amount = 0.0;
  if (m_Close->IsExpiry()) {
    sell->m_Commission = 0.0;
    amount = -(buy->m_UnitPrice * m_Quantity);
  } else {
    amount = (sell->m_UnitPrice - buy->m_UnitPrice) * m_Quantity;
  }
  m_Commission = sell->m_Commission + buy->m_Commission;
  m_Gains.Add(HDateTime(m_Open->m_TradeDate), HDateTime(m_Close->m_TradeDate), amount - m_Commission);
}

}  // namespace qmconvert
