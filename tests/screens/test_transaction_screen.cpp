// The Transactions screen's model: its selectors and criteria, the list of
// each view with running positions, alerts and totals, the exchange of two
// trades' times and the removal of trades, over the embedded database with
// the real group manager and corporate-action engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/TextConv.h"
#include "ledgerbase/Database.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransEditRestriction.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestHelpers.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/RemovedTransFile.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "core/FileUtil.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "screens/framework/ControlIds.h"
#include "screens/transactions/HTransactionScreen.h"
#include "screens/HViewDataModel.h"
#include "tests/support/RecordingPrintDevice.h"
#include "tests/support/FakeControls.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

namespace {

using qmtest::Column;
using qmtest::Exec;
using qmtest::ScalarOf;

using Strings = std::vector<std::string>;

// Describes one trade to store. Tests fill it by position in braces, so the order of the fields
// matters and the trailing ones may be left out.
struct Trade {
  std::string symbol;
  int action;
  double qty;
  double price;
  std::string when;  // "YYYY-MM-DD HH:MM:SS", local
  // Account 1 is "Main" from SetUp; a test names 2 to place a trade in "Second".
  int account = 1;
  double commission = 0;
  std::string note;
};

// The shared fixture. A test usually adds its trades, calls Open to start the engine and attach
// the page, then drives the fake choosers and reads back the fake list and totals.
class TransactionScreen : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    // Several tests compare the exact number of messages, so none may remain from an earlier test.
    qmtest::Messages().Clear();
    // Today is the upper limit of the criteria's date range, so the expected end dates in the
    // tests depend on this day.
    m_clock = std::make_unique<qmtest::PinnedClock>(2026, 12, 16, 12, 0, 0);
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Second"));
    // The symbol types matter to the forex test: EURUSD and CONV have different ones, and the
    // others share type 0. One description is empty and one is NULL, so the list is also built
    // over both.
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                     "('AAA', 'AAA', 0, 'alpha'), ('BBB', 'BBB', 0, 'beta'), ('CCC', 'CCC', 0, 'gamma'), "
                     "('DDD', 'DDD', 0, ''), ('EEE', 'EEE', 0, NULL), ('HHH', 'HHH', 0, 'split'), "
                     "('EURUSD', 'EURUSD', 10, 'fx'), ('CONV', 'CONV', 13, 'conversion')"));
  }

  void TearDown() override {
    // The page goes first, while the host, the fake controls and the base fixture's set-up that it
    // was attached to still exist.
    m_page.reset();
    SetRemovalStepHook(nullptr);
    qmtest::ScreenEngineTest::TearDown();
    // Open changes these globals. They outlive the test, so they are put back for whatever runs
    // next.
    g_nScreensPrecision = -1;
    g_nDefaultPrecision = 6;
  }

  // Stores the trade and returns its id. The total is quantity times price plus commission: 100 at
  // 10 with a commission of 10 is stored as 1010. An empty note leaves the note column unset,
  // which the search test uses for its trade without a note.
  static std::string Add(const Trade& t) {
    TransRecord rec = qmtest::TradeRecord(t.symbol, t.action, t.qty, t.price, t.when, t.account);
    rec.Set(TransColumnCommission, FormatNumber(t.commission, false, 6, true));
    rec.Set(TransColumnTotal, FormatNumber(t.qty * t.price + t.commission, false, 6, true));
    if (!t.note.empty()) rec.Set(TransColumnNoteUser, t.note);
    return qmtest::StoreTrade(rec);
  }

  // Starts the engine and the page on its host, active, with every account,
  // every type, all years and periods, mode 0 and view 0 chosen.
  void Open() {
    // Trades added before Open are in the database when the engine starts, so they are part of its
    // first grouping.
    ASSERT_TRUE(StartEngine());
    // With a screen precision of 2, money totals read "3.75" or "0.00". Quantities and prices are
    // not cut to it.
    g_nScreensPrecision = 2;
    g_nDefaultPrecision = 6;
    // The host is given raw pointers while m_choosers owns the choosers, so the map must keep them
    // alive as long as the host and the page use them.
    for (int id : {ctl::kAccountChooser, ctl::kTransSecurityTypeChooser, ctl::kTransSymbolList,
                   ctl::kTransModeChooser, ctl::kTransViewChooser, ctl::kTransRangeTypeChooser,
                   ctl::kTransYearChooser, ctl::kTransPeriodChooser, ctl::kTransSearchField}) {
      m_choosers[id] = std::make_unique<qmtest::FakeChooser>();
      m_host.AddDataControl(id, m_choosers[id].get());
    }
    m_host.AddDataControl(ctl::kTransList, &m_list);
    m_host.AddDateControl(ctl::kTransFromDate, &m_from);
    m_host.AddDateControl(ctl::kTransToDate, &m_to);
    for (int id : {ctl::kTransSearchText, ctl::kTotalQuantity, ctl::kTotalCommission, ctl::kTotalFees,
                   ctl::kTotalAmount, ctl::kTotalBasisAdj, ctl::kTotalPosition}) {
      m_texts[id] = new qmtest::FakeTextControl;
      m_host.AddTextControl(id, m_texts[id]);
    }
    // The page works with the selected index, so the texts are mere fillers; what matters is that
    // there are enough entries for the views and modes the tests choose.
    Chooser(ctl::kTransModeChooser).SetItems(std::vector<std::string>(12, "mode"));
    Chooser(ctl::kTransViewChooser).SetItems(std::vector<std::string>(24, "view"));
    Chooser(ctl::kTransRangeTypeChooser).SetItems({"From && To Dates", "Year && Tax Period"});
    // Tests pick a year by its place here: 0 is "All", 1 is 2023 and 4 is 2026, the year of the
    // pinned clock.
    Chooser(ctl::kTransYearChooser).SetItems({"All", "2023", "2024", "2025", "2026"});
    Chooser(ctl::kTransPeriodChooser).SetItems(std::vector<std::string>(9, "period"));
    HTable fields;
    fields.push_back({"0", "Note"});
    fields.push_back({"1", "Description"});
    fields.push_back({"2", "Broker's Trans ID"});
    fields.push_back({"3", "CUSIP"});
    Chooser(ctl::kTransSearchField).SetData(fields);
    // The notes are the field searched unless a test chooses another; the search test relies on
    // this.
    Chooser(ctl::kTransSearchField).SetCurSel(0);
    for (int id : {ctl::kTransModeChooser, ctl::kTransViewChooser, ctl::kTransYearChooser, ctl::kTransPeriodChooser})
      Chooser(id).SetCurSel(0);
    // Entry 1 takes the range from the year and period choosers. The two date controls count only
    // after a test selects entry 0.
    Chooser(ctl::kTransRangeTypeChooser).SetCurSel(1);
    m_page = std::make_unique<HTransactionScreen>();
    // The controls are registered, filled and selected before the page is attached, so it finds a
    // complete set of selections when it becomes active.
    ASSERT_EQ(qmtest::AttachActive(m_host, *m_page), 0);
    SelectAccount("-1");
  }

  // Works only after Open and for an id registered there. For any other id the map would add a
  // null entry and the dereference would fail.
  qmtest::FakeChooser& Chooser(int id) { return *m_choosers[id]; }

  // Returns the page's answer to the notice: 0 when it was handled, -1 when the page has nothing
  // to do for the control or refuses the view.
  int Send(IControl* control) { return qmtest::SendSelChange(m_host, control); }

  // Chooses the account and then puts the security type back to its first entry, sending a notice
  // for each. The security type's notice comes last, so it is the current operation afterwards.
  void SelectAccount(const std::string& key) {
    qmtest::FakeChooser& accounts = Chooser(ctl::kAccountChooser);
    qmtest::SelectKey(accounts, key);
    ASSERT_EQ(Send(&accounts), 0);
    Chooser(ctl::kTransSecurityTypeChooser).SetCurSel(0);
    ASSERT_EQ(Send(&Chooser(ctl::kTransSecurityTypeChooser)), 0);
  }

  // The list of the view and mode, in display order.
  std::vector<HRow> Show(int view, int mode = 0) {
    // The mode is set without a notice of its own, because the page answers that one with -1 and
    // rebuilds nothing. The view's notice then builds the list with both selections in force.
    Chooser(ctl::kTransModeChooser).SetCurSel(mode);
    Chooser(ctl::kTransViewChooser).SetCurSel(view);
    EXPECT_EQ(Send(&Chooser(ctl::kTransViewChooser)), 0);
    return Rows();
  }

  std::vector<HRow> Rows() const { return qmtest::ListedRows(m_list); }

  // Keeps the order of the rows, so the positions of one symbol can be compared as a running
  // sequence.
  static std::vector<HRow> OfSymbol(const std::vector<HRow>& rows, const std::string& symbol) {
    std::vector<HRow> out;
    for (const HRow& row : rows)
      if (row[kTransCellSymbol] == symbol) out.push_back(row);
    return out;
  }

  std::string Total(int id) { return m_texts[id]->text; }

  // Reads the trade from the store rather than from the list, so it proves what was written. The
  // text has no leading zeros: 09:15:00 comes back as "9:15:0".
  static std::string TimeOf(const std::string& id) {
    HTransDAO store;
    TransRecord rec;
    EXPECT_TRUE(store.GetTransaction(id, rec));
    return HDateTimeToText(StrToInt64(rec.Get(TransColumnDtTrade)));
  }

  // The opening trades of the symbol's pairs in the current grouping.
  static Strings OpeningsOf(const std::string& symbol) {
    Strings ids;
    HGroupManager* manager = GetGroupManager();
    HTaxGroup* groups = manager ? manager->GetGroups() : nullptr;
    // With no engine running there is no grouping, and the answer is an empty list instead of a
    // failure.
    if (!groups) return ids;
    auto range = groups->SymbolRange(symbol);
    // Groups without an opening trade and lots that are merely open are skipped. With purchases of
    // 10 and 20 and one sale of 10, only the purchase matched to the sale is returned.
    for (auto it = range.first; it != range.second; ++it)
      if (it->second->m_Open && it->second->m_GroupType != GroupTypeOpenOnly) ids.push_back(it->second->m_Open->m_Id);
    return ids;
  }

  // Locks the symbol's first pair of the current grouping.
  static bool LockPairOf(const std::string& symbol) {
    HGroupManager* manager = GetGroupManager();
    HTaxGroup* groups = manager ? manager->GetGroups() : nullptr;
    if (!groups) return false;
    auto range = groups->SymbolRange(symbol);
    // A symbol without groups gives an empty range, whose first element must not be read.
    if (range.first == range.second) return false;
    return HGroupLocker::Instance()->LockGroup(symbol, std::to_string(range.first->second->m_Id));
  }

  // Reads the criteria the page would use now, in the form meant for the database, such as
  // "2024-2-3 00:00:00". Passing false instead gives the dates as shown to the user.
  TransFilter Criteria() {
    TransFilter criteria;
    m_page->FillTransFilter(criteria, true);
    return criteria;
  }

  // Held by pointer so that a derived fixture can end this pin and set another date.
  std::unique_ptr<qmtest::PinnedClock> m_clock;
  qmtest::ScriptedPageHost m_host;
  std::map<int, std::unique_ptr<qmtest::FakeChooser>> m_choosers;
  std::map<int, qmtest::FakeTextControl*> m_texts;
  qmtest::FakeListControl m_list;
  qmtest::FakeDateControl m_from, m_to;
  // Declared last, so it is also destroyed first if TearDown did not already release it, before
  // the host and controls above.
  std::unique_ptr<HTransactionScreen> m_page;
};

