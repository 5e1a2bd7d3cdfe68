// The Groups screen's change-grouping view: the closing, opening and grouped
// lists with their free quantities, the work pair built from one close and
// one open, storing it as a manual group, and ungrouping, locking and
// unlocking pairs, over the embedded database with the real group manager,
// locker and corporate-action engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGainLossLines.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HReportTotals.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "screens/HPageData.h"
#include "screens/framework/ControlIds.h"
#include "screens/groups/HManualLotsScreen.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/FakeControls.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

using qmtest::Exec;
using qmtest::ScalarOf;

// Filled by position in the tests, so the order of the fields matters; account and commission may
// be left out. The commission is for the whole trade, not per share.
struct Trade {
  std::string symbol;
  int action;
  double qty;
  double price;
  std::string when;  // "YYYY-MM-DD HH:MM:SS", local
  int account = 1;
  double commission = 0.0;
};

// A test first stores trades with Add and groups with StoreGroup, then calls Open, which starts
// the engine and attaches the page, and then acts through the fake controls and page messages.
// Results are read from the lists, the work pair and the database. A trade stored after Open has
// to be announced with NotifyStoredChange and followed by a refresh.
class ManualPairs : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    // The clock is fixed after every trade date used here, so results do not depend on the day the
    // tests run. The second account exists for the case of an open and a close in different
    // accounts.
    m_clock = std::make_unique<qmtest::PinnedClock>(2010, 12, 16, 12, 0, 0);
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Second"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                     "('AAA', 'AAA', 0, 'alpha'), ('AAB', 'AAB', 0, 'alpha new'), ('BBB', 'BBB', 0, 'beta')"));
  }

  void TearDown() override {
    // The page goes first, while the engine and the host's controls it was attached to still
    // exist. The two precision globals that Open changes are put back afterwards, as they would
    // otherwise carry over into other tests.
    m_page.reset();
    qmtest::ScreenEngineTest::TearDown();
    g_nScreensPrecision = -1;
    g_nDefaultPrecision = 6;
  }

  // Stores one trade and returns its transaction id as text, the form in which the lists show it
  // in cell 0.
  static std::string Add(const Trade& t) {
    TransRecord rec = qmtest::TradeRecord(t.symbol, t.action, t.qty, t.price, t.when, t.account);
    rec.Set(TransColumnCommission, FormatNumber(t.commission, false, 6, true));
    // The commission raises the total of an opening trade and lowers that of any other: a buy of
    // 70 at 10 with 7 gives 707, a sale of 100 at 15 with 10 gives 1490.
    const double total = t.qty * t.price + (TransPosOfAction(t.action) == TransPosOpen ? 1 : -1) * t.commission;
    rec.Set(TransColumnTotal, FormatNumber(total, false, 6, true));
    return qmtest::StoreTrade(rec);
  }

  // Writes the group straight into the table, past the group manager, so it must run before Open
  // for the first grouping to take it in. An empty close is stored as NULL, and the gains are
  // stored as 0.
  static void StoreGroup(int type, const std::string& open, const std::string& close, double qty, int locked = 0) {
    // The table keeps quantities in millionths: 40 becomes 40000000.
    const std::string q = std::to_string(static_cast<long long>(qty * 1000000));
    ASSERT_TRUE(Exec("insert into grp_table (grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, trans_id_open, "
                     "trans_id_close, grp_open_qty, grp_locked) values (" +
                     q + ", 0, 0, 0, " + std::to_string(type) + ", " + open + ", " +
                     (close.empty() ? std::string("NULL") : close) + ", " + q + ", " + std::to_string(locked) +
                     ")"));
  }

  // The engine and the page in view 14 on the symbol, all accounts, the
  // year chooser on the item.
  void Open(const std::string& symbol, int yearItem = 0) {
    // Fills in everything the page reads before attaching it, and then sends the selections one by
    // one, the security last, so that the lists are filled for the accounts, view and year already
    // chosen.
    ASSERT_TRUE(StartEngine());
    g_nScreensPrecision = 2;
    g_nDefaultPrecision = 6;
    for (int id : {ctl::kAccountChooser, ctl::kLotSecurityTypeChooser, ctl::kLotSecurityList, ctl::kLotModeChooser,
                   ctl::kLotViewChooser, ctl::kLotRangeTypeChooser, ctl::kLotYearChooser, ctl::kLotPeriodChooser,
                   ctl::kOpenSideChooser, ctl::kCloseSideChooser, ctl::kGroupedTypeChooser}) {
      // A test may call Open more than once. Controls made by the first call stay registered with
      // the host and are used again, which also keeps the references and pointers to them valid.
      if (m_choosers.count(id)) continue;
      m_choosers[id] = std::make_unique<qmtest::FakeChooser>();
      m_host.AddDataControl(id, m_choosers[id].get());
    }
    for (int id : {ctl::kOpenLotsList, ctl::kCloseLotsList, ctl::kGroupedPairsList, ctl::kPairDetailsList}) {
      if (m_lists.count(id)) continue;
      m_lists[id] = std::make_unique<qmtest::FakeListControl>();
      m_host.AddDataControl(id, m_lists[id].get());
    }
    // The host owns the text and button adapters.
    for (int id : {ctl::kCloseSelectedQuantity, ctl::kOpenSelectedQuantity, ctl::kPairTermTotals}) {
      if (m_texts.count(id)) continue;
      m_texts[id] = new qmtest::FakeTextControl;
      m_host.AddTextControl(id, m_texts[id]);
    }
    for (int id : {ctl::kGroupButton, ctl::kUngroupButton, ctl::kClearPairButton, ctl::kLockButton,
                   ctl::kUnlockButton}) {
      if (m_buttons.count(id)) continue;
      m_buttons[id] = new qmtest::FakeButtonControl;
      m_host.AddButtonControl(id, m_buttons[id]);
    }
    m_host.AddDateControl(ctl::kLotFromDate, &m_from);
    m_host.AddDateControl(ctl::kLotToDate, &m_to);
    // These texts are placeholders; only the number of items counts, since an index can be chosen
    // only if its item exists. View 14 needs fifteen items.
    Chooser(ctl::kLotModeChooser).SetItems(std::vector<std::string>(12, "mode"));
    Chooser(ctl::kLotViewChooser).SetItems(std::vector<std::string>(15, "view"));
    Chooser(ctl::kLotRangeTypeChooser).SetItems({"From && To Dates", "Year && Tax Period"});
    // The tests choose a year by its index here: 0 is "All", 1 is 2005, 2 is 2007 and 4 is 2009.
    // Inserting a year would shift those numbers.
    Chooser(ctl::kLotYearChooser).SetItems({"All", "2005", "2007", "2008", "2009", "2010"});
    Chooser(ctl::kLotPeriodChooser).SetItems(std::vector<std::string>(9, "period"));
    Chooser(ctl::kOpenSideChooser).SetItems({"Manually Groupable", "Not Grouped"});
    Chooser(ctl::kCloseSideChooser).SetItems({"Manually Groupable", "Not Grouped"});
    Chooser(ctl::kGroupedTypeChooser).SetItems({"All Groups", "Manual Groups", "Auto Groups"});
    for (int id : {ctl::kLotModeChooser, ctl::kLotYearChooser, ctl::kLotPeriodChooser, ctl::kOpenSideChooser,
                   ctl::kCloseSideChooser, ctl::kGroupedTypeChooser})
      Chooser(id).SetCurSel(0);
    Chooser(ctl::kLotViewChooser).SetCurSel(GroupsViewTypeGroupsGrouped);
    // Item 1 makes the year and period choosers set the range, not the two date controls.
    Chooser(ctl::kLotRangeTypeChooser).SetCurSel(1);
    m_page = std::make_unique<HManualLotsScreen>();
    ASSERT_EQ(qmtest::AttachActive(m_host, *m_page), 0);
    qmtest::FakeChooser& accounts = Chooser(ctl::kAccountChooser);
    // The key "-1" stands for all accounts. SetCurSel and SelectKey only change the fake control;
    // the page learns of the choice through Send.
    qmtest::SelectKey(accounts, "-1");
    ASSERT_EQ(Send(&accounts), 0);
    ASSERT_EQ(Send(&Chooser(ctl::kLotViewChooser)), 0);
    Chooser(ctl::kLotYearChooser).SetCurSel(yearItem);
    ASSERT_EQ(Send(&Chooser(ctl::kLotYearChooser)), 0);
    Security(symbol);
  }

  // Offers the page a list with just this security and chooses it. With an empty symbol the list
  // is empty and nothing is chosen, but the change is still sent, so the page has to react to
  // having no security.
  void Security(const std::string& symbol) {
    qmtest::FakeChooser& securities = Chooser(ctl::kLotSecurityList);
    HTable rows;
    if (!symbol.empty()) rows.push_back({symbol, symbol, "0", ""});
    securities.SetData(rows);
    securities.SetCurSel(symbol.empty() ? -1 : 0);
    ASSERT_EQ(Send(&securities), 0);
  }

  // These lookups are for ids that Open has registered. Any other id would add an empty entry to
  // the map and dereference a null pointer.
  qmtest::FakeChooser& Chooser(int id) { return *m_choosers[id]; }
  qmtest::FakeListControl& List(int id) { return *m_lists[id]; }
  std::string Text(int id) { return m_texts[id]->text; }
  bool Enabled(int id) { return m_buttons[id]->enabled; }

  int Send(IControl* control) { return qmtest::SendSelChange(m_host, control); }
  // The tests expect 0 when the page carried the action out and -1 when it refused or when a part
  // of it failed.
  int Message(int code) { return m_host.SendPageMessage(code, 0); }

  // The item of the list whose cell holds the text; -1 when none.
  int Find(int list, int cell, const std::string& text) {
    for (int i = 0; i < List(list).GetCount(); ++i) {
      HRow row;
      List(list).GetRow(i, row);
      // The length is checked first because a row may have fewer cells than the one asked for. The
      // first match wins.
      if (row.size() > static_cast<size_t>(cell) && row[cell] == text) return i;
    }
    return -1;
  }

  HRow Row(int list, int item) {
    HRow row;
    List(list).GetRow(item, row);
    return row;
  }

  // Chooses the lot of the list by its transaction id (none for "").
  int Choose(int list, const std::string& id) {
    // The old selection is cleared first, so exactly one lot is chosen. An id that is not in the
    // list ends as -1, the same as choosing none; a test that depends on the lot being there
    // checks it separately.
    List(list).ClearSelection();
    List(list).SetCurSel(id.empty() ? -1 : Find(list, 0, id));
    return Send(&List(list));
  }

  // Selects the grouped rows of the group ids.
  int SelectGrouped(const std::vector<std::string>& ids) {
    qmtest::FakeListControl& list = List(ctl::kGroupedPairsList);
    list.ClearSelection();
    for (const std::string& id : ids) {
      const int item = Find(ctl::kGroupedPairsList, 0, id);
      // ASSERT cannot be used in a function that returns a value, so a missing id is recorded as a
      // failure and the loop goes on.
      EXPECT_GE(item, 0) << id;
      list.rows.AddToSelection(item);
    }
    // One message after the whole selection is built, so the page judges all rows together.
    return Send(&list);
  }

  // Item 0 is "Manually Groupable", where quantities held by unlocked automatic pairs still count
  // as free; item 1 is "Not Grouped", where they do not.
  void SideModes(int open, int close) {
    Chooser(ctl::kOpenSideChooser).SetCurSel(open);
    ASSERT_EQ(Send(&Chooser(ctl::kOpenSideChooser)), 0);
    Chooser(ctl::kCloseSideChooser).SetCurSel(close);
    ASSERT_EQ(Send(&Chooser(ctl::kCloseSideChooser)), 0);
  }

  // Asked anew at every use, so that no test holds on to a grouping across a regroup. It is null
  // while there is no group manager, so PairOfClose needs a running engine.
  static HTaxGroup* Current() {
    HGroupManager* manager = GetGroupManager();
    return manager ? manager->GetGroups() : nullptr;
  }

  // The id of the pair of the current grouping that closes with the trade.
  static std::string PairOfClose(const std::string& closeId) {
    // Open-only pairs have no close and are passed over. Tests look a pair up by its sale again
    // after locking or regrouping, because the pair may then carry another id.
    for (const auto& entry : *Current())
      if (entry.second->m_Close && entry.second->m_Close->m_Id == closeId) return std::to_string(entry.second->m_Id);
    return "";
  }

  // The names come in the fixed order of this table, not in the order the buttons were switched
  // on, so an expected list must be written as Group, Ungroup, Clear, Lock, Unlock.
  std::vector<std::string> Buttons() {
    std::vector<std::string> on;
    const std::pair<int, const char*> names[] = {{ctl::kGroupButton, "Group"},
                                                 {ctl::kUngroupButton, "Ungroup"},
                                                 {ctl::kClearPairButton, "Clear"},
                                                 {ctl::kLockButton, "Lock"},
                                                 {ctl::kUnlockButton, "Unlock"}};
    for (const auto& [id, name] : names)
      if (Enabled(id)) on.push_back(name);
    return on;
  }

  // Held by pointer so that SetUp can create it after the base class has set up.
  std::unique_ptr<qmtest::PinnedClock> m_clock;
  // Declared before the maps and therefore destroyed after them. The host refers to the choosers
  // and lists that the maps own, while the texts and buttons belong to the host and the maps only
  // point to them.
  qmtest::ScriptedPageHost m_host;
  std::map<int, std::unique_ptr<qmtest::FakeChooser>> m_choosers;
  std::map<int, std::unique_ptr<qmtest::FakeListControl>> m_lists;
  std::map<int, qmtest::FakeTextControl*> m_texts;
  std::map<int, qmtest::FakeButtonControl*> m_buttons;
  qmtest::FakeDateControl m_from, m_to;
  std::unique_ptr<HManualLotsScreen> m_page;
};

