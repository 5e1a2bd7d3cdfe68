// The status summary's figures: the period's trades by kind, the ungrouped
// parts, the unresolved expired options, the 1099 sales and the Schedule D
// totals of the pairs closed in the period, over the embedded database with
// the real group manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>
#include <memory>
#include <string>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "screens/HPageData.h"
#include "screens/HViewDataModel.h"
#include "screens/accounts/HAccountsScreen.h"
#include "screens/status_summary/HStatusSummary.h"
#include "screens/framework/ControlIds.h"
#include "screens/reports/HReportsScreen.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/FakeControls.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"
#include <filesystem>
#include "import/HTransImporter.h"
#include "import/ofx/CImportOfxDlg.h"
#include "model/accounts/Acct1099.h"
#include "model/tax/HGainLossLines.h"
#include "model/tax/HGroupDAO.h"
#include "model/transactions/HTranItem.h"
#include "screens/maintenance/CPropReconSchDStatusPage.h"
#include "screens/maintenance/CReconSchDPropDlg.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/DBQueryResult.h"

namespace {

using qmtest::Exec;

// The tests fill this with positional braces, so the order of the fields is part of its use:
// symbol, action, quantity, price, time, then account, commission and adjustment. A new field
// belongs at the end with a default, or the short initialisers below would shift their values into
// the wrong members.
struct Trade {
  std::string symbol;
  int action;
  double qty;
  double price;
  std::string when;  // "YYYY-MM-DD HH:MM:SS", local
  int account = 1;
  double commission = 0.0;
  double basisAdj = 0.0;
};

// SetUp leaves the engine stopped, so that a test can store its trades first and have Start group
// them all at once. Trades stored while the engine runs need more: either NotifyStoredChange
// followed by RegroupIfDirty, or a stop and a new Start.
class StatusSummaryTest : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    qmtest::Messages().Clear();
    // The pinned day lies between the two option expiries set up below: OLDC expired on
    // 2010-06-18, while IDXP runs until 2011-06-17. With the real clock the set of expired options
    // would depend on the day the tests run.
    m_clock = std::make_unique<qmtest::PinnedClock>(2010, 12, 16, 12, 0, 0);
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    // Account 2 gets no preference defaults, unlike account 1.
    // OnlyScheduleDSymbolsReachTheTaxReportFigures depends on that difference, so don't add them
    // here.
    ASSERT_TRUE(qmtest::InsertAccount(2, "NoPrefs"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc, sym_exp_date) values "
                     "('AAA', 'AAA', 0, 'alpha', NULL), ('BBB', 'BBB', 0, 'beta', NULL), "
                     "('IDXP', 'IDXP', 4, 'index put', '2011-06-17 00:00:00'), "
                     "('FUT', 'FUT', 9, 'future', NULL), "
                     "('OLDC', 'OLDC', 1, 'expired call', '2010-06-18 00:00:00')"));
    ASSERT_TRUE(Exec("update sym_table set sym_under = 'AAA' where sym_name in ('IDXP', 'OLDC')"));
    // These precisions are globals that outlive a test. Fixing them here keeps the figures
    // independent of whatever test ran before, and TearDown sets them again for the next one.
    g_nScreensPrecision = 2;
    g_nDefaultPrecision = 6;
  }

  void TearDown() override {
    qmtest::ScreenEngineTest::TearDown();
    g_nScreensPrecision = -1;
    g_nDefaultPrecision = 6;
  }

  // Stores one trade and returns the id StoreTrade gives it, which tests keep to find the trade's
  // pair or its marked row later. The total is stored along with the parts it comes from: a sale
  // of 100 at 12 with 10 commission and an adjustment of 5 gets 1200 - 10 + 5 = 1195.
  static std::string Add(const Trade& t) {
    TransRecord rec = qmtest::TradeRecord(t.symbol, t.action, t.qty, t.price, t.when, t.account);
    rec.Set(TransColumnCommission, FormatNumber(t.commission, false, 6, true));
    rec.Set(TransColumnBaseAdj, FormatNumber(t.basisAdj, false, 6, true));
    // The total is computed from the numbers themselves and not from the six-place texts set
    // above, so it is rounded just once, when it is formatted.
    const double total = CalcTransAmount(t.action, t.qty, t.price, t.commission, t.basisAdj, 1.0);
    rec.Set(TransColumnTotal, FormatNumber(total, false, 6, true));
    return qmtest::StoreTrade(rec);
  }

  // Starts the engine and regroups every symbol.
  static void Start() {
    // ASSERT_TRUE can be used only in a function that returns void, which is why Start hands
    // nothing back.
    ASSERT_TRUE(StartEngine());
    GetGroupManager()->ReloadAndRegroup();
  }

  static HStatusSummary Summary(const std::string& selector, const std::string& from = "2010-01-01",
                                const std::string& to = "2010-12-31") {
    // The hours are deliberately not the day's limits: ComputeStatusSummary writes the widened
    // range back into its arguments, 12:00 becoming 00:00:00 and 08:00 becoming 23:59:59. That is
    // also why the dates have to be named variables and not temporaries.
    HDateTime f(from + " 12:00:00"), t(to + " 08:00:00");
    return ComputeStatusSummary(selector, f, t);
  }

  // Held by pointer so that a derived fixture can end the pinning with reset() and go back to the
  // real time.
  std::unique_ptr<qmtest::PinnedClock> m_clock;
};

