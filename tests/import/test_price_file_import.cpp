// The price and currency-rate file import: the pair check against the stored
// symbols, prices and FOREX rates, the lines that are skipped or rejected, the
// error file, and the program's own market-price export read back.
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
#include "import/files/PriceFileImporter.h"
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

std::string Fixture(const std::string& name) { return std::string(QM_IMPORT_FIXTURES) + "/" + name; }

// Folds the eight symbols into one string of name|price|rate entries, sorted by name so that row
// order cannot matter. concat_ws skips NULL arguments, so without ifnull a symbol with no price
// would show its rate in the price position; '-' keeps the columns fixed, as in "SPX|-|1000000".
const char* const kPrices =
    "select group_concat(concat_ws('|', sym_name, ifnull(sym_cur_price, '-'), ifnull(sym_cur_conv_rate, '-')) "
    "order by sym_name separator ' ') from sym_table where sym_name in ('ACME', 'BETA', 'GAMMA', 'DELTA', 'EPS', "
    "'EUR/GBP', 'EUR/CHF', 'SPX')";

// Each test starts from the same eight symbols, a freshly loaded symbol cache and a fixed clock.
// Tests may therefore compare whole result strings, but any change to the inserted rows also
// changes the expected strings below.
class PriceFileImportTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    qmtest::DatabaseTest::SetUp();
    // Both singletons outlive a single test, so they are dropped before the rows are inserted;
    // otherwise symbols cached by an earlier test could still be served.
    CorpEventTable::DestroyInstance();
    HSymbolCache::Destroy();
    // The error file name contains the current time. With the clock fixed, the name worked out by
    // ErrorPath() during a test equals the one the importer builds.
    HDateTime::PinNowUtc(HDateTime(2026, 7, 1, 9, 30, 0).GetValue());
    m_folder = qmtest::MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::error_code error;
    // The fixed clock yields the same file name on each run, so a leftover file would break the
    // tests that expect none. The error_code overload keeps an absent file from raising an
    // exception.
    std::filesystem::remove(ErrorPath(), error);
    // Prices and rates are stored as whole millionths: 10000000 is 10.00 and 853212 is 0.853212.
    // The two currency pairs and SPX have no price, only a rate.
    ASSERT_TRUE(Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_cur_price, sym_cur_conv_rate, cur_name, "
        "cur_name2, sym_verified) values "
        "('ACME', 'ACME.N', 0, 10000000, 1000000, 'USD', NULL, 0), "
        "('BETA', 'BETA', 0, 20000000, 1000000, 'USD', NULL, 0), "
        "('GAMMA', 'GAMMA', 0, 30000000, 1000000, 'USD', NULL, 0), "
        "('DELTA', 'DELTA', 0, 40000000, 1000000, 'USD', NULL, 0), "
        "('EPS', 'EPS', 0, 7000000, 1000000, 'USD', NULL, 0), "
        "('EUR/GBP', 'EURGBP', 10, NULL, 853212, 'EUR', 'GBP', 0), "
        "('EUR/CHF', 'EURCHF', 10, NULL, 950000, 'EUR', 'CHF', 0), "
        "('SPX', 'SPX.X', 12, NULL, 1000000, 'USD', NULL, 0)"));
    // Loading has to follow the insert, or the cache would not hold these symbols.
    HSymbolCache::Instance(false)->LoadAll();
  }
  void TearDown() override {
    HDateTime::PinNowUtc(0);
    CorpEventTable::DestroyInstance();
    HSymbolCache::Destroy();
  }

  static std::string ErrorPath() {
    return GetDataFolderPath() + "/Import_Prices_" + DateTimeToStamp(HDateTime::Now()) + ".csv";
  }
  std::string Write(const std::string& name, const std::string& text) const {
    const std::string path = m_folder + "/" + name;
    // Binary mode keeps "\n" as a single byte on Windows too. The temporary stream closes at the
    // end of the statement, so the text is on disk before the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  std::string m_folder;
};

TEST_F(PriceFileImportTest, PricesAndRatesAreStoredAndBadLinesGoToTheErrorFile) {
  PriceFileImporter importer;
  // Import returns true even though lines were rejected; only the message and the error file path
  // reveal the partial result.
  ASSERT_TRUE(importer.Import(Fixture("prices_mixed.csv")));
  EXPECT_EQ(importer.GetErrorFilePath(), ErrorPath());
  EXPECT_EQ(importer.GetMessage(),
            "Import process finished with some errors! Please view the error log file " + ErrorPath());

  // 12.50 is stored; the empty price of EPS leaves its price; the FOREX "0"
  // stores the rate 1; every rejected line leaves its symbol as it was.
  EXPECT_EQ(ScalarOf(kPrices),
            "ACME|12500000|1000000 BETA|20000000|1000000 DELTA|40000000|1000000 EPS|7000000|1000000 "
            "EUR/CHF|-|950000 EUR/GBP|-|1000000 GAMMA|30000000|1000000 SPX|-|1000000");
  // Only symbols that received a value become verified. EPS, whose empty price is not an error,
  // stays at 0 just like the rejected BETA and EUR/CHF.
  EXPECT_EQ(ScalarOf("select group_concat(sym_name order by sym_name) from sym_table where sym_verified = 1 and "
                     "sym_name in ('ACME', 'BETA', 'EPS', 'EUR/GBP', 'EUR/CHF')"),
            "ACME,EUR/GBP");
  // The cache was told to read the stored symbols again.
  EXPECT_DOUBLE_EQ(HSymbolCache::Instance(false)->GetPrice("ACME"), 12.5);

  // "$CASH$" and "USD/USD" leave no trace; the other lines as read.
  EXPECT_EQ(ReadBytes(ErrorPath()),
            "Display Symbol,Research Symbol,Market Price\n"
            "BETA,BETA,stock,10\n"
            "GAMMA,GAMMA,Stock,\"1,250.00\"\n"
            "DELTA,DELTA,Stock,-5\n"
            "EUR/CHF,EURCHF,FOREX (Foreign Currency Contract),0.000001\n"
            "NOSUCH,NOSUCH,Stock,3\n"
            ",X,Stock,4\n");
}

