#pragma once
#include "core/HFieldRecord.h"

// One row of position_table: 18 text fields with the ids 0 to 17, field i
// holding the table's i-th column (pos_id, pos_date, sym_name, acct_id,
// pos_type, pos_ocm, pos_entry_price, pos_entry_loss, pos_curr_stop,
// pos_price_goal, pos_size, trans_id, pos_points, pos_margin,
// pos_risk_change, pos_goal_change, pos_init_stop, pos_note). All fields are
// empty when the row is made.
class HPerfRow : public HFieldRecord {
 public:
  enum {
    kPosId = 0,
    kPosDate = 1,
    kSymName = 2,
    kAcctId = 3,
    kPosType = 4,
    kPosOcm = 5,
    kPosEntryPrice = 6,
    kPosEntryLoss = 7,
    kPosCurrStop = 8,
    kPosPriceGoal = 9,
    kPosSize = 10,
    kTransId = 11,
    kPosPoints = 12,
    kPosMargin = 13,
    kPosRiskChange = 14,
    kPosGoalChange = 15,
    kPosInitStop = 16,
    kPosNote = 17,
    kFieldCount = 18,
  };

  HPerfRow() {
    for (int id = 0; id < kFieldCount; ++id) AddField(id);
  }
};