TEST_F(StatusSummaryTest, TheDatesCoverWholeDays) {
  Start();
  HDateTime from(2010, 3, 4, 15, 16, 17), to(2010, 5, 6, 1, 2, 3);
  // No trade is stored here, and the summary still counts as computed: an empty account is a
  // result of zeros, not a missing one.
  const HStatusSummary s = ComputeStatusSummary("1", from, to);
  EXPECT_FALSE(s.notComputed);
  EXPECT_EQ(from.GetValue(), HDateTime(2010, 3, 4, 0, 0, 0).GetValue());
  EXPECT_EQ(to.GetValue(), HDateTime(2010, 5, 6, 23, 59, 59).GetValue());
  // A default-constructed summary starts as not computed, which lets a caller tell zeros that were
  // worked out from figures nobody has asked for yet.
  EXPECT_TRUE(HStatusSummary().notComputed);
}

TEST_F(StatusSummaryTest, APartlyGroupedSellCountsOnceWithTheAmountOfItsUngroupedShares) {
  Add({"AAA", TransActionBuy, 40, 10, "2010-03-01 10:00:00"});
  // The last two values are the commission and the basis adjustment. 40 of the 100 shares pair
  // with the buy and 60 stay ungrouped, so this one trade shows up both in a pair and among the
  // ungrouped sells.
  Add({"AAA", TransActionSale, 100, 12, "2010-04-01 10:00:00", 1, 10.0, 5.0});
  Start();
  const HStatusSummary s = Summary("1");
  EXPECT_EQ(s.sellCount, 1);
  EXPECT_EQ(s.ungroupedSellCount, 1);
  EXPECT_EQ(s.buyCount, 1);
  // 60 shares at 12 with 60% of the commission and of the adjustment, by the
  // sale's amount formula: 720 - 6 + 3.
  EXPECT_NEAR(s.ungroupedSellAmount, 717.0, 1e-9);
  // The sell figures take the trade as a whole, 1195 with all of its commission and adjustment.
  // Only the ungrouped amount above is prorated.
  EXPECT_NEAR(s.sellTotal, 1200.0 - 10.0 + 5.0, 1e-9);
  EXPECT_NEAR(s.salesTotal, s.sellTotal, 1e-9);
  EXPECT_NEAR(s.salesAdjustments, 5.0, 1e-9);
  EXPECT_NEAR(s.buyTotal, 400.0, 1e-9);
}

TEST_F(StatusSummaryTest, AFullyGroupedSellAddsNothingUngrouped) {
  Add({"AAA", TransActionBuy, 100, 10, "2010-03-01 10:00:00"});
  Add({"AAA", TransActionSale, 100, 12, "2010-04-01 10:00:00"});
  Start();
  const HStatusSummary s = Summary("1");
  EXPECT_EQ(s.sellCount, 1);
  EXPECT_EQ(s.ungroupedSellCount, 0);
  // The comparison is exact on purpose: with 100 shares against 100 nothing may be left over, not
  // even a rounding remainder of the prorated amount.
  EXPECT_DOUBLE_EQ(s.ungroupedSellAmount, 0.0);
}

TEST_F(StatusSummaryTest, ABuyToCoverNeverAddsToTheSales) {
  Add({"BBB", TransActionShortSale, 50, 20, "2010-03-01 10:00:00"});
  Add({"BBB", TransActionBuyToCover, 50, 15, "2010-03-05 10:00:00"});
  Start();
  const HStatusSummary s = Summary("1");
  EXPECT_EQ(s.shortSellCount, 1);
  EXPECT_EQ(s.buyToCoverCount, 1);
  EXPECT_NEAR(s.buyToCoverTotal, 750.0, 1e-9);
  // Only the opening short sale, 50 at 20, is a sale. Had the cover's 750 been added as well, the
  // total would read 1750.
  EXPECT_NEAR(s.salesTotal, 1000.0, 1e-9);
  EXPECT_EQ(s.ungroupedShortSellCount, 0);
}

TEST_F(StatusSummaryTest, AShortIndexPutAddsToTheOptionSales) {
  Add({"IDXP", TransActionSalePutToOpen, 2, 3.5, "2010-03-01 10:00:00", 1, 0.0, 0.25});
  Start();
  const HStatusSummary s = Summary("1");
  EXPECT_EQ(s.shortSellCount, 1);
  EXPECT_EQ(s.ungroupedShortSellCount, 1);
  // The adjustment is added on top of the short sale total. The expected value is built from the
  // summary's own shortSellTotal, so this line checks the relation between the two figures and not
  // their size; the next line makes sure that there is an amount at all.
  EXPECT_NEAR(s.optionSales, s.shortSellTotal + 0.25, 1e-9);
  EXPECT_GT(s.optionSales, 0.0);
}

TEST_F(StatusSummaryTest, GrossProceedsSalesBelongToOneAccountOnly) {
  // This row flags security group 0 of account 1 as reported by gross proceeds. It is written
  // before Start, together with the trades.
  ASSERT_TRUE(Exec("insert into acct_1099_table (acct_id, sec_type_grp, is_grs_prcd) values (1, 0, 1)"));
  Add({"AAA", TransActionBuy, 100, 10, "2010-03-01 10:00:00"});
  Add({"AAA", TransActionSale, 100, 12, "2010-04-01 10:00:00", 1, 0.0, 2.0});
  Start();
  // The sale's stored total is 1200 plus its adjustment of 2, and the gross proceeds figure has
  // the adjustment added to that total: 1202 + 2 = 1204.
  EXPECT_NEAR(Summary("1").grossProceedsSales, 1202.0 + 2.0, 1e-9);
  for (const char* selector : {"-1", "-2", "-3"}) EXPECT_DOUBLE_EQ(Summary(selector).grossProceedsSales, 0.0);
  // The sale itself is still found under the wider selector, so the zeros above come from the
  // gross proceeds rule and not from an empty selection.
  EXPECT_NEAR(Summary("-1").salesTotal, 1202.0, 1e-9);
}

