// Broker files whose rows cannot be stored as they came: years beyond the
// calendar, numbers beyond their columns, two-digit years and amounts with
// cents, and imports that store nothing. Each refused row is logged with its
// reason; nothing is stored differently from what the file holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/QmServices.h"
#include "services/RowBatchWriter.h"
#include "tests/services/BrokerFiles.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

using brokerfiles::Fixture;
using brokerfiles::Rows;

// Imports prepared broker files into a test database and compares the log and the stored rows with
// what each file should give. Import runs one file and keeps its log in m_Log, which LinesAt and
// LastText then read, so Import has to come first; Trades and SymbolNames query the tables
// directly. One test skips the files and feeds single rows to RowBatchWriter to reach the limits
// of each column. Tests that loop over several imports renew the database for each case, so that
// one case's rows never count in the next.
class BrokerRefusals : public qmtest::DatabaseTest {
 protected:
  // The account must exist under the id and name that Import passes on, and the base class must
  // have set up the database before it is inserted.
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  }

  // Imports the file into account 1, its log into a fresh folder.
  bool Import(const std::string& file) {
    // A separate folder for each import keeps the logs apart, so OnlyLog finds exactly the one
    // this import wrote.
    const std::string logFolder = qmtest::MakeTempFolder("broker-refusals-log");
    const bool ok = QmServices::ImportFile(file, logFolder + "/", "1", "Main", nullptr);
    // Fetched for failed imports too, since their tests read the reason from it.
    m_Log = brokerfiles::OnlyLog(logFolder);
    return ok;
  }
  // The log's lines of the level: record field and text.
  std::vector<std::string> LinesAt(const std::string& level) const {
    // Searches for the level between two tabs, so the word inside a message does not match. The
    // cut skips the level and both tabs, seven characters for Error. What remains is the record
    // field, a tab and the text; a line without a record therefore starts with a tab.
    std::vector<std::string> lines;
    for (const std::string& line : brokerfiles::LogLines(m_Log)) {
      const size_t at = line.find("\t" + level + "\t");
      if (at != std::string::npos) lines.push_back(line.substr(at + level.size() + 2));
    }
    return lines;
  }
  // Gives the part after the last tab, or the whole line if it has none, because npos + 1 is 0. An
  // empty log gives an empty string.
  std::string LastText() const {
    const std::vector<std::string> lines = brokerfiles::LogLines(m_Log);
    return lines.empty() ? std::string() : lines.back().substr(lines.back().rfind('\t') + 1);
  }
  // Symbol, trade date and quantity of every stored trade.
  static Rows Trades() {
    // Ordered by trans_id, so the expected lists also fix the order in which the trades were
    // stored.
    return brokerfiles::Select("select sym_name, trans_dttrade, trans_qty from trans_table order by trans_id");
  }
  static Rows SymbolNames() {
    // Used to compare the names before and after an import; symbols with a Default description or
    // of type 10 stay out of both lists.
    return brokerfiles::Select(
        "select sym_name from sym_table where sym_desc not like 'Default %' and sym_type <> 10 order by sym_name");
  }

  // The log of the latest import, as OnlyLog returned it; empty until Import has run.
  std::string m_Log;
};

