// Broker files imported into a fresh database through the services library:
// the rows and symbols each fixture stores, its log, a repeated import, the
// log's name and folder, the one transaction of an import, progress, and
// the rows the layouts and the database leave out.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "services/BrokerFileImport.h"
#include "services/QmServices.h"
#include "services/RowBatchWriter.h"
#include "tests/services/BrokerFiles.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

using brokerfiles::Fixture;
using brokerfiles::Lines;
using brokerfiles::Rows;
using brokerfiles::WriteFile;

// Amount comes before Price in this layout, so the cells "100,10.00,0.10" in the rows below mean
// 100 shares for 10.00 in total at 0.10 each.
const char* const kEtradeHistoryHeader =
    "TransactionDate,TransactionType,SecurityType,Symbol,Quantity,Amount,Price,Commission,Description";
// This layout and the history layout have no fees column, which is why the fees cell of their
// expected trades is empty and not zero.
const char* const kEtradeTaxYearHeader =
    "Trade Date,Order Type,Security,Cusip,Transaction Description,Quantity,Executed Price,Commission,Net Amount";
const char* const kFidelityV1Header =
    "Trans. Date,Transaction Description,Symbol,Quantity,Price,Amount,Type,Security Description,Commission,Fees,"
    "Acct.Name";
// Settlement Date is the last column, so a row can end before it and still have its other cells in
// place; one of the tests below relies on that.
const char* const kFidelityV2Header =
    "Trade Date,Action,Symbol,Security Description,Security Type,Quantity,Price ($),Commission ($),Fees ($),"
    "Accrued Interest ($),Amount ($),Settlement Date";

// Gives each test account 1 and a folder for the files it writes. Import runs one file and leaves
// the path of its log in m_Log, and the log helpers read that file, so they are meant to be called
// after Import and describe the latest import only.
class BrokerImport : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    // The base class must set up the database first, since the account is inserted into it.
    qmtest::DatabaseTest::SetUp();
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    m_Folder = qmtest::MakeTempFolder("broker-import");
  }

  // Imports the file through the library into account 1, its log into a
  // fresh folder; m_Log is then the log's path.
  bool Import(const std::string& file, ProgressCallback progress = nullptr) {
    // OnlyLog gives an empty path when a folder holds more than one file, so a second import into
    // the same folder would lose its log. A new folder per import avoids that.
    const std::string logFolder = qmtest::MakeTempFolder("broker-import-log");
    const bool ok = QmServices::ImportFile(file, logFolder + "/", "1", "Main", progress);
    m_Log = brokerfiles::OnlyLog(logFolder);
    return ok;
  }
  // With a file given, its path in the log reads "{file}", so that a golden log does not depend on
  // where the sources lie.
  std::vector<std::string> Log(const std::string& file = "") const { return brokerfiles::LogLines(m_Log, file); }
  // The texts of the log's lines (without name, number, level and record).
  std::vector<std::string> LogTexts() const {
    std::vector<std::string> texts;
    // A line without a tab is kept whole: rfind then gives npos, and npos + 1 wraps to 0.
    for (const std::string& line : Log()) texts.push_back(line.substr(line.rfind('\t') + 1));
    return texts;
  }
  // Compares whole lines without their time stamp, so the caller writes message number, level,
  // record and text with tabs between them. A line that belongs to no record has two tabs in a row
  // after the level.
  bool LogHas(const std::string& line) const {
    const std::vector<std::string> lines = Log();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  std::string m_Folder;
  // Empty when the latest import left no log or more than one file in its folder.
  std::string m_Log;
};

struct FixtureCase {
  // Base name of the fixture: ".csv" is added for the file to import and ".log.golden" for the log
  // expected from it.
  const char* file;
  Rows trades;   // see StoredTrades
  Rows symbols;  // see StoredSymbols
};