TEST_F(PriceFileImportTest, AFullyAppliedFileReportsSuccessWithoutAnErrorFile) {
  // The extension is compared without regard to letter case.
  const std::string path = Write("PRICES.CSV",
                                 "Display Symbol,Research Symbol,Security Type,Price or Rate\n"
                                 "BETA,BETA,Stock,21.25\n"
                                 "EUR/CHF,EURCHF,FO,0.93\n");
  PriceFileImporter importer;
  ASSERT_TRUE(importer.Import(path));
  EXPECT_EQ(importer.GetMessage(), "Prices imported successfully");
  EXPECT_TRUE(importer.GetErrorFilePath().empty());
  EXPECT_FALSE(std::filesystem::exists(ErrorPath()));
  // 21.25 times 1000000 gives 21250000, and the applied line also sets the verified mark.
  EXPECT_EQ(ScalarOf("select concat(sym_cur_price, ' ', sym_verified) from sym_table where sym_name = 'BETA'"),
            "21250000 1");
  // A currency pair's value goes to the rate column, not the price column: 0.93 becomes 930000.
  // The short type "FO" is accepted here as well.
  EXPECT_EQ(ScalarOf("select concat(sym_cur_conv_rate, '') from sym_table where sym_name = 'EUR/CHF'"), "930000");
}

TEST_F(PriceFileImportTest, UnusableFilesAreRefusedWholeAndStoreNothing) {
  const std::string before = ScalarOf(kPrices);
  // A valid data line follows each non-empty heading, so an importer that applied lines before
  // refusing the file would turn BETA's 20000000 into 99000000 and fail the comparison.
  const std::string line = "BETA,BETA,Stock,99\n";
  struct Case {
    const char* name;
    const char* file;  // null: no file is written
    const char* text;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"not a csv name", "prices.txt", "Display Symbol,Research Symbol,Security Type,Price or Rate\n",
       "Invalid File Name"},
      {"missing", nullptr, nullptr, "File cannot be found."},
      {"three headings", "three.csv", "Display Symbol,Research Symbol,Security Type\n", "Invalid File Format!"},
      {"single field", "single.csv", "Display Symbol\n", "Invalid File Format!"},
      {"empty", "empty.csv", "", "Invalid File Format!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The text is read only when a file name is given, since both are null in the "missing" case.
    // An empty text gets no data line, which leaves a file of zero bytes.
    const std::string path =
        c.file ? Write(c.file, std::string(c.text) + (*c.text ? line : std::string())) : m_folder + "/none.csv";
    PriceFileImporter importer;
    EXPECT_FALSE(importer.Import(path));
    EXPECT_EQ(importer.GetMessage(), c.message);
    EXPECT_EQ(ScalarOf(kPrices), before);
    EXPECT_FALSE(std::filesystem::exists(ErrorPath()));
  }
}

// The unchanged 853212 of EUR/GBP shows that all six decimals survive the round trip; an export
// rounded to four would bring back 853200.
TEST_F(PriceFileImportTest, TheProgramsOwnMarketPriceExportReimportsWithoutChangingAPrice) {
  const std::string before = ScalarOf(kPrices);
  const std::string path = m_folder + "/prices.csv";
  ASSERT_TRUE(ExportMarketPricesCsv(path));
  PriceFileImporter importer;
  ASSERT_TRUE(importer.Import(path));
  // On failure the rejected lines are printed, which points to the exported row that could not be
  // read back.
  EXPECT_EQ(importer.GetMessage(), "Prices imported successfully") << importer.GetErrorLines();
  EXPECT_EQ(ScalarOf(kPrices), before);
}

TEST_F(PriceFileImportTest, TheCommandShowsTheResultWithTheIconOfTheOutcome) {
  qmtest::Messages().Clear();
  const std::string good = Write("good.csv", "Display Symbol,Research Symbol,Security Type,Price or Rate\nBETA,BETA,Stock,3\n");
  EXPECT_TRUE(PriceFileImporter::ImportAndReport(good));
  // This file is never created, yet the expected message is about its name: the extension is
  // checked before the file's existence.
  EXPECT_FALSE(PriceFileImporter::ImportAndReport(m_folder + "/prices.txt"));
  const auto& shown = qmtest::Messages().Messages();
  // An assertion that ends the test is needed here, because the next lines index both entries.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "Prices imported successfully");
  // The mask 0xF0 keeps just the icon bits of the message box flags, so the choice of buttons does
  // not affect the comparison.
  EXPECT_EQ(shown[0].flags & 0xF0u, static_cast<unsigned>(platform::kMbIconInformation));
  EXPECT_EQ(shown[1].text, "Invalid File Name");
  EXPECT_EQ(shown[1].flags & 0xF0u, static_cast<unsigned>(platform::kMbIconWarning));
}

}  // namespace
