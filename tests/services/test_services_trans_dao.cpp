// The services library's transaction-table access on a fresh database.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "services/ServicesTransDAO.h"
#include "tests/services/StoreFields.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

namespace {

// Exercises the services' access to trades: storing a column map, reading rows by id, picking
// expired options, moving a trade's time and listing rows for amounts. SetUp supplies the accounts
// and symbols that trades refer to, AddTrade stores a trade and returns its id, and the DAO under
// test then reads or changes it. Raw SQL puts rows into states AddTrade does not offer and
// confirms what was stored. Amounts are held in millionths, and dates go in as month/day/year but
// are compared in SQL as year-month-day.
class ServicesTransDaoTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    ASSERT_TRUE(qmtest::InsertAccount(2, "Ira"));
    // The option symbols differ in expiry: PAST is three days gone, SOON has thirty days left and
    // NOEXP has none. Three days exceed any time zone's offset, so PAST is expired in local time
    // as well as in UTC.
    ASSERT_TRUE(qmtest::Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_exp_date, sym_cont_size) values "
        "('ACME', 'ACME', 0, NULL, NULL, NULL), ('BETA', 'BETA', 0, NULL, NULL, NULL), "
        "('PAST', 'PAST', 1, 'ACME', " + UtcDaysFromNow(-3) + ", 100000000), "
        "('SOON', 'SOON', 2, 'ACME', " + UtcDaysFromNow(30) + ", 100000000), "
        "('NOEXP', 'NOEXP', 1, 'ACME', NULL, 100000000)"));
  }

  // A DATETIME literal of the current UTC time moved by whole days.
  static std::string UtcDaysFromNow(int days) {
    // The result carries its own quotes, so it is joined into the insert without adding others.
    HDateTime t = HDateTime::NowUtc();
    t.Add(0, 0, days, 0, 0, 0);
    return "'" + DateTimeToSql(t.GetValue()) + "'";
  }

  // Inserts a trade through the services store and returns its id.
  static std::string AddTrade(const std::string& account, const std::string& symbol, int action,
                              const std::string& trade, const std::string& note = "") {
    TransFields fields = {
        {TransColumnAction, std::to_string(action)},
        {TransColumnPos, "1"},
        {TransColumnType, "1"},
        {TransColumnQty, "10"},
        {TransColumnUnitPrice, "12.5"},
        {TransColumnDtTrade, trade},
        {TransColumnTotal, "125"},
        {TransColumnAcctId, account},
        {TransColumnSymName, symbol},
    };
    // An empty note leaves the column out of the map altogether, so it takes its default instead
    // of an empty text.
    if (!note.empty()) fields[TransColumnNoteUser] = note;
    EXPECT_TRUE(qmtest::StoreFields(fields));
    // The highest id is the new row's as long as ids grow and nothing else inserts in between. A
    // failed store does not stop the helper, so the id returned would then not belong to this
    // trade.
    return qmtest::ScalarOf("select max(trans_id) from trans_table");
  }
};

}  // namespace

TEST(ServicesTransColumns, NamesOfTheTransactionColumns) {
  struct Case {
    int index;
    const char* name;
  };
  // Both ends are covered: 29 is the last named column, while 30 and -1 give an empty name.
  const Case cases[] = {
      {0, "trans_id"},          {1, "trans_action"},   {7, "trans_dttrade"}, {10, "trans_sec_fee"},
      {13, "trans_total"},      {18, "acct_id"},       {21, "sym_name"},     {22, "sym_dup"},
      {27, "trans_exassadj"},   {28, "trans_fx"},      {29, "trans_change_date"},
      {30, ""},                 {-1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(ServicesTransDAO::GetTransTableName(c.index), c.name);
  }
}

TEST(ServicesTransColumns, JoinWithCommasEncodesEachText) {
  EXPECT_EQ(JoinWithCommas({}), "");
  // The items come out in text order, not by number: 100, then 12, then 7.
  EXPECT_EQ(JoinWithCommas({"12", "7", "100"}), "100, 12, 7");
  EXPECT_EQ(JoinWithCommas({"O'Neil", "5"}), "5, 'O&apos;Neil'");
  // Text that is not wholly a number becomes one quoted literal, so its bracket cannot close the
  // list it is placed in.
  EXPECT_EQ(JoinWithCommas({"1) or (1=1"}), "'1) or (1=1'");
}

TEST_F(ServicesTransDaoTest, ARowOfTheColumnMapLeavesAbsentColumnsAtTheirDefaults) {
  TransFields fields = {
      {TransColumnAction, "0"},      {TransColumnPos, "1"},
      {TransColumnType, "1"},        {TransColumnQty, "10"},
      {TransColumnUnitPrice, "12.5"}, {TransColumnDtTrade, "01/05/2009 10:30:00"},
      {TransColumnTotal, "125"},     {TransColumnAcctId, "1"},
      {TransColumnSymName, "ACME"},  {TransColumnDup, "1"},  // names no column: not written
      {TransColumnNoteUser, "Bought at O'Hare, 100% \"cash\""},
  };
  ASSERT_TRUE(qmtest::StoreFields(fields));
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "1");
  EXPECT_NE(qmtest::ScalarOf("select trans_id from trans_table"), "0");
  // Each amount is stored times 1,000,000: the price 12.5 becomes 12500000.
  EXPECT_EQ(qmtest::ScalarOf("select concat_ws('|', trans_qty, trans_unitprice, trans_total) from trans_table"),
            "10000000|12500000|125000000");
  // trans_dup stays 0 although the map holds TransColumnDup as 1, and trans_fx defaults to
  // 1000000, a rate of 1.
  EXPECT_EQ(qmtest::ScalarOf("select concat_ws('|', trans_recon, trans_baseadj, trans_dup, trans_jrnl_in, "
                             "trans_exassadj, trans_fx) from trans_table"),
            "0|0|0|0|0|1000000");
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table where trans_commission is null and "
                             "trans_dtsettle is null and lock_id is null"),
            "1");
  ServicesTransDAO dao;
  DBQueryResult rows;
  ASSERT_TRUE(dao.GetRowsByIds(rows, {qmtest::ScalarOf("select trans_id from trans_table")}));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0][1], "01/05/2009 10:30:00");

  // A row that breaks the table's rules is refused.
  fields[TransColumnAcctId] = "99";
  EXPECT_FALSE(qmtest::StoreFields(fields));
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "1");
}

