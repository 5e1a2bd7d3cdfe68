// The symbol-details file import: rules per security type, underlyings,
// updates of stored symbols, the error file, and the program's own export
// read back into a fresh database.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Enumerations.h"
#include "core/HDateTime.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "import/files/SymbolFileImporter.h"
#include "model/accounts/HSymbolCache.h"
#include "model/accounts/HSymbolExports.h"
#include "model/events/CorpEventTable.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestEnvironment.h"

namespace {

using qmtest::Exec;
using qmtest::ScalarOf;

std::string ReadBytes(const std::string& path) { return qmtest::ReadBytes(path, "<missing>"); }

// Only text closed by a line feed becomes a line, so "a\nb" yields just "a" and an empty string
// yields nothing. A carriage return would stay at the end of its line; the whole-line comparisons
// below therefore also prove that the error file ends its rows, the last one included, with a bare
// line feed.
std::vector<std::string> LfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The search sits in the condition, so the step can use the position it found. The last search
  // fails before any step runs.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

std::string Fixture(const std::string& name) { return std::string(QM_IMPORT_FIXTURES) + "/" + name; }

// Gives each test a database, empty caches, a fixed clock and a folder of its own. A test writes
// or picks a CSV file, runs a new importer over it and reads the result back from sym_table with
// Column or ScalarOf.
class SymbolFileImportTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    qmtest::DatabaseTest::SetUp();
    // Both tables are singletons that outlive a test. Dropping them here keeps rows cached from an
    // earlier database out of this one.
    CorpEventTable::DestroyInstance();
    HSymbolCache::Destroy();
    // With the clock pinned, the time stamp in the error file's name can be computed in the test,
    // and "today" falls in July 2026.
    HDateTime::PinNowUtc(HDateTime(2026, 7, 1, 9, 30, 0).GetValue());
    // The folder is named after the running test, so tests do not share files.
    m_folder = qmtest::MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    // The pin is static state of HDateTime, so it has to be taken back for the tests that follow.
    HDateTime::PinNowUtc(0);
    CorpEventTable::DestroyInstance();
    HSymbolCache::Destroy();
  }

  // Binary mode keeps the line ends exactly as given. The temporary stream is destroyed at the end
  // of its statement, so the file is closed and complete before the path is returned. A second
  // call with the same name replaces the content.
  std::string Write(const std::string& name, const std::string& text) const {
    const std::string path = m_folder + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // The column text goes into the query unchanged, which lets callers pass expressions such as
  // concat_ws or count(*). The symbol is put between single quotes without escaping and must not
  // contain one. Note that concat_ws leaves out NULL values instead of showing them as empty
  // fields.
  static std::string Column(const std::string& symbol, const std::string& column) {
    return ScalarOf("select " + column + " from sym_table where sym_name = '" + symbol + "'");
  }

  std::string m_folder;
};

