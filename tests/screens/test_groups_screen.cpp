// The Groups screen's model: the lots not grouped and the trades of the
// grouped pairs by account, security, mode, view and period, with totals,
// the date range, the fixed-pair answers, the data-set hook, printing and the
// removal of trades, over the embedded database with the real group manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransEditRestriction.h"
#include "model/transactions/TransRecord.h"
#include "platform/MessageBox.h"
#include "platform/PrintDevice.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "screens/HPageData.h"
#include "screens/HViewDataModel.h"
#include "screens/framework/ControlIds.h"
#include "screens/groups/HManualLotsScreen.h"
#include "screens/printouts/HManualLotsPrinter.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/FakeControls.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/RecordingPrintDevice.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

using qmtest::Column;
using qmtest::Exec;
using qmtest::ScalarOf;

using Strings = std::vector<std::string>;

// The cells of a lot-list row.
enum LotCell {
  // Position 12 is the highest one read here, so a row needs at least 13 cells before a test
  // indexes it. The gaps in the numbering, such as 1, 7 and 9, are cells that no test reads by
  // name.
  kId = 0,
  kDate = 2,
  kSymbol = 3,
  kAction = 4,
  kOpenClose = 5,
  kQuantity = 6,
  kCommission = 8,
  kAmount = 10,
  kAccount = 11,
  kTransId = 12,
};

// Filled by position in the tests' brace lists, so a new field belongs at the end with a default,
// as account has. A trade written with five values goes to account 1, and a sixth value of 2 sends
// it to the second account.
struct Trade {
  std::string symbol;
  int action;
  double qty;
  double price;
  std::string when;  // "YYYY-MM-DD HH:MM:SS", local
  int account = 1;
};

