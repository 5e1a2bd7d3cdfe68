/*
 * Checks how positions are written, read, listed, summed for risk, backed up, imported and
 * exported to a history file. The database tests share one fixture that seeds clients, accounts,
 * symbols and transactions, then work through a single HPositionDAO and confirm results either by
 * reading back or with direct SQL. Which rows come back depends on two pieces of global state: the
 * current client in HSession and the g_bShowDuplicates flag, so the fixture restores both after a
 * test. Prices, sizes and percentages go in as plain text but sit in the tables as integers scaled
 * by one million, which is why raw SQL here uses 12000000 for 12. The history tests need no
 * database and work on one CSV file in the data folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/FileUtil.h"
#include "core/HFieldRecord.h"
#include "core/HTag.h"
#include "core/ImportIdMap.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HTrackedPositions.h"
#include "screens/HReportCriteria.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

using qmtest::Exec;
using qmtest::ScalarOf;

namespace {

// Fixture for the database tests. Tests start without a current client, because TearDown destroys
// the session; a test that needs account selectors such as -1 has to call SelectClient itself.
class TrackedPositionsTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    qmtest::DatabaseTest::SetUp();
    // Client 1 ("default"): account 1 taxable, account 2 not; client 2: account 3.
    ASSERT_TRUE(Exec("insert into client_table (client_id, client_name, client_first, user_id) "
                     "values (2, 'second', 'second', 1)"));
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    ASSERT_TRUE(qmtest::InsertAccount(2, "Ira"));
    ASSERT_TRUE(qmtest::InsertAccount(3, "Theirs", 1010, 2));
    ASSERT_TRUE(Exec("update accts_table set acct_tax = 0 where acct_id = 2"));
    // The symbol with the apostrophe is stored in its entity form, while tests pass and expect the
    // plain O'NEIL, so encoding and decoding are exercised by any position on it. OPT has a
    // contract size of 100 (100000000 / 1,000,000), ACME has none; the list tests rely on that
    // difference.
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_cur_price, sym_cont_size) values "
                     "('ACME', 'ACME', 0, 15000000, NULL), ('OPT', 'OPT', 1, 2500000, 100000000), "
                     "('FUND', 'FUND', 6, 9000000, 0), ('O&apos;NEIL', 'ON', 0, 1000000, NULL)"));
    AddTrans(101, 1, 0);
    // Transaction 102 is the one flagged as a duplicate. Positions tied to it disappear from the
    // lists when g_bShowDuplicates is false.
    AddTrans(102, 1, 1);
    m_showDuplicates = g_bShowDuplicates;
  }
  void TearDown() override {
    // The flag is a process-wide global, so a value left behind would change the results of later
    // tests.
    g_bShowDuplicates = m_showDuplicates;
    HSession::Destroy();
  }

  // The ASSERT inside ends just this helper, not the calling test. Transactions are booked on
  // ACME, yet tests attach them to positions on other symbols too; the position's own symbol is
  // what the lists go by.
  static void AddTrans(int id, int account, int dup) {
    ASSERT_TRUE(Exec("insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, "
                     "trans_unitprice, trans_dttrade, trans_total, acct_id, sym_name, trans_dup) values (" +
                     std::to_string(id) + ", 0, 0, 1, 1, 1, '2009-01-15', 1, " + std::to_string(account) +
                     ", 'ACME', " + std::to_string(dup) + ")"));
  }

  // Texts for one position, filled by position in brace lists, so reordering the members would
  // silently change the meaning of the test data. An empty trans stands for a position without a
  // transaction.
  struct Fields {
    std::string date, symbol, account, side, state, entry, loss, stop, goal, size, trans;
  };
  static HPerfRow Row(const Fields& s) {
    HPerfRow row;
    row.Set(HPerfRow::kPosDate, s.date);
    row.Set(HPerfRow::kSymName, s.symbol);
    row.Set(HPerfRow::kAcctId, s.account);
    row.Set(HPerfRow::kPosType, s.side);
    row.Set(HPerfRow::kPosOcm, s.state);
    row.Set(HPerfRow::kPosEntryPrice, s.entry);
    row.Set(HPerfRow::kPosEntryLoss, s.loss);
    row.Set(HPerfRow::kPosCurrStop, s.stop);
    row.Set(HPerfRow::kPosPriceGoal, s.goal);
    row.Set(HPerfRow::kPosSize, s.size);
    row.Set(HPerfRow::kTransId, s.trans);
    return row;
  }
  // Inserts a position and returns its id.
  std::string Add(const Fields& s) {
    HPerfRow row = Row(s);
    EXPECT_TRUE(m_dao.InsertPosition(row)) << s.date << " " << s.symbol;
    return row.Get(HPerfRow::kPosId);
  }
  static std::string Count(const std::string& where = "1 = 1") {
    return ScalarOf("select count(*) from position_table where " + where);
  }
  // Relies on the position id being the first column, which holds for both the position lists and
  // the backup rows. Order is kept, so comparisons also check the sorting.
  static std::vector<std::string> Ids(const DBQueryResult& result) {
    std::vector<std::string> ids;
    for (const HRow& row : result) ids.push_back(row[0]);
    return ids;
  }

  HPositionDAO m_dao;
  bool m_showDuplicates = false;
};

// ------------------------------------------------------------ write and read

TEST_F(TrackedPositionsTest, InsertLookUpModifyAndDelete) {
  // The insert takes codes: side "1" and state "1" come back below as "Long" and "Open". The
  // apostrophe in the symbol and the quotes in the note check that text survives the round trip
  // unchanged.
  HPerfRow row = Row({"01/15/2009 10:30:00", "O'NEIL", "1", "1", "1", "12.5", "10", "11", "20", "300", "101"});
  row.Set(HPerfRow::kPosNote, "watch \"earnings\", it's close");
  ASSERT_TRUE(m_dao.InsertPosition(row));
  std::string first = row.Get(HPerfRow::kPosId);
  ASSERT_TRUE(IsSqlInteger(first));
  // The empty transaction id must be accepted here; it marks a position that has no trade behind
  // it yet.
  std::string second = Add({"01/16/2009 10:30:00", "ACME", "2", "2", "0", "30", "33", "32", "25", "10", ""});
  EXPECT_GT(std::stoi(second), std::stoi(first));

  HPerfRow byId;
  ASSERT_TRUE(m_dao.GetPositionById(byId, first));
  EXPECT_EQ(byId.Get(HPerfRow::kPosId), first);
  // A lookup by id returns the date as a packed number and the price as "12.5". GetPositionByTrans
  // returns the same fields as display text, "01/15/2009 10:30:00" and "12.500000", so the two
  // rows are not interchangeable.
  EXPECT_EQ(byId.Get(HPerfRow::kPosDate), std::to_string(qmtest::MakePacked(2009, 1, 15, 10, 30, 0)));
  EXPECT_EQ(byId.Get(HPerfRow::kSymName), "O'NEIL");
  EXPECT_EQ(byId.Get(HPerfRow::kPosType), "Long");
  EXPECT_EQ(byId.Get(HPerfRow::kPosOcm), "Open");
  EXPECT_EQ(byId.Get(HPerfRow::kPosEntryPrice), "12.5");
  EXPECT_EQ(byId.Get(HPerfRow::kPosSize), "300.000000");
  EXPECT_EQ(byId.Get(HPerfRow::kTransId), "101");
  EXPECT_EQ(byId.Get(HPerfRow::kPosNote), "watch \"earnings\", it's close");

  // A row read back (with display texts) can be written again.
  byId.Set(HPerfRow::kPosCurrStop, "11.75");
  // Display texts are turned back into codes on writing: "Long" and "Close" end up as 1 and 2,
  // which the raw query further down confirms. Without that, saving a row that was just read would
  // fail.
  byId.Set(HPerfRow::kPosOcm, "Close");
  ASSERT_TRUE(m_dao.ModifyPosition(byId));
  HPerfRow again;
  ASSERT_TRUE(m_dao.GetPositionById(again, first));
  EXPECT_EQ(again.Get(HPerfRow::kPosCurrStop), "11.75");
  EXPECT_EQ(again.Get(HPerfRow::kPosOcm), "Close");
  EXPECT_EQ(again.Get(HPerfRow::kPosDate), byId.Get(HPerfRow::kPosDate));
  EXPECT_EQ(again.Get(HPerfRow::kPosNote), byId.Get(HPerfRow::kPosNote));
  EXPECT_EQ(ScalarOf("select concat(pos_type, '/', pos_ocm) from position_table where pos_id = " + first), "1/2");

  // An id that is not a number modifies nothing.
  again.Set(HPerfRow::kPosId, first + " or 1 = 1");
  again.Set(HPerfRow::kPosCurrStop, "1");
  EXPECT_FALSE(m_dao.ModifyPosition(again));
  // A stop of 1 would be stored as 1000000, so a count of zero shows that neither position was
  // touched, not even the one whose id starts the text.
  EXPECT_EQ(Count("pos_curr_stop = 1000000"), "0");

  EXPECT_FALSE(m_dao.DeletePosition(first + " or 1 = 1"));
  EXPECT_EQ(Count(), "2");
  EXPECT_TRUE(m_dao.DeletePosition(first));
  EXPECT_EQ(Count(), "1");
  // Starts from a filled row so that the failed lookup can be seen to leave the caller's data
  // alone.
  HPerfRow gone = byId;
  EXPECT_FALSE(m_dao.GetPositionById(gone, first));
  EXPECT_EQ(gone.Get(HPerfRow::kPosId), first);  // untouched
}

TEST_F(TrackedPositionsTest, AnInsertTheDatabaseRefusesLeavesTheRow) {
  // NOSUCH is not in sym_table, so the insert fails, and the id stays empty because it is set only
  // by a successful insert.
  HPerfRow row = Row({"01/15/2009 10:30:00", "NOSUCH", "1", "1", "1", "1", "1", "1", "1", "1", ""});
  EXPECT_FALSE(m_dao.InsertPosition(row));
  EXPECT_EQ(row.Get(HPerfRow::kPosId), "");
  // "Sideways" is neither a side code nor a known side text. The position must be refused, not
  // stored with some default side.
  row = Row({"01/15/2009 10:30:00", "ACME", "1", "Sideways", "1", "1", "1", "1", "1", "1", ""});
  EXPECT_FALSE(m_dao.InsertPosition(row));
  EXPECT_EQ(Count(), "0");
}

// Both lookups demand a single match. Transaction 101 has one position and is found; 102 has two,
// and returning either of them would be arbitrary, so the call fails.
TEST_F(TrackedPositionsTest, LookUpsNeedExactlyOnePosition) {
  std::string a = Add({"01/15/2009 10:30:00", "ACME", "1", "1", "1", "12.5", "10", "11", "20", "300", "101"});
  Add({"01/15/2009 11:30:00", "ACME", "1", "2", "1", "12", "13", "11", "20", "300", "102"});
  Add({"01/15/2009 12:30:00", "OPT", "1", "1", "1", "2", "1", "1", "3", "5", "102"});

  HPerfRow row;
  row.Set(HPerfRow::kSymName, "keep");
  // Covers empty text, text that is no number, a number followed by more text, and a well-formed
  // id that matches nothing. The symbol "keep" set above must survive these failures.
  for (const std::string id : {"", "abc", "101 or 1 = 1", "999"}) {
    EXPECT_FALSE(m_dao.GetPositionById(row, id)) << id;
    EXPECT_FALSE(m_dao.GetPositionByTrans(row, id)) << id;
  }
  EXPECT_FALSE(m_dao.GetPositionByTrans(row, "102"));  // two positions
  EXPECT_EQ(row.Get(HPerfRow::kSymName), "keep");

  ASSERT_TRUE(m_dao.GetPositionByTrans(row, "101"));
  EXPECT_EQ(row.Get(HPerfRow::kPosId), a);
  EXPECT_EQ(row.Get(HPerfRow::kPosDate), "01/15/2009 10:30:00");
  EXPECT_EQ(row.Get(HPerfRow::kPosType), "Long");
  EXPECT_EQ(row.Get(HPerfRow::kPosEntryPrice), "12.500000");
}

// ---------------------------------------------------------------------- risk

TEST_F(TrackedPositionsTest, OpenRiskSumsTheEntryRiskPerUnitOfOpenPositions) {
  // Long 12 with stop 10: 2. Short 20 with stop 23: 3. The size does not count.
  Add({"01/15/2009 10:00:00", "ACME", "1", "1", "1", "12", "10", "11", "20", "300", ""});
  // The risk is taken from the entry loss, not from the current stop. For this short the loss of
  // 23 gives 23 - 20 = 3, whereas the current stop of 22 would give 2; the long above gives 12 -
  // 10 = 2 and not 12 - 11 = 1.
  Add({"01/15/2009 10:00:00", "OPT", "1", "2", "1", "20", "23", "22", "15", "7", ""});
  // Not open, or another account: left out.
  Add({"01/15/2009 10:00:00", "ACME", "1", "1", "0", "50", "10", "11", "60", "1", ""});
  Add({"01/15/2009 10:00:00", "ACME", "1", "1", "2", "50", "10", "11", "60", "1", ""});
  Add({"01/15/2009 10:00:00", "ACME", "2", "1", "1", "50", "10", "11", "60", "1", ""});

  // Starts at -1, a value no valid sum here produces, so an untouched result can be told from a
  // computed one.
  double risk = -1;
  ASSERT_TRUE(m_dao.GetOpenRisk("1", risk));
  EXPECT_DOUBLE_EQ(risk, 5.0);
  // An account without positions is a success with a risk of 0, not a failure.
  ASSERT_TRUE(m_dao.GetOpenRisk("3", risk));
  EXPECT_DOUBLE_EQ(risk, 0.0);
  risk = -1;
  EXPECT_FALSE(m_dao.GetOpenRisk("1 or 1 = 1", risk));
  EXPECT_FALSE(m_dao.GetOpenRisk("", risk));
  EXPECT_DOUBLE_EQ(risk, -1);
}

TEST_F(TrackedPositionsTest, MaximumRiskPerPositionOfAccounts) {
  // 50,000 starting cash and 2 % per position: 1,000 per position.
  ASSERT_TRUE(Exec("update accts_table set acct_start_cash = 50000000000, acct_risk_per_pos = 2000000 "
                   "where acct_id = 1"));
  ASSERT_TRUE(Exec("update accts_table set acct_start_cash = 12345670000, acct_risk_per_pos = 1500000 "
                   "where acct_id = 2"));
  ASSERT_TRUE(Exec("update accts_table set acct_start_cash = 1000000000 where acct_id = 3"));
  using RiskMap = std::map<int, std::pair<double, double>>;
  // The made-up entry for account 77 shows that a successful call replaces the map's contents
  // instead of adding to them.
  RiskMap risks{{77, {1, 1}}};

  // Without a current client a selector is an account id: nothing matches.
  ASSERT_TRUE(m_dao.GetMaxPositionRisk(risks, "-1"));
  EXPECT_TRUE(risks.empty());
  ASSERT_TRUE(m_dao.GetMaxPositionRisk(risks, "1"));
  ASSERT_EQ(risks.size(), 1u);
  // The first value of the pair is the amount, 50,000 x 2 / 100 = 1,000, and the second is the
  // percentage itself. Both are already scaled down from the stored integers.
  EXPECT_DOUBLE_EQ(risks[1].first, 1000.0);
  EXPECT_DOUBLE_EQ(risks[1].second, 2.0);

  // From here on negative selectors have a meaning: -1 is the client's accounts together, -2 the
  // taxable ones and -3 the others. A plain id is not limited to the client, since account 3
  // belongs to client 2 and is still found. An unknown id such as 99 succeeds with an empty map.
  ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  const struct {
    std::string selector;
    std::vector<int> accounts;
  } cases[] = {{"-1", {1, 2}}, {"-2", {1}}, {"-3", {2}}, {"3", {3}}, {"99", {}}};
  for (const auto& c : cases) {
    ASSERT_TRUE(m_dao.GetMaxPositionRisk(risks, c.selector)) << c.selector;
    // A std::map iterates in ascending key order, so the expected account lists have to be sorted.
    std::vector<int> keys;
    for (const auto& [id, pair] : risks) keys.push_back(id);
    EXPECT_EQ(keys, c.accounts) << c.selector;
  }
  ASSERT_TRUE(m_dao.GetMaxPositionRisk(risks, "-3"));
  EXPECT_NEAR(risks[2].first, 185.185050, 1e-6);  // 12,345.67 x 1.5 %
  EXPECT_DOUBLE_EQ(risks[2].second, 1.5);

  // A selector that is not a number leaves the map as it was.
  EXPECT_FALSE(m_dao.GetMaxPositionRisk(risks, "1 or 1 = 1"));
  // The one entry left is account 2 from the -3 call before.
  EXPECT_EQ(risks.size(), 1u);
}

// The two functions agree on sides 1 and 2 and differ elsewhere. The gain is first - second for
// side 1 and second - first otherwise; the price delta is second - first for side 2 and first -
// second otherwise. So 12 and 10 with side 0 or 3 give a gain of -2 but a risk of 2, and merging
// the functions would break these cases.
TEST(PositionDeltas, GainAndRiskTreatSidesDifferently) {
  const struct {
    double first, second;
    int side;
    double gain, risk;
  } cases[] = {
      {12, 10, 2, -2, -2}, {12, 10, 0, -2, 2}, {12, 10, 1, 2, 2}, {10, 12, 1, -2, -2},
      {10, 12, 2, 2, 2},   {12, 10, 3, -2, 2}, {5.5, 5.5, 2, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(PositionGainDelta(c.first, c.second, c.side), c.gain) << c.first << " " << c.side;
    EXPECT_DOUBLE_EQ(PositionPriceDelta(c.first, c.second, c.side), c.risk) << c.first << " " << c.side;
  }
}

// ------------------------------------------------------------ position lists

class PositionListTest : public TrackedPositionsTest {
 protected:
  void SetUp() override {
    TrackedPositionsTest::SetUp();
    // Whole days are local days: the bounds and the stored dates are UTC.
    p1 = Add({"01/15/2009 00:00:00", "ACME", "1", "1", "1", "10", "9", "9", "12", "100", "101"});
    // New York is five hours behind UTC in January, so this position falls at 04:30 UTC on the
    // 16th and still belongs to the 15th. The one at 23:59:59 on the 14th is 04:59:59 UTC on the
    // 15th and must stay out. Treating the range as UTC days would get both wrong.
    p2 = Add({"01/15/2009 23:30:00", "OPT", "2", "2", "1", "3", "4", "4", "1", "5", "101"});
    p3 = Add({"01/15/2009 12:00:00", "FUND", "1", "1", "1", "9", "8", "8", "11", "10", "102"});
    Add({"01/16/2009 00:30:00", "ACME", "1", "1", "1", "10", "9", "9", "12", "100", "101"});
    Add({"01/14/2009 23:59:59", "ACME", "1", "1", "1", "10", "9", "9", "12", "100", "101"});
    p6 = Add({"01/15/2009 10:00:00", "ACME", "3", "1", "1", "10", "9", "9", "12", "100", "101"});
    // Same day and account as p1 but state 0 and no transaction. It must be listed even with
    // duplicates hidden: a position without a transaction does not count as a duplicate.
    p7 = Add({"01/15/2009 09:00:00", "ACME", "1", "1", "0", "10", "9", "9", "12", "100", ""});
    // From and to are the same date, and the range still covers the whole day, from p1 at midnight
    // to p2 at 23:30.
    m_criteria.m_From.SetDate(2009, 1, 15);
    m_criteria.m_To.SetDate(2009, 1, 15);
  }

  // A member and not a local of SetUp, so the zone is in force before the positions are added and
  // stays so until the test object is destroyed.
  qmtest::ScopedTz m_zone{"America/New_York"};
  HReportCriteria m_criteria;
  std::string p1, p2, p3, p6, p7;
};

TEST_F(PositionListTest, SelectsByAccountRangeFilterAndState) {
  ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  // Each case changes one filter against the first. With duplicates shown, p3 appears between p1
  // and p2 because the list is sorted by date, not by id. Modes 1, 2 and 5 pick p1, p2 and p3 by
  // symbol type, and mode 3 matches none of the seeded symbols. Mode 11 goes by m_Symbol, but only
  // when m_bSymbolChosen is set; otherwise it lists them all.
  const struct {
    std::string account;
    int mode;
    bool symbolChosen;
    int state;
    bool showDuplicates;
    std::vector<std::string> expected;
  } cases[] = {
      {"-1", -1, false, 1, false, {p1, p2}},
      {"-1", -1, false, 1, true, {p1, p3, p2}},
      {"-2", -1, false, 1, false, {p1}},
      {"-3", -1, false, 1, false, {p2}},
      {"3", -1, false, 1, false, {p6}},
      {"-1", 1, false, 1, true, {p1}},
      {"-1", 2, false, 1, true, {p2}},
      {"-1", 3, false, 1, true, {}},
      {"-1", 5, false, 1, true, {p3}},
      {"-1", 11, true, 1, true, {p2}},
      {"-1", 11, false, 1, true, {p1, p3, p2}},
      {"-1", -1, false, 0, false, {p7}},
      {"-1", -1, false, 2, false, {}},
  };
  for (const auto& c : cases) {
    m_criteria.m_AccountId = c.account;
    m_criteria.m_Mode = c.mode;
    m_criteria.m_Symbol = "OPT";
    m_criteria.m_bSymbolChosen = c.symbolChosen;
    g_bShowDuplicates = c.showDuplicates;
    DBQueryResult result;
    ASSERT_TRUE(m_dao.GetOpenPositions(result, m_criteria, c.state)) << c.account << " " << c.mode;
    EXPECT_EQ(Ids(result), c.expected) << c.account << " mode " << c.mode << " state " << c.state;
    // Mode 11 returns one column fewer than the others, even when no symbol was chosen, so code
    // that reads the fourteenth column has to check the mode first.
    EXPECT_EQ(result.getFields().size(), c.mode == 11 ? 13u : 14u);
  }
}

TEST_F(PositionListTest, AllForexListsTheCurrencyContractsNotTheConversions) {
  ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values "
                   "('EURUSD', 'EURUSD', 10), ('EUR', 'EUR', 13)"));
  // The two positions match in account, state and transaction, so only the symbol type can
  // separate them: type 10 is listed and type 13 is not. The positions from SetUp have types
  // outside this mode.
  const std::string contract = Add({"01/15/2009 11:00:00", "EURUSD", "1", "1", "1", "1", "1", "1", "2", "5", "101"});
  Add({"01/15/2009 11:30:00", "EUR", "1", "1", "1", "1", "1", "1", "2", "5", "101"});
  m_criteria.m_AccountId = "-1";
  m_criteria.m_Mode = ModeTypeAllFOREX;
  g_bShowDuplicates = true;
  DBQueryResult result;
  ASSERT_TRUE(m_dao.GetOpenPositions(result, m_criteria, 1));
  EXPECT_EQ(Ids(result), std::vector<std::string>{contract});
}

TEST_F(PositionListTest, RowsCarryDisplayTextsPricesAndContractSize) {
  ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  m_criteria.m_AccountId = "-1";
  g_bShowDuplicates = false;
  DBQueryResult result;
  ASSERT_TRUE(m_dao.GetOpenPositions(result, m_criteria, 1));
  ASSERT_EQ(result.size(), 2);
  // The market price of 15 comes from sym_table, not from the position. ACME has no contract size,
  // and the list fills in 1.000000 so that multiplying by it stays harmless.
  EXPECT_EQ(result[0], (HRow{p1, "01/15/2009 00:00:00", "ACME", "Long", "100.000000", "10", "12", "9", "15", "9",
                             "1", "Open", "101", "1.000000"}));
  EXPECT_EQ(result[1][1], "01/15/2009 23:30:00");
  EXPECT_EQ(result[1][3], "Short");
  // OPT's stored price of 2500000 shown without trailing zeros, while sizes keep six decimals.
  EXPECT_EQ(result[1][8], "2.5");
  EXPECT_DOUBLE_EQ(StrToDouble(result[1][13]), 100.0);
}

TEST_F(PositionListTest, AccountTextsAreAccountIdsWithoutAClient) {
  // Without a client, -1 is looked up as an account id. No account has that id, so the call
  // succeeds with an empty list.
  m_criteria.m_AccountId = "-1";
  DBQueryResult result;
  EXPECT_TRUE(m_dao.GetOpenPositions(result, m_criteria, 1));
  EXPECT_EQ(result.size(), 0);
  m_criteria.m_AccountId = "1";
  g_bShowDuplicates = false;
  EXPECT_TRUE(m_dao.GetOpenPositions(result, m_criteria, 1));
  EXPECT_EQ(Ids(result), (std::vector<std::string>{p1}));

  // A symbol with an apostrophe is found; account texts that are not numbers are refused.
  std::string quoted = Add({"01/15/2009 08:00:00", "O'NEIL", "1", "1", "0", "1", "1", "1", "1", "1", ""});
  m_criteria.m_Mode = 11;
  m_criteria.m_bSymbolChosen = true;
  m_criteria.m_Symbol = "O'NEIL";
  DBQueryResult one;
  EXPECT_TRUE(m_dao.GetOpenPositions(one, m_criteria, 0));
  // p7 has the same account, day and state, so the symbol filter alone keeps it out.
  EXPECT_EQ(Ids(one), (std::vector<std::string>{quoted}));
  for (const std::string text : {"", "1 or 1 = 1"}) {
    m_criteria.m_AccountId = text;
    DBQueryResult none;
    EXPECT_FALSE(m_dao.GetOpenPositions(none, m_criteria, 0)) << text;
  }
}

// ------------------------------------------------------------ backup, import

TEST_F(TrackedPositionsTest, BackupRowsRestoreThroughTheImport) {
  std::string open = Add({"01/15/2009 10:30:00", "O'NEIL", "1", "2", "1", "12.5", "13", "12.75", "9", "300",
                          "101"});
  std::string watched = Add({"01/14/2009 10:30:00", "ACME", "2", "1", "0", "30", "28", "29", "35", "10", ""});
  Add({"01/13/2009 10:30:00", "ACME", "1", "1", "2", "30", "28", "29", "35", "10", ""});  // closed
  Add({"01/12/2009 10:30:00", "ACME", "3", "1", "1", "30", "28", "29", "35", "10", ""});  // other client
  // The note is written in its stored, entity-encoded form because this statement bypasses the
  // DAO. It makes the backup carry quotes and angle brackets, which would break the tag text if
  // they were written unescaped.
  ASSERT_TRUE(Exec("update position_table set pos_note = 'a &quot;quoted&quot; note, <b>', pos_init_stop = 12000000 "
                   "where pos_id = " + open));

  DBQueryResult all;
  ASSERT_TRUE(m_dao.SelectPositionsForBackup(all));
  EXPECT_EQ(all.size(), 3);  // no client: every client's positions that are not closed

  ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  DBQueryResult rows;
  ASSERT_TRUE(m_dao.SelectPositionsForBackup(rows));
  ASSERT_EQ(rows.size(), 2);
  // Sorted by date: the watched position of the 14th comes first although it was inserted second.
  EXPECT_EQ(Ids(rows), (std::vector<std::string>{watched, open}));
  EXPECT_EQ(rows.getFields().size(), 18u);

  // Written as a client backup writes it and read back by the import.
  std::ostringstream text;
  text << "<Database>\n";
  ASSERT_TRUE(Database::Instance()->dump(text, rows, "position_table"));
  text << "</Database>\n";
  auto tree = qmtest::ReadTagText(text.str());
  ASSERT_TRUE(tree);
  HTag* table = tree->GetFirstChild("table");
  ASSERT_NE(table, nullptr);
  // Snapshot of what the backup should hold, with the same conditions: not closed, not the other
  // client's account. Ids are left out because the import assigns new ones. IFNULL is needed since
  // concat_ws skips NULL, which would drop a missing transaction from the text without a trace.
  std::string before = ScalarOf("select group_concat(concat_ws('|', pos_date, sym_name, acct_id, pos_type, "
                                "pos_ocm, pos_entry_price, pos_curr_stop, pos_size, IFNULL(trans_id, 'none'), "
                                "pos_init_stop, pos_note) order by pos_date) from position_table where pos_ocm <> 2 "
                                "and acct_id <> 3");
  ASSERT_TRUE(Exec("delete from position_table"));

  ImportIdMap maps;
  // Maps from ids in the backup to ids in the database; here they are the same because accounts
  // and transactions were not deleted. The import needs both maps.
  maps["accts_table"] = {{1, 1}, {2, 2}};
  maps["trans_table"] = {{101, 101}};
  ASSERT_TRUE(Database::Instance()->BeginTransaction());
  ASSERT_TRUE(m_dao.ImportFromTag(table, maps));
  ASSERT_TRUE(Database::Instance()->EndTransaction(1));
  EXPECT_EQ(ScalarOf("select group_concat(concat_ws('|', pos_date, sym_name, acct_id, pos_type, pos_ocm, "
                     "pos_entry_price, pos_curr_stop, pos_size, IFNULL(trans_id, 'none'), pos_init_stop, pos_note) "
                     "order by pos_date) from position_table"),
            before);
}

TEST_F(TrackedPositionsTest, ImportRenumbersAndSkipsUnknownReferences) {
  AddTrans(500, 2, 0);
  auto tree = qmtest::ReadTagText(
      "<table name=\"position_table\">"
      "<element pos_id=\"7\" pos_date=\"01/15/2009 10:00:00\" sym_name=\"ACME\" acct_id=\"10\" pos_type=\"1\" "
      "pos_ocm=\"1\" pos_entry_price=\"12\" trans_id=\"900\"></element>"
      "<element pos_id=\"8\" pos_date=\"01/15/2009 11:00:00\" sym_name=\"ACME\" acct_id=\"10\" pos_type=\"1\" "
      "pos_ocm=\"0\" pos_entry_price=\"13\"></element>"
      "<element pos_id=\"9\" pos_date=\"01/15/2009 12:00:00\" sym_name=\"ACME\" acct_id=\"11\" pos_type=\"2\" "
      "pos_ocm=\"1\" pos_entry_price=\"14\" trans_id=\"\"></element>"
      "<element pos_id=\"10\" pos_date=\"01/15/2009 13:00:00\" sym_name=\"ACME\" acct_id=\"10\" pos_type=\"1\" "
      "pos_ocm=\"1\" pos_entry_price=\"15\" trans_id=\"901\"></element>"
      "<element pos_id=\"11\" pos_date=\"01/15/2009 14:00:00\" sym_name=\"ACME\" acct_id=\"12\" pos_type=\"1\" "
      "pos_ocm=\"1\" pos_entry_price=\"16\"></element>"
      "</table>");
  ASSERT_TRUE(tree);
  // Takes id 9, which is also used in the tag text. The imported element 9 must get a fresh id
  // instead of overwriting this row or failing on it.
  ASSERT_TRUE(Exec("insert into position_table (pos_id, pos_date, sym_name, acct_id, pos_type, pos_ocm) "
                   "values (9, '2009-01-01', 'ACME', 1, 1, 1)"));  // an existing id is not reused
  ImportIdMap maps;
  maps["accts_table"] = {{10, 1}, {11, 2}};
  maps["trans_table"] = {{900, 500}};
  ASSERT_TRUE(m_dao.ImportFromTag(tree.get(), maps));

  // 7: transaction renumbered; 8: no transaction; 9: an empty transaction id is
  // none; 10: unknown transaction and 11: unknown account are skipped.
  EXPECT_EQ(Count(), "4");
  EXPECT_EQ(ScalarOf("select concat(acct_id, '/', trans_id) from position_table where pos_entry_price = 12000000"),
            "1/500");
  EXPECT_EQ(ScalarOf("select concat(acct_id, '/', IFNULL(trans_id, 'none')) from position_table "
                     "where pos_entry_price = 13000000"),
            "1/none");
  EXPECT_EQ(ScalarOf("select concat(acct_id, '/', IFNULL(trans_id, 'none'), '/', pos_id <> 9) from position_table "
                     "where pos_entry_price = 14000000"),
            "2/none/1");
  // Imported positions are recorded under their old ids with 0 in place of a new id, so the
  // entries tell which elements went in but cannot be used to renumber references. Elements 10 and
  // 11 were skipped and have no entry.
  EXPECT_EQ(maps["position_table"], (ImportIds{{7, 0}, {8, 0}, {9, 0}}));

  // Without either map nothing is imported.
  for (const char* missing : {"accts_table", "trans_table"}) {
    // Works on a copy and drops the position entries left by the import above, so an entry found
    // afterwards could only come from this call. A missing map still counts as success.
    ImportIdMap partial = maps;
    partial.erase(missing);
    partial.erase("position_table");
    ASSERT_TRUE(m_dao.ImportFromTag(tree.get(), partial));
    EXPECT_EQ(partial.count("position_table"), 0u);
  }
  EXPECT_EQ(Count(), "4");
}

TEST_F(TrackedPositionsTest, AFailedImportInsertRollsTheImportBack) {
  auto tree = qmtest::ReadTagText(
      "<table name=\"position_table\">"
      "<element pos_id=\"1\" pos_date=\"01/15/2009 10:00:00\" sym_name=\"ACME\" acct_id=\"1\" pos_type=\"1\" "
      "pos_ocm=\"1\"></element>"
      "<element pos_id=\"2\" pos_date=\"01/15/2009 10:00:00\" sym_name=\"NOSUCH\" acct_id=\"1\" pos_type=\"1\" "
      "pos_ocm=\"1\"></element>"
      "</table>");
  ASSERT_TRUE(tree);
  ImportIdMap maps;
  maps["accts_table"] = {{1, 1}};
  // An empty map is not the same as a missing one: without this entry the import would do nothing
  // and return true, and the bad second element would never be reached.
  maps["trans_table"] = {};
  ASSERT_TRUE(Database::Instance()->BeginTransaction());
  Add({"01/15/2009 10:00:00", "OPT", "1", "1", "1", "1", "1", "1", "1", "1", ""});  // earlier in the import
  EXPECT_FALSE(m_dao.ImportFromTag(tree.get(), maps));
  // The test does not end the transaction itself; the failed import has already rolled it back.
  // That removes the first element and also the OPT position added before the call, so a caller
  // must not expect earlier work in the same transaction to survive.
  EXPECT_EQ(Count(), "0");
  EXPECT_EQ(maps.count("position_table"), 0u);
}

// ------------------------------------------------------------------- history

class RiskRewardHistoryTest : public ::testing::Test {
 protected:
  // remove_all copes with a missing path as well as with the folder that one of the tests creates
  // in place of the file.
  void SetUp() override { std::filesystem::remove_all(Path()); }
  void TearDown() override { std::filesystem::remove_all(Path()); }
  static std::string Path() { return GetDataFolderPath() + "/risk_reward_history.csv"; }
  static std::string Contents() {
    // Binary mode keeps line ends as they are in the file, so the comparison is byte for byte.
    std::ifstream in(Path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Fills the 21 fields that match the header's columns. Each value names its own index, so a
  // swapped or lost column shows up in the comparison.
  static HFieldRecord Row(const std::string& symbol) {
    HFieldRecord row;
    for (int id = 0; id < 21; ++id) row.AddField(id, "v" + std::to_string(id));
    row.Set(0, symbol);
    return row;
  }
};

// Must match the exporter's header exactly, including the blank after each comma, which the data
// rows do not have.
const char* const kHeader =
    "Symbol, Date Updated, Date Transacted, Action, Quantity, Description, Price, Commission, Sec. Fee, "
    "Misc. Fee, Fed. Tax, Ex./Assign Basis Adj, Amount, Initial Stop-Loss, Stop Loss, Market Price, Price Goal, "
    "Account, ID, Note, Diary Note\n";

TEST_F(RiskRewardHistoryTest, TheFirstExportWritesTheHeaderLaterOnesAppend) {
  // The error code overload keeps a folder that still holds other files from throwing. When the
  // removal works, the next call has to create the folder again.
  std::error_code ec;
  std::filesystem::remove(GetDataFolderPath(), ec);  // only when empty
  EXPECT_EQ(HPositionDAO::GetDataFolder(), GetDataFolderPath());
  EXPECT_TRUE(DirectoryExists(GetDataFolderPath()));

  HPositionDAO dao;
  ASSERT_TRUE(dao.ExportRiskRewardHistory(Row("ACME")));
  std::string line1 = "ACME,v1,v2,v3,v4,v5,v6,v7,v8,v9,v10,v11,v12,v13,v14,v15,v16,v17,v18,v19,v20\n";
  EXPECT_EQ(Contents(), kHeader + line1);

  HFieldRecord tricky = Row("O'NEIL");
  // A value with commas or quotes is wrapped in quotes and its own quotes are doubled. The line
  // end in the note becomes a blank, so that value needs no quoting and a record stays on one
  // line.
  tricky.Set(5, "Buy 1,000, \"at market\"");
  tricky.Set(19, "two\nlines");
  ASSERT_TRUE(dao.ExportRiskRewardHistory(tricky));
  std::string line2 =
      "O'NEIL,v1,v2,v3,v4,\"Buy 1,000, \"\"at market\"\"\",v6,v7,v8,v9,v10,v11,v12,v13,v14,v15,v16,v17,v18,"
      "two lines,v20\n";  // a line end inside a value is written as a blank
  EXPECT_EQ(Contents(), kHeader + line1 + line2);
}

TEST_F(RiskRewardHistoryTest, TheHistoryIsTheOwnersAloneAndNoCellIsAFormula) {
  // Called for its side effect: the folder must exist before the stream below can create the file.
  HPositionDAO::GetDataFolder();
  // A history an earlier build left readable by everyone.
  std::ofstream(Path(), std::ios::binary) << kHeader;
  std::filesystem::permissions(Path(), std::filesystem::perms::all);
  HFieldRecord row = Row("ACME");
  // A text starting with an equals sign gets a leading apostrophe so that a spreadsheet shows it
  // instead of evaluating it. The -5 is a plain number and stays as it is, otherwise negative
  // amounts would turn into text.
  row.Set(19, "=HYPERLINK(\"http://example.invalid\",\"x\")");
  row.Set(20, "-5");
  HPositionDAO dao;
  ASSERT_TRUE(dao.ExportRiskRewardHistory(row));
  EXPECT_EQ(Contents(), std::string(kHeader) +
                            "ACME,v1,v2,v3,v4,v5,v6,v7,v8,v9,v10,v11,v12,v13,v14,v15,v16,v17,v18,"
                            "\"'=HYPERLINK(\"\"http://example.invalid\"\",\"\"x\"\")\",-5\n");
  // The file starts with full permissions, so this shows that the export narrows an existing file
  // too and not just one it creates.
  EXPECT_EQ(std::filesystem::status(Path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(RiskRewardHistoryTest, AFileThatCannotBeOpenedIsReported) {
  HPositionDAO::GetDataFolder();
  // Opening a directory for writing fails whatever the user's rights are, which makes this a
  // dependable way to provoke the error.
  std::filesystem::create_directory(Path());  // a folder where the file should be
  HPositionDAO dao;
  EXPECT_FALSE(dao.ExportRiskRewardHistory(Row("ACME")));
}

}  // namespace
