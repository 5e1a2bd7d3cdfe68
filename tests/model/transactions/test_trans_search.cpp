/*
 * Runs the store's searches against a real database filled by the fixture and compares the ids or
 * cells that come back. A test builds a filter for a numbered view, adds trades or edits rows with
 * SQL where it needs special cases, and then searches. The results depend on the current client,
 * on the clock and on the time zone, so SetUp selects a client and TearDown undoes the clock and
 * zone settings. The last tests cover the position list and the links between trades made by
 * corporate actions.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/HTable.h"
#include "core/TextConv.h"
#include "ledgerbase/HEnum.h"
#include "model/transactions/TransRecord.h"
#include "platform/TimeZone.h"
#include "tests/model/transactions/TransStoreFixture.h"

namespace {

using qmtest::Exec;

// Adds a current client to the store fixture, along with short helpers that reduce a search to the
// set of ids it found, so row order plays no part in the comparisons.
class TransSearchTest : public qmtest::TransStoreTest {
 protected:
  void SetUp() override {
    TransStoreTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so it has to be asked
    // for here before going on.
    if (HasFatalFailure()) return;
    UseClient();
  }
  void TearDown() override {
    // The pinned clock and the zone override are set through static calls and would outlast the
    // test object, so they are undone here even for tests that set neither.
    HDateTime::PinNowUtc(0);
    platform::ClearStandardBiasOverride();
    TransStoreTest::TearDown();
  }

  static TransFilter Filter(int view) {
    TransFilter filter;
    filter.m_nViewType = view;
    // A fixed end far ahead replaces the default, which is the moment of construction.
    filter.m_strToDate = "2030-01-01 00:00:00";
    return filter;
  }

  static std::set<std::string> Ids(const DBQueryResult& rows) {
    std::set<std::string> ids;
    for (const HRow& row : rows) ids.insert(row[0]);
    return ids;
  }

  // Each call uses a store of its own. A caller that passes no flag sees a failed search as
  // whatever rows came back, so tests about refusals pass one.
  static std::set<std::string> Search(const TransFilter& filter, bool* ok = nullptr) {
    HTransDAO store;
    DBQueryResult rows;
    const bool ran = store.SearchTransactions(rows, filter, false);
    if (ok) *ok = ran;
    return Ids(rows);
  }

  static std::string Text(const char* enumName, int value) { return HEnum::GetEnum(enumName)->GetFriendlyString(value); }
};

// The search field's text: wildcards added unless present, "%" alone lists
// everything, an empty text finds empty and missing notes; an apostrophe
// and a backslash find themselves, "_" stays a wildcard.
TEST_F(TransSearchTest, SearchTextFindsNotes) {
  // The note is written with an entity, while the search below types a plain apostrophe; the two
  // forms have to meet.
  ASSERT_TRUE(Exec("update trans_table set trans_note_user = 'O&apos;Neil&apos;s' where trans_id = 104"));
  // The backslash is escaped twice, once for C++ and once for SQL: four in the source are two in
  // the statement and one in the stored note.
  ASSERT_TRUE(Exec("update trans_table set trans_note_user = 'C:\\\\data' where trans_id = 105"));
  ASSERT_TRUE(Exec("update trans_table set trans_note_user = NULL where trans_id = 106"));
  ASSERT_TRUE(Exec("update trans_table set trans_note_user = '' where trans_id = 110"));
  // The same note with an X in place of the backslash. If the backslash acted as a wildcard, the
  // search for 105 would find this row too.
  ASSERT_TRUE(Exec("update trans_table set trans_note_user = 'C:Xdata' where trans_id = 114"));
  struct Case {
    std::string text;
    std::set<std::string> ids;
  };
  // Rows 110 and 114 are missing from the "trade 11" result because their notes were overwritten
  // above. In "trade 1_1" the underscore stands for one character, which gives 101, 111 and 121.
  const Case cases[] = {
      {"trade 11", {"111", "112", "113", "115", "116", "117", "118", "119"}},
      {"%trade 12", {"120", "121", "122"}},
      {"trade 14%", {"140"}},
      {"trade 1_1", {"101", "111", "121"}},
      {"Neil's", {"104"}},
      {"C:\\data", {"105"}},
      {"", {"106", "110"}},
  };
  for (const Case& c : cases) {
    TransFilter filter = Filter(4);
    filter.m_strSearchField = "Note";
    filter.m_strSearchText = c.text;
    EXPECT_EQ(Search(filter), c.ids) << c.text;
  }
  TransFilter all = Filter(4);
  all.m_strSearchField = "Note";
  all.m_strSearchText = "%";
  // SQL's LIKE is not true for a NULL note, so a bare pattern would lose row 106; "%" has to list
  // as much as the view without a search.
  EXPECT_EQ(Search(all), Search(Filter(0)));
  // Two empty results would also be equal, so the size is checked as well.
  EXPECT_GT(Search(all).size(), 15u);

  TransFilter cusip = Filter(4);
  cusip.m_strSearchField = "CUSIP";
  cusip.m_strSearchText = "ACME";
  // 102 is an ACME trade too, but it carries duplicate mark 1 and is left out; 103, with mark 2,
  // stays.
  EXPECT_EQ(Search(cusip), (std::set<std::string>{"101", "103", "104", "105", "106", "140"}));
}

// The account selector: the three special ones or an account of the
// current client; anything else lists nothing and gives false.
TEST_F(TransSearchTest, AccountSelectorIsCheckedAgainstTheClient) {
  struct Case {
    std::string selector;
    bool ok;
  };
  // Account 3 exists but belongs to another client, so it is refused just like text that is no
  // account number.
  const Case cases[] = {{"-1", true}, {"-2", true}, {"-3", true}, {"1", true}, {"2", true},
                        {"3", false}, {"1 or 1=1", false}, {"1'", false}, {"", false}};
  for (const Case& c : cases) {
    TransFilter filter = Filter(0);
    filter.m_strAccount = c.selector;
    bool ok = false;
    const std::set<std::string> ids = Search(filter, &ok);
    EXPECT_EQ(ok, c.ok) << c.selector;
    if (!c.ok) {
      EXPECT_TRUE(ids.empty()) << c.selector;
    }
    // Trade 150 sits in account 3 and must not show up under the accepted selectors either, "-1"
    // included.
    EXPECT_EQ(ids.count("150"), 0u) << c.selector;
  }
  TransFilter ira = Filter(0);
  ira.m_strAccount = "-3";
  EXPECT_EQ(Search(ira), (std::set<std::string>{"140"}));
}

// Open positions leave out cash, rows without position or type, transfers,
// option closings, reminders, "Cash Returned" and trades locked by a
// corporate action.
TEST_F(TransSearchTest, OpenPositionsViewExclusions) {
  // Trades 130 to 133 each break one rule of the view. A journal entry counts as opening by its
  // position, so 130 has to be left out by its action.
  AddTrade(130, 1, "ACME", TransActionJournalIn, "2009-05-01", 100);
  AddTrade(131, 1, "OPTC", TransActionCallExpireRemind, "2009-05-02", 0);
  AddTrade(132, 1, "ACME", TransActionCashReturned, "2009-05-03", 100);
  AddTrade(133, 1, "ACME", TransActionBuy, "2009-05-04", 100);
  AddTrade(134, 1, "ACME", TransActionBuy, "2009-05-05", 100);
  ASSERT_TRUE(Exec("update trans_table set lock_id = 2 where trans_id = 133"));
  // Lock 1 is the archive's and does not hide a trade; lock 2, on 133, is a corporate action's and
  // does.
  ASSERT_TRUE(Exec("update trans_table set lock_id = 1 where trans_id = 134"));
  const std::set<std::string> ids = Search(Filter(2));
  for (const char* kept : {"101", "104", "105", "106", "110", "114", "134", "140"})
    EXPECT_EQ(ids.count(kept), 1u) << kept;
  for (const char* left : {"102", "111", "112", "113", "121", "130", "131", "132", "133", "150"})
    EXPECT_EQ(ids.count(left), 0u) << left;
}

// Five hours west of UTC, an option that expired three hours ago is an
// unexpired old contract; one that expires in three hours is not yet.
TEST_F(TransSearchTest, UnexpiredOldContractsCompareWithTheClockInUtc) {
  platform::SetStandardBiasOverride(300);
  // It is 15:00 in UTC, while the local clock still shows a time before noon. Compared with local
  // time, the option that expired at 12:00 would look as if it were still running, and 160 would
  // be missing.
  HDateTime::PinNowUtc(HDateTime(2020, 3, 10, 15, 0, 0).GetValue());
  ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_exp_date, sym_cont_size) "
                   "values ('PASTC', 'PASTC', 1, 'ACME', '2020-03-10 12:00:00', 100000000), "
                   "('SOONC', 'SOONC', 1, 'ACME', '2020-03-10 18:00:00', 100000000)"));
  AddTrade(160, 1, "PASTC", TransActionBuyCall, "2020-01-02", 100);
  AddTrade(161, 1, "SOONC", TransActionBuyCall, "2020-01-02", 100);
  const std::set<std::string> ids = Search(Filter(14));
  EXPECT_EQ(ids.count("160"), 1u);
  EXPECT_EQ(ids.count("161"), 0u);
  EXPECT_EQ(ids.count("110"), 1u);
}

TEST_F(TransSearchTest, RowsAreFormattedForDisplay) {
  AddTrade(130, 1, "ACME", TransActionJournalOut, "2009-05-01", 100);
  // The row gets a position and a type, so the N/A cells below have to come from its action and
  // not from empty columns.
  ASSERT_TRUE(Exec("update trans_table set trans_pos = 2, trans_type = 1 where trans_id = 130"));
  TransFilter filter = Filter(0);
  HTransDAO store;
  DBQueryResult rows;
  ASSERT_TRUE(store.SearchTransactions(rows, filter, false));
  for (const HRow& row : rows) {
    ASSERT_EQ(row.size(), 21u);
    if (row[0] == "130") {
      EXPECT_EQ(row[3], Text("TransAction", TransActionJournalOut));
      EXPECT_EQ(row[5], "10");
      for (int cell : {6, 7, 8, 14}) EXPECT_EQ(row[cell], "N/A") << cell;
    }
    if (row[0] == "101") {
      EXPECT_EQ(row[3], Text("TransAction", TransActionBuy));
      EXPECT_EQ(row[4], Text("TransPos", TransPosOpen));
      EXPECT_EQ(row[5], "10");
      EXPECT_EQ(row[6], "100");
      // The total is shown with a sign: money paid for the buy is negative, while 104 below brings
      // 1500 in.
      EXPECT_EQ(row[9], "-1000");
    }
    if (row[0] == "104") EXPECT_EQ(row[9], "1500");
  }
}

// Running positions follow the trade time; rows of equal time go in list
// order, and the rows keep their places.
TEST_F(TransSearchTest, RunningPositionsByTradeTime) {
  const std::string buy = Text("TransAction", TransActionBuy);
  const std::string sale = Text("TransAction", TransActionSale);
  const std::string open = Text("TransPos", TransPosOpen);
  const std::string close = Text("TransPos", TransPosClose);
  // Builds a row in the layout of the position list: quantity in column 6, running position in 7,
  // fees in 10, total in 11 and the id again in 13. Column 7 starts out as the quantity, so a row
  // that was passed over would show.
  auto row = [](const std::string& id, const std::string& when, const std::string& action, const std::string& pos,
                const std::string& qty) {
    return HRow{id, "", when, "ACME", action, pos, qty, qty, "1", "1", "0.5", "10", "Main", id};
  };
  HTable rows;
  rows.push_back(row("1", "01/05/2009 10:00:00", sale, close, "10"));
  rows.push_back(row("2", "01/02/2009 10:00:00", buy, open, "10"));
  rows.push_back(row("3", "01/05/2009 10:00:00", buy, open, "5"));
  rows.push_back(row("4", "01/03/2009 10:00:00", sale, close, "30"));
  rows.push_back(row("5", "01/03/2009 10:00:00", buy, open, "30"));
  PositionTotals totals;
  HTransDAO store;
  store.ComputeRunningPositions(rows, totals, 2);
  // By time: 10 bought gives 10; 30 sold gives -20, since that sale stands before the buy of the
  // same time; 30 bought gives 10; 10 sold gives 0; 5 bought gives 5.
  EXPECT_EQ(rows[1][7], "10");
  EXPECT_EQ(rows[3][7], "-20");
  EXPECT_EQ(rows[4][7], "10");
  EXPECT_EQ(rows[0][7], "0");
  EXPECT_EQ(rows[2][7], "5");
  EXPECT_EQ(totals.m_strPosition, "5");
  // Bought is 10 + 30 + 5 and sold is 30 + 10. Fees are five times 0.5 and totals five times 10.
  EXPECT_DOUBLE_EQ(totals.m_Bought, 45);
  EXPECT_DOUBLE_EQ(totals.m_Sold, 40);
  EXPECT_DOUBLE_EQ(totals.m_SumQuantity, 85);
  EXPECT_DOUBLE_EQ(totals.m_SumFees, 2.5);
  EXPECT_DOUBLE_EQ(totals.m_SumTotal, 50);

  // The position list of the search: numbered rows, running position in
  // column 7.
  HTable list;
  TransFilter filter = Filter(1);
  filter.m_nSecurityFilter = 11;
  filter.m_strSymbol = "ACME";
  ASSERT_TRUE(store.GetPositionList(list, filter));
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list[0][1], "1");
  EXPECT_EQ(list[0][0], list[0][13]);
  store.ComputeRunningPositions(list, totals, 2);
  // The totals object still held 5 from the first list; the call has to start afresh instead of
  // adding to it.
  EXPECT_EQ(totals.m_strPosition, "20");
}

// On a split, the origin's generated closing trades are listed, never a
// trade of the list itself.
TEST_F(TransSearchTest, CorporateActionLinkedListsTheGeneratedTrades) {
  AddTrade(201, 1, "ACME", TransActionSale, "2009-06-01", 1000);
  AddTrade(202, 1, "ACME", TransActionBuy, "2009-06-01", 1000);
  AddTrade(203, 1, "ACME", TransActionSale, "2009-06-01", 1000);
  AddTrade(204, 1, "ACME", TransActionBuy, "2009-06-01", 1000);
  // The links name event 1, which this test has not created, so key checks are off for this one
  // insert.
  ASSERT_TRUE(Exec("set foreign_key_checks = 0"));
  // The result is kept and asserted later: an ASSERT here would leave the test with the key checks
  // still off.
  const bool inserted = Exec("insert into ca_trans_table (event_id, close_trans_id, open_trans_id, orig_trans_id) "
                             "values (1, 201, 202, 101), (1, 203, 204, 104), (1, 104, 204, 101)");
  ASSERT_TRUE(Exec("set foreign_key_checks = 1"));
  ASSERT_TRUE(inserted);
  HTransDAO store;
  for (int view : {6, 10}) {
    DBQueryResult rows;
    ASSERT_TRUE(store.GetCorporateActionLinked(rows, Filter(view), "101", false));
    // Origin 101 has two links, closed by 201 and by 104.
    EXPECT_EQ(Ids(rows), (std::set<std::string>{"104", "201"})) << view;
    DBQueryResult both;
    ASSERT_TRUE(store.GetCorporateActionLinked(both, Filter(view), "101, 104", false));
    // With 104 in the list as well, its own closing trade 203 joins, and 104 drops out because it
    // was asked for.
    EXPECT_EQ(Ids(both), (std::set<std::string>{"201", "203"})) << view;
  }
  DBQueryResult back;
  // View 7 goes the other way, from a generated trade back to its origin.
  ASSERT_TRUE(store.GetCorporateActionLinked(back, Filter(7), "201", false));
  EXPECT_EQ(Ids(back), (std::set<std::string>{"101"}));
  DBQueryResult refused;
  EXPECT_FALSE(store.GetCorporateActionLinked(refused, Filter(6), "101 or 1=1", false));
  EXPECT_EQ(refused.size(), 0);
}

}  // namespace