TEST_F(TransactionScreen, TheAccountSelectorOffersTheAllRowsOnlyWithOneReportCurrency) {
  Open();
  HTable rows;
  Chooser(ctl::kAccountChooser).CopyRows(rows);
  // Three rows that stand for groups of accounts, followed by the two accounts of SetUp.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(Column(std::vector<HRow>(rows.begin(), rows.end()), 0), (Strings{"-1", "-2", "-3", "1", "2"}));
  // Open ends with SelectAccount, whose last notice is that of the security type chooser.
  EXPECT_EQ(m_page->GetCurrentOp() ? *m_page->GetCurrentOp() : "", HTransactionScreen::kOpSelChangeSecurityType);

  // Once the two accounts report in different currencies, the rows with negative keys must go and
  // just the single accounts remain.
  ASSERT_TRUE(Exec("update accts_table set rpt_cur_name = 'EUR' where acct_id = 2"));
  m_page->refreshAccounts();
  // Emptied before the second copy, so that rows of the first one cannot be mistaken for the new
  // content.
  rows.clear();
  Chooser(ctl::kAccountChooser).CopyRows(rows);
  EXPECT_EQ(Column(std::vector<HRow>(rows.begin(), rows.end()), 0), (Strings{"1", "2"}));
}

// The choosers tell of every selection, also of one that changed nothing:
// the list is built again only for criteria it was not last built for, or
// after the data changed (a refresh) or were regrouped.
TEST_F(TransactionScreen, AChooserNoticeRebuildsTheListOnlyForCriteriaItWasNotBuiltFor) {
  Add({"AAA", TransActionBuy, 10, 5, "2024-01-07 10:00:00"});
  Add({"AAA", TransActionSale, 10, 6, "2024-02-07 10:00:00"});
  Open();
  EXPECT_EQ(Show(0).size(), 2u);
  // Created after the first Show, so the build made there is not counted.
  qmtest::RecordingProgress progress;
  // Counts rebuilds by the caption of the progress window that each one opens, which makes an
  // unnecessary rebuild visible even when the resulting list is the same.
  const auto builds = [&] {
    const std::vector<std::string> captions = progress.Window().Captions();
    return std::count(captions.begin(), captions.end(), "Loading transactions");
  };
  for (int id : {ctl::kTransViewChooser, ctl::kTransRangeTypeChooser, ctl::kTransYearChooser, ctl::kTransPeriodChooser})
    EXPECT_EQ(Send(&Chooser(id)), 0) << id;
  EXPECT_EQ(builds(), 0);
  // Going to 2023 is one build and repeating the notice adds none. Going back to "All" is a second
  // build, although that list was shown before: just the last criteria are remembered, not earlier
  // ones.
  Chooser(ctl::kTransYearChooser).SetCurSel(1);
  EXPECT_EQ(Send(&Chooser(ctl::kTransYearChooser)), 0);
  EXPECT_EQ(builds(), 1);
  EXPECT_EQ(Send(&Chooser(ctl::kTransYearChooser)), 0);
  EXPECT_EQ(builds(), 1);
  Chooser(ctl::kTransYearChooser).SetCurSel(0);
  EXPECT_EQ(Send(&Chooser(ctl::kTransYearChooser)), 0);
  EXPECT_EQ(builds(), 2);
  // A refresh (the data changed) and a regroup each ask for a new list.
  m_page->requestRefresh();
  EXPECT_EQ(Send(&Chooser(ctl::kTransViewChooser)), 0);
  EXPECT_EQ(builds(), 3);
  // The criteria are unchanged here, so it is the new grouping alone that makes the next notice
  // build the list. The notice after that one finds it up to date again.
  GetGroupManager()->ReloadAndRegroup();
  EXPECT_EQ(Send(&Chooser(ctl::kTransViewChooser)), 0);
  EXPECT_EQ(builds(), 4);
  EXPECT_EQ(Send(&Chooser(ctl::kTransViewChooser)), 0);
  EXPECT_EQ(builds(), 4);
  // The empty 2023 list along the way has left nothing behind: both trades of 2024 are listed
  // again.
  EXPECT_EQ(Rows().size(), 2u);
}

