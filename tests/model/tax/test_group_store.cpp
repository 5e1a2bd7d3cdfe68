/*
 * Runs HGroupDAO against a test database to check how groups, meaning an opening trade paired with
 * a closing one, are stored, read, deleted and replaced. A test builds HTaxGroupPair objects in
 * memory, passes them to the DAO and compares the result with the DAO's own reads or with direct
 * SQL. The tables hold quantities and amounts as whole millionths, while the DAO's rows give
 * decimals, so both forms appear in the expectations. The last group id is static state shared by
 * the DAO objects. Derived fixtures add their rows after the base SetUp, which supplies trades
 * such as 101 and 104. The later tests cover the trade lists and the screen lists, which also read
 * the in-memory grouping of the group manager.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/CClientPreferences.h"
#include "model/tax/FixedGroupTypeSource.h"
#include "model/tax/GroupRow.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransRecord.h"
#include "screens/PageRegistry.h"
#include "tests/model/tax/GroupStoreFixture.h"
#include "tests/model/tax/PairTestSupport.h"

using qmtest::Exec;
using qmtest::MakeItem;
using qmtest::MakePacked;
using qmtest::MakePair;
using qmtest::ScalarOf;

namespace {

// Helpers shared by the tests and by the fixtures derived below. The pairs have to name trades
// that the base fixture has stored, because insert refuses a pair whose trade does not exist.
class GroupStore : public qmtest::GroupStoreTest {
 protected:
  // Trade 101 (buy of ACME, account 1) closed by 104 (sale), as the
  // matching would pair them.
  static HTaxGroupPair* StoredPair(int type = GroupTypeManual) {
    HTaxGroupPair* pair = MakePair("ACME", "101", "104", 10, type);
    // The three gains differ in size and sign, so swapped columns or a lost sign would show when
    // the pair is read back. The last one is a single millionth, which a coarser column would turn
    // into 0.
    pair->m_Gains.m_dShort = 12.5;
    pair->m_Gains.m_dLong = -3.25;
    pair->m_Gains.m_dVeryLong = 0.000001;
    // 8 used of a pair of 10 keeps the open quantity apart from the group quantity in the rows
    // read back.
    pair->m_Open->m_QuantityUsed = 8;
    return pair;
  }

  // Returns the number that insert writes into the pair; the pair stays with the caller. A failed
  // insert is recorded but does not stop the test, so the caller then goes on with whatever m_Id
  // held before.
  static std::int64_t Insert(HTaxGroupPair* pair) {
    HGroupDAO store;
    EXPECT_TRUE(store.insert(pair));
    return pair->m_Id;
  }

  static std::string Count(const std::string& table) { return ScalarOf("select count(*) from " + table); }
};

// ------------------------------------------------------------------ writes and reads

TEST_F(GroupStore, InsertedPairReadsBack) {
  std::unique_ptr<HTaxGroupPair> pair(StoredPair());
  pair->m_Locked = GroupLockStatusLocked;
  const std::int64_t id = Insert(pair.get());
  ASSERT_GT(id, 0);
  EXPECT_EQ(HGroupDAO::GetLastGroupId(), id);

  HGroupDAO store;
  DBQueryResult rows;
  ASSERT_TRUE(store.GetClientGroups(rows));
  ASSERT_EQ(rows.size(), 1);
  const HRow& row = rows[0];
  // The column positions are part of the contract: GetClientGroupsWithTrades puts these same
  // twelve first and appends the trades' columns from index 12.
  ASSERT_EQ(row.size(), 12u);
  EXPECT_EQ(row[0], std::to_string(id));
  EXPECT_EQ(row[1], "0");  // Manual, as a number
  EXPECT_DOUBLE_EQ(StrToDouble(row[2]), 10.0);
  EXPECT_DOUBLE_EQ(StrToDouble(row[3]), 12.5);
  EXPECT_DOUBLE_EQ(StrToDouble(row[4]), -3.25);
  EXPECT_DOUBLE_EQ(StrToDouble(row[5]), 0.000001);
  EXPECT_EQ(row[6], "101");
  EXPECT_EQ(row[7], "104");
  EXPECT_DOUBLE_EQ(StrToDouble(row[8]), 8.0);
  EXPECT_EQ(row[9], "1");
  EXPECT_EQ(row[10], "ACME");
  EXPECT_EQ(row[11], "0");

  // A group is found from either of its trades, so the opening and the closing id must give the
  // same row.
  for (const char* trade : {"101", "104"}) {
    GroupRow group;
    ASSERT_TRUE(store.GetGroupsOfTrade(group, trade));
    EXPECT_EQ(group.Get(GroupRow::kGrpId), std::to_string(id));
    EXPECT_EQ(group.Get(GroupRow::kGrpType), "0");
    EXPECT_DOUBLE_EQ(StrToDouble(group.Get(GroupRow::kGrpQty)), 10.0);
    EXPECT_DOUBLE_EQ(StrToDouble(group.Get(GroupRow::kStGain)), 12.5);
    EXPECT_DOUBLE_EQ(StrToDouble(group.Get(GroupRow::kLtGain)), -3.25);
    EXPECT_EQ(group.Get(GroupRow::kTransIdOpen), "101");
    EXPECT_EQ(group.Get(GroupRow::kTransIdClose), "104");
    EXPECT_DOUBLE_EQ(StrToDouble(group.Get(GroupRow::kOpenQty)), 8.0);
    EXPECT_EQ(group.Get(GroupRow::kLocked), "1");
  }
  // A trade without groups leaves the row as it was.
  GroupRow untouched;
  untouched.Set(GroupRow::kGrpId, "kept");
  // Finding no group counts as success, so a caller has to look at the row, not at the result, to
  // learn whether there was one. An id that is not a plain number does return false.
  ASSERT_TRUE(store.GetGroupsOfTrade(untouched, "105"));
  EXPECT_EQ(untouched.Get(GroupRow::kGrpId), "kept");
  EXPECT_FALSE(store.GetGroupsOfTrade(untouched, "105 or 1=1"));
}

// A remainder without a closing trade is stored with a null trans_id_close. GetClientGroups
// succeeds but leaves it out, so an empty list does not mean an empty table.
TEST_F(GroupStore, OpenOnlyGroupsAreStoredButNotListed) {
  std::unique_ptr<HTaxGroupPair> remainder(MakePair("ACME", "101", "", 4, GroupTypeOpenOnly));
  const std::int64_t id = Insert(remainder.get());
  EXPECT_EQ(GroupValue(id, "trans_id_close"), "NULL");
  EXPECT_EQ(GroupValue(id, "grp_type"), "2");
  HGroupDAO store;
  DBQueryResult rows;
  ASSERT_TRUE(store.GetClientGroups(rows));
  EXPECT_EQ(rows.size(), 0);
}

TEST_F(GroupStore, GroupIdsKeepSixtyFourBits) {
  // 5000000000 lies above the 32-bit limit of 4294967296; an id cut to 32 bits anywhere on the way
  // would come back as 705032704.
  ASSERT_TRUE(Exec("alter table grp_table AUTO_INCREMENT = 5000000000"));
  std::unique_ptr<HTaxGroupPair> pair(StoredPair());
  EXPECT_EQ(Insert(pair.get()), 5000000000LL);
  EXPECT_EQ(HGroupDAO::GetLastGroupId(), 5000000000LL);
  HGroupDAO store;
  // Reading the number again from the database gives the id of the last stored group, not the one
  // after it.
  ASSERT_TRUE(store.LoadNextId());
  EXPECT_EQ(HGroupDAO::GetLastGroupId(), 5000000000LL);
}

TEST_F(GroupStore, InsertRefusesPairsItCannotStore) {
  HGroupDAO store;
  EXPECT_FALSE(store.insert(nullptr));
  // Built from the sale alone, the pair has no opening trade, and insert refuses it.
  HTaxGroupPair noOpen("ACME", 10, MakeItem("104", TransActionSale, 10, 1.0, 0));
  EXPECT_FALSE(store.insert(&noOpen));
  std::unique_ptr<HTaxGroupPair> badOpen(MakePair("ACME", "101 or 1=1", "104", 10));
  EXPECT_FALSE(store.insert(badOpen.get()));
  std::unique_ptr<HTaxGroupPair> badClose(MakePair("ACME", "101", "104)", 10));
  EXPECT_FALSE(store.insert(badClose.get()));
  // A trade that does not exist.
  std::unique_ptr<HTaxGroupPair> missing(MakePair("ACME", "999", "104", 10));
  EXPECT_FALSE(store.insert(missing.get()));
  // 999 is a well-formed number, so this pair fails for want of a stored trade, not for its text.
  // The pair is left without a group number, which -1 stands for.
  EXPECT_EQ(missing->m_Id, -1);
  EXPECT_EQ(Count("grp_table"), "0");
}

TEST_F(GroupStore, ModifyAndLockFlags) {
  std::unique_ptr<HTaxGroupPair> pair(StoredPair());
  const std::int64_t id = Insert(pair.get());
  HGroupDAO store;
  GroupRow row;
  ASSERT_TRUE(store.GetGroupsOfTrade(row, "101"));
  // Changes start from a row that was read, because modify writes the row back: the opening trade,
  // not touched here, still reads 101 afterwards.
  row.Set(GroupRow::kGrpQty, "6");
  row.Set(GroupRow::kStGain, "-1.5");
  row.Set(GroupRow::kTransIdClose, "106");
  row.Set(GroupRow::kGrpType, "7");
  ASSERT_TRUE(store.modify(row));
  // The table holds millionths: 6 is stored as 6000000 and -1.5 as -1500000.
  EXPECT_EQ(GroupValue(id, "grp_qty"), "6000000");
  EXPECT_EQ(GroupValue(id, "grp_st_gl"), "-1500000");
  EXPECT_EQ(GroupValue(id, "trans_id_close"), "106");
  EXPECT_EQ(GroupValue(id, "grp_type"), "7");
  EXPECT_EQ(GroupValue(id, "trans_id_open"), "101");

  ASSERT_TRUE(store.SetUnlocked(std::to_string(id)));
  EXPECT_EQ(GroupValue(id, "grp_locked"), "0");
  ASSERT_TRUE(store.SetLocked(std::to_string(id)));
  EXPECT_EQ(GroupValue(id, "grp_locked"), "1");

  // Anything but a number: refused before a statement is sent.
  ASSERT_TRUE(store.SetUnlocked(std::to_string(id)));
  for (const char* bad : {"", "x", "1 or 1=1", "1;"}) {
    EXPECT_FALSE(store.SetLocked(bad)) << bad;
    EXPECT_FALSE(store.SetUnlocked(bad)) << bad;
    // A copy of a good row with a bad id, so the id is the one thing modify can object to.
    GroupRow badRow = row;
    badRow.Set(GroupRow::kGrpId, bad);
    EXPECT_FALSE(store.modify(badRow)) << bad;
  }
  // The group was unlocked before the loop, so a 1 here would mean that a refused SetLocked had
  // still reached the table.
  EXPECT_EQ(GroupValue(id, "grp_locked"), "0");
}

// ------------------------------------------------------------------ deletes

TEST_F(GroupStore, DeletingATradeRemovesItsGroupsAndTheirAdjustments) {
  std::unique_ptr<HTaxGroupPair> closed(StoredPair());
  std::unique_ptr<HTaxGroupPair> other(MakePair("ACME", "103", "106", 10));
  const std::int64_t closedId = Insert(closed.get());
  const std::int64_t otherId = Insert(other.get());
  // One adjustment of either kind per group, so that what is left after the delete can be traced
  // to its group.
  for (std::int64_t id : {closedId, otherId}) {
    ASSERT_TRUE(Exec("insert into ws_adj_table (ws_id, grp_id, ws_qty, ws_amt, ws_date) values (1, " +
                     std::to_string(id) + ", 1, 1, '2009-03-01')"));
    ASSERT_TRUE(Exec("insert into cb_adj_table (cb_id, grp_id, cb_qty, cb_amt, cb_cost, cb_date) values (1, " +
                     std::to_string(id) + ", 1, 1, 0, '2009-03-01')"));
  }
  HTransDAO trades;
  // 104 is the closing trade of the first pair. Losing one side is enough for the group to go,
  // although its opening trade 101 stays.
  ASSERT_TRUE(trades.DeleteTransactions("104", true));
  EXPECT_EQ(ScalarOf("select count(*) from grp_table where grp_id = " + std::to_string(closedId)), "0");
  // Joining the ids checks two things at once: how many adjustment rows are left and which group
  // they belong to.
  EXPECT_EQ(ScalarOf("select group_concat(grp_id) from ws_adj_table"), std::to_string(otherId));
  EXPECT_EQ(ScalarOf("select group_concat(grp_id) from cb_adj_table"), std::to_string(otherId));
  EXPECT_EQ(Count("grp_table"), "1");
}

// Three stored groups with one row each in both adjustment tables. m_list names the first two, so
// the third shows whether a delete reaches further than its list.
class GroupDeletes : public GroupStore {
 protected:
  void SetUp() override {
    GroupStore::SetUp();
    m_first.reset(StoredPair());
    m_second.reset(MakePair("ACME", "103", "106", 10));
    m_third.reset(MakePair("ACME", "105", "", 10, GroupTypeOpenOnly));
    for (HTaxGroupPair* pair : {m_first.get(), m_second.get(), m_third.get()}) {
      const std::string id = std::to_string(Insert(pair));
      ASSERT_TRUE(Exec("insert into ws_adj_table (ws_id, grp_id, ws_qty, ws_amt, ws_date) values (1, " + id +
                       ", 1, 1, '2009-03-01')"));
      ASSERT_TRUE(Exec("insert into cb_adj_table (cb_id, grp_id, cb_qty, cb_amt, cb_cost, cb_date) values (1, " +
                       id + ", 1, 1, 0, '2009-03-01')"));
    }
    m_list = std::to_string(m_first->m_Id) + "," + std::to_string(m_second->m_Id);
  }

  // The stored groups and the groups of the adjustment rows.
  static std::string State() {
    // Three counts in one text: groups, then ws_adj_table, then cb_adj_table. It reads 3/3/3 after
    // SetUp and 1/1/1 once the two groups of m_list are gone with their adjustments.
    return ScalarOf("select concat((select count(*) from grp_table), '/', (select count(*) from ws_adj_table), "
                    "'/', (select count(*) from cb_adj_table))");
  }

  std::unique_ptr<HTaxGroupPair> m_first, m_second, m_third;
  std::string m_list;
};

TEST_F(GroupDeletes, DeletesTheGroupsWithTheirAdjustments) {
  HGroupDAO store;
  ASSERT_TRUE(store.DeleteGroups(m_list));
  EXPECT_EQ(State(), "1/1/1");
  EXPECT_EQ(ScalarOf("select grp_id from ws_adj_table"), std::to_string(m_third->m_Id));
  // An empty list is a success that deletes nothing, so callers need not check for it first.
  EXPECT_TRUE(store.DeleteGroups(""));
  EXPECT_EQ(State(), "1/1/1");
}

TEST_F(GroupDeletes, AnythingButNumbersIsRefused) {
  HGroupDAO store;
  for (const char* bad : {"x", "1 or 1=1", "1,,2", "1, 2)", "1;delete from grp_table"}) {
    // Most of these begin with a number that could be a stored id. The list is taken whole or not
    // at all, so its valid part must not be deleted either.
    EXPECT_FALSE(store.DeleteGroups(bad)) << bad;
    EXPECT_EQ(State(), "3/3/3") << bad;
  }
}

TEST_F(GroupDeletes, AFailedGroupDeleteKeepsTheAdjustments) {
  // The trigger makes the database reject the delete of a group while deletes of adjustment rows
  // still work. A count of 3/3/3 afterwards therefore means the adjustments were kept or put back
  // together with the groups.
  ASSERT_TRUE(Exec("CREATE TRIGGER grp_kept BEFORE DELETE ON grp_table FOR EACH ROW "
                   "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kept'"));
  HGroupDAO store;
  EXPECT_FALSE(store.DeleteGroups(m_list));
  EXPECT_EQ(State(), "3/3/3");
  // The trigger outlives the statement that made it; left in place, it would block later deletes
  // from grp_table.
  ASSERT_TRUE(Exec("DROP TRIGGER grp_kept"));
}

TEST_F(GroupDeletes, RunsInsideTheCallersTransaction) {
  Database* db = Database::Instance();
  HGroupDAO store;
  // Rolled back by the caller: the delete was part of its transaction.
  ASSERT_TRUE(db->BeginTransaction());
  ASSERT_TRUE(store.DeleteGroups(m_list));
  EXPECT_EQ(State(), "1/1/1");
  // EndTransaction takes 2 to roll back and 1 to commit. The delete was visible before this call
  // and is undone by it, so DeleteGroups did not commit on its own.
  ASSERT_TRUE(db->EndTransaction(2));
  EXPECT_EQ(State(), "3/3/3");

  // A failure takes back only the delete; the caller's own change stays.
  ASSERT_TRUE(Exec("CREATE TRIGGER grp_kept BEFORE DELETE ON grp_table FOR EACH ROW "
                   "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kept'"));
  // The trigger has to exist before the transaction begins: in MySQL, creating or dropping one
  // commits an open transaction implicitly. For the same reason it is dropped after the
  // transaction has ended.
  ASSERT_TRUE(db->BeginTransaction());
  ASSERT_TRUE(Exec("update accts_table set acct_name = 'Renamed' where acct_id = 1"));
  EXPECT_FALSE(store.DeleteGroups(m_list));
  // Counted while the caller's transaction is still open: the failed delete is undone at once and
  // does not wait for the caller to roll back.
  EXPECT_EQ(State(), "3/3/3");
  ASSERT_TRUE(db->EndTransaction(1));
  EXPECT_EQ(ScalarOf("select acct_name from accts_table where acct_id = 1"), "Renamed");
  EXPECT_EQ(State(), "3/3/3");
  ASSERT_TRUE(Exec("DROP TRIGGER grp_kept"));
}

// ------------------------------------------------------------------ saving a collection

class GroupSaves : public GroupStore {
 protected:
  // The current client's group is inserted first, so m_theirs is the highest id before a save, and
  // groups saved later must have numbers above it.
  void SetUp() override {
    GroupStore::SetUp();
    // A stored group of the current client and one of client 2 (trade 150).
    std::unique_ptr<HTaxGroupPair> mine(MakePair("ACME", "103", "106", 10));
    std::unique_ptr<HTaxGroupPair> theirs(MakePair("ACME", "150", "", 10, GroupTypeOpenOnly));
    m_mine = Insert(mine.get());
    m_theirs = Insert(theirs.get());
  }

  // Ordered by group id, the text also shows the order in which the groups were inserted.
  static std::string StoredOpenings() {
    return ScalarOf("select group_concat(trans_id_open order by grp_id) from grp_table");
  }

  std::int64_t m_mine = 0;
  std::int64_t m_theirs = 0;
};

TEST_F(GroupSaves, ReplacesOnlyTheCurrentClientsGroups) {
  HTaxGroup groups;
  groups.Add(MakePair("ACME", "101", "104", 10, GroupTypeManual));
  groups.Add(MakePair("ACME", "105", "", 10, GroupTypeOpenOnly));
  HGroupDAO store;
  ASSERT_TRUE(store.SaveGroups(&groups));
  // The client's earlier group, opened by 103, is gone. The other client's group keeps its lower
  // id and so comes first, followed by the two new ones.
  EXPECT_EQ(StoredOpenings(), "150,101,105");
  for (const auto& entry : groups) {
    // SaveGroups writes the stored ids back into the pairs, replacing the numbers the collection
    // gave them.
    EXPECT_GT(entry.second->m_Id, m_theirs);
    EXPECT_EQ(GroupValue(entry.second->m_Id, "trans_id_open"), entry.second->m_Open->m_Id);
  }

  HTaxGroup none;
  // Saving an empty collection is not skipped: it removes the current client's groups and leaves
  // the other client's.
  ASSERT_TRUE(store.SaveGroups(&none));
  EXPECT_EQ(StoredOpenings(), "150");
}

TEST_F(GroupSaves, AFailedInsertLeavesTheStoredGroupsAsTheyWere) {
  const std::string before = StoredOpenings();
  const std::int64_t lastId = HGroupDAO::GetLastGroupId();
  // The failing pair comes first ("AAA" sorts before "ACME"), the good one last.
  struct Case {
    const char* name;
    const char* badSymbol;
  };
  for (const Case& c : {Case{"first fails", "AAA"}, Case{"last fails", "ZZZ"}}) {
    SCOPED_TRACE(c.name);
    HTaxGroup groups;
    groups.Add(MakePair(c.badSymbol, "999", "104", 10));
    // Add numbers the pairs 1 and 2 as they come, while the collection runs by symbol. With AAA
    // the numbers read 1, 2 in that order; with ZZZ the ACME pair comes first and they read 2, 1.
    groups.Add(MakePair("ACME", "101", "104", 10));
    HGroupDAO store;
    EXPECT_FALSE(store.SaveGroups(&groups));
    EXPECT_EQ(StoredOpenings(), before);
    // In the ZZZ case the ACME pair is stored before 999 fails. The last id must go back along
    // with the rows, or it would name a group that no longer exists.
    EXPECT_EQ(HGroupDAO::GetLastGroupId(), lastId);
    // The pairs keep the numbers of the collection.
    EXPECT_EQ((std::vector<std::int64_t>{groups.begin()->second->m_Id, std::next(groups.begin())->second->m_Id}),
              (c.badSymbol[0] == 'A' ? std::vector<std::int64_t>{1, 2} : std::vector<std::int64_t>{2, 1}));
  }
}

// ------------------------------------------------------------------ trades

TEST_F(GroupStore, SymbolTradesForMatching) {
  HGroupDAO store;
  DBQueryResult rows;
  ASSERT_TRUE(store.GetSymbolTrades(rows, "ACME", ""));
  // Client 1's trades of both accounts by date; the duplicate (102) hidden,
  // client 2's trade (150) left out.
  std::vector<std::string> ids;
  for (const HRow& row : rows) ids.push_back(row[5]);
  EXPECT_EQ(ids, (std::vector<std::string>{"101", "103", "104", "105", "106", "140"}));
  ASSERT_EQ(rows[0].size(), 22u);
  EXPECT_EQ(rows[0][0], "ACME");
  EXPECT_EQ(rows[0][9], "0");  // the action as a number
  EXPECT_EQ(HDateTime(StrToInt64(rows[0][4])).GetYear(), 2009);  // packed
  EXPECT_DOUBLE_EQ(StrToDouble(rows[0][14]), 5.0);  // the basis adjustment
  EXPECT_EQ(rows[0][21], "0");  // no corporate action made it

  DBQueryResult upTo;
  ASSERT_TRUE(store.GetSymbolTrades(upTo, "ACME", "2009-02-16 00:00:00"));
  EXPECT_EQ(upTo.size(), 3);

  // A symbol is a text, whatever it holds.
  ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('O&apos;NEIL', 'O&apos;NEIL', 0)"));
  // sym_table holds the apostrophe as an entity, while callers pass a plain one and read a plain
  // one back in column 0.
  const std::string quoted = Trade("O'NEIL", TransActionBuy, 5, 2.0, "2009-06-01 10:00:00");
  ASSERT_FALSE(quoted.empty());
  DBQueryResult named;
  ASSERT_TRUE(store.GetSymbolTrades(named, "O'NEIL", ""));
  ASSERT_EQ(named.size(), 1);
  EXPECT_EQ(named[0][5], quoted);
  EXPECT_EQ(named[0][0], "O'NEIL");
  DBQueryResult injected;
  ASSERT_TRUE(store.GetSymbolTrades(injected, "ACME' or '1'='1", ""));
  // The whole text is compared as one symbol name. No symbol is called that, so the query succeeds
  // with no rows.
  EXPECT_EQ(injected.size(), 0);
}

// Whether a corporate action made a trade is the trade's own mark: a lot
// made by an action whose link row is lost is still made, in both lists the
// matching reads.
TEST_F(GroupStore, AMadeLotIsToldByItsOwnMarkInEveryTradeList) {
  // No link row is added here. The stored 7 reads as 1 in column 21, which tells whether a trade
  // was made by an action, not by which one.
  ASSERT_TRUE(Exec("update trans_table set trans_made_by = 7 where trans_id = 104"));
  HGroupDAO store;
  DBQueryResult rows;
  ASSERT_TRUE(store.GetSymbolTrades(rows, "ACME", ""));
  std::map<std::string, std::string> single;
  for (const HRow& row : rows) single[row[5]] = row[21];
  std::map<std::string, std::string> several;
  // GetSymbolsTrades hands its rows to a callback one by one. Keyed by trade id, they compare with
  // the single-symbol list whatever order they come in.
  for (bool byAccount : {false, true})
    ASSERT_TRUE(store.GetSymbolsTrades({"ACME"}, "", byAccount, [&](const HRow& row) { several[row[5]] = row[21]; }));
  const std::map<std::string, std::string> expected = {{"101", "0"}, {"103", "0"}, {"104", "1"},
                                                       {"105", "0"}, {"106", "0"}, {"140", "0"}};
  EXPECT_EQ(single, expected);
  EXPECT_EQ(several, expected);
}

TEST_F(GroupStore, LoadTransItemBuildsTheItemOfARow) {
  ASSERT_TRUE(Exec("update trans_table set trans_commission = 2500000, trans_sec_fee = 100000, trans_fx = 2500000 "
                   "where trans_id = 101"));
  HGroupDAO store;
  HTranItem* raw = nullptr;
  ASSERT_TRUE(store.LoadTransItem("101", raw, false));
  std::unique_ptr<HTranItem> item(raw);
  EXPECT_EQ(item->m_Id, "101");
  EXPECT_EQ(item->m_strEquity, "ACME");
  EXPECT_EQ(item->m_Account, "Main");
  EXPECT_EQ(item->m_strAcctId, "1");
  EXPECT_EQ(item->m_ActionType, TransActionBuy);
  EXPECT_EQ(item->m_TransPos, TransPosOpen);
  EXPECT_EQ(item->m_Type, TransTypeLong);
  EXPECT_EQ(HDateTime(item->m_TradeDate).GetYear(), 2009);
  EXPECT_DOUBLE_EQ(item->m_Quantity, 10.0);
  // A newly loaded item is wholly available and has nothing used, so its commission, fee and basis
  // adjustment equal their full values.
  EXPECT_DOUBLE_EQ(item->m_QuantityAvail, 10.0);
  EXPECT_DOUBLE_EQ(item->m_QuantityUsed, 0.0);
  EXPECT_DOUBLE_EQ(item->m_UnitPrice, 100.0);
  EXPECT_DOUBLE_EQ(item->m_CEUnitPrice, 100.0);
  EXPECT_DOUBLE_EQ(item->m_Commission, 2.5);
  EXPECT_DOUBLE_EQ(item->m_FullCommission, 2.5);
  EXPECT_DOUBLE_EQ(item->m_SecFee, 0.1);
  EXPECT_DOUBLE_EQ(item->m_FullSecFee, 0.1);
  EXPECT_DOUBLE_EQ(item->m_BasisAdj, 5.0);
  EXPECT_DOUBLE_EQ(item->m_FullBasisAdj, 5.0);
  EXPECT_DOUBLE_EQ(item->m_dFX, 2.5);
  EXPECT_DOUBLE_EQ(item->m_dMulitplyFactor, 1.0);
  EXPECT_EQ(item->m_Held, HeldTypeNA);

  // raw still points to the first item, which the unique_ptr owns. A failed load sets it to null,
  // so the caller is not left with a pointer to an item that is deleted elsewhere.
  EXPECT_FALSE(store.LoadTransItem("999", raw, false));
  EXPECT_EQ(raw, nullptr);
  EXPECT_FALSE(store.LoadTransItem("101 or 1=1", raw, false));
  EXPECT_EQ(raw, nullptr);
}

TEST_F(GroupStore, LoadTransItemKeepsTheContractSize) {
  // An option of contract size 100 whose rate is missing or zero: the rate
  // reads as 1, so the price over the loaded multiplier keeps the size.
  struct Case {
    const char* fx;
    double expected;
  };
  for (const Case& c : {Case{"NULL", 1.0}, Case{"0", 1.0}, Case{"1500000", 1.5}}) {
    SCOPED_TRACE(c.fx);
    ASSERT_TRUE(Exec(std::string("update trans_table set trans_fx = ") + c.fx + " where trans_id = 110"));
    HGroupDAO store;
    HTranItem* raw = nullptr;
    ASSERT_TRUE(store.LoadTransItem("110", raw, true));
    std::unique_ptr<HTranItem> item(raw);
    EXPECT_DOUBLE_EQ(item->m_dFX, c.expected);
    EXPECT_DOUBLE_EQ(item->m_dMulitplyFactor, 100.0);
    // A stored 1500000 is a rate of 1.5 and gives 1.5 x 100 = 150. If a missing rate counted as 0,
    // the product would be 0 and no price could be divided by it.
    EXPECT_DOUBLE_EQ(item->m_dFX * item->m_dMulitplyFactor, 100.0 * c.expected);
  }
}

TEST_F(GroupStore, ClientGroupsComeWithBothTradesBuiltAsLoadTransItemBuildsThem) {
  ASSERT_TRUE(Exec("update trans_table set trans_commission = 2500000, trans_sec_fee = 100000, trans_fx = 2500000 "
                   "where trans_id = 101"));
  std::unique_ptr<HTaxGroupPair> pair(StoredPair());
  const std::int64_t id = Insert(pair.get());
  // An open-only pair has no closing trade and is not listed.
  std::unique_ptr<HTaxGroupPair> remainder(MakePair("ACME", "101", "", 2, GroupTypeOpenOnly));
  Insert(remainder.get());

  HGroupDAO store;
  DBQueryResult groups, withTrades;
  ASSERT_TRUE(store.GetClientGroups(groups));
  ASSERT_TRUE(store.GetClientGroupsWithTrades(withTrades));
  ASSERT_EQ(withTrades.size(), 1);
  const HRow& row = withTrades[0];
  // The group takes columns 0 to 11, the opening trade starts at 12 and the closing trade at 12 +
  // kTransItemColumns, ending exactly at the row's end. Starting one column later therefore runs
  // out of columns and gives null.
  ASSERT_EQ(row.size(), 12 + 2 * HGroupDAO::kTransItemColumns);
  EXPECT_EQ(HRow(row.begin(), row.begin() + 12), groups[0]);
  EXPECT_EQ(row[0], std::to_string(id));
  struct Trade {
    const char* id;
    std::size_t first;
  };
  for (const Trade& t : {Trade{"101", 12}, Trade{"104", 12 + HGroupDAO::kTransItemColumns}}) {
    SCOPED_TRACE(t.id);
    HTranItem* raw = nullptr;
    ASSERT_TRUE(store.LoadTransItem(t.id, raw, true));
    std::unique_ptr<HTranItem> loaded(raw);
    std::unique_ptr<HTranItem> built(HGroupDAO::TransItemFromRow(row, t.first, true));
    ASSERT_TRUE(built);
    EXPECT_EQ(built->m_Id, loaded->m_Id);
    EXPECT_EQ(built->m_strEquity, loaded->m_strEquity);
    EXPECT_EQ(built->m_Account, loaded->m_Account);
    EXPECT_EQ(built->m_strAcctId, loaded->m_strAcctId);
    EXPECT_EQ(built->m_ActionType, loaded->m_ActionType);
    EXPECT_EQ(built->m_TransPos, loaded->m_TransPos);
    EXPECT_EQ(built->m_Type, loaded->m_Type);
    EXPECT_EQ(built->m_TradeDate, loaded->m_TradeDate);
    EXPECT_EQ(built->m_JournalDate, loaded->m_JournalDate);
    EXPECT_DOUBLE_EQ(built->m_Quantity, loaded->m_Quantity);
    EXPECT_DOUBLE_EQ(built->m_UnitPrice, loaded->m_UnitPrice);
    EXPECT_DOUBLE_EQ(built->m_FullCommission, loaded->m_FullCommission);
    EXPECT_DOUBLE_EQ(built->m_FullSecFee, loaded->m_FullSecFee);
    EXPECT_DOUBLE_EQ(built->m_FullBasisAdj, loaded->m_FullBasisAdj);
    EXPECT_DOUBLE_EQ(built->m_Total, loaded->m_Total);
    EXPECT_DOUBLE_EQ(built->m_dFX, loaded->m_dFX);
    EXPECT_DOUBLE_EQ(built->m_dMulitplyFactor, loaded->m_dMulitplyFactor);
  }
  EXPECT_DOUBLE_EQ(std::unique_ptr<HTranItem>(HGroupDAO::TransItemFromRow(row, 12, false))->m_dFX, 2.5);
  // A row too short for the columns asked for builds nothing.
  EXPECT_EQ(HGroupDAO::TransItemFromRow(row, 12 + HGroupDAO::kTransItemColumns + 1, true), nullptr);
}

// ------------------------------------------------------------------ screen lists

class GroupLists : public GroupStore {
 protected:
  void SetUp() override {
    GroupStore::SetUp();
    // The precision is a global that the tests here change, so it is saved and put back in
    // TearDown; otherwise later tests would format their numbers differently.
    m_precision = g_nScreensPrecision;
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('LOTS', 'LOTS', 0)"));
    m_bought = Trade("LOTS", TransActionBuy, 100, 10.0, "2003-06-01 12:00:00", 10.0);
    m_sold = Trade("LOTS", TransActionSale, 50, 15.0, "2003-09-01 12:00:00");
    m_more = Trade("LOTS", TransActionBuy, 20, 5.0, "2003-07-01 12:00:00");
    ASSERT_FALSE(m_bought.empty());
    ASSERT_FALSE(m_sold.empty());
    ASSERT_FALSE(m_more.empty());
    m_filter.m_nSecurityFilter = 11;
    m_filter.m_strSymbol = "LOTS";
  }
  void TearDown() override {
    g_nScreensPrecision = m_precision;
    GroupStore::TearDown();
  }

  // Half of the purchase sold: the sale is fully grouped.
  void GroupHalf() {
    // The pair is built on the sale and then given its purchase, with 50 of the 100 bought marked
    // as used. The grouping exists in memory alone: nothing is written to grp_table.
    auto* pair = new HTaxGroupPair("LOTS", 50, MakeItem(m_sold, TransActionSale, 50, 15.0, 0, "LOTS"));
    HTranItem* open = MakeItem(m_bought, TransActionBuy, 100, 10.0, 0, "LOTS");
    open->m_QuantityUsed = 50;
    pair->SetOpen(open);
    auto* current = new HTaxGroup();
    current->Add(pair);
    CreateGroupManager()->SetGroupings(nullptr, current);
  }

  int m_precision = 2;
  std::string m_bought, m_sold, m_more;
  TransFilter m_filter;
};

TEST_F(GroupLists, TradeLotsShowTheUngroupedQuantity) {
  GroupHalf();
  g_nScreensPrecision = 0;
  HGroupDAO store;
  DBQueryResult out;
  double quantity = -1, commission = -1, fees = -1, amount = -1;
  ASSERT_EQ(store.CollectTradeLots(out, m_filter, quantity, commission, fees, amount), 0);
  ASSERT_EQ(out.size(), 2);  // the sale is fully grouped
  // Half of the purchase is left, so half of its commission is too: 10 x 50 / 100 = 5. The amount
  // is -(50 x 10 + 5) = -505. With a precision of 0 the price shows as 10, without decimals.
  EXPECT_EQ(out[0], (HRow{m_bought, "", "06/01/2003 12:00:00", "LOTS", "Buy", "Open", "50 (of 100)", "10", "5", "0",
                          "-505", "Main", m_bought}));
  EXPECT_EQ(out[1], (HRow{m_more, "", "07/01/2003 12:00:00", "LOTS", "Buy", "Open", "20", "5", "0", "0", "-100",
                          "Main", m_more}));
  // The totals add the two rows shown: 50 + 20 = 70 units, 5 + 0 commission and -505 - 100 = -605.
  EXPECT_DOUBLE_EQ(quantity, 70.0);
  EXPECT_DOUBLE_EQ(commission, 5.0);
  EXPECT_DOUBLE_EQ(fees, 0.0);
  EXPECT_DOUBLE_EQ(amount, -605.0);

  DBQueryResult again;
  ASSERT_EQ(store.GroupTotalsFor(again, m_filter, quantity, commission, fees, amount), 0);
  EXPECT_EQ(again.size(), 2);
  EXPECT_DOUBLE_EQ(quantity, 70.0);
}

TEST_F(GroupLists, TradeLotsNeedACurrentGrouping) {
  HGroupDAO store;
  DBQueryResult out;
  double quantity = 3, commission = 3, fees = 3, amount = 3;
  EXPECT_EQ(store.CollectTradeLots(out, m_filter, quantity, commission, fees, amount), -1);
  // A manager without a current grouping is refused just as no manager is. The result list stays
  // empty, and quantity keeps the 3 it came with.
  CreateGroupManager();
  EXPECT_EQ(store.CollectTradeLots(out, m_filter, quantity, commission, fees, amount), -1);
  EXPECT_EQ(out.size(), 0);
  EXPECT_DOUBLE_EQ(quantity, 3.0);
}

TEST_F(GroupLists, ManualLotsCandidates) {
  g_nScreensPrecision = 2;
  HGroupDAO store;
  const std::set<std::string> lots{"LOTS"};
  DBQueryResult closing;
  ASSERT_TRUE(store.GetCloseCandidates(closing, lots, m_filter));
  ASSERT_EQ(closing.size(), 1);
  ASSERT_EQ(closing[0].size(), 13u);
  EXPECT_EQ(closing[0][0], m_sold);
  EXPECT_EQ(closing[0][1], "09/01/2003 12:00:00");
  EXPECT_EQ(closing[0][3], "50");
  EXPECT_EQ(closing[0][4], "15.00");
  EXPECT_EQ(closing[0][5], "750.00");
  EXPECT_EQ(closing[0][9], "2");  // the action as a number

  // This start date drops the purchase of 1 June and leaves that of 1 July as the one opening
  // candidate.
  m_filter.m_strFromDate = "2003-06-15 00:00:00";
  DBQueryResult opening;
  ASSERT_TRUE(store.GetOpenCandidates(opening, lots, m_filter));
  ASSERT_EQ(opening.size(), 1);
  ASSERT_EQ(opening[0].size(), 19u);
  EXPECT_EQ(opening[0][0], m_more);
  EXPECT_EQ(opening[0][1], "07/01/2003");
  // The trade date comes twice: as text without a time in column 1 and as a packed time, here with
  // its hour of 12, in column 11.
  EXPECT_EQ(opening[0][11], std::to_string(MakePacked(2003, 7, 1, 12)));
  EXPECT_EQ(opening[0][3], "20");
  EXPECT_EQ(opening[0][17], "20");
  EXPECT_EQ(opening[0][18], "5.00");

  // All symbols of the accounts when none are named; names are texts.
  DBQueryResult all;
  ASSERT_TRUE(store.GetCloseCandidates(all, {}, m_filter));
  // The set decides the symbols, not the filter: m_filter still names LOTS, which has a single
  // sale, yet more than one row comes back.
  EXPECT_GT(all.size(), 1);
  DBQueryResult injected;
  ASSERT_TRUE(store.GetCloseCandidates(injected, {"LOTS') or ('1'='1"}, m_filter));
  EXPECT_EQ(injected.size(), 0);
  m_filter.m_strAccount = "1 or 1=1";
  // An account has to be a number, so this text makes the call fail, whereas an unknown symbol
  // name just matches nothing.
  EXPECT_FALSE(store.GetOpenCandidates(injected, lots, m_filter));
}

// The manual lots screen as the registry holds it.
class ManualLotsPage : public IPageMessageHandler, public HFixedGroupTypeSource {
 public:
  // The page needs no behaviour of its own: the type lookup comes from HFixedGroupTypeSource,
  // which is not overridden here.
  int processMessage(int, std::intptr_t) override { return 0; }
};

TEST_F(GroupStore, FixedGroupTypeComesFromTheManualLotsPage) {
  auto* fixed = new HTaxGroup();
  fixed->Add(MakePair("ACME", "101", "104", 10, GroupTypeQMManagedCA, 5));
  fixed->Add(MakePair("ACME", "103", "", 10, GroupTypeOpenOnly, 6));
  CreateGroupManager()->SetGroupings(fixed, new HTaxGroup());

  int type = -1;
  // The fixed grouping is already set, but without a registered page the lookup has nowhere to ask
  // and returns false.
  EXPECT_FALSE(HGroupDAO::GetFixedGroupType("101", type));  // no page registered
  ManualLotsPage page;
  ASSERT_TRUE(RegisterPage(kManualLotsPageId, &page));
  EXPECT_TRUE(HGroupDAO::GetFixedGroupType("104", type));
  EXPECT_EQ(type, GroupTypeQMManagedCA);
  type = -1;
  // An open remainder added to the fixed grouping holds no quantity.
  EXPECT_FALSE(HGroupDAO::GetFixedGroupType("103", type));
  EXPECT_FALSE(HGroupDAO::GetFixedGroupType("106", type));
  // A lookup that finds nothing leaves type as it was, so callers have to go by the result.
  EXPECT_EQ(type, -1);
  // The registry holds the address of a local object, so the page must be taken out before it goes
  // out of scope.
  UnregisterPage(kManualLotsPageId, &page);
}

}  // namespace