using Strings = std::vector<std::string>;

// One lot of 100 with 40 grouped by hand and 30 grouped automatically. In the open list cell 0 is
// the transaction id, cell 3 the free quantity and cell 22 the eligibility; in the grouped list
// cell 0 is the pair's id, cell 1 its kind, cell 5 the symbol and cell 11 the lock.
TEST_F(ManualPairs, FreeQuantityFollowsTheSideModesAndTheLocks) {
  const std::string buy = Add({"AAA", TransActionBuy, 100, 10, "2010-01-04 10:00:00"});
  const std::string manualSale = Add({"AAA", TransActionSale, 40, 12, "2010-02-01 10:00:00"});
  const std::string autoSale = Add({"AAA", TransActionSale, 30, 12, "2010-03-01 10:00:00"});
  StoreGroup(GroupTypeManual, buy, manualSale, 40);
  Open("AAA");
  const int quantity = 3;
  struct Case {
    int mode;
    std::string shown;
  };
  // In mode 0 only the manual 40 are taken, 100 - 40 = 60. In mode 1 the automatic 30 count as
  // well, which leaves 30.
  for (const Case& c : {Case{0, "60 (of 100)"}, Case{1, "30 (of 100)"}}) {
    SideModes(c.mode, c.mode);
    const int item = Find(ctl::kOpenLotsList, 0, buy);
    ASSERT_GE(item, 0) << c.mode;
    EXPECT_EQ(Row(ctl::kOpenLotsList, item)[quantity], c.shown) << c.mode;
    EXPECT_EQ(Row(ctl::kOpenLotsList, item).size(), 23u);
    // The sale fully grouped by hand is absent in both modes; the automatic
    // one only when the automatic pair counts.
    EXPECT_EQ(Find(ctl::kCloseLotsList, 0, manualSale), -1);
    EXPECT_EQ(Find(ctl::kCloseLotsList, 0, autoSale) >= 0, c.mode == 0) << c.mode;
  }
  // The automatic pair locked through the view: 30 free in both modes.
  SideModes(0, 0);
  const std::string autoId = PairOfClose(autoSale);
  ASSERT_FALSE(autoId.empty());
  // Kind "0" in this list is an unlocked automatic pair. It is not the stored grp_type, where 0
  // means a manual group.
  EXPECT_EQ(Row(ctl::kGroupedPairsList, Find(ctl::kGroupedPairsList, 0, autoId))[1], "0");
  ASSERT_EQ(SelectGrouped({autoId}), 0);
  EXPECT_EQ(Buttons(), (Strings{"Lock"}));
  ASSERT_EQ(Message(PageMsgLock), 0);
  for (int mode : {0, 1}) {
    // A locked automatic pair is as fixed as a manual one, so its 30 are no longer free in mode 0
    // either: 100 - 40 - 30 = 30.
    SideModes(mode, mode);
    EXPECT_EQ(Row(ctl::kOpenLotsList, Find(ctl::kOpenLotsList, 0, buy))[quantity], "30 (of 100)") << mode;
  }
  const HRow locked = Row(ctl::kGroupedPairsList, Find(ctl::kGroupedPairsList, 0, PairOfClose(autoSale)));
  ASSERT_EQ(locked.size(), 12u);
  // Locking turned kind "0" into "3". A locked manual pair has kind "4".
  EXPECT_EQ(locked[1], "3");
  EXPECT_EQ(locked[11], "1");
}

