#pragma once
// The database the tests of the trade-moving dialogs share: the default
// client with accounts 1 "Main" and 2 "Second", a second client with account
// 3 "Theirs"; stocks AAA, AAB, XYZ and O'NEIL, a call XYZC and a put XYZP on
// XYZ (100 shares a contract), an index; the time zone pinned to UTC and the
// clock to 06/15/2010. Trades are written through the store, positions
// through the position store, before the engine starts (Start).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/TextConv.h"
#include "model/accounts/HTrackedPositions.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "platform/TimeZone.h"
#include "screens/EditDialogs.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestEnvironment.h"

namespace movetest {

using qmtest::Exec;
using qmtest::ScalarOf;

class MoveTradesTest : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    if (HasFatalFailure()) return;
    platform::SetStandardBiasOverride(0);
    qmtest::Messages().Clear();
    m_clock = std::make_unique<qmtest::PinnedClock>(2010, 6, 15, 12, 0, 0);
    ASSERT_TRUE(Exec("insert into client_table (client_id, client_name, client_first, user_id) "
                     "values (2, 'second', 'second', 1)"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Second"));
    ASSERT_TRUE(qmtest::InsertAccount(3, "Theirs", 1010, 2));
    ASSERT_TRUE(Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_exp_date, sym_cont_size, sym_desc) "
        "values ('AAA', 'AAA', 0, NULL, NULL, NULL, 'Alpha Inc'), ('AAB', 'AAB', 0, NULL, NULL, NULL, 'Alpha New'), "
        "('XYZ', 'XYZ', 0, NULL, NULL, NULL, 'Xyz Corp'), ('O&apos;NEIL', 'ON', 0, NULL, NULL, NULL, 'O Neil'), "
        "('XYZC', 'XYZC', 1, 'XYZ', '2010-06-19 12:00:00', 100000000, 'Xyz call'), "
        "('XYZP', 'XYZP', 2, 'XYZ', '2010-06-19 12:00:00', 100000000, 'Xyz put'), "
        "('SPX', 'SPX', 12, NULL, NULL, NULL, 'Index')"));
    m_previousDefine = EditDialogs().defineSecurity;
  }

  void TearDown() override {
    EditDialogs().defineSecurity = m_previousDefine;
    for (const std::string& name : m_triggers) Exec("drop trigger if exists " + name);
    m_triggers.clear();
    qmtest::ScreenEngineTest::TearDown();
    m_clock.reset();
    platform::ClearStandardBiasOverride();
    qmtest::Messages().Clear();
  }

  void Start() { ASSERT_TRUE(StartEngine()); }

  // A trade written through the store ("YYYY-MM-DD HH:MM:SS"), with the
  // total given; its id.
  static std::string Trade(const std::string& symbol, int action, double qty, double price, double total,
                           const std::string& when, int account = 1) {
    TransRecord rec = qmtest::TradeRecord(symbol, action, qty, price, when, account);
    rec.Set(TransColumnTotal, FormatNumber(total, false, 6, true));
    return qmtest::StoreTrade(rec);
  }
  static std::string Trade(const std::string& symbol, int action, double qty, double price, const std::string& when,
                           int account = 1) {
    return Trade(symbol, action, qty, price, qty * price, when, account);
  }

  // An open position of the trade; its id.
  static std::string Position(const std::string& transId, const std::string& symbol, int account, int side = 1) {
    HPerfRow row;
    row.Set(HPerfRow::kPosDate, "01/15/2009 10:30:00");
    row.Set(HPerfRow::kSymName, symbol);
    row.Set(HPerfRow::kAcctId, std::to_string(account));
    row.Set(HPerfRow::kPosType, std::to_string(side));
    row.Set(HPerfRow::kPosOcm, "1");
    for (int field : {HPerfRow::kPosEntryPrice, HPerfRow::kPosEntryLoss, HPerfRow::kPosCurrStop,
                      HPerfRow::kPosPriceGoal, HPerfRow::kPosSize})
      row.Set(field, "1");
    row.Set(HPerfRow::kTransId, transId);
    HPositionDAO positions;
    EXPECT_TRUE(positions.InsertPosition(row)) << transId;
    return row.Get(HPerfRow::kPosId);
  }

  // A stored group of two trades (locked or not) of a type; its grp_id.
  static std::string Group(const std::string& open, const std::string& close, int type, bool locked = false,
                           double qty = 100) {
    const std::string scaled = std::to_string(static_cast<long long>(qty * 1000000.0));
    EXPECT_TRUE(Exec("insert into grp_table (grp_qty, grp_open_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, "
                     "trans_id_open, trans_id_close, grp_locked) values (" +
                     scaled + ", " + scaled + ", 0, 0, 0, " + std::to_string(type) + ", " + open + ", " +
                     (close.empty() ? std::string("NULL") : close) + ", " + (locked ? "1" : "0") + ")"));
    return ScalarOf("select max(grp_id) from grp_table");
  }

  static std::string Stored(const std::string& id, const std::string& column) {
    return ScalarOf("select " + column + " from trans_table where trans_id = " + id);
  }
  static std::string Count(const std::string& tableAndWhere) {
    return ScalarOf("select count(*) from " + tableAndWhere);
  }

  // Whether the current grouping pairs the opening with the closing trade.
  static bool Paired(const std::string& openId, const std::string& closeId) {
    HGroupManager* manager = GetGroupManager();
    if (!manager || !manager->GetGroups()) return false;
    for (const auto& entry : *manager->GetGroups())
      if (entry.second && entry.second->m_Open && entry.second->m_Close && entry.second->m_Open->m_Id == openId &&
          entry.second->m_Close->m_Id == closeId)
        return true;
    return false;
  }

  // A trigger that refuses the rows the condition names.
  void Refuse(const std::string& name, const std::string& when, const std::string& table,
              const std::string& condition) {
    m_triggers.push_back(name);
    ASSERT_TRUE(Exec("create trigger " + name + " " + when + " on " + table + " for each row begin if " + condition +
                     " then signal sqlstate '45000' set message_text = 'refused by test'; end if; end"));
  }

  static std::vector<std::string> MessageTexts() {
    std::vector<std::string> texts;
    for (const auto& shown : qmtest::Messages().Messages()) texts.push_back(shown.text);
    return texts;
  }

  std::unique_ptr<qmtest::PinnedClock> m_clock;
  std::vector<std::string> m_triggers;
  std::function<int(const std::string&, int)> m_previousDefine;
};

}  // namespace movetest
