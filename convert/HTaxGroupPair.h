#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/HClassFactory.h"
#include "core/HTermGroups.h"

namespace qmconvert {

class HTranItem;

// One matched gain/loss pair of the previous version: a closing and an
// opening transaction (either may be absent), the quantity they match, the
// commission and the gain split by holding term.
//
// Archive form, in order: string symbol; double short-term, long-term and
// very-long-term gain; double quantity; object reference to the close item;
// 32-bit count n, then n object references to open items; 32-bit pair id;
// one double read and not used; bool included; double commission. Every item
// belongs to the pair.
//
// An old pair could hold several open items. The first one is the pair's open
// item. The others are kept as further open items: the group that owns the
// pair turns each one whose used quantity is not negative into a pair of its
// own (TakeSplitPairs); the ones it does not take stay with this pair until
// it is deleted.
class HTaxGroupPair : public ISerializable {
 public:
  // A pair built in memory: gains and commission 0, id -1, pair type 1,
  // included, no items.
  HTaxGroupPair() = default;
  // The same with a symbol, a quantity and a close item (owned).
  HTaxGroupPair(const std::string& symbol, double quantity, HTranItem* close);
  ~HTaxGroupPair() override;
  // A deep copy: the items are copied too.
  HTaxGroupPair(const HTaxGroupPair& other);
  HTaxGroupPair& operator=(const HTaxGroupPair&) = delete;

  static const HClassInfo& ClassInfo();
  const HClassInfo& GetClassInfo() const override { return ClassInfo(); }
  static ISerializable* Create(const ISerializable* prototype);
  bool Read(HArchiveReader& archive) override;

  // Recomputes the commission and the gains from the items (see the .cpp).
  void Recompute();

  // Builds the pairs the further open items stand for, each of this pair's
  // symbol with a copy of the close item, and hands them over (with their
  // open items) in the order of the items. Only a pair with a close item
  // splits; items whose used quantity is negative, and all further items of a
  // pair without a close item, stay with this pair.
  std::vector<std::unique_ptr<HTaxGroupPair>> TakeSplitPairs();

  HTranItem* GetClose() const { return m_Close; }
  HTranItem* GetOpen() const { return m_Open; }
  // Replaces the open item (owned; the previous one is deleted).
  void SetOpen(HTranItem* open);
  // The further open items still held (owned by the pair).
  const std::vector<HTranItem*>& GetFurtherOpen() const { return m_FurtherOpen; }

  std::string m_Symbol;
  double m_Quantity = 0.0;
  double m_Commission = 0.0;
  int m_PairId = -1;
  bool m_Included = true;
  int m_PairType = 1;
  double m_Unused = 0.0;
  HTermGroups m_Gains;

 private:
  HTranItem* m_Close = nullptr;
  HTranItem* m_Open = nullptr;
  std::vector<HTranItem*> m_FurtherOpen;
};

}  // namespace qmconvert
