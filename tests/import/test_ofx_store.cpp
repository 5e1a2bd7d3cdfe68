// Storing a parsed OFX statement for an account: every table the response
// writes, the replay of a statement, the status errors, and a write that the
// database refuses part-way through.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/HTag.h"
#include "import/ofx/HOfxResponse.h"
#include "import/ofx/HOfxSgmlReader.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/transactions/HTransDAO.h"
#include "tests/import/OfxTestSupport.h"

namespace {

using ofxtest::RecordList;

// The names double as markers: the store test tells the XML file from the SGML one by comparing
// pointers with these constants, so its cases must name the constants and not repeat the text.
const char* const kSgmlFile = "statement-102.ofx";
const char* const kXmlFile = "statement-211.ofx";

// Positions added to the fixture's list: a fund, a short stock, a POSTYPE in
// lower case (left out) and IBM a second time (its values win).
const char* const kMorePositions =
    "<POSSTOCK><INVPOS><SECID><UNIQUEID>000886101</UNIQUEID><UNIQUEIDTYPE>CUSIP</UNIQUEIDTYPE></SECID>"
    "<HELDINACCT>SHORT</HELDINACCT><POSTYPE>SHORT</POSTYPE><UNITS>-50</UNITS><UNITPRICE>29.00</UNITPRICE>"
    "<MKTVAL>-1450.00</MKTVAL></INVPOS></POSSTOCK>"
    "<POSSTOCK><INVPOS><SECID><UNIQUEID>000886101</UNIQUEID><UNIQUEIDTYPE>CUSIP</UNIQUEIDTYPE></SECID>"
    "<POSTYPE>long</POSTYPE><UNITS>999</UNITS><MKTVAL>1</MKTVAL></INVPOS></POSSTOCK>"
    "<POSSTOCK><INVPOS><SECID><UNIQUEID>459200101</UNIQUEID><UNIQUEIDTYPE>CUSIP</UNIQUEIDTYPE></SECID>"
    "<POSTYPE>LONG</POSTYPE><UNITS>130</UNITS><MKTVAL>16380.00</MKTVAL></INVPOS></POSSTOCK>"
    "<POSMF><INVPOS><SECID><UNIQUEID>411511108</UNIQUEID><UNIQUEIDTYPE>CUSIP</UNIQUEIDTYPE></SECID>"
    "<POSTYPE>LONG</POSTYPE><UNITS>13</UNITS><MKTVAL>146.90</MKTVAL></INVPOS></POSMF>";

// The extra positions go in front of the first closing INVPOSLIST tag, which puts them after the
// fixture's own, so the second IBM entry is read last. A file without that tag comes back
// unchanged.
std::string Statement(const char* file) {
  std::string text = ofxtest::ReadBytes(ofxtest::FixturePath(file));
  const std::size_t end = text.find("</INVPOSLIST>");
  if (end != std::string::npos) text.insert(end, kMorePositions);
  return text;
}

// The text with the first occurrence of from replaced.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // A text without the wanted piece comes back as it was, with no error. Callers that rely on the
  // change have to compare the result with the original, as the status test does.
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The caller names the format; it is not detected from the text.
std::unique_ptr<HTag> Parse(const std::string& text, bool xml) {
  return xml ? ofxtest::ParseXml(text) : ofxtest::ParseSgml(text);
}

// Every row of a select as "a|b|c".
std::vector<std::string> Rows(const std::string& sql) {
  // A failed select gives the single row "<failed>", so it can't pass for an empty table. Columns
  // are joined with a bar between them, which leaves a trailing bar when the last one is empty, as
  // in "ACME|0|000886101|".
  DBQueryResult rows;
  std::vector<std::string> out;
  if (!Database::Instance()->Select(sql, rows, true, false, false)) return {"<failed>"};
  for (const HRow& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + row[i];
    out.push_back(line);
  }
  return out;
}

// One row for each symbol and side: port_type is 1 for a long position and 2 for a short one. The
// sort order makes the rows comparable with a literal list.
std::vector<std::string> Positions(int acct) {
  return Rows("select sym_name, port_type, port_open_qty, port_last_qty, port_value from port_table where acct_id = " +
              std::to_string(acct) + " order by sym_name, port_type");
}
std::vector<std::string> Balances(int acct) {
  return Rows("select acct_cash_avail, acct_margin_balance, acct_short_balance from accts_table where acct_id = " +
              std::to_string(acct));
}
// Sorted by note id, not by time or order of insertion. Tests that pick a trade by its index
// depend on this order.
std::vector<std::string> Trades(int acct) {
  return Rows(
      "select trans_note_id, sym_name, trans_action, trans_qty, trans_dttrade from trans_table where "
      "acct_id = " +
      std::to_string(acct) + " order by trans_note_id");
}
// Only events of type 0 and 1 with a multiple above 0 are listed. AllTables therefore counts the
// rows of corp_event_table separately, to notice any other event that was added.
std::vector<std::string> Splits() {
  return Rows(
      "select sym_name, event_type, event_multiple, event_divisor, event_date from corp_event_table where "
      "event_type in (0, 1) and event_multiple > 0 order by sym_name");
}
// Only symbols with a CUSIP are listed. After SetUp that is HBFND alone, so a size of 1 means that
// no security of the statement was filed; IBM appears once the statement has given it its number.
std::vector<std::string> Symbols() {
  return Rows(
      "select sym_name, sym_type, sym_cusid, sym_under from sym_table where sym_cusid is not null and "
      "sym_cusid <> '' order by sym_name");
}

// Everything a response may write, for comparisons of whole states.
std::vector<std::string> AllTables() {
  // Both accounts are read, so a row written to the wrong one shows up as a difference too.
  std::vector<std::string> all;
  for (const auto& part : {Symbols(), Positions(1), Positions(2), Balances(1), Balances(2), Trades(1), Trades(2),
                           Rows("select count(*) from corp_event_table")})
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The packed date as text, the form in which the date fields of a record are set here.
std::string Packed(int y, int mo, int d, int h, int mi, int s) {
  return std::to_string(qmtest::MakePacked(y, mo, d, h, mi, s));
}

// A trigger that refuses every insert into the table, dropped again at the
// end of the test (a fresh database keeps the tables and their triggers).
// A table whose inserts fail as a deadlock would: the server has rolled the
// transaction back (a row refused on its own is left out and listed
// instead).
class RefusedInserts {
 public:
  // The trigger has a fixed name, so only one of these objects can hold a trigger at a time.
  // Whether it could be created is kept in created, which a test has to check before it relies on
  // the refusal.
  explicit RefusedInserts(const std::string& table) {
    created = qmtest::Exec("create trigger qm_test_refuse before insert on " + table +
                           " for each row signal sqlstate '40001' set mysql_errno = 1213, "
                           "message_text = 'deadlock'");
  }
  ~RefusedInserts() { Drop(); }
  // May be called in the middle of a test to let inserts through again. Clearing created keeps the
  // destructor from dropping the trigger a second time.
  void Drop() {
    if (created) qmtest::Exec("drop trigger qm_test_refuse");
    created = false;
  }
  bool created = false;
};

// Fixture with two accounts and two symbols known beforehand: HBFND, found by its CUSIP, and IBM,
// found without one.
class OfxStoreTest : public ofxtest::OfxDatabaseTest {
 protected:
  // Loops call this again by hand for each case, and the counts they expect hold only if the base
  // class starts from a database without the rows of the case before.
  void SetUp() override {
    ofxtest::OfxDatabaseTest::SetUp();
    ASSERT_TRUE(qmtest::InsertAccount(2, "Second"));
    ASSERT_TRUE(
        qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_cusid, sym_desc) "
                     "values ('HBFND', 'HBFND', 6, '411511108', 'Harbor bond')"));
    // IBM is stored without a CUSIP on purpose: the statement has to supply 459200101 to this row
    // instead of adding a second IBM.
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('IBM', 'IBM', 0)"));
  }