// Fixture with a pinned day, two accounts and one security per kind the tests need. Trades and
// groups are normally stored before Open(), because the engine starts over what the database then
// holds. A test that stores something later has to announce it with NotifyStoredChange, as the
// split test does.
class GroupsScreen : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    qmtest::Messages().Clear();
    // The date range is cut at the current day, so the tests need a fixed one: expected texts such
    // as "2010-12-16 23:59:59" come from this line. Trades dated after it would fall outside the
    // default range.
    m_clock = std::make_unique<qmtest::PinnedClock>(2010, 12, 16, 12, 0, 0);
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Second"));
    // The two accounts differ in this flag so that the grouped account keys can tell them apart:
    // "-2" then matches account 1 alone and "-3" account 2 alone.
    ASSERT_TRUE(Exec("update accts_table set acct_tax = 1 where acct_id = 1"));
    ASSERT_TRUE(Exec("update accts_table set acct_tax = 0 where acct_id = 2"));
    // The third value decides which mode and view a pair can appear in. EURUSD with 10 and CONV
    // with 13 are both kept so that mode 9 can be seen to list the first and leave out the second.
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                     "('AAA', 'AAA', 0, 'alpha'), ('BBB', 'BBB', 0, 'beta'), ('CCC', 'CCC', 0, 'gamma'), "
                     "('OPT', 'OPT', 1, 'call'), ('PUT', 'PUT', 2, 'put'), "
                     "('EURUSD', 'EURUSD', 10, 'fx'), ('CONV', 'CONV', 13, 'conversion')"));
  }

  void TearDown() override {
    // The page goes first, while the host, its controls and whatever the base class set up still
    // exist. The two precisions below are globals that Open() changes, so they are put back to
    // keep one test's formatting out of the next.
    m_page.reset();
    qmtest::ScreenEngineTest::TearDown();
    g_nScreensPrecision = -1;
    g_nDefaultPrecision = 6;
  }

  // Gives back the stored trade's id as text, the same form the list shows in its kId cell, so
  // tests compare the two directly.
  static std::string Add(const Trade& t) {
    TransRecord rec = qmtest::TradeRecord(t.symbol, t.action, t.qty, t.price, t.when, t.account);
    return qmtest::StoreTrade(rec);
  }

  // A stored group of the type over the two trades (no closing trade for an
  // empty close id), quantity qty.
  static void StoreGroup(int type, const std::string& open, const std::string& close, double qty) {
    // Quantities are stored as whole millionths: 10 becomes 10000000. The cast drops anything
    // finer than that. The same number goes into grp_qty and grp_open_qty, so the stored pair
    // counts as using the full quantity given here.
    const std::string q = std::to_string(static_cast<long long>(qty * 1000000));
    ASSERT_TRUE(Exec("insert into grp_table (grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, trans_id_open, "
                     "trans_id_close, grp_open_qty) values (" +
                     q + ", 0, 0, 0, " + std::to_string(type) + ", " + open + ", " +
                     (close.empty() ? std::string("NULL") : close) + ", " + q + ")"));
  }

  // Starts the engine and the page on its host, active, with every account,
  // every type, all years and periods, mode 0 and view 0 chosen.
  void Open() {
    // An ASSERT that fails in this helper ends only the helper, not the test that called it. The
    // tests then go on with a page that may be missing, so the first failure reported is the one
    // to read.
    ASSERT_TRUE(StartEngine());
    g_nScreensPrecision = 2;
    g_nDefaultPrecision = 6;
    for (int id : {ctl::kAccountChooser, ctl::kLotSecurityTypeChooser, ctl::kLotSecurityList, ctl::kLotModeChooser,
                   ctl::kLotViewChooser, ctl::kLotRangeTypeChooser, ctl::kLotYearChooser, ctl::kLotPeriodChooser}) {
      m_choosers[id] = std::make_unique<qmtest::FakeChooser>();
      m_host.AddDataControl(id, m_choosers[id].get());
    }
    m_host.AddDataControl(ctl::kLotList, &m_list);
    m_host.AddDateControl(ctl::kLotFromDate, &m_from);
    m_host.AddDateControl(ctl::kLotToDate, &m_to);
    for (int id : {ctl::kTotalQuantity, ctl::kTotalCommission, ctl::kTotalFees, ctl::kTotalAmount}) {
      m_texts[id] = new qmtest::FakeTextControl;
      // A marker that no total can equal. If the page did not write a total, the test sees "unset"
      // instead of an empty text or a zero that might pass.
      m_texts[id]->text = "unset";
      m_host.AddTextControl(id, m_texts[id]);
    }
    // The items' wording plays no part, since the tests choose by position. What matters is the
    // count: 12 modes make 0 to 11 selectable, and 15 views make 0 to 14 selectable.
    Chooser(ctl::kLotModeChooser).SetItems(std::vector<std::string>(12, "mode"));
    Chooser(ctl::kLotViewChooser).SetItems(std::vector<std::string>(15, "view"));
    Chooser(ctl::kLotRangeTypeChooser).SetItems({"From && To Dates", "Year && Tax Period"});
    Chooser(ctl::kLotYearChooser).SetItems({"All", "2008", "2009", "2010"});
    Chooser(ctl::kLotPeriodChooser).SetItems(std::vector<std::string>(9, "period"));
    // A chooser without a selection makes the page answer -1 to its change, as
    // BadInputChangesNothing checks, so these get an item before the page attaches. The account
    // comes last, after the attach, because its rows are put there by the page and not by this
    // fixture.
    for (int id : {ctl::kLotModeChooser, ctl::kLotViewChooser, ctl::kLotYearChooser, ctl::kLotPeriodChooser})
      Chooser(id).SetCurSel(0);
    Chooser(ctl::kLotRangeTypeChooser).SetCurSel(1);
    m_page = std::make_unique<HManualLotsScreen>();
    ASSERT_EQ(qmtest::AttachActive(m_host, *m_page), 0);
    SelectAccount("-1");
  }

  // Needs Open() to have run. For an id that Open() did not create, the map adds an empty pointer
  // and the dereference fails.
  qmtest::FakeChooser& Chooser(int id) { return *m_choosers[id]; }

  // Changing a chooser's item is followed by this call, which tells the page of it. The result is
  // the page's answer: 0 when the choice was taken, -1 when the chooser had nothing selected.
  int Send(IControl* control) { return qmtest::SendSelChange(m_host, control); }

  // Takes an account id or one of the group keys: "-1" matches both accounts, "-2" the one with
  // acct_tax 1 and "-3" the one with acct_tax 0. The group keys exist only while the accounts
  // share a report currency.
  void SelectAccount(const std::string& key) {
    qmtest::FakeChooser& accounts = Chooser(ctl::kAccountChooser);
    qmtest::SelectKey(accounts, key);
    ASSERT_EQ(Send(&accounts), 0);
  }

  // Takes the position in the list and not the year: 0 is "All", 1 is 2008 and 3 is 2010.
  void SelectYear(int item) {
    Chooser(ctl::kLotYearChooser).SetCurSel(item);
    ASSERT_EQ(Send(&Chooser(ctl::kLotYearChooser)), 0);
  }

  // The list of the view and mode, in display order.
  std::vector<HRow> Show(int view, int mode = 0) {
    // Mode and view are both set on each call, so Show(view) without a mode goes back to mode 0
    // even if the last call used another one. The checks are EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    Chooser(ctl::kLotModeChooser).SetCurSel(mode);
    EXPECT_EQ(Send(&Chooser(ctl::kLotModeChooser)), 0);
    Chooser(ctl::kLotViewChooser).SetCurSel(view);
    EXPECT_EQ(Send(&Chooser(ctl::kLotViewChooser)), 0);
    return Rows();
  }

  std::vector<HRow> Rows() const { return qmtest::ListedRows(m_list); }

  // The grouped views 5 to 13 that list one of the trades.
  std::set<int> ViewsListing(const Strings& ids) {
    // Walks the real page through the nine views in mode 0 and leaves it on view 13. A test that
    // needs a particular list afterwards has to call Show again. One listed trade out of ids is
    // enough for a view to count.
    std::set<int> views;
    for (int view = 5; view <= 13; ++view)
      for (const HRow& row : Show(view))
        if (std::find(ids.begin(), ids.end(), row[kId]) != ids.end()) views.insert(view);
    return views;
  }

  std::string Total(int id) { return m_texts[id]->text; }

  // Null when there is no group manager, and otherwise whatever grouping the manager holds at that
  // moment, which is the one the page's lists are compared with.
  static HTaxGroup* Current() {
    HGroupManager* manager = GetGroupManager();
    return manager ? manager->GetGroups() : nullptr;
  }

  // Locks the symbol's first pair of the current grouping.
  static bool LockPairOf(const std::string& symbol) {
    HTaxGroup* groups = Current();
    if (!groups) return false;
    // SymbolRange gives a begin and an end, and equal ends mean that the symbol has no pair. That
    // is checked before the first entry is read, so an ungrouped symbol yields false. The lock
    // takes the pair's id as text, hence the conversion.
    auto range = groups->SymbolRange(symbol);
    if (range.first == range.second) return false;
    return HGroupLocker::Instance()->LockGroup(symbol, std::to_string(range.first->second->m_Id));
  }

  std::unique_ptr<qmtest::PinnedClock> m_clock;
  qmtest::ScriptedPageHost m_host;
  std::map<int, std::unique_ptr<qmtest::FakeChooser>> m_choosers;
  std::map<int, qmtest::FakeTextControl*> m_texts;
  qmtest::FakeListControl m_list;
  qmtest::FakeDateControl m_from, m_to;
  // Declared last so that it is destroyed before the controls and the host it is attached to, even
  // where TearDown has not already reset it.
  std::unique_ptr<HManualLotsScreen> m_page;
};