TEST_F(StatusSummaryTest, TheToDateEndsAtItsLastSecond) {
  Add({"AAA", TransActionBuy, 1, 10, "2010-06-30 23:59:30"});
  // Half a minute separates the two buys, and midnight lies between them. Their quantities differ
  // so that the total tells which one was counted: 10 for the first, 20 for the second.
  Add({"AAA", TransActionBuy, 2, 10, "2010-07-01 00:00:00"});
  Start();
  const HStatusSummary s = Summary("1", "2010-06-30", "2010-06-30");
  EXPECT_EQ(s.buyCount, 1);
  EXPECT_NEAR(s.buyTotal, 10.0, 1e-9);
}

TEST_F(StatusSummaryTest, ExpiredOptionOpeningsCountByWholeUngroupedUnits) {
  // 1.5 bought, 1 sold: 0.5 left, neither counted nor unresolved.
  Add({"OLDC", TransActionBuyCall, 1.5, 2, "2010-03-01 10:00:00"});
  // The sale comes before the second buy further down, so it can only use up the first lot.
  Add({"OLDC", TransActionSaleCall, 1, 3, "2010-04-01 10:00:00"});
  Start();
  HStatusSummary s = Summary("1");
  EXPECT_EQ(s.oldOptionCount, 0);
  EXPECT_FALSE(s.oldOptionsOpen);

  Add({"OLDC", TransActionBuyCall, 3, 2, "2010-05-01 10:00:00"});
  // The new lot was stored while the engine was running and nobody was notified. Stopping and
  // starting again makes the grouping work from the stored trades, this lot included.
  StopEngine();
  Forget();
  Start();
  s = Summary("1");
  // The new lot has three whole units ungrouped and counts. The half unit left from the first lot
  // still does not, so the count is 1 and not 2.
  EXPECT_EQ(s.oldOptionCount, 1);
  EXPECT_TRUE(s.oldOptionsOpen);
}

TEST_F(StatusSummaryTest, AnOptionGroupedAgainstAnExpiryReminderIsUnresolvedWithoutCounting) {
  Add({"OLDC", TransActionBuyCall, 2, 2, "2010-03-01 10:00:00"});
  Add({"OLDC", TransActionCallExpireRemind, 2, 0, "2010-06-18 16:00:00"});
  Start();
  const HStatusSummary s = Summary("1");
  // The reminder closes both units, so no opening is left ungrouped and the count stays at zero.
  // The flag is wider than the count: it also covers options whose pair was closed by nothing more
  // than a reminder.
  EXPECT_EQ(s.oldOptionCount, 0);
  EXPECT_TRUE(s.oldOptionsOpen);
}

TEST_F(StatusSummaryTest, TheThreeShortSaleSplits) {
  // Opened before the period, closed in it.
  Add({"AAA", TransActionShortSale, 10, 20, "2009-11-02 10:00:00"});
  Add({"AAA", TransActionBuyToCover, 10, 15, "2010-02-01 10:00:00"});
  // Opened and closed in it.
  Add({"BBB", TransActionShortSale, 5, 30, "2010-03-01 10:00:00"});
  Add({"BBB", TransActionBuyToCover, 5, 25, "2010-04-01 10:00:00"});
  // Opened in it, closed after it.
  Add({"BBB", TransActionShortSale, 4, 40, "2010-05-03 10:00:00"});
  Add({"BBB", TransActionBuyToCover, 4, 35, "2010-08-02 10:00:00"});
  // A long pair opened last year, closed in the period.
  Add({"AAA", TransActionBuy, 7, 10, "2009-10-01 10:00:00"});
  Add({"AAA", TransActionSale, 7, 11, "2010-03-01 10:00:00"});
  Start();
  // The period ends in June, which puts the cover of 2010-08-02 outside it while the short sale of
  // 2010-05-03 stays inside.
  const HStatusSummary s = Summary("1", "2010-01-01", "2010-06-30");
  // Each of the four figures is a quantity times its selling price: 10 at 20, 5 at 30, 4 at 40 and
  // 7 at 11. They all differ, so a pair that lands in the wrong figure shows up in two of these
  // lines.
  EXPECT_NEAR(s.closedPriorShortSales, 200.0, 1e-9);
  EXPECT_NEAR(s.closedCurrentShortSales, 150.0, 1e-9);
  EXPECT_NEAR(s.openCurrentShortSales, 160.0, 1e-9);
  EXPECT_NEAR(s.closedLongSales, 77.0, 1e-9);
  // Schedule D: proceeds 200 + 150 + 77, cost 150 + 125 + 70.
  EXPECT_NEAR(s.taxReportSales, 427.0, 1e-6);
  EXPECT_NEAR(s.taxReportCost, 345.0, 1e-6);
  EXPECT_NEAR(s.taxReportGain, 82.0, 1e-6);
}

