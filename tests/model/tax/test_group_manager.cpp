/*
 * Checks the parts that the group handling rests on: the manager's settings, its set of changed
 * symbols and its single instance, the grouping's creation by class name and its archive form, and
 * the store's numbering and import of groups. The import is the longest path: elements of a table
 * tag have their trade ids translated through the id map, are written as rows under new numbers,
 * and leave those numbers in the same map. It runs inside a transaction the caller has opened and
 * rolls that back itself on failure. The highest group number is static, hence shared by all
 * HGroupDAO objects.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/HArchive.h"
#include "core/HTag.h"
#include "ledgerbase/Database.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

using qmtest::Exec;
using qmtest::ReadTagText;
using qmtest::ScalarOf;

namespace {

// A new manager has no groupings at all, not empty ones, so callers have to test for null before
// using them. Wash sales are on and the method is "fifo" until set otherwise.
TEST(GroupManager, StartsWithoutGroupingsAndStoresTheMatchingSettings) {
  HGroupManager manager;
  EXPECT_EQ(manager.GetGroups(), nullptr);
  EXPECT_EQ(manager.GetFixedGroups(), nullptr);
  EXPECT_EQ(manager.GetKeptGroups(), nullptr);
  EXPECT_TRUE(manager.GetWashSale());
  EXPECT_EQ(manager.GetGroupMethod(), "fifo");

  manager.SetWashSale(false);
  manager.SetGroupMethod("lifo");
  EXPECT_FALSE(manager.GetWashSale());
  EXPECT_EQ(manager.GetGroupMethod(), "lifo");
}

// Order is by character code, not by dictionary: the second letter of "AAPL" (65) comes before the
// underscore of "A_B" (95). The repeated "MSFT" is held once.
TEST(GroupManager, DirtySymbolsAreKeptOnceInTextOrder) {
  HGroupManager manager;
  EXPECT_TRUE(manager.GetDirtySymbols().empty());
  for (const char* symbol : {"MSFT", "AAPL", "MSFT", "A_B"}) manager.MarkSymbolDirty(symbol);
  EXPECT_EQ(std::vector<std::string>(manager.GetDirtySymbols().begin(), manager.GetDirtySymbols().end()),
            (std::vector<std::string>{"AAPL", "A_B", "MSFT"}));
}

// The first check needs a clean start, so a test that ran earlier in the same program must have
// destroyed its manager. Creating again returns the existing one, and after the destroy the old
// pointer may no longer be used.
TEST(GroupManager, OneProgramWideInstance) {
  EXPECT_EQ(GetGroupManager(), nullptr);
  HGroupManager* manager = CreateGroupManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(CreateGroupManager(), manager);
  EXPECT_EQ(GetGroupManager(), manager);
  DestroyGroupManager();
  EXPECT_EQ(GetGroupManager(), nullptr);
}

// Registering twice is harmless and reports success both times, so callers need not track whether
// it was done.
TEST(TaxGroup, FactoryMakesEmptyGroupsAndCopies) {
  ASSERT_TRUE(HTaxGroup::RegisterClass());
  EXPECT_TRUE(HTaxGroup::RegisterClass());  // the first registration stays

  // The factory returns a raw pointer the caller has to delete; made owns it, and group is only a
  // typed view of the same object.
  std::unique_ptr<ISerializable> made(HClassFactory::CreateByName("HTaxGroup"));
  auto* group = dynamic_cast<HTaxGroup*>(made.get());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetLastId(), 0);
  EXPECT_EQ(group->GetClassName(), "HTaxGroup");
  EXPECT_EQ(group->GetClassInfo().GetVersion(), 1);

  // Another class's object is no prototype of a group.
  class Other : public ISerializable {};
  Other other;
  EXPECT_EQ(HTaxGroup::Create(&other), nullptr);
}

// Registration comes first because the reader has to make the object from the archive alone. The
// grouping is empty, so its type and last id are what the round trip compares.
TEST(TaxGroup, ArchiveRoundTrip) {
  ASSERT_TRUE(HTaxGroup::RegisterClass());
  HTaxGroup original;
  HMemoryArchiveWriter writer;
  ASSERT_TRUE(writer.WriteArchive(&original, 0));

  HMemoryArchiveReader reader(writer.GetBytes());
  std::unique_ptr<ISerializable> root(reader.ReadArchive());
  auto* read = dynamic_cast<HTaxGroup*>(root.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetLastId(), original.GetLastId());

  // A group cut short is refused as a whole.
  std::vector<std::uint8_t> cut = writer.GetBytes();
  // A single missing byte is enough: the reader returns null and hands out no half-read grouping.
  cut.pop_back();
  HMemoryArchiveReader shortReader(cut);
  EXPECT_EQ(shortReader.ReadArchive(), nullptr);
}

// Stores account 1 and trades 101 to 104, so that the groups of the tests have trades to refer to.
class GroupDaoTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    ASSERT_TRUE(qmtest::InsertAccount(1));
    for (int id : {101, 102, 103, 104}) {
      ASSERT_TRUE(Exec("insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, "
                       "trans_unitprice, trans_dttrade, trans_total, acct_id, sym_name) values (" +
                       std::to_string(id) + ", 0, 0, 0, 1, 1, '2009-01-15', 1, 1, '$CASH$')"));
    }
  }

  // Reads quantity/closing trade/type, for example "10000000/102/0". Without IFNULL a missing
  // closing trade would turn the whole concat into NULL. It suits opening trades with one group;
  // for trade 103, which gets two, the test counts rows.
  static std::string GroupOf(const std::string& open) {
    return ScalarOf("select concat(grp_qty, '/', IFNULL(trans_id_close, 'none'), '/', grp_type) from grp_table "
                    "where trans_id_open = " +
                    open);
  }
};

// An empty table gives 0. With groups 7 and 42 stored the result is 42, the highest number and not
// the count of rows.
TEST_F(GroupDaoTest, LoadNextIdTakesTheHighestStoredGroup) {
  HGroupDAO dao;
  ASSERT_TRUE(dao.LoadNextId());
  EXPECT_EQ(HGroupDAO::GetLastGroupId(), 0);

  ASSERT_TRUE(Exec("insert into grp_table (grp_id, grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, "
                   "trans_id_open) values (7, 1, 0, 0, 0, 2, 101), (42, 1, 0, 0, 0, 2, 102)"));
  ASSERT_TRUE(dao.LoadNextId());
  EXPECT_EQ(HGroupDAO::GetLastGroupId(), 42);
}

// Of five elements three arrive: 5, 6 and 9. Elements 7 and 8 name trades 99 and 98, which the id
// map does not have, and are skipped without failing the import. With the group already stored
// that makes four rows.
TEST_F(GroupDaoTest, ImportTranslatesTradesAndSkipsGroupsOfMissingTrades) {
  // Written by plain SQL, past the DAO, so new numbers have to clear what the table holds.
  ASSERT_TRUE(Exec("insert into grp_table (grp_id, grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, "
                   "trans_id_open) values (30, 1, 0, 0, 0, 2, 104)"));
  std::unique_ptr<HTag> table = ReadTagText(
      "<table name=\"grp_table\">"
      // A closed pair, an open-only pair (no closing trade), and an open-only
      // pair written with 0 as its closing trade.
      "<element grp_id=\"5\" grp_qty=\"10\" grp_st_gl=\"1.5\" grp_lt_gl=\"0\" grp_vlt_gl=\"0\" grp_type=\"0\" "
      "trans_id_open=\"11\" trans_id_close=\"12\" grp_open_qty=\"10\" grp_locked=\"1\"></element>"
      "<element grp_id=\"6\" grp_qty=\"3\" grp_st_gl=\"0\" grp_lt_gl=\"0\" grp_vlt_gl=\"0\" grp_type=\"2\" "
      "trans_id_open=\"13\" trans_id_close=\"\"></element>"
      // Its opening trade was not imported.
      "<element grp_id=\"7\" grp_qty=\"1\" grp_st_gl=\"0\" grp_lt_gl=\"0\" grp_vlt_gl=\"0\" grp_type=\"0\" "
      "trans_id_open=\"99\" trans_id_close=\"12\"></element>"
      // Its closing trade was not imported.
      "<element grp_id=\"8\" grp_qty=\"1\" grp_st_gl=\"0\" grp_lt_gl=\"0\" grp_vlt_gl=\"0\" grp_type=\"0\" "
      "trans_id_open=\"11\" trans_id_close=\"98\"></element>"
      "<element grp_id=\"9\" grp_qty=\"2\" grp_st_gl=\"0\" grp_lt_gl=\"0\" grp_vlt_gl=\"0\" grp_type=\"2\" "
      "trans_id_open=\"14\" trans_id_close=\"0\"></element>"
      "</table>");
  ASSERT_TRUE(table);
  ImportIdMap ids;
  // Old trade id to new one. Both 13 and 14 lead to 103, so elements 6 and 9 become two groups of
  // the same opening trade.
  ids["trans_table"] = {{11, 101}, {12, 102}, {13, 103}, {14, 103}};

  HGroupDAO dao;
  // The import neither opens nor commits a transaction; the caller does both, and
  // EndTransaction(1) commits.
  ASSERT_TRUE(Database::Instance()->BeginTransaction());
  ASSERT_TRUE(dao.ImportGroups(table.get(), ids));
  ASSERT_TRUE(Database::Instance()->EndTransaction(1));

  EXPECT_EQ(ScalarOf("select count(*) from grp_table"), "4");
  EXPECT_EQ(GroupOf("101"), "10000000/102/0");
  EXPECT_EQ(ScalarOf("select grp_locked from grp_table where trans_id_open = 101"), "1");
  // An empty closing trade and a 0 are both stored as NULL, not as a reference to a trade 0.
  EXPECT_EQ(ScalarOf("select count(*) from grp_table where trans_id_open = 103 and trans_id_close is null"), "2");

  // New group ids above the stored one, recorded for the tables that follow.
  ImportIds& groups = ids["grp_table"];
  // Has to precede the lookups below: operator[] adds an entry for a key it does not find, which
  // would change the size. The skipped elements are checked with count for the same reason.
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_GT(groups[5], 30);
  EXPECT_EQ(ScalarOf("select trans_id_open from grp_table where grp_id = " + std::to_string(groups[6])), "103");
  // Numbers are given in the order of the elements, so the last one imported, 9, holds the
  // highest.
  EXPECT_EQ(HGroupDAO::GetLastGroupId(), groups[9]);
  EXPECT_EQ(groups.count(7), 0u);
  EXPECT_EQ(groups.count(8), 0u);
}

// The map has no entry for trans_table. Trade 101 does exist in the store, yet the id in the
// element is not taken for a stored one: the group is left out, and the import still counts as a
// success.
TEST_F(GroupDaoTest, ImportWithoutTradesDoesNothing) {
  std::unique_ptr<HTag> table = ReadTagText(
      "<table name=\"grp_table\"><element grp_id=\"5\" grp_qty=\"1\" grp_st_gl=\"0\" grp_lt_gl=\"0\" "
      "grp_vlt_gl=\"0\" grp_type=\"0\" trans_id_open=\"101\"></element></table>");
  ImportIdMap ids;
  HGroupDAO dao;
  EXPECT_TRUE(dao.ImportGroups(table.get(), ids));
  EXPECT_EQ(ScalarOf("select count(*) from grp_table"), "0");
}

// Group 30 is deleted, element 5 can be inserted, element 6 fails; afterwards group 30 alone is
// back. As the failing import has already ended the transaction, the caller must not commit or go
// on writing as if it were open.
TEST_F(GroupDaoTest, FailedInsertRollsTheWholeImportBack) {
  ASSERT_TRUE(Exec("insert into grp_table (grp_id, grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, "
                   "trans_id_open) values (30, 1, 0, 0, 0, 2, 104)"));
  // The second group's type is not a number, so its insert fails.
  std::unique_ptr<HTag> table = ReadTagText(
      "<table name=\"grp_table\">"
      "<element grp_id=\"5\" grp_qty=\"1\" grp_st_gl=\"0\" grp_lt_gl=\"0\" grp_vlt_gl=\"0\" grp_type=\"0\" "
      "trans_id_open=\"11\"></element>"
      "<element grp_id=\"6\" grp_qty=\"x\" grp_st_gl=\"0\" grp_lt_gl=\"0\" grp_vlt_gl=\"0\" grp_type=\"zz\" "
      "trans_id_open=\"11\"></element>"
      "</table>");
  ASSERT_TRUE(table);
  ImportIdMap ids;
  ids["trans_table"] = {{11, 101}};
  HGroupDAO dao;
  ASSERT_TRUE(Database::Instance()->BeginTransaction());
  ASSERT_TRUE(Exec("delete from grp_table where grp_id = 30"));
  EXPECT_FALSE(dao.ImportGroups(table.get(), ids));
  // Everything of the transaction is undone, the caller's own change included.
  EXPECT_EQ(ScalarOf("select count(*) from grp_table"), "1");
  EXPECT_EQ(ScalarOf("select grp_id from grp_table"), "30");
}

}  // namespace
