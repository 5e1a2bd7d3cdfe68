/*
 * Checks how buys and sales totals and two flags, kept per account and security group, are
 * written, read, summed, listed, removed with their account and imported. The tests write through
 * Acct1099Table and then look either through its own readers or straight at the stored row with
 * SQL, so the scaled storage form is checked as well. The fixture creates accounts 1 and 2 first,
 * because a row for an account that does not exist is refused. The import tests that store rows
 * open a transaction before they call the import.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/HTag.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/Acct1099.h"
#include "model/accounts/HSession.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

using qmtest::Exec;
using qmtest::ScalarOf;

namespace {

// "buys/sales/gross/purchases" of a stored row, amounts as stored (scaled).
std::string Row(int acct, int group) {
  // Amounts are stored as whole numbers scaled by 1,000,000, so 12.5 reads as 12500000 here.
  // Comparing all four columns as one text also catches a setter that changes a column it was not
  // asked to write.
  return ScalarOf("select concat(buys_total, '/', sales_total, '/', is_grs_prcd, '/', is_tot_prch) "
                  "from acct_1099_table where acct_id = " +
                  std::to_string(acct) + " and sec_type_grp = " + std::to_string(group));
}

class Acct1099Test : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    RegisterEnumerations();
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    ASSERT_TRUE(qmtest::InsertAccount(2, "Other"));
  }
  void TearDown() override {
    // A failed ASSERT leaves the test body at once, perhaps between BeginTransaction and
    // EndTransaction(1), so whatever is still open is ended here before the session goes.
    Database::Instance()->EndTransaction(2);
    HSession::Destroy();
  }
};

TEST_F(Acct1099Test, SetTotalPicksTheTotalByKind) {
  // Buy kinds fill the first total and sale kinds the second. Recon1099AllTrans and the unlisted
  // kind 7 address neither, yet the call succeeds and leaves a row of zeros.
  const struct {
    int kind;
    const char* row;  // after writing 12.5 to a missing row
  } cases[] = {
      {Recon1099AllTrans, "0/0/0/0"},          {Recon1099BuysAll, "12500000/0/0/0"},
      {Recon1099BuystoOpen, "12500000/0/0/0"}, {Recon1099BuystoCover, "12500000/0/0/0"},
      {Recon1099SalesAll, "0/12500000/0/0"},   {Recon1099SalestoClose, "0/12500000/0/0"},
      {Recon1099SalesShort, "0/12500000/0/0"}, {7, "0/0/0/0"},
  };
  Acct1099Table table;
  // The running number gives each case a group of its own, so every write meets a missing row.
  // Recon1099SalesAll is the fifth case and therefore lands in group 4, which the checks after the
  // loop build on.
  int group = 0;
  for (const auto& c : cases) {
    const int acct = 1;
    const double amount = 12.5;
    ASSERT_TRUE(table.SetTotal(acct, group, c.kind, amount)) << c.kind;
    EXPECT_EQ(Row(1, group), c.row) << c.kind;
    ++group;
  }
  // On an existing row only the addressed total changes; a kind that
  // addresses neither leaves the row alone.
  ASSERT_TRUE(table.SetTotal(1, 4, Recon1099BuysAll, 3.25));
  EXPECT_EQ(Row(1, 4), "3250000/12500000/0/0");
  // The call still returns true although 99.0 is stored nowhere: a kind without a total is no
  // error.
  ASSERT_TRUE(table.SetTotal(1, 4, Recon1099AllTrans, 99.0));
  EXPECT_EQ(Row(1, 4), "3250000/12500000/0/0");
}

TEST_F(Acct1099Test, SettersKeepWhatTheyDoNotWrite) {
  Acct1099Table table;
  ASSERT_TRUE(table.SetSalesTotal("1", SecurityTypeGroupStock, 1234.56));
  EXPECT_EQ(Row(1, SecurityTypeGroupStock), "0/1234560000/0/0");
  ASSERT_TRUE(table.SetBuysTotal("1", SecurityTypeGroupStock, 1000));
  ASSERT_TRUE(table.SetGrossProceeds("1", SecurityTypeGroupStock, true));
  ASSERT_TRUE(table.SetTotalPurchases("1", SecurityTypeGroupStock, true));
  EXPECT_EQ(Row(1, SecurityTypeGroupStock), "1000000000/1234560000/1/1");
  // Negative totals are accepted and the sixth decimal survives the scaling: -5.000001 becomes
  // -5000001. The buys total and both flags, set by the earlier calls, must come through
  // unchanged.
  ASSERT_TRUE(table.SetSalesTotal("1", SecurityTypeGroupStock, -5.000001));
  EXPECT_EQ(Row(1, SecurityTypeGroupStock), "1000000000/-5000001/1/1");
  ASSERT_TRUE(table.SetGrossProceeds("1", SecurityTypeGroupStock, false));
  EXPECT_EQ(Row(1, SecurityTypeGroupStock), "1000000000/-5000001/0/1");

  // New rows start with zero totals.
  ASSERT_TRUE(table.SetBuysTotal("1", SecurityTypeGroupBond, 7));
  EXPECT_EQ(Row(1, SecurityTypeGroupBond), "7000000/0/0/0");
  ASSERT_TRUE(table.SetTotalPurchases("2", SecurityTypeGroupETF, true));
  EXPECT_EQ(Row(2, SecurityTypeGroupETF), "0/0/0/1");

  // An account id that is not a number writes nothing.
  EXPECT_FALSE(table.SetSalesTotal("1 or 1=1", 0, 1));
  EXPECT_FALSE(table.SetGrossProceeds("", 0, true));
  // The three rows are stock and bond for account 1 and ETF for account 2. Neither refused call
  // has added one for group 0.
  EXPECT_EQ(ScalarOf("select count(*) from acct_1099_table"), "3");
  // A row of an account that does not exist cannot be stored.
  EXPECT_FALSE(table.SetSalesTotal("99", 0, 1));
}

TEST_F(Acct1099Test, GetTotalsReadsOneGroup) {
  Acct1099Table table;
  ASSERT_TRUE(table.SetSalesTotal("1", SecurityTypeGroupOptions, 250.75));
  ASSERT_TRUE(table.SetBuysTotal("1", SecurityTypeGroupOptions, 100.5));
  ASSERT_TRUE(table.SetGrossProceeds("1", SecurityTypeGroupOptions, true));

  // The flags start as the opposite of what is expected and the totals at -1, so an argument that
  // GetTotals forgot to fill would show.
  double sales = -1, buys = -1;
  bool gross = false, purchases = true;
  ASSERT_TRUE(table.GetTotals("1", SecurityTypeGroupOptions, sales, buys, gross, purchases));
  EXPECT_DOUBLE_EQ(sales, 250.75);
  EXPECT_DOUBLE_EQ(buys, 100.5);
  EXPECT_TRUE(gross);
  EXPECT_FALSE(purchases);

  // A group without a row leaves the caller's values as they were.
  sales = buys = -1;
  gross = purchases = true;
  // Having no row still counts as success, so the return value cannot tell a caller whether the
  // group exists. Callers must set their variables beforehand.
  ASSERT_TRUE(table.GetTotals("1", SecurityTypeGroupFutures, sales, buys, gross, purchases));
  EXPECT_DOUBLE_EQ(sales, -1);
  EXPECT_DOUBLE_EQ(buys, -1);
  EXPECT_TRUE(gross && purchases);
  EXPECT_FALSE(table.GetTotals("x", 0, sales, buys, gross, purchases));
}

TEST_F(Acct1099Test, SumsLeaveOutFlaggedGroupsWhenAsked) {
  Acct1099Table table;
  ASSERT_TRUE(table.SetSalesTotal("1", 0, 100.25));
  ASSERT_TRUE(table.SetSalesTotal("1", 1, 50.5));
  ASSERT_TRUE(table.SetSalesTotal("1", 2, 0.0001));
  // Group 1 carries the gross proceeds flag and is to drop out of the sales sum; group 3 gets the
  // purchases flag below and is to drop out of the buys sum.
  ASSERT_TRUE(table.SetGrossProceeds("1", 1, true));
  ASSERT_TRUE(table.SetBuysTotal("1", 0, 10));
  ASSERT_TRUE(table.SetBuysTotal("1", 3, 20));
  ASSERT_TRUE(table.SetTotalPurchases("1", 3, true));
  ASSERT_TRUE(table.SetSalesTotal("2", 0, 999));

  // Sales give 100.25 + 50.5 + 0.0001 = 150.7501, or 100.2501 without group 1. Buys give 10 + 20 =
  // 30, or 10 without group 3. The 999 of account 2 must appear in neither.
  const struct {
    bool sales, leaveOut;
    double total;
  } cases[] = {{true, false, 150.7501}, {true, true, 100.2501}, {false, false, 30}, {false, true, 10}};
  for (const auto& c : cases) {
    double total = -1;
    ASSERT_TRUE(c.sales ? table.SumSalesTotal("1", c.leaveOut, total) : table.SumBuysTotal("1", c.leaveOut, total));
    EXPECT_NEAR(total, c.total, 1e-9) << c.sales << c.leaveOut;
  }
  // An account without rows sums to 0.
  ASSERT_TRUE(qmtest::InsertAccount(3, "Empty"));
  for (bool leaveOut : {false, true}) {
    double total = -1;
    // An SQL sum over no rows is null, which has to reach the caller as 0. Starting from -1 proves
    // that the value was really written.
    ASSERT_TRUE(table.SumSalesTotal("3", leaveOut, total));
    EXPECT_EQ(total, 0);
    total = -1;
    ASSERT_TRUE(table.SumBuysTotal("3", leaveOut, total));
    EXPECT_EQ(total, 0);
  }
  double untouched = -1;
  EXPECT_FALSE(table.SumSalesTotal("3; drop table accts_table", false, untouched));
  EXPECT_EQ(untouched, -1);
}

TEST_F(Acct1099Test, FlaggedGroupsComeAsDisplayTexts) {
  Acct1099Table table;
  ASSERT_TRUE(table.SetGrossProceeds("1", SecurityTypeGroupStock, true));
  ASSERT_TRUE(table.SetGrossProceeds("1", SecurityTypeGroupOptions, true));
  // This row exists with its flag off, so the list has to go by the flag and not by the mere
  // presence of a row.
  ASSERT_TRUE(table.SetGrossProceeds("1", SecurityTypeGroupBond, false));
  ASSERT_TRUE(table.SetTotalPurchases("1", SecurityTypeGroupMutualFund, true));
  ASSERT_TRUE(table.SetGrossProceeds("2", SecurityTypeGroupETF, true));

  DBQueryResult gross;
  ASSERT_TRUE(table.GetGrossProceedsGroups(gross, 1));
  std::vector<std::string> names;
  for (const HRow& row : gross) names.push_back(row[0]);
  // Sorting makes the comparison independent of the order in which the query returns the groups.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Options (all)", "Stocks"}));

  DBQueryResult purchases;
  ASSERT_TRUE(table.GetTotalPurchaseGroups(purchases, 1));
  ASSERT_EQ(purchases.size(), 1);
  EXPECT_EQ(purchases[0][0], "Mutual Funds");
}

TEST_F(Acct1099Test, DeletingTheAccountRemovesItsTotals) {
  Acct1099Table table;
  ASSERT_TRUE(table.SetSalesTotal("1", 0, 1));
  ASSERT_TRUE(table.SetSalesTotal("2", 0, 2));
  ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  AccountsTable accounts;
  ASSERT_TRUE(accounts.DeleteAccount("1"));
  // The list names the account of each remaining row, so "2" shows both that account 1 lost its
  // row and that account 2 kept its own.
  EXPECT_EQ(ScalarOf("select group_concat(acct_id) from acct_1099_table"), "2");
}

TEST_F(Acct1099Test, ImportTranslatesAccountsAndKeepsExistingRows) {
  Acct1099Table table;
  ASSERT_TRUE(table.SetSalesTotal("2", 0, 5));  // the account a backup account was matched to
  // The text holds plain decimal amounts, not scaled ones: 2.500000 has to be stored as 2500000.
  auto tree = qmtest::ReadTagText(
      "<table name=\"acct_1099_table\" schema=\"acct_1099_schema\">"
      "<element acct_id=\"10\" sec_type_grp=\"0\" buys_total=\"1.000000\" sales_total=\"9.000000\" "
      "is_grs_prcd=\"1\" is_tot_prch=\"0\"></element>"
      "<element acct_id=\"10\" sec_type_grp=\"1\" buys_total=\"2.500000\" sales_total=\"3.000000\" "
      "is_grs_prcd=\"0\" is_tot_prch=\"1\"></element>"
      "<element acct_id=\"11\" sec_type_grp=\"0\" buys_total=\"4.000000\" sales_total=\"4.000000\" "
      "is_grs_prcd=\"0\" is_tot_prch=\"0\"></element>"
      "<element acct_id=\"12\" sec_type_grp=\"0\" buys_total=\"7.000000\" sales_total=\"7.000000\" "
      "is_grs_prcd=\"0\" is_tot_prch=\"0\"></element>"
      "</table>");
  ASSERT_TRUE(tree);

  ImportIdMap none;
  ASSERT_TRUE(table.ImportFromTag(tree.get(), none));  // no accounts imported: nothing to do
  EXPECT_EQ(ScalarOf("select count(*) from acct_1099_table"), "1");

  // The map leads from account ids in the text to ids in this database. Account 10 becomes 2,
  // where group 0 is already taken and group 1 is new; account 11 becomes 1.
  ImportIdMap ids{{"accts_table", {{10, 2}, {11, 1}}}};  // 12 was not imported
  Database* db = Database::Instance();
  ASSERT_TRUE(db->BeginTransaction());
  ASSERT_TRUE(table.ImportFromTag(tree.get(), ids));
  ASSERT_TRUE(db->EndTransaction(1));
  EXPECT_EQ(Row(2, 0), "0/5000000/0/0");  // the stored row stays as it was
  EXPECT_EQ(Row(2, 1), "2500000/3000000/0/1");
  EXPECT_EQ(Row(1, 0), "4000000/4000000/0/0");
  // One row was there before and two were added: group 1 of account 2 and group 0 of account 1.
  // Account 12 has no mapping and is skipped without failing the import.
  EXPECT_EQ(ScalarOf("select count(*) from acct_1099_table"), "3");
}

TEST_F(Acct1099Test, FailedImportRollsBack) {
  Acct1099Table table;
  Database* db = Database::Instance();
  const struct {
    const char* second;  // the element after one that imports fine
  } cases[] = {
      {"<element acct_id=\"11\" sec_type_grp=\"0\"></element>"},         // mapped to an account that is gone
      {"<element acct_id=\"10\" sec_type_grp=\"1 or 1=1\"></element>"},  // not a group number
  };
  for (const auto& c : cases) {
    auto tree = qmtest::ReadTagText(std::string("<table name=\"acct_1099_table\">"
                                                "<element acct_id=\"10\" sec_type_grp=\"4\"></element>") +
                                    c.second + "</table>");
    ASSERT_TRUE(tree);
    // Account 10 maps to the existing account 1, so the first element can be stored. Account 11
    // maps to 99, which has no account row.
    ImportIdMap ids{{"accts_table", {{10, 1}, {11, 99}}}};
    ASSERT_TRUE(db->BeginTransaction());
    EXPECT_FALSE(table.ImportFromTag(tree.get(), ids)) << c.second;
    // The test itself ends no transaction here, so the row for group 4 is gone because the failing
    // import rolled back.
    EXPECT_EQ(ScalarOf("select count(*) from acct_1099_table"), "0") << c.second;
  }
}

}  // namespace
