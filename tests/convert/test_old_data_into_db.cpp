#include <gtest/gtest.h>

#include <memory>
#include <string>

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
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

namespace {

// The previous version's data set converted and imported into a fresh
// database through the program's tag-tree import.
class OldDataIntoDatabaseTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    qmtest::Messages().Clear();
    RegisterEnumerations();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    m_folder = qmtest::MakeTempFolder("olddb_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    olddata::WriteText(m_folder + "/brk.xml", olddata::BrokerListText({{1010, "Old Broker"}}));
    const olddata::DataSet set = olddata::SmallSet();
    olddata::WriteBytes(m_folder + "/data.bk",
                        oldstore::LegacyEncipher(olddata::DatabaseBytes(set), qmconvert::kOldFilePassphrase));
    olddata::WriteBytes(m_folder + "/data.bk2", olddata::GroupingBytes(set));
  }
  void TearDown() override {
    qmtest::Exec("drop trigger if exists grp_refused");
    Database::Instance()->EndTransaction(2);
    HDataManager::Destroy();
    HSymbolCache::Destroy();
    HSession::Destroy();
    DestroyPageData();
  }

  // The import-location dialog will be answered with the data set's files.
  void AnswerLocation() {
    const std::string folder = m_folder;
    host.Then([folder](WizardPageModel& page) {
      auto& dlg = dynamic_cast<qmconvert::CFileBrowseDlg&>(page);
      dlg.SetDatabaseLocation(folder + "/data.bk");
      dlg.SetBrokerFilePath(folder + "/brk.xml");
      dlg.OnImport();
      return dlg.EndResult();
    });
  }

  HTag* Convert() {
    AnswerLocation();
    ImpSingleUData converter;
    return converter.getOldAsNewDB();
  }

  static std::string Count(const std::string& table) { return qmtest::ScalarOf("select count(*) from " + table); }

  std::string m_folder;
  convtest::ScriptedPageHost host;
};

TEST_F(OldDataIntoDatabaseTest, AccountsSymbolsTradesAndGroupsLandInTheCurrentTables) {
  HTag* tree = Convert();
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(HDataManager::Instance()->ImportTree(tree, ""));

  EXPECT_EQ(qmtest::ScalarOf("select client_id from accts_table where acct_name = 'Main'"), "1");
  const std::string pass = qmtest::ScalarOf("select acct_pass from accts_table where acct_name = 'Main'");
  EXPECT_NE(pass, "secret");
  EXPECT_NE(pass, "");
  EXPECT_EQ(qmtest::ScalarOf("select sym_type from sym_table where sym_name = 'IBM'"), "0");
  EXPECT_EQ(qmtest::ScalarOf("select sym_type from sym_table where sym_name = 'IBMC'"), "1");
  EXPECT_EQ(qmtest::ScalarOf("select sym_type from sym_table where sym_name = 'NONE'"), "14");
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

TEST_F(OldDataIntoDatabaseTest, AnImportFailingAtTheGroupsLeavesNothingBehind) {
  const std::string before = Count("accts_table") + "/" + Count("sym_table") + "/" + Count("trans_table") + "/" +
                             Count("grp_table");
  ASSERT_TRUE(qmtest::Exec("create trigger grp_refused before insert on grp_table for each row "
                           "signal sqlstate '45000' set message_text = 'refused'"));
  HTag* tree = Convert();
  ASSERT_NE(tree, nullptr);
  EXPECT_FALSE(HDataManager::Instance()->ImportTree(tree, ""));
  EXPECT_EQ(Count("accts_table") + "/" + Count("sym_table") + "/" + Count("trans_table") + "/" + Count("grp_table"),
            before);
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from sym_table where sym_name in ('IBMC', 'NONE')"), "0");
}

TEST_F(OldDataIntoDatabaseTest, TheCurrentClientsImportPutsEveryRowIntoThatClient) {
  ASSERT_TRUE(qmtest::Exec("insert into client_table (client_id, client_name, client_first, user_id) "
                           "values (7, 'Second', 'Second', 1)"));
  ASSERT_TRUE(HSession::Instance()->SelectClient("Second"));
  ASSERT_EQ(HSession::Instance()->GetClientId(), "7");
  AnswerLocation();
  ASSERT_TRUE(HDataManager::Instance()->ImportOldData(true));
  EXPECT_EQ(qmtest::ScalarOf("select group_concat(distinct client_id) from accts_table where acct_name = 'Main'"), "7");
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table t join accts_table a on a.acct_id = t.acct_id "
                             "where a.client_id <> 7"),
            "0");
  EXPECT_NE(qmtest::ScalarOf("select count(*) from trans_table"), "0");
}

}  // namespace
