// Option expiry on a fresh database: each expired opening option trade gets
// its expiry transaction, its group and its Expire event, all or none.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "services/OptionExpiry.h"
#include "services/QmServices.h"
#include "services/ServicesDao.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

namespace {

// A data-access holder whose event insert the database refuses.
class RefusingEventDao : public ServicesDao {
 public:
  // Just the event insert is overridden; the other writes are inherited from ServicesDao, so the
  // refusal comes from the event step alone.
  bool InsertEventRow(const std::string&, int, const std::string&, const std::string&) override { return false; }
};

class OptionExpiryTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    HDateTime soon = HDateTime::NowUtc();
    // LATER gets a date ahead of the clock, so it stays unexpired whenever the test runs; a fixed
    // date would pass one day.
    soon.Add(0, 0, 30, 0, 0, 0);
    ASSERT_TRUE(qmtest::Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_exp_date, sym_cont_size) values "
        "('ACME', 'ACME', 0, NULL, NULL, NULL), "
        "('CALL1', 'CALL1', 1, 'ACME', '2023-06-16 00:00:00', 100000000), "
        "('PUT1', 'PUT1', 2, 'ACME', '2023-06-16 00:00:00', 100000000), "
        "('LATER', 'LATER', 1, 'ACME', '" + DateTimeToSql(soon.GetValue()) + "', 100000000)"));
  }

  // An option trade of the given action, type and quantity; its id.
  static std::string AddTrade(const std::string& symbol, int action, int type, const std::string& date,
                              const std::string& qty, const std::string& total) {
    // Quantity and total come as whole-number text and turn into millionths by six appended zeros:
    // "10" is stored as 10000000. A text with a decimal point does not fit this scheme.
    EXPECT_TRUE(qmtest::Exec(
        "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
        "trans_commission, trans_dttrade, trans_dtsettle, trans_total, trans_note_user, acct_id, sym_name) values (" +
        std::to_string(action) + ", 1, " + std::to_string(type) + ", " + qty + "000000, 1500000, 5000000, '" + date +
        "', '" + date + "', " + total + "000000, 'opening', 1, '" + symbol + "')"));
    // The highest id is taken as the new row, so this has to run before an expiry adds its own
    // transaction.
    return qmtest::ScalarOf("select max(trans_id) from trans_table");
  }

  static std::string ExpiryOf(const std::string& openId) {
    return qmtest::ScalarOf("select trans_id_close from grp_table where trans_id_open = " + openId);
  }
};

}  // namespace