TEST_F(StatusSummaryTest, OnlyScheduleDSymbolsReachTheTaxReportFigures) {
  Add({"AAA", TransActionBuy, 10, 10, "2010-02-01 10:00:00"});
  Add({"AAA", TransActionSale, 10, 12, "2010-03-01 10:00:00"});
  Add({"AAA", TransActionBuy, 10, 10, "2010-02-01 10:00:00", 2});
  Add({"AAA", TransActionSale, 10, 13, "2010-03-01 10:00:00", 2});
  // A future with a gain, in the same account as the stock. If it reached the tax figures, account
  // 2 would show 130 + 150 = 280 and not 130.
  Add({"FUT", TransActionBuy, 1, 100, "2010-02-01 10:00:00", 2});
  Add({"FUT", TransActionSale, 1, 150, "2010-03-01 10:00:00", 2});
  Start();
  // The account without preferences has the defaults: its stock, not its future.
  EXPECT_TRUE(IsScheduleDSymbol("AAA", "2"));
  EXPECT_FALSE(IsScheduleDSymbol("FUT", "2"));
  EXPECT_NEAR(Summary("2").taxReportSales, 130.0, 1e-6);
  EXPECT_NEAR(Summary("1").taxReportSales, 120.0, 1e-6);

  // Account 1 reports its stocks on Form 4797 from now on.
  ASSERT_TRUE(Exec("update acct_rpt_pref_table set acct_report_mthd = 1 where acct_id = 1 and sec_type = 0"));
  // The row was changed by SQL behind the table object, so the object has to read its rows again
  // before the new method can take effect.
  AcctRptPrefTable::Instance()->Load();
  EXPECT_FALSE(IsScheduleDSymbol("AAA", "1"));
  const HStatusSummary s = Summary("1");
  EXPECT_DOUBLE_EQ(s.taxReportSales, 0.0);
  EXPECT_DOUBLE_EQ(s.closedLongSales, 0.0);
  // The preference takes the sale out of the tax figures only. It is still a trade of the period
  // and counts as one.
  EXPECT_EQ(s.sellCount, 1);
}

}  // namespace

namespace {

TEST_F(StatusSummaryTest, ASelectorThatIsNoAccountGivesZeros) {
  Add({"AAA", TransActionBuy, 10, 10, "2010-02-01 10:00:00"});
  Add({"AAA", TransActionSale, 10, 12, "2010-03-01 10:00:00"});
  Start();
  // Account 1 holds a matched buy and sale here, so a selector read by its leading 1, or taken as
  // a condition that holds for every row, would produce figures and fail the test.
  for (const char* selector : {"1 or 1 = 1", "", "abc"}) {
    const HStatusSummary s = Summary(selector);
    // An unusable selector is answered with computed zeros, so a caller can't recognise it by
    // notComputed.
    EXPECT_FALSE(s.notComputed) << selector;
    EXPECT_EQ(s.buyCount + s.sellCount + s.unconfirmedCount + s.oldOptionCount, 0) << selector;
    EXPECT_DOUBLE_EQ(s.salesTotal, 0.0) << selector;
    EXPECT_DOUBLE_EQ(s.taxReportSales, 0.0) << selector;
  }
}

}  // namespace

