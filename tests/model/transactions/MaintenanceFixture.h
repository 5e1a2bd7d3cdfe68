#pragma once
// The store fixture with an account of its own for the maintenance tools
// (account 4 "Tools" of the first client), symbols of their own, trades
// written with every amount column under the test's control, and the time
// zone pinned to UTC so that stored and local times read alike.
#include <cmath>
#include <string>

#include "model/accounts/HSymbolCache.h"
#include "platform/TimeZone.h"
#include "tests/model/transactions/TransStoreFixture.h"

namespace qmtest {

// One trade as the test writes it; dates are local (= UTC here) times.
struct ToolRow {
  int id = 0;
  std::string symbol = "T1";
  int action = TransActionBuy;
  std::string when = "2010-03-01 10:00:00";
  double qty = 10;
  double price = 100;
  double total = 1000;
  double commission = 0;
  double secFee = 0;
  double miscFee = 0;
  double fedTax = 0;
  double fx = 1;
  double baseAdj = 0;
  double exAssAdj = 0;
  int account = 4;
  std::string note = "";
  std::string noteId = "";
  int dup = 0;
  int ref = 0;
};

class MaintenanceTest : public TransStoreTest {
 protected:
  void SetUp() override {
    TransStoreTest::SetUp();
    if (HasFatalFailure()) return;
    platform::SetStandardBiasOverride(0);
    ASSERT_TRUE(InsertAccount(4, "Tools"));
    // T1 to T6 stocks, TC a call with a contract size of 100.
    ASSERT_TRUE(Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_exp_date, sym_cont_size, sym_desc) "
        "values ('T1', 'T1', 0, NULL, NULL, NULL, 'Tool one'), ('T2', 'T2', 0, NULL, NULL, NULL, 'Tool two'), "
        "('T3', 'T3', 0, NULL, NULL, NULL, 'Tool, three'), ('T4', 'T4', 0, NULL, NULL, NULL, 'Tool four'), "
        "('T5', 'T5', 0, NULL, NULL, NULL, 'Tool five'), ('T6', 'T6', 0, NULL, NULL, NULL, 'Tool six'), "
        "('TC', 'TC', 1, 'T1', '2011-06-20 12:00:00', 100000000, 'Tool call')"));
    HSymbolCache::Destroy();
  }

  void TearDown() override {
    platform::ClearStandardBiasOverride();
    HSymbolCache::Destroy();
    TransStoreTest::TearDown();
  }

  static std::string Scaled(double value) { return std::to_string(std::llround(value * 1000000.0)); }

  static void Add(const ToolRow& r) {
    const int pos = std::max(0, TransPosOfAction(r.action));
    const int type = std::max(0, TransTypeOfAction(r.action));
    auto text = [](const std::string& value) { return value.empty() ? std::string("NULL") : "'" + value + "'"; };
    ASSERT_TRUE(Exec(
        "insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
        "trans_commission, trans_sec_fee, trans_misc_fee, trans_fed_tax, trans_dttrade, trans_total, acct_id, "
        "sym_name, trans_dup, trans_ref_id, trans_baseadj, trans_exassadj, trans_fx, trans_note_user, "
        "trans_note_id) values (" +
        std::to_string(r.id) + ", " + std::to_string(r.action) + ", " + std::to_string(pos) + ", " +
        std::to_string(type) + ", " + Scaled(r.qty) + ", " + Scaled(r.price) + ", " + Scaled(r.commission) + ", " +
        Scaled(r.secFee) + ", " + Scaled(r.miscFee) + ", " + Scaled(r.fedTax) + ", '" + r.when + "', " +
        Scaled(r.total) + ", " + std::to_string(r.account) + ", '" + r.symbol + "', " + std::to_string(r.dup) +
        ", " + (r.ref ? std::to_string(r.ref) : std::string("NULL")) + ", " + Scaled(r.baseAdj) + ", " +
        Scaled(r.exAssAdj) + ", " + Scaled(r.fx) + ", " + text(r.note) + ", " + text(r.noteId) + ")"))
        << "trade " << r.id;
  }

  // A stored group of the trades (close 0: none) of a GroupType, locked or not.
  static void AddGroup(int open, int close, int groupType, bool locked) {
    ASSERT_TRUE(Exec("insert into grp_table (grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, trans_id_open, "
                     "trans_id_close, grp_locked) values (10000000, 0, 0, 0, " +
                     std::to_string(groupType) + ", " + std::to_string(open) + ", " +
                     (close ? std::to_string(close) : std::string("NULL")) + ", " + (locked ? "1" : "0") + ")"));
  }

  // One column of one stored trade as the server gives it; "<none>" when the
  // trade is gone.
  static std::string Stored(int id, const std::string& column) {
    return ScalarOf("select " + column + " from trans_table where trans_id = " + std::to_string(id));
  }
  static bool Exists(int id) { return Stored(id, "trans_id") != "<none>"; }
};

}  // namespace qmtest