// One fixture mixes rows that are stored, rows that are updated and five that are refused. The run
// as a whole still returns true; refused rows show only in the message and the error file.
TEST_F(SymbolFileImportTest, RowsAreCheckedByTypeStoredOrRejectedWithTheirReasons) {
  // A stored fund is updated, its price kept.
  ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc, sym_cur_price, cur_name) "
                   "values ('FUNDA', 'FUNDA', 6, 'Old description', 12500000, 'USD')"));
  SymbolFileImporter importer;
  ASSERT_TRUE(importer.Run(Fixture("symbols_mixed.csv")));

  const std::string expectedPath =
      GetDataFolderPath() + "/Import_Symbol_" + DateTimeToStamp(HDateTime::Now()) + ".csv";
  EXPECT_EQ(importer.GetErrorFilePath(), expectedPath);
  EXPECT_EQ(importer.GetMessage(),
            "Import process finished with some errors! Please view the error log file " + expectedPath);

  // The stock loses its expiry and strike before the checks; the expiry
  // becomes today's date.
  EXPECT_EQ(Column("WIDG", "sym_strike is null"), "1");
  EXPECT_EQ(Column("WIDG", "date_format(sym_exp_date, '%Y-%m')"), "2026-07");
  // The fixture has a second WIDG row with the description "Widget again", so this also shows that
  // the first row won.
  EXPECT_EQ(Column("WIDG", "sym_desc"), "Widget Corp");
  EXPECT_EQ(Column("WIDG", "sym_verified"), "1");
  // The option's underlying came from its own row, not from the option's.
  EXPECT_EQ(Column("WIDG 60C", "concat_ws('|', sym_type, sym_under, sym_strike, sym_cont_size, sym_leap, "
                               "sym_lot_size, sym_multiplier, cur_name2, sym_cur_conv_rate, sym_verified, "
                               "sym_research)"),
            "1|WIDG|60000000|100000000|0|1000000|1000000|USD|1000000|1|WIDG 60C.X");
  // An index option's underlying that the file lacks is made an Index.
  EXPECT_EQ(Column("SPX 5000C", "concat_ws('|', sym_type, sym_under, sym_cont_size)"), "3|SPXI|100000000");
  EXPECT_EQ(Column("SPXI", "concat_ws('|', sym_type, sym_desc, cur_name, sym_verified)"), "12|S&P index|USD|0");
  // The fund in "usd" is stored in USD and updated in place; a Windows-1252
  // byte of the file reads as its character.
  EXPECT_EQ(Column("FUNDA", "concat_ws('|', cur_name, sym_desc, sym_cur_price, sym_verified)"),
            "USD|Fund in dollars \xE2\x80\x93 class A|12500000|1");
  // The refused second WIDG row is not in this list, because its symbol is stored by the first
  // one.
  for (const char* rejected : {"WIDG 50P", "EUR/CHF", "FUNDE", "BOGUS"})
    EXPECT_EQ(Column(rejected, "count(*)"), "0") << rejected;

  const std::vector<std::string> lines = LfLines(ReadBytes(expectedPath));
  // The heading and five refused rows. The assertion stops the test before a shorter list would be
  // indexed below.
  ASSERT_EQ(lines.size(), 6u) << importer.GetErrorLines();
  EXPECT_EQ(lines[0], SymbolFileImporter::BuildErrorHeading());
  EXPECT_EQ(lines[0].substr(0, 12), "Source,Type,");
  // The last 22 characters are the two final column names with their commas: 1 + 8 for Verified
  // and 1 + 12 for Import_Error.
  EXPECT_EQ(lines[0].substr(lines[0].size() - 22), ",Verified,Import_Error");
  EXPECT_EQ(lines[1], "Manual,Put Option (Equity),WIDG 50P,Widget put,USD,WIDG,,01/21/2028,,100,N,,,,,0,,"
                      "Required value missing: sym_strike");
  EXPECT_EQ(lines[2], "Manual,Bogus,BOGUS,Not a type,USD,,,,,,,,,,,0,,Invalid Security type.");
  // FUNDA, stored before the run, was updated, while a symbol repeated within the file is refused.
  EXPECT_EQ(lines[3], "Manual,Stock,WIDG,Widget again,USD,,,,,,,,,,,0,,Symbol already exists.");
  EXPECT_EQ(lines[4], "Manual,Mutual Fund,FUNDE,Fund in euros,EUR,,,,,,,,,,,1,,Invalid Currency Type");
  EXPECT_EQ(lines[5], "Manual,FOREX (Foreign Currency Contract),EUR/CHF,Euro in francs,EUR,,,,,,,1000000,1,0.95,"
                      "CHF,1,,Invalid Lot size value");
}