namespace {

// The Reports screen's "Simplified Schedule D-1" over every account and the
// dates; the sum of its three sales, cost and gain totals.
struct ScheduleDTotals {
  double sales = 0, cost = 0, gain = 0;
};

// Drives the real Reports screen through fake controls: it registers them with the host, fills the
// choosers, attaches the page, sends the messages that follow a user's choices and adds up the
// nine totals the page wrote. Apart from the total texts, the fakes and the page are locals known
// to the host by address, so the order of the steps down to SetPage(nullptr) matters.
ScheduleDTotals SimplifiedScheduleD(const HDateTime& from, const HDateTime& to, const std::string& account = "") {
  qmtest::ScriptedPageHost host;
  qmtest::FakeChooser accounts, mode, rangeType, year, period, view;
  qmtest::FakeListControl lists[8];
  qmtest::FakeDateControl fromDate, toDate;
  host.AddDataControl(ctl::kAccountChooser, &accounts);
  host.AddDataControl(ctl::kModeChooser, &mode);
  host.AddDataControl(ctl::kRangeTypeChooser, &rangeType);
  host.AddDataControl(ctl::kYearChooser, &year);
  host.AddDataControl(ctl::kPeriodChooser, &period);
  host.AddDataControl(ctl::kViewChooser, &view);
  const int listIds[8] = {ctl::kPartIList,  ctl::kPartIIList, ctl::kPartIIIList,       ctl::kForm4797List,
                          ctl::kForm6781List, ctl::kGroupsList, ctl::kGroupDetailsList, ctl::kWashSaleList};
  for (int i = 0; i < 8; ++i) host.AddDataControl(listIds[i], &lists[i]);
  host.AddDateControl(ctl::kFromDate, &fromDate);
  host.AddDateControl(ctl::kToDate, &toDate);
  // The order is used when the totals are read: three sales, three costs, three gains, each by
  // holding term. Figure k of term i is found at k * 3 + i, so the long-term cost is at 1 * 3 + 1
  // = 4.
  const int totals[9] = {ctl::kShortTermSalesTotal, ctl::kLongTermSalesTotal, ctl::kVeryLongTermSalesTotal,
                         ctl::kShortTermCostTotal,  ctl::kLongTermCostTotal,  ctl::kVeryLongTermCostTotal,
                         ctl::kShortTermGainTotal,  ctl::kLongTermGainTotal,  ctl::kVeryLongTermGainTotal};
  qmtest::FakeTextControl* texts[9];
  for (int i = 0; i < 9; ++i) {
    texts[i] = new qmtest::FakeTextControl;  // the host owns it
    host.AddTextControl(totals[i], texts[i]);
  }
  mode.SetItems(std::vector<std::string>(12, "mode"));
  view.SetItems({"IRS Schedule D-1", "Simplified Schedule D-1", "Detailed Schedule D-1", "IRS Form 4797",
                 "IRS Form 6781", "Wash Sale Event Summary", "Gain/Loss Group Details"});
  rangeType.SetItems({"From && To Dates", "Year && Tax Period"});
  year.SetItems({std::to_string(from.GetYear())});
  period.SetItems(std::vector<std::string>(9, "period"));
  HReportsScreen page;
  host.SetPage(&page);
  page.attach(&host);
  view.SetCurSel(ReportsViewTypeSchD);
  mode.SetCurSel(0);
  // The control's address travels as an integer in the message's second argument, so the same
  // lambda serves every control.
  auto send = [&](IControl* control) {
    host.SendPageMessage(1, reinterpret_cast<std::intptr_t>(control));
  };
  fromDate.has = toDate.has = true;
  // Only the calendar day is passed on. A range already widened by ComputeStatusSummary therefore
  // gives the same report as one at midnight.
  fromDate.value.SetDate(from.GetYear(), from.GetMonth(), from.GetDay());
  toDate.value.SetDate(to.GetYear(), to.GetMonth(), to.GetDay());
  // Both dates are in place before this one message goes out, so the page isn't told of a new end
  // while the start is still unset.
  send(&toDate);
  rangeType.SetCurSel(0);
  send(&rangeType);
  host.SendPageMessage(20, 0);
  int item = 0;
  // The account items come from the page, since none are set here, so the search has to wait until
  // the page is attached. An item must match by its whole text; without a match the first item
  // stays chosen.
  for (int i = 0; i < accounts.GetCount(); ++i) {
    std::string text;
    accounts.GetItemText(i, text);
    if (text == account) item = i;
  }
  accounts.SetCurSel(item);
  send(&accounts);
  // The view goes last, once dates and account are chosen, and the totals are read straight after
  // it.
  send(&view);
  ScheduleDTotals result;
  for (int i = 0; i < 3; ++i) {
    std::string plain[3];
    // The totals are texts formatted for the screen and have to be made plain before StrToDouble
    // can read them. The sums therefore carry the rounding of the display, which is why callers
    // compare within 0.005.
    for (int k = 0; k < 3; ++k) plain[k] = qmtest::PlainAmount(texts[k * 3 + i]->text);
    result.sales += StrToDouble(plain[0]);
    result.cost += StrToDouble(plain[1]);
    result.gain += StrToDouble(plain[2]);
  }
  // The page is declared after the host and so is destroyed first. Taking it off here keeps the
  // host from holding a pointer to a page that is gone.
  host.SetPage(nullptr);
  return result;
}

TEST_F(StatusSummaryTest, WithASplitTheTaxFiguresEqualTheSimplifiedScheduleD) {
  Add({"AAA", TransActionBuy, 100, 10, "2010-01-05 10:00:00", 1, 5.0});
  // BBB is held for more than a year and AAA for about seven months, so the result has to gather
  // both the short-term and the long-term totals.
  Add({"BBB", TransActionBuy, 10, 30, "2009-01-05 10:00:00", 1, 1.0});
  Add({"BBB", TransActionSale, 10, 33, "2010-02-05 10:00:00", 1, 1.0});
  Start();
  CorpActionRow split = qmtest::SplitRow("AAA", "AAA", "06/01/2010", "2", "1");
  ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
  Add({"AAA", TransActionSale, 150, 6, "2010-08-02 10:00:00", 1, 2.0});
  // The split and the sale were stored after Start. The notice reports AAA as changed, and the
  // regroup that follows then has something to do.
  NotifyStoredChange({"AAA"});
  GetGroupManager()->RegroupIfDirty();
  // Makes sure that the split really produced a corporate action group. Without it the comparison
  // below could pass on ordinary pairs and show nothing about splits.
  bool corporate = false;
  for (const auto& entry : *GetGroupManager()->GetGroups())
    corporate = corporate || entry.second->m_GroupType == GroupTypeQMManagedCA;
  ASSERT_TRUE(corporate);

  const HStatusSummary s = Summary("-1");
  const ScheduleDTotals d = SimplifiedScheduleD(HDateTime(2010, 1, 1), HDateTime(2010, 12, 31));
  // The sale of BBB (330 less 1) and the sale of 150 of the split's 200 shares
  // (900 less 2); the lot closed by the split reaches no form.
  EXPECT_NEAR(d.sales, 329.0 + 898.0, 0.005);
  EXPECT_NEAR(s.taxReportSales, d.sales, 0.005);
  EXPECT_NEAR(s.taxReportCost, d.cost, 0.005);
  EXPECT_NEAR(s.taxReportGain, d.gain, 0.005);
}

}  // namespace