TEST_F(GroupsScreen, ALongPairListsTheBuyThenTheSellInTheAllView) {
  const std::string buy = Add({"AAA", TransActionBuy, 100, 10, "2010-03-01 10:00:00"});
  const std::string sell = Add({"AAA", TransActionSale, 100, 12, "2010-04-01 10:00:00"});
  Open();
  const std::vector<HRow> rows = Show(GroupsViewTypeAllGrouped);
  ASSERT_EQ(rows.size(), 2u);
  // Guards the cell reads that follow: kTransId is cell 12, so a shorter row would be read past
  // its end.
  for (const HRow& row : rows) ASSERT_EQ(row.size(), 13u);
  EXPECT_EQ(Column(rows, kId), (Strings{buy, sell}));
  EXPECT_EQ(Column(rows, kTransId), (Strings{buy, sell}));
  EXPECT_EQ(Column(rows, kOpenClose), (Strings{"Open", "Close"}));
  EXPECT_EQ(Column(rows, kQuantity), (Strings{"100", "100"}));
  EXPECT_EQ(Column(rows, kAmount), (Strings{"-1,000.00", "1,200.00"}));
  EXPECT_EQ(Column(rows, kSymbol), (Strings{"AAA", "AAA"}));
  EXPECT_EQ(Column(rows, kAccount), (Strings{"Main", "Main"}));
  // Both sides of the pair are added up: 100 bought and 100 sold give 200. The amounts carry their
  // sign, so -1,000.00 paid and 1,200.00 received leave 200.00.
  EXPECT_EQ(Total(ctl::kTotalQuantity), "200");
  EXPECT_EQ(Total(ctl::kTotalAmount), "200.00");
  EXPECT_TRUE(m_page->IsLotListFilled());
}

TEST_F(GroupsScreen, ATradeSplitAcrossPairsShowsEachPartOfItsWhole) {
  const std::string buy = Add({"AAA", TransActionBuy, 100, 10, "2010-03-01 10:00:00"});
  Add({"AAA", TransActionSale, 60, 12, "2010-04-01 10:00:00"});
  Add({"AAA", TransActionSale, 40, 12, "2010-04-02 10:00:00"});
  Open();
  const std::vector<HRow> rows = Show(GroupsViewTypeAllBuysGrouped);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Column(rows, kId), (Strings{buy, buy}));
  // The first sale uses 60 of the 100 bought and the second the remaining 40, so the one buy
  // appears in two rows under the same id. The total counts the parts, 60 + 40 = 100, and not the
  // whole trade twice.
  EXPECT_EQ(Column(rows, kQuantity), (Strings{"60 (of 100)", "40 (of 100)"}));
  EXPECT_EQ(Total(ctl::kTotalQuantity), "100");
}

TEST_F(GroupsScreen, AShortPairShowsEachSideInItsViews) {
  const std::string shortSale = Add({"BBB", TransActionShortSale, 50, 20, "2010-03-01 10:00:00"});
  const std::string cover = Add({"BBB", TransActionBuyToCover, 50, 15, "2010-03-05 10:00:00"});
  Open();
  // In a short pair the sale opens and the buy closes, the reverse of a long one. Each trade
  // therefore turns up in two views: the short sale under opening and sales, the cover under
  // closing and buys.
  const struct {
    int view;
    std::string id;
  } cases[] = {{GroupsViewTypeAllOpeningGrouped, shortSale},
               {GroupsViewTypeAllSalesGrouped, shortSale},
               {GroupsViewTypeAllClosingGrouped, cover},
               {GroupsViewTypeAllBuysGrouped, cover}};
  for (const auto& c : cases) EXPECT_EQ(Column(Show(c.view), kId), (Strings{c.id})) << "view " << c.view;
  // The row order follows the side and not the date: the cover of March 5 comes before the short
  // sale of March 1, because the buying side of a pair is listed first.
  EXPECT_EQ(Column(Show(GroupsViewTypeAllGrouped), kId), (Strings{cover, shortSale}));
}

