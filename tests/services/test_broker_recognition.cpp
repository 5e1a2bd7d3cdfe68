// Which files the broker-file import recognises, and what it does with the
// ones it cannot: through the services library's exports, on files written
// into temporary folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "services/QmServices.h"
#include "tests/services/BrokerFiles.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

using brokerfiles::Lines;
using brokerfiles::WriteFile;

// Checks which files QmServices::CanImportFile accepts and what ImportFile logs and stores for
// files it cannot match to a layout. Layouts() supplies one header and one row per layout; small
// helpers bend these texts, Lines and WriteFile turn them into a file in a temporary folder, and
// the verdict is compared with a table of cases. The tests on recognition work without a database,
// while the tests on bad input need one holding account 1. Tests pick layouts by their position in
// Layouts(), so the order of that list is part of what they rely on.
const char* const kOwnHeader =
    "Date Transacted,Date Settled,Action,Quantity,Symbol,Description,Price,Commission,Sec. Fee,Misc. Fee,"
    "Fed. Tax,Ex./Assign Basis Adj,Basis Adj,Amount,Account,ID,Note,FX";

// The name only labels failures. The header and row carry no line ends, so each case can choose
// its own through Lines.
struct Layout {
  const char* name;
  std::string header;
  std::string row;
};

// The layouts' header lines as the brokers (and the program's own export)
// write them, each with a row.
const std::vector<Layout>& Layouts() {
  // Built once and returned by reference, so a test may keep a reference to an element. Positions
  // 0, 3, 4 and 5 are used by number further down; add new layouts at the end, or adjust those
  // indexes.
  static const std::vector<Layout> layouts = {
      {"Fidelity version 1",
       "Trans. Date,Transaction Description,Symbol,Quantity,Price,Amount,Type,Security Description,Commission,"
       "Fees,Acct.Name",
       "03/03/2008,YOU BOUGHT,IBM,100,115.25,-11532.20,Cash,INTL BUSINESS MACHINES,7.95,0.00,INDIVIDUAL"},
      {"Fidelity version 2",
       "Trade Date,Action,Symbol,Security Description,Security Type,Quantity,Price ($),Commission ($),Fees ($),"
       "Accrued Interest ($),Amount ($),Settlement Date",
       "01/02/2009,YOU BOUGHT,IBM,INTL BUSINESS MACHINES,Stock,100,84.50,7.95,0.00,,-8457.95,01/07/2009"},
      {"Etrade tax year",
       "Trade Date,Order Type,Security,Cusip,Transaction Description,Quantity,Executed Price,Commission,Net Amount",
       "02/04/2008,Buy,IBM,459200101,INTL BUSINESS MACHINES CORP COM,100,105.00,9.99,-10509.99"},
      {"Etrade history",
       "TransactionDate,TransactionType,SecurityType,Symbol,Quantity,Amount,Price,Commission,Description",
       "01/07/2008,Bought,EQ,IBM,100,\"(10,512.99)\",105.05,7.99,\"INTL BUSINESS MACHINES CORP, COM\""},
      {"TradeMonster",
       "TransactionID, Date, Time,Type,Description,Strike,Type,Side,Quantity,Symbol,Price per unit,"
       "Underlier Symbol,Fee,Commission,Amount,Security Type, Expiration Date,Security Description,Open or Close,"
       "Deliverables,Market Statistics, Trade Journal notes",
       "1001,17-Jan-09,10:31:05,Trade,Bought IBM,,,BUY,100,IBM,84.50,IBM,0.00,4.95,-8454.95,Equity,,"
       "INTL BUSINESS MACHINES,OPEN,,,"},
      {"Penson export, short form",
       "AccountTypeDescription,TradeDate,SettlementDate,ExecutionTime,TradeNumber,CUSIPSymbol,ISIN,"
       "ShortDescription,BuySellCode,Quantity,Price,PrincipalAmount,CommissionGrossCalculated,OtherCommission,"
       "NetAmount,CurrencyCode,Trailer,EntryDate",
       "Margin,01/15/2008,01/18/2008,93015,T1001,XYZ,,XYZ CORP,B,100,10.00,1000.00,7.95,0.02,-1007.97,USD,NEW,"
       "01/15/2008"},
      {"Penson export, long form",
       "AccountNumber,AccountTypeDescription,OfficeCode,RegisteredRepCode,TradeDate,ExecutionTime,SettlementDate,"
       "OriginalTradeNumber,TradeNumber,BuySellCode,Symbol,CUSIP,Quantity,Price,PrincipalAmount,"
       "CommissionGrossCalculated,OtherCommission,NetAmount,ExecutingBrokerBack,EntryDate,ProcessDate,"
       "Currencycode,Trailer",
       "12345678,Margin,ABC,R01,02/01/2008,93015,02/06/2008,,T2001,B,XYZ - XYZ CORP,988765107,100,10.00,1000.00,"
       "7.95,0.00,-1007.95,BRK,02/01/2008,02/01/2008,USD,NEW"},
      {"Penson tax worksheet",
       "Quantity,Symbol,Date Acquired,Date Sold,Sales Price,Cost Basis,Gain or (loss),Security Type,Status",
       "100,IBM,01/02/2008,03/05/2008,\"$11,500.00\",\"$10,000.00\",\"$1,500.00\",Stock,Closed"},
      {"own transaction export", kOwnHeader,
       "01/02/2012 09:30:00,01/05/2012 00:00:00,Buy,100,IBM,INTL BUSINESS MACHINES,185.25,7.95,0.00,0.00,0.00,"
       "0.00,0.00,-18532.95,Main,11,,1.000000"},
  };
  return layouts;
}