// A year out of range costs only its own row: the import carries on, stores the other rows and
// still reports success.
TEST_F(BrokerRefusals, YearsBeyondTheCalendarLeaveTheirRowsOutWithTheYearNamed) {
  struct Case {
    const char* file;
    std::vector<std::string> errors;  // record field and text
    Rows trades;
  };
  // The first file shows both places where a row can drop out. Decoding discards a record and
  // fills the record field; the insert refuses a row, leaves that field empty and names the trade
  // in its text. In the second file the sale of 03/20 is stored ahead of the 03/10 trade.
  const Case cases[] = {
      {"qm_hostile_years.csv",
       {"Record 0001\tDiscarding record - Year 2147483647 outside 1..9999",
        "\tFailed to insert into DB: Buy 100 IBM (record 1) - trans_dttrade has a year outside 1..9999: "
        "01/03/2147483647 10:00:00"},
       {{"MSFT", "01/05/2012 11:15:00", "50.000000"}}},
      {"tos_worksheet_hostile_years.csv",
       {"Record 0001\tDiscarding record - Date Acquired has a year outside 1..9999: 01/10/2147483647",
        "Record 0002\tDiscarding record - Year 10000 outside 1..9999",
        "Record 0003\tDiscarding record - Date Acquired has a year outside 1..9999: 01/02/12345678901"},
       {{"MSFT", "03/20/2008 00:00:00", "50.000000"}, {"MSFT", "03/10/2008 00:00:00", "50.000000"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Also discards the account from SetUp, which is why it is inserted again. Without this the
    // first file's trades would appear in the second file's list.
    ASSERT_TRUE(qmtest::FreshDatabase());
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    // Refused rows do not make the import fail as long as something was stored.
    EXPECT_TRUE(Import(Fixture(c.file)));
    EXPECT_EQ(LinesAt("Error"), c.errors);
    EXPECT_EQ(Trades(), c.trades);
    EXPECT_EQ(LastText(), "File Import SUCCESSFUL");
  }
}

TEST_F(BrokerRefusals, NumbersBeyondTheirColumnsAreRefusedNamingTheFieldAndNeverClamped) {
  EXPECT_TRUE(Import(Fixture("qm_number_ranges.csv")));
  // The limits are 64-bit integers counted in millionths: 9223372036854775807 becomes
  // 9223372036854.775807 for the signed quantity, and 18446744073709551615 becomes
  // 18446744073709.551615 for the unsigned price. A price of 20000000000000 is above the second
  // limit. The message quotes the number as given instead of storing the nearest one that fits.
  EXPECT_EQ(LinesAt("Error"),
            (std::vector<std::string>{
                "\tFailed to insert into DB: Buy 99999999999999999999 IBM of 01/03/2012 (record 0) - trans_qty "
                "99999999999999999999 lies outside the range of the column (-9223372036854.775808 to "
                "9223372036854.775807)",
                "\tFailed to insert into DB: Buy 1 GE of 01/04/2012 (record 1) - trans_unitprice 20000000000000 lies "
                "outside the range of the column (0 to 18446744073709.551615)"}));
  // A quantity close to the column's limit is stored whole.
  EXPECT_EQ(Trades(), (Rows{{"MSFT", "01/05/2012 10:00:00", "9000000000000.000000"}}));
  EXPECT_EQ(LastText(), "File Import SUCCESSFUL");
}

// Goes straight to RowBatchWriter with one row per case, so that the column under test is the only
// thing that can cause a refusal.
TEST_F(BrokerRefusals, EachNumberIsCheckedAgainstItsColumnsIntegerType) {
  struct Case {
    const char* column;
    const char* text;
    const char* reason;  // empty when the row is stored
  };
  // Most limits come in pairs, the last value that fits and the next one. 18446744073709551615 and
  // 18446744073709551616 become the same double, so the check cannot be made in floating point
  // alone. 1e30 is a number out of range, while 1e400 exceeds even a double and counts as no
  // number. A commission of -0.0000001 rounds to zero and passes, but -0.000001 is a full
  // millionth below zero.
  const Case cases[] = {
      {"trans_action", "255", ""},
      {"trans_action", "256", "trans_action 256 lies outside the range of the column (0 to 255)"},
      {"trans_action", "-1", "trans_action -1 lies outside the range of the column (0 to 255)"},
      {"trans_jrnl_in", "-128", ""},
      {"trans_jrnl_in", "-129", "trans_jrnl_in -129 lies outside the range of the column (-128 to 127)"},
      {"acct_id", "0001", ""},
      {"acct_id", "4294967296", "acct_id 4294967296 lies outside the range of the column (0 to 4294967295)"},
      {"trans_trade_num", "18446744073709551615", ""},
      {"trans_trade_num", "18446744073709551616",
       "trans_trade_num 18446744073709551616 lies outside the range of the column (0 to 18446744073709551615)"},
      {"trans_trade_num", "1.5e3", ""},
      {"trans_trade_num", "1e30",
       "trans_trade_num 1e30 lies outside the range of the column (0 to 18446744073709551615)"},
      {"trans_trade_num", "abc", "trans_trade_num is not a number: abc"},
      {"trans_qty", "-9223372036854.775808", ""},
      {"trans_qty", "-99999999999999999999",
       "trans_qty -99999999999999999999 lies outside the range of the column (-9223372036854.775808 to "
       "9223372036854.775807)"},
      {"trans_commission", "-0.000001",
       "trans_commission -0.000001 lies outside the range of the column (0 to 18446744073709.551615)"},
      {"trans_commission", "-0.0000001", ""},  // rounds to no millionth
      {"trans_total", "1e400", "trans_total is not a number: 1e400"},
      {"trans_total", "12abc", "trans_total is not a number: 12abc"},
      {"trans_total", "N/A", "trans_total is not a number: N/A"},
      {"trans_total", "$1,234.50", ""},
      {"trans_dttrade", "1/1/10000", "trans_dttrade has a year outside 1..9999: 1/1/10000"},
  };
  // A symbol the database holds from its start.
  const std::string symbol = qmtest::ScalarOf("select min(sym_name) from sym_table");
  ASSERT_FALSE(symbol.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + c.text);
    // Empties the table so that the count below, 0 or 1, speaks for this case alone; the symbol
    // stays available.
    ASSERT_TRUE(qmtest::Exec("delete from trans_table"));
    // Declared before the writer because the callback holds a reference to it, and the writer is
    // destroyed first.
    std::vector<std::string> reasons;
    RowBatchWriter writer("trans_table", "trans_schema",
                          [&](const std::string&, const std::string& reason) { reasons.push_back(reason); });
    ASSERT_TRUE(writer.Open());
    // A complete row whose values are all acceptable; a single field is then exchanged or added.
    std::vector<std::pair<std::string, std::string>> fields = {
        {"acct_id", "1"},   {"sym_name", symbol},          {"trans_action", "0"}, {"trans_pos", "1"},
        {"trans_type", "1"}, {"trans_qty", "1"},          {"trans_unitprice", "1"}, {"trans_total", "1"},
        {"trans_dttrade", "01/02/2012"}};
    // Columns missing from the basic row, such as trans_jrnl_in, trans_trade_num and
    // trans_commission, are appended instead of replaced.
    bool replaced = false;
    for (auto& field : fields)
      if (field.first == c.column) replaced = true, field.second = c.text;
    if (!replaced) fields.emplace_back(c.column, c.text);
    // Add and Flush return true for a refused row too: the refusal arrives only through the
    // callback. The table is counted after Flush, when the batch has been written.
    ASSERT_TRUE(writer.Add("row", fields));
    ASSERT_TRUE(writer.Flush());
    if (*c.reason) {
      EXPECT_EQ(reasons, std::vector<std::string>{c.reason});
      EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "0");
    } else {
      EXPECT_EQ(reasons, std::vector<std::string>{});
      EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "1");
    }
  }
}