TEST_F(ManualPairs, OpeningsOfAnyYearClosingsOfThePeriodAndTheGroupedKinds) {
  // A lot bought in 1995 must still be offered for a sale of 2009; the chosen year limits the
  // closings, not the openings.
  const std::string old = Add({"AAA", TransActionBuy, 100, 5, "1995-06-01 10:00:00"});
  const std::string buy = Add({"AAA", TransActionBuy, 50, 8, "2008-06-01 10:00:00"});
  const std::string early = Add({"AAA", TransActionSale, 10, 9, "2008-09-01 10:00:00"});
  const std::string inPeriod = Add({"AAA", TransActionSale, 20, 9, "2009-09-01 10:00:00"});
  const std::string manual = Add({"AAA", TransActionSale, 30, 9, "2009-10-01 10:00:00"});
  StoreGroup(GroupTypeManual, old, manual, 30, 1);
  Open("AAA", 4);  // 2009
  EXPECT_GE(Find(ctl::kOpenLotsList, 0, old), 0);
  EXPECT_GE(Find(ctl::kOpenLotsList, 0, buy), 0);
  EXPECT_GE(Find(ctl::kCloseLotsList, 0, inPeriod), 0);
  // The sale of 2008 lies outside the chosen year, so it is missing although the buys before it
  // are listed.
  EXPECT_EQ(Find(ctl::kCloseLotsList, 0, early), -1);
  // The locked manual pair; open-only pairs never listed.
  const int item = Find(ctl::kGroupedPairsList, 0, PairOfClose(manual));
  ASSERT_GE(item, 0);
  EXPECT_EQ(Row(ctl::kGroupedPairsList, item)[1], "4");
  EXPECT_EQ(Row(ctl::kGroupedPairsList, item)[11], "1");
  EXPECT_EQ(Row(ctl::kGroupedPairsList, item)[5], "AAA");
  // The remainders of the two buys are open-only pairs: never listed.
  int openOnly = 0;
  for (const auto& entry : *Current()) {
    if (entry.second->m_GroupType != GroupTypeOpenOnly) continue;
    ++openOnly;
    EXPECT_EQ(Find(ctl::kGroupedPairsList, 0, std::to_string(entry.second->m_Id)), -1);
  }
  EXPECT_GT(openOnly, 0);
  // Of the two pairs that close in 2009, one is automatic (kind 0) and one is manual and locked
  // (kind 4); the manual view has to include locked pairs too.
  const struct {
    int type;
    std::set<std::string> kinds;
  } cases[] = {{GroupedViewAll, {"0", "4"}}, {GroupedViewManualOnly, {"4"}}, {GroupedViewAutoOnly, {"0"}}};
  for (const auto& c : cases) {
    Chooser(ctl::kGroupedTypeChooser).SetCurSel(c.type);
    ASSERT_EQ(Send(&Chooser(ctl::kGroupedTypeChooser)), 0);
    std::set<std::string> kinds;
    for (int i = 0; i < List(ctl::kGroupedPairsList).GetCount(); ++i) kinds.insert(Row(ctl::kGroupedPairsList, i)[1]);
    EXPECT_EQ(kinds, c.kinds) << c.type;
  }
  // No security: the three lists emptied.
  Security("");
  // Without a security the refresh reports -1, but it must still empty the lists, or the rows of
  // the previous security would stay on the screen.
  EXPECT_EQ(m_page->refreshChangeGrpingView(), -1);
  for (int id : {ctl::kOpenLotsList, ctl::kCloseLotsList, ctl::kGroupedPairsList})
    EXPECT_EQ(List(id).GetCount(), 0) << id;
}

