// The corporate-action file import refuses a ratio that would leave a held
// lot no shares, as the Corporate Actions dialog does: the row goes to the
// error file with the ratio's bound, and nothing of it is stored or applied.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/HDateTime.h"
#include "import/HTransImporter.h"
#include "import/files/CorpActionFileImporter.h"
#include "import/files/FileImportShared.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpEventTable.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestEnvironment.h"

namespace {

using qmtest::Exec;
using qmtest::ScalarOf;

// Fixture for ratio imports: four stocks to act on, a fixed clock and a temporary folder for the
// file. The symbol cache, the event table, the refresh hooks and the clock are program-wide, so
// both SetUp and TearDown reset them, and no test sees what another left behind.
class CorpActionRatioImportTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    qmtest::DatabaseTest::SetUp();
    CorpEventTable::DestroyInstance();
    HSymbolCache::Destroy();
    HDateTime::PinNowUtc(HDateTime(2026, 7, 1, 9, 30, 0).GetValue());
    // The overload with an error code is used so that a folder that cannot be removed does not
    // throw here.
    std::error_code error;
    std::filesystem::remove_all(GetImportExportFolder(), error);
    HTransImporter::SetRefreshHooks([] {}, [] {});
    m_folder = qmtest::MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    for (const char* symbol : {"ACME", "NEWCO", "BETA", "GAMMA"})
      ASSERT_TRUE(Exec(std::string("insert into sym_table (sym_name, sym_research, sym_type) values ('") + symbol +
                       "', '" + symbol + "', 0)"));
    // The cache was destroyed before the inserts, so it is loaded only now, when the four symbols
    // are in the table.
    HSymbolCache::Instance(false)->LoadAll();
  }
  void TearDown() override {
    HTransImporter::SetRefreshHooks(nullptr, nullptr);
    HDateTime::PinNowUtc(0);
    CorpEventTable::DestroyInstance();
    HSymbolCache::Destroy();
  }

  // Writes in binary mode, so line ends reach the file as given. The temporary stream closes at
  // the end of its statement, so the file is complete before the path is returned.
  std::string Write(const std::string& text) const {
    const std::string path = m_folder + "/ratios.csv";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  std::string m_folder;
};

// Splits at CR LF and drops whatever follows the last one. Text without a CR LF gives no lines, so
// a bare "<missing>" would fail the size check in the test.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// New divided by old decides each row. ACME 0.000001/999.999999 and GAMMA 0.5/999 (about 0.0005)
// lie below 0.001 and are refused; BETA 999/0.5 = 1998, ACME 0.999/999 = 0.001 exactly and BETA
// 2/1 pass.
TEST_F(CorpActionRatioImportTest, ARatioThatWouldLeaveALotNoSharesGoesToTheErrorFileWithItsBound) {
  const std::string path = Write(
      "CA_Date,CA_Seq,Action,Old_Qty,Old_Symbol,New_Qty,New_Symbol,Fraction_Mgmt.,Record_Date\n"
      "03/02/2026,1,Reverse Split,999.999999,ACME,0.000001,,Retain Fractions,03/02/2026\n"
      "03/02/2026,1,Split,0.5,BETA,999,,Retain Fractions,03/02/2026\n"
      "03/02/2026,1,Merge,999,GAMMA,0.5,NEWCO,Retain Fractions,03/02/2026\n"
      "03/03/2026,1,Reverse Split,999,ACME,0.999,,Close Fractions,03/03/2026\n"
      "03/03/2026,1,Merge,1,BETA,2,NEWCO,Retain Fractions,03/03/2026\n");
  CorpActionFileImporter importer;
  // Run returns true although rows are refused; the message and the error file tell of them.
  ASSERT_TRUE(importer.Run(path));
  EXPECT_EQ(importer.GetMessage(),
            "Import process finished with some errors! Please view the error log file " + importer.GetErrorFilePath());
  // The reason is in quotes because it contains a comma and is appended as one more CSV field.
  const std::string reason =
      "\"New Quantity divided by Old Quantity should be at least 0.001, so that every lot of a thousandth of a share "
      "or more keeps shares after it.\"";
  const std::vector<std::string> lines = CrLfLines(qmtest::ReadBytes(importer.GetErrorFilePath(), "<missing>"));
  // The header and the two refused rows.
  ASSERT_EQ(lines.size(), 3u) << importer.GetErrorLines();
  EXPECT_EQ(lines[1], "03/02/2026,1,Reverse Split,999.999999,ACME,0.000001,,Retain Fractions,03/02/2026," + reason);
  EXPECT_EQ(lines[2], "03/02/2026,1,Merge,999,GAMMA,0.5,NEWCO,Retain Fractions,03/02/2026," + reason);
  // The ratios at the bound and above it are stored: 1998 new for 1 old
  // loses no lot.
  EXPECT_EQ(ScalarOf("select group_concat(concat(sym_name, ' ', event_type, ' ', event_multiple, '/', "
                     "event_divisor) order by sym_name, event_type separator ', ') from corp_event_table where "
                     "event_type is not null"),
            "ACME 1 999000/999000000, BETA 0 999000000/500000, BETA 2 2000000/1000000");
}

}  // namespace