TEST_F(TransactionScreen, SelectionMessagesGoToTheirHandlers) {
  // Two symbols of different types in different accounts. This gives three entries in the type
  // chooser, "All" and the two types, and two symbols while every account is chosen.
  Add({"AAA", TransActionBuy, 10, 5, "2024-01-07 10:00:00"});
  Add({"EURUSD", TransActionBuy, 1000, 1.1, "2024-01-05 10:00:00", 2});
  Open();
  // The security types in use, "All" first, and the symbols of the choice.
  EXPECT_EQ(Chooser(ctl::kTransSecurityTypeChooser).GetCount(), 3);
  EXPECT_EQ(Chooser(ctl::kTransSymbolList).GetCount(), 2);
  SelectAccount("2");
  EXPECT_EQ(m_page->GetAccountKey(), "2");
  // The second account holds EURUSD alone, so the symbol list shrinks with the account.
  EXPECT_EQ(Chooser(ctl::kTransSymbolList).GetCount(), 1);
  EXPECT_EQ(Show(0).size(), 1u);
  // The mode chooser and the search field rebuild nothing.
  EXPECT_EQ(Send(&Chooser(ctl::kTransModeChooser)), -1);
  EXPECT_EQ(Send(&Chooser(ctl::kTransSearchField)), -1);
  // A date control reports through the same path as the choosers and is handled as a change of the
  // filters.
  EXPECT_EQ(Send(&m_to), 0);
  EXPECT_EQ(*m_page->GetCurrentOp(), HTransactionScreen::kOpSelChangeFilters);
  // A new data set restores the view's selections and refreshes in full.
  const int restores = m_host.restores;
  EXPECT_EQ(m_page->processMessage(PageMsgFileLoaded, 0), 0);
  EXPECT_GT(m_host.restores, restores);
  // An inactive page leaves its list alone.
  m_page->processMessage(PageMsgDeactivatePage, 0);
  // Emptied by hand so that a rebuild would show. The notice is still answered with 0, and the
  // count staying at 0 proves that no list was built.
  m_list.Clear();
  EXPECT_EQ(Send(&Chooser(ctl::kTransViewChooser)), 0);
  EXPECT_EQ(m_list.GetCount(), 0);
}

TEST_F(TransactionScreen, TheCriteriaFollowTheControlsAndEndNoLaterThanToday) {
  Open();
  // An empty account key stands for every account.
  {
    HTransactionScreen fresh;  // not registered: the page of the fixture holds id 1
    TransFilter criteria;
    fresh.FillTransFilter(criteria, true);
    EXPECT_EQ(criteria.m_strAccount, "-1");
  }
  TransFilter all = Criteria();
  // "All" years and periods become a range from 1900 to the end of the pinned day, not an absent
  // limit.
  EXPECT_EQ(all.m_strFromDate, "1900-1-1 00:00:00");
  EXPECT_EQ(all.m_strToDate, "2026-12-16 23:59:59");

  // Year and period are chooser indexes. The case {2, 2} is 2024 with the period from April 1 to
  // May 31. The two cases of 2026 would run past the pinned day and are cut to December 16, while
  // a period of 2023 keeps its own end.
  struct Case {
    int year, period;
    const char* from;
    const char* to;
  } periods[] = {{2, 2, "2024-4-1 00:00:00", "2024-5-31 23:59:59"},
                 {4, 8, "2026-1-1 00:00:00", "2026-12-16 23:59:59"},
                 {4, 4, "2026-9-1 00:00:00", "2026-12-16 23:59:59"},
                 {1, 3, "2023-6-1 00:00:00", "2023-8-31 23:59:59"}};
  for (const Case& c : periods) {
    Chooser(ctl::kTransYearChooser).SetCurSel(c.year);
    Chooser(ctl::kTransPeriodChooser).SetCurSel(c.period);
    TransFilter criteria = Criteria();
    EXPECT_EQ(criteria.m_strFromDate, c.from) << c.year << " " << c.period;
    EXPECT_EQ(criteria.m_strToDate, c.to) << c.year << " " << c.period;
  }

  // The ends lie before today, in a later year, later in this month, and in a past year. December
  // 31, 2025 has a later day of the month than today and must still be kept, so the whole date has
  // to be compared, not its parts.
  struct Range {
    COleDateTime to;
    const char* expected;
  } ranges[] = {{COleDateTime(2026, 12, 10, 0, 0, 0), "2026-12-10 23:59:59"},
                {COleDateTime(2027, 3, 5, 0, 0, 0), "2026-12-16 23:59:59"},
                {COleDateTime(2026, 12, 20, 0, 0, 0), "2026-12-16 23:59:59"},
                {COleDateTime(2025, 12, 31, 0, 0, 0), "2025-12-31 23:59:59"}};
  Chooser(ctl::kTransRangeTypeChooser).SetCurSel(0);
  // Marks both date controls as holding a date; their values are set separately.
  m_from.has = m_to.has = true;
  m_from.value = COleDateTime(2024, 2, 3, 0, 0, 0);
  for (const Range& r : ranges) {
    m_to.value = r.to;
    TransFilter criteria = Criteria();
    EXPECT_EQ(criteria.m_strFromDate, "2024-2-3 00:00:00");
    EXPECT_EQ(criteria.m_strToDate, r.expected);
  }
  // The date controls still hold February 3, 2024 and the last end of the loop. The same range now
  // comes in the user's month/day/year form without times.
  TransFilter display;
  m_page->FillTransFilter(display, false);
  EXPECT_EQ(display.m_strFromDate, "2/3/2024");
  EXPECT_EQ(display.m_strToDate, "12/31/2025");
}