namespace {

// A sale with no buy before it (and not a short sale) makes the baseline
// invalid; a sale after its buy does not.
TEST_F(StatusSummaryTest, ASaleWithoutItsBuyMakesTheBaselineInvalid) {
  Add({"AAA", TransActionBuy, 100, 10, "2010-03-01 10:00:00"});
  Add({"AAA", TransActionSale, 100, 12, "2010-04-01 10:00:00"});
  const std::string unmatched = Add({"BBB", TransActionSale, 8, 137, "2010-07-27 10:00:00"});
  Start();
  // FillStatusSummarySections takes no account or dates: it works from the current selection,
  // which must be set before the call.
  qmtest::SelectAccountIn2010(1);
  HStatusSummaryViewModel model;
  HAccountsScreen::FillStatusSummarySections(model);
  // ids holds the marked transactions of the baseline history. The comparison is with the whole
  // list, so the matched AAA trades must not be in it.
  EXPECT_EQ(model.sections[3].ids, std::vector<std::string>{unmatched});
}

// The position histories show each running position with the places it is
// stored with, whatever the screen precision: -41.516667, not -41.52.
TEST_F(StatusSummaryTest, TheHistoriesShowPositionsWithTheirStoredPlaces) {
  Add({"BBB", TransActionSale, 41.516667, 137.142857, "2010-07-27 10:00:00"});
  Start();
  qmtest::SelectAccountIn2010(1);
  const int screens = g_nScreensPrecision;
  g_nScreensPrecision = 2;
  HStatusSummaryViewModel model;
  HAccountsScreen::FillStatusSummarySections(model);
  g_nScreensPrecision = screens;
  std::vector<std::string> positions;
  // Cell 3 of a history row is the symbol and cell 7 the running position. With no buy before it,
  // the single sale takes the position from zero to -41.516667.
  for (const HRow& row : model.sections[3].rows)
    if (row.size() > 7 && row[3] == "BBB") positions.push_back(row[7]);
  EXPECT_EQ(positions, std::vector<std::string>{"-41.516667"});
}

TEST_F(StatusSummaryTest, SalesAfterTheirBuysLeaveTheBaselineValid) {
  Add({"AAA", TransActionBuy, 100, 10, "2010-03-01 10:00:00"});
  Add({"AAA", TransActionSale, 100, 12, "2010-04-01 10:00:00"});
  Start();
  qmtest::SelectAccountIn2010(1);
  HStatusSummaryViewModel model;
  HAccountsScreen::FillStatusSummarySections(model);
  // Only the marks are checked. The section may still list the trades themselves in its rows.
  EXPECT_TRUE(model.sections[3].ids.empty());
}

}  // namespace

namespace {

// A real statement imported through the OFX page into the account its number
// names: the summary's counts and totals against the detail pages' trades
// and the Reports screen's Schedule D of the same year.
class ImportedStatusSummaryTest : public StatusSummaryTest {
 protected:
  void ImportGoogleStatement() {
    // The statement's trades lie in 2010 and 2015: today is today.
    m_clock.reset();
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(3, "Google"));
    // The statement is matched to an account by this number, so it has to be stored before the
    // dialog loads the file.
    ASSERT_TRUE(Exec("update accts_table set acct_num = 'StockersTest' where acct_id = 3"));
    Start();
    CImportOfxDlg dialog;
    ASSERT_TRUE(dialog.LoadFile(std::string(QM_TESTDATA_DIR) + "/ofx/asgrimofxparser-ofxdata-google.ofx"));
    // Finishing only closes the dialog; the trades are written by ImportTransactions afterwards.
    // The managers then have to reload what was written before the groups can be brought up to
    // date.
    dialog.OnFinish();
    ASSERT_TRUE(dialog.HasEnded());
    dialog.ImportTransactions();
    HTransImporter::ReloadAllManagers();
    GetGroupManager()->RegroupIfDirty();
  }
};

TEST_F(ImportedStatusSummaryTest, CountsAndTotalsAreThoseOfTheListedTradesAndTheScheduleD) {
  if (!std::filesystem::is_directory(QM_TESTDATA_DIR)) GTEST_SKIP() << "no shared test data at " << QM_TESTDATA_DIR;
  // A fatal assertion inside the helper returns from the helper alone. This wrapper stops the test
  // as well, so it doesn't go on with a half-done import.
  ASSERT_NO_FATAL_FAILURE(ImportGoogleStatement());
  struct Case {
    int year;
    int buys, sells;
    double taxSales;
  };
  // A buy in 2010; a buy and the sale of 20 shares in 2015; nothing this year.
  const int thisYear = HDateTime::Now().GetYear();
  for (const Case& c : {Case{2010, 1, 0, 0.0}, Case{2015, 1, 1, 841.20}, Case{thisYear, 0, 0, 0.0}}) {
    SCOPED_TRACE(c.year);
    auto record = std::make_unique<HSelectionRecord>();
    record->m_From = COleDateTime(c.year, 1, 1, 0, 0, 0);
    record->m_To = COleDateTime(c.year, 12, 31, 0, 0, 0);
    record->m_AcctId = 3;
    // The manager takes over the record, so each case needs one of its own. The sections filled
    // below follow this selection, while ComputeStatusSummary gets the same account and year as
    // arguments.
    HSelectionManager::Instance()->SetCurrentSelection(std::move(record));
    HStatusSummaryViewModel model;
    HAccountsScreen::FillStatusSummarySections(model);
    // Declared afresh for each case because ComputeStatusSummary changes them. The widened values
    // are then passed on to SimplifiedScheduleD, which looks only at the day.
    HDateTime from(c.year, 1, 1), to(c.year, 12, 31);
    const HStatusSummary s = ComputeStatusSummary("3", from, to);
    EXPECT_EQ(s.buyCount, c.buys);
    EXPECT_EQ(s.sellCount, c.sells);
    // The trades the history of the sales lists are the ones counted.
    int buys = 0, sells = 0;
    for (const HRow& row : model.sections[1].rows) {
      ASSERT_GT(row.size(), 5u);
      // Cell 2 is the date with the month first, so the year is the four characters from position
      // 6: "01/02/2010" gives "2010".
      EXPECT_EQ(row[2].substr(6, 4), std::to_string(c.year)) << row[2];
      if (row[4] == "Buy") ++buys;
      if (row[4] == "Sell") ++sells;
    }
    EXPECT_EQ(buys, s.buyCount);
    EXPECT_EQ(sells, s.sellCount);
    // The tax report sales are the Reports screen's Schedule D sales.
    EXPECT_NEAR(s.taxReportSales, c.taxSales, 0.005);
    EXPECT_NEAR(SimplifiedScheduleD(from, to, "3").sales, s.taxReportSales, 0.005);
  }
}

}  // namespace

