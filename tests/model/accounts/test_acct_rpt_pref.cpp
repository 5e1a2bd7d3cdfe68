/*
 * Checks which report method an account uses for each security type. AcctRptPrefSet maps investor
 * type to security type to method, and AcctRptPrefTable keeps such sets in a cache by account id
 * alongside the stored rows. Most table tests change something through the singleton and then
 * compare both sides: StoredRows asks the database directly, while Find shows the cache. A set
 * passes to the cache when Save succeeds and stays with the caller when it fails, and after Load
 * the tests fetch their set again with Find.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "core/EnumTypes.h"
#include "core/HTag.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/HSession.h"
#include "tests/support/TestDatabase.h"

using qmtest::Exec;
using qmtest::ScalarOf;

namespace {

// The method of one entry, or -1 when the set has none.
int MethodOf(const AcctRptPrefSet& set, int investor, int sec) {
  // Method 0 is a real value (ReportMethodScheduleD), so a missing entry at either level is
  // reported as -1 and cannot be mistaken for it.
  auto inv = set.GetPrefs().find(investor);
  if (inv == set.GetPrefs().end()) return -1;
  auto it = inv->second.find(sec);
  return it == inv->second.end() ? -1 : it->second;
}

// The account's stored rows as "investor:sec:method" texts.
std::set<std::string> StoredRows(int acctId) {
  Database* db = Database::Instance();
  int id = -1;
  std::set<std::string> out;
  // A failed query returns a marker text instead of an empty set; otherwise a test that expects no
  // rows would pass on a broken statement.
  if (!db->Query(id,
                 "select invest_type, sec_type, acct_report_mthd from acct_rpt_pref_table where acct_id = " +
                     std::to_string(acctId),
                 false, false, false))
    return {"<failed>"};
  DBQueryResult rows;
  db->GetQueryResult(id, rows);
  db->DeleteQuery(id);
  // A row for investor type 0, security type 8 and method 2 becomes "0:8:2". Collecting the texts
  // in a set makes comparisons independent of row order.
  for (const auto& row : rows) out.insert(row[0] + ":" + row[1] + ":" + row[2]);
  return out;
}

// The eleven rows of a fresh account, all for investor type 0: security types 0 to 7 use method 0
// and types 8 to 10 use method 2.
std::set<std::string> NewAccountRows() {
  std::set<std::string> rows;
  for (int sec = 0; sec <= 7; ++sec) rows.insert("0:" + std::to_string(sec) + ":0");
  for (int sec = 8; sec <= 10; ++sec) rows.insert("0:" + std::to_string(sec) + ":2");
  return rows;
}

class AcctRptPrefTest : public qmtest::DatabaseTest {
 protected:
  void TearDown() override {
    // A test that stopped inside a transaction must not leave it open.
    Database::Instance()->EndTransaction(2);
    HSession::Destroy();
  }
  // Inserts the bare account row with plain SQL, so the account has no preference rows. An ASSERT
  // in a static helper like this one leaves only the helper; the calling test carries on after the
  // failure.
  static void AddAccount(int acctId, int clientId) {
    ASSERT_TRUE(Exec("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, "
                     "brok_id, client_id, acct_start_cash) values (" +
                     std::to_string(acctId) + ", 'a" + std::to_string(acctId) + "', 0, 0, 1, 1010, " +
                     std::to_string(clientId) + ", 0)"));
  }
  // Adds an account with its default choices, as account creation does.
  static void CreateAccount(int acctId, int clientId) {
    Database* db = Database::Instance();
    ASSERT_TRUE(db->BeginTransaction());
    // The account row must come first, since preference rows refer to it through a foreign key.
    // EndTransaction(1) then keeps both together.
    AddAccount(acctId, clientId);
    ASSERT_TRUE(AcctRptPrefTable::Instance()->AddAccountDefaults(std::to_string(acctId)));
    ASSERT_TRUE(db->EndTransaction(1));
  }
};

TEST(AcctRptPrefSetTest, BuiltInDefaults) {
  AcctRptPrefSet set;
  ASSERT_TRUE(set.SetDefaults());
  // Three ranges are expected: types 0 to 7 depend on the investor type, types 8 to 10 use the
  // contracts method for everyone, and types after SecurityTypeForCurContract have no entry, which
  // MethodOf shows as -1.
  for (int sec = SecurityTypeStock; sec <= SecurityTypeUndefined; ++sec) {
    int investor = -1, others = -1;
    if (sec <= SecurityTypeBond) {
      investor = ReportMethodScheduleD;
      others = ReportMethodMtoM;
    } else if (sec <= SecurityTypeForCurContract) {
      investor = others = ReportMethodContracts;
    }
    EXPECT_EQ(MethodOf(set, InvestorTypesInvestor, sec), investor) << sec;
    EXPECT_EQ(MethodOf(set, InvestorTypesTrader, sec), others) << sec;
    EXPECT_EQ(MethodOf(set, InvestorTypesDealer, sec), others) << sec;
  }
  std::set<int> types;
  ASSERT_TRUE(set.GetSecurityTypes(InvestorTypesDealer, ReportMethodMtoM, types));
  EXPECT_EQ(types, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(AcctRptPrefSetTest, SetKeepsExistingEntriesAndInvestorMapsReplaceWhole) {
  AcctRptPrefSet set;
  std::set<int> types = {99};
  // An investor type without any entries gives false and leaves the caller's set alone.
  EXPECT_FALSE(set.GetSecurityTypes(InvestorTypesInvestor, ReportMethodScheduleD, types));
  EXPECT_EQ(types, std::set<int>{99});

  set.Set(InvestorTypesTrader, SecurityTypeStock, ReportMethodMtoM);
  set.Set(InvestorTypesTrader, SecurityTypeStock, ReportMethodScheduleD);
  // The first Set wins; the second call for the same pair is ignored instead of overwriting. Code
  // that wants to change an entry has to replace the investor's whole map.
  EXPECT_EQ(MethodOf(set, InvestorTypesTrader, SecurityTypeStock), ReportMethodMtoM);

  set.SetDefaults();
  set.SetInvestorPrefs(InvestorTypesTrader, {{SecurityTypeBond, ReportMethodScheduleD}});
  // The trader map held eleven entries after SetDefaults and now holds only the bond entry, while
  // the investor map keeps its eleven.
  EXPECT_EQ(set.GetPrefs().at(InvestorTypesTrader).size(), 1u);
  EXPECT_EQ(set.GetPrefs().at(InvestorTypesInvestor).size(), 11u);
  // The caller's set is added to, not emptied.
  ASSERT_TRUE(set.GetSecurityTypes(InvestorTypesTrader, ReportMethodScheduleD, types));
  EXPECT_EQ(types, (std::set<int>{7, 99}));
  // True means that the investor type has entries, not that one of them matches: no trader entry
  // uses the contracts method here.
  EXPECT_TRUE(set.GetSecurityTypes(InvestorTypesTrader, ReportMethodContracts, types));

  // SetDefaults replaces everything.
  set.SetInvestorPrefs(5, {{1, 1}});
  set.SetDefaults();
  EXPECT_EQ(set.GetPrefs().size(), 3u);
}

TEST_F(AcctRptPrefTest, TheTableStartsWithTheDefaultSetOnly) {
  AcctRptPrefTable* table = AcctRptPrefTable::Instance();
  AcctRptPrefSet* set = nullptr;
  ASSERT_TRUE(table->GetDefaultSet(set));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(MethodOf(*set, InvestorTypesDealer, SecurityTypeStockFuture), ReportMethodContracts);
  AcctRptPrefSet* found = nullptr;
  // The default set lives in the same cache under the id "-1", so Find and GetDefaultSet hand out
  // the same pointer.
  EXPECT_TRUE(table->Find("-1", found));
  EXPECT_EQ(found, set);
  EXPECT_FALSE(table->Find("1", found));
  // A failed Find also clears the caller's pointer, so an earlier result cannot be used by
  // mistake.
  EXPECT_EQ(found, nullptr);
}

TEST_F(AcctRptPrefTest, ANewAccountGetsTheInvestorDefaultsThatSaveReloadAndDelete) {
  ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  AcctRptPrefTable* table = AcctRptPrefTable::Instance();
  CreateAccount(11, 1);
  EXPECT_EQ(StoredRows(11), NewAccountRows());

  AcctRptPrefSet* set = nullptr;
  ASSERT_TRUE(table->Find("11", set));
  std::set<int> types;
  // A new account gets entries for the investor type only, although the default set also covers
  // traders and dealers.
  EXPECT_FALSE(set->GetSecurityTypes(InvestorTypesTrader, ReportMethodMtoM, types));
  ASSERT_TRUE(set->GetSecurityTypes(InvestorTypesInvestor, ReportMethodContracts, types));
  EXPECT_EQ(types, (std::set<int>{8, 9, 10}));

  // Changed in place and saved.
  set->SetInvestorPrefs(InvestorTypesTrader, {{SecurityTypeStock, ReportMethodMtoM}, {SecurityTypeBond, 0}});
  set->SetInvestorPrefs(InvestorTypesInvestor, {});
  ASSERT_TRUE(table->Save("11", set));
  // Save replaces all rows of the account: the eleven defaults are gone, and the emptied investor
  // map leaves no row behind.
  EXPECT_EQ(StoredRows(11), (std::set<std::string>{"1:0:1", "1:7:0"}));

  // Reloading rebuilds the sets from the rows. The investor type that was saved empty has no rows,
  // so only the trader map comes back.
  ASSERT_TRUE(table->Load());
  ASSERT_TRUE(table->Find("11", set));
  EXPECT_EQ(set->GetPrefs().size(), 1u);
  EXPECT_EQ(MethodOf(*set, InvestorTypesTrader, SecurityTypeStock), ReportMethodMtoM);

  // A new set for an account takes the place of the cached one.
  auto replacement = std::make_unique<AcctRptPrefSet>();
  replacement->Set(InvestorTypesDealer, SecurityTypeETF, ReportMethodScheduleD);
  AcctRptPrefSet* raw = replacement.get();
  // With release() the test gives up ownership before the call; the cache keeps this very object,
  // as the pointer comparison below shows.
  ASSERT_TRUE(table->Save("11", replacement.release()));
  ASSERT_TRUE(table->Find("11", set));
  EXPECT_EQ(set, raw);
  EXPECT_EQ(StoredRows(11), (std::set<std::string>{"2:5:0"}));

  // An empty set removes every row and stays cached, empty.
  auto empty = std::make_unique<AcctRptPrefSet>();
  ASSERT_TRUE(table->Save("11", empty.release()));
  EXPECT_TRUE(StoredRows(11).empty());
  ASSERT_TRUE(table->Find("11", set));
  EXPECT_TRUE(set->GetPrefs().empty());

  // Saving the cached empty set onto itself must work too. Account 11 then still has no rows, so
  // the final count of 0 depends only on the deletion of account 12.
  ASSERT_TRUE(table->Save("11", set));
  CreateAccount(12, 1);
  ASSERT_TRUE(table->DeleteAccount("12"));
  EXPECT_TRUE(StoredRows(12).empty());
  EXPECT_FALSE(table->Find("12", set));
  EXPECT_EQ(ScalarOf("select count(*) from acct_rpt_pref_table"), "0");
}

TEST_F(AcctRptPrefTest, LoadTakesTheCurrentClientsAccountsOnly) {
  ASSERT_TRUE(Exec("insert into client_table (client_id, client_name, client_first, user_id) "
                   "values (2, 'second', 'second', 1)"));
  CreateAccount(11, 1);
  CreateAccount(21, 2);
  AddAccount(13, 1);  // no rows

  AcctRptPrefTable* table = AcctRptPrefTable::Instance();
  ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  AcctRptPrefSet* set = nullptr;
  EXPECT_TRUE(table->Find("11", set));
  // Account 21 has stored rows but belongs to client 2, while account 13 belongs to the current
  // client but has no rows. Neither gets a set.
  EXPECT_FALSE(table->Find("21", set));
  EXPECT_FALSE(table->Find("13", set));
  EXPECT_EQ(set, nullptr);
  EXPECT_TRUE(table->GetDefaultSet(set));

  DBQueryResult rows;
  ASSERT_TRUE(table->GetClientRows(rows, "2"));
  // The rows are read for the client named in the call, not for the current one: account 21
  // contributes its eleven defaults.
  EXPECT_EQ(rows.size(), 11);
  EXPECT_FALSE(table->GetClientRows(rows, "2 or 1=1"));

  // A failing statement leaves the cache as it was.
  ASSERT_TRUE(Exec("rename table acct_rpt_pref_table to acct_rpt_pref_moved"));
  // The result is kept in a variable and checked only after the table has its name back, because a
  // failed ASSERT here would leave the table renamed.
  bool loaded = table->Load();
  ASSERT_TRUE(Exec("rename table acct_rpt_pref_moved to acct_rpt_pref_table"));
  EXPECT_FALSE(loaded);
  EXPECT_TRUE(table->Find("11", set));
  EXPECT_TRUE(table->Find("-1", set));
}

TEST_F(AcctRptPrefTest, IdsThatAreNotNumbersAreRefused) {
  CreateAccount(11, 1);
  AcctRptPrefTable* table = AcctRptPrefTable::Instance();
  // This set lives on the stack, so a refused Save must not take ownership of it.
  AcctRptPrefSet set;
  set.SetDefaults();
  for (const std::string id : {"", "11 or 1=1", "abc", "11; delete from accts_table"}) {
    EXPECT_FALSE(table->AddAccountDefaults(id)) << id;
    EXPECT_FALSE(table->InsertRows(id, &set)) << id;
    EXPECT_FALSE(table->Save(id, &set)) << id;
    EXPECT_FALSE(table->DeleteAccount(id)) << id;
  }
  EXPECT_FALSE(table->InsertRows("11", nullptr));
  EXPECT_FALSE(table->Save("11", nullptr));
  EXPECT_EQ(StoredRows(11), NewAccountRows());

  // A set that the cache owns under one account cannot be saved for another.
  AcctRptPrefSet* cached = nullptr;
  ASSERT_TRUE(table->Find("11", cached));
  AddAccount(12, 1);
  // If this were accepted, the cache would hold one set under two account ids, and a change for
  // one account would alter the other.
  EXPECT_FALSE(table->Save("12", cached));
  EXPECT_TRUE(StoredRows(12).empty());
}

TEST_F(AcctRptPrefTest, AFailedSaveLeavesRowsAndCache) {
  // Rows of an account that no longer exists: they can be erased, but new rows
  // for it are refused by the account key.
  ASSERT_TRUE(Exec("set foreign_key_checks = 0"));
  bool inserted = Exec("insert into acct_rpt_pref_table values (99, 0, 0, 0), (99, 0, 1, 0)");
  // The key check is switched back on before the insert result is looked at, so a failed insert
  // cannot leave it off for the connection.
  ASSERT_TRUE(Exec("set foreign_key_checks = 1"));
  ASSERT_TRUE(inserted);
  AcctRptPrefTable* table = AcctRptPrefTable::Instance();
  ASSERT_TRUE(table->Load());  // no client is current: every account's rows
  AcctRptPrefSet* cached = nullptr;
  ASSERT_TRUE(table->Find("99", cached));

  auto replacement = std::make_unique<AcctRptPrefSet>();
  replacement->Set(InvestorTypesTrader, SecurityTypeStock, ReportMethodMtoM);
  // get() rather than release() keeps the unique_ptr as owner, which matches a Save that fails and
  // does not take the set.
  EXPECT_FALSE(table->Save("99", replacement.get()));  // the set stays the caller's
  // The old rows can be erased and only the insert is refused, so finding both again shows that
  // the erase was undone as well.
  EXPECT_EQ(StoredRows(99), (std::set<std::string>{"0:0:0", "0:1:0"}));
  AcctRptPrefSet* after = nullptr;
  ASSERT_TRUE(table->Find("99", after));
  EXPECT_EQ(after, cached);
  EXPECT_EQ(after->GetPrefs().at(InvestorTypesInvestor).size(), 2u);
}

TEST_F(AcctRptPrefTest, ImportTranslatesAccountIds) {
  CreateAccount(11, 1);  // an account the accounts import created: it has its defaults
  AddAccount(12, 1);     // a matched account without rows
  AcctRptPrefTable* table = AcctRptPrefTable::Instance();

  HTag root("table");
  auto add = [&](const char* acct, const char* invest, const char* sec, const char* method) {
    HTag* e = new HTag("element");
    e->SetAttribute("acct_id", acct);
    e->SetAttribute("invest_type", invest);
    e->SetAttribute("sec_type", sec);
    e->SetAttribute("acct_report_mthd", method);
    root.AddChild(e);
  };
  add("5", "1", "0", "1");  // -> account 11, rewrites its stock row
  add("6", "2", "9", "0");  // -> account 12, inserted
  add("7", "0", "0", "0");  // not in the map: skipped
  add("8", "0", "0", "0");  // mapped to 0: skipped
  ImportIdMap ids;
  EXPECT_TRUE(table->ImportFromTag(&root, ids));  // no accounts imported: nothing to do
  // Ids from the imported file stand on the left and ids in this database on the right. Account 7
  // is left out and account 8 leads to 0, which covers both ways of having no target.
  ids["accts_table"] = {{5, 11}, {6, 12}, {8, 0}};

  Database* db = Database::Instance();
  ASSERT_TRUE(db->BeginTransaction());
  ASSERT_TRUE(table->ImportFromTag(&root, ids));
  ASSERT_TRUE(db->EndTransaction(1));
  std::set<std::string> expected = NewAccountRows();
  // The imported row meets the existing one by account and security type, not by investor type:
  // "0:0:0" turns into "1:0:1" instead of a second stock row being added.
  expected.erase("0:0:0");
  expected.insert("1:0:1");
  EXPECT_EQ(StoredRows(11), expected);
  EXPECT_EQ(StoredRows(12), (std::set<std::string>{"2:9:0"}));

  // A security type from the file that is not a number is refused, and the
  // import's transaction is rolled back.
  HTag hostile("table");
  HTag* e = new HTag("element");
  e->SetAttribute("acct_id", "5");
  e->SetAttribute("invest_type", "0");
  e->SetAttribute("sec_type", "0 or 1=1");
  e->SetAttribute("acct_report_mthd", "2");
  hostile.AddChild(e);
  ASSERT_TRUE(db->BeginTransaction());
  // The delete marks the transaction: if the rows of account 12 are back after the failed import,
  // everything since BeginTransaction was undone, not just the import's own work.
  ASSERT_TRUE(Exec("delete from acct_rpt_pref_table where acct_id = 12"));
  EXPECT_FALSE(table->ImportFromTag(&hostile, ids));
  EXPECT_EQ(StoredRows(11), expected);
  EXPECT_EQ(StoredRows(12), (std::set<std::string>{"2:9:0"}));  // rolled back
}

}  // namespace

// The one lookup of the reports: an account's own choices by its lowest
// investor type; without a set, or with an empty one, the investor defaults a
// new account gets; nothing for an id that is no account.
TEST_F(AcctRptPrefTest, ReportedTypesFallBackToTheNewAccountDefaults) {
  ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  for (int id : {21, 22, 23}) AddAccount(id, 1);
  AcctRptPrefTable* table = AcctRptPrefTable::Instance();
  // The three accounts cover the three situations: 21 gets its own choices, 22 a cached but empty
  // set, and 23 no set at all.
  ASSERT_TRUE(table->Save("22", new AcctRptPrefSet));
  auto* own = new AcctRptPrefSet;
  // The trader entry is set first but must lose, since the investor type has the lower number.
  // That is why asking account 21 for Schedule D gives no types, although its trader entry for
  // stock uses that method.
  own->Set(InvestorTypesTrader, SecurityTypeStock, ReportMethodScheduleD);
  own->Set(InvestorTypesInvestor, SecurityTypeStock, ReportMethodMtoM);
  own->Set(InvestorTypesInvestor, SecurityTypeCall, ReportMethodMtoM);
  ASSERT_TRUE(table->Save("21", own));
  struct Case {
    const char* acctId;
    int method;
    bool found;
    std::set<int> types;
  };
  // The flag tells whether the id is an account, not whether types were found: account 23 with
  // mark-to-market gives true and an empty set. The id "-1" gives false even though the default
  // set is cached under it.
  const Case cases[] = {
      {"21", ReportMethodMtoM, true, {SecurityTypeStock, SecurityTypeCall}},
      {"21", ReportMethodScheduleD, true, {}},
      {"22", ReportMethodScheduleD, true, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"22", ReportMethodContracts, true, {8, 9, 10}},
      {"23", ReportMethodScheduleD, true, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"23", ReportMethodMtoM, true, {}},
      {"-1", ReportMethodScheduleD, false, {}},
      {"abc", ReportMethodScheduleD, false, {}},
  };
  for (const Case& c : cases) {
    std::set<int> types;
    EXPECT_EQ(table->GetReportedTypes(c.acctId, c.method, types), c.found) << c.acctId << " " << c.method;
    EXPECT_EQ(types, c.types) << c.acctId << " " << c.method;
  }
}
