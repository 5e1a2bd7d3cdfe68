// A real broker statement through the prior-year archive and back: every
// stored field of every trade is what the import stored, the amounts the
// broker booked included.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "import/HTransImporter.h"
#include "import/ofx/CImportOfxDlg.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/tax/HArchiveSettings.h"
#include "model/tax/HGroupManager.h"
#include "screens/EngineStartup.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

using qmtest::Exec;
using qmtest::ScalarOf;

class ArchiveStatementTest : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    qmtest::Messages().Clear();
    m_folder = qmtest::MakeTempFolder("archive_statement");
  }

  // The statement into account 3, which carries its account number.
  void ImportFidelityStatement() {
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(3, "Fidelity"));
    ASSERT_TRUE(Exec("update accts_table set acct_num = '01234567890' where acct_id = 3"));
    ASSERT_TRUE(StartEngine());
    GetGroupManager()->ReloadAndRegroup();
    CImportOfxDlg dialog;
    ASSERT_TRUE(dialog.LoadFile(std::string(QM_TESTDATA_DIR) + "/ofx/ofxparse-fidelity.ofx"));
    dialog.OnFinish();
    ASSERT_TRUE(dialog.HasEnded());
    dialog.ImportTransactions();
    HTransImporter::ReloadAllManagers();
    GetGroupManager()->RegroupIfDirty();
  }

  // Every stored field of every trade of the account but the trade id (a
  // restore gives new ids), one line per trade, in a fixed order.
  static std::vector<std::string> Dump(int acctId) {
    DBQueryResult rows;
    EXPECT_TRUE(Database::Instance()->Select("select * from trans_table where acct_id = " + std::to_string(acctId),
                                             rows, false, false, false));
    const std::vector<std::string>& fields = rows.getFields();
    std::vector<std::string> lines;
    for (const HRow& row : rows) {
      std::string line;
      for (size_t i = 0; i < fields.size() && i < row.size(); ++i)
        // The id, and the archive id a restore records, are the store's own.
        if (fields[i] != "trans_id" && fields[i] != "trans_restored_from") line += fields[i] + "=" + row[i] + "|";
      lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  std::string m_folder;
};

TEST_F(ArchiveStatementTest, ArchiveAndRestoreGiveBackEveryStoredFieldOfEveryTrade) {
  if (!std::filesystem::is_directory(QM_TESTDATA_DIR)) GTEST_SKIP() << "no shared test data at " << QM_TESTDATA_DIR;
  ASSERT_NO_FATAL_FAILURE(ImportFidelityStatement());
  // The SPY sale as the broker booked it: 1,089.30, not 8 x 137.16 less
  // 7.95 commission (1,089.33).
  const std::string sale = "sym_name = 'SPY' and trans_qty = 8000000";
  ASSERT_EQ(ScalarOf("select trans_total from trans_table where " + sale), "1089.3");
  const std::vector<std::string> before = Dump(3);
  ASSERT_FALSE(before.empty());

  qmtest::RecordingProgress progress;
  {
    HArchiveSettings archive;
    ASSERT_TRUE(archive.Archive(HDateTime(2012, 12, 31, 23, 59, 59), m_folder, "Tax_YR_Archive_2012.ar"))
        << archive.GetMessage();
  }
  // The sale went into the archive.
  ASSERT_EQ(ScalarOf("select count(*) from trans_table where " + sale), "0");
  HArchiveSettings restore;
  ASSERT_TRUE(restore.Restore(m_folder + "/Tax_YR_Archive_2012.ar")) << restore.GetMessage();
  EXPECT_EQ(ScalarOf("select trans_total from trans_table where " + sale), "1089.3");
  EXPECT_EQ(Dump(3), before);
}

}  // namespace
