#pragma once
// The database the event-store tests share: the first client with two
// accounts (1 "Main", 2 "Second"), a second client with account 3, a stock
// with a call and a put on it, another stock, an index call and a cash
// symbol; the time zone pinned to UTC so stored and local times read alike,
// the seeded client current and no group manager until a test loads one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/transactions/TransActionRules.h"
#include "platform/TimeZone.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace eventtest {

using qmtest::Exec;
using qmtest::ScalarOf;

// One trade as a test writes it; the date is local (= UTC here).
struct Trade {
  int id = 0;
  std::string symbol = "XYZ";
  int action = TransActionBuy;
  std::string when = "2010-01-05 10:00:00";
  double qty = 100;
  double price = 10;
  double total = 1000;
  double commission = 0;
  double exAssAdj = 0;
  double fx = 1;
  int account = 1;
};

class EventStoreTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    qmtest::DatabaseTest::SetUp();
    if (HasFatalFailure()) return;
    platform::SetStandardBiasOverride(0);
    DestroyGroupManager();
    HSymbolCache::Destroy();
    m_previousEngine = CorpActionEngine::Install(nullptr);
    qmtest::Messages().Clear();
    ASSERT_TRUE(Exec("insert into client_table (client_id, client_name, client_first, user_id) "
                     "values (2, 'second', 'second', 1)"));
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    ASSERT_TRUE(qmtest::InsertAccount(2, "Second"));
    ASSERT_TRUE(qmtest::InsertAccount(3, "Theirs", 1010, 2));
    ASSERT_TRUE(Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_exp_date, sym_cont_size) values "
        "('XYZ', 'XYZ', 0, NULL, NULL, NULL), ('ABC', 'ABC', 0, NULL, NULL, NULL), "
        "('XYZC', 'XYZC', 1, 'XYZ', '2010-06-19 12:00:00', 100000000), "
        "('XYZP', 'XYZP', 2, 'XYZ', '2010-06-19 12:00:00', 100000000), "
        "('SPXC', 'SPXC', 3, '!INDEX!', '2010-06-19 12:00:00', 100000000), "
        "('CASHX', 'CASHX', 11, NULL, NULL, NULL)"));
    HSymbolCache::Instance(false)->LoadAll();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  }

  void TearDown() override {
    // A fresh database keeps the schema, and with it the triggers.
    for (const std::string& name : m_triggers) Exec("drop trigger if exists " + name);
    m_triggers.clear();
    DestroyGroupManager();
    HSession::Destroy();
    HSymbolCache::Destroy();
    CorpActionEngine::Install(m_previousEngine);
    platform::ClearStandardBiasOverride();
    qmtest::Messages().Clear();
  }

  static std::string Scaled(double value) { return std::to_string(std::llround(value * 1000000.0)); }

  static void Add(const Trade& t) {
    const int pos = std::max(0, TransPosOfAction(t.action));
    const int type = std::max(0, TransTypeOfAction(t.action));
    ASSERT_TRUE(Exec(
        "insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
        "trans_commission, trans_sec_fee, trans_misc_fee, trans_fed_tax, trans_dttrade, trans_dtsettle, "
        "trans_total, acct_id, sym_name, trans_dup, trans_baseadj, trans_exassadj, trans_fx) values (" +
        std::to_string(t.id) + ", " + std::to_string(t.action) + ", " + std::to_string(pos) + ", " +
        std::to_string(type) + ", " + Scaled(t.qty) + ", " + Scaled(t.price) + ", " + Scaled(t.commission) +
        ", 0, 0, 0, '" + t.when + "', '" + t.when + "', " + Scaled(t.total) + ", " + std::to_string(t.account) +
        ", '" + t.symbol + "', 0, 0, " + Scaled(t.exAssAdj) + ", " + Scaled(t.fx) + ")"))
        << "trade " << t.id;
  }

  // A stored group (close 0: none); its grp_id.
  static std::string Group(int open, int close, int type, bool locked = false, double qty = 1) {
    EXPECT_TRUE(Exec("insert into grp_table (grp_qty, grp_open_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, "
                     "trans_id_open, trans_id_close, grp_locked) values (" +
                     Scaled(qty) + ", " + Scaled(qty) + ", 0, 0, 0, " + std::to_string(type) + ", " +
                     std::to_string(open) + ", " + (close ? std::to_string(close) : std::string("NULL")) + ", " +
                     (locked ? "1" : "0") + ")"));
    return ScalarOf("select max(grp_id) from grp_table");
  }

  // An event row under the given id (0: the server's next one); its id.
  static std::string Event(int type, int trade, int generated, double qty = 1, int id = 0,
                           const std::string& when = "2010-02-01 10:00:00") {
    EXPECT_TRUE(Exec("insert into event_table (event_id, event_type, event_date, event_qty, trans_id, "
                     "gen_trans_id) values (" +
                     (id ? std::to_string(id) : std::string("NULL")) + ", " + std::to_string(type) + ", '" + when +
                     "', " + Scaled(qty) + ", " + std::to_string(trade) + ", " +
                     (generated ? std::to_string(generated) : std::string("NULL")) + ")"));
    return id ? std::to_string(id) : ScalarOf("select max(event_id) from event_table");
  }

  // The group manager with the stored groups loaded and every symbol grouped.
  static HGroupManager* LoadManager() {
    HGroupManager* manager = CreateGroupManager();
    manager->SetWashSale(false);
    manager->LoadGroups();
    return manager;
  }

  static std::string Stored(int id, const std::string& column) {
    return ScalarOf("select " + column + " from trans_table where trans_id = " + std::to_string(id));
  }
  static bool Exists(int id) { return Stored(id, "trans_id") != "<none>"; }
  static std::string Count(const std::string& tableAndWhere) {
    return ScalarOf("select count(*) from " + tableAndWhere);
  }
  // An amount column as a number (the database gives it in units).
  static double Amount(const std::string& sql) { return std::stod(ScalarOf(sql)); }

  // A trigger that refuses every insert into (or delete from) the table,
  // or only the rows the condition names.
  void Refuse(const std::string& name, const std::string& when, const std::string& table,
              const std::string& condition = "1=1") {
    m_triggers.push_back(name);
    ASSERT_TRUE(Exec("create trigger " + name + " " + when + " on " + table + " for each row begin if " +
                     condition + " then signal sqlstate '45000' set message_text = 'refused by test'; end if; end"));
  }

  CorpActionEngine* m_previousEngine = nullptr;
  std::vector<std::string> m_triggers;
};

}  // namespace eventtest