// A close of 100 with 40 grouped by hand and an open of 70.
class PairedLots : public ManualPairs {
 protected:
  // The manual group takes 40 of the sale of 100 and leaves 60 free, less than the 70 of the open.
  // Both commissions come to 0.10 a share. It must run before Open, since the group is written
  // straight to the table.
  void Build() {
    m_prior = Add({"AAA", TransActionBuy, 40, 9, "2007-01-02 10:00:00"});
    m_open = Add({"AAA", TransActionBuy, 70, 10, "2008-03-01 10:00:00", 1, 7.0});
    m_close = Add({"AAA", TransActionSale, 100, 15, "2009-03-02 09:00:00", 1, 10.0});
    StoreGroup(GroupTypeManual, m_prior, m_close, 40);
  }
  std::string m_prior, m_open, m_close;
};

TEST_F(PairedLots, TheWorkPairSharesTheFreeQuantityAndShowsItsGainByCalendarTerm) {
  Build();
  Open("AAA");
  // The close has to be chosen first: opens are judged against it, and without one none is
  // accepted.
  ASSERT_EQ(Choose(ctl::kCloseLotsList, m_close), 0);
  ASSERT_EQ(Choose(ctl::kOpenLotsList, m_open), 0);
  const HTaxGroupPair* pair = m_page->GetWorkPair();
  ASSERT_TRUE(pair && pair->m_Open && pair->m_Close);
  // The smaller free quantity decides: 60 of the close against 70 of the open. The open keeps 10
  // and the close nothing.
  EXPECT_DOUBLE_EQ(pair->m_Quantity, 60.0);
  EXPECT_DOUBLE_EQ(pair->m_Open->m_QuantityUsed, 60.0);
  EXPECT_DOUBLE_EQ(pair->m_Open->m_QuantityAvail, 10.0);
  EXPECT_DOUBLE_EQ(pair->m_Close->m_QuantityAvail, 0.0);
  EXPECT_DOUBLE_EQ(pair->m_Open->m_UnitPrice, 10.0);
  // The commission is shared by quantity: 7 * 60 / 70 = 6.
  EXPECT_NEAR(pair->m_Open->m_Commission, 6.0, 1e-9);
  EXPECT_EQ(Text(ctl::kOpenSelectedQuantity), "Selected Quantity:60");
  EXPECT_EQ(Text(ctl::kCloseSelectedQuantity), "Selected Quantity:60");
  // The cost is 60 * 10 + 6 = 606 and the proceeds are 60 * 15 - 10 * 60 / 100 = 894, a gain of
  // 288. From 1 March 2008 to 2 March 2009 is more than a year by the calendar, so the gain is
  // long-term, although the sale is earlier in the day than the buy.
  EXPECT_EQ(Text(ctl::kPairTermTotals),
            "         Short Term: 0.00          Long Term: 288.00     Very Long Term: 0.00");
  ASSERT_EQ(List(ctl::kPairDetailsList).GetCount(), 2);
  // Row 0 is the open and row 1 the close; cell 5 holds the quantity and cell 7 the signed amount,
  // negative for the money paid.
  EXPECT_EQ(Row(ctl::kPairDetailsList, 0)[5], "60");
  EXPECT_EQ(Row(ctl::kPairDetailsList, 0)[7], "-606.00");
  EXPECT_EQ(Row(ctl::kPairDetailsList, 1)[7], "894.00");
  EXPECT_EQ(Buttons(), (Strings{"Group", "Clear"}));
}

TEST_F(PairedLots, GroupStoresAFixedManualPairThatSurvivesRegrouping) {
  Build();
  Open("AAA");
  ASSERT_EQ(Choose(ctl::kCloseLotsList, m_close), 0);
  ASSERT_EQ(Choose(ctl::kOpenLotsList, m_open), 0);
  ASSERT_EQ(Message(PageMsgGroup), 0);
  const std::string where = " from grp_table where trans_id_open = " + m_open + " and trans_id_close = " + m_close;
  EXPECT_EQ(ScalarOf("select grp_type" + where), "0");
  // The division returns further decimals, so only the start of the text is compared. Quantities
  // and gains are both stored in millionths.
  EXPECT_EQ(ScalarOf("select grp_qty / 1000000" + where).substr(0, 3), "60.");
  EXPECT_EQ(ScalarOf("select grp_open_qty / 1000000" + where).substr(0, 3), "60.");
  EXPECT_EQ(ScalarOf("select round(grp_lt_gl / 1000000, 2)" + where), "288.00");
  // A fresh work pair; the lists lost their choice.
  ASSERT_NE(m_page->GetWorkPair(), nullptr);
  EXPECT_EQ(m_page->GetWorkPair()->m_Close, nullptr);
  EXPECT_EQ(m_page->GetWorkPair()->m_Open, nullptr);
  EXPECT_EQ(List(ctl::kCloseLotsList).GetCurSel(), -1);
  // Regrouped from scratch, the pair stays as stored.
  ReloadManagers();
  // The flag makes the test fail if the pair is missing, as the checks inside the loop would then
  // never run.
  bool found = false;
  for (const auto& entry : *Current()) {
    const HTaxGroupPair* p = entry.second;
    if (p->m_Open && p->m_Open->m_Id == m_open && p->m_Close && p->m_Close->m_Id == m_close) {
      found = true;
      EXPECT_EQ(p->m_GroupType, GroupTypeManual);
      EXPECT_DOUBLE_EQ(p->m_Quantity, 60.0);
      // The simplified Schedule D-1 lists it among the long-term lines.
      HTable shortRows, longRows, veryLongRows;
      // The totals object fills the three tables it is given by address. In a line, cell 7 is the
      // gain and cell 10 the quantity; they are compared as numbers because the cells are text.
      HReportTotals totals(&shortRows, &longRows, &veryLongRows);
      HGainLossLines::BuildSummary(totals, *p);
      ASSERT_EQ(longRows.size(), 1u);
      EXPECT_TRUE(shortRows.empty());
      EXPECT_DOUBLE_EQ(StrToDouble(longRows[0][7]), 288.0);
      EXPECT_DOUBLE_EQ(StrToDouble(longRows[0][10]), 60.0);
    }
  }
  EXPECT_TRUE(found);
}

