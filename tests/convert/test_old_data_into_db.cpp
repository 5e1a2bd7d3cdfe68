/*
 * Runs the import of an old data set against a test database and checks with SQL what ended up in
 * the tables. The fixture writes three files, a broker list, an enciphered database and its
 * groupings, and queues an answer for the import-location dialog. Some tests convert first and
 * hand the tag tree to ImportTree; the others call ImportOldData, which covers dialog, conversion
 * and storing in one go. The tests share process-wide singletons, so the converter and the
 * selected client must be set before an import and are cleared afterwards. The second fixture
 * rewrites the files per test and reads the notes an import leaves about single rows.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "convert/CFileBrowseDlg.h"
#include "convert/ConvertClasses.h"
#include "convert/ImpSingleUData.h"
#include "core/Enumerations.h"
#include "core/HTag.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HDataManager.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "screens/HPageData.h"
#include "tests/convert/ConvertTestSupport.h"
#include "tests/convert/OldDataSetWriter.h"
#include "platform/ProgressJob.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

namespace {

// The previous version's data set converted and imported into a fresh
// database through the program's tag-tree import.
class OldDataIntoDatabaseTest : public qmtest::DatabaseTest {
 protected:
  // The base fixture comes first, since what follows needs its database. A client must be selected
  // before any import; the first test expects the imported account under client 1.
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    qmtest::Messages().Clear();
    RegisterEnumerations();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    // The converter the program installs at start.
    HDataManager::SetOldDataConverter([] { return ImpSingleUData().getOldAsNewDB(); });
    // The folder is named after the running test, so tests do not share files.
    m_folder = qmtest::MakeTempFolder("olddb_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    olddata::WriteText(m_folder + "/brk.xml", olddata::BrokerListText({{1010, "Old Broker"}}));
    const olddata::DataSet set = olddata::SmallSet();
    // Only the database bytes are enciphered here; the groupings below are written just as
    // GroupingBytes returns them.
    olddata::WriteBytes(m_folder + "/data.bk",
                        oldstore::LegacyEncipher(olddata::DatabaseBytes(set), qmconvert::kOldFilePassphrase));
    olddata::WriteBytes(m_folder + "/data.bk2", olddata::GroupingBytes(set));
  }
  // Undoes the process-wide state, so that the next test starts with no converter, no open
  // transaction and new singletons.
  void TearDown() override {
    HDataManager::SetOldDataConverter(nullptr);
    // Dropped here and not at the end of the test that creates it, because a failed ASSERT leaves
    // that test early. "if exists" covers the tests that never create it.
    qmtest::Exec("drop trigger if exists grp_refused");
    Database::Instance()->EndTransaction(2);
    HDataManager::Destroy();
    HSymbolCache::Destroy();
    HSession::Destroy();
    DestroyPageData();
  }

  // The import-location dialog will be answered with the data set's files.
  void AnswerLocation() {
    // The lambda runs later, when the dialog comes up, so it takes a copy of the folder name
    // instead of the fixture pointer.
    const std::string folder = m_folder;
    host.Then([folder](WizardPageModel& page) {
      // The cast to a reference throws std::bad_cast if some other page is shown, so an unexpected
      // dialog cannot be answered by mistake.
      auto& dlg = dynamic_cast<qmconvert::CFileBrowseDlg&>(page);
      dlg.SetDatabaseLocation(folder + "/data.bk");
      dlg.SetBrokerFilePath(folder + "/brk.xml");
      // Both paths must be set before this call, and the page's own result is what the script
      // hands back.
      dlg.OnImport();
      return dlg.EndResult();
    });
  }

  // The answer has to be queued before the conversion, which asks for the files' location. The
  // callers pass the tree on to ImportTree and do not delete it.
  HTag* Convert() {
    AnswerLocation();
    ImpSingleUData converter;
    return converter.getOldAsNewDB();
  }

  // The count comes back as text, so callers compare with strings such as "0".
  static std::string Count(const std::string& table) { return qmtest::ScalarOf("select count(*) from " + table); }

  std::string m_folder;
  convtest::ScriptedPageHost host;
};

TEST_F(OldDataIntoDatabaseTest, AccountsSymbolsTradesAndGroupsLandInTheCurrentTables) {
  HTag* tree = Convert();
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(HDataManager::Instance()->ImportTree(tree, ""));

  EXPECT_EQ(qmtest::ScalarOf("select client_id from accts_table where acct_name = 'Main'"), "1");
  // Neither copying the password through in the clear nor dropping it would pass these checks.
  const std::string pass = qmtest::ScalarOf("select acct_pass from accts_table where acct_name = 'Main'");
  EXPECT_NE(pass, "secret");
  EXPECT_NE(pass, "");
  EXPECT_EQ(qmtest::ScalarOf("select sym_type from sym_table where sym_name = 'IBM'"), "0");
  EXPECT_EQ(qmtest::ScalarOf("select sym_type from sym_table where sym_name = 'IBMC'"), "1");
  EXPECT_EQ(qmtest::ScalarOf("select sym_type from sym_table where sym_name = 'NONE'"), "14");
  // Sorting by quantity and then by action makes the list independent of the new ids and of the
  // order of storing. Four entries mean four trades.
  EXPECT_EQ(qmtest::ScalarOf("select group_concat(t.trans_action order by t.trans_qty desc, t.trans_action) "
                             "from trans_table t join accts_table a on a.acct_id = t.acct_id "
                             "where a.acct_name = 'Main'"),
            "0,2,5,46");
  // The group names the imported buy and sell by their new ids.
  EXPECT_EQ(qmtest::ScalarOf("select concat(o.trans_action, '/', c.trans_action) from grp_table g "
                             "join trans_table o on o.trans_id = g.trans_id_open "
                             "join trans_table c on c.trans_id = g.trans_id_close"),
            "0/2");
}

// Group rows hold the new ids of trades, so a refusal there comes when other rows have been stored
// already. ImportTree must return false and take those back as well.
TEST_F(OldDataIntoDatabaseTest, AnImportFailingAtTheGroupsLeavesNothingBehind) {
  const std::string before = Count("accts_table") + "/" + Count("sym_table") + "/" + Count("trans_table") + "/" +
                             Count("grp_table");
  // SQLSTATE 45000 is the general state for an error raised by the user, so every insert into
  // grp_table fails while the trigger exists.
  ASSERT_TRUE(qmtest::Exec("create trigger grp_refused before insert on grp_table for each row "
                           "signal sqlstate '45000' set message_text = 'refused'"));
  HTag* tree = Convert();
  ASSERT_NE(tree, nullptr);
  EXPECT_FALSE(HDataManager::Instance()->ImportTree(tree, ""));
  EXPECT_EQ(Count("accts_table") + "/" + Count("sym_table") + "/" + Count("trans_table") + "/" + Count("grp_table"),
            before);
  // Looks for two of the set's symbols by name, so leftovers cannot hide behind counts that happen
  // to agree.
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from sym_table where sym_name in ('IBMC', 'NONE')"), "0");
}

// Cancel pressed as soon as the import offers it: what it stored rolls back,
// the database is as before and the failure says it was cancelled.
TEST_F(OldDataIntoDatabaseTest, ACancelledImportLeavesTheDatabaseAsItWas) {
  // Stands in for a user who presses Cancel at once: offering the button sets the flag that
  // CancelRequested reports.
  class CancellingWindow : public qmtest::RecordingProgressWindow {
   public:
    void OfferCancel() override { m_cancel = true; }
    bool CancelRequested() const override { return m_cancel; }
    // Atomic, so the flag may be set on one thread and read on another.
    std::atomic<bool> m_cancel{false};
  };
  const auto counts = [] {
    return qmtest::ScalarOf("select concat((select count(*) from accts_table), '/', (select count(*) from "
                            "sym_table), '/', (select count(*) from trans_table), '/', (select count(*) from "
                            "grp_table))");
  };
  const std::string before = counts();
  CancellingWindow window;
  platform::WorkerProgressRunner runner(&window);
  platform::SetProgressRunner(&runner);
  AnswerLocation();
  // The result is kept and checked later, so the runner is taken out again whatever the import
  // returns.
  const bool imported = HDataManager::Instance()->ImportOldData();
  // The runner and the window are locals; the global pointer must be cleared before they go out of
  // scope.
  platform::SetProgressRunner(nullptr);
  EXPECT_FALSE(imported);
  // Shows that Cancel was really offered, so the false result did not come from an import that
  // failed earlier.
  EXPECT_TRUE(window.m_cancel);
  EXPECT_EQ(HDataManager::Instance()->GetLastError(), DataManagerError::Canceled);
  EXPECT_EQ(counts(), before);
}

TEST_F(OldDataIntoDatabaseTest, TheCurrentClientsImportPutsEveryRowIntoThatClient) {
  // Client 7 is a second client beside the default one, so rows stored under the wrong client can
  // be told apart.
  ASSERT_TRUE(qmtest::Exec("insert into client_table (client_id, client_name, client_first, user_id) "
                           "values (7, 'Second', 'Second', 1)"));
  ASSERT_TRUE(HSession::Instance()->SelectClient("Second"));
  ASSERT_EQ(HSession::Instance()->GetClientId(), "7");
  AnswerLocation();
  ASSERT_TRUE(HDataManager::Instance()->ImportOldData(true));
  // The distinct list would name a second id if any "Main" account had gone to another client.
  EXPECT_EQ(qmtest::ScalarOf("select group_concat(distinct client_id) from accts_table where acct_name = 'Main'"), "7");
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table t join accts_table a on a.acct_id = t.acct_id "
                             "where a.client_id <> 7"),
            "0");
  // Without this the check above would also pass on an empty trans_table.
  EXPECT_NE(qmtest::ScalarOf("select count(*) from trans_table"), "0");
}

// The File > Import of old data, row by row: what the current tables cannot
// take is named and left out (or given "None"), the rest comes in.
class OldDataRowByRowTest : public OldDataIntoDatabaseTest {
 protected:
  // Writes the set with the broker file's brokers in place of the fixture's.
  void WriteSet(const olddata::DataSet& set, const std::vector<std::pair<int, std::string>>& brokers) {
    // These are the paths SetUp wrote to, so the new files replace the fixture's. It must
    // therefore run before Import.
    olddata::WriteText(m_folder + "/brk.xml", olddata::BrokerListText(brokers));
    olddata::WriteBytes(m_folder + "/data.bk",
                        oldstore::LegacyEncipher(olddata::DatabaseBytes(set), qmconvert::kOldFilePassphrase));
    olddata::WriteBytes(m_folder + "/data.bk2", olddata::GroupingBytes(set));
  }
  bool Import() {
    AnswerLocation();
    return HDataManager::Instance()->ImportOldData();
  }
  // Joins the notes one to a line, both for searching and for printing when an expectation fails.
  static std::string Notes() {
    std::string all;
    for (const std::string& note : HDataManager::Instance()->GetImportNotes()) all += note + "\n";
    return all;
  }
};

// Broker 2222 is in the broker file and gets added with its name. Broker 3333 is in neither list,
// so no row is made for it and the account gets broker 1010.
TEST_F(OldDataRowByRowTest, AnAccountsBrokerComesFromTheBrokerFileOrIsNone) {
  olddata::DataSet set = olddata::SmallSet();
  set.accounts = {{7, "A-7", "Main", "jo", "secret", 2222}, {8, "A-8", "Other", "jo", "", 3333}};
  // Gives account 8 a trade of its own; with the set's four trades that makes the five counted
  // below.
  set.trades.push_back({5, "IBM", 0, 8, 5, 10, 50, 0x07D90C1F173B0000LL});
  // Both brokers must be absent at the start, or the test could not tell an added broker from an
  // existing one.
  ASSERT_EQ(qmtest::ScalarOf("select count(*) from broker_table where brok_id in (2222, 3333)"), "0");
  WriteSet(set, {{1010, "Old Broker"}, {2222, "Far Broker"}});
  ASSERT_TRUE(Import()) << Notes();
  EXPECT_EQ(qmtest::ScalarOf("select brok_name from broker_table where brok_id = 2222"), "Far Broker");
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from broker_table where brok_id = 3333"), "0");
  EXPECT_EQ(qmtest::ScalarOf("select brok_id from accts_table where acct_name = 'Main'"), "2222");
  EXPECT_EQ(qmtest::ScalarOf("select brok_id from accts_table where acct_name = 'Other'"), "1010");
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "5");
  const std::string notes = Notes();
  EXPECT_NE(notes.find("Account \"Main\": its broker \"Far Broker\" (2222) was added"), std::string::npos) << notes;
  EXPECT_NE(notes.find("Account \"Other\": its broker 3333 is in neither broker list"), std::string::npos) << notes;
}

TEST_F(OldDataRowByRowTest, ATradeOfACodeWithoutActionIsNamedAndTheOthersComeIn) {
  olddata::DataSet set = olddata::SmallSet();
  // Code 20 is the one that maps to no action; the rest of the row is ordinary, with 5 at 10
  // making 50.
  set.trades.push_back({9, "IBM", 20, 7, 5, 10, 50, 0x07D90C1F173B0000LL});
  WriteSet(set, {{1010, "Old Broker"}});
  ASSERT_TRUE(Import()) << Notes();
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "4");
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from grp_table"), "1");
  // The note count is asserted before notes[0] is read. Searching with rfind from position 0 can
  // match only at the start, so a result of 0 means the note begins with that text. The date is
  // the packed number read by its parts: 0x07D9 is 2009, 0x0C is 12 and 0x1F is 31.
  const std::vector<std::string>& notes = HDataManager::Instance()->GetImportNotes();
  ASSERT_EQ(notes.size(), 1u) << Notes();
  // The trade's date as the user reads a date, not the packed number.
  EXPECT_EQ(notes[0].rfind("Trade 9 (IBM, 12/31/2009) of Account \"Main\"", 0), 0u) << notes[0];
  EXPECT_NE(notes[0].find("of Account \"Main\": not imported, its old code maps to no action"), std::string::npos)
      << notes[0];
}

TEST_F(OldDataRowByRowTest, ATradeTheDatabaseRefusesIsNamedAndTheOthersComeIn) {
  olddata::DataSet set = olddata::SmallSet();
  // The quantity of 1e30 is what the database refuses; code 0 and account 7 are fine. The note
  // must name the column, trans_qty, and one refused trade must not undo the other four.
  set.trades.push_back({9, "IBM", 0, 7, 1e30, 0, 0, 0x07D90C1F173B0000LL});
  WriteSet(set, {{1010, "Old Broker"}});
  ASSERT_TRUE(Import()) << Notes();
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "4");
  const std::vector<std::string>& notes = HDataManager::Instance()->GetImportNotes();
  ASSERT_EQ(notes.size(), 1u) << Notes();
  EXPECT_EQ(notes[0].rfind("Trade 9 (IBM, 12/31/2009) of Account \"Main\"", 0), 0u) << notes[0];
  EXPECT_NE(notes[0].find("trans_qty"), std::string::npos) << notes[0];
}

// Only the accounts are removed, so the set's trades are still in the file but have no account to
// go to. The import must fail with its own error and store no symbols or trades either.
TEST_F(OldDataRowByRowTest, ASetWithoutAnAccountThatComesInImportsNothing) {
  olddata::DataSet set = olddata::SmallSet();
  set.accounts.clear();
  WriteSet(set, {{1010, "Old Broker"}});
  const std::string before = Count("accts_table") + "/" + Count("sym_table") + "/" + Count("trans_table");
  EXPECT_FALSE(Import());
  EXPECT_EQ(HDataManager::Instance()->GetLastError(), DataManagerError::NothingImported);
  EXPECT_EQ(Count("accts_table") + "/" + Count("sym_table") + "/" + Count("trans_table"), before);
}

}  // namespace
