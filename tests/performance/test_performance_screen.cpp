// The Performance screen's model: its selectors, criteria and messages, and
// the realized gain/loss details with their filters, over the embedded
// database with the real group manager (hand-built groupings where a test
// needs group types the matcher does not make).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ledgerbase/HEnum.h"
#include "model/tax/HGroupLocker.h"
#include "performance/PerfRealized.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "tests/performance/PerformanceTestSupport.h"

namespace {

using qmtest::Exec;
using qmtest::HandPair;
using qmtest::PairItem;
using qmtest::ScalarOf;
using Strings = std::vector<std::string>;

// Turns a date into text so that expected dates can be written as literals. A date without a valid
// value gives the word "invalid", which lets a case expect that state just like a date.
std::string Stamp(const COleDateTime& date) {
  if (!date.IsValid()) return "invalid";
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.GetYear(), date.GetMonth(), date.GetDay(),
                date.GetHour(), date.GetMinute(), date.GetSecond());
  return text;
}

Strings Cells(const HRow& row, std::initializer_list<int> cells) {
  Strings out;
  for (int c : cells) out.push_back(c < static_cast<int>(row.size()) ? row[c] : "<none>");
  return out;
}

using qmtest::Column;

// Base of the screen tests: two accounts that differ in their tax flag, and symbols of three
// types. The symbol ZZZ is left out of the table, because a later test needs one without a
// description.
class PerformanceScreen : public qmtest::PerformanceScreenTest {
 protected:
  void SetUp() override {
    qmtest::PerformanceScreenTest::SetUp();
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Second"));
    // The two flags must differ: the combined key "-2" is expected to match account 1 alone and
    // "-3" account 2 alone. With equal flags the selector tests could not tell these keys apart.
    ASSERT_TRUE(Exec("update accts_table set acct_tax = 1 where acct_id = 1"));
    ASSERT_TRUE(Exec("update accts_table set acct_tax = 0 where acct_id = 2"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                     "('AAA', 'AAA', 0, 'alpha'), ('BBB', 'BBB', 0, 'beta'), ('CCC', 'CCC', 0, 'gamma'), "
                     "('POS', 'POS', 0, 'position only'), ('EURUSD', 'EURUSD', 10, 'fx'), "
                     "('CONV', 'CONV', 13, 'conversion')"));
  }
};

// ---------------------------------------------------------------- criteria

struct CriteriaCase {
  // Goes into the failure trace, since the cases share one loop and the same expectations.
  const char* what;
  int pinMonth;         // 2009, day 15
  // In these cases 0 and 2 take both dates from the pickers, while 1 derives them from the year
  // and period choosers.
  int rangeType;
  int yearItem;         // 0 "All", 1 2005 ... 6 2010
  int period;
  int toYear, toMonth, toDay;  // 0: the to picker holds no date
  // Both ends are texts as Stamp writes them: a start at 00:00:00 and an end at 23:59:59, so the
  // last day counts in full.
  const char* start;
  const char* end;
};

// Each case sets the choosers and pickers and reads the criteria back. The end is cut to the
// pinned day: the period ending 5/31 gives 5/15 when today is May 15 and stays 5/31 when today is
// June 15. With "All" years the start falls back to 1900. An end of 2010-03-03 is cut to
// 2009-05-15 although March comes before May, so the whole date has to be compared and not the
// month alone.
TEST_F(PerformanceScreen, CriteriaFromTheChoosers) {
  const CriteriaCase cases[] = {
      {"all years, 4/1 - 5/31, in May", 5, 1, 0, 2, 0, 0, 0, "1900-04-01 00:00:00", "2009-05-15 23:59:59"},
      {"all years, 4/1 - 5/31, in June", 6, 1, 0, 2, 0, 0, 0, "1900-04-01 00:00:00", "2009-05-31 23:59:59"},
      {"2008, 9/1 - 12/31", 5, 1, 4, 4, 0, 0, 0, "2008-09-01 00:00:00", "2008-12-31 23:59:59"},
      {"2009, 1/1 - 8/31, cut to today", 5, 1, 5, 7, 0, 0, 0, "2009-01-01 00:00:00", "2009-05-15 23:59:59"},
      {"dates, to earlier in this month stays", 5, 0, 0, 0, 2009, 5, 10, "2009-01-02 00:00:00", "2009-05-10 23:59:59"},
      {"dates, to in a later year and earlier month", 5, 0, 0, 0, 2010, 3, 3, "2009-01-02 00:00:00",
       "2009-05-15 23:59:59"},
      {"dates, to later this month", 5, 0, 0, 0, 2009, 5, 20, "2009-01-02 00:00:00", "2009-05-15 23:59:59"},
      {"from date and period reads the pickers", 5, 2, 0, 0, 2009, 4, 30, "2009-01-02 00:00:00",
       "2009-04-30 23:59:59"},
      {"dates, no valid to", 5, 0, 0, 0, 0, 0, 0, "2009-01-02 00:00:00", "invalid"},
  };
  Pin(2009, 5, 15);
  Open("1");
  for (const CriteriaCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Pinned again for each case, because the cut at today's date depends on the month the case
    // names.
    Pin(2009, c.pinMonth, 15);
    Chooser(ctl::kPerfRangeTypeChooser).SetCurSel(c.rangeType);
    Chooser(ctl::kPerfYearChooser).SetCurSel(c.yearItem);
    Chooser(ctl::kPerfPeriodChooser).SetCurSel(c.period);
    Chooser(ctl::kPerfModeChooser).SetCurSel(3);
    m_from.has = true;
    m_from.value.SetDate(2009, 1, 2);
    // A case with toYear 0 leaves the picker without a date. The end then comes out invalid, while
    // the start is still read from its own picker.
    m_to.has = c.toYear != 0;
    if (m_to.has) m_to.value.SetDate(c.toYear, c.toMonth, c.toDay);
    HReportCriteria criteria;
    m_page->loadCriteria(criteria);
    EXPECT_EQ(Stamp(criteria.m_From), c.start);
    EXPECT_EQ(Stamp(criteria.m_To), c.end);
    EXPECT_EQ(criteria.m_AccountId, "1");
    EXPECT_EQ(criteria.m_AccountName, "Main");
    EXPECT_EQ(criteria.m_Mode, 3);
    EXPECT_EQ(criteria.m_View, PerfViewTypeGLDetails);
    EXPECT_EQ(criteria.m_Symbol, "");
    // What the page does not fill keeps the record's defaults.
    EXPECT_EQ(criteria.m_RangeType, 1);
    // The choosers did have a range type, a year and a period selected, but the page turns them
    // into the two dates and leaves these fields alone.
    EXPECT_EQ(criteria.m_Year, kYearNotChosen);
    EXPECT_EQ(criteria.m_PeriodIndex, 0);
  }
}