// The expected trades stand in the order of their ids, which is the order they were inserted in
// and not always that of their dates. The list is built once, on the first call, and callers get a
// reference to it.
const std::vector<FixtureCase>& FixtureCases() {
  // Written the way brokerfiles::Select returns dates, with the time of day, because the
  // comparison is one of texts.
  const std::string d0107 = "01/07/2008 00:00:00", d0108 = "01/08/2008 00:00:00", d0110 = "01/10/2008 00:00:00",
                    d0114 = "01/14/2008 00:00:00", d0115 = "01/15/2008 00:00:00", d0122 = "01/22/2008 00:00:00",
                    d0125 = "01/25/2008 00:00:00", d0128 = "01/28/2008 00:00:00", d0129 = "01/29/2008 00:00:00";
  // Shared by two fixtures, with and without the account name column, which must store the same
  // rows. Buys and sells both have a positive total here, whereas the tax-year trades below keep
  // the sign of the amount, so their buys are negative.
  const Rows fidelityV1Trades = {
      {"0", "1", "1", "100.000000", "115.250000", "7.950000", "0.000000", "11,532.200000", "03/03/2008 00:00:00",
       "03/03/2008 00:00:00", "IBM", "1"},
      {"2", "2", "1", "100.000000", "117.500000", "7.950000", "0.020000", "11,742.030000", "03/10/2008 00:00:00",
       "03/10/2008 00:00:00", "IBM", "1"},
      {"3", "1", "2", "200.000000", "28.000000", "7.950000", "0.000000", "5,592.050000", "03/11/2008 00:00:00",
       "03/11/2008 00:00:00", "MSFT", "1"},
      {"4", "2", "2", "200.000000", "27.000000", "7.950000", "0.000000", "5,407.950000", "03/20/2008 00:00:00",
       "03/20/2008 00:00:00", "MSFT", "1"},
      // December trades of JAN options: they expire in January of the next year.
      {"5", "1", "1", "2.000000", "3.100000", "14.950000", "0.000000", "634.950000", "12/15/2008 00:00:00",
       "12/15/2008 00:00:00", "IBMAT", "1"},
      {"7", "1", "1", "1.000000", "4.000000", "14.950000", "0.000000", "414.950000", "12/16/2008 00:00:00",
       "12/16/2008 00:00:00", "IBMMT", "1"},
  };
  // GE has a symbol here but no trade above. The option names state a month without a day, and the
  // expiration expected is the third Friday of it, 01/16/2009, at the last second of the day.
  // Options have a contract size of 100, stocks of 1.
  const Rows fidelityV1Symbols = {
      {"GE", "GE", "", "0", "", "", "1.000000", "", "GENERAL ELECTRIC CO"},
      {"IBM", "IBM", "", "0", "", "", "1.000000", "", "INTL BUSINESS MACHINES"},
      {"IBMAT", "IBMAT", "", "1", "01/16/2009 23:59:59", "100.000000", "100.000000", "!STOCK!",
       "CALL (IBM) INTL BUSINESS MACH JAN 100 (100 SHS)"},
      {"IBMMT", "IBMMT", "", "2", "01/16/2009 23:59:59", "100.000000", "100.000000", "!STOCK!",
       "PUT (IBM) INTL BUSINESS MACH JAN 100 (100 SHS)"},
      {"MSFT", "MSFT", "", "0", "", "", "1.000000", "", "MICROSOFT CORP"},
  };
  // The two equal GE trades of the history fixture must both be stored, as equal rows are not
  // taken for duplicates. Its symbols also show both ways to an expiration: "Jan'08" gives the
  // third Friday, 01/18/2008, while "Feb 16 '08" names its day and keeps it, though that is a
  // Saturday.
  static const std::vector<FixtureCase> cases = {
      {"etrade_history",
       {
           // In the order of the record keys: row index, blank, description.
           {"0", "1", "1", "100.000000", "105.050000", "7.990000", "", "10,512.990000", d0107, d0107, "IBM", "1"},
           {"5", "1", "1", "2.000000", "6.100000", "14.500000", "", "1,234.500000", d0108, d0108,
            "IBM080119C00100000", "1"},
           {"7", "1", "1", "1.000000", "5.600000", "14.990000", "", "574.990000", d0128, d0128, "IBMNB", "1"},
           {"9", "1", "2", "3.000000", "4.000000", "14.990000", "", "1,185.010000", d0129, d0129, "IBMAS", "1"},
           {"6", "2", "1", "2.000000", "5.600000", "14.520000", "", "1,105.480000", d0110, d0110,
            "IBM080119C00100000", "1"},
           {"2", "2", "1", "50.000000", "105.150000", "7.990000", "", "5,249.510000", d0114, d0114, "IBM", "1"},
           {"3", "1", "2", "200.000000", "31.000000", "7.990000", "", "6,192.010000", d0115, d0115, "MSFT", "1"},
           {"4", "2", "2", "200.000000", "29.000000", "7.990000", "", "5,807.990000", d0122, d0122, "MSFT", "1"},
           {"0", "1", "1", "10.000000", "34.800000", "7.990000", "", "355.990000", d0125, d0125, "GE", "1"},
           {"0", "1", "1", "10.000000", "34.800000", "7.990000", "", "355.990000", d0125, d0125, "GE", "1"},
       },
       {
           {"GE", "GE", "", "0", "", "", "1.000000", "", "GENERAL ELECTRIC CO"},
           {"IBM", "IBM", "", "0", "", "", "1.000000", "", "INTL BUSINESS MACHINES CORP, COM"},
           {"IBM080119C00100000", "IBM080119C00100000", "", "1", "01/19/2008 23:59:59", "100.000000", "100.000000",
            "IBM", "IBM JAN 19 2008 100.0 CALL, OPEN"},
           {"IBMAS", "IBMAS", "", "1", "01/18/2008 23:59:59", "95.000000", "100.000000", "IBM",
            "1 IBM Jan'08 $95 CALL OPTION"},
           {"IBMNB", "IBMNB", "", "2", "02/16/2008 23:59:59", "110.000000", "100.000000", "IBM",
            "1 IBM Feb 16 '08 $110 Put OPTION"},
           // The description's Windows-1252 en dash, read as UTF-8.
           {"MSFT", "MSFT", "", "0", "", "", "1.000000", "", "MICROSOFT CORP \xE2\x80\x93 COM"},
       }},
      {"etrade_taxyear",
       {
           {"0", "1", "1", "100.000000", "105.000000", "9.990000", "", "-10,509.990000", "02/04/2008 00:00:00",
            "02/04/2008 00:00:00", "IBM", "1"},
           {"2", "2", "1", "100.000000", "107.500000", "9.990000", "", "10,740.010000", "02/11/2008 00:00:00",
            "02/11/2008 00:00:00", "IBM", "1"},
           {"5", "1", "1", "5.000000", "2.400000", "12.740000", "", "-1,212.740000", "02/05/2008 00:00:00",
            "02/05/2008 00:00:00", "IBM080322C00110000", "1"},
           {"6", "2", "1", "5.000000", "3.100000", "12.740000", "", "1,537.260000", "02/20/2008 00:00:00",
            "02/20/2008 00:00:00", "IBM080322C00110000", "1"},
           // "Buy" of a put.
           {"7", "1", "1", "2.000000", "3.000000", "10.490000", "", "-610.490000", "02/06/2008 00:00:00",
            "02/06/2008 00:00:00", "IBM080419P00100000", "1"},
           {"11", "1", "2", "1.000000", "0.850000", "9.990000", "", "75.010000", "03/20/2008 00:00:00",
            "03/20/2008 00:00:00", "MSFT080322P00030000", "1"},
           // Assignment and expiry with an amount: action, position and type 0.
           {"0", "0", "0", "1.000000", "0.000000", "0.000000", "", "12,000.000000", "03/24/2008 00:00:00",
            "03/24/2008 00:00:00", "AAPL080322C00120000", "1"},
           {"0", "0", "0", "1.000000", "0.000000", "0.000000", "", "-12.500000", "04/19/2008 00:00:00",
            "04/19/2008 00:00:00", "GE080419C00035000", "1"},
       },
       {
           {"AAPL080322C00120000", "AAPL080322C00120000", "", "1", "03/22/2008 23:59:59", "120.000000",
            "100.000000", "AAPL", "CALL AAPL MAR 22 08 120"},
           // The symbol of a line left out is kept.
           {"CSCO", "CSCO", "17275R102", "0", "", "", "1.000000", "", "CISCO SYS INC COM"},
           {"GE080419C00035000", "GE080419C00035000", "", "1", "04/19/2008 23:59:59", "35.000000", "100.000000",
            "GE", "CALL GE APR 19 08 35"},
           {"IBM", "IBM", "459200101", "0", "", "", "1.000000", "", "INTL BUSINESS MACHINES CORP COM"},
           {"IBM080322C00110000", "IBM080322C00110000", "", "1", "03/22/2008 23:59:59", "110.000000", "100.000000",
            "IBM", "CALL IBM MAR 22 08 110"},
           {"IBM080419P00100000", "IBM080419P00100000", "", "2", "04/19/2008 23:59:59", "100.000000", "100.000000",
            "IBM", "PUT IBM APR 19 08 100"},
           {"MSFT080322P00030000", "MSFT080322P00030000", "", "2", "03/22/2008 23:59:59", "30.000000",
            "100.000000", "MSFT", "PUT MSFT MAR 22 08 30"},
       }},
      {"fidelity_v1", fidelityV1Trades, fidelityV1Symbols},
      {"fidelity_v1_no_acct_name", fidelityV1Trades, fidelityV1Symbols},
      {"fidelity_v2",
       {
           {"0", "1", "1", "100.000000", "84.500000", "7.950000", "0.000000", "8,457.950000", "01/02/2009 00:00:00",
            "01/07/2009 00:00:00", "IBM", "1"},
           {"2", "2", "1", "50.000000", "86.000000", "7.950000", "0.010000", "4,292.040000", "01/05/2009 00:00:00",
            "01/08/2009 00:00:00", "IBM", "1"},
           {"0", "1", "1", "100.000000", "17.500000", "", "", "1,750.000000", "01/21/2009 00:00:00",
            "01/26/2009 00:00:00", "MSFT", "1"},
           {"34", "0", "0", "0.000000", "0.000000", "", "", "5,000.000000", "01/06/2009 00:00:00",
            "01/06/2009 00:00:00", "$CASH$", "1"},
           {"27", "0", "0", "0.000000", "0.000000", "", "", "31.000000", "01/09/2009 00:00:00",
            "01/09/2009 00:00:00", "GE", "1"},
           {"27", "0", "0", "0.000000", "0.000000", "", "", "45.100000", "01/12/2009 00:00:00",
            "01/12/2009 00:00:00", "BP", "1"},
           // Sold to open a call.
           {"9", "1", "2", "2.000000", "3.200000", "14.950000", "0.020000", "625.030000", "01/13/2009 00:00:00",
            "01/14/2009 00:00:00", "IBM090220C90", "1"},
           {"10", "2", "2", "2.000000", "1.100000", "14.950000", "0.000000", "234.950000", "02/10/2009 00:00:00",
            "02/11/2009 00:00:00", "IBM090220C90", "1"},
           {"7", "1", "1", "1.000000", "1.050000", "12.950000", "0.000000", "117.950000", "01/15/2009 00:00:00",
            "01/16/2009 00:00:00", "MSFT090320P17.5", "1"},
           {"39", "0", "0", "0.000000", "0.000000", "", "", "12.340000", "01/30/2009 00:00:00",
            "01/30/2009 00:00:00", "$CASH$", "1"},
       },
       {
           {"BP", "BP", "", "0", "", "", "1.000000", "", "BP PLC SPONSORED ADR"},
           {"GE", "GE", "", "0", "", "", "1.000000", "", "GENERAL ELECTRIC CO"},
           {"IBM", "IBM", "", "0", "", "", "1.000000", "", "INTL BUSINESS MACHINES"},
           {"IBM090220C90", "IBM090220C90", "", "1", "02/20/2009 23:59:59", "90.000000", "100.000000", "!STOCK!",
            "CALL (IBM) INTL BUSINESS MACH FEB 90 (100 SHS)"},
           {"MSFT", "MSFT", "", "0", "", "", "1.000000", "", "MICROSOFT CORP"},
           {"MSFT090320P17.5", "MSFT090320P17.5", "", "2", "03/20/2009 23:59:59", "17.500000", "100.000000",
            "!STOCK!", "PUT (MSFT) MICROSOFT CORP MAR 17.5 (100 SHS)"},
       }},
  };
  return cases;
}