// Three ways to end up with nothing: every insert refused, no rows at all, and every row left out
// while decoding. Each has its own summary, and unlike a partly refused file each makes the import
// fail.
TEST_F(BrokerRefusals, AnImportThatStoresNothingFailsAndSaysWhy) {
  // Must match the program's own export header exactly, or the import would stop at finding no
  // parser and never reach these summaries.
  const std::string header =
      "Date Transacted,Date Settled,Action,Quantity,Symbol,Description,Price,Commission,Sec. Fee,Misc. Fee,"
      "Fed. Tax,Ex./Assign Basis Adj,Basis Adj,Amount,Account,ID,Note,FX";
  const std::string folder = qmtest::MakeTempFolder("broker-refusals");
  struct Case {
    const char* name;
    std::string file;
    std::string summary;  // the Fatal line
  };
  // The summary lists one reason per refused transaction, joined by semicolons, even when two are
  // identical. Rows dropped while decoding are only counted, with their reasons left to earlier
  // log lines. The last file's actions are Bogus and Sold.
  const Case cases[] = {
      {"every transaction refused", Fixture("qm_all_refused.csv"),
       "Nothing of this file was stored: every one of its 2 transactions was refused - trans_qty "
       "99999999999999999999 lies outside the range of the column (-9223372036854.775808 to "
       "9223372036854.775807); trans_qty 99999999999999999999 lies outside the range of the column "
       "(-9223372036854.775808 to 9223372036854.775807)"},
      {"only a header", brokerfiles::WriteFile(folder, "header.csv", brokerfiles::Lines({header})),
       "Nothing of this file was stored: it holds no rows after its header."},
      {"every row left out",
       brokerfiles::WriteFile(
           folder, "bogus.csv",
           brokerfiles::Lines({header,
                               "03/22/2012,03/27/2012,Bogus,10,MSFT,MICROSOFT CORP,30.00,7.95,0,0,0,0,0,307.95,Main,18,,1",
                               "03/23/2012,03/28/2012,Sold,10,MSFT,MICROSOFT CORP,30.00,7.95,0,0,0,0,0,307.95,Main,19,,1"})),
       "Nothing of this file was stored: of its 2 rows, 2 left out while decoding (the reasons are above)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qmtest::FreshDatabase());
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    // Read after the database is renewed and before the import, so it is the state the import has
    // to leave behind.
    const Rows symbols = SymbolNames();
    EXPECT_FALSE(Import(c.file));
    // Expects exactly one Fatal line. The leading tab is its empty record field, as the summary
    // concerns the whole file.
    EXPECT_EQ(LinesAt("Fatal"), std::vector<std::string>{"\t" + c.summary});
    EXPECT_EQ(LastText(), "File Import FAILED");
    EXPECT_EQ(Trades(), Rows{});
    // The symbols of refused transactions are not kept either.
    EXPECT_EQ(SymbolNames(), symbols);
  }
}

TEST_F(BrokerRefusals, TwoDigitYearsAndAmountsWithCentsAreStoredAsWritten) {
  struct Case {
    const char* file;
    Rows trades;  // symbol, trade date, unit price, total
    Rows expirations;
  };
  // Each trade row has five values, with the settlement date between trade date and unit price.
  // The IBM unit prices keep four decimals so that they agree with totals in cents: 104.5999 times
  // 100 is 10,459.99. For XYZFT the month letter F means June, whose third Friday in 2008 is the
  // 20th.
  const Case cases[] = {
      {"qm_two_digit_years.csv",
       {{"IBM", "03/14/2008 09:30:00", "03/17/2008 00:00:00", "115.250000", "11,532.950000"},
        {"GE", "12/31/1975 00:00:00", "01/05/1976 00:00:00", "30.000000", "307.950000"}},
       {}},
      {"tos_worksheet_cents.csv",
       // Closings first, in the order of the record keys.
       {{"IBM", "06/20/2008 00:00:00", "06/20/2008 00:00:00", "123.456700", "12,345.670000"},
        {"XYZFT", "05/16/2008 00:00:00", "05/16/2008 00:00:00", "2.500000", "500.000000"},
        {"IBM", "03/14/2008 00:00:00", "03/14/2008 00:00:00", "104.599900", "10,459.990000"},
        {"XYZFT", "03/14/2008 00:00:00", "03/14/2008 00:00:00", "1.500000", "300.000000"}},
       {{"XYZFT", "06/20/2008 23:59:59", "100.000000"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(qmtest::FreshDatabase());
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    EXPECT_TRUE(Import(Fixture(c.file)));
    // A row refused for its date or amount would show here first, before the comparison of stored
    // rows.
    EXPECT_EQ(LinesAt("Error"), std::vector<std::string>{});
    EXPECT_EQ(brokerfiles::Select("select sym_name, trans_dttrade, trans_dtsettle, trans_unitprice, trans_total "
                                  "from trans_table order by trans_id"),
              c.trades);
    // The first case expects an empty list, so it also relies on a fresh database holding no
    // symbols of these two types.
    EXPECT_EQ(brokerfiles::Select("select sym_name, sym_exp_date, sym_strike from sym_table where sym_type in (1, 2) "
                                  "order by sym_name"),
              c.expirations);
  }
}

}  // namespace