TEST_F(GroupsScreen, OptionAndEventPairsGoToTheirOwnViews) {
  struct Case {
    std::string symbol;
    int openAction;
    int closeAction;
    int groupType;
    std::set<int> views;
  };
  // Two things decide the views. The first three rows share a group type and differ in the closing
  // action: exercise gives 11, assignment 12, and expiry the ordinary views together with 10. The
  // fourth row is a plain buy and sale, yet its group type alone sends it to 13.
  const Case cases[] = {
      {"OPT", TransActionBuyCall, TransActionExerciseCall, GroupTypeQMManagedOption, {11}},
      {"PUT", TransActionSalePutToOpen, TransActionAssignPut, GroupTypeQMManagedOption, {12}},
      {"OPT", TransActionBuyCall, TransActionExpireBuyCall, GroupTypeQMManagedOption, {5, 6, 7, 8, 9, 10}},
      {"AAA", TransActionBuy, TransActionSale, GroupTypeQMManagedCA, {13}},
      {"BBB", TransActionBuy, TransActionJournalOut, GroupTypeQMManagedJournalOut, {13}},
  };
  std::vector<std::string> openings;
  std::vector<Strings> pairs;
  int day = 1;
  for (const Case& c : cases) {
    // The day is a single digit after a fixed "0", which holds for up to nine cases. Giving each
    // case its own day keeps the two OPT pairs apart, since they share a symbol and an opening
    // action.
    const std::string open = Add({c.symbol, c.openAction, 1, 2, "2010-02-0" + std::to_string(day) + " 10:00:00"});
    const std::string close = Add({c.symbol, c.closeAction, 1, 3, "2010-05-0" + std::to_string(day) + " 10:00:00"});
    StoreGroup(c.groupType, open, close, 1);
    openings.push_back(open);
    pairs.push_back({open, close});
    ++day;
  }
  Open();
  // pairs was filled in the order of cases, so the same index fits both. The search is for either
  // trade of the pair, so a view that lists just one side still counts.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ViewsListing(pairs[i]), cases[i].views) << cases[i].symbol << " closed by " << cases[i].closeAction;
  // The expired option gives its opening and its closing row in view 10.
  const std::vector<HRow> expired = Show(GroupsViewTypeAllExpired);
  ASSERT_EQ(expired.size(), 2u);
  EXPECT_EQ(expired[0][kId], openings[2]);
  EXPECT_EQ(expired[1][kQuantity], expired[0][kQuantity]);
}

TEST_F(GroupsScreen, ASplitsClosingPairIsListedOnlyAmongTheJournalOuts) {
  const std::string lot = Add({"AAA", TransActionBuy, 100, 10, "2010-01-05 10:00:00"});
  Open();
  CorpActionRow split = qmtest::SplitRow("AAA", "AAA", "06/01/2010", "2", "1");
  ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
  // Selling 200 is covered only because the 2 for 1 split turns the 100 bought into 200. Without
  // the split half of the sale would have no lot to close.
  const std::string sale = Add({"AAA", TransActionSale, 200, 6, "2010-08-02 10:00:00"});
  // The split and the sale were stored after the engine had started, so the change has to be
  // announced before the grouping and the lists are read.
  NotifyStoredChange({"AAA"});
  bool corporate = false;
  for (const auto& entry : *Current()) corporate = corporate || entry.second->m_GroupType == GroupTypeQMManagedCA;
  // Makes sure that the split really produced a pair of the corporate type. Without it the sets
  // below would be checking a different situation.
  ASSERT_TRUE(corporate);
  // The old lot, closed by the split, only in view 13; the sale of the new
  // lot in the ordinary views.
  EXPECT_EQ(ViewsListing({lot}), (std::set<int>{13}));
  EXPECT_EQ(ViewsListing({sale}), (std::set<int>{5, 6, 7}));
}

TEST_F(GroupsScreen, ModesKeepTheirPairsAndOpenOnlyPairsNeverShow) {
  Add({"AAA", TransActionBuy, 100, 10, "2010-03-01 10:00:00"});
  Add({"AAA", TransActionSale, 100, 12, "2010-04-01 10:00:00"});
  const std::string fx = Add({"EURUSD", TransActionBuy, 1000, 1.2, "2010-03-01 10:00:00"});
  Add({"EURUSD", TransActionSale, 1000, 1.3, "2010-04-01 10:00:00"});
  const std::string conv = Add({"CONV", TransActionBuy, 10, 1, "2010-03-01 10:00:00"});
  Add({"CONV", TransActionSale, 10, 1, "2010-04-01 10:00:00"});
  const std::string alone = Add({"CCC", TransActionBuy, 10, 1, "2010-03-01 10:00:00"});
  // The empty close id is stored as NULL, which is what makes this a group with an opening trade
  // and nothing to close it.
  StoreGroup(GroupTypeOpenOnly, alone, "", 10);
  Open();
  // "All FOREX": the currency contract's pair, not the conversion's.
  EXPECT_EQ(Column(Show(GroupsViewTypeAllBuysGrouped, 9), kId), (Strings{fx}));
  // "All Cash": nothing, the totals zero.
  EXPECT_TRUE(Show(GroupsViewTypeAllGrouped, 10).empty());
  EXPECT_EQ(Total(ctl::kTotalQuantity), "0");
  EXPECT_EQ(Total(ctl::kTotalAmount), "0.00");
  // No view lists the open-only pair.
  EXPECT_TRUE(ViewsListing({alone}).empty());
  // The mode is passed again because ViewsListing left the page in mode 0. Two rows are the buy
  // and the sale of EURUSD; a conversion pair let through would make it four.
  EXPECT_TRUE(Show(GroupsViewTypeAllGrouped, 9).size() == 2u);
  EXPECT_NE(conv, "");
}

TEST_F(GroupsScreen, BySymbolComparesTheSymbolExactly) {
  Add({"AAA", TransActionBuy, 100, 10, "2010-03-01 10:00:00"});
  Add({"AAA", TransActionSale, 100, 12, "2010-04-01 10:00:00"});
  Open();
  qmtest::FakeChooser& securities = Chooser(ctl::kLotSecurityList);
  // The lower-case spelling is taken into the criteria exactly as given and then matches no pair,
  // while "AAA" lists both trades. Criteria and rows are checked separately, so an empty list
  // cannot be blamed on a symbol that was not taken over.
  for (const std::string symbol : {"aaa", "AAA"}) {
    HTable rows;
    rows.push_back({symbol, symbol, "0", ""});
    securities.SetData(rows);
    securities.SetCurSel(0);
    ASSERT_EQ(Send(&securities), 0);
    EXPECT_EQ(m_page->GetCriteria().m_strSymbol, symbol);
    EXPECT_EQ(Show(GroupsViewTypeAllGrouped, 11).size(), symbol == "AAA" ? 2u : 0u) << symbol;
  }
}