namespace {

// The sale of 8 SPY at 137.16 less 7.95 commission in a real statement, which
// the broker booked at 1,089.30 (1,089.33 by quantity and price): the booked
// total is the sale's figure wherever it shows.
class BookedTotalTest : public StatusSummaryTest {
 protected:
  void ImportFidelityStatement() {
    // The statement's trades lie in 2012: today is today.
    m_clock.reset();
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(3, "Fidelity"));
    ASSERT_TRUE(Exec("update accts_table set acct_num = '01234567890' where acct_id = 3"));
    Start();
    CImportOfxDlg dialog;
    ASSERT_TRUE(dialog.LoadFile(std::string(QM_TESTDATA_DIR) + "/ofx/ofxparse-fidelity.ofx"));
    dialog.OnFinish();
    ASSERT_TRUE(dialog.HasEnded());
    dialog.ImportTransactions();
    HTransImporter::ReloadAllManagers();
    GetGroupManager()->RegroupIfDirty();
  }

  static std::string SaleId() {
    // Quantities are stored as whole numbers of millionths, so 8 shares are 8000000. The quantity
    // is needed because SPY has a second sale in the statement.
    return qmtest::ScalarOf("select trans_id from trans_table where sym_name = 'SPY' and trans_qty = 8000000");
  }
};

TEST_F(BookedTotalTest, TheSalesBookedTotalIsItsFigureOnEveryScreen) {
  if (!std::filesystem::is_directory(QM_TESTDATA_DIR)) GTEST_SKIP() << "no shared test data at " << QM_TESTDATA_DIR;
  ASSERT_NO_FATAL_FAILURE(ImportFidelityStatement());
  const std::string sale = SaleId();
  ASSERT_FALSE(sale.empty());
  ASSERT_EQ(qmtest::ScalarOf("select trans_total from trans_table where trans_id = " + sale), "1089.3");

  // Not Grouped - Sells: the statement has no SPY purchase.
  TransFilter filter;
  filter.m_strAccount = "3";
  filter.m_nSecurityFilter = 11;
  filter.m_strSymbol = "SPY";
  filter.m_nViewType = GroupsViewTypeAllSalesNotGrouped;
  DBQueryResult lots;
  double quantity = 0, commission = 0, fees = 0, amount = 0;
  ASSERT_EQ(HGroupDAO().CollectTradeLots(lots, filter, quantity, commission, fees, amount), 0);
  bool listed = false;
  for (const HRow& row : lots) {
    ASSERT_GT(row.size(), 10u);
    if (row[0] != sale) continue;
    listed = true;
    EXPECT_EQ(row[10], FormatAmount(1089.30, 2, false));
  }
  // The loop checks an amount only when it meets the sale, so without this line an empty list
  // would pass.
  EXPECT_TRUE(listed);
  // The amount covers both SPY sales, the booked 1089.30 and the small one of 4.80, together the
  // 1094.10 that the summary must show.
  EXPECT_NEAR(amount, 1089.30 + 4.80, 1e-6);

  // The Status Summary: Sells and Ungrouped Sells give the same figure.
  HStatusSummary s = Summary("3", "2012-01-01", "2012-12-31");
  EXPECT_EQ(s.sellCount, 2);
  EXPECT_EQ(s.ungroupedSellCount, 2);
  EXPECT_NEAR(s.sellTotal, 1094.10, 1e-6);
  EXPECT_NEAR(s.ungroupedSellAmount, 1094.10, 1e-6);

  // The purchase added: the pair's proceeds are the booked total.
  TransRecord buy = qmtest::TradeRecord("SPY", TransActionBuy, 8.035, 130.0, "2012-07-02 10:00:00", 3);
  ASSERT_FALSE(qmtest::StoreTrade(buy).empty());
  NotifyStoredChange({"SPY"});
  GetGroupManager()->RegroupIfDirty();
  const HTaxGroupPair* pair = nullptr;
  auto range = GetGroupManager()->GetGroups()->SymbolRange("SPY");
  // The buy is shared by two sales, so SPY has more than one pair and the right one is known by
  // its closing trade. A pair may have no closing trade, hence the test of m_Close first.
  for (auto it = range.first; it != range.second; ++it)
    if (it->second->m_Close && it->second->m_Close->m_Id == sale) pair = it->second;
  ASSERT_NE(pair, nullptr);
  EXPECT_NEAR(CalcTranItemAmount(pair->m_Close, false), 1089.30, 1e-9);
  EXPECT_NEAR(pair->m_Close->m_Total, 1089.30, 1e-9);
  // Proceeds per share must come from the booked total, 1089.30 / 8 = 136.1625. By quantity and
  // price, 8 * 137.16 - 7.95 gives 1089.33.
  EXPECT_NEAR(HGainLossLines::SaleProceedsPerShare(*pair) * 8, 1089.30, 1e-6);
  EXPECT_NEAR(pair->GetTotalGain(), 1089.30 - 8 * 130.0, 1e-6);

  // Schedule D on the Reports screen and the summary's tax figures.
  const ScheduleDTotals d = SimplifiedScheduleD(HDateTime(2012, 1, 1), HDateTime(2012, 12, 31));
  EXPECT_NEAR(d.sales, 1094.10, 0.005);
  s = Summary("3", "2012-01-01", "2012-12-31");
  EXPECT_EQ(s.ungroupedSellCount, 0);
  EXPECT_NEAR(s.taxReportSales, 1094.10, 0.005);
  EXPECT_NEAR(s.closedLongSales, 1094.10, 1e-6);

  // The reconciliation wizard over a 1099 that gives the statement's own
  // sales: no difference in sells, so step 7 is done.
  ASSERT_TRUE(Acct1099Table().SetSalesTotal("3", SecurityTypeGroupStock, 1094.10));
  CReconSchDPropDlg sheet;
  // The account and the range must be given before OnInitDialog, after which the values and the
  // step states are read.
  sheet.SetAccountId("3");
  sheet.SetRange(HDateTime(2012, 1, 1, 0, 0, 0), HDateTime(2012, 12, 31, 23, 59, 59));
  sheet.OnInitDialog();
  EXPECT_EQ(sheet.Value(CReconSchDPropDlg::kDifference1099), "0.00");
  EXPECT_EQ(sheet.Value(CReconSchDPropDlg::kDifferenceInSells), "0.00");
  // State counts its steps from zero, so index 6 is step 7.
  EXPECT_EQ(sheet.StatusPage().State(6), ReconStep::kDone);
}

