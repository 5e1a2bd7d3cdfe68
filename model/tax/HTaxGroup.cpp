#include "model/tax/HTaxGroup.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HArchive.h"
#include "core/TextConv.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"

namespace {

// A quantity that sums to less than this is what is left of adding and
// taking back the same amounts: the entry goes.
constexpr double kQuantityResidue = 1e-9;

void TakeBack(std::unordered_map<std::string, double>& quantities, const std::string& transId, double amount) {
  auto it = quantities.find(transId);
  if (it == quantities.end()) return;
  it->second -= amount;
  if (std::fabs(it->second) < kQuantityResidue) quantities.erase(it);
}

// Removes one entry of the key whose value is the given one.
template <typename Value>
void EraseEntry(std::multimap<std::string, Value>& index, const std::string& key, const Value& value) {
  auto range = index.equal_range(key);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == value) {
      index.erase(it);
      return;
    }
  }
}

bool ReadId(const std::string& text, std::int64_t& id) {
  if (!IsSqlInteger(text)) return false;
  id = StrToInt64(Trim(text));
  return true;
}

}  // namespace

HTaxGroup::HTaxGroup(const HTaxGroup& other) : ISerializable(other), m_nLastId(other.m_nLastId) {
  for (const auto& entry : other.m_bySymbol) {
    HTaxGroupPair* copy = entry.second->Clone();
    m_bySymbol.emplace(copy->m_Equity, copy);
  }
  Reindex();
}

HTaxGroup::~HTaxGroup() {
  for (auto& entry : m_bySymbol) delete entry.second;
}

const HClassInfo& HTaxGroup::ClassInfo() {
  static const HClassInfo info("HTaxGroup", 1, &ISerializable::ClassInfo);
  return info;
}

const HClassInfo& HTaxGroup::GetClassInfo() const { return ClassInfo(); }

ISerializable* HTaxGroup::Create(const ISerializable* prototype) {
  if (!prototype) return new HTaxGroup();
  const auto* group = dynamic_cast<const HTaxGroup*>(prototype);
  return group ? new HTaxGroup(*group) : nullptr;
}

bool HTaxGroup::RegisterClass() {
  ClassInfo();
  HClassFactory::Register("HTaxGroup", &HTaxGroup::Create);
  return HClassFactory::IsRegistered(HClassIdOfName("HTaxGroup"));
}

bool HTaxGroup::Write(HArchiveWriter& archive) const {
  if (m_nLastId < std::numeric_limits<std::int32_t>::min() || m_nLastId > std::numeric_limits<std::int32_t>::max())
    return false;
  return archive.Write4ByteA(static_cast<std::int32_t>(m_nLastId));
}

bool HTaxGroup::Read(HArchiveReader& archive) {
  std::int32_t lastId = 0;
  if (!archive.Read4ByteA(lastId)) return false;
  m_nLastId = lastId;
  return true;
}

// ---------------------------------------------------------------------------
// Indexes

void HTaxGroup::IndexPair(HTaxGroupPair* pair, bool withOpenOnly) {
  Counted counted;
  const bool openOnly = pair->m_GroupType == GroupTypeOpenOnly;
  const bool locked = pair->m_Locked == GroupLockStatusLocked;

  if (const HTranItem* close = pair->m_Close) {
    counted.hasClose = true;
    counted.closeId = close->m_Id;
    counted.groupedClose = close->m_QuantityUsed;
    m_groupedQty[close->m_Id] += close->m_QuantityUsed;
    if (locked) {
      counted.lockedClose = close->m_QuantityUsed;
      m_lockedQty[close->m_Id] += close->m_QuantityUsed;
    }
    m_byTransaction.emplace(close->m_Id, pair);
  }
  if (const HTranItem* open = pair->m_Open) {
    counted.hasOpen = true;
    counted.openId = open->m_Id;
    if (!openOnly || withOpenOnly) {
      counted.groupedOpen = open->m_QuantityUsed;
      m_groupedQty[open->m_Id] += open->m_QuantityUsed;
    }
    if (locked && !openOnly) {
      counted.lockedOpen = open->m_QuantityUsed;
      m_lockedQty[open->m_Id] += open->m_QuantityUsed;
    }
    m_byTransaction.emplace(open->m_Id, pair);
  }
  m_counted[pair] = counted;
}

void HTaxGroup::UnindexPair(HTaxGroupPair* pair) {
  auto it = m_counted.find(pair);
  if (it == m_counted.end()) return;
  const Counted& counted = it->second;
  if (counted.hasClose) {
    EraseEntry(m_byTransaction, counted.closeId, pair);
    TakeBack(m_groupedQty, counted.closeId, counted.groupedClose);
    TakeBack(m_lockedQty, counted.closeId, counted.lockedClose);
  }
  if (counted.hasOpen) {
    EraseEntry(m_byTransaction, counted.openId, pair);
    TakeBack(m_groupedQty, counted.openId, counted.groupedOpen);
    TakeBack(m_lockedQty, counted.openId, counted.lockedOpen);
  }
  m_counted.erase(it);
}

