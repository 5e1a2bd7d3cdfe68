#pragma once
// The database of the group store and locker tests: the transaction store's
// test data (two clients; client 1 current) plus trades written through the
// store, and the program-wide group manager, locker and symbol cache made
// fresh for each test.
#include <gtest/gtest.h>

#include <string>

#include "core/TextConv.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "tests/model/transactions/TransStoreFixture.h"

namespace qmtest {

class GroupStoreTest : public TransStoreTest {
 protected:
  void SetUp() override {
    TransStoreTest::SetUp();
    UseClient();
    HSymbolCache::Destroy();
    HGroupLocker::DestroyInstance();
  }

  void TearDown() override {
    HGroupLocker::DestroyInstance();
    HSymbolCache::Destroy();
    TransStoreTest::TearDown();
  }

  // Writes a trade of the account through the store (date in local time);
  // its new id, or "" when the store refused it.
  static std::string Trade(const std::string& symbol, int action, double quantity, double price,
                           const std::string& localDate, double commission = 0.0, int account = 1) {
    TransRecord rec;
    rec.Set(TransColumnAction, std::to_string(action));
    rec.Set(TransColumnPos, std::to_string(TransPosOfAction(action)));
    rec.Set(TransColumnType, std::to_string(TransTypeOfAction(action)));
    rec.Set(TransColumnQty, FormatNumber(quantity, false, 6, true));
    rec.Set(TransColumnUnitPrice, FormatNumber(price, false, 6, true));
    rec.Set(TransColumnCommission, FormatNumber(commission, false, 6, true));
    rec.Set(TransColumnDtTrade, localDate);
    // The total as the program books it: the amount of the trade's fields.
    rec.Set(TransColumnTotal, FormatNumber(CalcTransAmount(action, quantity, price, commission, 0.0,
                                                           Multiplier(symbol)),
                                           false, 6, true));
    rec.Set(TransColumnAcctId, std::to_string(account));
    rec.Set(TransColumnSymName, symbol);
    HTransDAO store;
    return store.Insert(rec) ? rec.Get(TransColumnId) : std::string();
  }

  // The symbol's value multiplier as the symbol cache gives it, read from the
  // stored symbol: an option's contract size, a future's lot size times its
  // multiplier, otherwise (or when not above 0) 1.
  static double Multiplier(const std::string& symbol) {
    const double m = StrToDouble(ScalarOf(
        "select case when sym_type between 1 and 4 then (case when IFNULL(sym_cont_size, 0) > 0 then "
        "sym_cont_size / 1000000 else 1 end) when sym_type between 8 and 10 then (case when IFNULL(sym_lot_size, "
        "0) > 0 then sym_lot_size / 1000000 else 1 end) * (case when IFNULL(sym_multiplier, 0) > 0 then "
        "sym_multiplier / 1000000 else 1 end) else 1 end from sym_table where sym_name = '" +
        symbol + "'"));
    return m > 0.0 ? m : 1.0;
  }

  // A stored value of one group as the server shows it, or "<none>".
  static std::string GroupValue(std::int64_t grpId, const std::string& column) {
    return ScalarOf("select IFNULL(" + column + ", 'NULL') from grp_table where grp_id = " + std::to_string(grpId));
  }
};

}  // namespace qmtest
