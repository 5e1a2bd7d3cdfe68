/*
 * Checks the list of accounts that the selection manager keeps, the three pending checks it holds
 * for an account (short-sale, invalid, baseline), and the current selection it stores or derives
 * from report criteria. The tests start from the fixture's two clients, change rows by SQL or
 * through the manager, and compare what the small helpers read back. The list is a copy made on
 * first use, so an edit made directly in accts_table shows up there after Reload, RefreshAccount
 * or AddAccount. The ids -1, -2 and -3 act as selectors for groups of accounts, and the kinds of
 * check do not read them alike.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/HDateTime.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSecurityTypeRules.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSession.h"
#include "screens/HReportCriteria.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

using qmtest::Exec;

namespace {

// The current client ("default", id 1) has three accounts whose name order
// differs from their id order: 1 "Zulu" (taxable), 2 "Beta" (non-taxable),
// 3 "Mike" (taxable). A second client has account 9 "Aardvark".
class SelectionManagerTest : public qmtest::DatabaseTest {
 protected:
  // The client has to be selected before a test touches the manager, because the first use loads
  // the accounts of the session's current client. A failed ASSERT here makes gtest skip the test
  // body, though TearDown still runs.
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    RegisterEnumerations();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    ASSERT_TRUE(qmtest::InsertAccount(1, "Zulu"));
    ASSERT_TRUE(qmtest::InsertAccount(2, "Beta"));
    ASSERT_TRUE(qmtest::InsertAccount(3, "Mike"));
    // The other accounts keep the tax flag 1 that InsertAccount gives them, so account 2 is the
    // one that tells the selectors -2 (taxable) and -3 (non-taxable) apart.
    ASSERT_TRUE(Exec("update accts_table set acct_tax = 0 where acct_id = 2"));
    ASSERT_TRUE(Exec("insert into client_table (client_id, client_name, client_first, user_id) "
                     "values (2, 'second', 'second', 1)"));
    // Account 9 belongs to client 2 and sorts first by name. A lookup that lost its client filter
    // would show it in the list or choose it as the first account.
    ASSERT_TRUE(qmtest::InsertAccount(9, "Aardvark", 1010, 2));
  }
  void TearDown() override {
    Database::Instance()->EndTransaction(2);
    HSelectionManager::Destroy();
    // The hooks capture this fixture by pointer. Left registered, they could be called by a later
    // test after the fixture is gone. They go after Destroy, so the manager can still run them
    // while the fixture is alive.
    HSelectionManager::UnregisterAccountCache("finder");
    HSelectionManager::UnregisterAccountCache("baseline");
    // The criteria are set through static calls and not on the instance, so they are reset on
    // their own to keep one test's account or dates out of the next test's selection.
    HSelectionManager::ResetReportCriteria();
    HSecurityTypeRules::Destroy();
    HSession::Destroy();
  }

  // Asks for the instance on each call instead of keeping a pointer, since a test may call Destroy
  // in between. The next call then builds and loads a new manager.
  static HSelectionManager* Manager() { return HSelectionManager::Instance(); }

  // What the registered test tools record. Kept in the fixture, not in a test
  // body: TearDown destroys the manager, which calls the tools' hooks again.
  std::vector<std::string> m_toolCalls;
  // Read right after a test's own Destroy. The Destroy in TearDown can run the hooks once more and
  // raise it further.
  int m_toolsDestroyed = 0;

  // The acct_id cells of the account list, in list order.
  static std::vector<std::string> ListedIds() {
    std::vector<std::string> ids;
    // The cells of a list row are text: id, name, tax flag and archived flag, in that order. {"2",
    // "Beta", "0", "0"} is account 2, non-taxable and not archived.
    for (const HRow& row : Manager()->GetAccountList()) ids.push_back(row.at(0));
    return ids;
  }
  // The whole row of an account in the list, or an empty row.
  static HRow ListedRow(const std::string& acctId) {
    for (const HRow& row : Manager()->GetAccountList())
      if (row.at(0) == acctId) return row;
    // An unlisted account then fails a comparison with a full row and does not pass by accident.
    return {};
  }
  // Clears every check of every listed account.
  static void ClearAll() {
    // -1 reaches all listed accounts for all three kinds. With -2 or -3 the short-sale check would
    // stay set for part of them. That check takes a number where the others take a bool, because
    // it can also hold 2.
    Manager()->SetInvalidCheckPending(-1, false);
    Manager()->SetBaselineCheckPending(-1, false);
    Manager()->SetShortSaleCheckPending(-1, 0);
  }
  // "short/invalid/baseline" of one account.
  static std::string ChecksOf(int acctId) {
    HSelectionManager* m = Manager();
    // For example "2/1/0" is a stored short-sale value of 2, an invalid check that is pending and
    // a baseline check that is done.
    return std::to_string(m->IsShortSaleCheckPending(acctId)) + "/" + (m->IsInvalidCheckPending(acctId) ? "1" : "0") +
           "/" + (m->IsBaselineCheckPending(acctId) ? "1" : "0");
  }
  // The manager gives these ids as text but the baseline ones as int, hence the different element
  // types of the two helpers.
  static std::vector<std::string> InvalidPending() {
    std::vector<std::string> ids;
    Manager()->GetInvalidCheckPendingAccounts(ids);
    return ids;
  }
  static std::vector<int> BaselinePending() {
    std::vector<int> ids;
    Manager()->GetBaselinePendingAccountIds(ids);
    return ids;
  }
};

// The order is 1, 2, 3 and not the name order 2, 3, 1 (Beta, Mike, Zulu), and account 9 of the
// other client is missing. Nothing is loaded explicitly here: the first Manager() call does it.
TEST_F(SelectionManagerTest, FirstUseListsTheCurrentClientsAccountsWithEveryCheckPending) {
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(ListedRow("2"), (HRow{"2", "Beta", "0", "0"}));
  EXPECT_EQ(ListedRow("1"), (HRow{"1", "Zulu", "1", "0"}));
  for (int id : {1, 2, 3}) EXPECT_EQ(ChecksOf(id), "1/1/1") << id;
  EXPECT_EQ(InvalidPending(), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(BaselinePending(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(HSelectionManager::Get(), Manager());
}

// Each setter goes to a different account and a different kind of check, so a mix-up of ids or
// kinds would show in one of the three strings.
TEST_F(SelectionManagerTest, OneAccountsChecksAreStoredAndReadBack) {
  HSelectionManager* m = Manager();
  m->SetInvalidCheckPending(2, false);
  m->SetBaselineCheckPending(3, false);
  m->SetShortSaleCheckPending(1, 2);

  EXPECT_EQ(ChecksOf(1), "2/1/1");  // a stored 2 comes back as 2
  EXPECT_EQ(ChecksOf(2), "1/0/1");
  EXPECT_EQ(ChecksOf(3), "1/1/0");
  EXPECT_EQ(InvalidPending(), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(BaselinePending(), (std::vector<int>{1, 2}));

  // An account nobody has asked about yet owes every check; setting one check
  // of such an account leaves the other two pending.
  EXPECT_EQ(ChecksOf(77), "1/1/1");
  // Uses 78 and not 77, which the line before has already asked about, so the setter itself has to
  // start the record with the other checks pending.
  m->SetInvalidCheckPending(78, false);
  EXPECT_EQ(ChecksOf(78), "1/0/1");
}

// Asked by id, the manager returns the stored number. Asked by selector, it looks for accounts
// holding exactly 1. With 2 stored everywhere, -1 gives 0. Once account 3 holds 1, -1 and -2 give
// 1, while -3 covers just account 2 and stays at 0.
TEST_F(SelectionManagerTest, ShortSaleSelectorCountsOnlyAStoredOne) {
  HSelectionManager* m = Manager();
  m->SetShortSaleCheckPending(-1, 2);
  EXPECT_EQ(m->IsShortSaleCheckPending(-1), 0u);
  EXPECT_EQ(m->IsShortSaleCheckPending(1), 2u);
  m->SetShortSaleCheckPending(3, 1);
  EXPECT_EQ(m->IsShortSaleCheckPending(-1), 1u);
  EXPECT_EQ(m->IsShortSaleCheckPending(-2), 1u);  // 3 is taxable
  EXPECT_EQ(m->IsShortSaleCheckPending(-3), 0u);  // 2 holds 2
}

// In the expected triples 0 is an account the selector cleared and 1 an account it left alone. For
// -2 accounts 1 and 3 are cleared and account 2 stays pending, which gives {0, 1, 0}.
TEST_F(SelectionManagerTest, ShortSaleSelectorsPickAccountsByTaxText) {
  struct Case {
    int selector;
    std::vector<std::uint32_t> expected;  // accounts 1, 2, 3 after clearing
  };
  const Case cases[] = {
      {-1, {0, 0, 0}},
      {-2, {0, 1, 0}},  // taxable ones
      {-3, {1, 0, 1}},  // the non-taxable one
      {-4, {1, 1, 1}},  // not a selector: an account id of its own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    HSelectionManager* m = Manager();
    // Sets the checks of all three accounts back to pending, so a case does not inherit what the
    // one before it cleared.
    m->Reload();
    m->SetShortSaleCheckPending(c.selector, 0);
    EXPECT_EQ((std::vector<std::uint32_t>{m->IsShortSaleCheckPending(1), m->IsShortSaleCheckPending(2),
                                          m->IsShortSaleCheckPending(3)}),
              c.expected);
  }
  // The last case stored 0 under the id -4 itself. Without that record the answer would be 1, as
  // for any account not asked about yet.
  EXPECT_EQ(Manager()->IsShortSaleCheckPending(-4), 0u);
}

// These two kinds ignore the tax flag that the short-sale check goes by. When asked, they also
// take -7 as a selector for all accounts, whereas the short-sale check treats -4 as a plain id.
TEST_F(SelectionManagerTest, InvalidAndBaselineSelectorsMeanEveryAccount) {
  HSelectionManager* m = Manager();
  // -3 is not told apart from -1: taxable accounts are cleared too.
  m->SetInvalidCheckPending(-3, false);
  m->SetBaselineCheckPending(-2, false);
  EXPECT_TRUE(InvalidPending().empty());
  EXPECT_TRUE(BaselinePending().empty());
  for (int selector : {-1, -2, -3, -7}) {
    EXPECT_FALSE(m->IsInvalidCheckPending(selector)) << selector;
    EXPECT_FALSE(m->IsBaselineCheckPending(selector)) << selector;
  }
  // One pending account makes every selector pending, whatever its tax flag.
  m->SetInvalidCheckPending(2, true);
  m->SetBaselineCheckPending(1, true);
  for (int selector : {-1, -2, -3}) {
    EXPECT_TRUE(m->IsInvalidCheckPending(selector)) << selector;
    EXPECT_TRUE(m->IsBaselineCheckPending(selector)) << selector;
  }
}

// One call sets all three checks and hands the given id to each kind, which reads it by its own
// rules. A plain id stays with its account: after marking 3, account 1 still reads "0/0/0".
TEST_F(SelectionManagerTest, MarkAccountChangedSetsEachCheckByItsOwnSelectorRules) {
  ClearAll();
  Manager()->MarkAccountChanged(3);
  EXPECT_EQ(ChecksOf(3), "1/1/1");
  EXPECT_EQ(ChecksOf(1), "0/0/0");

  ClearAll();
  Manager()->MarkAccountChanged(-3);
  // Invalid and baseline: every account; short-sale: the non-taxable one only.
  EXPECT_EQ(ChecksOf(1), "0/1/1");
  EXPECT_EQ(ChecksOf(2), "1/1/1");
  EXPECT_EQ(ChecksOf(3), "0/1/1");
}

TEST_F(SelectionManagerTest, AddAccountListsANewAccountWithEveryCheckPending) {
  ClearAll();
  ASSERT_TRUE(qmtest::InsertAccount(4, "Delta"));
  // The inserted row is not listed yet, because the list is not read from the table again until
  // AddAccount asks for it.
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{"1", "2", "3"}));

  Manager()->AddAccount("4");
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(ListedRow("4"), (HRow{"4", "Delta", "1", "0"}));
  EXPECT_EQ(ChecksOf(4), "1/1/1");
  EXPECT_EQ(InvalidPending(), (std::vector<std::string>{"4"}));
  // After ClearAll the new account is the one holding a stored 1. It is taxable, so -2 finds it
  // and -3, which covers the cleared account 2, does not.
  EXPECT_EQ(Manager()->IsShortSaleCheckPending(-2), 1u);
  EXPECT_EQ(Manager()->IsShortSaleCheckPending(-3), 0u);
}

// The reload has already listed account 4 when AddAccount is called. The rename in between shows
// that AddAccount reads the row again and replaces the listed one: the name becomes "Echo" and the
// id appears once.
TEST_F(SelectionManagerTest, AddAccountAfterAReloadDoesNotListTheAccountTwice) {
  ASSERT_TRUE(qmtest::InsertAccount(4, "Delta"));
  Manager()->Reload();
  ASSERT_TRUE(Exec("update accts_table set acct_name = 'Echo' where acct_id = 4"));
  Manager()->AddAccount("4");
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(ListedRow("4"), (HRow{"4", "Echo", "1", "0"}));
  EXPECT_EQ(InvalidPending(), (std::vector<std::string>{"1", "2", "3", "4"}));
}

// The ids are empty text, a number no account has, letters, and numbers followed by more text.
// None of them may alter the list, the checks or the table.
TEST_F(SelectionManagerTest, AccountsThatCannotBeReadChangeNothing) {
  // This cleared check is a marker. If one of the calls below ended in a full reload, account 1
  // would be pending again and the "1/0/1" at the end would fail. The id that begins with -1 is
  // the one closest to a reload.
  Manager()->SetInvalidCheckPending(1, false);
  for (const char* id : {"", "555", "abc", "1 or 1=1", "-1; drop table accts_table"}) {
    SCOPED_TRACE(id);
    Manager()->AddAccount(id);
    Manager()->RefreshAccount(id);
    EXPECT_EQ(ListedIds(), (std::vector<std::string>{"1", "2", "3"}));
  }
  EXPECT_EQ(ChecksOf(1), "1/0/1");
  // Accounts 1, 2 and 3 plus account 9 of the other client make four rows, so the table still
  // exists and has lost nothing.
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from accts_table"), "4");
}

TEST_F(SelectionManagerTest, RefreshAccountRereadsOneRowAndKeepsTheChecks) {
  ClearAll();
  ASSERT_TRUE(Exec("update accts_table set acct_name = 'Bravo', acct_tax = 1, acct_archived = 1 where acct_id = 2"));
  Manager()->RefreshAccount("2");
  EXPECT_EQ(ListedRow("2"), (HRow{"2", "Bravo", "1", "1"}));
  EXPECT_EQ(ChecksOf(2), "0/0/0");
  // Account 2 was non-taxable until the refresh. The selector now counts it as taxable, so it goes
  // by the row just read again.
  EXPECT_TRUE(Manager()->IsAccountInSelector("-2", "2"));

  // An account that is not listed (another client's) stays out.
  Manager()->RefreshAccount("9");
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(SelectionManagerTest, RefreshWithASelectorReloadsEverything) {
  for (const char* selector : {"-1", "-2", "-3"}) {
    SCOPED_TRACE(selector);
    ClearAll();
    ASSERT_TRUE(Exec("update accts_table set acct_name = concat(acct_name, 'x') where acct_id = 3"));
    // The listed name is still the old one, since the SQL update does not reach the list. The
    // expected names therefore grow from round to round: "Mikex", "Mikexx", "Mikexxx".
    const std::string expectedName = ListedRow("3").at(1) + "x";
    Manager()->RefreshAccount(selector);
    EXPECT_EQ(ListedRow("3").at(1), expectedName);
    // Refreshing a single account keeps its checks, but a selector leads to a reload, which makes
    // the cleared checks pending again.
    for (int id : {1, 2, 3}) EXPECT_EQ(ChecksOf(id), "1/1/1") << id;
  }
}

TEST_F(SelectionManagerTest, ReloadFollowsDataChangesAndKeepsTheSelection) {
  auto selection = std::make_unique<HSelectionRecord>();
  selection->m_AcctId = 3;
  // The manager takes over the record through the unique_ptr, and the reload below replaces the
  // accounts without dropping it.
  Manager()->SetCurrentSelection(std::move(selection));
  ClearAll();

  ASSERT_TRUE(Exec("delete from accts_table where acct_id = 1"));
  ASSERT_TRUE(qmtest::InsertAccount(5, "Foxtrot"));
  ASSERT_TRUE(Exec("update accts_table set acct_tax = 1 where acct_id = 2"));
  Manager()->Reload();

  std::vector<std::string> ids = ListedIds();
  // Compared as a set, so the test does not depend on where the new account is placed in the list.
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()), (std::set<std::string>{"2", "3", "5"}));
  EXPECT_EQ(ListedRow("2").at(2), "1");
  // The three are accounts 2, 3 and 5. The record of the deleted account 1 is gone, and the checks
  // that ClearAll cleared are pending again.
  EXPECT_EQ(BaselinePending().size(), 3u);
  EXPECT_FALSE(Manager()->IsAccountInSelector("-3", "2"));
  EXPECT_EQ(Manager()->IsShortSaleCheckPending(-3), 0u);  // no non-taxable account left
  EXPECT_TRUE(Manager()->HasCurrentSelection());
  EXPECT_EQ(Manager()->GetCurrentSelection().m_AcctId, 3);
}

TEST_F(SelectionManagerTest, RemoveAccountDropsRowChecksAndToolFindings) {
  // A tool is registered as a pair of hooks. The first receives the id of a removed account, the
  // second runs when the manager is destroyed, and either may be null.
  HSelectionManager::RegisterAccountCache(
      "finder", {[this](int id) { m_toolCalls.push_back("finder " + std::to_string(id)); }, nullptr});
  HSelectionManager::RegisterAccountCache(
      "baseline", {[this](int id) { m_toolCalls.push_back("baseline " + std::to_string(id)); }, nullptr});

  ClearAll();
  Manager()->RemoveAccount("2");
  // The tools are told in the order of their registration, not by name, which would put "baseline"
  // first.
  EXPECT_EQ(m_toolCalls, (std::vector<std::string>{"finder 2", "baseline 2"}));
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{"1", "3"}));
  EXPECT_FALSE(Manager()->IsInvalidCheckPending(-1));
  EXPECT_EQ(Manager()->IsShortSaleCheckPending(-3), 0u);
  // Its record went with it: a later question starts afresh.
  EXPECT_EQ(ChecksOf(2), "1/1/1");

  // An account that is not listed: the tools are still told, nothing else
  // changes.
  m_toolCalls.clear();
  // Gives the unlisted account a record that differs from the default. If RemoveAccount dropped
  // it, the last check of this test would find the account pending.
  Manager()->SetInvalidCheckPending(9, false);
  Manager()->RemoveAccount("9");
  EXPECT_EQ(m_toolCalls, (std::vector<std::string>{"finder 9", "baseline 9"}));
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{"1", "3"}));
  EXPECT_FALSE(Manager()->IsInvalidCheckPending(9));
}

// A second registration under the same name takes over the first one's place. "finder" is still
// called before "baseline", and the old hook is not called at all.
TEST_F(SelectionManagerTest, RegisteringATwiceNamedToolReplacesItInPlace) {
  HSelectionManager::RegisterAccountCache("finder", {[this](int) { m_toolCalls.push_back("old finder"); }, nullptr});
  HSelectionManager::RegisterAccountCache("baseline", {[this](int) { m_toolCalls.push_back("baseline"); }, nullptr});
  HSelectionManager::RegisterAccountCache("finder", {[this](int) { m_toolCalls.push_back("finder"); }, nullptr});
  Manager()->RemoveAccount("3");
  EXPECT_EQ(m_toolCalls, (std::vector<std::string>{"finder", "baseline"}));
}

TEST_F(SelectionManagerTest, DestroyDeletesTheToolsAndALaterInstanceLoadsAgain) {
  HSelectionManager::RegisterAccountCache("finder", {nullptr, [this] { ++m_toolsDestroyed; }});
  HSelectionManager::RegisterAccountCache("baseline", {nullptr, [this] { ++m_toolsDestroyed; }});
  // The cleared checks and the stored selection are traces of the old instance. The new one must
  // show neither.
  Manager()->SetInvalidCheckPending(-1, false);
  Manager()->SetCurrentSelection(std::make_unique<HSelectionRecord>());

  HSelectionManager::Destroy();
  EXPECT_EQ(m_toolsDestroyed, 2);
  // Get returns the instance without making one, so null proves that Destroy removed it. The
  // Manager() call that follows builds a new one.
  EXPECT_EQ(HSelectionManager::Get(), nullptr);

  EXPECT_TRUE(Manager()->IsInvalidCheckPending(-1));
  EXPECT_FALSE(Manager()->HasCurrentSelection());
}

// Renaming the table makes the reload fail, and the name is restored straight away. The manager
// does not try again by itself: the list stays empty until the Reload at the end.
TEST_F(SelectionManagerTest, UnreadableAccountListAnswersNotPending) {
  ASSERT_TRUE(Exec("rename table accts_table to accts_table_away"));
  Manager()->Reload();
  ASSERT_TRUE(Exec("rename table accts_table_away to accts_table"));

  HSelectionManager* m = Manager();
  EXPECT_EQ(m->GetAccountList().size(), 0);
  // With no account listed there is nothing for the selector to mark, so the answers below stay
  // false or 0 instead of turning pending.
  m->MarkAccountChanged(-1);
  for (int selector : {-1, -2, -3}) {
    EXPECT_FALSE(m->IsInvalidCheckPending(selector));
    EXPECT_FALSE(m->IsBaselineCheckPending(selector));
    EXPECT_EQ(m->IsShortSaleCheckPending(selector), 0u);
  }
  EXPECT_TRUE(InvalidPending().empty());
  EXPECT_FALSE(m->IsAccountInSelector("-2", "1"));

  m->Reload();
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{"1", "2", "3"}));
}

// -1 accepts an account that is not listed and even "x". -2 and -3 need a listed account with the
// matching tax flag, so account 9 fits neither. Other values are compared with the id itself,
// which is how "-4" matches "-4".
TEST_F(SelectionManagerTest, AccountInSelector) {
  struct Case {
    const char* selector;
    const char* acctId;
    bool expected;
  };
  const Case cases[] = {
      {"-1", "9", true},  {"-1", "x", true},  {"-2", "1", true}, {"-2", "2", false},
      {"-3", "2", true},  {"-3", "1", false}, {"-2", "9", false},  // another client's account
      {"-3", "9", false}, {"3", "3", true},   {"3", "1", false}, {"-4", "-4", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Manager()->IsAccountInSelector(c.selector, c.acctId), c.expected) << c.selector << " " << c.acctId;
}

// A stored selection comes back with its exact times. 10:11:12 stays as it is, whereas a selection
// made from criteria is widened to whole days.
TEST_F(SelectionManagerTest, CurrentSelectionIsACopyOfTheOneSet) {
  auto selection = std::make_unique<HSelectionRecord>();
  selection->m_From = COleDateTime(2008, 2, 3, 10, 11, 12);
  selection->m_To = COleDateTime(2008, 5, 6, 1, 2, 3);
  selection->m_AcctId = 2;
  Manager()->SetCurrentSelection(std::move(selection));

  HSelectionRecord copy = Manager()->GetCurrentSelection();
  EXPECT_EQ(copy.m_From, COleDateTime(2008, 2, 3, 10, 11, 12));
  EXPECT_EQ(copy.m_To, COleDateTime(2008, 5, 6, 1, 2, 3));
  EXPECT_EQ(copy.m_AcctId, 2);
  copy.m_AcctId = 7;
  EXPECT_EQ(Manager()->GetCurrentSelection().m_AcctId, 2);

  // No selection: the criteria apply again.
  Manager()->SetCurrentSelection(nullptr);
  HReportCriteria criteria;
  criteria.m_AccountId = "3";
  HSelectionManager::SetReportCriteria(criteria);
  EXPECT_EQ(Manager()->GetCurrentSelection().m_AcctId, 3);
}

// With range type 0 the dates of the criteria are used and their times dropped: 15:16:17 on the
// first day becomes 00:00:00, and 08:00:00 on the last day becomes 23:59:59.
TEST_F(SelectionManagerTest, SelectionFromCalendarCriteriaCoversWholeDays) {
  HReportCriteria criteria;
  criteria.m_RangeType = 0;
  criteria.m_From = COleDateTime(2007, 3, 4, 15, 16, 17);
  criteria.m_To = COleDateTime(2007, 9, 10, 8, 0, 0);
  criteria.m_AccountId = "2";
  HSelectionManager::SetReportCriteria(criteria);

  HSelectionRecord selection = Manager()->GetCurrentSelection();
  EXPECT_EQ(selection.m_From, COleDateTime(2007, 3, 4, 0, 0, 0));
  EXPECT_EQ(selection.m_To, COleDateTime(2007, 9, 10, 23, 59, 59));
  EXPECT_EQ(selection.m_AcctId, 2);
  EXPECT_FALSE(Manager()->HasCurrentSelection());  // the made one is not stored
}

// With range type 1 the range is built from a year and a period. PeriodType1to3 runs from January
// 1 at 00:00:00 to March 31 at 23:59:59 of that year.
TEST_F(SelectionManagerTest, SelectionFromTaxPeriodCriteria) {
  HReportCriteria criteria;
  criteria.m_RangeType = 1;
  criteria.m_Year = FirstYear() + 1;  // the second year of the list, by its value
  criteria.m_PeriodIndex = PeriodType1to3;
  HSelectionManager::SetReportCriteria(criteria);
  HSelectionRecord selection = Manager()->GetCurrentSelection();
  EXPECT_EQ(selection.m_From, COleDateTime(FirstYear() + 1, 1, 1, 0, 0, 0));
  EXPECT_EQ(selection.m_To, COleDateTime(FirstYear() + 1, 3, 31, 23, 59, 59));

  // No year, and a year the lists lack (before their first, an old list
  // position, a future year): from the first year of the list up to today.
  const HDateTime today(RangeEndDate(2));
  for (int year : {0, FirstYear() - 1, 2, today.GetYear() + 1}) {
    criteria.m_Year = year;
    criteria.m_PeriodIndex = PeriodTypeAll;
    HSelectionManager::SetReportCriteria(criteria);
    selection = Manager()->GetCurrentSelection();
    EXPECT_EQ(selection.m_From, COleDateTime(FirstYear(), 1, 1, 0, 0, 0)) << year;
    EXPECT_EQ(selection.m_To, COleDateTime(today.GetYear(), today.GetMonth(), today.GetDay(), 23, 59, 59)) << year;
  }
}

// A selection names one account, so a selector has to be turned into one. The tax flag plays no
// part in that: -2 also ends at account 2, which is non-taxable.
TEST_F(SelectionManagerTest, SelectorCriteriaChooseTheClientsFirstAccountByName) {
  for (const char* account : {"-1", "-2", "-3"}) {
    HReportCriteria criteria;
    criteria.m_AccountId = account;
    HSelectionManager::SetReportCriteria(criteria);
    // "Beta" (2) is first by name; "Aardvark" belongs to another client.
    EXPECT_EQ(Manager()->GetCurrentSelection().m_AcctId, 2) << account;
  }

  // Without accounts the selector stays.
  ASSERT_TRUE(Exec("delete from accts_table where client_id = 1"));
  // The criteria still hold -3 from the last round. No Reload comes before this call, so the first
  // account is looked up in the database and not in the list kept in memory.
  EXPECT_EQ(Manager()->GetCurrentSelection().m_AcctId, -3);
}

TEST_F(SelectionManagerTest, GrossProceedsGroupsGiveTheirSecurityTypes) {
  // Account 1 has the option and bond groups switched on and the stock group switched off, while
  // the cash group belongs to account 2. Options expand to four security types and bonds to one,
  // which makes five types besides the index type put in beforehand.
  ASSERT_TRUE(Exec("insert into acct_1099_table (acct_id, sec_type_grp, is_grs_prcd) values "
                   "(1, " + std::to_string(SecurityTypeGroupOptions) + ", 1), "
                   "(1, " + std::to_string(SecurityTypeGroupBond) + ", 1), "
                   "(1, " + std::to_string(SecurityTypeGroupStock) + ", 0), "
                   "(2, " + std::to_string(SecurityTypeGroupCash) + ", 1)"));
  std::set<int> types{SecurityTypeIndex};  // kept: the set is only added to
  GetGrossProceedsSecurityTypes(1, types);
  EXPECT_EQ(types, (std::set<int>{SecurityTypeCall, SecurityTypePut, SecurityTypeCallIndexOption,
                                  SecurityTypePutIndexOption, SecurityTypeBond, SecurityTypeIndex}));

  std::set<int> none;
  // Account 3 has no rows in acct_1099_table, so nothing is added and no default group steps in.
  GetGrossProceedsSecurityTypes(3, none);
  EXPECT_TRUE(none.empty());
}

}  // namespace
