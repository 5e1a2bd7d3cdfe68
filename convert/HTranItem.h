#pragma once
#include <string>

#include "core/HClassFactory.h"
#include "core/HDateTime.h"

namespace qmconvert {

// One transaction of the previous version as a side of a matched pair.
//
// Archive form, in order: string transaction id (the old trans_table's
// trans_id); 8-byte packed trade date; 32-bit old transaction type code;
// double unit price; double total amount; string account id; 32-bit held
// flag; double quantity; double quantity used in the pair; double
// commission; one more double that is read and not used.
class HTranItem : public ISerializable {
 public:
  HTranItem() = default;
  HTranItem(const HTranItem&) = default;
  HTranItem& operator=(const HTranItem&) = default;

  static const HClassInfo& ClassInfo();
  const HClassInfo& GetClassInfo() const override { return ClassInfo(); }
  // The registry's factory: a new item, or a copy of the given one.
  static ISerializable* Create(const ISerializable* prototype);
  bool Read(HArchiveReader& archive) override;

  // An independent copy.
  HTranItem* Clone() const { return new HTranItem(*this); }

  // True for the old codes of a buy that closes a short position (3, 5, 9).
  bool IsClosingBuy() const { return m_OldType == 3 || m_OldType == 5 || m_OldType == 9; }
  // True for the old codes of an expired option (12, 13).
  bool IsExpiry() const { return m_OldType == 12 || m_OldType == 13; }

  std::string m_TransId;
  PackedTime m_TradeDate = 0;
  int m_OldType = 0;
  double m_UnitPrice = 0.0;
  double m_Total = 0.0;
  std::string m_AcctId;
  int m_Held = 0;
  double m_Quantity = 0.0;
  double m_UsedQuantity = 0.0;
  double m_Commission = 0.0;
  double m_Unused = 0.0;
  // Not archived: 0 after reading.
  double m_WashedQuantity = 0.0;
};

}  // namespace qmconvert