TEST_F(GroupsScreen, ThePeriodAndAnUnusedItemHoldBackTheirRows) {
  const std::string open = Add({"OPT", TransActionBuyCall, 1, 2, "2009-06-01 10:00:00"});
  const std::string close = Add({"OPT", TransActionExpireBuyCall, 1, 0, "2010-05-01 10:00:00"});
  StoreGroup(GroupTypeQMManagedOption, open, close, 1);
  const std::string buy = Add({"AAA", TransActionBuy, 100, 10, "2010-03-01 10:00:00"});
  Add({"AAA", TransActionSale, 100, 12, "2010-04-01 10:00:00"});
  Open();
  // With all years chosen both rows show. With 2010 chosen the expiry of May 2010 would fit by
  // itself, but the purchase of June 2009 does not, and the pair is left out as a whole.
  EXPECT_EQ(Show(GroupsViewTypeAllExpired).size(), 2u);
  SelectYear(3);  // 2010: the option was bought in 2009
  EXPECT_TRUE(Show(GroupsViewTypeAllExpired).empty());
  SelectYear(0);

  // A buying item with nothing used hides its sale in view 5 and gives no
  // row of its own elsewhere.
  HTaxGroup* groups = Current();
  ASSERT_NE(groups, nullptr);
  auto range = groups->SymbolRange("AAA");
  ASSERT_NE(range.first, range.second);
  // Changes the grouping in memory, not the database. The rows below are then asked for directly
  // through FillGroupedRows, which reads this altered grouping without going through the choosers
  // or the list.
  range.first->second->GetBuyItem()->m_QuantityUsed = 0.0;
  for (int view : {5, 9}) {
    DBQueryResult rows;
    ASSERT_EQ(m_page->FillGroupedRows(rows, view), 0);
    for (const HRow& row : rows) EXPECT_NE(row[kSymbol], "AAA") << "view " << view;
  }
  DBQueryResult sales;
  ASSERT_EQ(m_page->FillGroupedRows(sales, GroupsViewTypeAllSalesGrouped), 0);
  // One row for the AAA sale and one for the option's expiry. The sales view still lists the sale,
  // although its buying side has nothing used.
  EXPECT_EQ(sales.size(), 2u);
  EXPECT_NE(buy, "");
}

TEST_F(GroupsScreen, NotGroupedViewsShowWhatTheGroupingLeaves) {
  const std::string buy = Add({"AAA", TransActionBuy, 100, 10, "2010-03-01 10:00:00"});
  Add({"AAA", TransActionSale, 50, 12, "2010-04-01 10:00:00"});
  Open();
  const std::vector<HRow> rows = Show(GroupsViewTypeAllNotGrouped);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][kId], buy);
  // 100 bought less 50 sold leaves 50, shown against the whole. The sale is used up entirely and
  // gives no row.
  EXPECT_EQ(rows[0][kQuantity], "50 (of 100)");
  DBQueryResult direct;
  double quantity = 0, commission = 0, fees = 0, amount = 0;
  HGroupDAO dao;
  // The same criteria are given to the DAO directly, and the shown totals must be its results once
  // formatted. The fixed "-500.00", 50 left at a price of 10, keeps both from being wrong in the
  // same way.
  ASSERT_EQ(dao.CollectTradeLots(direct, m_page->GetCriteria(), quantity, commission, fees, amount), 0);
  EXPECT_EQ(Total(ctl::kTotalQuantity), FormatNumber(quantity, true, 2, true));
  EXPECT_EQ(Total(ctl::kTotalAmount), FormatAmount(amount, 2, false));
  EXPECT_EQ(Total(ctl::kTotalAmount), "-500.00");
}

TEST_F(GroupsScreen, TheDateTextsEndNoLaterThanToday) {
  Open();
  struct Case {
    int rangeType, year, period;
    int toYear, toMonth, toDay;
    std::string from, to;
  };
  // Range type 1 takes year and period, 0 the two date controls. The second case chooses 2008 and
  // period item 2, giving April 1 to May 31. The last asks for an end of March 15, 2011 and gets
  // the pinned day instead. Months and days carry no leading zero, which matters when comparing
  // the texts.
  const Case cases[] = {
      {1, 0, 0, 0, 0, 0, "1900-1-1 00:00:00", "2010-12-16 23:59:59"},
      {1, 1, 2, 0, 0, 0, "2008-4-1 00:00:00", "2008-5-31 23:59:59"},
      {0, 0, 0, 2010, 12, 10, "2010-1-1 00:00:00", "2010-12-10 23:59:59"},
      {0, 0, 0, 2011, 3, 15, "2010-1-1 00:00:00", "2010-12-16 23:59:59"},
  };
  for (const Case& c : cases) {
    Chooser(ctl::kLotRangeTypeChooser).SetCurSel(c.rangeType);
    Chooser(ctl::kLotYearChooser).SetCurSel(c.year);
    Chooser(ctl::kLotPeriodChooser).SetCurSel(c.period);
    m_from.has = true;
    m_from.value = COleDateTime(2010, 1, 1, 0, 0, 0);
    // A year of 0 leaves the end control as it was. Such cases come first in the table, so they
    // run before any end date has been set.
    if (c.toYear) {
      m_to.has = true;
      m_to.value = COleDateTime(c.toYear, c.toMonth, c.toDay, 0, 0, 0);
    }
    // One notice is enough for all the changes above, because the page reads the year, the period
    // and the dates afresh when the range type changes.
    ASSERT_EQ(Send(&Chooser(ctl::kLotRangeTypeChooser)), 0);
    EXPECT_EQ(m_page->GetCriteria().m_strFromDate, c.from);
    EXPECT_EQ(m_page->GetCriteria().m_strToDate, c.to);
  }
}