  // A stored trade of the account at the time of the statement's IBM buy.
  void StoreCollidingTrade(int acct) {
    // The clash is one of time only. OLD-1 is not an id of the statement, so the statement's IBM
    // buy must still be stored and must not count as a duplicate. The records are not deleted
    // here, since InsertRecords takes them over and empties the vector when it succeeds.
    std::vector<DBData*> records{new DBData("trans_schema")};
    DBData& r = *records[0];
    r.SetField("acct_id", acct);
    r.SetField("sym_name", "IBM");
    r.SetField("trans_action", 0);
    r.SetField("trans_pos", 1);
    r.SetField("trans_type", 1);
    r.SetField("trans_qty", "1");
    r.SetField("trans_unitprice", "120");
    r.SetField("trans_total", "120");
    r.SetField("trans_dttrade", Packed(2020, 1, 15, 9, 30, 0));
    r.SetField("trans_dtsettle", Packed(2020, 1, 17, 0, 0, 0));
    r.SetField("trans_note_id", "OLD-1");
    HTransDAO dao;
    ASSERT_TRUE(dao.InsertRecords(records));
  }

  // The tree has to outlive the call, as the response reads from it. The response comes from the
  // caller, so that its errors, write state and dates can be examined afterwards. Mode 0 is a sync
  // and mode 1 a file; they differ in what a status error stops and in how a trade at an occupied
  // time is stored.
  bool Apply(const std::string& text, bool xml, int acct, int mode, RecordList& duplicates, HOfxResponse& response) {
    std::unique_ptr<HTag> tree = Parse(text, xml);
    EXPECT_NE(tree, nullptr);
    response.m_brokerId = 1010;
    return response.ApplyOfxResponse(tree.get(), duplicates.records, std::to_string(acct), mode);
  }
};