TEST_F(TransactionScreen, AllForexListsTheCurrencyContractsNotTheConversions) {
  Add({"EURUSD", TransActionBuy, 1000, 1.1, "2024-01-05 10:00:00"});
  Add({"CONV", TransActionBuy, 500, 1.2, "2024-01-06 10:00:00"});
  Add({"AAA", TransActionBuy, 10, 5, "2024-01-07 10:00:00"});
  Open();
  // EURUSD and CONV are told apart by their symbol type, not by their names. Mode 9 keeps the
  // first, and mode 0 keeps all three trades, the stock included.
  EXPECT_EQ(Column(Show(0, 9), kTransCellSymbol), (Strings{"EURUSD"}));
  EXPECT_EQ(Show(0, 0).size(), 3u);
}

TEST_F(TransactionScreen, PositionsRunPerSymbolWithTheSplitsJournalRows) {
  // The first two purchases have the same time, so their order rests on the id. AAA then runs 100,
  // 150, 30 as 100 and 50 are bought and 120 sold.
  const std::string buy1 = Add({"AAA", TransActionBuy, 100, 10, "2024-01-05 10:00:00"});
  const std::string buy2 = Add({"AAA", TransActionBuy, 50, 10, "2024-01-05 10:00:00"});
  const std::string sell = Add({"AAA", TransActionSale, 120, 12, "2024-02-01 10:00:00"});
  const std::string bbb = Add({"BBB", TransActionShortSale, 30, 7, "2024-01-03 10:00:00", 2});
  const std::string cover = Add({"BBB", TransActionBuyToCover, 30, 6, "2024-03-03 10:00:00", 2});
  const std::string hhh = Add({"HHH", TransActionBuy, 100, 30, "2024-01-08 10:00:00"});
  Open();
  // The event is stored after the engine has started, so its effect must reach the list without a
  // restart.
  CorpActionRow split = qmtest::SplitRow("HHH", "HHH", "06/01/2024", "3", "2");
  ASSERT_TRUE(CorpEventTable::Instance()->insert(split));

  const std::vector<HRow> rows = Show(1);
  // By symbol, date and id; the numbers keep the query order.
  std::vector<HRow> aaa = OfSymbol(rows, "AAA");
  ASSERT_EQ(aaa.size(), 3u);
  EXPECT_EQ(Column(aaa, kTransCellId), (Strings{buy1, buy2, sell}));
  EXPECT_EQ(Column(aaa, kTransCellPosition), (Strings{"100", "150", "30"}));
  // A short sale takes the position below zero, to -30, and the cover brings it back to 0.
  EXPECT_EQ(Column(OfSymbol(rows, "BBB"), kTransCellPosition), (Strings{"-30", "0"}));
  for (const HRow& row : rows) EXPECT_FALSE(row[kTransCellNumber].empty());
  std::vector<std::string> symbols = Column(rows, kTransCellSymbol);
  EXPECT_TRUE(std::is_sorted(symbols.begin(), symbols.end()));

  std::vector<HRow> hhhRows = OfSymbol(rows, "HHH");
  ASSERT_EQ(hhhRows.size(), 3u) << "the buy, the split's Journal Out and the new lot";
  // The Journal Out shows its origin's date; the lot reopened by the split
  // reads "Journal In"; the plain buy has no journal date.
  EXPECT_EQ(Column(hhhRows, kTransCellAction), (Strings{"Buy", "Journal Out", "Journal In"}));
  EXPECT_EQ(hhhRows[0][kTransCellJournalDate], "");
  EXPECT_EQ(hhhRows[1][kTransCellDate].substr(0, 10), "01/08/2024");
  // The Journal Out takes the old 100 away and the 3 for 2 split puts 100 * 3 / 2 = 150 in their
  // place.
  EXPECT_EQ(Column(hhhRows, kTransCellPosition), (Strings{"100", "0", "150"}));
  // Quantities are added without regard to direction: 300 of it is AAA (100 + 50 + 120, with 30
  // from the short sale), 30 the cover, and 350 HHH (100 out of the journal, 100 bought, 150 new).
  EXPECT_EQ(Total(ctl::kTotalQuantity), "680") << "the quantities summed";

}

// A merger's lot shows its purchase's date but counts from the merger's
// day: a sale of the target before the merger is taken from what was held
// of the target then, and the merged symbol's lots end at the merger.
TEST_F(TransactionScreen, APositionCountsAMergersLotFromTheMergersDay) {
  Add({"AAA", TransActionBuy, 100, 10, "2024-01-05 10:00:00"});
  Add({"BBB", TransActionBuy, 140, 20, "2024-02-01 10:00:00"});
  Add({"BBB", TransActionSale, 40, 22, "2024-03-01 10:00:00"});
  Open();
  CorpActionRow merger = qmtest::SplitRow("AAA", "BBB", "06/03/2024", "2", "1");
  // A merger row differs from the split row here by its event type; the symbols and the 2 for 1
  // ratio are already set.
  merger.Set(CorpActionRow::kEventType, std::to_string(CorpEventTypeMerge));
  ASSERT_TRUE(CorpEventTable::Instance()->insert(merger));
  // Both views run positions, and view 3 also writes alerts. The lot placed among older trades
  // must give the same numbers in each and no alert.
  for (int view : {1, 3}) {
    SCOPED_TRACE(view);
    const std::vector<HRow> rows = Show(view);
    const std::vector<HRow> bbb = OfSymbol(rows, "BBB");
    ASSERT_EQ(bbb.size(), 3u);
    EXPECT_EQ(Column(bbb, kTransCellAction), (Strings{"Buy", "Sell", "Journal In"}));
    EXPECT_EQ(bbb[2][kTransCellDate].substr(0, 10), "01/05/2024") << "the lot shows its purchase";
    // The 100 AAA become 200 BBB on the day of the merger: 140, then 140 - 40 = 100, then 100 +
    // 200 = 300. Counting the lot from the date it shows would start the run at 200 instead.
    EXPECT_EQ(Column(bbb, kTransCellPosition), (Strings{"140", "100", "300"}));
    EXPECT_EQ(Column(bbb, kTransCellAlert), (Strings{"", "", ""}));
    EXPECT_EQ(Column(OfSymbol(rows, "AAA"), kTransCellPosition), (Strings{"100", "0"}));
  }
}