TEST_F(GroupsScreen, TheAccountChoiceFiltersThePairs) {
  Add({"AAA", TransActionBuy, 100, 10, "2010-03-01 10:00:00"});
  Add({"AAA", TransActionSale, 100, 12, "2010-04-01 10:00:00"});
  const std::string second = Add({"BBB", TransActionBuy, 10, 10, "2010-03-01 10:00:00", 2});
  Add({"BBB", TransActionSale, 10, 12, "2010-04-01 10:00:00", 2});
  Open();
  EXPECT_EQ(Show(GroupsViewTypeAllBuysGrouped).size(), 2u);
  SelectAccount("-2");
  EXPECT_EQ(Column(Show(GroupsViewTypeAllBuysGrouped), kSymbol), (Strings{"AAA"}));
  EXPECT_TRUE(m_page->MatchesAccount("1"));
  EXPECT_FALSE(m_page->MatchesAccount("2"));
  // No account 9 exists, and an unknown id is refused in the same way as one outside the choice.
  EXPECT_FALSE(m_page->MatchesAccount("9"));
  SelectAccount("-3");
  EXPECT_EQ(Column(Show(GroupsViewTypeAllBuysGrouped), kId), (Strings{second}));

  // Two report currencies: no selector rows; the test compares ids.
  ASSERT_TRUE(Exec("update accts_table set rpt_cur_name = 'EUR' where acct_id = 2"));
  // The currency was changed directly in the database, so the page has to reload its account rows.
  // The group keys are gone afterwards, which leaves the two account ids as the keys to choose
  // from.
  m_page->refreshAll();
  HTable rows;
  Chooser(ctl::kAccountChooser).CopyRows(rows);
  Strings keys;
  for (const HRow& row : rows) keys.push_back(row[0]);
  EXPECT_EQ(keys, (Strings{"1", "2"}));
  SelectAccount("2");
  EXPECT_EQ(Column(Show(GroupsViewTypeAllBuysGrouped), kId), (Strings{second}));
  EXPECT_FALSE(m_page->MatchesAccount("1"));
}

TEST_F(GroupsScreen, BadInputChangesNothing) {
  Add({"AAA", TransActionBuy, 100, 10, "2010-03-01 10:00:00"});
  Add({"AAA", TransActionSale, 100, 12, "2010-04-01 10:00:00"});
  Open();
  const std::vector<HRow> shown = Show(GroupsViewTypeAllGrouped);
  ASSERT_EQ(shown.size(), 2u);
  for (int id : {ctl::kAccountChooser, ctl::kLotModeChooser, ctl::kLotViewChooser, ctl::kLotYearChooser,
                 ctl::kLotPeriodChooser, ctl::kLotSecurityTypeChooser}) {
    Chooser(id).ClearSelection();
    // Each chooser stays cleared while the next one is tried. The refusals must leave the last
    // accepted choices in place, so the key, the view and the rows are compared with those from
    // before the loop.
    EXPECT_EQ(Send(&Chooser(id)), -1) << id;
  }
  EXPECT_EQ(m_page->GetAccountKey(), "-1");
  EXPECT_EQ(m_page->GetCriteria().m_nViewType, GroupsViewTypeAllGrouped);
  EXPECT_EQ(Rows().size(), shown.size());
  // A view outside the list's views changes no list.
  Chooser(ctl::kLotViewChooser).SetItems(std::vector<std::string>(20, "view"));
  Chooser(ctl::kLotViewChooser).SetCurSel(17);
  EXPECT_EQ(Send(&Chooser(ctl::kLotViewChooser)), 0);
  EXPECT_EQ(Rows().size(), shown.size());
  EXPECT_FALSE(m_page->IsRefreshPending());
  // Without a grouping: -1, no row, the totals kept.
  DestroyGroupManager();
  DBQueryResult rows;
  EXPECT_EQ(m_page->FillGroupedRows(rows, GroupsViewTypeAllGrouped), -1);
  EXPECT_EQ(m_page->FillNotGroupedRows(rows, GroupsViewTypeAllNotGrouped), -1);
  EXPECT_EQ(rows.size(), 0u);
  EXPECT_EQ(Total(ctl::kTotalQuantity), "200");
}