TEST_F(PerformanceScreen, AYearChooserOfOneCellRowsGivesItsYear) {
  // The window's chooser holds only the texts: "All", then the years.
  Pin(2009, 5, 15);
  Open("1");
  HTable years;
  // Each row has a single cell, so the year can come from nowhere but the text itself. Row 2 reads
  // "2008", and with period 0 the criteria must span 2008-01-01 to 2008-12-31.
  for (const char* text : {"All", "2007", "2008", "2009"}) years.push_back({text});
  Chooser(ctl::kPerfYearChooser).SetData(years);
  Chooser(ctl::kPerfRangeTypeChooser).SetCurSel(1);
  Chooser(ctl::kPerfYearChooser).SetCurSel(2);
  Chooser(ctl::kPerfPeriodChooser).SetCurSel(0);
  HReportCriteria criteria;
  m_page->loadCriteria(criteria);
  EXPECT_EQ(Stamp(criteria.m_From), "2008-01-01 00:00:00");
  EXPECT_EQ(Stamp(criteria.m_To), "2008-12-31 23:59:59");
}

TEST_F(PerformanceScreen, WithoutAnAccountOrAViewNoBuilderRuns) {
  Pin(2009, 5, 15);
  Build();
  Chooser(ctl::kPerfViewChooser).SetCurSel(PerfViewTypeGLDetails);
  // The activation comes before the marker row is placed, since the first activation runs the full
  // refresh, which could replace the marker.
  ASSERT_EQ(m_page->processMessage(PageMsgActivatePage, 0), 0);
  HTable marker;
  // A row that no builder would produce. If a builder runs, it replaces the list's contents and
  // the comparison with "kept" fails.
  marker.push_back({"kept"});
  m_lists[ctl::kPerfDetailsList]->SetData(marker);

  // No account chosen: the record keeps its defaults and nothing is built.
  Chooser(ctl::kAccountChooser).ClearSelection();
  HReportCriteria criteria;
  // Set to a value that is neither a default nor a real key, so that even writing an empty account
  // id would be noticed.
  criteria.m_AccountId = "untouched";
  m_page->loadCriteria(criteria);
  EXPECT_EQ(criteria.m_AccountId, "untouched");
  // The view chooser does hold a view at this point, so -1 shows that without an account the load
  // stops before it fills in the view.
  EXPECT_EQ(criteria.m_View, -1);
  EXPECT_EQ(m_page->processSelChangeSecurities(), 0);
  EXPECT_EQ(Column(Rows(ctl::kPerfDetailsList), 0), Strings{"kept"});

  // An account but no view chosen: nothing is built either.
  qmtest::SelectKey(Chooser(ctl::kAccountChooser), "-1");
  Chooser(ctl::kPerfViewChooser).ClearSelection();
  EXPECT_EQ(m_page->processSelChangeSecurities(), 0);
  EXPECT_EQ(Column(Rows(ctl::kPerfDetailsList), 0), Strings{"kept"});
  // A details build writes its totals even when it finds no pairs, as "0.00". An empty text
  // therefore means that the build did not run.
  EXPECT_EQ(Text(ctl::kPerfGainLossTotal), "");
}