TEST_F(TransactionScreen, OpenPositionsShowWhatTheGroupingLeavesOpen) {
  const std::string buy = Add({"AAA", TransActionBuy, 100, 10, "2024-01-05 10:00:00", 1, 10});
  const std::string part = Add({"AAA", TransActionSale, 40, 12, "2024-02-01 10:00:00"});
  Add({"BBB", TransActionBuy, 50, 10, "2024-01-10 10:00:00"});
  Add({"BBB", TransActionSale, 50, 11, "2024-03-01 10:00:00"});
  const std::string alone = Add({"CCC", TransActionSale, 30, 9, "2024-03-02 10:00:00", 1, 3});
  // Money is stored in millionths, so these are 20 of adjustment and 5 of fees. With 60 of 100
  // units open the shares are 12 and 3, the commission's is 6, and the amount is 600 + 6 + 3 + 12
  // = 621, negative for a purchase.
  ASSERT_TRUE(Exec("update trans_table set trans_baseadj = 20000000, trans_misc_fee = 5000000 where trans_id = " + buy));
  Open();
  const std::vector<HRow> rows = Show(2);
  // BBB was bought and sold in equal quantity and drops out. The sale of CCC has no purchase to
  // close, so it is itself an open position.
  ASSERT_EQ(Column(rows, kTransCellId), (Strings{buy, alone}));
  EXPECT_EQ(rows[0][kTransCellQuantity], "60 (of 100)");
  EXPECT_EQ(rows[0][kTransCellCommission], "6.00");
  EXPECT_EQ(rows[0][kTransCellFees], "3.00");
  EXPECT_EQ(rows[0][kTransCellAmount], "-621.00") << "60 units at 10 with the open share of fees and adjustment";
  // A trade with nothing closed shows its plain quantity; the "(of ...)" part appears when a part
  // of it is gone.
  EXPECT_EQ(rows[1][kTransCellQuantity], "30");
  EXPECT_EQ(rows[1][kTransCellCommission], "3.00");

  // Without a grouping the view refuses and the list stays.
  HGroupManager* manager = GetGroupManager();
  ASSERT_NE(manager, nullptr);
  // The open quantities come from the grouping, which is no longer there once the engine stops.
  // The page must answer -1 and not replace the list with an empty one.
  StopEngine();
  EXPECT_EQ(Send(&Chooser(ctl::kTransViewChooser)), -1);
  EXPECT_EQ(Column(Rows(), kTransCellId), (Strings{buy, alone}));
}

// Quantities and prices keep their decimals (up to the rounding precision);
// amounts are shown to the screen precision.
TEST_F(TransactionScreen, FractionalQuantitiesAndPricesAreNotCutToTheScreenPrecision) {
  const std::string spy = Add({"AAA", TransActionBuy, 0.035, 137.16, "2024-01-05 10:00:00"});
  const std::string intc = Add({"BBB", TransActionBuy, 10, 0.911, "2024-01-06 10:00:00"});
  Add({"BBB", TransActionSale, 4.5, 1.25, "2024-02-06 10:00:00"});
  Open();
  std::vector<HRow> rows = Show(0);
  // Captures the list by reference, so it searches whatever the last Show returned. An unknown id
  // gives a row of empty cells, so the comparison fails without reading out of range.
  const auto row = [&rows](const std::string& id) {
    for (const HRow& r : rows)
      if (r[kTransCellId] == id) return r;
    return HRow(kTransCellCount);
  };
  EXPECT_EQ(row(spy)[kTransCellQuantity], "0.035");
  EXPECT_EQ(row(spy)[kTransCellPrice], "137.16");
  EXPECT_EQ(row(intc)[kTransCellQuantity], "10");
  EXPECT_EQ(row(intc)[kTransCellPrice], "0.911");
  // 10 * 0.911 = 9.11, which happens to fit the screen precision while the price itself needs
  // three decimals.
  EXPECT_EQ(row(intc)[kTransCellAmount], "-9.11");
  // The open remainders and the running position keep them too.
  rows = Show(2);
  EXPECT_EQ(row(spy)[kTransCellQuantity], "0.035");
  // Selling 4.5 of the 10 leaves 5.5; the remainder keeps its decimal just as a traded quantity
  // does.
  EXPECT_EQ(row(intc)[kTransCellQuantity], "5.5 (of 10)");
  rows = Show(1);
  EXPECT_EQ(row(spy)[kTransCellPosition], "0.035");
  EXPECT_EQ(row(intc)[kTransCellPosition], "10");
}

// Message 15 copies the list's shown columns in display order and
// paginates; message 6 draws the device's page under the view's title.
TEST_F(TransactionScreen, PrintMessagesCopyTheShownListAndDrawItsPage) {
  // Twenty trades on twenty days, alternating between BBB and AAA. The zero is added for days 1 to
  // 9, which are the values of i below 9.
  for (int i = 0; i < 20; ++i)
    Add({i % 2 ? "AAA" : "BBB", TransActionBuy, 10.0 + i, 10, "2024-01-" + std::string(i < 9 ? "0" : "") +
                                                                 std::to_string(i + 1) + " 10:00:00"});
  // The one trade of CCC comes first when symbols are sorted in descending order, so the first
  // printed row can be recognised.
  Add({"CCC", TransActionBuy, 5, 10, "2024-02-01 10:00:00"});
  Open();
  Show(TransViewTypeAll);
  // The view's columns: the date column cut at its blank, the columns that
  // "Transactions - All" does not show hidden, sorted by symbol descending.
  std::vector<int> kinds(kTransCellCount - 1, kSortText);
  // List columns start one after the cells of a row, because cell 0 is the key and is not shown.
  // That is why each cell number is reduced by one here and below.
  kinds[kTransCellDate - 1] = kSortDate;
  m_list.rows.SetColumns(kinds);
  for (int cell : {kTransCellJournalDate, kTransCellPosition, kTransCellAlert, kTransCellBasisAdj,
                   kTransCellBrokerId, kTransCellTransType})
    m_list.rows.SetHidden(cell - 1, true);
  m_list.rows.SetSortColumn(kTransCellSymbol - 1, false);

  qmtest::RecordingPrintDevice device;
  device.SetLetter(600, true);
  HViewDataModel model;
  // The device carries the model. The prepare message fills it with rows and page starts, and the
  // print message then draws from it, so they must be sent in this order.
  device.SetPrintModel(&model);
  ASSERT_EQ(m_host.SendPageMessage(PageMsgPreparePrint, reinterpret_cast<std::intptr_t>(&device)), 0);
  ASSERT_EQ(model.rows.size(), 21u);
  // All 21 rows fit on one page, so the first row is the single page start.
  EXPECT_EQ(model.pageStarts, (std::vector<int>{0}));
  const std::vector<HRow> shown = Rows();
  for (size_t i = 0; i < model.rows.size(); ++i) {
    ASSERT_EQ(model.rows[i].size(), 15u) << i;  // the key and fourteen shown columns
    // The copied rows must follow the list's own sorted order, not the order in which the view was
    // loaded.
    EXPECT_EQ(model.rows[i][0], shown[i][kTransCellId]) << i;
    EXPECT_EQ(model.rows[i][2], shown[i][kTransCellSymbol]) << i;
    // No blank means that the time after the date was cut off.
    EXPECT_EQ(model.rows[i][3].find(' '), std::string::npos) << i;
    EXPECT_EQ(model.rows[i][14], shown[i][kTransCellTransId]) << i;
  }
  EXPECT_EQ(model.rows[0][2], "CCC");
  EXPECT_EQ(model.rows[model.rows.size() - 1][2], "AAA");

  ASSERT_EQ(m_host.SendPageMessage(PageMsgPrint, reinterpret_cast<std::intptr_t>(&device)), 0);
  bool title = false;
  bool firstRow = false;
  // Looks for the title and the first row anywhere among the drawing calls, so the test does not
  // depend on the order in which the page is drawn.
  for (const std::string& call : device.Calls()) {
    title = title || (call.rfind("TextOut(", 0) == 0 && call.find("\"Transactions : Transactions - All\")") != std::string::npos);
    firstRow = firstRow || call.find("\"CCC\")") != std::string::npos;
  }
  EXPECT_TRUE(title);
  EXPECT_TRUE(firstRow);
  EXPECT_EQ(device.CallsStartingWith("DrawLine").size(), 14u);
  // Without a device both messages answer 1 instead of the 0 of a page that was prepared or drawn.
  EXPECT_EQ(m_host.SendPageMessage(PageMsgPreparePrint, 0), 1);
  EXPECT_EQ(m_host.SendPageMessage(PageMsgPrint, 0), 1);
}