TEST_F(OptionExpiryTest, ExpiredOpeningTradesGetTradeGroupAndEvent) {
  struct Case {
    const char* name;
    const char* symbol;
    int action;
    int type;
    const char* date;
    const char* total;
    const char* quantity;
    int expiredAction;
    // A long trade loses the expired share of its total and a short one gains it: 4 of 10
    // contracts bought for 1500 lose 1500 * 4 / 10 = 600, written -600000000.
    const char* gains;  // st, lt, vlt in millionths
  };
  // The time held picks the column: 2022-06-14 to 2023-06-16 is a year and two days, so lt; five
  // months from 2023-01-10 is st; over six years from 2017-01-10 is vlt. A journal-in names
  // neither call nor put, so the symbol decides the expiry action.
  const Case cases[] = {
      {"buy call a year and two days before", "CALL1", TransActionBuyCall, TransTypeLong, "2022-06-14 10:00:00",
       "1500", "10", TransActionExpireBuyCall, "0,-1500000000,0"},
      {"part of a buy call", "CALL1", TransActionBuyCall, TransTypeLong, "2022-06-14 10:00:00", "1500", "4",
       TransActionExpireBuyCall, "0,-600000000,0"},
      {"sell put to open within a year", "PUT1", TransActionSalePutToOpen, TransTypeShort, "2023-01-10 10:00:00",
       "300", "10", TransActionExpireSalePutOpen, "300000000,0,0"},
      {"journal in of a put", "PUT1", TransActionJournalIn, TransTypeLong, "2017-01-10 10:00:00", "200", "10",
       TransActionExpireBuyPut, "0,0,-200000000"},
      {"journal in of a call", "CALL1", TransActionJournalIn, TransTypeLong, "2023-01-10 10:00:00", "200", "10",
       TransActionExpireBuyCall, "-200000000,0,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Trades are cleared here, events and groups at the end of the pass, so a case meets no rows
    // of the one before.
    ASSERT_TRUE(qmtest::Exec("delete from trans_table"));
    const std::string open = AddTrade(c.symbol, c.action, c.type, c.date, "10", c.total);
    EXPECT_TRUE(QmServices::ExpireOptions({{open, c.quantity}}, nullptr));

    const std::string closing = ExpiryOf(open);
    ASSERT_NE(closing, "<none>");
    // concat_ws skips NULL, so ifnull keeps the note's place in the text. The expiry row is dated
    // by the symbol's expiration, not by the day of the run, and does not take over the note
    // 'opening'.
    EXPECT_EQ(qmtest::ScalarOf(
                  "select concat_ws(',', trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
                  "trans_commission, trans_total, trans_dttrade, trans_dtsettle, trans_dtjrnl, "
                  "ifnull(trans_note_user, ''), acct_id, sym_name) from trans_table where trans_id = " + closing),
              std::to_string(c.expiredAction) + ",2," + std::to_string(c.type) + "," + c.quantity +
                  "000000,0,0,0,2023-06-16 00:00:00,2023-06-16 00:00:00,2023-06-16 00:00:00,,1," + c.symbol);
    // grp_qty is the expired part, while grp_open_qty stays at the opening trade's full 10 even
    // when 4 contracts expire.
    EXPECT_EQ(qmtest::ScalarOf("select concat_ws(',', grp_type, grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, "
                               "grp_open_qty, grp_locked) from grp_table where trans_id_close = " + closing),
              std::string("3,") + c.quantity + "000000," + c.gains + ",10000000,0");
    EXPECT_EQ(qmtest::ScalarOf("select concat_ws(',', event_type, event_date, event_qty) from event_table where "
                               "trans_id = " + closing),
              std::string("6,2023-06-16 00:00:00,") + c.quantity + "000000");
    ASSERT_TRUE(qmtest::Exec("delete from event_table"));
    ASSERT_TRUE(qmtest::Exec("delete from grp_table"));
  }
}

TEST_F(OptionExpiryTest, UnexpiredClosingAndEmptyWriteNothing) {
  const std::string later = AddTrade("LATER", TransActionBuyCall, TransTypeLong, "2023-01-10 10:00:00", "10", "100");
  const std::string sellCall = AddTrade("CALL1", TransActionSaleCall, TransTypeLong, "2023-01-10 10:00:00", "10",
                                        "100");
  EXPECT_FALSE(QmServices::ExpireOptions({}, nullptr));
  // Nothing here can expire, for three different reasons: LATER is not due, a sale of CALL1 is no
  // opening trade, and 999999 matches no trade.
  EXPECT_FALSE(QmServices::ExpireOptions({{later, "10"}, {sellCall, "10"}, {"999999", "1"}}, nullptr));
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "2");
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from grp_table"), "0");
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from event_table"), "0");
}

TEST_F(OptionExpiryTest, RefusedEventLeavesNoExpiryOrGroup) {
  const std::string open = AddTrade("CALL1", TransActionBuyCall, TransTypeLong, "2022-06-14 10:00:00", "10", "1500");
  RefusingEventDao dao;
  // ExpireOptionRows takes the store as an argument, which lets the refusing one in. The one
  // transaction left is the opening trade.
  EXPECT_FALSE(ExpireOptionRows(dao, {{open, "10"}}));
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "1");
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from grp_table"), "0");
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from event_table"), "0");

  // The same trade expires whole with a store that takes the event.
  ServicesDao plain;
  EXPECT_TRUE(ExpireOptionRows(plain, {{open, "10"}}));
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "2");
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from grp_table"), "1");
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from event_table"), "1");
}
