#pragma once
#include "core/HFieldRecord.h"

// One row of port_table, the open quantity of one account, symbol and
// direction: six text fields with the ids 0 to 5, empty when the record is
// made.
class HPerfListRecord : public HFieldRecord {
 public:
  enum {
    kAcctId = 0,       // account id, decimal text
    kSymName = 1,      // symbol
    kPortType = 2,     // 1 long, 2 short (TransType)
    kOpenQty = 3,      // open quantity, up to 6 decimals
    kLastQty = 4,      // last quantity
    kValue = 5,        // value
    kFieldCount = 6,
  };

  HPerfListRecord() {
    for (int id = 0; id < kFieldCount; ++id) AddField(id);
  }
  ~HPerfListRecord() override = default;
};