// Another close chosen for a complete pair: the open matched to the first
// close goes, so nothing is stored with the first close's quantities.
TEST_F(PairedLots, AnotherCloseDropsTheOpenMatchedToTheFirst) {
  Build();
  const std::string second = Add({"AAA", TransActionSale, 20, 16, "2009-04-01 09:00:00", 1, 2.0});
  Open("AAA");
  ASSERT_EQ(Choose(ctl::kCloseLotsList, m_close), 0);
  ASSERT_EQ(Choose(ctl::kOpenLotsList, m_open), 0);
  ASSERT_NE(m_page->GetWorkPair()->m_Open, nullptr);
  ASSERT_EQ(Choose(ctl::kCloseLotsList, second), 0);
  EXPECT_EQ(m_page->GetWorkPair()->m_Open, nullptr);
  // With the open gone the pair is incomplete and Group refuses it. The single row still in the
  // table is the one that Build stored.
  EXPECT_EQ(Message(PageMsgGroup), -1);
  EXPECT_EQ(ScalarOf("select count(*) from grp_table"), "1");
  // Chosen again, the open is matched to the new close.
  ASSERT_EQ(Choose(ctl::kOpenLotsList, m_open), 0);
  ASSERT_NE(m_page->GetWorkPair()->m_Open, nullptr);
  // The new close has 20 and the open 70 free, so 20 are shared, not the 60 matched to the first
  // close.
  EXPECT_DOUBLE_EQ(m_page->GetWorkPair()->m_Quantity, 20.0);
  ASSERT_EQ(Message(PageMsgGroup), 0);
  EXPECT_EQ(ScalarOf("select round(grp_qty / 1000000) from grp_table where trans_id_close = " + second), "20");
}

TEST_F(PairedLots, AnOpenChosenFirstOrSharingNothingStoresNothing) {
  Build();
  Open("AAA");
  // No close is chosen yet, so the open is not taken into the pair, the selected quantity stays 0
  // and Group stores nothing beyond the row from Build.
  ASSERT_EQ(Choose(ctl::kOpenLotsList, m_open), 0);
  EXPECT_EQ(m_page->GetWorkPair()->m_Open, nullptr);
  EXPECT_EQ(Text(ctl::kOpenSelectedQuantity), "Selected Quantity:0");
  EXPECT_EQ(Message(PageMsgGroup), -1);
  EXPECT_EQ(ScalarOf("select count(*) from grp_table"), "1");
}

TEST_F(PairedLots, ARefusedStoreLeavesNoRowAndStartsAfresh) {
  Build();
  Open("AAA");
  ASSERT_EQ(Choose(ctl::kCloseLotsList, m_close), 0);
  ASSERT_EQ(Choose(ctl::kOpenLotsList, m_open), 0);
  // Kept only to compare addresses: after the refusal the page must hold another pair, so this one
  // must not be read any more.
  const HTaxGroupPair* assembled = m_page->GetWorkPair();
  // The trigger makes the database itself reject the insert, so the failure comes from the store
  // and not from the page's own checks.
  ASSERT_TRUE(Exec("create trigger refuse_group before insert on grp_table for each row "
                   "signal sqlstate '45000' set message_text = 'refused'"));
  EXPECT_EQ(Message(PageMsgGroup), -1);
  EXPECT_EQ(ScalarOf("select count(*) from grp_table"), "1");
  ASSERT_NE(m_page->GetWorkPair(), nullptr);
  EXPECT_NE(m_page->GetWorkPair(), assembled);
  EXPECT_EQ(m_page->GetWorkPair()->m_Close, nullptr);
  EXPECT_EQ(m_page->GetShownPair(), nullptr);
  // The trigger belongs to the table, not to this test, and would refuse every group stored later.
  ASSERT_TRUE(Exec("drop trigger refuse_group"));
}

TEST_F(ManualPairs, IneligibleOpensAreGreyedAndClearThePairsOpen) {
  // Each lot but the first fails for one reason against the sale of 2 March 2009: "later" was
  // opened after it, "other" is in account 2, "shortSale" is closed by a buy to cover and not by a
  // sale, and "used" has no free quantity.
  const std::string good = Add({"AAA", TransActionBuy, 10, 10, "2009-01-05 10:00:00"});
  const std::string later = Add({"AAA", TransActionBuy, 10, 10, "2009-06-05 10:00:00"});
  const std::string other = Add({"AAA", TransActionBuy, 10, 10, "2009-01-05 10:00:00", 2});
  const std::string shortSale = Add({"AAA", TransActionShortSale, 10, 10, "2009-01-06 10:00:00"});
  const std::string used = Add({"AAA", TransActionBuy, 10, 10, "2009-01-07 10:00:00"});
  const std::string close = Add({"AAA", TransActionSale, 10, 12, "2009-03-02 10:00:00"});
  const std::string usedClose = Add({"AAA", TransActionSale, 10, 12, "2009-01-09 10:00:00"});
  // The lot "used" has nothing free: it is not offered at all.
  StoreGroup(GroupTypeManual, used, usedClose, 10);
  Open("AAA");
  ASSERT_EQ(Choose(ctl::kCloseLotsList, close), 0);
  const struct {
    std::string id;
    std::string eligible;
  } cases[] = {{good, "1"}, {later, "0"}, {other, "0"}, {shortSale, "0"}};
  for (const auto& c : cases) {
    const int item = Find(ctl::kOpenLotsList, 0, c.id);
    ASSERT_GE(item, 0) << c.id;
    EXPECT_EQ(Row(ctl::kOpenLotsList, item)[22], c.eligible) << c.id;
    // The eligibility cell and the greyed state of the row are separate, so both are checked to
    // agree.
    EXPECT_EQ(List(ctl::kOpenLotsList).rows.IsDisabled(item), c.eligible == "0") << c.id;
  }
  EXPECT_EQ(Find(ctl::kOpenLotsList, 0, used), -1);
  // A greyed row still chosen leaves the pair without an open.
  ASSERT_EQ(Choose(ctl::kOpenLotsList, good), 0);
  ASSERT_NE(m_page->GetWorkPair()->m_Open, nullptr);
  ASSERT_EQ(Choose(ctl::kOpenLotsList, later), 0);
  EXPECT_EQ(m_page->GetWorkPair()->m_Open, nullptr);
  // The close is still in the pair, so it can be cleared but not grouped.
  EXPECT_EQ(Buttons(), (Strings{"Clear"}));
  // Without a close every open is greyed.
  ASSERT_EQ(Choose(ctl::kCloseLotsList, ""), 0);
  for (int i = 0; i < List(ctl::kOpenLotsList).GetCount(); ++i) EXPECT_EQ(Row(ctl::kOpenLotsList, i)[22], "0");
}

