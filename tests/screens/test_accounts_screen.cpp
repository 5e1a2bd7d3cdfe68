// The Accounts screen's model: the information panel of the selected account,
// the deletion of an account with everything it holds, and the renaming of an
// account in the groupings, over the embedded database with the real group
// manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "platform/MessageBox.h"
#include "platform/OleDateTime.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "screens/HPageData.h"
#include "screens/accounts/HAccountsScreen.h"
#include "screens/framework/ControlIds.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/FakeControls.h"
#include "screens/HViewDataModel.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/RecordingPrintDevice.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

using qmtest::Exec;

// Cuts text at sep and keeps empty parts between two separators, but not an empty last one: "a,,b"
// gives "a", "", "b", while "a," gives just "a". Empty text gives no parts, so a loop over the
// result runs zero times.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == sep) {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}
using qmtest::ScalarOf;

// The panel's controls in one list, so that Open can register them and
// NoSelectedAccountClearsOnlyTheCount can compare them without a second list to keep in step. A
// control that a test reads through Text has to be listed here.
const int kPanel[] = {ctl::kAcctBroker,         ctl::kAcctLastSync,       ctl::kAcctSyncRange,
                      ctl::kAcctLastReconciliation, ctl::kAcctTransactionCount, ctl::kAcctCashAvailable,
                      ctl::kAcctMarginBalance,  ctl::kAcctShortBalance,   ctl::kAcctCashAtRisk,
                      ctl::kAcctPercentAtRisk,  ctl::kAcctCashInUse,      ctl::kAcctMarginInUse};