TEST_F(BrokerImport, EachFixtureStoresItsRowsAndWritesItsLog) {
  for (const FixtureCase& c : FixtureCases()) {
    SCOPED_TRACE(c.file);
    // Trades and symbols are compared as whole tables, so nothing of the previous fixture may
    // remain. The account from SetUp has to be inserted again afterwards.
    ASSERT_TRUE(qmtest::FreshDatabase());
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    const std::string file = Fixture(std::string(c.file) + ".csv");
    EXPECT_TRUE(QmServices::CanImportFile(file));
    EXPECT_TRUE(Import(file));
    EXPECT_EQ(brokerfiles::StoredTrades(), c.trades);
    EXPECT_EQ(brokerfiles::StoredSymbols(), c.symbols);
    // The log is compared line by line in full, so a changed message, number or order of messages
    // needs a new golden file.
    EXPECT_EQ(Log(file), brokerfiles::GoldenLines(std::string(c.file) + ".log.golden"));
  }
}

// Symbols are matched with those already stored, but transactions are not: importing the same file
// twice doubles the trades. The log shows the difference, with 0 of 7 symbols but 10 of 10
// transactions inserted.
TEST_F(BrokerImport, ASecondImportAddsNoSymbolAndStoresTheTransactionsAgain) {
  const std::string file = Fixture("fidelity_v2.csv");
  ASSERT_TRUE(Import(file));
  const Rows symbols = brokerfiles::StoredSymbols();
  const Rows trades = brokerfiles::StoredTrades();
  ASSERT_TRUE(Import(file));
  EXPECT_EQ(brokerfiles::StoredSymbols(), symbols);
  // The rows of the second import get higher ids, so they are expected as a block after those of
  // the first and not mixed in with them.
  Rows twice = trades;
  twice.insert(twice.end(), trades.begin(), trades.end());
  EXPECT_EQ(brokerfiles::StoredTrades(), twice);
  EXPECT_TRUE(LogHas("FileImporter0019\tInfo\t\t0 of 7 symbols inserted into DB."));
  EXPECT_TRUE(LogHas("FileImporter0021\tInfo\t\t10 of 10 transactions inserted into DB."));
  EXPECT_EQ(Log().back(), "FileImporter0022\tInfo\t\tFile Import SUCCESSFUL");
}