TEST_F(ManualPairs, ButtonsUngroupAndLockFollowTheSelectedKinds) {
  // Three pairs: a manual one, a locked manual one, an automatic one.
  const std::string b1 = Add({"AAA", TransActionBuy, 10, 10, "2010-01-04 10:00:00"});
  const std::string b2 = Add({"AAA", TransActionBuy, 10, 10, "2010-01-05 10:00:00"});
  const std::string b3 = Add({"AAA", TransActionBuy, 10, 10, "2010-01-06 10:00:00"});
  const std::string s1 = Add({"AAA", TransActionSale, 10, 12, "2010-02-01 10:00:00"});
  const std::string s2 = Add({"AAA", TransActionSale, 10, 12, "2010-02-02 10:00:00"});
  const std::string s3 = Add({"AAA", TransActionSale, 10, 12, "2010-02-03 10:00:00"});
  // The manual groups take b3 with s1 and b2 with s2, against the order of the dates. That leaves
  // b1 and s3 for the automatic pair.
  StoreGroup(GroupTypeManual, b3, s1, 10);
  StoreGroup(GroupTypeManual, b2, s2, 10, 1);
  Open("AAA");
  const std::string manual = PairOfClose(s1), lockedManual = PairOfClose(s2), automatic = PairOfClose(s3);
  ASSERT_FALSE(manual.empty() || lockedManual.empty() || automatic.empty());
  // A button is on only if its action suits every selected row: Ungroup needs unlocked manual
  // pairs, Lock unlocked pairs of either kind, Unlock locked ones. A locked and an unlocked pair
  // together switch on none.
  const struct {
    std::vector<std::string> rows;
    Strings buttons;
  } cases[] = {{{lockedManual}, {"Unlock"}},
               {{manual}, {"Ungroup", "Lock"}},
               {{automatic}, {"Lock"}},
               {{manual, automatic}, {"Lock"}},
               {{manual, lockedManual}, {}}};
  for (const auto& c : cases) {
    ASSERT_EQ(SelectGrouped(c.rows), 0);
    EXPECT_EQ(Buttons(), c.buttons) << c.rows.size() << " " << c.rows.front();
  }
  // A single grouped pair is shown with its sides.
  ASSERT_EQ(SelectGrouped({manual}), 0);
  ASSERT_NE(m_page->GetShownPair(), nullptr);
  EXPECT_EQ(m_page->GetShownPair()->m_Id, StrToInt64(manual));
  EXPECT_EQ(List(ctl::kPairDetailsList).GetCount(), 2);

  // Ungroup of all three removes only the unlocked manual pair.
  ASSERT_EQ(SelectGrouped({manual, lockedManual, automatic}), 0);
  // The message is sent although the Ungroup button is off for this selection. The handler decides
  // row by row, and passing over the locked and the automatic pair is no failure, so it returns 0.
  ASSERT_EQ(Message(PageMsgUngroup), 0);
  m_page->refresh();
  EXPECT_EQ(ScalarOf("select count(*) from grp_table where trans_id_close = " + s1), "0");
  EXPECT_EQ(ScalarOf("select count(*) from grp_table where trans_id_close = " + s2), "1");
  // The stored type 0 is a manual group; the one left is the locked pair of s2.
  EXPECT_EQ(ScalarOf("select count(*) from grp_table where grp_type = 0"), "1");
  HGroupManager* manager = GetGroupManager();
  // The group must also be gone from the manager's fixed groups in memory, or the next regroup
  // could bring it back.
  for (const auto& entry : *manager->GetFixedGroups())
    EXPECT_FALSE(entry.second->m_Close && entry.second->m_Close->m_Id == s1);

  // Lock of a locked and an unlocked pair locks the unlocked one.
  const std::string open = PairOfClose(s3);
  ASSERT_FALSE(open.empty());
  ASSERT_EQ(SelectGrouped({PairOfClose(s2), open}), 0);
  ASSERT_EQ(Message(PageMsgLock), 0);
  m_page->refresh();
  for (const std::string& sale : {s2, s3}) {
    const int item = Find(ctl::kGroupedPairsList, 0, PairOfClose(sale));
    ASSERT_GE(item, 0) << sale;
    EXPECT_EQ(Row(ctl::kGroupedPairsList, item)[11], "1") << sale;
  }
  // Unlock of both.
  ASSERT_EQ(SelectGrouped({PairOfClose(s2), PairOfClose(s3)}), 0);
  ASSERT_EQ(Message(PageMsgUnlock), 0);
  m_page->refresh();
  for (const std::string& sale : {s2, s3})
    EXPECT_EQ(Row(ctl::kGroupedPairsList, Find(ctl::kGroupedPairsList, 0, PairOfClose(sale)))[11], "0") << sale;
}

TEST_F(ManualPairs, GroupMovesTheYearAndPeriodChoosersToTheClose) {
  struct Case {
    int yearItem;
    int wantYear;
  };
  // The close is of 2005. With the chooser on 2007 the stored pair would be out of view, so the
  // year moves to item 1; "All" already covers it and stays. The period goes from 3 back to 0 in
  // both cases.
  for (const Case& c : {Case{2, 1}, Case{0, 0}}) {  // on 2007: to "2005"; on "All": stays
    const std::string suffix = std::to_string(c.yearItem);
    const std::string buy = Add({"BBB", TransActionBuy, 10, 10, "2005-01-04 10:00:00"});
    const std::string sale = Add({"BBB", TransActionSale, 10, 12, "2005-02-01 10:00:00"});
    Open("BBB", c.yearItem);
    // The close of 2005 is listed once the period takes it in.
    Chooser(ctl::kLotYearChooser).SetCurSel(1);
    ASSERT_EQ(Send(&Chooser(ctl::kLotYearChooser)), 0);
    Chooser(ctl::kLotPeriodChooser).SetCurSel(1);
    ASSERT_EQ(Send(&Chooser(ctl::kLotPeriodChooser)), 0);
    SideModes(0, 0);
    ASSERT_EQ(Choose(ctl::kCloseLotsList, sale), 0) << suffix;
    ASSERT_EQ(Choose(ctl::kOpenLotsList, buy), 0) << suffix;
    // Set without Send: the page does not reload its lists, so the chosen close and open stay in
    // the work pair until Group reads the choosers.
    Chooser(ctl::kLotYearChooser).SetCurSel(c.yearItem);
    Chooser(ctl::kLotPeriodChooser).SetCurSel(3);
    ASSERT_EQ(Message(PageMsgGroup), 0) << suffix;
    EXPECT_EQ(Chooser(ctl::kLotYearChooser).GetCurSel(), c.wantYear) << suffix;
    EXPECT_EQ(Chooser(ctl::kLotPeriodChooser).GetCurSel(), 0) << suffix;
    // Makes room for the next case: the page is closed before the engine's state is dropped, and
    // the groups are deleted before the trades they refer to.
    m_page.reset();
    Forget();
    ASSERT_TRUE(Exec("delete from grp_table"));
    ASSERT_TRUE(Exec("delete from trans_table"));
  }
}

}  // namespace