// The header with "Commission" misspelt; a header without it as it is.
std::string Misspelt(std::string header) {
  // Only the first occurrence changes: ten letters become nine, so a heading
  // CommissionGrossCalculated turns into CommisionGrossCalculated while a later OtherCommission
  // keeps its spelling. The tax worksheet has no such heading and comes back unchanged.
  const size_t at = header.find("Commission");
  return at == std::string::npos ? header : header.replace(at, 10, "Commision");
}

// The header with one blank added after its first comma.
std::string OneBlankMore(std::string header) { return header.insert(header.find(',') + 1, " "); }

std::vector<std::string> Repeated(const std::string& line, size_t count) { return std::vector<std::string>(count, line); }

// Takes the first list by value, so it can append to its own copy and the caller's lines stay as
// they were.
std::vector<std::string> Then(std::vector<std::string> lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// The names directly in a folder.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  // The iterator promises no order, hence the sort below: without it two listings of an unchanged
  // folder could compare as different. Subfolders are named but not entered.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class BrokerRecognition : public ::testing::Test {
 protected:
  // Runs before each test. CheckingWritesNoFile relies on the folder being empty at this point.
  void SetUp() override { m_Folder = qmtest::MakeTempFolder("recognition"); }
  std::string m_Folder;
};

// Runs every case against every layout, twelve times nine checks. It fixes how far down a header
// may stand, which line ends count, and how exact the header's spelling must be.
TEST_F(BrokerRecognition, HeaderTableOfEveryLayout) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; the text is built
    // anew for each layout.
    std::string (*text)(const Layout&);
    bool recognised;
  };
  const Case cases[] = {
      {"header on line 1", [](const Layout& l) { return Lines({l.header, l.row}); }, true},
      {"on physical line 25 after empty lines",
       [](const Layout& l) { return Lines(Then(Repeated("", 24), {l.header, l.row})); }, true},
      {"on line 25 after other lines, LF ends",
       [](const Layout& l) { return Lines(Then(Repeated("Account 1234,x", 24), {l.header, l.row}), "\n"); }, true},
      {"on line 25 after other lines, lone CR ends",
       [](const Layout& l) { return Lines(Then(Repeated("Account 1234,x", 24), {l.header, l.row}), "\r"); }, true},
      {"on line 26 after 25 other lines",
       [](const Layout& l) { return Lines(Then(Repeated("Account 1234,x", 25), {l.header, l.row})); }, false},
      {"on line 26 after 25 empty lines, the next line read",
       [](const Layout& l) { return Lines(Then(Repeated("", 25), {l.header, l.row})); }, true},
      {"wrapped in double quotes", [](const Layout& l) { return Lines({"  \"" + l.header + "\" ", l.row}); }, true},
      {"ending in two double quotes", [](const Layout& l) { return Lines({"\"" + l.header + "\"\"", l.row}); },
       false},
      {"spelt Commision", [](const Layout& l) { return Lines({Misspelt(l.header), l.row}); }, true},
      {"one blank more", [](const Layout& l) { return Lines({OneBlankMore(l.header), l.row}); }, false},
      {"with a byte-order mark", [](const Layout& l) { return "\xEF\xBB\xBF" + Lines({l.header, l.row}); }, true},
      {"header alone", [](const Layout& l) { return Lines({l.header}, ""); }, true},
  };
  for (const Layout& layout : Layouts()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(layout.name) + ": " + c.name);
      // Every combination uses the same file name, so a verdict can only come from the content.
      const std::string file = WriteFile(m_Folder, "file.csv", c.text(layout));
      EXPECT_EQ(QmServices::CanImportFile(file), c.recognised);
    }
  }
}

