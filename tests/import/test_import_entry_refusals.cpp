// File > Import's own entry with a broker file whose rows meet a refused
// re-apply of their symbol's corporate actions: the closing message says
// how many transactions were stored and names each row left out, with the
// action and the lot that refused it, under a warning; the log names the
// rows the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "import/HTransImporter.h"
#include "import/ImportEntry.h"
#include "platform/MessageBox.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/model/events/CorpEngineFixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

using corpeventtest::CorpEngineTest;

// Feeds broker CSV files to HTransImporter with the options page answered by a script, then
// compares the closing message, the rows in trans_table and the log lines with what the file held.
// The empty refresh hooks set before a test keep the import from calling real ones, and teardown
// replaces them with null before the engine fixture goes. A test prepares its lots, writes the
// file, imports it and reads the message recorder, in that order. The recorder is shared and is
// cleared at the start, so the single message expected there is the import's own.
class ImportEntryRefusalTest : public CorpEngineTest {
 protected:
  void SetUp() override {
    CorpEngineTest::SetUp();
    qmtest::Messages().Clear();
    HTransImporter::SetRefreshHooks([] {}, [] {});
  }
  void TearDown() override {
    HTransImporter::SetRefreshHooks(nullptr, nullptr);
    CorpEngineTest::TearDown();
  }
  // The rows must follow the column order of the header written here. Binary mode keeps the CRLF
  // ends exactly as given, where text mode on Windows would turn them into CR CR LF.
  std::string WriteBrokerFile(const std::vector<std::string>& rows) {
    const std::string path = qmtest::MakeTempFolder("entry-refusal") + "/trades.csv";
    std::ofstream out(path, std::ios::binary);
    out << "TransactionDate,TransactionType,SecurityType,Symbol,Quantity,Amount,Price,Commission,Description\r\n";
    for (const std::string& row : rows) out << row << "\r\n";
    return path;
  }
  // File > Import of the file, "Automatic Import" into Main.
  bool ImportThroughTheEntry(const std::string& path) {
    wizardtest::ScopedPages scoped;
    // The answer has to be queued before the import starts, because the page is asked for and
    // answered inside ImportTransactionFile.
    scoped.pages.Then([](WizardPageModel& page) {
      auto& options = wizardtest::As<HImportOptionsPage>(page);
      EXPECT_TRUE(options.SelectAccountName("Main"));
      options.SetAutomaticImport(true);
      options.OnOk();
      return page.EndResult();
    });
    HTransImporter importer;
    const bool imported = importer.ImportTransactionFile(path);
    // One caption in the list proves that an automatic import asks nothing after the options page.
    EXPECT_EQ(scoped.pages.Captions(), std::vector<std::string>{"Import Options"});
    return imported;
  }
  static std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    // The iterator throws if the folder does not exist, so the import must have written its log
    // first. The order of the files is unspecified, so callers search the lines and rely on no
    // position.
    for (const auto& entry : std::filesystem::directory_iterator(GetImportExportFolder())) {
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    return lines;
  }
};

TEST_F(ImportEntryRefusalTest, TheClosingMessageCountsTheStoredRowsAndNamesEachRowLeftOutWithItsRefusal) {
  SplitLotMatchedByHand();
  std::filesystem::remove_all(GetLogsFolder());
  // The sale of 03/01/2012 lies before the split of 06/01/2012, so storing it means applying the
  // split again, which is refused. KO has no action, and the IBM buy of 11/01/2012 comes after the
  // split, so 2 of 3 rows remain.
  const std::string path = WriteBrokerFile({"03/01/2012,Sold,EQ,IBM,10,350.00,35.00,0,IBM CORP",
                                            "03/02/2012,Bought,EQ,KO,10,200.00,20.00,0,KO CO",
                                            "11/01/2012,Bought,EQ,IBM,5,150.00,30.00,0,IBM CORP"});
  // A row left out does not make the import fail: the entry still returns true.
  EXPECT_TRUE(ImportThroughTheEntry(path));

  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  const auto& shown = qmtest::Messages().Messages()[0];
  const std::string& text = shown.text;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(text.rfind("File Import Successful.\n", 0), 0u) << text;
  EXPECT_NE(text.find("2 of 3 transactions were stored."), std::string::npos) << text;
  EXPECT_NE(text.find("1 transaction was left out:\n  Sell 10 IBM of 03/01/2012 at 35 (record 0 IBM CORP) - the "
                      "corporate actions of IBM "
                      "could not be applied again with it"),
            std::string::npos)
      << text;
  // The action and the lot that refused it.
  EXPECT_NE(text.find("split of IBM on 06/01/2012 could not be applied again"), std::string::npos) << text;
  EXPECT_NE(text.find("For details, see log in: " + GetImportExportFolder()), std::string::npos) << text;
  // Masking first lets the flags carry other bits, such as those for buttons, without upsetting
  // the check.
  EXPECT_EQ(shown.flags & platform::kMbIconWarning, platform::kMbIconWarning);
  EXPECT_EQ(Scalar("select count(*) from trans_table where sym_name = 'KO'"), "1");
  // The date bound picks out the imported buy of 11/01/2012 among the other IBM trades.
  EXPECT_EQ(Scalar("select count(*) from trans_table where sym_name = 'IBM' and trans_dttrade > '2012-10-20'"), "1");

  // The log names the row the same way.
  const std::vector<std::string> log = LogLines();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.find("Left out: Sell 10 IBM of 03/01/2012") != std::string::npos;
  }));
}

TEST_F(ImportEntryRefusalTest, AWholeImportCountsItsRowsUnderTheInformationIcon) {
  const std::string path = WriteBrokerFile({"03/02/2012,Bought,EQ,KO,10,200.00,20.00,0,KO CO",
                                            "03/05/2012,Bought,EQ,KO,5,100.00,20.00,0,KO CO"});
  EXPECT_TRUE(ImportThroughTheEntry(path));
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  const auto& shown = qmtest::Messages().Messages()[0];
  // Comparing the whole text also proves that no section on rows left out appears when nothing was
  // refused.
  EXPECT_EQ(shown.text, "File Import Successful.\n2 of 2 transactions were stored.\n\nFor details, see log in: " +
                            GetImportExportFolder());
  EXPECT_EQ(shown.flags & platform::kMbIconInformation, platform::kMbIconInformation);
  EXPECT_EQ(shown.flags & platform::kMbIconWarning, 0u);
}

}  // namespace