// Seeds two accounts in the database, then drives the page through host messages and reads the
// results from fake controls, the group manager, the selection manager and the tables. A test
// stores its trades and groups first, calls Open, and then selects an account before it checks the
// panel or sends the delete message.
class AccountsScreen : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    // Tests compare the exact number of recorded messages, so the log has to start empty.
    qmtest::Messages().Clear();
    // Pinned to a day after the trades of these tests, so that nothing read from this clock
    // depends on the day of the run.
    m_clock = std::make_unique<qmtest::PinnedClock>(2010, 12, 16, 12, 0, 0);
    ASSERT_TRUE(Exec("insert into broker_table (brok_id, brok_name) values (901, 'Choose A Broker'), "
                     "(902, 'Sample Brokerage')"));
    // Account 1 has broker 902, shown by its name, and account 2 has 901, the "Choose A Broker"
    // row, which the panel is expected to show as "None".
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main", 902));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Second", 901));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                     "('AAA', 'AAA', 0, 'alpha'), ('BBB', 'BBB', 0, 'beta')"));
  }

  // The page goes first, while its host, its controls and the base fixture's environment still
  // exist. The trigger is dropped here and not in the test that creates it, because a failed
  // ASSERT leaves that test early and the trigger would then refuse later account deletions.
  void TearDown() override {
    m_page.reset();
    Exec("drop trigger if exists qm_test_refuse");
    qmtest::ScreenEngineTest::TearDown();
    // Open sets this global to 2; putting it back keeps the two-decimal setting from reaching
    // other tests in the process.
    g_nScreensPrecision = -1;
    g_nDefaultPrecision = 6;
  }

  // Returns the id of the stored trade as text, ready to be spliced into SQL as trans_id or into
  // the lists that RowsOfAccount takes.
  static std::string Add(const std::string& symbol, int action, double qty, double price, const std::string& when,
                         int account) {
    TransRecord rec = qmtest::TradeRecord(symbol, action, qty, price, when, account);
    return qmtest::StoreTrade(rec);
  }

  // A stored manual group over the two trades, locked or not.
  static void StoreGroup(const std::string& open, const std::string& close, double qty, bool locked) {
    // Quantities are stored as whole millionths: 100 becomes 100000000. The same figure goes into
    // grp_qty and grp_open_qty.
    const std::string q = std::to_string(static_cast<long long>(qty * 1000000));
    ASSERT_TRUE(Exec("insert into grp_table (grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, trans_id_open, "
                     "trans_id_close, grp_open_qty, grp_locked) values (" +
                     q + ", 0, 0, 0, " + std::to_string(GroupTypeManual) + ", " + open + ", " + close + ", " + q +
                     ", " + (locked ? "1" : "0") + ")"));
  }

  // Starts the engine and the page on its host, active, with the list filled.
  void Open() {
    // The tests that need a stored group insert it before this point, and FixedPairs finds it in
    // memory once the engine has started.
    ASSERT_TRUE(StartEngine());
    g_nScreensPrecision = 2;
    m_host.AddDataControl(ctl::kAccountChooser, &m_list);
    for (int id : kPanel) {
      // The text starts as "unset" and not empty, so a control the page never wrote to can be told
      // from one it cleared.
      m_texts[id] = new qmtest::FakeTextControl;  // the host owns it
      m_texts[id]->text = "unset";
      m_host.AddTextControl(id, m_texts[id]);
    }
    // The controls are registered before the page is attached, so they are already there when it
    // becomes active and fills the list.
    m_page = std::make_unique<HAccountsScreen>();
    ASSERT_EQ(qmtest::AttachActive(m_host, *m_page), 0);
  }

  // Clears first so that just one row is selected, then sends the selection message itself, since
  // that is what makes the page refresh the panel. The key is the account id in the first column
  // of the row.
  void Select(const std::string& acctId) {
    m_list.ClearSelection();
    qmtest::SelectKey(m_list, acctId);
    ASSERT_EQ(m_host.SendPageMessage(PageMsgSelChange, 0), 0);
  }

  // Valid only after Open and for ids in kPanel: operator[] would add a null pointer for another
  // id, and it would be dereferenced.
  std::string Text(int id) { return m_texts[id]->text; }

  // Counts the fixed pairs held in memory, as opposed to the grp_table rows that RowsOfAccount
  // counts. A missing manager or collection counts as 0, and entries with a null pair are skipped,
  // so a test that expects 0 later first asserts 1.
  static size_t FixedPairs() {
    HGroupManager* manager = GetGroupManager();
    size_t n = 0;
    if (manager && manager->GetFixedGroups())
      for (auto& entry : *manager->GetFixedGroups()) n += entry.second ? 1 : 0;
    return n;
  }

  // Looks at the selection manager's own account list, which has to follow a deletion separately
  // from the page's list control. The id is in the first column.
  static bool SelectionListsAccount(const std::string& acctId) {
    for (const HRow& row : HSelectionManager::Instance()->GetAccountList())
      if (!row.empty() && row[0] == acctId) return true;
    return false;
  }

  // Every row of every table that names the account by acct_id, and the
  // groups over its trades.
  static std::map<std::string, std::string> RowsOfAccount(const std::string& acctId,
                                                          const std::vector<std::string>& trades) {
    // Keyed by table name, plus "groups" for the pairs. Two snapshots compare equal only if the
    // tables and their counts agree, which is how the refused deletions are checked.
    std::map<std::string, std::string> counts;
    // The tables are looked up in the schema and not listed by hand, so a new table with an
    // acct_id column is checked without a change here. accts_table has that column too, so the
    // account's own row is counted.
    const std::string tables = ScalarOf(
        "select group_concat(table_name) from information_schema.columns where column_name = 'acct_id' "
        "and table_schema = database()");
    for (const std::string& table : Split(tables, ','))
      counts[table] = ScalarOf("select count(*) from " + table + " where acct_id = " + acctId);
    // Builds "5,6" from the ids 5 and 6. At least one trade is required, as an empty list would
    // make "in ()", which is not valid SQL.
    std::string list;
    for (const std::string& id : trades) list += (list.empty() ? "" : ",") + id;
    counts["groups"] =
        ScalarOf("select count(*) from grp_table where trans_id_open in (" + list + ") or trans_id_close in (" +
                 list + ")");
    return counts;
  }

  std::unique_ptr<qmtest::PinnedClock> m_clock;
  // Declared before m_page, so that even without the reset in TearDown the page would be destroyed
  // before its host and the list.
  qmtest::ScriptedPageHost m_host;
  qmtest::FakeListControl m_list;
  // Borrowed pointers: the host owns the text controls, while m_list belongs to the fixture and is
  // lent to the host by address.
  std::map<int, qmtest::FakeTextControl*> m_texts;
  std::unique_ptr<HAccountsScreen> m_page;
};

TEST_F(AccountsScreen, TheListHoldsTheAccountsByName) {
  Open();
  ASSERT_EQ(m_list.GetCount(), 2);
  std::vector<std::string> keys;
  for (int i = 0; i < 2; ++i) {
    HRow row;
    m_list.GetRow(i, row);
    // Joins id and name, so one comparison checks both columns and the order of the rows.
    keys.push_back(row[0] + ":" + row[1]);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"1:Main", "2:Second"}));
  EXPECT_STREQ(m_page->GetName().c_str(), "Accounts Screen");
  EXPECT_EQ(m_page->GetId(), 0);
}