// A pair left off the forms stays off through every regroup, whoever starts
// it, and is forgotten when another data set is loaded.
TEST_F(StatusSummaryTest, APairLeftOffTheFormsStaysOffThroughRegroupsUntilTheDataSetChanges) {
  // The buy's id is kept because it outlives a regroup and the pair object doesn't. Every later
  // check finds the pair again through it.
  const std::string buy = Add({"AAA", TransActionBuy, 10, 10, "2010-02-01 10:00:00"});
  Add({"AAA", TransActionSale, 10, 12, "2010-03-01 10:00:00"});
  Add({"BBB", TransActionBuy, 10, 10, "2010-02-01 10:00:00"});
  Add({"BBB", TransActionSale, 10, 13, "2010-03-01 10:00:00"});
  Start();
  HGroupManager* manager = GetGroupManager();
  EXPECT_NEAR(Summary("1").taxReportSales, 250.0, 1e-6);
  HTaxGroupPair* aaa = manager->GetGroups()->FindByTransaction(buy);
  ASSERT_NE(aaa, nullptr);
  // No regroup is needed for the choice to count: the next summary already leaves out AAA's 120
  // and keeps BBB's 130.
  manager->Exclusions().Set(*aaa, false);
  EXPECT_NEAR(Summary("1").taxReportSales, 130.0, 1e-6);

  // Regroups started elsewhere make the pair anew; it stays off.
  const std::vector<std::pair<const char*, std::function<void()>>> regroups = {
      {"the symbol's regroup", [&] {
         manager->MarkSymbolDirty("AAA");
         manager->RegroupIfDirty();
       }},
      {"a full regroup", [&] { manager->ReloadAndRegroup(); }},
      {"the stored groups loaded again", [&] { manager->LoadGroups(); }},
  };
  for (const auto& [what, regroup] : regroups) {
    regroup();
    const HTaxGroupPair* again = manager->GetGroups()->FindByTransaction(buy);
    // The pair found before the regroup must not be used here, since the regroup has replaced it.
    // The new one gets its m_Included from the stored exclusion.
    ASSERT_NE(again, nullptr) << what;
    EXPECT_FALSE(again->m_Included) << what;
    EXPECT_NEAR(Summary("1").taxReportSales, 130.0, 1e-6) << what;
  }
  // Ticked again, it counts again after the next regroup too.
  manager->Exclusions().Set(*manager->GetGroups()->FindByTransaction(buy), true);
  manager->ReloadAndRegroup();
  EXPECT_NEAR(Summary("1").taxReportSales, 250.0, 1e-6);

  // Another data set (here the same client selected again, as a restore
  // does): the choice is forgotten.
  manager->Exclusions().Set(*manager->GetGroups()->FindByTransaction(buy), false);
  const std::string client = HSession::Instance()->GetClientName();
  // Selecting the client loads its data anew, even though it is the same client, and that is
  // enough to empty the exclusions.
  ASSERT_TRUE(HSession::Instance()->SelectClient(client));
  EXPECT_TRUE(manager->Exclusions().Empty());
  const HTaxGroupPair* loaded = GetGroupManager()->GetGroups()->FindByTransaction(buy);
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->m_Included);
  EXPECT_NEAR(Summary("1").taxReportSales, 250.0, 1e-6);
}

}  // namespace