// ---------------------------------------------------------------- selectors

TEST_F(PerformanceScreen, AccountSelectorsAndTheAccountFilter) {
  Pin(2009, 5, 15);
  Open();
  // The three combined keys come first, then the accounts by their ids.
  EXPECT_EQ(Keys(ctl::kAccountChooser), (Strings{"-1", "-2", "-3", "1", "2"}));

  // What a chosen key must accept: account 1, account 2, and an account 99 that does not exist.
  struct Case {
    const char* key;
    bool main, second, absent;
  };
  const Case cases[] = {
      {"-1", true, true, true},
      {"-2", true, false, false},
      {"-3", false, true, false},
      {"1", true, false, false},
      {"2", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    SelectAccount(c.key);
    EXPECT_EQ(m_page->GetAccountKey(), c.key);
    // Key "-1" sets matchAll, which is why it accepts even the absent account 99. The other keys
    // accept just the accounts they stand for.
    EXPECT_EQ(m_page->GetAccountFilter().matchAll, std::string(c.key) == "-1");
    EXPECT_EQ(m_page->accountMatches("1"), c.main);
    EXPECT_EQ(m_page->accountMatches("2"), c.second);
    EXPECT_EQ(m_page->accountMatches("99"), c.absent);
  }
}

TEST_F(PerformanceScreen, TwoReportCurrenciesOfferOnlyTheAccounts) {
  Pin(2009, 5, 15);
  // One account with a different report currency is enough to remove the combined keys "-1", "-2"
  // and "-3" from the chooser.
  ASSERT_TRUE(Exec("update accts_table set rpt_cur_name = 'EUR' where acct_id = 2"));
  AddTrade("AAA", TransActionBuy, 10, 10, "2009-01-05 10:00:00", 1);
  AddTrade("AAA", TransActionSale, 10, 11, "2009-02-05 10:00:00", 1);
  AddTrade("BBB", TransActionBuy, 10, 10, "2009-01-05 10:00:00", 2);
  AddTrade("BBB", TransActionSale, 10, 12, "2009-02-05 10:00:00", 2);
  // A fatal assertion inside a helper just leaves that helper. The wrapper makes the failure end
  // this test as well, before the checks below use a page that did not start.
  ASSERT_NO_FATAL_FAILURE(Activate());
  EXPECT_EQ(Keys(ctl::kAccountChooser), (Strings{"1", "2"}));

  Chooser(ctl::kAccountChooser).SetCurSel(0);
  ASSERT_EQ(Send(&Chooser(ctl::kAccountChooser)), 0);
  EXPECT_FALSE(m_page->GetAccountFilter().matchAll);
  // Both accounts have a closed trade, AAA in account 1 and BBB in account 2. Seeing AAA alone
  // shows that the filter follows the chosen row, which is now account 1.
  EXPECT_EQ(Column(Details(), 1), Strings{"AAA"});
}

TEST_F(PerformanceScreen, RiskMonitorsListThePositionsSymbols) {
  Pin(2009, 5, 15);
  AddTrade("AAA", TransActionBuy, 10, 10, "2009-01-05 10:00:00", 1);
  // AAA exists just as a trade and POS just as a position, so the symbol listed tells which of the
  // two tables the list was filled from.
  ASSERT_TRUE(Exec("insert into position_table (pos_date, sym_name, acct_id, pos_type, pos_ocm) "
                   "values ('2009-01-05 10:00:00', 'POS', 1, 1, 0)"));
  Open();
  struct Case {
    int view;
    Strings symbols;
  };
  const Case cases[] = {
      {PerfViewTypeOpenRisk, {"POS"}},         {PerfViewTypeWatchRisk, {"POS"}}, {PerfViewTypeOptionsROI, {"AAA"}},
      {PerfViewTypeGLDetails, {"AAA"}},        {PerfViewTypeMarketTiming, {"AAA"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    Chooser(ctl::kPerfViewChooser).SetCurSel(c.view);
    // The symbol list is refilled through the security type chooser. A change message from the
    // view chooser itself is answered with -1 and would not refill it.
    ASSERT_EQ(Send(&Chooser(ctl::kPerfSecurityTypeChooser)), 0);
    EXPECT_EQ(Keys(ctl::kPerfSecurityList), c.symbols);
  }
}

TEST_F(PerformanceScreen, MissingSelectionsAndUnknownControlsChangeNothing) {
  Pin(2009, 5, 15);
  AddTrade("AAA", TransActionBuy, 10, 10, "2009-01-05 10:00:00", 1);
  Open();
  ASSERT_EQ(Keys(ctl::kPerfSecurityList), Strings{"AAA"});

  // A result of -1 means that the page did not act on the message. The mode and view choosers, a
  // control the page does not know and a message without a control are all answered this way.
  EXPECT_EQ(Send(&Chooser(ctl::kPerfModeChooser)), -1);
  EXPECT_EQ(Send(&Chooser(ctl::kPerfViewChooser)), -1);
  qmtest::FakeChooser stranger;
  EXPECT_EQ(Send(&stranger), -1);
  EXPECT_EQ(m_page->processMessage(PageMsgSelChange, 0), -1);

  Chooser(ctl::kPerfSecurityTypeChooser).ClearSelection();
  // With no security type selected the handler fails before it touches the symbol list, so the
  // earlier contents remain.
  EXPECT_EQ(m_page->processSelChangeSecurityType(), -1);
  EXPECT_EQ(Keys(ctl::kPerfSecurityList), Strings{"AAA"});
  Chooser(ctl::kAccountChooser).ClearSelection();
  EXPECT_EQ(m_page->processSelChangeAccounts(), -1);
  // The failed change leaves the last good key in place, here the "-1" from before the selection
  // was cleared.
  EXPECT_EQ(m_page->GetAccountKey(), "-1");

  // A key that is no number never reaches a statement: the choosers stay
  // empty of what it might have matched.
  HTable odd;
  // The first cell is the key, so selecting this row hands the page a text that is not a number.
  odd.push_back({"1 or 1=1", "odd", "1"});
  Chooser(ctl::kAccountChooser).SetData(odd);
  Chooser(ctl::kAccountChooser).SetCurSel(0);
  EXPECT_EQ(Send(&Chooser(ctl::kAccountChooser)), 0);
  // The handler still succeeds, but the security type chooser is left with its "-1" row alone, and
  // the symbol list below ends up empty.
  EXPECT_EQ(Keys(ctl::kPerfSecurityTypeChooser), Strings{"-1"});
  Chooser(ctl::kPerfSecurityTypeChooser).SetCurSel(0);
  EXPECT_EQ(Send(&Chooser(ctl::kPerfSecurityTypeChooser)), 0);
  EXPECT_TRUE(Keys(ctl::kPerfSecurityList).empty());
  EXPECT_FALSE(m_page->accountMatches("1"));
}

// ---------------------------------------------------------------- messages

TEST_F(PerformanceScreen, PageMessages) {
  Pin(2009, 5, 15);
  Build();
  // Building the page does not load data. It marks a full refresh as due, and the first activation
  // carries it out and clears the mark.
  EXPECT_TRUE(m_page->IsRefreshAllPending());
  EXPECT_EQ(m_host.restores, 0);
  EXPECT_TRUE(Keys(ctl::kAccountChooser).empty());

  // The first activation runs the full refresh once.
  EXPECT_EQ(m_host.SendPageMessage(PageMsgActivatePage, 0), 0);
  EXPECT_EQ(m_host.restores, 1);
  EXPECT_FALSE(m_page->IsRefreshAllPending());
  EXPECT_EQ(Keys(ctl::kAccountChooser).size(), 5u);

  // GetCurrentOp names the handler that ran last, so the test can see where a message went without
  // depending on what that handler does.
  EXPECT_EQ(m_host.SendPageMessage(9, 0), 0);
  EXPECT_EQ(*m_page->GetCurrentOp(), "processFileSave");
  EXPECT_TRUE(m_page->IsActive());
  EXPECT_EQ(m_host.SendPageMessage(PageMsgDeactivatePage, 0), 0);
  EXPECT_EQ(*m_page->GetCurrentOp(), "processDeactivatePage");
  EXPECT_FALSE(m_page->IsActive());
  EXPECT_EQ(m_host.SendPageMessage(PageMsgActivatePage, 0), 0);
  // The second activation finds no refresh pending, so the count of restores stays at 1.
  EXPECT_EQ(m_host.restores, 1);

  // Prices updated in a view that shows no prices: nothing is rebuilt.
  qmtest::SelectKey(Chooser(ctl::kAccountChooser), "-1");
  for (int view : {PerfViewTypeOptionsROI, PerfViewTypeOptionRisk}) {
    SCOPED_TRACE(view);
    HTable marker;
    marker.push_back({"kept"});
    // The marker goes into each list the page has, so that a rebuild of any of them shows, not
    // just of the one the view uses.
    for (auto& [id, list] : m_lists) list->SetData(marker);
    Chooser(ctl::kPerfViewChooser).SetCurSel(view);
    EXPECT_EQ(m_host.SendPageMessage(PageMsgPricesUpdated, 0), 0);
    for (auto& [id, list] : m_lists) EXPECT_EQ(Column(Rows(id), 0), Strings{"kept"}) << id;
  }

  // A data set loaded: the view restores its choices, a full refresh runs.
  EXPECT_EQ(m_host.SendPageMessage(PageMsgFileLoaded, 0), 0);
  // The count was 1 after the first activation. Loading a data set adds one for the view's choices
  // and one for the full refresh, which gives 3.
  EXPECT_EQ(m_host.restores, 3);
}

TEST_F(PerformanceScreen, DeletingALockedTradeIsRefused) {
  Pin(2009, 5, 15);
  const std::string buy = AddTrade("AAA", TransActionBuy, 100, 10, "2009-01-05 10:00:00", 1);
  AddTrade("AAA", TransActionSale, 100, 12, "2009-02-05 10:00:00", 1);
  Open();
  HTaxGroup* groups = GetGroupManager()->GetGroups();
  ASSERT_NE(groups, nullptr);
  auto range = groups->SymbolRange("AAA");
  // An empty range would make the dereference of range.first below invalid, so the test ends here
  // if AAA has no group.
  ASSERT_NE(range.first, range.second);
  // Locks the group that the matcher made of the two AAA trades. The purchase deleted below
  // belongs to it.
  ASSERT_TRUE(HGroupLocker::Instance()->LockGroup("AAA", std::to_string(range.first->second->m_Id)));
  const std::string before = ScalarOf("select count(*) from trans_table");

  TransactionSelection selection;
  // The selection is keyed by the trade's id. The values are the symbol and the action text.
  selection[buy] = {"AAA", "Buy"};
  // The message parameter is an integer, so the selection travels as its address and must stay
  // alive while the message is handled.
  EXPECT_EQ(m_host.SendPageMessage(PageMsgDelete, reinterpret_cast<std::intptr_t>(&selection)), -1);
  EXPECT_EQ(*m_page->GetCurrentOp(), "processDelete");
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, platform::LoadStringById(61330));
  // The mask keeps the icon bits of the flags, so the check does not depend on which buttons the
  // box shows.
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags & 0xF0u, static_cast<unsigned>(platform::kMbIconWarning));
  // The refusal covers the stored data too: the number of trades is the same as before the
  // message.
  EXPECT_EQ(ScalarOf("select count(*) from trans_table"), before);
}

// ---------------------------------------------------------------- details

TEST_F(PerformanceScreen, DetailsOfLongAndShortPairs) {
  Pin(2009, 5, 15);
  // 5 percent of 10,000 is 500. The last cell of each details row is the gain divided by this
  // amount.
  SetRisk(1, 10000, 5);  // at most 500 per position
  const std::string buy = AddTrade("AAA", TransActionBuy, 100, 10, "2009-01-05 10:00:00", 1);
  const std::string sell = AddTrade("AAA", TransActionSale, 100, 12.5, "2009-03-03 10:00:00", 1);
  const std::string shortSale = AddTrade("BBB", TransActionShortSale, 100, 20, "2009-02-02 10:00:00", 1);
  const std::string cover = AddTrade("BBB", TransActionBuyToCover, 100, 14.985, "2009-04-01 10:00:00", 1, 1.5);
  Open();
  const std::vector<HRow> rows = Details();
  ASSERT_EQ(rows.size(), 2u);
  // Checked first, because the comparisons below rely on cells up to index 17.
  for (const HRow& row : rows) ASSERT_EQ(row.size(), 18u);
  const HEnum* actions = HEnum::GetEnum("TransAction");
  ASSERT_NE(actions, nullptr);
  // The purchase costs 100 x 10 = 1,000 and the sale brings 100 x 12.5 = 1,250. The gain of 250 is
  // 25% of the cost and 250 / 500 = 0.5 of the amount at risk.
  EXPECT_EQ(rows[0], (HRow{"", "AAA", "alpha", "100", actions->GetFriendlyString(TransActionSale), "1,250.00",
                           "03/03/2009", sell, actions->GetFriendlyString(TransActionBuy), "1,000.00", "01/05/2009",
                           buy, "0.00", "250.00", "", "", "25.00%", "0.5"}));
  // The short sale is the sale side; the buy to cover, with its commission,
  // the cost side.
  EXPECT_EQ(Cells(rows[1], {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}),
            (Strings{"BBB", "beta", "100", actions->GetFriendlyString(TransActionShortSale), "2,000.00", "02/02/2009",
                     shortSale, actions->GetFriendlyString(TransActionBuyToCover), "1,500.00", "04/01/2009", cover,
                     "1.50", "500.00"}));
  // The cover costs 100 x 14.985 + 1.50 = 1,500, so the gain is 2,000 - 1,500 = 500. The
  // percentage is taken on the opening side: 500 / 2,000 = 25%, where the cost of 1,500 would give
  // 33.33%. The risk multiple is 500 / 500 = 1.
  EXPECT_EQ(Cells(rows[1], {16, 17}), (Strings{"25.00%", "1"}));
  // The totals join both directions: cost 1,000 + 1,500, sales 1,250 + 2,000, and the gain is
  // their difference.
  EXPECT_EQ(Text(ctl::kPerfCostTotal), "2,500.00");
  EXPECT_EQ(Text(ctl::kPerfSalesTotal), "3,250.00");
  EXPECT_EQ(Text(ctl::kPerfGainLossTotal), "750.00");
}

TEST_F(PerformanceScreen, DetailsOfThePartsPairAtOtherPrecisions) {
  Pin(2009, 5, 15);
  SetRisk(1, 10000, 5);
  AddTrade("AAA", TransActionBuy, 100, 10, "2009-01-05 10:00:00", 1);
  AddTrade("AAA", TransActionSale, 100, 12.5, "2009-03-03 10:00:00", 1);
  Open();
  struct Case {
    int precision;
    Strings cells;  // qty, sales, cost, gain/loss, change, risk multiple
  };
  // Amounts and percentages are padded to the precision, while the quantity and the risk multiple
  // drop trailing zeros. At precision 0 the multiple 250 / 500 = 0.5 is rounded up to "1".
  const Case cases[] = {
      {0, {"100", "1,250", "1,000", "250", "25%", "1"}},
      {2, {"100", "1,250.00", "1,000.00", "250.00", "25.00%", "0.5"}},
      {4, {"100", "1,250.0000", "1,000.0000", "250.0000", "25.0000%", "0.5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.precision);
    // The precision is read when the details are built, so it has to be set before Details is
    // called. The page need not be opened again.
    g_nScreensPrecision = c.precision;
    const std::vector<HRow> rows = Details();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Cells(rows[0], {3, 5, 9, 13, 16, 17}), c.cells);
  }
}

TEST_F(PerformanceScreen, DetailsWithoutPairsOrValues) {
  Pin(2009, 5, 15);
  Open();
  EXPECT_TRUE(Details().empty());
  EXPECT_EQ(Text(ctl::kPerfCostTotal), "0.00");
  EXPECT_EQ(Text(ctl::kPerfSalesTotal), "0.00");
  EXPECT_EQ(Text(ctl::kPerfGainLossTotal), "0.00");

  // Account 2 has no risk profile; a symbol the cache does not know and an
  // action without a display text give empty cells.
  const HDateTime open(2009, 1, 5, 10, 0, 0), close(2009, 2, 5, 10, 0, 0);
  // The second argument is the pair's quantity. The first pair has quantity 0 and must not be
  // listed or counted, although its items carry amounts of 500 and 600.
  InstallPairs({
      HandPair("CCC", 0, PairItem("1", "CCC", TransActionBuy, 500, open), PairItem("2", "CCC", TransActionSale, 600, close)),
      HandPair("CCC", 10, PairItem("3", "CCC", TransActionBuy, 0, open, "2"),
               PairItem("4", "CCC", TransActionSale, 50, close, "2")),
      HandPair("ZZZ", 5, PairItem("5", "ZZZ", TransActionBuy, 100, open, "2"), PairItem("6", "ZZZ", 999, 90, close, "2")),
  });
  const std::vector<HRow> rows = Details();
  ASSERT_EQ(rows.size(), 2u);
  // This pair cost nothing, so a percentage of the cost would divide by zero. It shows "0.00%",
  // and the missing risk profile shows as "0".
  EXPECT_EQ(Cells(rows[0], {1, 2, 3, 13, 16, 17}), (Strings{"CCC", "gamma", "10", "50.00", "0.00%", "0"}));
  EXPECT_EQ(Cells(rows[1], {1, 2, 4, 5, 13, 16, 17}), (Strings{"ZZZ", "", "", "90.00", "-10.00", "-10.00%", "0"}));
  // The two listed pairs give sales of 50 + 90 = 140 and a cost of 0 + 100. The pair with quantity
  // 0 would have raised these to 740 and 600.
  EXPECT_EQ(Text(ctl::kPerfSalesTotal), "140.00");
  EXPECT_EQ(Text(ctl::kPerfCostTotal), "100.00");
  EXPECT_EQ(Text(ctl::kPerfGainLossTotal), "40.00");
}

// ---------------------------------------------------------------- filters

TEST_F(PerformanceScreen, RealizedPairFilterByGroupTypeAndClosingAction) {
  Pin(2009, 5, 15);
  Open();
  const HDateTime open(2009, 1, 5, 10, 0, 0), close(2009, 2, 5, 10, 0, 0);
  struct Case {
    const char* symbol;
    int groupType;
    int closing;
    bool listed;
  };
  // A pair is listed or not by its group type and, in two cases, by its closing action too. An
  // automatic group is dropped when a journal-out reminder closes it. A managed option group stays
  // when it closes by expiring and is dropped when it closes by exercise or assignment.
  const Case cases[] = {
      {"G0", GroupTypeManual, TransActionSale, true},
      {"G1", GroupTypeAuto, TransActionSale, true},
      {"G1J", GroupTypeAuto, TransActionJournalOutRemind, false},
      {"G2", GroupTypeOpenOnly, TransActionSale, false},
      {"G3X13", GroupTypeQMManagedOption, TransActionExerciseCall, false},
      {"G3X14", GroupTypeQMManagedOption, TransActionExercisePut, false},
      {"G3X15", GroupTypeQMManagedOption, TransActionAssignCall, false},
      {"G3X16", GroupTypeQMManagedOption, TransActionAssignPut, false},
      {"G3X17", GroupTypeQMManagedOption, TransActionExpireBuyCall, true},
      {"G3X18", GroupTypeQMManagedOption, TransActionExpireSaleCallOpen, true},
      {"G3X19", GroupTypeQMManagedOption, TransActionExpireBuyPut, true},
      {"G3X20", GroupTypeQMManagedOption, TransActionExpireSalePutOpen, true},
      {"G4", GroupTypeQMManagedJournalOut, TransActionSale, false},
      {"G5", GroupTypeQMManagedM2M, TransActionSale, true},
      {"G6", GroupTypeQMManagedCover, TransActionSale, true},
      {"G7", GroupTypeQMManagedCA, TransActionSale, false},
  };
  std::vector<HTaxGroupPair*> pairs;
  Strings expected;
  int id = 1;
  for (const Case& c : cases) {
    pairs.push_back(HandPair(c.symbol, 1, PairItem(std::to_string(id), c.symbol, TransActionBuy, 10, open),
                             PairItem(std::to_string(id + 1), c.symbol, c.closing, 12, close), c.groupType));
    // Each pair takes two ids, so the 16 cases use 1 to 32 and none of them meets the 99 used
    // below.
    id += 2;
    if (c.listed) expected.push_back(c.symbol);
  }
  // A pair without an opening item is no realized pair.
  pairs.push_back(HandPair("NOOPEN", 1, nullptr, PairItem("99", "NOOPEN", TransActionSale, 12, close)));
  InstallPairs(pairs);
  // Both lists are sorted before the comparison, so the test says nothing about the order in which
  // the screen lists the pairs.
  Strings listed = Column(Details(), 1);
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
}

TEST_F(PerformanceScreen, RealizedPairFilterByModeAccountAndDates) {
  Pin(2009, 5, 15);
  Open();
  const HDateTime open(2008, 12, 1, 10, 0, 0);
  // Builds a pair whose two item ids come from the symbol. The opening lies in December 2008,
  // before the range used below, so a listed pair shows that the filter goes by the closing date.
  auto pair = [&](const std::string& symbol, int type, const HDateTime& closed, const std::string& acct = "1") {
    return HandPair(symbol, 1, PairItem(symbol + "o", symbol, TransActionBuy, 10, open, acct, type),
                    PairItem(symbol + "c", symbol, TransActionSale, 12, closed, acct, type));
  };
  const HDateTime inside(2009, 2, 1, 10, 0, 0);
  // The range will run from 2009-01-01 to 2009-03-31, both days in full. BEFORE and FIRSTSEC close
  // one second apart around its start, LASTSEC and NEXTDAY one second apart around its end.
  InstallPairs({
      pair("STK", SecurityTypeStock, inside),
      pair("CALL", SecurityTypeCall, inside),
      pair("FX", SecurityTypeForCurContract, inside),
      pair("CONV", SecurityTypeCurConv, inside),
      pair("CASH", SecurityTypeCash, inside),
      pair("OTHER", SecurityTypeStock, inside, "2"),
      pair("LASTSEC", SecurityTypeStock, HDateTime(2009, 3, 31, 23, 59, 59)),
      pair("NEXTDAY", SecurityTypeStock, HDateTime(2009, 4, 1, 0, 0, 0)),
      pair("BEFORE", SecurityTypeStock, HDateTime(2008, 12, 31, 23, 59, 59)),
      pair("FIRSTSEC", SecurityTypeStock, HDateTime(2009, 1, 1, 0, 0, 0)),
  });
  Chooser(ctl::kPerfRangeTypeChooser).SetCurSel(0);
  m_from.has = m_to.has = true;
  m_from.value.SetDate(2009, 1, 1);
  m_to.value.SetDate(2009, 3, 31);

  struct Case {
    const char* account;
    int mode;
    Strings listed;
  };
  // NEXTDAY and BEFORE are missing from every case, as they close outside the range. The cash mode
  // lists nothing, not even CASH, and the mode by symbol lists nothing while no symbol is chosen.
  const Case cases[] = {
      {"-1", ModeTypeAllSymbol, {"CALL", "CASH", "CONV", "FIRSTSEC", "FX", "LASTSEC", "OTHER", "STK"}},
      {"1", ModeTypeAllSymbol, {"CALL", "CASH", "CONV", "FIRSTSEC", "FX", "LASTSEC", "STK"}},
      {"-3", ModeTypeAllSymbol, {"OTHER"}},
      {"-1", ModeTypeAllStocks, {"FIRSTSEC", "LASTSEC", "OTHER", "STK"}},
      {"-1", ModeTypeAllOptions, {"CALL"}},
      {"-1", ModeTypeAllFOREX, {"FX"}},
      {"-1", ModeTypeAllCash, {}},
      {"-1", ModeTypeBySymbol, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.account) + " mode " + std::to_string(c.mode));
    qmtest::SelectKey(Chooser(ctl::kAccountChooser), c.account);
    // The account filter changes when this handler runs. Selecting the row in the chooser would
    // not be enough.
    ASSERT_EQ(m_page->processSelChangeAccounts(), 0);
    Strings listed = Column(Details(c.mode), 1);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, c.listed);
  }

  // An invalid end lets every later date pass.
  m_to.has = false;
  qmtest::SelectKey(Chooser(ctl::kAccountChooser), "1");
  ASSERT_EQ(m_page->processSelChangeAccounts(), 0);
  // NEXTDAY appears now that there is no end to compare with. BEFORE stays out, because the start
  // of the range still applies.
  EXPECT_EQ(Column(Details(ModeTypeAllStocks), 1), (Strings{"FIRSTSEC", "LASTSEC", "NEXTDAY", "STK"}));
}