TEST_F(AccountsScreen, ThePanelShowsTheBrokerAndTheSyncRange) {
  // The fields are pieces of SQL: a date carries its own quotes and NULL stands bare.
  struct Case {
    std::string account;
    std::string method, start, end;
    std::string broker, range;
  };
  // Method 0 shows "Automatic" whatever the dates. Method 1 shows a range only when both ends are
  // set, so a start without an end still reads "No sync range selected".
  const Case cases[] = {
      {"2", "0", "NULL", "NULL", "None", "Automatic"},
      {"1", "0", "NULL", "NULL", "Sample Brokerage", "Automatic"},
      {"1", "1", "NULL", "NULL", "Sample Brokerage", "No sync range selected"},
      {"1", "1", "'2010-01-02 00:00:00'", "NULL", "Sample Brokerage", "No sync range selected"},
      {"1", "1", "'2010-01-02 00:00:00'", "'2010-03-04 00:00:00'", "Sample Brokerage", "1/2/2010 - 3/4/2010"},
  };
  Open();
  for (const Case& c : cases) {
    // The row changes behind the page's back, and account 1 is selected several times running, so
    // the panel has to read the database again on each selection.
    ASSERT_TRUE(Exec("update accts_table set acct_sync_mthd = " + c.method + ", acct_sync_dtstrt = " + c.start +
                     ", acct_sync_dtend = " + c.end + " where acct_id = " + c.account));
    Select(c.account);
    EXPECT_EQ(Text(ctl::kAcctBroker), c.broker) << c.account << " " << c.start;
    EXPECT_EQ(Text(ctl::kAcctSyncRange), c.range) << c.account << " " << c.start << " " << c.end;
  }
}

TEST_F(AccountsScreen, RiskCashAndMarginOfASeededAccount) {
  const std::string a = Add("AAA", TransActionBuy, 100, 10, "2010-03-01 10:00:00", 1);
  const std::string b = Add("BBB", TransActionBuy, 50, 20, "2010-03-02 10:00:00", 1);
  // A trade of the other account, which must not raise the expected count of 2.
  Add("AAA", TransActionBuy, 10, 10, "2010-03-03 10:00:00", 2);
  // Entry 12 stop 10 (long, 2 a unit) and entry 30 stop 27 (long, 3): 5 at
  // risk, once per position. Margin 40% on the first (1,000), none on the
  // second (1,000): cash 400, margin 600 + 1,000.
  ASSERT_TRUE(Exec("insert into position_table (pos_date, sym_name, acct_id, pos_type, pos_ocm, pos_entry_price, "
                   "pos_entry_loss, pos_size, trans_id, pos_margin) values "
                   "('2010-03-01', 'AAA', 1, 1, 1, 12000000, 10000000, 100, " + a + ", 40), "
                   "('2010-03-02', 'BBB', 1, 1, 1, 30000000, 27000000, 50, " + b + ", NULL)"));
  // Money is stored in millionths: 200000000 is 200.00 and 1234567800 is 1,234.5678, shown as
  // 1,234.57.
  ASSERT_TRUE(Exec("update accts_table set acct_start_cash = 200000000, acct_cash_avail = 1234567800, "
                   "acct_margin_balance = -5000000, acct_short_balance = 0, acct_last_rec = NULL "
                   "where acct_id = 1"));
  Open();
  Select("1");
  EXPECT_EQ(Text(ctl::kAcctTransactionCount), "2");
  EXPECT_EQ(Text(ctl::kAcctCashAtRisk), "5.00");
  EXPECT_EQ(Text(ctl::kAcctPercentAtRisk), "2.5%");  // 5 of 200
  // The base is the trade's 100 at 10, or 1,000, and not the position's entry price: 12 would give
  // 1,200 and 480.00 here. A NULL margin puts the whole amount under margin.
  EXPECT_EQ(Text(ctl::kAcctCashInUse), "400.00");
  EXPECT_EQ(Text(ctl::kAcctMarginInUse), "1,600.00");
  EXPECT_EQ(Text(ctl::kAcctCashAvailable), "1,234.57");
  EXPECT_EQ(Text(ctl::kAcctMarginBalance), "-5.00");
  EXPECT_EQ(Text(ctl::kAcctShortBalance), "0.00");
  EXPECT_EQ(Text(ctl::kAcctLastReconciliation), "Never");
}