// Runs both formats and both modes. The first pass must fill every table, and the second must find
// all 17 transactions stored and change nothing but the balance that the test has spoiled in
// between.
TEST_F(OfxStoreTest, AStatementStoresEveryTableAndAReplayOnlyUpdates) {
  struct Case {
    const char* file;
    int acct;
    int mode;
    const char* ibmBuyTime;  // the new IBM buy, which collides with a stored trade
  };
  // Mode 1 moves the new IBM buy one second on, from 09:30:00 to 09:30:01, because OLD-1 holds
  // that time already. Mode 0 leaves it at 09:30:00 beside the stored trade.
  for (const Case& c : {Case{kSgmlFile, 1, 1, "01/15/2020 09:30:01"}, Case{kXmlFile, 2, 1, "01/15/2020 09:30:01"},
                        Case{kSgmlFile, 2, 0, "01/15/2020 09:30:00"}}) {
    SCOPED_TRACE(std::string(c.file) + " mode " + std::to_string(c.mode));
    SetUp();
    StoreCollidingTrade(c.acct);
    // Compares addresses, not characters, which works because the cases hold the constants
    // themselves.
    const bool xml = c.file == kXmlFile;
    {
      // The block ends the first response before the replay, so the second one has to find the
      // stored ids in the database and can't take them from memory.
      RecordList duplicates;
      HOfxResponse response;
      Apply(Statement(c.file), xml, c.acct, c.mode, duplicates, response);
      EXPECT_FALSE(response.HasErrors());
      EXPECT_FALSE(response.WriteFailed());
      EXPECT_TRUE(duplicates.records.empty());
      EXPECT_EQ(response.m_dtEnd, "20200630");
    }
    EXPECT_EQ(Symbols(),
              (std::vector<std::string>{"ACME|0|000886101|", "ACME 200620C30|1|ACME200C1|ACME", "HBFND|6|411511108|",
                                        "IBM|0|459200101|", "XYZ 200417P20|2|IBM0200P1|!STOCK!"}))
        << ::testing::PrintToString(Symbols());
    // The short ACME row and the HBFND row come from the added positions. The lower-case long
    // entry of 999 units is missing, and IBM has the 130 units of its second entry. The call has a
    // row although its quantity is 0.
    const std::vector<std::string> positions = Positions(c.acct);
    EXPECT_EQ(positions,
              (std::vector<std::string>{"ACME|2|-50.000000|-50.000000|-1450", "ACME 200620C30|1|0.000000|0.000000|0",
                                        "HBFND|1|13.000000|13.000000|146.9", "IBM|1|130.000000|130.000000|16380"}))
        << ::testing::PrintToString(positions);
    EXPECT_EQ(Balances(c.acct), (std::vector<std::string>{"1520.33|0|-1494.98"}))
        << ::testing::PrintToString(Balances(c.acct));
    const std::vector<std::string> trades = Trades(c.acct);
    // 17 trades of the statement and OLD-1 make 18. This is an ASSERT because the next lines index
    // into the list.
    ASSERT_EQ(trades.size(), 18u) << ::testing::PrintToString(trades);
    EXPECT_EQ(trades[0], std::string("B-1001|IBM|0|100.000000|") + c.ibmBuyTime) << ::testing::PrintToString(trades);
    EXPECT_EQ(trades[10], "OLD-1|IBM|0|1.000000|01/15/2020 09:30:00");
    // An event has type 0 when its multiple is above the divisor, as with 2 for 1, and type 1 for
    // 1 for 10.
    EXPECT_EQ(Splits(), (std::vector<std::string>{"ACME|1|1.000000|10.000000|06/11/2020 00:00:00",
                                                  "IBM|0|2.000000|1.000000|06/10/2020 00:00:00"}))
        << ::testing::PrintToString(Splits());

    // The same statement again: nothing new.
    const std::vector<std::string> before = AllTables();
    // The cash is set to 0 after the state was recorded. The tables can equal that state again
    // only if the replay writes the balance anew, here back to 1520.33.
    ASSERT_TRUE(qmtest::Exec("update accts_table set acct_cash_avail = 0 where acct_id = " + std::to_string(c.acct)));
    RecordList duplicates;
    HOfxResponse response;
    Apply(Statement(c.file), xml, c.acct, c.mode, duplicates, response);
    // The statement's own 17 entries are duplicates; OLD-1 isn't part of the statement and isn't
    // counted.
    EXPECT_EQ(duplicates.size(), 17u);
    EXPECT_EQ(AllTables(), before);
  }
}