TEST(PerformanceModeFilter, EachModeKeepsItsTypes) {
  struct Case {
    int mode;
    // Type numbers rather than names, so that the loop below can run through all of them,
    // including those no mode is made for.
    std::vector<int> types;  // the security types 0 to 14 that pass
  };
  const Case cases[] = {
      {ModeTypeAllSymbol, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {ModeTypeAllStocks, {0}},
      {ModeTypeAllOptions, {1, 2}},
      {ModeTypeAllIndex, {3, 4}},
      {ModeTypeAllETF, {5}},
      {ModeTypeAllMutualFund, {6}},
      {ModeTypeAllBond, {7}},
      {ModeTypeAllStocksFutures, {8}},
      {ModeTypeAllNonStockFuture, {9}},
      {ModeTypeAllFOREX, {10}},
      {ModeTypeAllCash, {}},
      {-1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
  };
  // Each type is tried with no symbol chosen. A mode of -1, meaning none selected, lets each type
  // pass, while the cash mode lets none pass.
  for (const Case& c : cases) {
    std::vector<int> passed;
    for (int type = 0; type <= 14; ++type)
      if (PerfModePasses(c.mode, type, "AAA", "")) passed.push_back(type);
    EXPECT_EQ(passed, c.types) << "mode " << c.mode;
  }
  EXPECT_TRUE(PerfModePasses(ModeTypeBySymbol, 0, "AAA", "AAA"));
  // The symbol must match in case as well. An empty choice matches nothing, not even an empty
  // symbol.
  EXPECT_FALSE(PerfModePasses(ModeTypeBySymbol, 0, "AAA", "aaa"));
  EXPECT_FALSE(PerfModePasses(ModeTypeBySymbol, 0, "", ""));
}

TEST(PerformanceTexts, NumberTexts) {
  // A quantity drops trailing zeros where an amount is padded: 1234.5 reads "1,234.5" as the first
  // and "1,234.50" as the second.
  EXPECT_EQ(PerfQuantityText(1234.5, 2), "1,234.5");
  EXPECT_EQ(PerfAmountText(1234.5, 2), "1,234.50");
  EXPECT_EQ(PerfAmountText(0, 2), "0.00");
  // A percentage shows every decimal of the screen, so that the figures of
  // a column line up.
  const struct {
    // The ratio is multiplied by 100 before rounding: 0.123456 becomes 12.3456 and shows as
    // "12.35%". A tiny loss such as -0.00001 is -0.001% and must read "0.00%" without a minus
    // sign.
    double ratio;
    int decimals;
    const char* text;
  } percents[] = {{0.25, 2, "25.00%"}, {0.123456, 2, "12.35%"}, {-0.216, 2, "-21.60%"}, {0.2747, 2, "27.47%"},
                  {0, 2, "0.00%"},     {-0.00001, 2, "0.00%"},  {0.25, 0, "25%"},
                  {-0.1, 4, "-10.0000%"}};
  for (const auto& p : percents) EXPECT_EQ(PerfPercentText(p.ratio, p.decimals), p.text) << p.ratio;
  // A division by zero gives infinity or, for 0 / 0, not-a-number. Both must show as "0" and not
  // as the texts C++ prints for them.
  EXPECT_EQ(PerfRatioText(1.0 / 0.0, 2), "0");
  EXPECT_EQ(PerfRatioText(0.0 / 0.0, 2), "0");
  EXPECT_EQ(PerfRatioText(1234.5, 2), "1,234.5");
  // A commission reads as the amounts beside it: the screen's decimals.
  EXPECT_EQ(PerfCommissionText(1.5, 2), "1.50");
  EXPECT_EQ(PerfCommissionText(3.3333333, 2), "3.33");
  EXPECT_EQ(PerfCommissionText(1234.1234567, 2), "1,234.12");
  EXPECT_EQ(PerfCommissionText(2, 4), "2.0000");
}

}  // namespace