TEST_F(BrokerImport, TheLogStaysInItsFolderWhichIsCreated) {
  struct Case {
    std::string account;
    std::string fileName;
  };
  // Slashes, backslashes and the zero byte become underscores, and so do dots at the start:
  // "../x/Trading" turns into "___x_Trading". Dots further inside, spaces, quotes and "&" stay.
  // The zero byte needs the explicit length of 4, because the literal alone would end at "n".
  const Case cases[] = {
      {"Trading", "Trading"},         {"../x/Trading", "___x_Trading"}, {"a\\b/c", "a_b_c"},
      {".hidden", "_hidden"},         {"x.y..z", "x.y..z"},            {std::string("n\0ul", 4), "n_ul"},
      {"O'Neil & Sons", "O'Neil & Sons"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    // A new home per case lets the check below ask for exactly one file, and a log written outside
    // the wanted folder but under home would show up in the list.
    const std::string home = qmtest::MakeTempFolder("log-home");
    // The folder as the program passes it: backslashes, ending with one.
    const std::string logFolder = home + "\\qm_data_files\\Logs\\Import_Export\\";
    EXPECT_TRUE(QmServices::ImportFile(Fixture("fidelity_v1.csv"), logFolder, "1", c.account, nullptr));
    const std::vector<std::string> files = brokerfiles::FilesBelow(home);
    ASSERT_EQ(files.size(), 1u);
    std::string pattern;
    for (char ch : "qm_data_files/Logs/Import_Export/" + c.fileName) {
      // Characters with a meaning in a regular expression are escaped so that the name is matched
      // literally: "x.y..z" becomes "x\.y\.\.z", and the dots cannot stand for other characters.
      if (std::string("\\^$.|?*+()[]{}").find(ch) != std::string::npos) pattern += '\\';
      pattern += ch;
    }
    // The name is followed by a date of eight digits and a time of six. Matching the full relative
    // path also proves that the backslashes of the folder were taken as separators.
    EXPECT_TRUE(std::regex_match(files[0], std::regex(pattern + "-[0-9]{8}_[0-9]{6}\\.log"))) << files[0];
    const std::vector<std::string> log = brokerfiles::LogLines(home + "/" + files[0]);
    ASSERT_FALSE(log.empty());
    // Inside the log the account name appears unchanged; the replacements apply to the file name
    // alone.
    EXPECT_EQ(log[0], "FileImporter0000\tInfo\t\tQMPro Account Name: " + c.account);
  }
}

TEST_F(BrokerImport, ALogThatCannotBeOpenedIsNoError) {
  // The log folder lies below a plain file, so it cannot be made.
  const std::string blocker = WriteFile(m_Folder, "blocker", "x");
  // The import must succeed and store its six trades even though no log can be written.
  EXPECT_TRUE(QmServices::ImportFile(Fixture("fidelity_v1.csv"), blocker + "/Logs/", "1", "Main", nullptr));
  EXPECT_EQ(brokerfiles::StoredTrades().size(), 6u);
  // The attempt to open the log must leave no file behind, neither in the folder nor anywhere
  // below it.
  EXPECT_EQ(brokerfiles::FilesBelow(m_Folder), (std::vector<std::string>{"blocker"}));
}

// A version 2 file of the rows given, each "YOU BOUGHT" of one share.
std::string FidelityV2File(const std::vector<std::string>& rows) {
  // The header goes first and Lines ends each line with CR LF, as its default line end.
  std::vector<std::string> lines = {kFidelityV2Header};
  lines.insert(lines.end(), rows.begin(), rows.end());
  return Lines(lines);
}

// The amount stays -10.00 whatever the quantity, so it cannot be used to tell rows apart; symbol
// and quantity can.
std::string BoughtRow(const std::string& symbol, int quantity) {
  return "01/02/2009,YOU BOUGHT," + symbol + "," + symbol + " INC,Stock," + std::to_string(quantity) +
         ",10.00,0.00,0.00,,-10.00,01/05/2009";
}

// Turns the injected failure off again when the test ends.
struct LostConnectionSeam {
  // The setting is static and outlives the test that makes it. Holding it in an object restores
  // -1, which turns the failure off, even when an ASSERT leaves the test early.
  explicit LostConnectionSeam(long long rows) { RowBatchWriter::SetLostConnectionAfterRows(rows); }
  ~LostConnectionSeam() { RowBatchWriter::SetLostConnectionAfterRows(-1); }
};

TEST_F(BrokerImport, AnImportCutShortLeavesTheTablesAsTheyWere) {
  // Something has to be in the tables beforehand: undoing the broken import must keep these rows,
  // which empty tables could not show.
  ASSERT_TRUE(Import(Fixture("etrade_taxyear.csv")));
  const Rows trades = brokerfiles::StoredTrades();
  const Rows symbols = brokerfiles::StoredSymbols();
  // Seven new symbols and 1,200 transactions: one statement of symbols, then
  // transactions in statements of 500.
  std::vector<std::string> rows;
  // i % 7 gives the seven symbols SYM0 to SYM6, and i + 1 gives every trade its own quantity.
  for (int i = 0; i < 1200; ++i) rows.push_back(BoughtRow("SYM" + std::to_string(i % 7), i + 1));
  const std::string file = WriteFile(m_Folder, "big.csv", FidelityV2File(rows));

  // The three points where the connection is lost: before any row, after the seven symbols, and
  // after the symbols plus the first 500 transactions (7 + 500 = 507). In the last case a full
  // statement of trades has gone through and still has to be undone.
  for (long long after : {0LL, 7LL, 507LL}) {
    SCOPED_TRACE(after);
    const std::string logFolder = qmtest::MakeTempFolder("cut-short-log");
    {
      // Lives only in this block, so the failure is off again before the results are read and
      // before the complete import at the end.
      LostConnectionSeam seam(after);
      EXPECT_FALSE(ImportBrokerFile(file, logFolder + "/", "1", "Main", nullptr));
    }
    EXPECT_EQ(brokerfiles::StoredTrades(), trades);
    EXPECT_EQ(brokerfiles::StoredSymbols(), symbols);
    const std::vector<std::string> log = brokerfiles::LogLines(brokerfiles::OnlyLog(logFolder));
    ASSERT_GE(log.size(), 2u);
    // Cutting at the first tab drops the message number and compares level, record and text.
    EXPECT_EQ(log[log.size() - 2].substr(log[log.size() - 2].find('\t')),
              "\tFatal\t\tLost the connection to QM DB - nothing of this file was stored.");
    EXPECT_EQ(log.back().substr(log.back().find('\t')), "\tInfo\t\tFile Import FAILED");
  }
  // The database is free again, and the whole file goes in.
  ASSERT_TRUE(Import(file));
  EXPECT_EQ(brokerfiles::StoredTrades().size(), trades.size() + 1200);
  EXPECT_EQ(brokerfiles::StoredSymbols().size(), symbols.size() + 7);
  // The count of transactions stands third from the end of the log, hence size() - 3.
  EXPECT_EQ(LogTexts()[LogTexts().size() - 3], "1200 of 1200 transactions inserted into DB.");
}

// Server failures that are no fault of a row: the whole file fails, nothing
// of it is kept and the log gives the server's own words; no row is named as
// refused.
TEST_F(BrokerImport, AServerFailureOfOneRowFailsTheWholeFile) {
  ASSERT_TRUE(Import(Fixture("etrade_taxyear.csv")));
  const Rows trades = brokerfiles::StoredTrades();
  const Rows symbols = brokerfiles::StoredSymbols();
  // The row that fails is the middle one, so one trade comes before it that must be undone and one
  // after it that must not be stored alone.
  const std::string file = WriteFile(m_Folder, "three.csv",
                                     FidelityV2File({BoughtRow("AAA", 1), BoughtRow("BBB", 2), BoughtRow("CCC", 3)}));
  struct Case {
    int code;
    const char* text;
  };
  // Server error numbers with a text of the test's own, which has to come back in the log word for
  // word.
  for (const Case& c : {Case{1021, "disk full"}, Case{1114, "table full"}, Case{1030, "engine error"},
                        Case{1317, "interrupted"}}) {
    SCOPED_TRACE(c.code);
    // The trigger raises the chosen error number for symbol BBB and lets the other rows pass, so
    // the server reports a general failure while a single row is being inserted.
    ASSERT_TRUE(qmtest::Exec("create trigger qm_test_fail before insert on trans_table for each row "
                             "if new.sym_name = 'BBB' then signal sqlstate 'HY000' set mysql_errno = " +
                             std::to_string(c.code) + ", message_text = '" + c.text + "'; end if"));
    // The result is checked after the trigger is dropped. A check that ends the test early then
    // cannot leave the trigger on the table, and the next case can create it under the same name.
    const bool imported = Import(file);
    ASSERT_TRUE(qmtest::Exec("drop trigger qm_test_fail"));
    EXPECT_FALSE(imported);
    EXPECT_EQ(brokerfiles::StoredTrades(), trades);
    EXPECT_EQ(brokerfiles::StoredSymbols(), symbols);
    const std::vector<std::string> texts = LogTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2],
              std::string("The database could not store this file - nothing of it was stored: ") + c.text);
    EXPECT_EQ(texts.back(), "File Import FAILED");
    // This message blames a row and is right for bad data only, so it must not appear for any of
    // the three rows here.
    for (const std::string& text : texts) EXPECT_EQ(text.find("Failed to insert into DB"), std::string::npos) << text;
  }
  // With the trigger gone the same file is stored in full, which shows that its rows were not the
  // cause.
  ASSERT_TRUE(Import(file));
  EXPECT_EQ(brokerfiles::StoredTrades().size(), trades.size() + 3);
}

