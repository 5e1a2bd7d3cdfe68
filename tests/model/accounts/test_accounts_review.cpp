#include <gtest/gtest.h>

#include <string>

#include "core/Enumerations.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/Database.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HSession.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

using qmtest::ScalarOf;

namespace {

class AccountNameReviewTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    RegisterEnumerations();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  }
  void TearDown() override {
    Database::Instance()->EndTransaction(2);
    HSession::Destroy();
  }
  static AccountRow NewRow(const std::string& name) {
    AccountRow row;
    row.Set(AcctColName, name);
    row.Set(AcctColTax, "1");
    row.Set(AcctColBrokId, "1010");
    row.Set(AcctColTransCurName, "USD");
    row.Set(AcctColRptCurName, "USD");
    return row;
  }
};

// The name column drops trailing blanks, so "All " would be stored and read
// back as "All" and be taken for the pseudo-account of all accounts.
TEST_F(AccountNameReviewTest, ReservedNamesWithTrailingBlanksAreRefused) {
  AccountsTable accounts;
  for (const char* name : {"All ", "all taxable   ", "ALL NON-TAXABLE "}) {
    AccountRow row = NewRow(name);
    EXPECT_FALSE(accounts.InsertAccount(row)) << '"' << name << '"';
    EXPECT_EQ(row.Get(AcctColId), "");
  }
  EXPECT_EQ(ScalarOf("select count(*) from accts_table"), "0");

  // A leading blank is kept by the column: such a name is an ordinary one.
  AccountRow leading = NewRow(" all");
  ASSERT_TRUE(accounts.InsertAccount(leading));
  const std::string id = leading.Get(AcctColId);
  EXPECT_EQ(ScalarOf("select concat('[', acct_name, ']') from accts_table where acct_id = " + id), "[ all]");

  AccountRow rename = NewRow("All Taxable ");
  rename.Set(AcctColId, id);
  EXPECT_FALSE(accounts.ModifyAccount(rename));
  auto* record = new DBData("accts_schema");
  record->SetField("acct_name", "all ");
  EXPECT_FALSE(accounts.ModifyFields(id, record));  // the accessor deletes the record
  EXPECT_EQ(ScalarOf("select concat('[', acct_name, ']') from accts_table where acct_id = " + id), "[ all]");
}

}  // namespace
