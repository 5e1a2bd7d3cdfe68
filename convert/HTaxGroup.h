#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/HClassFactory.h"

class HTag;

namespace qmconvert {

class HTaxGroupPair;

// The matched gain/loss pairs of an old data set: pairs by symbol (owned,
// symbol order, equal symbols in the order they were added), the running
// pair counter and the quantity of each transaction already grouped.
//
// Archive form: 32-bit count n, then n times (string symbol, object reference
// to a pair, owned); then the 32-bit pair counter. A stored pair that held
// further open items brings the pairs split from it into the group
// (HTaxGroupPair::TakeSplitPairs), ahead of itself.
class HTaxGroup : public ISerializable {
 public:
  using PairMap = std::multimap<std::string, HTaxGroupPair*>;

  HTaxGroup() = default;
  ~HTaxGroup() override;
  // A deep copy: the pairs are copied.
  HTaxGroup(const HTaxGroup& other);
  HTaxGroup& operator=(const HTaxGroup&) = delete;

  static const HClassInfo& ClassInfo();
  const HClassInfo& GetClassInfo() const override { return ClassInfo(); }
  static ISerializable* Create(const ISerializable* prototype);
  bool Read(HArchiveReader& archive) override;

  // Takes the pair over: a pair without an id (-1) gets the counter plus
  // one; the pair is filed under its symbol; its close item's, and unless the
  // pair type is 2 its open item's, grouped quantity grows by the pair's
  // quantity.
  void AddPair(std::unique_ptr<HTaxGroupPair> pair);

  // The "grp_table" table tag of the stored pairs (new, owned by the
  // caller): one "element" per pair of pair type 0 with both items, neither
  // of them an expired option (old code 12 or 13), in symbol order, with
  // grp_id, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_qty, trans_id_open,
  // trans_id_close and grp_type "0".
  HTag* ToGrpTable() const;

  const PairMap& GetPairs() const { return m_Pairs; }
  int GetPairCounter() const { return m_PairCounter; }
  // The quantity of the transaction grouped so far (0 when none).
  double GetGroupedQuantity(const std::string& transId) const;

 private:
  void DeletePairs();

  PairMap m_Pairs;
  int m_PairCounter = 0;
  std::map<std::string, double> m_Grouped;
};

}  // namespace qmconvert