// Kept outside the test because RecordProgress is a plain function with no object to store into.
// The test clears it before the import.
std::vector<std::pair<std::string, int>> g_progress;
bool RecordProgress(std::string text, int value) {
  g_progress.emplace_back(std::move(text), value);
  return true;
}

TEST_F(BrokerImport, ProgressNamesEveryStep) {
  g_progress.clear();
  ASSERT_TRUE(Import(Fixture("fidelity_v2.csv"), RecordProgress));
  std::vector<std::string> steps;
  for (const auto& [text, value] : g_progress)
    if (steps.empty() || steps.back() != text) steps.push_back(text);
  EXPECT_EQ(steps, (std::vector<std::string>{"Reading", "Parsing", "Decoding", "Writing symbols",
                                             "Writing transactions"}));
  for (const auto& [text, value] : g_progress) EXPECT_GE(value, 0) << text;
}

TEST_F(BrokerImport, ARowTheDatabaseRefusesIsLoggedAndTheOthersAreStored) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> failures;
    std::vector<std::string> stored;  // symbols of the stored trades
  };
  // 34 characters, four over the limit of 30 for a symbol name.
  const std::string longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGH";
  // The symbol that is too long is reported twice, once as a symbol and once for the trade that
  // needs it. Record numbers in these messages count from 0, so the second row is "Rec #1" in one
  // layout and "1 GE CO" in the other. In both cases the row after the refused one must still be
  // stored.
  const Case cases[] = {
      {"a symbol name over its limit",
       FidelityV2File({BoughtRow("IBM", 1), BoughtRow(longName, 2), BoughtRow("MSFT", 3)}),
       {"Failed to insert (NOT duplicate) into DB: " + longName + " - sym_name longer than 30 characters: " + longName,
        "Failed to insert into DB: Buy 2 " + longName + " of 01/02/2009 (record Rec #1) - sym_name longer than 30 "
        "characters: " + longName},
       {"IBM", "MSFT"}},
      {"a price the table cannot hold empty",
       Lines({kEtradeHistoryHeader, "01/07/2008,Bought,EQ,IBM,100,10.00,0.10,0,IBM CORP",
              "01/08/2008,Bought,EQ,GE,10,10.00,,0,GE CO", "01/09/2008,Bought,EQ,KO,10,10.00,1.00,0,KO CO"}),
       {"Failed to insert into DB: Buy 10 GE of 01/08/2008 (record 1 GE CO) - Column 'trans_unitprice' cannot be null"},
       {"IBM", "KO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the trades of the previous case. Its symbols may stay, because this test compares
    // trades and error messages only.
    ASSERT_TRUE(qmtest::Exec("delete from trans_table"));
    EXPECT_TRUE(Import(WriteFile(m_Folder, "refused.csv", c.text)));
    std::vector<std::string> errors;
    for (const std::string& line : Log())
      if (line.find("\tError\t") != std::string::npos) errors.push_back(line.substr(line.rfind('\t') + 1));
    EXPECT_EQ(errors, c.failures);
    std::vector<std::string> stored;
    // Cell 10 of StoredTrades is the symbol name.
    for (const auto& row : brokerfiles::StoredTrades()) stored.push_back(row[10]);
    EXPECT_EQ(stored, c.stored);
    // Refused rows do not make the import fail, unlike the server failures tested above.
    EXPECT_EQ(LogTexts().back(), "File Import SUCCESSFUL");
  }
}

TEST_F(BrokerImport, ARowWithoutANumberWhereOneIsReadIsLeftOut) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;           // the log line of the row left out
    std::vector<std::string> stored;  // symbols of the stored trades
    const char* absentSymbol;    // not stored for the row left out
  };
  // The faulty cell is an amount with a currency sign, quoted so that its comma does not split it,
  // then a year "xx", then an empty quantity, which is not read as zero. Records in these log
  // lines count from 1, so the second row is "Record 0002".
  const Case cases[] = {
      {"tax-year Net Amount with a currency sign",
       Lines({kEtradeTaxYearHeader, "02/04/2008,Buy,IBM,459200101,IBM COM,100,105.00,9.99,-10509.99",
              "03/24/2008,Exercise,IBM Apr 19 '08 $100 Put,,PUT IBM APR 19 08 100,2,0,0,\"$1,234.50\"",
              "02/11/2008,Sell,IBM,459200101,IBM COM,100,107.50,9.99,10740.01"}),
       "FileImporter0008\tError\tRecord 0002\tDiscarding record - ToDouble(\"$1,234.50\")",
       {"IBM", "IBM"},
       "IBM080419P00100000"},
      {"history year word that is no number",
       Lines({kEtradeHistoryHeader, "01/07/2008,Bought,EQ,IBM,100,10.00,0.10,0,IBM CORP",
              "01/08/2008,Bought To Open,OPTN,IBM Jan 19 'xx $100 Call,1,610.00,6.10,0,IBM CALL"}),
       "FileImporter0008\tError\tRecord 0002\tDiscarding record - ToInt(\"xx\")",
       {"IBM"},
       "IBM Jan 19 'xx $100 Call"},
      {"version 1 Quantity left empty",
       Lines({kFidelityV1Header, "03/03/2008,YOU BOUGHT,KO,,60.00,-600.00,Cash,COCA COLA CO,0,0,X",
              "03/03/2008,YOU BOUGHT,IBM,100,115.25,-11532.20,Cash,INTL BUSINESS MACHINES,7.95,0.00,X"}),
       "FileImporter0008\tError\tRecord 0001\tDiscarding record - ToDouble(\"\")",
       {"IBM"},
       "KO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The symbol check below needs a database without symbols from the case before.
    ASSERT_TRUE(qmtest::FreshDatabase());
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    EXPECT_TRUE(Import(WriteFile(m_Folder, "numbers.csv", c.text)));
    EXPECT_TRUE(LogHas(c.error));
    std::vector<std::string> stored;
    for (const auto& row : brokerfiles::StoredTrades()) stored.push_back(row[10]);
    EXPECT_EQ(stored, c.stored);
    // A row discarded while its numbers are read leaves no symbol either. That differs from CSCO
    // in the tax-year fixture, where the line is left out but its symbol is kept.
    for (const auto& row : brokerfiles::StoredSymbols()) EXPECT_NE(row[0], c.absentSymbol);
    EXPECT_EQ(LogTexts().back(), "File Import SUCCESSFUL");
  }
}