// The percentage divides by the starting cash, so zero has to give "N/A". The account has no
// trades or positions, and its sums and count read as zeros, not blanks.
TEST_F(AccountsScreen, ZeroStartingCashShowsNoPercentage) {
  Open();
  Select("2");
  EXPECT_EQ(Text(ctl::kAcctPercentAtRisk), "N/A");
  EXPECT_EQ(Text(ctl::kAcctCashAtRisk), "0.00");
  EXPECT_EQ(Text(ctl::kAcctCashInUse), "0.00");
  EXPECT_EQ(Text(ctl::kAcctTransactionCount), "0");
}

// Covers two ways of having no account: no selected row, and a selected row whose id 9 is not in
// the database. The other controls keep the texts of account 1.
TEST_F(AccountsScreen, NoSelectedAccountClearsOnlyTheCount) {
  Add("AAA", TransActionBuy, 100, 10, "2010-03-01 10:00:00", 1);
  Open();
  Select("1");
  std::map<int, std::string> before;
  for (int id : kPanel) before[id] = Text(id);
  ASSERT_EQ(before[ctl::kAcctTransactionCount], "1");
  for (const std::string& key : {std::string(""), std::string("9")}) {
    if (key.empty()) {
      m_list.ClearSelection();
      ASSERT_EQ(m_host.SendPageMessage(PageMsgSelChange, 0), 0);
    } else {
      m_list.AddRow({key, "Gone", "1"});
      Select(key);
    }
    // The count must be blank and not "0", which is what an existing account without trades shows.
    for (int id : kPanel)
      EXPECT_EQ(Text(id), id == ctl::kAcctTransactionCount ? std::string() : before[id]) << key << " " << id;
  }
}

// A locked group stops the deletion with a plain notice. No answer is scripted, since an OK box
// asks nothing, and the page reports 1 for an account that was not deleted.
TEST_F(AccountsScreen, AnAccountWithALockedGroupIsNeverDeleted) {
  const std::string buy = Add("AAA", TransActionBuy, 100, 10, "2010-03-01 10:00:00", 1);
  const std::string sell = Add("AAA", TransActionSale, 100, 12, "2010-04-01 10:00:00", 1);
  StoreGroup(buy, sell, 100, true);
  Open();
  Select("1");
  const auto before = RowsOfAccount("1", {buy, sell});
  EXPECT_EQ(m_host.SendPageMessage(PageMsgDelete, 0), 1);
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_NE(qmtest::Messages().Messages()[0].text.find("locked in groups"), std::string::npos);
  // The mask leaves the button bits alone, so an icon flag would not affect the comparison.
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags & platform::kMbButtonsMask, platform::kMbOk);
  EXPECT_EQ(RowsOfAccount("1", {buy, sell}), before);
}

TEST_F(AccountsScreen, AnAccountWithoutGroupsGoesWithoutAQuestion) {
  // A single buy with no sale makes no pair, so there is nothing to confirm even though the
  // account holds a trade.
  const std::string buy = Add("AAA", TransActionBuy, 100, 10, "2010-03-01 10:00:00", 2);
  Open();
  Select("2");
  int refreshes = 0;
  // Hooked after Open, so refreshes made while starting up are not counted. The check asks for at
  // least one, leaving the exact number free.
  SetRefreshHooks(nullptr, [&] { ++refreshes; });
  EXPECT_EQ(m_host.SendPageMessage(PageMsgDelete, 0), 0);
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
  EXPECT_EQ(ScalarOf("select count(*) from accts_table where acct_id = 2"), "0");
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where trans_id = " + buy), "0");
  EXPECT_FALSE(SelectionListsAccount("2"));
  EXPECT_GE(refreshes, 1);
}

