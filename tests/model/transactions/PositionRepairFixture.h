#pragma once
// The maintenance fixture for the position-repair tools: the first client
// current, the selection state and the tools' singletons made fresh for each
// test, the clock pinned, and short helpers for trades, groups and a server
// trigger that makes chosen inserts fail.
#include <string>

#include "core/HDateTime.h"
#include "model/accounts/HSelectionManager.h"
#include "model/transactions/BaselineModel.h"
#include "model/transactions/InvalidTransFinder.h"
#include "tests/model/transactions/MaintenanceFixture.h"

namespace qmtest {

class PositionRepairTest : public MaintenanceTest {
 protected:
  void SetUp() override {
    MaintenanceTest::SetUp();
    if (HasFatalFailure()) return;
    DropSingletons();
    // A put of its own, and a cash symbol.
    ASSERT_TRUE(Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_exp_date, sym_cont_size, sym_desc) "
        "values ('TP', 'TP', 2, 'T1', '2011-06-20 12:00:00', 100000000, 'Tool put'), "
        "('TCASH', 'TCASH', 11, NULL, NULL, NULL, 'Tool cash')"));
    HSymbolCache::Destroy();
    HDateTime::PinNowUtc(MakePacked(2012, 3, 15, 11, 0, 0));
    UseClient();
  }

  void TearDown() override {
    DropSingletons();
    HDateTime::PinNowUtc(0);
    MaintenanceTest::TearDown();
  }

  static void DropSingletons() {
    HSelectionManager::Destroy();
    InvalidTransFinder::Destroy();
    BaselineModel::Destroy();
  }

  // A trade of account 4 (or another) of qty units at 10.00, no fees.
  static void Trade(int id, const std::string& symbol, int action, const std::string& when, double qty,
                    int account = 4) {
    ToolRow row;
    row.id = id;
    row.symbol = symbol;
    row.action = action;
    row.when = when;
    row.qty = qty;
    row.price = 10;
    row.total = qty * 10;
    row.account = account;
    Add(row);
  }

  // Makes every insert into the table fail for rows whose sym_name is the
  // symbol.
  static void FailInsertsOf(const std::string& table, const std::string& symbol) {
    ASSERT_TRUE(Exec("create trigger qm_test_fail_" + table + " before insert on " + table +
                     " for each row begin if new.sym_name = '" + symbol +
                     "' then signal sqlstate '45000' set message_text = 'refused by test'; end if; end"));
  }
  static void DropFailTrigger(const std::string& table) {
    ASSERT_TRUE(Exec("drop trigger if exists qm_test_fail_" + table));
  }

  // A mark-to-market link that closes the trade.
  static void AddMarkToMarket(int open, int close) {
    ASSERT_TRUE(
        Exec("insert into m2m_event_table (event_id, event_date, acct_id) values (1, '2010-12-31 23:59:59', 4)"));
    ASSERT_TRUE(Exec("insert into m2m_trans_table (event_id, open_trans_id, close_trans_id) values (1, " +
                     std::to_string(open) + ", " + std::to_string(close) + ")"));
  }
};

}  // namespace qmtest
