/*
 * Tests how broker positions get into port_table, as a list, one at a time or from an import tree,
 * and how they are netted and deleted. Tests start with two accounts and three symbols, seed rows
 * with raw SQL or build records, and check the table afterwards. Quantities are stored in
 * millionths, but a plain select of the column comes back converted: 42000000 reads 42.000000,
 * whereas concat shows the stored number. A symbol with an apostrophe is stored escaped, so raw
 * SQL uses that form while the tested calls take the plain one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/Enumerations.h"
#include "core/HFieldRecord.h"
#include "core/HTag.h"
#include "core/ImportIdMap.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HBrokerPositions.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

using qmtest::Exec;
using qmtest::ScalarOf;

namespace {

class BrokerPositionsTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    qmtest::DatabaseTest::SetUp();
    // The cache can outlive a single test, so it is dropped here and has to be built again from
    // this test's symbols.
    HSymbolCache::Destroy();
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    ASSERT_TRUE(qmtest::InsertAccount(2, "Other"));
    // The price 12500000 is 12.5 in millionths; the test of InsertPosition computes its expected
    // value from it.
    for (const char* symbol : {"ACME", "BETA", "O&apos;NEIL"})
      ASSERT_TRUE(Exec(std::string("insert into sym_table (sym_name, sym_research, sym_type, sym_cur_price) "
                                   "values ('") +
                       symbol + "', 'x', 0, 12500000)"));
  }
  void TearDown() override {
    HSymbolCache::Destroy();
    // The session goes as well, so that a client selected in one test is not still current in the
    // test that expects none.
    HSession::Destroy();
  }

  // Returns a heap record that the caller owns until SavePositions takes it out of its list. The
  // quantity is given in plain units, 100 and not 100000000, and fills both quantity fields.
  static DBData* Record(const std::string& account, const std::string& symbol, const std::string& side,
                        const std::string& open, const std::string& value = "0") {
    auto* record = new DBData("port_schema");
    record->SetField("acct_id", account);
    record->SetField("sym_name", symbol);
    record->SetField("port_type", side);
    record->SetField("port_open_qty", open);
    record->SetField("port_last_qty", open);
    record->SetField("port_value", value);
    return record;
  }
  // Bypasses the tested classes, so the quantity must be in millionths and the symbol in its
  // stored form. A failed ASSERT in here leaves only this helper, not the calling test.
  static void AddRow(int account, const std::string& symbol, int side, const std::string& open) {
    ASSERT_TRUE(Exec("insert into port_table values (" + std::to_string(account) + ", '" + symbol + "', " +
                     std::to_string(side) + ", " + open + ", " + open + ", 0)"));
  }
  static std::string Count(const std::string& where = "1 = 1") {
    return ScalarOf("select count(*) from port_table where " + where);
  }
  static std::string OpenQty(int account, const std::string& symbol, int side) {
    return ScalarOf("select port_open_qty from port_table where acct_id = " + std::to_string(account) +
                    " and sym_name = '" + symbol + "' and port_type = " + std::to_string(side));
  }
  // Frees what a save left behind. Null entries do no harm, since delete on a null pointer does
  // nothing.
  static void FreeAll(std::vector<DBData*>& records) {
    for (DBData* r : records) delete r;
    records.clear();
  }
};

TEST_F(BrokerPositionsTest, SavingTheSameKeyTwiceInsertsThenUpdates) {
  // Four records but three keys, because account, symbol and side together identify a row. The
  // second record meets the row the first one has just inserted, so 100 becomes 150.
  std::vector<DBData*> records{Record("1", "ACME", "1", "100"), Record("1", "ACME", "1", "150", "1875"),
                               Record("1", "ACME", "2", "-20"), Record("2", "O'NEIL", "1", "5")};
  PortTable table;
  EXPECT_TRUE(table.SavePositions(records));
  // A saved record leaves the list and is no longer the caller's to delete, which is why this test
  // frees nothing.
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(Count(), "3");
  EXPECT_EQ(OpenQty(1, "ACME", 1), "150.000000");
  EXPECT_EQ(ScalarOf("select port_value from port_table where acct_id = 1 and port_type = 1"), "1875");
  EXPECT_EQ(OpenQty(1, "ACME", 2), "-20.000000");
  // A symbol holding an apostrophe is looked up and stored in its stored form.
  EXPECT_EQ(OpenQty(2, "O&apos;NEIL", 1), "5.000000");

  // Saved again later, the existing row is updated, not duplicated.
  records = {Record("2", "O'NEIL", "1", "7")};
  EXPECT_TRUE(table.SavePositions(records));
  EXPECT_EQ(OpenQty(2, "O&apos;NEIL", 1), "7.000000");
  EXPECT_EQ(Count(), "3");
}

TEST_F(BrokerPositionsTest, FailedRecordsStayInTheListForTheCaller) {
  // Each of these cannot be saved: an unknown account or symbol (refused by
  // the foreign keys), key texts that are not numbers, a missing key field.
  DBData* noSide = new DBData("port_schema");
  noSide->SetField("acct_id", "1");
  noSide->SetField("sym_name", "ACME");
  std::vector<DBData*> records{Record("99", "ACME", "1", "1"),
                               Record("1", "NOSUCH", "1", "1"),
                               Record("1 or 1 = 1", "ACME", "1", "1"),
                               Record("1", "ACME", "1; delete from port_table", "1"),
                               noSide};
  // Keeps the pointers, both to show that order and identity are unchanged and to reuse and free
  // the records further down.
  std::vector<DBData*> before = records;
  PortTable table;
  EXPECT_FALSE(table.SavePositions(records));
  EXPECT_EQ(records, before);
  EXPECT_EQ(Count(), "0");

  // Mixed with good records: the good ones are saved and removed, in place.
  AddRow(1, "BETA", 1, "9000000");
  DBData* good1 = Record("1", "ACME", "1", "10");
  DBData* good2 = Record("1", "BETA", "1", "11");
  std::vector<DBData*> mixed{good1, before[0], nullptr, good2, before[1]};
  // Two records are saved, yet the result is false because others remain. The null entry is
  // dropped from the list without counting as a leftover.
  EXPECT_FALSE(table.SavePositions(mixed));
  EXPECT_EQ(mixed, (std::vector<DBData*>{before[0], before[1]}));
  EXPECT_EQ(OpenQty(1, "ACME", 1), "10.000000");
  EXPECT_EQ(OpenQty(1, "BETA", 1), "11.000000");
  // The list now holds the first two of the earlier records, so the loop below starts at 2;
  // starting at 0 would delete those two twice.
  FreeAll(mixed);
  for (size_t i = 2; i < before.size(); ++i) delete before[i];
}

TEST_F(BrokerPositionsTest, ListsSavedFromSeveralThreadsAllLand) {
  // One worker per account, as the download runs them, each saving the same
  // symbols several times over.
  auto work = [](int account, bool& ok) {
    // Each worker has its own PortTable, so what the threads share is the database underneath.
    PortTable table;
    ok = true;
    for (int round = 1; round <= 5; ++round) {
      std::vector<DBData*> list{Record(std::to_string(account), "ACME", "1", std::to_string(round)),
                                Record(std::to_string(account), "BETA", "2", std::to_string(-round))};
      // The save stands first in the condition, so later rounds still run after a failed one,
      // while the flag stays false once it has become so.
      ok = table.SavePositions(list) && list.empty() && ok;
      FreeAll(list);
    }
  };
  bool ok1 = false, ok2 = false;
  // A thread copies its arguments, so std::ref is needed for the result to reach the variable out
  // here.
  std::thread first(work, 1, std::ref(ok1));
  std::thread second(work, 2, std::ref(ok2));
  // The flags may be read only after both joins; until then a worker can still be writing to them.
  first.join();
  second.join();
  EXPECT_TRUE(ok1);
  EXPECT_TRUE(ok2);
  // Two accounts with two symbols each make 4 rows. Rounds 2 to 5 update them, which leaves the
  // quantities of round 5.
  EXPECT_EQ(Count(), "4");
  EXPECT_EQ(OpenQty(1, "ACME", 1), "5.000000");
  EXPECT_EQ(OpenQty(2, "BETA", 2), "-5.000000");

  // Inside a transaction of the calling thread the save takes part in it.
  Database* db = Database::Instance();
  ASSERT_TRUE(db->BeginTransaction());
  std::vector<DBData*> list{Record("1", "O'NEIL", "1", "3")};
  EXPECT_TRUE(PortTable().SavePositions(list));
  // Ending with 2 rolls back, so the new row is gone and the count stays at 4. Had the save
  // committed on its own, it would be 5.
  ASSERT_TRUE(db->EndTransaction(2));
  EXPECT_EQ(Count(), "4");
}

TEST_F(BrokerPositionsTest, OpenQuantitiesAreNettedPerSymbol) {
  AddRow(1, "ACME", 1, "100000000");
  AddRow(1, "ACME", 2, "-30000000");
  AddRow(1, "BETA", 1, "20000000");
  AddRow(1, "BETA", 2, "-20000000");
  AddRow(2, "O&apos;NEIL", 2, "-5500000");
  HPortfolioDAO dao;

  DBQueryResult one;
  // Both sides of a symbol are added up: 100 - 30 = 70 for ACME. BETA comes to 20 - 20 = 0, still
  // gets a row, and zero is labelled Long.
  EXPECT_TRUE(dao.GetOpenQuantities("1", one));
  EXPECT_EQ(one.getFields(), (std::vector<std::string>{"sym_name", "port_type", "port_open_qty"}));
  ASSERT_EQ(one.size(), 2);
  EXPECT_EQ(one[0], (HRow{"ACME", "Long", "70"}));
  EXPECT_EQ(one[1], (HRow{"BETA", "Long", "0"}));

  // Every account of the current client.
  ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  DBQueryResult all;
  EXPECT_TRUE(dao.GetOpenQuantities("-1", all));
  ASSERT_EQ(all.size(), 3);
  EXPECT_EQ(all[2], (HRow{"O'NEIL", "Short", "-5.5"}));

  // Only "-1" is a selector; texts that are not account ids give no rows.
  for (const std::string text : {"-2", "-3", "99", "1 or 1 = 1", ""}) {
    DBQueryResult none;
    // An unusable account text gives an empty result here and not a failure, whereas DeleteSymbol
    // returns false for such a text.
    EXPECT_TRUE(dao.GetOpenQuantities(text, none)) << text;
    EXPECT_EQ(none.size(), 0) << text;
  }
}

TEST_F(BrokerPositionsTest, OpenQuantitiesForAllNeedACurrentClient) {
  AddRow(1, "ACME", 1, "1000000");
  HPortfolioDAO dao;
  DBQueryResult result;
  // The call succeeds but finds nothing, although a row exists, because no client has been
  // selected.
  EXPECT_TRUE(dao.GetOpenQuantities("-1", result));
  EXPECT_EQ(result.size(), 0);
}

TEST_F(BrokerPositionsTest, DeleteSymbolRemovesBothSidesOfOneAccount) {
  AddRow(1, "ACME", 1, "1000000");
  AddRow(1, "ACME", 2, "-1000000");
  AddRow(1, "BETA", 1, "1000000");
  AddRow(2, "ACME", 1, "1000000");
  AddRow(2, "O&apos;NEIL", 1, "1000000");
  HPortfolioDAO dao;
  // Of the five rows this removes two and leaves ACME of account 2 alone; the next deletion takes
  // the count from 3 to 2.
  EXPECT_TRUE(dao.DeleteSymbol("1", "ACME"));
  EXPECT_EQ(Count("acct_id = 1 and sym_name = 'ACME'"), "0");
  EXPECT_EQ(Count(), "3");
  EXPECT_TRUE(dao.DeleteSymbol("2", "O'NEIL"));
  EXPECT_EQ(Count(), "2");
  // An account text that is not a number deletes nothing.
  EXPECT_FALSE(dao.DeleteSymbol("1 or 1 = 1", "BETA"));
  EXPECT_FALSE(dao.DeleteSymbol("", "BETA"));
  EXPECT_EQ(Count(), "2");
}

TEST_F(BrokerPositionsTest, InsertPositionPricesTheValueFromTheSymbolCache) {
  HFieldRecord confirmed;
  // Fields 0 to 3 hold account, symbol, side and open quantity, the last in plain units.
  for (int id = 0; id < 4; ++id) confirmed.AddField(id);
  confirmed.Set(0, "1");
  confirmed.Set(1, "ACME");
  confirmed.Set(2, "2");
  confirmed.Set(3, "-10");
  HPortfolioDAO dao;
  ASSERT_TRUE(dao.InsertPosition(confirmed));
  EXPECT_EQ(OpenQty(1, "ACME", 2), "-10.000000");
  // The last quantity is copied from the open one. The value is quantity times cached price, -10 *
  // 12.5 = -125, stored as -125000000.
  EXPECT_EQ(ScalarOf("select concat(port_last_qty, '/', port_value) from port_table where acct_id = 1"),
            "-10000000/-125000000");

  // A symbol the cache does not know (added behind its back) is valued at 0.
  ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('LATE', 'x', 0)"));
  confirmed.Set(1, "LATE");
  confirmed.Set(2, "1");
  confirmed.Set(3, "3");
  ASSERT_TRUE(dao.InsertPosition(confirmed));
  EXPECT_EQ(ScalarOf("select port_value + 0 from port_table where sym_name = 'LATE'"), "0");

  // The row exists already: the insert fails, and so does a bad account.
  EXPECT_FALSE(dao.InsertPosition(confirmed));
  confirmed.Set(0, "x");
  EXPECT_FALSE(dao.InsertPosition(confirmed));
}

TEST_F(BrokerPositionsTest, ImportRenumbersAccountsAndKeepsExistingRows) {
  AddRow(2, "ACME", 1, "42000000");
  auto tree = qmtest::ReadTagText(
      "<table name=\"port_table\" schema=\"port_schema\" clear=\"no\">"
      "<element acct_id=\"10\" sym_name=\"ACME\" port_type=\"1\" port_open_qty=\"5\" port_last_qty=\"5\" "
      "port_value=\"1\"></element>"
      "<element acct_id=\"11\" sym_name=\"ACME\" port_type=\"1\" port_open_qty=\"6\" port_last_qty=\"6\" "
      "port_value=\"2\"></element>"
      "<element acct_id=\"12\" sym_name=\"BETA\" port_type=\"2\" port_open_qty=\"-7\" port_last_qty=\"-7\" "
      "port_value=\"3\"></element>"
      "<element sym_name=\"BETA\" port_type=\"1\" port_open_qty=\"8\" port_last_qty=\"8\" "
      "port_value=\"4\"></element>"
      "<element acct_id=\"10\" sym_name=\"O'NEIL\" port_type=\"1\" port_open_qty=\"9\" port_last_qty=\"9\" "
      "port_value=\"5\"></element>"
      "</table>");
  ASSERT_TRUE(tree);
  ImportIdMap maps;
  // Translates account ids of the imported data into ids of this database: 10 becomes 1 and 11
  // becomes 2. Account 12 is not listed, so its element cannot be placed.
  maps["accts_table"] = {{10, 1}, {11, 2}};
  HPortfolioDAO dao;
  ASSERT_TRUE(Database::Instance()->BeginTransaction());
  EXPECT_TRUE(dao.ImportFromTag(tree.get(), maps));
  // Ending with 1 keeps the rows, in contrast to the 2 used elsewhere to roll back.
  ASSERT_TRUE(Database::Instance()->EndTransaction(1));

  EXPECT_EQ(OpenQty(1, "ACME", 1), "5.000000");
  EXPECT_EQ(OpenQty(2, "ACME", 1), "42.000000");  // the existing row stays
  EXPECT_EQ(OpenQty(1, "O&apos;NEIL", 1), "9.000000");
  EXPECT_EQ(Count(), "3");  // account 12 and the element without account are skipped
  EXPECT_EQ(maps.size(), 1u);
  // The new id is written into the tree itself, so the caller's tree is changed by an import.
  EXPECT_EQ(tree->GetChildren("element")[0]->GetAttribute("acct_id"), "1");

  // Importing again finds every row: nothing changes.
  EXPECT_TRUE(dao.ImportFromTag(tree.get(), maps));
  EXPECT_EQ(Count(), "3");
}

TEST_F(BrokerPositionsTest, ImportWithoutAccountMapImportsNothing) {
  auto tree = qmtest::ReadTagText(
      "<table name=\"port_table\"><element acct_id=\"1\" sym_name=\"ACME\" port_type=\"1\" "
      "port_open_qty=\"5\" port_value=\"1\"></element></table>");
  ASSERT_TRUE(tree);
  ImportIdMap maps;
  maps["trans_table"] = {{1, 1}};
  HPortfolioDAO dao;
  // A missing account map is not an error: the result is true and nothing is stored. The map of
  // another table does not stand in for it.
  EXPECT_TRUE(dao.ImportFromTag(tree.get(), maps));
  EXPECT_EQ(Count(), "0");
  maps["accts_table"] = {{1, 1}};
  // A null tree counts as nothing to import.
  EXPECT_TRUE(dao.ImportFromTag(nullptr, maps));
}

TEST_F(BrokerPositionsTest, AFailedImportInsertRollsTheImportBack) {
  auto tree = qmtest::ReadTagText(
      "<table name=\"port_table\">"
      "<element acct_id=\"1\" sym_name=\"ACME\" port_type=\"1\" port_open_qty=\"5\" port_value=\"1\"></element>"
      "<element acct_id=\"1\" sym_name=\"NOSUCH\" port_type=\"1\" port_open_qty=\"5\" port_value=\"1\"></element>"
      "</table>");
  ASSERT_TRUE(tree);
  ImportIdMap maps;
  maps["accts_table"] = {{1, 1}};
  HPortfolioDAO dao;
  Database* db = Database::Instance();
  ASSERT_TRUE(db->BeginTransaction());
  ASSERT_TRUE(Exec("insert into port_table values (2, 'BETA', 1, 1, 1, 1)"));  // earlier in the import
  // The first element goes in, then the unknown symbol of the second breaks the foreign key. The
  // import ends the transaction itself in this case, so no EndTransaction follows.
  EXPECT_FALSE(dao.ImportFromTag(tree.get(), maps));
  // Rolled back: neither the earlier row nor the first element stayed.
  EXPECT_EQ(Count(), "0");

  // A side that is not a number fails the look-up: false, nothing rolled back.
  auto bad = qmtest::ReadTagText(
      "<table name=\"port_table\"><element acct_id=\"1\" sym_name=\"ACME\" port_type=\"1 or 1=1\" "
      "port_open_qty=\"5\" port_value=\"1\"></element></table>");
  ASSERT_TRUE(bad);
  ASSERT_TRUE(db->BeginTransaction());
  ASSERT_TRUE(Exec("insert into port_table values (2, 'BETA', 1, 1, 1, 1)"));
  EXPECT_FALSE(dao.ImportFromTag(bad.get(), maps));
  // The transaction is still open here and its row visible. After this kind of failure it is the
  // caller who has to end it.
  EXPECT_EQ(Count(), "1");
  ASSERT_TRUE(db->EndTransaction(2));
  EXPECT_EQ(Count(), "0");
}

}  // namespace