void HTaxGroup::ClearIndexes() {
  m_groupedQty.clear();
  m_lockedQty.clear();
  m_byTransaction.clear();
  m_counted.clear();
}

// ---------------------------------------------------------------------------
// Pairs

void HTaxGroup::Add(HTaxGroupPair* pair) {
  if (!pair) return;
  if (pair->m_Id == -1) pair->m_Id = ++m_nLastId;
  m_bySymbol.emplace(pair->m_Equity, pair);
  IndexPair(pair, false);
}

void HTaxGroup::Erase(iterator position) {
  if (position == m_bySymbol.end()) return;
  HTaxGroupPair* pair = position->second;
  UnindexPair(pair);
  m_bySymbol.erase(position);
  delete pair;
}

void HTaxGroup::RemoveSymbol(const std::string& symbol) {
  auto range = m_bySymbol.equal_range(symbol);
  std::vector<HTaxGroupPair*> removed;
  for (auto it = range.first; it != range.second; ++it) removed.push_back(it->second);
  m_bySymbol.erase(range.first, range.second);
  for (HTaxGroupPair* pair : removed) {
    UnindexPair(pair);
    delete pair;
  }
}

void HTaxGroup::Clear() {
  for (auto& entry : m_bySymbol) delete entry.second;
  m_bySymbol.clear();
  ClearIndexes();
}

void HTaxGroup::Reindex() {
  ClearIndexes();
  for (auto& entry : m_bySymbol) IndexPair(entry.second, true);
}

HTaxGroup::iterator HTaxGroup::FindBySymbolAndId(const std::string& symbol, std::int64_t id) {
  auto range = m_bySymbol.equal_range(symbol);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second->m_Id == id) return it;
  return m_bySymbol.end();
}

HTaxGroupPair* HTaxGroup::FindByTransaction(const std::string& transId) const {
  auto it = m_byTransaction.find(transId);
  return it == m_byTransaction.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------
// Quantities

double HTaxGroup::GetGroupedQuantity(const std::string& transId) const {
  auto it = m_groupedQty.find(transId);
  return it == m_groupedQty.end() ? 0.0 : it->second;
}

double HTaxGroup::GetLockedQuantity(const std::string& transId) const {
  auto it = m_lockedQty.find(transId);
  return it == m_lockedQty.end() ? 0.0 : it->second;
}

double HTaxGroup::GetQuantityClosedAfter(const std::string& transId, const HDateTime& date) const {
  double quantity = 0.0;
  auto range = m_byTransaction.equal_range(transId);
  for (auto it = range.first; it != range.second; ++it) {
    const HTaxGroupPair* pair = it->second;
    if (pair->m_GroupType == GroupTypeOpenOnly || !pair->m_Open) continue;
    if (pair->m_Open->m_TradeDate > date.GetValue()) continue;
    const HTranItem* sell = pair->GetSellItem();
    if (!sell || sell->m_TradeDate <= date.GetValue()) continue;
    quantity += pair->m_Quantity;
  }
  return quantity;
}

bool HTaxGroup::LockPair(const std::string& symbol, const std::string& idText) {
  std::int64_t id = 0;
  if (!ReadId(idText, id)) return false;
  auto position = FindBySymbolAndId(symbol, id);
  if (position == m_bySymbol.end()) return false;
  HTaxGroupPair* pair = position->second;
  if (pair->m_Locked == GroupLockStatusLocked) return true;
  pair->m_Locked = GroupLockStatusLocked;
  Counted& counted = m_counted[pair];
  if (counted.hasClose) {
    counted.lockedClose += pair->m_Quantity;
    m_lockedQty[counted.closeId] += pair->m_Quantity;
  }
  if (counted.hasOpen) {
    counted.lockedOpen += pair->m_Quantity;
    m_lockedQty[counted.openId] += pair->m_Quantity;
  }
  pair->m_LockedId = pair->m_Id;
  return true;
}

bool HTaxGroup::UnlockPair(const std::string& symbol, const std::string& idText) {
  std::int64_t id = 0;
  if (!ReadId(idText, id)) return false;
  auto position = FindBySymbolAndId(symbol, id);
  if (position == m_bySymbol.end()) return false;
  HTaxGroupPair* pair = position->second;
  if (pair->m_Locked != GroupLockStatusLocked) return true;
  pair->m_Locked = GroupLockStatusNotLocked;
  Counted& counted = m_counted[pair];
  if (counted.hasClose) TakeBack(m_lockedQty, counted.closeId, counted.lockedClose);
  if (counted.hasOpen) TakeBack(m_lockedQty, counted.openId, counted.lockedOpen);
  counted.lockedClose = counted.lockedOpen = 0.0;
  pair->m_LockedId = -1;
  return true;
}