// Seven rows that differ in little but the Verified text: Yes, y, 1 and TRUE are stored as 1, and
// no, 0 and an empty field as 0.
TEST_F(SymbolFileImportTest, OptionsTakeDefaultsForMissingColumnsAndVerifiedReadsEveryYes) {
  // No Lot Size, Multiplier, AC Account Currency or conversion rate column:
  // the option takes 1, 1, "USD" and 1.
  const std::string path = Write("options.csv",
                                 "Type,Symbol,Underlying Symbol,Expiration Date,Strike Price,Verified\n"
                                 "Call Option (Equity),OPT1,UND,01/21/2028,10,Yes\n"
                                 "Put Option (Equity),OPT2,UND,01/21/2028,10,y\n"
                                 "Call Option (Equity),OPT3,UND,01/21/2028,10,1\n"
                                 "Put Option (Equity),OPT4,UND,01/21/2028,10,TRUE\n"
                                 "Call Option (Equity),OPT5,UND,01/21/2028,10,no\n"
                                 "Put Option (Equity),OPT6,UND,01/21/2028,10,0\n"
                                 "Call Option (Equity),OPT7,UND,01/21/2028,10,\n");
  SymbolFileImporter importer;
  ASSERT_TRUE(importer.Run(path));
  EXPECT_EQ(importer.GetMessage(), "Symbols imported successfully") << importer.GetErrorLines();
  EXPECT_EQ(ScalarOf("select group_concat(concat(sym_name, ':', sym_verified) order by sym_name) from sym_table "
                     "where sym_name like 'OPT%'"),
            "OPT1:1,OPT2:1,OPT3:1,OPT4:1,OPT5:0,OPT6:0,OPT7:0");
  // Amounts are stored as integers scaled by 1,000,000, so 1000000 is 1. The contract size, also
  // without a column here, becomes 100.
  EXPECT_EQ(Column("OPT1", "concat_ws('|', sym_lot_size, sym_multiplier, cur_name2, sym_cur_conv_rate, "
                           "sym_cont_size)"),
            "1000000|1000000|USD|1000000|100000000");
  // The underlying the file lacks is made a Stock.
  EXPECT_EQ(Column("UND", "concat_ws('|', sym_type, sym_research, sym_leap)"), "0|UND|0");
}