namespace {

TEST_F(ManualPairs, APairOfASplitsTargetIsShownAndUngroupedFromTheSourcesView) {
  // A split of two for one turns these 100 into 200 of AAB, the quantity the later sale closes.
  Add({"AAA", TransActionBuy, 100, 10, "2010-01-05 10:00:00"});
  Open("AAB");
  CorpActionRow split = qmtest::SplitRow("AAA", "AAB", "06/01/2010", "2", "1");
  ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
  const std::string sale = Add({"AAB", TransActionSale, 200, 6, "2010-08-02 10:00:00"});
  // Both symbols are announced, as the split takes the lot from one and opens it in the other. The
  // refresh then shows the page the new trades.
  NotifyStoredChange({"AAA", "AAB"});
  m_page->refresh();
  // Paired by hand in the target's view with the lot the split opened.
  ASSERT_EQ(Choose(ctl::kCloseLotsList, sale), 0);
  ASSERT_GE(List(ctl::kOpenLotsList).GetCount(), 1);
  std::string lot;
  // The id of the lot opened by the split is not known to the test, so the first row marked
  // eligible for the chosen sale is taken.
  for (int i = 0; i < List(ctl::kOpenLotsList).GetCount() && lot.empty(); ++i)
    if (Row(ctl::kOpenLotsList, i)[22] == "1") lot = Row(ctl::kOpenLotsList, i)[0];
  ASSERT_FALSE(lot.empty());
  ASSERT_EQ(Choose(ctl::kOpenLotsList, lot), 0);
  ASSERT_EQ(Message(PageMsgGroup), 0);
  ASSERT_EQ(ScalarOf("select count(*) from grp_table where grp_type = 0"), "1");
  // For a stored group the grouped list shows this same id in cell 0, which lets the test find the
  // row again in the view of AAA.
  const std::string id = ScalarOf("select grp_id from grp_table where grp_type = 0");

  // From the source's view the target's pair is listed, shown and ungrouped.
  Security("AAA");
  const int item = Find(ctl::kGroupedPairsList, 0, id);
  ASSERT_GE(item, 0);
  EXPECT_EQ(Row(ctl::kGroupedPairsList, item)[5], "AAB");
  ASSERT_EQ(SelectGrouped({id}), 0);
  ASSERT_NE(m_page->GetShownPair(), nullptr);
  EXPECT_EQ(m_page->GetShownPair()->m_Equity, "AAB");
  EXPECT_EQ(Buttons(), (Strings{"Ungroup", "Lock"}));
  ASSERT_EQ(Message(PageMsgUngroup), 0);
  EXPECT_EQ(ScalarOf("select count(*) from grp_table where grp_type = 0"), "0");
  // The table and the groups held in memory must agree: no manual group may be left in either.
  for (const auto& entry : *GetGroupManager()->GetFixedGroups())
    EXPECT_NE(entry.second->m_GroupType, GroupTypeManual);
}

}  // namespace

namespace {

TEST_F(ManualPairs, AShortSalePairCountsAsShortTermWhateverItsDates) {
  // Held for about seventeen months, which would be long-term for a bought lot. The gain of 10 *
  // (20 - 15) = 50 must still appear as short-term.
  const std::string shortSale = Add({"BBB", TransActionShortSale, 10, 20, "2008-01-02 10:00:00"});
  const std::string cover = Add({"BBB", TransActionBuyToCover, 10, 15, "2009-06-01 10:00:00"});
  Open("BBB");
  ASSERT_EQ(Choose(ctl::kCloseLotsList, cover), 0);
  ASSERT_EQ(Row(ctl::kOpenLotsList, Find(ctl::kOpenLotsList, 0, shortSale))[22], "1");
  ASSERT_EQ(Choose(ctl::kOpenLotsList, shortSale), 0);
  EXPECT_EQ(Text(ctl::kPairTermTotals),
            "         Short Term: 50.00          Long Term: 0.00     Very Long Term: 0.00");
}

TEST_F(ManualPairs, LockAndUngroupGoOnPastARowThatFails) {
  const std::string b1 = Add({"AAA", TransActionBuy, 10, 10, "2010-01-04 10:00:00"});
  const std::string b2 = Add({"AAA", TransActionBuy, 10, 10, "2010-01-05 10:00:00"});
  const std::string s1 = Add({"AAA", TransActionSale, 10, 12, "2010-02-01 10:00:00"});
  const std::string s2 = Add({"AAA", TransActionSale, 10, 12, "2010-02-02 10:00:00"});
  StoreGroup(GroupTypeManual, b1, s1, 10);
  Open("AAA");
  const std::string manual = PairOfClose(s1), automatic = PairOfClose(s2);
  // A row whose pair has gone from the grouping fails; the other is done.
  qmtest::FakeListControl& list = List(ctl::kGroupedPairsList);
  // A copy of a real row with an id the grouping does not know, added to the list alone, imitates
  // a pair that disappeared after the list was filled.
  HRow gone = Row(ctl::kGroupedPairsList, Find(ctl::kGroupedPairsList, 0, manual));
  gone[0] = "987654";
  list.AddRow(gone);
  ASSERT_EQ(SelectGrouped({"987654", automatic}), 0);
  // The unknown pair leaves every button off, but the message can still be sent. It returns -1 for
  // the failed row and locks the other pair all the same.
  EXPECT_EQ(Buttons(), Strings{});
  EXPECT_EQ(Message(PageMsgLock), -1);
  m_page->refresh();
  EXPECT_EQ(Row(ctl::kGroupedPairsList, Find(ctl::kGroupedPairsList, 0, PairOfClose(s2)))[11], "1");
  // Ungroup of a row whose group the store refuses to delete, and a good one.
  gone = Row(ctl::kGroupedPairsList, Find(ctl::kGroupedPairsList, 0, manual));
  gone[0] = "not a number";
  list.AddRow(gone);
  ASSERT_EQ(SelectGrouped({"not a number", manual}), 0);
  EXPECT_EQ(Message(PageMsgUngroup), -1);
  // The locked automatic pair is also in the table, but not with type 0, so this counts the manual
  // group alone.
  EXPECT_EQ(ScalarOf("select count(*) from grp_table where grp_type = 0"), "0");
}

}  // namespace

