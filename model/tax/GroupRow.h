#pragma once
#include "core/HFieldRecord.h"

// One grp_table row as text: ten fields, each empty when made.
class GroupRow : public HFieldRecord {
 public:
  enum Field {
    kGrpId = 0,
    kGrpType = 1,
    kGrpQty = 2,
    kStGain = 3,
    kLtGain = 4,
    kVltGain = 5,
    kTransIdOpen = 6,
    kTransIdClose = 7,
    kOpenQty = 8,
    kLocked = 9,
  };
  GroupRow();
  ~GroupRow() override = default;
  GroupRow(const GroupRow&) = default;
  GroupRow& operator=(const GroupRow&) = default;
};