TEST_F(OfxStoreTest, StatusErrorsDecideWhatIsWritten) {
  const std::string sgml = Statement(kSgmlFile);
  // The search text contains the fixture's CRLF and indentation byte for byte. If the fixture were
  // laid out differently nothing would be replaced, which the ASSERT_NE lines below catch.
  const std::string signOnFailed =
      Replaced(sgml, "<CODE>0</CODE>\r\n        <SEVERITY>INFO", "<CODE>15500</CODE>\r\n        <SEVERITY>ERROR");
  // Puts a status inside the transaction list itself, so only that part of the response reports an
  // error.
  const std::string listFailed =
      Replaced(sgml, "<DTSTART>20200101", "<STATUS><CODE>2000<SEVERITY>ERROR</STATUS><DTSTART>20200101");
  std::string noStatement = sgml;
  // The second argument of erase is a length: the end tag's position plus its 12 characters, less
  // the start. For INVBAL below the end tag has 9 characters. A missing start tag makes erase
  // throw.
  noStatement.erase(noStatement.find("<INVSTMTRS>"),
                    noStatement.find("</INVSTMTRS>") + 12 - noStatement.find("<INVSTMTRS>"));
  std::string noBalance = sgml;
  noBalance.erase(noBalance.find("<INVBAL>"), noBalance.find("</INVBAL>") + 9 - noBalance.find("<INVBAL>"));
  ASSERT_NE(signOnFailed, sgml);
  ASSERT_NE(listFailed, sgml);

  // The sizes are rows found after the run. One symbol means that nothing was filed, since HBFND
  // is there from SetUp.
  struct Case {
    const char* name;
    const std::string* text;
    int mode;
    bool errors;
    size_t symbols, positions, balances, trades, splits;
    const char* dtEnd;
  };
  // A sign-on error stops all writing, even in mode 0. An error of the transaction list costs a
  // sync only its trades and splits, but a file everything. Without INVSTMTRS the securities are
  // still filed and the end date stays empty; a missing INVBAL is no error and leaves out just the
  // balance. The end date is read even where nothing is written.
  const std::vector<Case> cases = {
      {"sign-on 15500", &signOnFailed, 0, true, 1, 0, 0, 0, 0, "20200630"},
      {"transaction list error, sync", &listFailed, 0, true, 5, 4, 1, 0, 0, "20200630"},
      {"transaction list error, file", &listFailed, 1, true, 1, 0, 0, 0, 0, "20200630"},
      {"no INVSTMTRS", &noStatement, 1, false, 5, 0, 0, 0, 0, ""},
      {"no INVBAL", &noBalance, 1, false, 5, 4, 0, 17, 2, "20200630"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    RecordList duplicates;
    HOfxResponse response;
    Apply(*c.text, false, 1, c.mode, duplicates, response);
    EXPECT_EQ(response.HasErrors(), c.errors);
    EXPECT_FALSE(response.WriteFailed());
    EXPECT_EQ(response.m_dtEnd, c.dtEnd);
    EXPECT_EQ(Symbols().size(), c.symbols) << ::testing::PrintToString(Symbols());
    EXPECT_EQ(Positions(1).size(), c.positions);
    // A cash value that is neither null nor 0 serves as the sign that the balance was written.
    EXPECT_EQ(Rows("select count(*) from accts_table where acct_id = 1 and acct_cash_avail is not null and "
                   "acct_cash_avail <> 0")[0],
              std::to_string(c.balances));
    EXPECT_EQ(Trades(1).size(), c.trades);
    EXPECT_EQ(Splits().size(), c.splits);
  }
  // The sign-on error is the one reported.
  RecordList duplicates;
  // The tables still hold the last case, which doesn't matter as only the errors are examined.
  // Mode 1 is used here, where the table above had mode 0.
  HOfxResponse response;
  Apply(signOnFailed, false, 1, 1, duplicates, response);
  ASSERT_FALSE(response.GetErrors().empty());
  EXPECT_EQ(response.GetErrors()[0].code, 15500);
}

// Whichever thread comes first, each of the 17 transactions must be stored by one response and be
// a duplicate for the other. How the duplicates divide between the two depends on timing, so only
// their sum is checked.
TEST_F(OfxStoreTest, TwoResponsesOfOneAccountAtOnceStoreEachTransactionOnce) {
  const std::string text = Statement(kSgmlFile);
  std::unique_ptr<HTag> first = Parse(text, false);
  std::unique_ptr<HTag> second = Parse(text, false);
  RecordList duplicatesA, duplicatesB;
  HOfxResponse a, b;
  // The threads share no tree, list or response, only the database. The lambdas hold references to
  // locals, so both joins must come before the results are read.
  std::thread one([&] { a.ApplyOfxResponse(first.get(), duplicatesA.records, "1", 0); });
  std::thread two([&] { b.ApplyOfxResponse(second.get(), duplicatesB.records, "1", 0); });
  one.join();
  two.join();
  EXPECT_FALSE(a.WriteFailed());
  EXPECT_FALSE(b.WriteFailed());
  EXPECT_EQ(Trades(1).size(), 17u);
  EXPECT_EQ(duplicatesA.size() + duplicatesB.size(), 17u);
  EXPECT_EQ(Splits().size(), 2u);
}

// The response is called directly because Apply makes the account text from a number and can't
// pass an empty one.
TEST_F(OfxStoreTest, AnEmptyAccountWritesNothing) {
  std::unique_ptr<HTag> tree = Parse(Statement(kSgmlFile), false);
  RecordList duplicates;
  HOfxResponse response;
  const std::vector<std::string> before = AllTables();
  EXPECT_FALSE(response.ApplyOfxResponse(tree.get(), duplicates.records, "", 1));
  EXPECT_EQ(AllTables(), before);
  EXPECT_TRUE(response.m_acctId.empty());
}

TEST_F(OfxStoreTest, AWriteRefusedPartWayLeavesEveryTableAsItWas) {
  // The last step's table refuses inserts: everything before it must go too.
  // The transactions come after the securities, positions and balances.
  RefusedInserts refused("trans_table");
  // Without the trigger the statement would simply be stored, and the checks below would fail for
  // a misleading reason.
  ASSERT_TRUE(refused.created);
  const std::vector<std::string> before = AllTables();
  RecordList duplicates;
  HOfxResponse response;
  EXPECT_FALSE(Apply(Statement(kSgmlFile), false, 1, 1, duplicates, response));
  EXPECT_TRUE(response.WriteFailed());
  // A refused write and a status error are reported apart: this statement is in order, so only
  // WriteFailed is set.
  EXPECT_FALSE(response.HasErrors());
  EXPECT_EQ(AllTables(), before);
  // Once the table takes rows again, the statement is stored whole.
  refused.Drop();
  // A new response and list are used, so nothing remembered from the failed run can hide an entry.
  // No duplicates and 17 trades show that none of the ids stayed behind.
  RecordList again;
  HOfxResponse second;
  Apply(Statement(kSgmlFile), false, 1, 1, again, second);
  EXPECT_FALSE(second.WriteFailed());
  EXPECT_TRUE(again.records.empty());
  EXPECT_EQ(Trades(1).size(), 17u);
}

}  // namespace