TEST_F(GroupsScreen, FixedPairsAnswerTheEditRestrictions) {
  const std::string autoBuy = Add({"AAA", TransActionBuy, 100, 10, "2010-03-01 10:00:00"});
  Add({"AAA", TransActionSale, 100, 12, "2010-04-01 10:00:00"});
  const std::string manualBuy = Add({"BBB", TransActionBuy, 10, 10, "2010-03-01 10:00:00", 2});
  const std::string manualSell = Add({"BBB", TransActionSale, 10, 12, "2010-04-01 10:00:00", 2});
  // The manual pair lies in account 2 and the automatic one in account 1, so that the question
  // about fixed groups has a different answer for each account.
  StoreGroup(GroupTypeManual, manualBuy, manualSell, 10);
  Open();
  int type = -1;
  // A false answer leaves type untouched, which is why it starts at -1 and is checked again. It is
  // reset before the later lookup so that an old value cannot pass for a new one.
  EXPECT_FALSE(m_page->GetFixedGroupType(autoBuy, type));
  EXPECT_EQ(type, -1);
  ASSERT_TRUE(m_page->GetFixedGroupType(manualBuy, type));
  EXPECT_EQ(type, GroupTypeManual);
  type = -1;
  ASSERT_TRUE(HGroupDAO::GetFixedGroupType(manualSell, type));
  EXPECT_EQ(type, GroupTypeManual);
  EXPECT_FALSE(m_page->AccountHasFixedGroups("1"));
  EXPECT_TRUE(m_page->AccountHasFixedGroups("2"));
  unsigned msg = 0;
  // The edit rule refuses the trade of the manual pair and allows the one that was paired
  // automatically, although both are fully grouped.
  EXPECT_FALSE(CanModifyTransaction(manualBuy, msg, false));
  EXPECT_EQ(msg, 61264u);
  EXPECT_TRUE(CanModifyTransaction(autoBuy, msg, false));

  EXPECT_FALSE(m_page->AccountHasLockedTransactions("1"));
  // The question is asked before and after the lock, so the true answer can come only from the
  // locked pair.
  ASSERT_TRUE(LockPairOf("AAA"));
  EXPECT_TRUE(m_page->AccountHasLockedTransactions("1"));
}

TEST_F(GroupsScreen, TheDataSetHookLoadsTheGroupsOncePerDataSet) {
  const std::string buy = Add({"BBB", TransActionBuy, 10, 10, "2010-03-01 10:00:00"});
  const std::string sell = Add({"BBB", TransActionSale, 10, 12, "2010-04-01 10:00:00"});
  StoreGroup(GroupTypeManual, buy, sell, 10);
  Open();
  HGroupManager* manager = GetGroupManager();
  ASSERT_NE(manager, nullptr);
  // A new data set: the engine opens its groupings; the page data records
  // that, and holds no grouping of the manager's.
  ASSERT_TRUE(ResetPageData("default"));
  const HTaxGroup* fixed = manager->GetFixedGroups();
  ASSERT_NE(fixed, nullptr);
  ISerializable* record = GetPageData()->GetObject(PageIdManualLots);
  ASSERT_NE(dynamic_cast<HGroupsLoaded*>(record), nullptr);
  // The page data deletes the objects it holds. The record must therefore be a separate object, or
  // a reset would delete a grouping that still belongs to the manager.
  EXPECT_NE(static_cast<const void*>(record), static_cast<const void*>(fixed));
  // The same data set again: nothing loaded again.
  EXPECT_EQ(m_page->processMessage(PageMsgFileLoaded, 0), 0);
  // The same pointers as before show that the second notice replaced neither the manager's groups
  // nor the record.
  EXPECT_EQ(manager->GetFixedGroups(), fixed);
  EXPECT_EQ(GetPageData()->GetObject(PageIdManualLots), record);
  int type = -1;
  EXPECT_TRUE(m_page->GetFixedGroupType(buy, type));

  // The page data and the exit each delete only their own.
  m_page.reset();
  ASSERT_TRUE(ResetPageData("default"));
  DestroyPageManagers();
  EXPECT_EQ(GetGroupManager(), nullptr);
}

TEST_F(GroupsScreen, WithoutTheEngineThePageLoadsTheStoredGroupsItself) {
  const std::string buy = Add({"BBB", TransActionBuy, 10, 10, "2010-03-01 10:00:00"});
  const std::string sell = Add({"BBB", TransActionSale, 10, 12, "2010-04-01 10:00:00"});
  StoreGroup(GroupTypeManual, buy, sell, 10);
  // Takes the place of Open(): the symbols, the manager and the client are set up by hand, and no
  // engine has read the stored groups. The null check below confirms that before the page is asked
  // to load them.
  ASSERT_TRUE(HSymbolCache::Instance(false)->LoadAll());
  CreateGroupManager();
  ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  // Lives in the test body with no host attached, so it is gone before TearDown runs.
  HManualLotsScreen page;
  HGroupManager* manager = GetGroupManager();
  ASSERT_EQ(manager->GetFixedGroups(), nullptr);
  EXPECT_EQ(page.processMessage(PageMsgFileLoaded, 0), 0);
  const HTaxGroup* fixed = manager->GetFixedGroups();
  ASSERT_NE(fixed, nullptr);
  int type = -1;
  EXPECT_TRUE(page.GetFixedGroupType(buy, type));
  EXPECT_EQ(page.processMessage(PageMsgFileLoaded, 0), 0);
  EXPECT_EQ(manager->GetFixedGroups(), fixed);
}