TEST_F(TransactionScreen, TheReconciliationViewWritesItsThreeAlerts) {
  Add({"AAA", TransActionBuy, 100, 10, "2024-01-05 10:00:00"});
  Add({"AAA", TransActionSale, 150, 12, "2024-02-01 10:00:00"});
  Add({"BBB", TransActionBuy, 100, 10, "2024-01-05 10:00:00"});
  Add({"BBB", TransActionShortSale, 20, 12, "2024-02-01 10:00:00"});
  Add({"CCC", TransActionSale, 50, 9, "2024-03-02 10:00:00"});
  Open();
  const std::vector<HRow> rows = Show(3);
  // Selling 150 of 100 passes through zero to -50. A sale that ends exactly at zero would be an
  // ordinary close.
  EXPECT_EQ(Column(OfSymbol(rows, "AAA"), kTransCellAlert), (Strings{"", kAlertZeroCrossing}));
  // The 20 sold short do not cross zero, as 100 are held; the fault is a short sale while the
  // position is long.
  EXPECT_EQ(Column(OfSymbol(rows, "BBB"), kTransCellAlert), (Strings{"", kAlertActionError}));
  // No purchase precedes this sale, so the grouping has no pair for it.
  EXPECT_EQ(Column(OfSymbol(rows, "CCC"), kTransCellAlert), (Strings{kAlertNotGrouped}));
  EXPECT_EQ(std::string(kAlertZeroCrossing),
            "Zero Crossing Error - Use 'Split Transaction' to reduce quantity so position = 0, and add a trade for "
            "the remaining quantity.");
  // View 1 writes no alerts.
  for (const HRow& row : Show(1)) EXPECT_EQ(row[kTransCellAlert], "");
}

TEST_F(TransactionScreen, JournalRowsGetNoAlertInTheReconciliationView) {
  // The rows are built by hand and given straight to the pass, so no store or page takes part in
  // the result.
  HTable rows;
  auto row = [](const std::string& id, const std::string& action, const std::string& pos, const std::string& qty,
                const std::string& type) {
    HRow r(kTransCellCount);
    r[kTransCellId] = r[kTransCellTransId] = id;
    r[kTransCellSymbol] = "AAA";
    // The id also serves as the day, so it must be a single digit from 1 to 9.
    r[kTransCellDate] = "01/0" + id + "/2024 10:00:00";
    r[kTransCellAction] = action;
    r[kTransCellOpenClose] = pos;
    r[kTransCellPosition] = qty;
    r[kTransCellTransType] = type;
    return r;
  };
  rows.push_back(row("1", "Buy", "Open", "100", "1"));
  // 100 - 300 = -200 crosses zero, which for an ordinary sale would bring the zero crossing alert.
  // Being a journal row is what keeps the cell empty.
  rows.push_back(row("2", "Journal Out", "Close", "300", "1"));
  rows.push_back(row("3", "Journal In", "Close", "N/A", "1"));
  TransListTotals totals = RunPositionsPass(rows, 3, true);
  EXPECT_EQ(rows[1][kTransCellAlert], "");
  EXPECT_EQ(rows[2][kTransCellAlert], "");
  EXPECT_EQ(rows[1][kTransCellPosition], "-200");
  EXPECT_EQ(rows[2][kTransCellPosition], "-200") << "N/A counts 0";
  // The total is the position the single symbol ends with, not a sum over its rows.
  EXPECT_EQ(totals.position, "-200");
}

TEST_F(TransactionScreen, TotalsNetInViewZeroAndSumElsewhereAndAnEmptyRangeShowsZero) {
  Add({"AAA", TransActionBuy, 100, 10, "2024-01-05 10:00:00", 1, 1.5});
  Add({"AAA", TransActionSale, 40, 12, "2024-02-01 10:00:00", 1, 2.25});
  Open();
  Show(0);
  // View 0 counts the sale against the purchase, 100 - 40 = 60, while view 1 below adds the two to
  // 140. The position is 60 in both, and the commission is 1.5 + 2.25 = 3.75 whatever the
  // direction.
  EXPECT_EQ(Total(ctl::kTotalQuantity), "60");
  EXPECT_EQ(Total(ctl::kTotalCommission), "3.75");
  EXPECT_EQ(Total(ctl::kTotalPosition), "60");
  Show(1);
  EXPECT_EQ(Total(ctl::kTotalQuantity), "140");
  EXPECT_EQ(Total(ctl::kTotalPosition), "60");

  Chooser(ctl::kTransYearChooser).SetCurSel(1);  // 2023: nothing
  EXPECT_EQ(Send(&Chooser(ctl::kTransYearChooser)), 0);
  EXPECT_EQ(m_list.GetCount(), 0);
  // Empty totals are written as zeros, so no figures of the previous list stay on the screen.
  // Quantities read "0" and money "0.00".
  EXPECT_EQ(Total(ctl::kTotalQuantity), "0");
  EXPECT_EQ(Total(ctl::kTotalPosition), "0");
  EXPECT_EQ(Total(ctl::kTotalCommission), "0.00");
  EXPECT_EQ(Total(ctl::kTotalAmount), "0.00");
}

TEST_F(TransactionScreen, BuysAndSellsAddTheCorporateActionLinkedRowsOnce) {
  Add({"HHH", TransActionBuy, 100, 30, "2024-01-08 10:00:00"});
  Open();
  CorpActionRow split = qmtest::SplitRow("HHH", "HHH", "06/01/2024", "3", "2");
  ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
  for (int view = 5; view <= 10; ++view) {
    const std::vector<HRow> rows = Show(view);
    std::vector<std::string> ids = Column(rows, kTransCellId);
    // Sorting brings equal ids together, so adjacent_find reaches the end exactly when no trade is
    // listed twice.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "view " << view;
  }
  // Buys - to Open lists the purchases and adds the old lot's Journal Out.
  Strings actions = Column(Show(6), kTransCellAction);
  std::sort(actions.begin(), actions.end());
  // The second "Buy" is the lot opened by the split, which the running positions view calls
  // "Journal In". The Journal Out closes the old lot and is added because it belongs to the same
  // event.
  EXPECT_EQ(actions, (Strings{"Buy", "Buy", "Journal Out"}));
}