TEST_F(BrokerImport, FidelityVersion2ActionsByKeywordAndTradeRule) {
  struct Case {
    const char* action;
    const char* securityType;
    const char* expected;  // TransAction, or null when the row is left out
    bool cash;             // stored under $CASH$
  };
  // The same words give another action for each security type: an opening buy is 0 for a stock, 5
  // for a call and 7 for a put. An ASSIGNMENT is stored for the stock and left out for the option
  // itself, and the word ASSIGNED does not count as one, so that call is stored as 0.
  const Case cases[] = {
      {"YOU BOUGHT OPENING TRANSACTION", "Stock", "0", false},
      {"YOU BOUGHT OPENING TRANSACTION", "Call", "5", false},
      {"YOU BOUGHT OPENING TRANSACTION", "Put", "7", false},
      {"YOU BOUGHT CLOSING TRANSACTION", "Stock", "4", false},
      {"YOU BOUGHT CLOSING TRANSACTION", "Call", "10", false},
      {"YOU BOUGHT CLOSING TRANSACTION", "Put", "12", false},
      {"YOU BOUGHT ASSIGNMENT PUTS", "Stock", "0", false},
      {"YOU BOUGHT ASSIGNMENT PUTS", "Put", nullptr, false},
      {"YOU BOUGHT ASSIGNED", "Call", "0", false},
      {"YOU SOLD OPENING TRANSACTION", "Stock", "3", false},
      {"YOU SOLD OPENING TRANSACTION", "Call", "9", false},
      {"YOU SOLD OPENING TRANSACTION", "Put", "11", false},
      {"YOU SOLD CLOSING TRANSACTION", "Stock", "2", false},
      {"YOU SOLD CLOSING TRANSACTION", "Call", "6", false},
      {"YOU SOLD CLOSING TRANSACTION", "Put", "8", false},
      {"YOU SOLD ASSIGNMENT CALLS", "Stock", "2", false},
      {"YOU SOLD ASSIGNMENT CALLS", "Call", nullptr, false},
      {"YOU SOLD EX-DIV", "Stock", "2", false},
      {"ADJ CARD PURCHASE", "Cash", "34", true},
      {"ADJUST DIRECT DEPOSITDEBIT", "Cash", "34", true},
      {"ADJUSTMENT QUAL DIV", "Stock", "27", false},
      {"CHARGE CARD PURCHASE", "Cash", "34", true},
      {"CONVERSION SHARES DEPOSITED", "Stock", "21", false},
      {"DIRECT DEPOSIT ELAN CARDSVC", "Cash", "34", true},
      {"FOREIGN DIVIDEND RECEIVED", "Stock", "27", false},
      {"Electronic Funds Transfer Paid", "Cash", "34", true},
      {"MARGIN INTEREST", "Cash", "39", true},
      {"MERGER MER FROM ACME", "Stock", "21", false},
      {"MERGER MER PAYOUT ACME", "Stock", "22", false},
      {"MONEYLINE RECEIVED", "Cash", "34", true},
      {"NAME CHANGED N/C FROM ACME", "Stock", "21", false},
      {"NAME CHANGED N/C TO ACME", "Stock", "22", false},
      {"PURCHASE INTO CORE ACCOUNT", "Stock", "0", false},
      {"REDEMPTION FROM CORE ACCOUNT", "Stock", "2", false},
      {"TRANSFERRED TO VS X", "Cash", "38", true},
      {"REINVESTMENT", "Stock", nullptr, false},
  };
  std::vector<std::string> rows;
  Rows expected;
  // Each case gets its own symbol and its own quantity: the first is S0 with 1, the next S1 with
  // 2. Sorting the result by quantity therefore puts it back into the order of the table above,
  // and a mismatch can be traced to its case.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string symbol = "S" + std::to_string(i);
    const std::string quantity = std::to_string(i + 1);
    // The description carries a month and a strike for the option rows. Without a month the
    // expiration would stay empty and a warning would be logged, as the next test shows.
    rows.push_back("01/13/2009," + std::string(c.action) + "," + symbol + ",X CORP JAN 10 (100 SHS)," +
                   c.securityType + "," + quantity + ",1.00,0,0,,-1.00,01/14/2009");
    // Rows without an expected action add nothing here, so the comparison also proves that they
    // were not stored. For example, no trade with quantity 8 may appear.
    if (c.expected) expected.push_back({quantity + ".000000", c.expected, c.cash ? "$CASH$" : symbol});
  }
  ASSERT_TRUE(Import(WriteFile(m_Folder, "actions.csv", FidelityV2File(rows))));
  EXPECT_EQ(brokerfiles::Select("select trans_qty, trans_action, sym_name from trans_table order by trans_qty"),
            expected);
}