TEST_F(GroupsScreen, PrintingPrintsTheRowsAsShownInLandscapeOnly) {
  const std::string buy = Add({"AAA", TransActionBuy, 100, 10, "2010-03-01 10:00:00"});
  const std::string sell = Add({"AAA", TransActionSale, 100, 12, "2010-04-01 10:00:00"});
  Open();
  const std::vector<HRow> shown = Show(GroupsViewTypeAllGrouped);
  qmtest::RecordingPrintDevice device;
  device.SetLetter(600, true);
  HViewDataModel model;
  device.SetPrintModel(&model);
  // Preparing fills the print model and works out the page count. The drawing is done by the later
  // print message, so the calls are cleared in between.
  EXPECT_EQ(m_host.SendPageMessage(PageMsgPreparePrint, reinterpret_cast<std::intptr_t>(&device)), 0);
  ASSERT_EQ(model.rows.size(), shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(model.rows[i][kId], shown[i][kId]);
  EXPECT_EQ(device.GetPageCount(), 1);

  // The page: the rows in display order, under twelve headings.
  auto texts = [&device] {
    Strings out;
    for (const std::string& call : device.CallsStartingWith("DrawText(")) {
      // Takes the text between the first quote and the end of the call, less the closing quote and
      // bracket. For a call ending in "AAA") with the first quote at position q, the length is q +
      // 6, and q + 6 - q - 3 leaves 3 characters. It relies on the text being the last argument.
      const std::size_t quote = call.find('"');
      out.push_back(call.substr(quote + 1, call.size() - quote - 3));
    }
    return out;
  };
  device.ClearCalls();
  EXPECT_EQ(m_host.SendPageMessage(PageMsgPrint, reinterpret_cast<std::intptr_t>(&device)), 0);
  Strings printed = texts();
  const auto first = std::find(printed.begin(), printed.end(), buy);
  const auto second = std::find(printed.begin(), printed.end(), sell);
  ASSERT_NE(first, printed.end());
  ASSERT_NE(second, printed.end());
  EXPECT_LT(first - printed.begin(), second - printed.begin());
  EXPECT_EQ(std::count(printed.begin(), printed.end(), "Symbol"), 1);
  // Under the title of the view.
  const std::string title = HManualLotsPrinter::Title(GroupsViewTypeAllGrouped);
  ASSERT_FALSE(title.empty());
  const Strings titled = device.CallsStartingWith("TextOut(");
  EXPECT_EQ(std::count_if(titled.begin(), titled.end(),
                          [&title](const std::string& call) { return call.find(title) != std::string::npos; }),
            1);

  // "By Symbol": eleven columns, without Symbol.
  qmtest::FakeChooser& securities = Chooser(ctl::kLotSecurityList);
  HTable rows;
  rows.push_back({"AAA", "AAA", "0", ""});
  securities.SetData(rows);
  securities.SetCurSel(0);
  ASSERT_EQ(Send(&securities), 0);
  ASSERT_EQ(Show(GroupsViewTypeAllGrouped, 11).size(), 2u);
  device.ClearCalls();
  EXPECT_EQ(m_host.SendPageMessage(PageMsgPrint, reinterpret_cast<std::intptr_t>(&device)), 0);
  // Replaces the texts of the first printing, so the iterators first and second are not valid from
  // here on.
  printed = texts();
  EXPECT_EQ(std::count(printed.begin(), printed.end(), "Symbol"), 0);
  EXPECT_EQ(std::count(printed.begin(), printed.end(), "Quantity"), 1);

  // A portrait device prints nothing.
  device.SetLetter(600, false);
  device.ClearCalls();
  EXPECT_EQ(m_host.SendPageMessage(PageMsgPrint, reinterpret_cast<std::intptr_t>(&device)), 0);
  EXPECT_TRUE(device.Calls().empty());
}

TEST_F(GroupsScreen, RemovalRefusesALockedTradeAndRefreshesAfterARemoval) {
  const std::string buy = Add({"AAA", TransActionBuy, 100, 10, "2010-03-01 10:00:00"});
  const std::string sell = Add({"AAA", TransActionSale, 100, 12, "2010-04-01 10:00:00"});
  const std::string loose = Add({"BBB", TransActionBuy, 5, 1, "2010-03-01 10:00:00"});
  Open();
  ASSERT_TRUE(LockPairOf("AAA"));
  // The restriction texts enter the string table with the first refusal
  // shown by the edit rule itself.
  unsigned msg = 0;
  EXPECT_FALSE(CanModifyTransaction(sell, msg, true));
  EXPECT_EQ(msg, 61330u);
  // The refusal above was shown with a message of its own. Clearing it lets the count of one below
  // stand for the page's refusal alone.
  qmtest::Messages().Clear();
  TransactionSelection locked{{sell, {"AAA", "Sell"}}};
  EXPECT_EQ(m_host.SendPageMessage(PageMsgDelete, reinterpret_cast<std::intptr_t>(&locked)), -1);
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages().back().flags & platform::kMbIconWarning, platform::kMbIconWarning);
  // Position 0 means that the message starts with this sentence; more text may follow it.
  EXPECT_EQ(qmtest::Messages().Messages().back().text.find("You can not modify or delete a transaction that is involved "
                                                        "in a locked group."),
            0u) << qmtest::Messages().Messages().back().text;
  EXPECT_EQ(ScalarOf("select count(*) from trans_table"), "3");

  EXPECT_EQ(Column(Show(GroupsViewTypeAllNotGrouped), kId), (Strings{loose}));
  qmtest::Messages().Clear();
  // The answer is set before the delete message, so it is ready when the removal asks for
  // confirmation.
  qmtest::Messages().Answer(platform::kIdYes);
  TransactionSelection free{{loose, {"BBB", "Buy"}}};
  EXPECT_EQ(m_host.SendPageMessage(PageMsgDelete, reinterpret_cast<std::intptr_t>(&free)), 0);
  EXPECT_EQ(ScalarOf("select count(*) from trans_table"), "2");
  // The rows are read without another Show, so the empty list proves that the page refreshed
  // itself after the removal. The two AAA trades remain in the database but are grouped and do not
  // belong in this view.
  EXPECT_TRUE(Rows().empty());
  EXPECT_NE(buy, "");
}

}  // namespace