TEST_F(TransactionScreen, TheSearchFindsNotesThroughTheStoresPattern) {
  // Each trade has its own quantity, 1 to 4, which serves as its name in the expected results. The
  // third note holds a quote, a percent sign, a backslash and an underscore.
  Add({"AAA", TransActionBuy, 1, 1, "2024-01-05 10:00:00", 1, 0, "xabcx"});
  Add({"AAA", TransActionBuy, 2, 1, "2024-01-06 10:00:00", 1, 0, "abc"});
  Add({"AAA", TransActionBuy, 3, 1, "2024-01-07 10:00:00", 1, 0, "it's 50% \\ _off"});
  Add({"AAA", TransActionBuy, 4, 1, "2024-01-08 10:00:00", 1, 0, ""});
  Open();
  // A plain text is found anywhere in a note, so a percent sign at either end changes nothing. An
  // underscore stands for one character: "%a_c" finds "abc", while "%b_c" finds nothing because no
  // character lies between b and c. An empty text finds the trade without a note, and "%" finds
  // that one too.
  struct Case {
    const char* text;
    Strings quantities;
  } cases[] = {{"abc", {"1", "2"}},
               {"%abc", {"1", "2"}},
               {"abc%", {"1", "2"}},
               {"%b_c", {}},
               {"%a_c", {"1", "2"}},
               {"%", {"1", "2", "3", "4"}},
               {"", {"4"}},
               {"it's", {"3"}},
               {"\\ _", {"3"}},
               {"50%", {"3"}}};
  for (const Case& c : cases) {
    // The text must be in the control before Show, since building the view is what reads it.
    m_texts[ctl::kTransSearchText]->text = c.text;
    Strings quantities = Column(Show(4), kTransCellQuantity);
    // The order of the list is not under test here, so the quantities are sorted before they are
    // compared.
    std::sort(quantities.begin(), quantities.end());
    EXPECT_EQ(quantities, c.quantities) << c.text;
  }
}

// Adds nothing to the fixture; it gives the tests of the time exchange a suite of their own.
class TransactionTime : public TransactionScreen {};

TEST_F(TransactionTime, ExchangesTheTimesOfTwoRowsAndRegroupsBothSymbols) {
  const std::string a = Add({"AAA", TransActionBuy, 10, 1, "2024-01-05 14:30:45"});
  const std::string early = Add({"BBB", TransActionBuy, 10, 1, "2024-01-05 09:15:00"});
  const std::string late = Add({"BBB", TransActionBuy, 20, 2, "2024-01-05 12:00:00"});
  Add({"BBB", TransActionSale, 10, 3, "2024-01-08 10:00:00"});
  Open();
  // The sale of 10 is matched to the earlier of the two purchases. This is the state that the
  // exchange must change.
  ASSERT_EQ(OpeningsOf("BBB"), (Strings{early}));
  Show(0);
  // The request names a row, not a trade, so the two trades to be exchanged have to be the first
  // two rows.
  ASSERT_EQ(Column(Rows(), kTransCellId)[0], a);
  ASSERT_EQ(Column(Rows(), kTransCellId)[1], early);
  int refreshes = 0;
  SetRefreshHooks(nullptr, [&] { ++refreshes; });
  // Row 0 is exchanged with the row below it, although that one belongs to another symbol. The
  // times 14:30:45 and 09:15:00 change places, and neither trade takes any other value.
  TimeUpdateRequest later{0, false};
  EXPECT_EQ(m_host.SendPageMessage(PageMsgUpdateTime, reinterpret_cast<std::intptr_t>(&later)), 0);
  EXPECT_EQ(TimeOf(a), "2024-1-5 9:15:0");
  EXPECT_EQ(TimeOf(early), "2024-1-5 14:30:45");
  // Two trades are written and two symbols regrouped, but the screens are asked to refresh once.
  EXPECT_EQ(refreshes, 1);
  // The neighbour's symbol was regrouped too: its first lot is now the other.
  EXPECT_EQ(OpeningsOf("BBB"), (Strings{late}));
}

TEST_F(TransactionTime, AFailedSecondWriteLeavesBothTimesAndNotifiesNothing) {
  const std::string a = Add({"AAA", TransActionBuy, 10, 1, "2024-01-05 09:15:00"});
  const std::string b = Add({"AAA", TransActionBuy, 20, 1, "2024-01-05 14:30:45"});
  Open();
  Show(0);
  // Joins the times of all trades in the order of their ids, so one comparison covers the whole
  // table.
  const std::string before = ScalarOf("select group_concat(trans_dttrade order by trans_id) from trans_table");
  // The database refuses the update of the second trade alone. The first trade's write is
  // accepted, so unchanged times prove that it was taken back.
  ASSERT_TRUE(Exec("create trigger qm_test_refuse before update on trans_table for each row begin if new.trans_id = " +
                   b + " then signal sqlstate '45000' set message_text = 'refused'; end if; end"));
  int refreshes = 0;
  SetRefreshHooks(nullptr, [&] { ++refreshes; });
  TimeUpdateRequest later{0, false};
  // A non-fatal check, so that the trigger below is dropped even if the answer is wrong. Left in
  // place, it would refuse later updates of a trade with this id.
  EXPECT_EQ(m_page->processUpdateTime(&later), -1);
  Exec("drop trigger qm_test_refuse");
  EXPECT_EQ(ScalarOf("select group_concat(trans_dttrade order by trans_id) from trans_table"), before);
  EXPECT_EQ(refreshes, 0);
}

TEST_F(TransactionTime, BadRowsLockedTradesAndAnotherSequenceChangeNoTime) {
  // The trades are of one symbol, so they form a pair that can be locked later, and of different
  // days, so they cannot exchange times.
  const std::string a = Add({"AAA", TransActionBuy, 10, 1, "2024-01-05 09:15:00"});
  Add({"AAA", TransActionSale, 10, 2, "2024-01-06 14:30:45"});
  Open();
  Show(0);
  const std::string before = ScalarOf("select group_concat(trans_dttrade order by trans_id) from trans_table");
  int refreshes = 0;
  SetRefreshHooks(nullptr, [&] { ++refreshes; });
  TimeUpdateRequest later{0, false};

  // A date cell that is no date.
  HRow row;
  // The good row is kept to be put back, because the cases after this one need a readable date to
  // get as far as their own refusal.
  m_list.GetRow(0, row);
  HRow bad = row;
  bad[kTransCellDate] = "soon";
  m_list.SetRow(0, bad);
  EXPECT_EQ(m_page->processUpdateTime(&later), -1);
  m_list.SetRow(0, row);

  // Another trade sequence: nothing can move, and the user is told why; the
  // selection stays (the answer is -1) and nothing refreshes.
  HSession::Instance()->GetPreferences()->SetString(27, "date");
  EXPECT_EQ(m_page->processUpdateTime(&later), -1);
  EXPECT_EQ(refreshes, 0);
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_NE(qmtest::Messages().Messages()[0].text.find("not sequenced by time"), std::string::npos);
  qmtest::Messages().Clear();
  // Put back before the next case, which would otherwise stop at the same refusal.
  HSession::Instance()->GetPreferences()->SetString(27, "time");

  // The neighbour is of another day: the trade is the last of its day.
  EXPECT_EQ(m_page->processUpdateTime(&later), -1);
  // No time was written, so there is nothing to refresh.
  EXPECT_EQ(refreshes, 0);
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, "This is the last trade of its day: it cannot move later.");
  qmtest::Messages().Clear();

  // A trade in a locked pair: silently refused.
  ASSERT_TRUE(LockPairOf("AAA"));
  unsigned msg = 0;
  // Confirms that the lock really covers the trade. The row below is still of another day, so -1
  // alone would not show which rule refused the request.
  ASSERT_FALSE(CanModifyTransaction(a, msg, false));
  EXPECT_EQ(m_page->processUpdateTime(&later), -1);
  // The absence of the last-trade message shows that the lock is checked before the neighbour's
  // day.
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
  EXPECT_EQ(ScalarOf("select group_concat(trans_dttrade order by trans_id) from trans_table"), before);
}

