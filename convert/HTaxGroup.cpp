/*
 * Files owned pairs by symbol, sums grouped quantities per transaction and exports pairs as
 * grp_table rows. Read takes the split pairs out of an archived pair and passes them to AddPair,
 * which numbers them, files them and adds to the sums that GetGroupedQuantity returns. ToGrpTable
 * then turns the plain pairs into tags. DeletePairs drops pairs and sums together, as the sums
 * mean nothing without the pairs.
 */
#include "convert/HTaxGroup.h"

#include <cstdint>
#include <vector>

#include "convert/HTaxGroupPair.h"
#include "convert/HTranItem.h"
#include "core/HArchive.h"
#include "core/HTag.h"
#include "core/TextConv.h"

namespace qmconvert {

namespace {

// Numbers of the grp_table rows: up to six decimals, trailing zeros and a
// bare point removed, no grouping.
std::string NumberText(double value) { return FormatNumber(value, false, 6, true); }

}  // namespace

HTaxGroup::~HTaxGroup() { DeletePairs(); }

void HTaxGroup::DeletePairs() {
  for (auto& entry : m_Pairs) delete entry.second;
  m_Pairs.clear();
  m_Grouped.clear();
}

HTaxGroup::HTaxGroup(const HTaxGroup& other)
    : ISerializable(other), m_PairCounter(other.m_PairCounter), m_Grouped(other.m_Grouped) {
  // The pairs are cloned because both groups delete their own. Dereferencing is sound since Read
  // and AddPair file no null pair.
  for (const auto& entry : other.m_Pairs) m_Pairs.emplace(entry.first, new HTaxGroupPair(*entry.second));
}

const HClassInfo& HTaxGroup::ClassInfo() {
  static const HClassInfo info("HTaxGroup", 1, &ISerializable::ClassInfo);
  return info;
}

ISerializable* HTaxGroup::Create(const ISerializable* prototype) {
  if (prototype == nullptr) return new HTaxGroup();
  const auto* group = dynamic_cast<const HTaxGroup*>(prototype);
  return group != nullptr ? new HTaxGroup(*group) : nullptr;
}

bool HTaxGroup::Read(HArchiveReader& archive) {
  DeletePairs();
  // Each entry is a symbol text and an object reference, 4 bytes at least each.
  std::uint32_t count = 0;
  if (!archive.ReadCount(count, 8)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string symbol;
    HTaxGroupPair* pair = nullptr;
    if (!archive.ReadText(symbol) || !archive.ReadOwnedObject(pair)) return false;
    if (pair == nullptr) continue;
    // No archive read happens until the pair is filed, so it is never left
    // without its owner.
    for (auto& split : pair->TakeSplitPairs()) AddPair(std::move(split));
    // The key here is the symbol text from the archive, while AddPair files a pair under its own
    // m_Symbol.
    m_Pairs.emplace(symbol, pair);
  }
  std::int32_t counter = 0;
  if (!archive.Read4ByteA(counter)) return false;
  // The archived counter replaces the current one: after reading 12, the next unnumbered pair
  // given to AddPair becomes 13.
  m_PairCounter = counter;
  return true;
}

void HTaxGroup::AddPair(std::unique_ptr<HTaxGroupPair> owned) {
  if (!owned) return;
  HTaxGroupPair* pair = owned.release();
  // An id of -1 means not numbered yet. A pair that brings its own id keeps it and leaves the
  // counter alone.
  if (pair->m_PairId == -1) pair->m_PairId = ++m_PairCounter;
  m_Pairs.emplace(pair->m_Symbol, pair);
  if (const HTranItem* close = pair->GetClose()) m_Grouped[close->m_TransId] += pair->m_Quantity;
  const HTranItem* open = pair->GetOpen();
  // A pair of type 2 counts for its closing transaction only. With quantity 50, closing A and
  // opening B, type 0 adds 50 to both A and B, type 2 adds 50 to A alone.
  if (open && pair->m_PairType != 2) m_Grouped[open->m_TransId] += pair->m_Quantity;
}

double HTaxGroup::GetGroupedQuantity(const std::string& transId) const {
  auto it = m_Grouped.find(transId);
  return it != m_Grouped.end() ? it->second : 0.0;
}

HTag* HTaxGroup::ToGrpTable() const {
  auto* table = new HTag("table");
  table->SetAttribute("name", "grp_table");
  table->SetAttribute("schema", "grp_schema");
  for (const auto& entry : m_Pairs) {
    const HTaxGroupPair* pair = entry.second;
    const HTranItem* open = pair->GetOpen();
    const HTranItem* close = pair->GetClose();
    // A row names both transactions, so a pair lacking either side is left out. The type test is
    // also why grp_type below can be a fixed "0".
    if (pair->m_PairType != 0 || open == nullptr || close == nullptr) continue;
    if (open->IsExpiry() || close->IsExpiry()) continue;
    auto* element = new HTag("element");
    element->SetAttribute("grp_id", pair->m_PairId);
    element->SetAttribute("grp_st_gl", NumberText(pair->m_Gains.m_dShort));
    element->SetAttribute("grp_lt_gl", NumberText(pair->m_Gains.m_dLong));
    element->SetAttribute("grp_vlt_gl", NumberText(pair->m_Gains.m_dVeryLong));
    element->SetAttribute("grp_qty", NumberText(pair->m_Quantity));
    element->SetAttribute("trans_id_open", open->m_TransId);
    element->SetAttribute("trans_id_close", close->m_TransId);
    element->SetAttribute("grp_type", "0");
    table->AddChild(element);
  }
  return table;
}

}  // namespace qmconvert