namespace {

TEST_F(ManualPairs, ALotGroupedOnlyByHandShowsTheSameFreeQuantityInBothModes) {
  const std::string buy = Add({"AAA", TransActionBuy, 100, 10, "2010-01-04 10:00:00"});
  const std::string sale = Add({"AAA", TransActionSale, 40, 12, "2010-02-01 10:00:00"});
  StoreGroup(GroupTypeManual, buy, sale, 40);
  Open("AAA");
  // No automatic pair exists, so the modes have nothing to disagree on: 100 - 40 = 60 are free, at
  // a cost of 60 * 10 = 600, shown as negative.
  for (int mode : {0, 1}) {
    SideModes(mode, mode);
    EXPECT_EQ(Row(ctl::kOpenLotsList, Find(ctl::kOpenLotsList, 0, buy))[3], "60 (of 100)") << mode;
    EXPECT_EQ(Row(ctl::kOpenLotsList, Find(ctl::kOpenLotsList, 0, buy))[5], "-600.00") << mode;
  }
}

}  // namespace

namespace {

TEST_F(ManualPairs, ClosingThePageLeavesTheLockerToTheRunningEngine) {
  const std::string buy = Add({"AAA", TransActionBuy, 10, 10, "2010-01-04 10:00:00"});
  const std::string sale = Add({"AAA", TransActionSale, 10, 12, "2010-02-01 10:00:00"});
  Open("AAA");
  const std::string pair = PairOfClose(sale);
  ASSERT_FALSE(pair.empty());
  ASSERT_EQ(SelectGrouped({pair}), 0);
  ASSERT_EQ(Message(PageMsgLock), 0);
  // Both addresses are taken while the page is open. The locker is shared with the group manager,
  // so closing the page must neither replace it nor drop the groups it keeps.
  HGroupLocker* locker = HGroupLocker::Instance();
  HTaxGroup* kept = locker->GetKeptGroups();

  // The page goes while the engine runs; the next regroup still works on the
  // locker the group manager keeps (under AddressSanitizer: no use of freed
  // memory), and the locked pair is kept.
  m_page.reset();
  EXPECT_EQ(HGroupLocker::Instance(), locker);
  EXPECT_EQ(locker->GetKeptGroups(), kept);
  NotifyRecordChanged("AAA");
  NotifyAllPages();
  // Reads the stored groups again and regroups, which makes the manager use the locker after the
  // page has gone.
  GetGroupManager()->ReloadAndRegroup();
  EXPECT_FALSE(PairOfClose(sale).empty());
  EXPECT_EQ(ScalarOf("select grp_locked from grp_table where trans_id_close = " + sale), "1");
}

}  // namespace

namespace {

// A manual group stored with the number the grouping was to give its next
// automatic pair (groups stored and removed meanwhile moved the store's ids
// on): Lock and Unlock of the automatic pair act on it and not on the manual
// one.
TEST_F(ManualPairs, LockAndUnlockActOnTheChosenPairWhenAStoredGroupTookItsNumber) {
  const std::string b1 = Add({"AAA", TransActionBuy, 10, 10, "2010-01-04 10:00:00"});
  const std::string b2 = Add({"AAA", TransActionBuy, 10, 11, "2010-01-05 10:00:00"});
  const std::string s1 = Add({"AAA", TransActionSale, 10, 12, "2010-02-01 10:00:00"});
  const std::string s2 = Add({"AAA", TransActionSale, 10, 13, "2010-02-02 10:00:00"});
  Open("AAA");
  // Storing a row under this number and deleting it again moves the table's automatic ids on, as
  // deleting does not take the counter back. The next stored group therefore gets this number plus
  // one.
  const std::string next = std::to_string(Current()->GetLastId());
  ASSERT_TRUE(Exec("insert into grp_table (grp_id, grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, trans_id_open, "
                   "trans_id_close, grp_open_qty, grp_locked) values (" +
                   next + ", 0, 0, 0, 0, 0, " + b1 + ", " + s1 + ", 0, 0)"));
  ASSERT_TRUE(Exec("delete from grp_table"));
  // The later buy is paired with the later sale by hand, which leaves b1 and s1 as the automatic
  // pair.
  ASSERT_EQ(Choose(ctl::kCloseLotsList, s2), 0);
  ASSERT_EQ(Choose(ctl::kOpenLotsList, b2), 0);
  ASSERT_EQ(Message(PageMsgGroup), 0);
  m_page->refresh();
  const std::string manual = PairOfClose(s2), automatic = PairOfClose(s1);
  ASSERT_EQ(ScalarOf("select grp_id from grp_table where grp_type = 0"), manual);
  ASSERT_NE(automatic, manual);
  // The store's groups by their sales and the grouped rows' lock cells.
  auto locks = [&] {
    // Each stored group reads as type, whether it closes with s1, and lock; the lock cells of s1
    // and s2 follow. "0:0:0 0 0" is one unlocked manual group for s2 and two unlocked rows.
    std::string text = ScalarOf("select group_concat(concat(grp_type, ':', trans_id_close = " + s1 +
                                ", ':', grp_locked) order by grp_id) from grp_table");
    for (const std::string& sale : {s1, s2})
      text += " " + Row(ctl::kGroupedPairsList, Find(ctl::kGroupedPairsList, 0, PairOfClose(sale)))[11];
    return text;
  };
  ASSERT_EQ(locks(), "0:0:0 0 0");
  ASSERT_EQ(SelectGrouped({automatic}), 0);
  ASSERT_EQ(Message(PageMsgLock), 0);
  m_page->refresh();
  // Locking stored the automatic pair as a second group, of type 1, for s1 and locked. The manual
  // group and its row did not change.
  EXPECT_EQ(locks(), "0:0:0,1:1:1 1 0");
  // The pair is looked up again, as it may have a new id since it was stored.
  ASSERT_EQ(SelectGrouped({PairOfClose(s1)}), 0);
  ASSERT_EQ(Message(PageMsgUnlock), 0);
  m_page->refresh();
  // Unlocking removes the stored row of the automatic pair again, so the text is the same as
  // before the lock.
  EXPECT_EQ(locks(), "0:0:0 0 0");
}

}  // namespace