// Moves the screen's fixture to July 2006 and adds helpers for the file to which removed trades
// are appended.
class TransactionRemoval : public TransactionScreen {
 protected:
  // The name carries the year and month of the pinned clock, not those of the trades, which are
  // from January.
  std::string RemovedFile() const { return GetProgramFolder() + "/qm_data_files/Removed_200607.csv"; }
  void SetUp() override {
    TransactionScreen::SetUp();
    // Ends the first pin before the second starts. A plain assignment would build the new clock
    // first and destroy the old one after it.
    m_clock.reset();
    m_clock = std::make_unique<qmtest::PinnedClock>(2006, 7, 14, 12, 0, 0);
    std::filesystem::remove_all(GetProgramFolder() + "/qm_data_files");
  }
  // Gives each id the label of a purchase of AAA whatever the trade is; the id is what picks the
  // trade to remove.
  static TransactionSelection Select(const std::vector<std::string>& ids) {
    TransactionSelection selection;
    for (const std::string& id : ids) selection[id] = {"AAA", "Buy"};
    return selection;
  }
  static int Count() { return StrToInt(ScalarOf("select count(*) from trans_table")); }
  // Counts occurrences of the part, which equals the number of lines as long as it appears once in
  // each.
  static int Lines(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

TEST_F(TransactionRemoval, AsksNamingTheMonthsFileAndRemovesOnlyOnYes) {
  const std::string a = Add({"AAA", TransActionBuy, 10, 1, "2006-01-05 09:15:00"});
  const std::string b = Add({"AAA", TransActionBuy, 20, 1, "2006-01-06 09:15:00"});
  const std::string c = Add({"AAA", TransActionBuy, 30, 1, "2006-01-07 09:15:00"});
  Open();
  TransactionSelection selection = Select({a, b});
  qmtest::Messages().Answer(platform::kIdNo);
  // Declining is a normal outcome and is answered with 0, so the untouched count and the missing
  // file are what prove that nothing happened.
  EXPECT_EQ(m_host.SendPageMessage(PageMsgDelete, reinterpret_cast<std::intptr_t>(&selection)), 0);
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  // The question names each trade it will delete.
  EXPECT_EQ(qmtest::Messages().Messages()[0].text,
            "Quillmark will remove these 2 transactions from the database\nand append them to: "
            "\"Removed_200607.csv\".\n\nTrans. ID " +
                a + ": Buy 10 AAA on 01/05/2006\nTrans. ID " + b +
                ": Buy 20 AAA on 01/06/2006\n\nAre you sure you want to remove them?");
  // The second button, No, is the default, so pressing Enter at once removes nothing.
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags,
            platform::kMbYesNo | platform::kMbIconQuestion | platform::kMbDefButton2);
  EXPECT_EQ(Count(), 3);
  EXPECT_FALSE(std::filesystem::exists(RemovedFile()));

  qmtest::Messages().Clear();
  qmtest::Messages().Answer(platform::kIdYes);
  EXPECT_EQ(m_host.SendPageMessage(PageMsgDelete, reinterpret_cast<std::intptr_t>(&selection)), 0);
  EXPECT_EQ(Count(), 1);
  qmtest::Messages().Clear();
  qmtest::Messages().Answer(platform::kIdYes);
  // A single trade gets its own wording, "this transaction" and "it", instead of a number and
  // "them".
  TransactionSelection last = Select({c});
  EXPECT_EQ(RemoveSelectedTransactions(last, false, true), 0u);
  ASSERT_FALSE(qmtest::Messages().Messages().empty());
  EXPECT_EQ(qmtest::Messages().Messages()[0].text,
            "Quillmark will remove this transaction from the database\nand append it to: \"Removed_200607.csv\".\n\n"
            "Trans. ID " + c + ": Buy 30 AAA on 01/07/2006\n\nAre you sure you want to remove it?");
  EXPECT_EQ(Count(), 0);
  const std::string text = qmtest::ReadBytes(RemovedFile());
  const std::string header = text.substr(0, text.find('\n'));
  ASSERT_FALSE(header.empty());
  // The first line must be a heading: the test's one symbol does not occur in it.
  EXPECT_EQ(header.find("AAA"), std::string::npos);
  // Two separate removals wrote to the file. One heading and three trade lines show that the
  // second was appended without repeating the heading or replacing the first.
  EXPECT_EQ(Lines(text, header), 1) << text;
  EXPECT_EQ(Lines(text, "AAA"), 3) << text;
}

TEST_F(TransactionRemoval, RefusalsAndFailuresRemoveNothing) {
  const std::string a = Add({"AAA", TransActionBuy, 10, 1, "2006-01-05 09:15:00"});
  const std::string b = Add({"AAA", TransActionSale, 10, 2, "2006-01-06 09:15:00"});
  const std::string c = Add({"BBB", TransActionBuy, 5, 1, "2006-01-07 09:15:00"});
  Open();
  // An empty selection.
  TransactionSelection none;
  // The removal itself reports by returning the number of a text and shows nothing. The page's
  // processDelete turns that into the message, so there is one message after both calls.
  EXPECT_EQ(RemoveSelectedTransactions(none, false, true), kStrUnableToDelete);
  EXPECT_EQ(m_page->processDelete(&none), -1);
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, "Unable to Delete Transaction(s).");

  // A data folder that cannot be written: nothing deleted.
  qmtest::Messages().Clear();
  // A plain file is put where the folder should be, so the removal file cannot be created there.
  const std::string folder = GetProgramFolder() + "/qm_data_files";
  { std::ofstream blocker(folder); blocker << "x"; }
  qmtest::Messages().Answer(platform::kIdYes);
  TransactionSelection two = Select({a, c});
  EXPECT_EQ(RemoveSelectedTransactions(two, false, true), kStrUnableToDelete);
  // The user had agreed, yet the trades are all there: without a written copy, nothing may be
  // deleted.
  EXPECT_EQ(Count(), 3);
  // The blocking file goes before the last case, which must fail because of the lock and not
  // because of the folder.
  std::filesystem::remove(folder);

  // One locked trade among several: its message, none removed.
  ASSERT_TRUE(LockPairOf("AAA"));
  unsigned msg = 0;
  ASSERT_FALSE(CanDeleteTransaction(b, msg));
  // Only a and b are in the locked pair, while c could be removed alone. The refusal covers the
  // whole selection, so c stays as well.
  TransactionSelection three = Select({a, b, c});
  // The caller gets the same number that CanDeleteTransaction gave for the locked trade, not the
  // general one used above.
  EXPECT_EQ(RemoveSelectedTransactions(three, false, true), msg);
  EXPECT_EQ(msg, 61330u);
  EXPECT_EQ(Count(), 3);
}

}  // namespace