TEST_F(BrokerImport, FidelityVersion2SettlesShortRowsAndWarnsOfMissingMonths) {
  // The first row has 11 cells instead of 12. The second has a minus sign before its symbol, which
  // is stored without it as XYZ1.
  const std::string text = FidelityV2File({
      // No Settlement Date column: settles on the trade date.
      "01/02/2009,YOU BOUGHT,IBM,INTL BUSINESS MACHINES,Stock,100,84.50,7.95,0.00,,-8457.95",
      // An option description without a month word.
      "01/13/2009,YOU SOLD OPENING TRANSACTION,-XYZ1,CALL (XYZ) XYZ CORP 90 (100 SHS),Call,-1,3.20,0,0,,320.00,"
      "01/14/2009",
  });
  ASSERT_TRUE(Import(WriteFile(m_Folder, "short.csv", text)));
  const Rows trades = brokerfiles::StoredTrades();
  ASSERT_EQ(trades.size(), 2u);
  EXPECT_EQ(trades[0][8], "01/02/2009 00:00:00");
  // Cell 9 is the settlement date and must equal the trade date in cell 8.
  EXPECT_EQ(trades[0][9], "01/02/2009 00:00:00");
  // Cell 1 is the position: a sale that opens a position gives 1, just as an opening buy does.
  EXPECT_EQ(trades[1][1], "1");
  // Only the expiration depends on the month, so the symbol is stored with that date empty and the
  // row is not discarded.
  EXPECT_EQ(brokerfiles::Select("select sym_exp_date, sym_strike from sym_table where sym_name = 'XYZ1'"),
            (Rows{{"", "1.000000"}}));
  EXPECT_TRUE(LogHas("FileImporter0008\tWarning\tRecord 0002\tNo month in option description, expiration left "
                     "empty: CALL (XYZ) XYZ CORP 90 (100 SHS)"));
}

TEST_F(BrokerImport, AnOptionSymbolTooWideKeepsTheSymbolAsGiven) {
  // Built option symbols hold the strike times 1000 in eight digits, so 100 is written 00100000. A
  // strike of 100000 would need 100000000, which is nine digits. The given text has 27 characters
  // and so stays within the 30 allowed for a symbol name.
  const std::string given = "IBM Jan 19 '08 $100000 Call";
  const std::string text = Lines({kEtradeHistoryHeader, "01/08/2008,Bought To Open,OPTN," + given +
                                                            ",1,610.00,6.10,0,IBM CALL"});
  ASSERT_TRUE(Import(WriteFile(m_Folder, "wide.csv", text)));
  const Rows trades = brokerfiles::StoredTrades();
  ASSERT_EQ(trades.size(), 1u);
  EXPECT_EQ(trades[0][10], given);
  // The action is still that of a call bought to open, so keeping the given symbol does not change
  // how the trade itself is read.
  EXPECT_EQ(trades[0][0], "5");
  EXPECT_TRUE(LogHas("FileImporter0008\tWarning\tRecord 0001\tOption symbol not built, symbol kept as given: " + given));
}

}  // namespace