TEST_F(ServicesTransDaoTest, RowsByIdsGiveDisplayDatesAndTexts) {
  std::string a = AddTrade("1", "BETA", TransActionSale, "02/01/2009 09:00:00");
  std::string b = AddTrade("1", "ACME", TransActionBuy, "01/05/2009 10:30:00");
  std::string c = AddTrade("2", "ACME", TransActionShortSale, "01/04/2009 16:00:00");
  AddTrade("1", "ACME", TransActionBuy, "01/06/2009 10:30:00");  // not asked for
  ServicesTransDAO dao;
  DBQueryResult rows;
  // Blanks around an id are accepted. The rows do not follow the order asked for: c, requested
  // first and traded earliest, comes back last.
  ASSERT_TRUE(dao.GetRowsByIds(rows, {c, a, " " + b + " "}));
  ASSERT_EQ(rows.size(), 3);
  const std::vector<std::vector<std::string>> expected = {
      {b, "01/05/2009 10:30:00", "ACME", "Buy", "Open", "1"},
      {a, "02/01/2009 09:00:00", "BETA", "Sell", "Open", "1"},
      {c, "01/04/2009 16:00:00", "ACME", "Short Sell", "Open", "2"},
  };
  for (int i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], expected[static_cast<size_t>(i)]);

  struct BadCase {
    const char* name;
    std::vector<std::string> ids;
  };
  // One bad id refuses the whole request: the valid id a beside it brings back no row either.
  const BadCase bad[] = {
      {"no id", {}},
      {"a text", {a, "1 or 1=1"}},
      {"an empty id", {a, ""}},
      {"a fraction", {"1.5"}},
  };
  for (const BadCase& bc : bad) {
    SCOPED_TRACE(bc.name);
    DBQueryResult none;
    EXPECT_FALSE(dao.GetRowsByIds(none, bc.ids));
    EXPECT_EQ(none.size(), 0);
  }
}

TEST_F(ServicesTransDaoTest, ExpiredOptionRowsLeaveOutUnexpiredAndUndatedSymbols) {
  std::string past = AddTrade("1", "PAST", TransActionBuyCall, "01/05/2009 10:30:00");
  std::string soon = AddTrade("1", "SOON", TransActionBuyPut, "01/05/2009 10:30:00");
  std::string none = AddTrade("1", "NOEXP", TransActionBuyCall, "01/05/2009 10:30:00");
  std::string other = AddTrade("1", "PAST", TransActionSaleCallToOpen, "01/06/2009 10:30:00");
  ServicesTransDAO dao;
  DBQueryResult rows;
  // Of the three ids only past qualifies. The other trade on PAST is expired as well but stays out
  // because its id is not in the list.
  ASSERT_TRUE(dao.GetExpiredOptionRows({past, soon, none}, rows));
  ASSERT_EQ(rows.size(), 1);
  const auto& row = rows[0];
  // Columns 0 to 29 follow the transaction column indexes, so TransColumn constants work on the
  // row; the symbol's expiry follows at 30.
  ASSERT_EQ(row.size(), 32u);
  EXPECT_EQ(row[TransColumnId], past);
  EXPECT_EQ(row[TransColumnSymName], "PAST");
  // The action is its raw code here, where GetRowsByIds gives the display text.
  EXPECT_EQ(row[TransColumnAction], "5");
  EXPECT_EQ(row[31], "1");
  HDateTime expiry(row[30]);
  EXPECT_LT(expiry, HDateTime::Now());
  // Keeps an empty or zero date from passing as expired merely because it lies before now.
  EXPECT_GT(expiry.GetYear(), 2000);

  DBQueryResult both;
  ASSERT_TRUE(dao.GetExpiredOptionRows({past, other}, both));
  EXPECT_EQ(both.size(), 2);

  DBQueryResult refused;
  // An empty list is refused; it does not mean every trade.
  EXPECT_FALSE(dao.GetExpiredOptionRows({}, refused));
  EXPECT_FALSE(dao.GetExpiredOptionRows({past, "0) or (1=1"}, refused));
  EXPECT_EQ(refused.size(), 0);
}