// The own export and TradeMonster layouts accept further headings after their complete header; the
// short Penson layout does not. The headings before the additions must still match exactly,
// including blanks and letter case.
TEST_F(BrokerRecognition, HeadingsFollowedByFurtherColumns) {
  const std::string tradeMonster = Layouts()[4].header;
  // Cuts at the last comma, which suits these headers because their last heading contains none.
  auto withoutLast = [](const std::string& header) { return header.substr(0, header.rfind(',')); };
  // The text to replace must occur in the header: a failed find would make replace throw
  // out_of_range. Only the first occurrence is changed.
  auto replaced = [](std::string header, const std::string& from, const std::string& to) {
    return header.replace(header.find(from), from.size(), to);
  };
  struct Case {
    const char* name;
    std::string header;
    bool recognised;
  };
  // In the unclosed quote case the comma after FX lies inside the quote, so FX does not end as a
  // heading of its own and the header counts as incomplete.
  const Case cases[] = {
      {"own header with two further headings", std::string(kOwnHeader) + ",Broker,Tag", true},
      {"own header with a blank after a comma", OneBlankMore(kOwnHeader), false},
      {"own header with another ID heading", replaced(kOwnHeader, ",ID,", ",Id,"), false},
      {"own header without its last heading", withoutLast(kOwnHeader), false},
      {"own header whose last heading opens an unclosed quote", withoutLast(kOwnHeader) + ",\"FX,Broker", false},
      {"TradeMonster header with two further headings", tradeMonster + ",Extra 1,Extra 2", true},
      {"TradeMonster header without the blank before Date", replaced(tradeMonster, ", Date", ",Date"), false},
      {"TradeMonster header without its last heading", withoutLast(tradeMonster), false},
      {"Penson short header with a further heading", Layouts()[5].header + ",Extra", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file holds the header and no rows, so recognition may not depend on data following it.
    EXPECT_EQ(QmServices::CanImportFile(WriteFile(m_Folder, "file.csv", Lines({c.header}))), c.recognised);
  }
}

TEST_F(BrokerRecognition, CheckingWritesNoFile) {
  // The working directory is watched as well, because a file written without a folder would land
  // there.
  const std::string cwd = std::filesystem::current_path().string();
  const std::vector<std::string> before = brokerfiles::FilesBelow(m_Folder);
  const std::vector<std::string> cwdBefore = NamesIn(cwd);
  EXPECT_FALSE(QmServices::CanImportFile(m_Folder + "/missing.csv"));
  // A folder is a path that exists but cannot be read as a broker file; it must give false like
  // the missing one.
  EXPECT_FALSE(QmServices::CanImportFile(m_Folder));
  EXPECT_TRUE(QmServices::CanImportFile(WriteFile(m_Folder, "ok.csv", Lines({Layouts()[0].header}))));
  // The one file found is the one this test wrote, so neither the failed checks nor the successful
  // one left anything behind.
  EXPECT_EQ(brokerfiles::FilesBelow(m_Folder), (std::vector<std::string>{"ok.csv"}));
  // Compares names only. Anything else that adds or removes files in the working directory while
  // this test runs would make it fail.
  EXPECT_EQ(NamesIn(cwd), cwdBefore);
  EXPECT_TRUE(before.empty());
}

class BrokerBadInput : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    // The base class has to prepare the database before the account can be inserted. The id and
    // name are those passed to ImportFile below.
    qmtest::DatabaseTest::SetUp();
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    m_Folder = qmtest::MakeTempFolder("bad-input");
  }
  std::string m_Folder;
};

TEST_F(BrokerBadInput, FailsWithItsMessageAndStoresNothing) {
  struct Case {
    const char* name;
    const char* bytes;  // null: no file
    const char* message;
  };
  const Layout& layout = Layouts()[3];
  // Kept in a named variable because the table stores only its c_str() pointer, which must stay
  // valid through the loop.
  const std::string line26 = Lines(Then(Repeated("Account 1234,x", 25), {layout.header, layout.row}));
  // The second case mixes CRLF, LF and lone CR ends. The message for the missing file is only a
  // beginning; the loop appends the path to it.
  const Case cases[] = {
      {"empty file", "", "Unable to match a parser for given file."},
      {"only empty lines", "\r\n\n\r\n\r", "Unable to match a parser for given file."},
      {"header on line 26", line26.c_str(), "Unable to match a parser for given file."},
      {"missing file", nullptr, "Failed in FileImporter - Unable to open "},
  };
  // The database already holds symbols, so the test compares with this list instead of expecting
  // an empty one.
  const brokerfiles::Rows symbolsBefore = brokerfiles::StoredSymbols();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case leaves OnlyLog a single log to find.
    const std::string logFolder = qmtest::MakeTempFolder("bad-input-log");
    const std::string file = c.bytes ? WriteFile(m_Folder, "file.csv", c.bytes) : m_Folder + "/missing.csv";
    EXPECT_FALSE(QmServices::CanImportFile(file));
    EXPECT_FALSE(QmServices::ImportFile(file, logFolder + "/", "1", "Main", nullptr));
    const std::vector<std::string> log = brokerfiles::LogLines(brokerfiles::OnlyLog(logFolder));
    // Guards the index below: with fewer than two lines, size() - 2 would wrap round to a huge
    // number.
    ASSERT_GE(log.size(), 2u);
    std::string message = c.message;
    if (!c.bytes) message += file;
    // The reason comes directly before the closing line. The two tabs in a row are an empty record
    // field, as the failure belongs to the file and not to one of its rows.
    EXPECT_EQ(log[log.size() - 2], "FileImporter0003\tFatal\t\t" + message);
    EXPECT_EQ(log.back(), "FileImporter0004\tInfo\t\tFile Import FAILED");
    EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "0");
    EXPECT_EQ(brokerfiles::StoredSymbols(), symbolsBefore);
  }
}

}  // namespace