TEST_F(AccountsScreen, AnAccountWithGroupsAsksAndNoDeletesNothing) {
  const std::string buy = Add("AAA", TransActionBuy, 100, 10, "2010-03-01 10:00:00", 1);
  const std::string sell = Add("AAA", TransActionSale, 100, 12, "2010-04-01 10:00:00", 1);
  // The other account's trade has to survive the deletion, which shows that the deletes are
  // limited to the chosen account.
  Add("BBB", TransActionBuy, 10, 5, "2010-04-01 10:00:00", 2);
  StoreGroup(buy, sell, 100, false);
  ASSERT_TRUE(Exec("insert into position_table (pos_date, sym_name, acct_id, pos_type, pos_ocm, trans_id) values "
                   "('2010-03-01', 'AAA', 1, 1, 1, " + buy + ")"));
  Open();
  Select("1");
  const auto before = RowsOfAccount("1", {buy, sell});
  // Shows that the snapshot really holds a group; otherwise the later comparison with "0" would
  // prove nothing.
  ASSERT_EQ(before.at("groups"), "1");
  const size_t fixed = FixedPairs();
  ASSERT_EQ(fixed, 1u);

  qmtest::Messages().Answer(platform::kIdNo);
  EXPECT_EQ(m_host.SendPageMessage(PageMsgDelete, 0), 1);
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_NE(qmtest::Messages().Messages()[0].text.find("Are you sure you want to delete this account?"),
            std::string::npos);
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags & platform::kMbButtonsMask, platform::kMbYesNo);
  EXPECT_EQ(RowsOfAccount("1", {buy, sell}), before);
  EXPECT_EQ(FixedPairs(), fixed);
  EXPECT_TRUE(SelectionListsAccount("1"));

  // Account 1 is not selected again: the selection has to outlive the "No", so the second request
  // acts on the same account.
  qmtest::Messages().Answer(platform::kIdYes);
  EXPECT_EQ(m_host.SendPageMessage(PageMsgDelete, 0), 0);
  // Goes through every entry of the snapshot, including the account's own row and the groups over
  // its trades.
  for (const auto& [table, count] : RowsOfAccount("1", {buy, sell})) EXPECT_EQ(count, "0") << table;
  EXPECT_EQ(FixedPairs(), 0u);
  EXPECT_FALSE(SelectionListsAccount("1"));
  EXPECT_TRUE(SelectionListsAccount("2"));
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where acct_id = 2"), "1");
  // The list follows the deletion.
  EXPECT_EQ(m_list.GetCount(), 1);
}

TEST_F(AccountsScreen, ARefusedDeletionChangesNothing) {
  const std::string buy = Add("AAA", TransActionBuy, 100, 10, "2010-03-01 10:00:00", 1);
  const std::string sell = Add("AAA", TransActionSale, 100, 12, "2010-04-01 10:00:00", 1);
  StoreGroup(buy, sell, 100, false);
  Open();
  Select("1");
  const auto before = RowsOfAccount("1", {buy, sell});
  ASSERT_EQ(FixedPairs(), 1u);
  ASSERT_TRUE(SelectionListsAccount("1"));
  // Makes the database refuse to delete the account's own row. Whatever was removed before that
  // step must be back afterwards for the counts to match the snapshot.
  ASSERT_TRUE(Exec("create trigger qm_test_refuse before delete on accts_table for each row begin "
                   "signal sqlstate '45000' set message_text = 'refused'; end"));
  int refreshes = 0;
  SetRefreshHooks(nullptr, [&] { ++refreshes; });
  qmtest::Messages().Answer(platform::kIdYes);
  EXPECT_EQ(m_host.SendPageMessage(PageMsgDelete, 0), 1);
  // The first message is the question, answered with Yes, and the second reports the failure.
  ASSERT_EQ(qmtest::Messages().Messages().size(), 2u);
  EXPECT_EQ(qmtest::Messages().Messages()[1].text, "Unable to delete Account.");
  EXPECT_EQ(RowsOfAccount("1", {buy, sell}), before);
  EXPECT_EQ(FixedPairs(), 1u);
  EXPECT_TRUE(SelectionListsAccount("1"));
  // A failed deletion must not announce a change, nor leave symbols marked dirty in the group
  // manager.
  EXPECT_EQ(refreshes, 0);
  EXPECT_TRUE(GetGroupManager()->GetDirtySymbols().empty());
}