TEST_F(ServicesTransDaoTest, SetTradeTimeMovesTradeAndSettlementAndKeepsAnUnsetNote) {
  std::string id = AddTrade("1", "ACME", TransActionBuy, "01/05/2009 10:30:00", "O'Hare 100%");
  // Settlement starts three days after the trade, so the equality checked below can only come from
  // SetTradeTime.
  ASSERT_TRUE(qmtest::Exec("update trans_table set trans_dtsettle = '2009-01-08 00:00:00' where trans_id = " + id));
  ServicesTransDAO dao;
  struct Case {
    const char* trade;
    const char* note;
    const char* storedNote;
  };
  // The cases run in order on the same row: the empty note must leave the original text before the
  // second case replaces it. Each time is a second later than the last, so every call makes a real
  // change.
  const Case cases[] = {
      {"01/05/2009 10:30:01", "", "O'Hare 100%"},
      {"01/05/2009 10:30:02", "Smart time: moved", "Smart time: moved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trade);
    DBData row("trans_schema");
    row.SetField("trans_id", id);
    row.SetField("trans_dttrade", c.trade);
    row.SetField("trans_note_user", c.note);
    ASSERT_TRUE(dao.SetTradeTime(row));
    DBQueryResult rows;
    ASSERT_TRUE(dao.GetRowsByIds(rows, {id}));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][1], c.trade);
    EXPECT_EQ(qmtest::ScalarOf("select trans_dtsettle = trans_dttrade from trans_table where trans_id = " + id), "1");
    EXPECT_EQ(qmtest::ScalarOf("select trans_note_user from trans_table where trans_id = " + id), c.storedNote);
  }
  DBData bad("trans_schema");
  bad.SetField("trans_id", id + " or 1=1");
  bad.SetField("trans_dttrade", "01/05/2009 11:00:00");
  EXPECT_FALSE(dao.SetTradeTime(bad));
  // The moved trade stands at 10:30:02, so a row later than 10:31 could only come from the refused
  // call's 11:00.
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table where trans_dttrade > '2009-01-05 10:31:00'"), "0");
}

TEST_F(ServicesTransDaoTest, AmountRowsLeaveOutEntriesAndMarkedDuplicates) {
  std::string kept = AddTrade("1", "BETA", TransActionSale, "02/01/2009 09:00:00");
  std::string first = AddTrade("1", "ACME", TransActionBuy, "01/05/2009 10:30:00");
  std::string entry = AddTrade("1", "ACME", TransActionCash, "01/06/2009 10:30:00");
  std::string duplicate = AddTrade("1", "ACME", TransActionBuy, "01/07/2009 10:30:00");
  // AddTrade stores type 1; type 0 makes this row an entry, which the listing leaves out.
  ASSERT_TRUE(qmtest::Exec("update trans_table set trans_type = 0 where trans_id = " + entry));
  ASSERT_TRUE(qmtest::Exec("update trans_table set trans_dup = 1, lock_id = 1 where trans_id = " + duplicate));
  // A lock_id by itself does not drop a row: this one stays, while the duplicate above also has
  // trans_dup set.
  ASSERT_TRUE(qmtest::Exec("update trans_table set lock_id = 2 where trans_id = " + kept));
  ServicesTransDAO dao;
  DBQueryResult rows;
  dao.GetAmountRows(rows);
  ASSERT_EQ(rows.size(), 2);
  // kept was inserted first but traded later, so the rows are not in insertion order.
  EXPECT_EQ(rows[0][0], first);
  EXPECT_EQ(rows[1][0], kept);
  ASSERT_EQ(rows[1].size(), 15u);
  EXPECT_EQ(HDateTime(rows[1][1]).GetValue(), HDateTime("02/01/2009 09:00:00").GetValue());
  EXPECT_EQ(rows[1][2], "BETA");
  EXPECT_EQ(rows[1][3], "2");
  // Amounts arrive scaled back, 10 and not 10000000. Comparing them as numbers keeps the check
  // independent of how many decimals the text shows.
  EXPECT_EQ(StrToDouble(rows[1][4]), 10.0);
  EXPECT_EQ(StrToDouble(rows[1][5]), 12.5);
  EXPECT_EQ(StrToDouble(rows[1][12]), 1.0);
  EXPECT_EQ(StrToDouble(rows[1][13]), 125.0);
  EXPECT_EQ(rows[1][14], "2");
}