// Each file is refused before any row is stored, with the reason in the message and no error file.
TEST_F(SymbolFileImportTest, UnusableFilesAreRefusedWholeAndStoreNothing) {
  // The count is taken before the loop and compared after each run, so the test does not depend on
  // how many symbols a new database holds.
  const std::string symbols = ScalarOf("select count(*) from sym_table");
  struct Case {
    const char* name;
    const char* text;  // null: no file
    const char* message;
  };
  const std::vector<Case> cases = {
      {"missing", nullptr, "Invalid path or file name."},
      {"empty", "", "Selected File is empty!"},
      {"single field", "Symbol\nWIDG\n", "Invalid File Format!"},
      {"two headings", "Type,Symbol\nStock,WIDG\n", "Invalid File Format!"},
      {"heading only", "Type,Symbol,Symbol Description\n", "File is Empty!"},
      {"no type column", "Symbol,Symbol Description,Source\nWIDG,Widget,Manual\n", "Invalid File Format!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A null text selects a name that no test step ever writes.
    const std::string path = c.text ? Write("case.csv", c.text) : m_folder + "/none.csv";
    SymbolFileImporter importer;
    EXPECT_FALSE(importer.Run(path));
    EXPECT_EQ(importer.GetMessage(), c.message);
    EXPECT_TRUE(importer.GetErrorFilePath().empty());
    EXPECT_EQ(ScalarOf("select count(*) from sym_table"), symbols);
  }
}

// Export and import must be inverses for each kind of symbol below. The symbols are inserted,
// exported, imported into a new database and compared as one text.
TEST_F(SymbolFileImportTest, TheProgramsOwnExportReimportsIntoAFreshDatabase) {
  // Symbols as the program keeps them: lot size, multiplier and conversion
  // rate 1 where the type has none of its own, double quotes in their stored
  // form.
  const char* const kInsert =
      "insert into sym_table (sym_name, sym_research, sym_cusid, sym_type, sym_exp_date, sym_strike, "
      "sym_cont_size, sym_under, sym_desc, sym_leap, sym_lot_size, sym_multiplier, sym_verified, cur_name, "
      "sym_cur_conv_rate, sym_source, cur_name2) values "
      "('ACME', 'ACME.N', '004400101', 0, NULL, NULL, NULL, NULL, 'ACME, Inc. &quot;A&quot;', 0, 1000000, 1000000, 1, "
      "'USD', 1000000, 'Broker', NULL), "
      "('ACME 100C', 'ACME 270115C100', NULL, 1, '2027-01-15 12:00:00', 100000000, 100000000, 'ACME', "
      "'ACME Jan 2027 100 call', 1, 1000000, 1000000, 0, 'USD', 1000000, 'Manual', 'USD'), "
      "('SPX 5000P', '^SPX 5000P', NULL, 4, '2027-03-19 12:00:00', 5000000000, 100000000, 'SPX', "
      "'SPX put', 0, 1000000, 1000000, 1, 'USD', 1000000, 'Manual', 'USD'), "
      "('ESZ7', 'ES Z7', NULL, 9, NULL, NULL, NULL, NULL, 'E-mini S&P, Dec', 0, 1000000, 50000000, 0, 'USD', "
      "1000000, 'Manual', 'USD'), "
      "('EUR/GBP', 'EURGBP', NULL, 10, NULL, NULL, NULL, NULL, 'Euro in pounds', 0, 500000000000, 1000000, 1, "
      "'EUR', 853212, 'Manual', 'GBP'), "
      "('MMKT', 'MMKT', NULL, 11, NULL, NULL, NULL, NULL, 'Sweep account', 0, 1000000, 1000000, 1, 'USD', "
      "1000000, 'Manual', NULL), "
      "('SPX', 'SPX.X', NULL, 12, NULL, NULL, NULL, NULL, 'S&P 500 index', 0, 1000000, 1000000, 1, 'USD', "
      "1000000, 'Manual', NULL)";
  // Replacing NULL by "-" keeps each field in its place, since concat_ws would drop it. The expiry
  // is compared for option types 1 to 4 only, and by date only; the import gives a stock today's
  // date where the inserted row has none.
  const char* const kCompared =
      "select group_concat(concat_ws('|', sym_name, sym_type, sym_research, ifnull(sym_cusid, '-'), sym_desc, "
      "ifnull(sym_strike, '-'), ifnull(sym_cont_size, '-'), ifnull(sym_under, '-'), sym_leap, sym_lot_size, "
      "sym_multiplier, cur_name, ifnull(cur_name2, '-'), sym_cur_conv_rate, sym_verified, sym_source, "
      "if(sym_type between 1 and 4, date(sym_exp_date), '-')) order by sym_name separator '\\n') "
      "from sym_table where sym_name in ('ACME', 'ACME 100C', 'SPX 5000P', 'ESZ7', 'EUR/GBP', 'MMKT', 'SPX')";
  ASSERT_TRUE(Exec(kInsert));
  // The rows were inserted by plain SQL, past the cache, so it is loaded before the export.
  HSymbolCache::Instance(false)->LoadAll();
  // Taken now, because the database is replaced before the comparison.
  const std::string before = ScalarOf(kCompared);
  const std::string path = m_folder + "/symbols.csv";
  ASSERT_TRUE(ExportSymbolDetailsCsv(path));

  // The caches go before the new database comes, or the importer could meet symbols that exist
  // only in the old one.
  CorpEventTable::DestroyInstance();
  HSymbolCache::Destroy();
  ASSERT_TRUE(qmtest::FreshDatabase());
  SymbolFileImporter importer;
  ASSERT_TRUE(importer.Run(path));
  EXPECT_EQ(importer.GetMessage(), "Symbols imported successfully") << importer.GetErrorLines();
  EXPECT_EQ(ScalarOf(kCompared), before);
  // A stock gets its tax family and root event as any new stock does.
  EXPECT_EQ(ScalarOf("select count(*) from corp_event_table where sym_name = 'ACME' and event_type is null"), "1");
}

}  // namespace