// No group is stored here: the pairs come from the engine's own matching of a buy and a sale per
// symbol. Each symbol is traded in one account, so the symbol tells whose pair it is.
TEST_F(AccountsScreen, RenamingGivesTheNameAndTheFlagToThatAccountsPairsOnly) {
  Add("AAA", TransActionBuy, 100, 10, "2010-03-01 10:00:00", 1);
  Add("AAA", TransActionSale, 100, 12, "2010-04-01 10:00:00", 1);
  Add("BBB", TransActionBuy, 10, 5, "2010-03-01 10:00:00", 2);
  Add("BBB", TransActionSale, 10, 6, "2010-04-01 10:00:00", 2);
  Open();
  HTaxGroup* current = GetGroupManager()->GetGroups();
  ASSERT_NE(current, nullptr);
  RenameAccountInGroups("Main", "Renamed", true);
  int seen = 0;
  for (auto& entry : *current) {
    HTaxGroupPair* pair = entry.second;
    ASSERT_TRUE(pair->m_Open && pair->m_Close);
    ++seen;
    if (entry.first == "AAA") {
      EXPECT_EQ(pair->m_Open->m_Account, "Renamed");
      EXPECT_EQ(pair->m_Close->m_Account, "Renamed");
      EXPECT_TRUE(pair->IsMarkToMarket());
    } else {
      EXPECT_EQ(pair->m_Open->m_Account, "Second");
      EXPECT_FALSE(pair->IsMarkToMarket());
    }
  }
  // Without this the test would pass on an empty collection, as the checks above sit inside the
  // loop.
  EXPECT_EQ(seen, 2);
}

TEST_F(AccountsScreen, PrintingTheStatusSummaryListsTheUngroupedSales) {
  // Only 40 are bought against 100 sold, so 60 of the sale have no purchase to match and it counts
  // as ungrouped. The sale in account 2 has no purchase at all, yet must stay out of account 1's
  // summary.
  const std::string buy = Add("AAA", TransActionBuy, 40, 10, "2010-03-01 10:00:00", 1);
  const std::string sell = Add("AAA", TransActionSale, 100, 12, "2010-04-01 10:00:00", 1);
  Add("BBB", TransActionSale, 5, 12, "2010-04-01 10:00:00", 2);
  Open();
  // The account and date range come from the selection manager, not from a row of the list, so
  // Select is not called. The manager takes ownership of the record.
  auto record = std::make_unique<HSelectionRecord>();
  record->m_From = COleDateTime(2010, 1, 1, 0, 0, 0);
  record->m_To = COleDateTime(2010, 12, 31, 0, 0, 0);
  record->m_AcctId = 1;
  HSelectionManager::Instance()->SetCurrentSelection(std::move(record));

  qmtest::RecordingPrintDevice device;
  device.SetLetter(600, true);
  HStatusSummaryViewModel model;
  // Connected before the prepare message, which fills the model. The device keeps its address, so
  // the model has to live through the print call below.
  device.SetPrintModel(&model);
  ASSERT_EQ(m_host.SendPageMessage(PageMsgPreparePrint, reinterpret_cast<std::intptr_t>(&device)), 0);
  const HStatusSummarySection& summary = model.sections[2];
  ASSERT_EQ(summary.rows.size(), 1u);
  EXPECT_EQ(summary.rows[0][0], sell);
  EXPECT_EQ(summary.rows[0][1], "1");
  EXPECT_EQ(model.sections[1].ids, (std::vector<std::string>{sell}));
  // The position history of the account: both of its trades, none of the other account's.
  std::vector<std::string> history;
  for (const HRow& row : model.sections[3].rows) history.push_back(row[0]);
  EXPECT_EQ(history, (std::vector<std::string>{buy, sell}));
  ASSERT_GE(device.GetPageCount(), 1);

  std::vector<std::string> texts;
  for (const auto& note : model.notes) texts.push_back(note->text);
  // The notes are compared as whole strings, so the run of spaces after the colon and the trailing
  // space of the heading are part of the expectation.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "6. Ungrouped Sales Resolved:     No"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Ungrouped Sales - Summary: "), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Total Ungrouped Sales: 1"), texts.end());

  // The page count is known only after preparation. Printing the last page checks that text is
  // still drawn there.
  device.SetCurrentPage(device.GetPageCount());
  ASSERT_EQ(m_host.SendPageMessage(PageMsgPrint, reinterpret_cast<std::intptr_t>(&device)), 0);
  EXPECT_FALSE(device.CallsStartingWith("TextOut(").empty());
  // Preparing without a device must be refused with 1 and not dereference the null pointer.
  EXPECT_EQ(m_host.SendPageMessage(PageMsgPreparePrint, 0), 1);
}

}  // namespace
