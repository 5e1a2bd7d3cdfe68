// The gain/loss reconciliation wizard's models: the sheet's totals and
// display values, the seven review steps and the account page's rows, over
// the embedded database with the real group manager, status summary,
// invalid-transaction finder and baseline model.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/AppState.h"
#include "core/TextConv.h"
#include "model/accounts/Acct1099.h"
#include "model/accounts/HSelectionManager.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/transactions/InvalidTransFinder.h"
#include "model/transactions/TransActionRules.h"
#include "screens/ChangeNotification.h"
#include "screens/framework/HPage.h"
#include "screens/maintenance/CPropReconSchDAcctsPage.h"
#include "screens/maintenance/CPropReconSchDStatusPage.h"
#include "screens/maintenance/CReconSchDPropDlg.h"
#include "screens/maintenance/CReconSchDStepPages.h"
#include "screens/maintenance/CShortDiscoveryDlg.h"
#include "model/transactions/LongShortDiscovery.h"
#include "screens/maintenance/CTotalInput1099Dlg.h"
#include "tests/screens/ScreenTestSupport.h"
#include "platform/ProgressJob.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestEnvironment.h"

namespace {

using qmtest::Exec;

std::string Text(const HDateTime& d) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.GetYear(), d.GetMonth(), d.GetDay(),
                d.GetHour(), d.GetMinute(), d.GetSecond());
  return text;
}

class ReconWizardTest : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    InvalidTransFinder::Destroy();
    m_clock = std::make_unique<qmtest::PinnedClock>(2010, 2, 15, 12, 0, 0);
    m_precisions.Set(2, 6);
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc, sym_exp_date, "
                     "sym_cont_size) values ('AAA', 'AAA', 0, 'alpha', NULL, 1000000), "
                     "('BBB', 'BBB', 0, 'beta', NULL, 1000000), "
                     "('AAAC', 'AAA', 1, 'alpha call', '2009-12-18 00:00:00', 100000000)"));
    ASSERT_TRUE(Exec("update sym_table set sym_under = 'AAA' where sym_name = 'AAAC'"));
  }

  void TearDown() override {
    InvalidTransFinder::Destroy();
    m_precisions.Restore();
    qmtest::ScreenEngineTest::TearDown();
  }

  static void Add(const std::string& symbol, int action, double qty, double price, const std::string& when,
                  double commission, double multiplier) {
    TransRecord rec = qmtest::TradeRecord(symbol, action, qty, price, when, 1);
    rec.Set(TransColumnCommission, FormatNumber(commission, false, 6, true));
    const double total = CalcTransAmount(action, qty, price, commission, 0.0, multiplier);
    rec.Set(TransColumnTotal, FormatNumber(total, false, 6, true));
    qmtest::StoreTrade(rec);
  }

  // The four trades of 2009: 100 AAA bought at 50 and sold at 60, two calls
  // bought at 3.00 and sold at 4.25 before their expiry.
  static void AddYear2009() {
    Add("AAA", TransActionBuy, 100, 50.00, "2009-03-02 10:00:00", 5.00, 1.0);
    Add("AAA", TransActionSale, 100, 60.00, "2009-05-04 10:00:00", 5.00, 1.0);
    Add("AAAC", TransActionBuyCall, 2, 3.00, "2009-06-01 10:00:00", 1.50, 100.0);
    Add("AAAC", TransActionSaleCall, 2, 4.25, "2009-07-01 10:00:00", 1.50, 100.0);
  }

  static void Start() {
    ASSERT_TRUE(StartEngine());
    GetGroupManager()->ReloadAndRegroup();
  }

  // The user's 1099 sales as the "Update" dialog stores them.
  static void Type1099(double stocks, double options) {
    ASSERT_TRUE(Acct1099Table().SetSalesTotal("1", SecurityTypeGroupStock, stocks));
    ASSERT_TRUE(Acct1099Table().SetSalesTotal("1", SecurityTypeGroupOptions, options));
  }

  static void Open2009(CReconSchDPropDlg& sheet) {
    sheet.SetAccountId("1");
    sheet.SetRange(HDateTime(2009, 1, 1, 0, 0, 0), HDateTime(2009, 12, 31, 23, 59, 59));
    sheet.OnInitDialog();
  }

  static std::string States(const CPropReconSchDStatusPage& page) {
    std::string out;
    for (int i = 0; i < CPropReconSchDStatusPage::kStepCount; ++i) out += "RGY"[page.State(i)];
    return out;
  }

  std::unique_ptr<qmtest::PinnedClock> m_clock;
  qmtest::PrecisionsKept m_precisions;
};

// The step rules over summaries set directly: the 1099 difference decides
// step 1 (and through it step 2), the difference in sells steps 5 and 7.
TEST_F(ReconWizardTest, StepRulesFollowTheDifferences) {
  struct Case {
    const char* name;
    double salesTotal;
    double taxReportSales;
    double user1099;
    const char* value6;
    const char* value16;
    const char* states;  // steps 1 to 7: R red, G green, Y yellow
  };
  const Case cases[] = {
      {"all zero", 100.0, 100.0, 100.0, "0.00", "0.00", "GGGGGGG"},
      {"a cent off 1099", 100.0, 100.0, 99.99, "0.01", "0.00", "RRGGGGG"},
      {"rounds to zero", 100.0, 100.0, 99.996, "0.00", "0.00", "GGGGGGG"},
      {"sells +1.00", 100.0, 99.0, 100.0, "0.00", "1.00", "GGGGGGY"},
      {"sells -1.00", 100.0, 101.0, 100.0, "0.00", "-1.00", "GGGGGGY"},
      {"sells +1.01", 100.0, 98.99, 100.0, "0.00", "1.01", "GGGGYGR"},
      {"sells -1.01", 100.0, 101.01, 100.0, "0.00", "-1.01", "GGGGYGR"},
  };
  HSelectionManager::Instance()->SetShortSaleCheckPending(1, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CReconSchDPropDlg sheet;
    sheet.SetAccountId("1");
    HStatusSummary s;
    s.notComputed = false;
    s.salesTotal = c.salesTotal;
    s.taxReportSales = c.taxReportSales;
    sheet.SetSummary(s);
    sheet.SetUser1099Sales(c.user1099);
    sheet.StatusPage().RefreshSteps();
    EXPECT_EQ(sheet.Value(CReconSchDPropDlg::kDifference1099), c.value6);
    EXPECT_EQ(sheet.Value(CReconSchDPropDlg::kDifferenceInSells), c.value16);
    EXPECT_EQ(States(sheet.StatusPage()), c.states);
    // The export prompt once step 7 is yellow or green.
    sheet.StatusPage().OnSelectStep(6);
    EXPECT_EQ(ReconShowsExportPrompt(sheet), c.states[6] != 'R');
  }
}

TEST_F(ReconWizardTest, StepFiveCountsTheRangesCorporateActions) {
  const struct {
    int events;
    const char* text;
  } cases[] = {
      {0, "There are no Corporate Actions."},
      {1, "There is 1 Corporate Action."},
      {3, "There are 3 Corporate Actions."},
  };
  // One event outside the range is never counted.
  ASSERT_TRUE(Exec("insert into corp_event_table (event_type, event_multiple, event_divisor, event_date, "
                   "ca_record_date, sym_name) values (0, 2000000, 1000000, '2010-06-01 12:00:00', "
                   "'2010-06-01 12:00:00', 'AAA')"));
  int stored = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.events);
    for (; stored < c.events; ++stored)
      ASSERT_TRUE(Exec("insert into corp_event_table (event_type, event_multiple, event_divisor, event_date, "
                       "ca_record_date, sym_name) values (0, 2000000, 1000000, '2009-06-01 12:00:00', "
                       "'2009-06-01 12:00:00', 'AAA')"));
    CReconSchDPropDlg sheet;
    Open2009(sheet);
    sheet.StatusPage().OnSelectStep(4);
    EXPECT_EQ(sheet.Value(CReconSchDPropDlg::kStatusText), c.text);
  }
}

// Where the page opens and what Continue, Close and the overall status do.
TEST_F(ReconWizardTest, ThePageOpensOnThePendingStepAndFinishesWhenAllAreDone) {
  HSelectionManager::Instance()->SetShortSaleCheckPending(1, 0);
  auto judge = [](CReconSchDPropDlg& sheet, double taxReportSales) {
    HStatusSummary s;
    s.notComputed = false;
    s.salesTotal = 100.0;
    s.taxReportSales = taxReportSales;
    sheet.SetSummary(s);
    sheet.SetUser1099Sales(100.0);
    sheet.StatusPage().RefreshSteps();
  };
  {
    // Step 5 yellow (and 7 red): the page opens on the warning, Continue off.
    CReconSchDPropDlg sheet;
    sheet.SetAccountId("1");
    judge(sheet, 98.0);
    sheet.StatusPage().OnSetActive();
    EXPECT_EQ(sheet.StatusPage().SelectedStep(), 4);
    EXPECT_FALSE(sheet.m_ContinueEnabled);
    EXPECT_EQ(sheet.m_ContinueCaption, "Continue >");
    EXPECT_TRUE(sheet.m_CloseEnabled);
    EXPECT_EQ(sheet.AccountPage().OverallStatusText(), "To Review the Reconciliation steps, Click on Continue.");
    EXPECT_EQ(sheet.AccountPage().SquareColour(), (ReconColour{255, 241, 72}));
    sheet.StatusPage().OnWizardNext();
    EXPECT_FALSE(sheet.HasEnded());
  }
  {
    CReconSchDPropDlg sheet;
    sheet.SetAccountId("1");
    judge(sheet, 100.0);
    sheet.StatusPage().OnSetActive();
    EXPECT_EQ(sheet.StatusPage().SelectedStep(), 6);
    EXPECT_TRUE(sheet.m_ContinueEnabled);
    EXPECT_EQ(sheet.m_ContinueCaption, "Finish");
    EXPECT_FALSE(sheet.m_CloseEnabled);
    EXPECT_TRUE(sheet.m_Step7Evaluated);
    EXPECT_EQ(sheet.AccountPage().OverallStatusText(), "Gain/Loss Reconciliation is complete.");
    EXPECT_EQ(sheet.AccountPage().SquareColour(), (ReconColour{0, 255, 0}));
    // Back re-enables Close; Finish ends the wizard with OK.
    sheet.StatusPage().OnWizardBack();
    EXPECT_TRUE(sheet.m_CloseEnabled);
    EXPECT_EQ(sheet.m_ContinueCaption, "Continue >");
    sheet.StatusPage().OnSetActive();
    sheet.StatusPage().OnWizardNext();
    EXPECT_TRUE(sheet.HasEnded());
    EXPECT_EQ(sheet.EndResult(), kAnswerOk);
  }
}

TEST_F(ReconWizardTest, StepTextsAndNotes) {
  CReconSchDPropDlg sheet;
  const CPropReconSchDStatusPage& page = sheet.StatusPage();
  EXPECT_EQ(std::string(CPropReconSchDStatusPage::TabTitle(6)), "7. Gain/Loss Rpt.");
  EXPECT_EQ(page.Step(5).textNotDone, "There are Ungrouped Sells.");
  EXPECT_EQ(page.Step(5).textDone, "There are no Ungrouped Sells.");
  EXPECT_NE(page.Step(0).notes.find("Contact support@quillmark.com for solution alternatives."), std::string::npos);
  EXPECT_NE(page.Step(6).notes.find("reconciliation steps 1 \u2013 7 are not complete or there are math"),
            std::string::npos);
  EXPECT_EQ(page.Step(1).notes,
            "1.  If this is red then select \"Reconcile\" and follow the instructions.\n\n2. An account is "
            "reconciled when the \"Calculated\" position in QM matches the \"Current\" position that you provide.");
}

TEST_F(ReconWizardTest, OnlyOneWizardAtATimeAndNoAccountLeavesContinueAndPrintOff) {
  CReconSchDPropDlg sheet;
  {
    CReconSchDPropDlg second;
    EXPECT_EQ(CReconSchDPropDlg::Current(), &sheet);
  }
  EXPECT_EQ(CReconSchDPropDlg::Current(), &sheet);
  sheet.OnInitDialog();
  EXPECT_FALSE(sheet.m_ContinueEnabled);
  EXPECT_FALSE(sheet.m_PrintEnabled);
  EXPECT_TRUE(sheet.Summary().notComputed);
  sheet.SetUser1099Sales(5.0);
  sheet.SetAccountId("0");
  EXPECT_EQ(sheet.User1099Sales(), 0.0);
}

// Types amounts into the 1099 totals dialog by group and updates.
class TypingHost : public WizardPageHost {
 public:
  std::map<std::string, std::string> amounts;
  int shown = 0;
  int ShowPage(WizardPageModel& page) override {
    auto* dialog = dynamic_cast<CTotalInput1099Dlg*>(&page);
    if (!dialog) return kAnswerCancel;
    ++shown;
    for (size_t i = 0; i < dialog->AmountRows().size(); ++i) {
      auto it = amounts.find(dialog->AmountRows()[i].text);
      if (it != amounts.end()) dialog->SetAmountText(static_cast<int>(i), it->second);
    }
    dialog->OnUpdate();
    return kAnswerOk;
  }
};

// A real account for 2009, to the cent.
TEST_F(ReconWizardTest, ARealYearReconcilesToTheCent) {
  AddYear2009();
  Start();
  CReconSchDPropDlg sheet;
  Open2009(sheet);
  EXPECT_TRUE(sheet.m_ContinueEnabled);
  EXPECT_TRUE(sheet.m_PrintEnabled);
  EXPECT_EQ(sheet.StatusPage().State(0), ReconStep::kNotDone);
  // Page 1's "Update": the 1099 totals typed into the real dialog.
  TypingHost typing;
  typing.amounts = {{"Stocks", "5,995.00"}, {"Options (all)", "848.50"}};
  SetWizardPageHost(&typing);
  PressReconStepButton(sheet, 0, 1759);
  SetWizardPageHost(nullptr);
  EXPECT_EQ(typing.shown, 1);
  // Page 1's rows a) to e).
  EXPECT_EQ(sheet.Value(CReconSchDPropDlg::kUser1099Sales), "6,843.50");
  EXPECT_EQ(sheet.Value(CReconSchDPropDlg::kSalesAll), "6,843.50");
  EXPECT_EQ(sheet.Value(CReconSchDPropDlg::kAdjustments), "0.00");
  EXPECT_EQ(sheet.Value(CReconSchDPropDlg::kCalculated1099), "6,843.50");
  EXPECT_EQ(sheet.Value(CReconSchDPropDlg::kDifference1099), "0.00");
  // The account page.
  const CPropReconSchDAcctsPage& accounts = sheet.AccountPage();
  EXPECT_EQ(accounts.Row(0), "2");
  EXPECT_EQ(accounts.Row(1), "2");
  EXPECT_EQ(accounts.Row(2), "0");
  EXPECT_EQ(accounts.Row(9), "$6,843.50");
  EXPECT_EQ(accounts.Row(10), "$6,843.50");
  EXPECT_EQ(accounts.Row(11), "$5,606.50");
  EXPECT_EQ(accounts.Row(12), "$1,237.00");
  // The step pages' figures: page 1's rows with its square, page 7's.
  const std::vector<ReconStepRow> page1 = ReconStepPageRows(0, sheet);
  ASSERT_EQ(page1.size(), 5u);
  EXPECT_EQ(page1[4].label, "e) Difference (d - a):");
  EXPECT_EQ(page1[4].value, "0.00");
  EXPECT_TRUE(page1[4].green);
  const std::vector<ReconStepRow> page7 = ReconStepPageRows(6, sheet);
  ASSERT_EQ(page7.size(), 10u);
  const char* const page7Values[] = {"6,843.50", "6,843.50", "6,843.50", "0.00", "0.00",
                                     "0.00",     "0.00",     "0.00",     "5,606.50", "1,237.00"};
  for (size_t i = 0; i < page7.size(); ++i) EXPECT_EQ(page7[i].value, page7Values[i]) << page7[i].label;
  // Trades with no long/short finding: step 3 is green from the start.
  EXPECT_EQ(States(sheet.StatusPage()), "GGGGGGG");

  // A cent short on the 1099: e) 0.01, steps 1 and 2 red; a fraction of a
  // cent rounds away.
  const struct {
    double options;
    const char* difference;
    const char* states;
  } typed[] = {{848.49, "0.01", "RRGGGGG"}, {848.496, "0.00", "GGGGGGG"}};
  for (const auto& t : typed) {
    SCOPED_TRACE(t.options);
    Type1099(5995.00, t.options);
    sheet.RefreshWizard();
    EXPECT_EQ(sheet.Value(CReconSchDPropDlg::kDifference1099), t.difference);
    EXPECT_EQ(States(sheet.StatusPage()), t.states);
  }
}

TEST_F(ReconWizardTest, AnUngroupedSellTurnsStepSixRed) {
  AddYear2009();
  Add("BBB", TransActionSale, 10, 20.00, "2009-08-03 10:00:00", 0.0, 1.0);
  Start();
  HSelectionManager::Instance()->SetShortSaleCheckPending(1, 0);
  CReconSchDPropDlg sheet;
  Open2009(sheet);
  EXPECT_EQ(sheet.AccountPage().Row(2), "1");
  EXPECT_EQ(sheet.StatusPage().State(5), ReconStep::kNotDone);
  sheet.StatusPage().OnSelectStep(5);
  EXPECT_EQ(sheet.Value(CReconSchDPropDlg::kStatusText), "There are Ungrouped Sells.");
}

TEST_F(ReconWizardTest, PrintHandsOverTheRangesWholeDaysAndTheWizardsEndClearsThem) {
  int sent = 0;
  {
    CReconSchDPropDlg sheet;
    sheet.m_Seams.sendCommand = [&](int id) { sent = id; };
    sheet.SetAccountId("1");
    sheet.SetRange(HDateTime(2009, 1, 1, 12, 0, 0), HDateTime(2009, 12, 31, 8, 0, 0));
    sheet.OnPrintSummary();
    EXPECT_EQ(sent, 32861);
    ASSERT_TRUE(HSelectionManager::Instance()->HasCurrentSelection());
    const HSelectionRecord selection = HSelectionManager::Instance()->GetCurrentSelection();
    EXPECT_EQ(selection.m_AcctId, 1);
    EXPECT_EQ(HDateTime(selection.m_From).GetValue(), HDateTime(2009, 1, 1, 0, 0, 0).GetValue());
    EXPECT_EQ(HDateTime(selection.m_To).GetValue(), HDateTime(2009, 12, 31, 23, 59, 59).GetValue());
  }
  EXPECT_FALSE(HSelectionManager::Instance()->HasCurrentSelection());
}


// The range as the account page shows it: the pickers for "From & To
// Dates", the year and period for both period types (the hidden pickers of
// "From Date & Period" are not read).
TEST_F(ReconWizardTest, TheRangeComesFromWhatThePageShows) {
  AddYear2009();
  Add("BBB", TransActionBuy, 10, 20.00, "2010-01-05 10:00:00", 0.0, 1.0);
  Add("BBB", TransActionSale, 10, 25.00, "2010-01-11 10:00:00", 0.0, 1.0);
  Start();
  const struct {
    int rangeType;
    const char* from;
    const char* to;
    const char* sales;  // row j
  } cases[] = {
      {0, "2010-01-01 00:00:00", "2010-02-15 23:59:59", "$250.00"},
      {1, "2009-01-01 00:00:00", "2009-12-31 23:59:59", "$6,843.50"},
      {2, "2009-01-01 00:00:00", "2009-12-31 23:59:59", "$6,843.50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rangeType);
    // The criteria: the pickers on 2010, the year 2009 and its period "All".
    HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
    criteria.m_AccountId = "1";
    criteria.m_RangeType = c.rangeType;
    criteria.m_From = HDateTimeToOleDate(HDateTime(2010, 1, 1, 0, 0, 0).GetValue());
    criteria.m_To = HDateTimeToOleDate(HDateTime(2010, 2, 15, 0, 0, 0).GetValue());
    criteria.m_Year = 2009;
    criteria.m_PeriodIndex = 0;
    GetQuillmarkApp()->SetCriteria(criteria);
    CReconSchDPropDlg sheet;
    CPropReconSchDAcctsPage& page = sheet.AccountPage();
    page.OnInitPage();
    sheet.OnInitDialog();
    ASSERT_EQ(sheet.AccountId(), "1");
    ASSERT_EQ(page.Years().at(page.YearIndex()).second, "2009");
    ASSERT_EQ(page.Periods().at(page.PeriodIndex()).second, "All");
    EXPECT_EQ(page.ShowsPeriods(), c.rangeType != 0);
    EXPECT_EQ(Text(sheet.From()), c.from);
    EXPECT_EQ(Text(sheet.To()), c.to);
    EXPECT_EQ(page.Row(9), c.sales);
    // The details keep the page's range for the screens.
    page.OnShowDetails(9);
    const HReportCriteria& saved = GetQuillmarkApp()->GetCriteria();
    EXPECT_EQ(saved.m_AccountId, "1");
    // The screens get both period types as "Year & Tax Period".
    EXPECT_EQ(saved.m_RangeType, c.rangeType == 0 ? 0 : 1);
    EXPECT_EQ(Text(HDateTime(saved.m_From)), c.from);
    EXPECT_EQ(Text(HDateTime(saved.m_To)), c.to);
  }
  // Choosing a range type, year or period refreshes the rows; "All" years
  // resets and disables the period list.
  CReconSchDPropDlg sheet;
  CPropReconSchDAcctsPage& page = sheet.AccountPage();
  page.OnInitPage();
  sheet.OnInitDialog();
  page.OnRangeTypeChosen(0);
  EXPECT_EQ(page.Row(9), "$6,843.50");  // the dates the details saved
  HDateTime from(2010, 1, 1, 0, 0, 0), to(2010, 2, 15, 0, 0, 0);
  page.OnDatesChanged(from, to, true);
  EXPECT_EQ(page.Row(9), "$250.00");
  page.OnRangeTypeChosen(2);
  EXPECT_EQ(page.Row(9), "$6,843.50");
  page.OnYearChosen(0);
  EXPECT_FALSE(page.IsPeriodEnabled());
  EXPECT_EQ(page.Periods().at(page.PeriodIndex()).second, "All");
  EXPECT_EQ(page.Row(9), "$7,093.50");
}

// The account page's "Show Details" of rows a to m: the screen and the
// command it runs, with the criteria saved first.
TEST_F(ReconWizardTest, TheSummaryRowsDetailsShowTheirScreens) {
  using P = CPropReconSchDAcctsPage;
  const struct {
    int button;
    int screen;
    int command;
  } expected[P::kRowCount] = {
      {203, P::kTransactionsScreen, 32853},  {1705, P::kTransactionsScreen, 32854},
      {1707, P::kGroupsScreen, 32857},       {1704, P::kTransactionsScreen, 32856},
      {1706, P::kTransactionsScreen, 32855}, {1643, P::kGroupsScreen, 32857},
      {1891, P::kTransactionsScreen, 32898}, {1890, P::kTransactionsScreen, 32869},
      {1644, P::kTransactionsScreen, 32862}, {1645, P::kTransactionsScreen, 32859},
      {1646, P::kReportsScreen, 32858},      {1648, P::kReportsScreen, 32858},
      {1649, P::kReportsScreen, 32858},
  };
  CReconSchDPropDlg sheet;
  std::vector<std::pair<int, int>> shown;
  sheet.m_Seams.showScreen = [&](int screen, int command) { shown.emplace_back(screen, command); };
  Open2009(sheet);
  for (int row = 0; row < P::kRowCount; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(P::RowDetail(row).button, expected[row].button);
    shown.clear();
    sheet.AccountPage().OnShowDetails(row);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], std::make_pair(expected[row].screen, expected[row].command));
    EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_AccountId, "1");
  }
}

// Every step page's button: the tool it opens for the wizard's account and
// range, and whether the wizard shows the data again afterwards.
TEST_F(ReconWizardTest, EveryStepButtonOpensItsToolAndRefreshesTheWizard) {
  AddYear2009();
  Start();
  const struct {
    int step;
    int id;
    const char* calls;
    bool refreshed;
  } cases[] = {
      {0, 1759, "update1099(1)", true},
      {0, 1762, "reconcile(1,2009-01-01 00:00:00,2009-12-31 23:59:59,all)", true},
      {0, 1767, "screen(0,32859)", false},
      {1, 1793, "", false},  // no invalid baseline trades: nothing
      {1, 1794, "reconcile(1,2009-01-01 00:00:00,2009-12-31 23:59:59,own)", true},
      {1, 1795, "account(1)", true},
      {2, 1709, "longShort(1) notify", true},
      {3, 1708, "sequences(1)", true},
      {3, 1757, "reminders(1) screen(0,32869)", false},
      {3, 1758, "screen(0,32862)", false},
      {4, 1709, "corporateActions notify", true},
      {5, 1709, "screen(1,32857)", false},
      {6, 1728, "screen(0,32859)", false},
      {6, 1803, "screen(2,32858)", false},
      {6, 1804, "screen(2,32858)", false},
      {6, 1710, "preferences(1)", true},
      {6, 1713, "command(32782)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.step + 1) + " " + std::to_string(c.id));
    Type1099(5995.00, 848.50);
    CReconSchDPropDlg sheet;
    std::string log;
    auto note = [&log](const std::string& call) { log += (log.empty() ? "" : " ") + call; };
    CReconSchDPropDlg::Seams& t = sheet.m_Seams;
    t.sendCommand = [&](int id) { note("command(" + std::to_string(id) + ")"); };
    t.showScreen = [&](int screen, int command) {
      note("screen(" + std::to_string(screen) + "," + std::to_string(command) + ")");
    };
    t.showPreferences = [&](int page) { note("preferences(" + std::to_string(page) + ")"); };
    t.notifyAllPages = [&] { note("notify"); };
    t.update1099 = [&](const std::string& acct) {
      note("update1099(" + acct + ")");
      return platform::kIdOk;
    };
    t.reconcileTransactions = [&](int acct, const HDateTime& from, const HDateTime& to, bool all) {
      note("reconcile(" + std::to_string(acct) + "," + Text(from) + "," + Text(to) + "," +
           (all ? "all" : "own") + ")");
      return platform::kIdOk;
    };
    t.invalidBaseline = [&](int acct) {
      note("invalidBaseline(" + std::to_string(acct) + ")");
      return platform::kIdOk;
    };
    t.reconcileAccount = [&](int acct) {
      note("account(" + std::to_string(acct) + ")");
      return platform::kIdOk;
    };
    t.longShortDiscovery = [&](const std::string& acct) {
      note("longShort(" + acct + ")");
      return platform::kIdOk;
    };
    t.fixSequences = [&](const std::string& acct) {
      note("sequences(" + acct + ")");
      return false;
    };
    t.autoExpire = [&] {
      note("autoExpire");
      return platform::kIdOk;
    };
    t.deleteExpiredReminders = [&](const std::string& acct) {
      note("reminders(" + acct + ")");
      return false;
    };
    t.corporateActions = [&] {
      note("corporateActions");
      return true;
    };
    Open2009(sheet);
    ASSERT_EQ(sheet.Value(CReconSchDPropDlg::kUser1099Sales), "6,843.50");
    // The data changes behind the wizard; a refresh shows it.
    Type1099(5995.00, 800.00);
    qmtest::Messages().Clear();
    ASSERT_TRUE(PressReconStepButton(sheet, c.step, c.id));
    EXPECT_EQ(log, c.calls);
    // Nothing to ask here: no invalid baseline trade, no open expired option.
    EXPECT_TRUE(qmtest::Messages().Messages().empty());
    EXPECT_EQ(sheet.Value(CReconSchDPropDlg::kUser1099Sales), c.refreshed ? "6,795.00" : "6,843.50");
  }
}

TEST_F(ReconWizardTest, AutoExpireNeedsAnAccountAndAsksWheneverAnExpiredOptionIsOpen) {
  // Two calls bought in 2009 and never closed: expired in December.
  Add("AAAC", TransActionBuyCall, 2, 3.00, "2009-06-01 10:00:00", 1.50, 100.0);
  Start();
  int sequences = 0, expiries = 0;
  auto tools = [&](CReconSchDPropDlg& sheet) {
    sheet.m_Seams.fixSequences = [&](const std::string&) {
      ++sequences;
      return false;  // no sequence error
    };
    sheet.m_Seams.autoExpire = [&] {
      ++expiries;
      return platform::kIdOk;
    };
  };
  {
    // No account: nothing at all.
    CReconSchDPropDlg sheet;
    tools(sheet);
    sheet.OnInitDialog();
    PressReconStepButton(sheet, 3, 1708);
    EXPECT_EQ(sequences, 0);
    EXPECT_TRUE(qmtest::Messages().Messages().empty());
  }
  const struct {
    int answer;
    int expiries;
  } answers[] = {{platform::kIdCancel, 0}, {platform::kIdOk, 1}};
  for (const auto& a : answers) {
    SCOPED_TRACE(a.answer);
    qmtest::Messages().Clear();
    expiries = 0;
    CReconSchDPropDlg sheet;
    tools(sheet);
    Open2009(sheet);
    ASSERT_TRUE(sheet.Summary().oldOptionsOpen);
    qmtest::Messages().Answer(a.answer);
    PressReconStepButton(sheet, 3, 1708);
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
    EXPECT_EQ(qmtest::Messages().Messages()[0].caption, "Quillmark: Expired Options");
    EXPECT_EQ(qmtest::Messages().Messages()[0].text, kReconExpiredOptionsText);
    EXPECT_EQ(expiries, a.expiries);
  }
}

// The sell without its buy: page 2 a) red; "Reconcile" asks, then walks the
// account's invalid baseline trades; with the opening trade added, page 2 a)
// and step 6 turn green.
TEST_F(ReconWizardTest, TheUngroupedSellIsReconciledThroughTheBaselineStep) {
  AddYear2009();
  Add("BBB", TransActionSale, 10, 20.00, "2009-08-03 10:00:00", 0.0, 1.0);
  Start();
  HSelectionManager::Instance()->SetShortSaleCheckPending(1, 0);
  CReconSchDPropDlg sheet;
  std::vector<int> walked;
  sheet.m_Seams.invalidBaseline = [&](int acct) {
    walked.push_back(acct);
    Add("BBB", TransActionBuy, 10, 18.00, "2009-02-02 10:00:00", 0.0, 1.0);
    GetGroupManager()->ReloadAndRegroup();
    HSelectionManager::Instance()->SetInvalidCheckPending(1, true);
    return platform::kIdOk;
  };
  sheet.m_Seams.notifyAllPages = [] {};
  Open2009(sheet);
  EXPECT_FALSE(ReconStepPageRows(1, sheet)[0].green);
  EXPECT_EQ(sheet.StatusPage().State(5), ReconStep::kNotDone);
  qmtest::Messages().Clear();
  qmtest::Messages().Answer(platform::kIdOk);
  PressReconStepButton(sheet, 1, 1793);
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].caption, "Quillmark: Invalid Baseline ");
  EXPECT_EQ(walked, std::vector<int>{1});
  EXPECT_TRUE(ReconStepPageRows(1, sheet)[0].green);
  EXPECT_EQ(sheet.StatusPage().State(5), ReconStep::kDone);
}

// A clean account: every step green at once; the page opens on step 7 with
// Finish. From step 1, Continue shows each next step in turn, and on step 7
// Finish ends the wizard.
TEST_F(ReconWizardTest, ContinueWalksACleanAccountFromStepOneToFinish) {
  AddYear2009();
  Start();
  Type1099(5995.00, 848.50);
  CReconSchDPropDlg sheet;
  Open2009(sheet);
  CPropReconSchDStatusPage& page = sheet.StatusPage();
  page.OnSetActive();
  EXPECT_EQ(States(page), "GGGGGGG");
  EXPECT_EQ(page.SelectedStep(), 6);
  EXPECT_EQ(sheet.m_ContinueCaption, "Finish");
  EXPECT_FALSE(sheet.m_CloseEnabled);
  page.OnSelectStep(0);
  EXPECT_EQ(sheet.m_ContinueCaption, "Continue >");
  for (int step = 1; step < CPropReconSchDStatusPage::kStepCount; ++step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(sheet.m_ContinueEnabled);
    page.OnWizardNext();
    EXPECT_FALSE(sheet.HasEnded());
    EXPECT_EQ(page.SelectedStep(), step);
    EXPECT_EQ(sheet.m_ContinueCaption, step == 6 ? "Finish" : "Continue >");
  }
  page.OnWizardNext();
  EXPECT_TRUE(sheet.HasEnded());
  EXPECT_EQ(sheet.EndResult(), kAnswerOk);
}

// Step 3 is judged from the trades at every opening, whatever check the
// account owes from earlier changes: clean trades are green each time, a
// short sale booked as a plain "Sell" is red.
TEST_F(ReconWizardTest, StepThreeIsJudgedFromTheTradesAtEveryOpening) {
  AddYear2009();
  Start();
  Type1099(5995.00, 848.50);
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    HSelectionManager::Instance()->MarkAccountChanged(1);
    CReconSchDPropDlg sheet;
    Open2009(sheet);
    EXPECT_EQ(sheet.StatusPage().State(2), ReconStep::kDone);
  }
  Add("BBB", TransActionSale, 10, 20.00, "2009-08-03 10:00:00", 0.0, 1.0);
  Add("BBB", TransActionBuy, 10, 18.00, "2009-09-01 10:00:00", 0.0, 1.0);
  GetGroupManager()->ReloadAndRegroup();
  HSelectionManager::Instance()->SetShortSaleCheckPending(1, 0);
  CReconSchDPropDlg sheet;
  Open2009(sheet);
  EXPECT_EQ(sheet.StatusPage().State(2), ReconStep::kNotDone);
  // Continue stays off on the red step and does not move on.
  sheet.StatusPage().OnSetActive();
  sheet.StatusPage().OnSelectStep(2);
  EXPECT_FALSE(sheet.m_ContinueEnabled);
  sheet.StatusPage().OnWizardNext();
  EXPECT_EQ(sheet.StatusPage().SelectedStep(), 2);
}

// Page 3's "Show Details": the long/short search lists the short sale and
// its cover booked as "Sell" and "Buy"; both ticked "Ignore" and updated.
// Step 3 turns green, and stays green when the wizard is opened again, even
// after a change to the account; a new search lists neither trade.
TEST_F(ReconWizardTest, AnIgnoredLongShortRowStaysIgnored) {
  AddYear2009();
  Add("BBB", TransActionSale, 10, 20.00, "2009-08-03 10:00:00", 0.0, 1.0);
  Add("BBB", TransActionBuy, 10, 18.00, "2009-09-01 10:00:00", 0.0, 1.0);
  Start();
  Type1099(6195.00, 848.50);
  size_t listed = 0;
  {
    CReconSchDPropDlg sheet;
    sheet.m_Seams.notifyAllPages = [] {};
    sheet.m_Seams.longShortDiscovery = [&](const std::string& acctId) {
      CShortDiscoveryDlg dialog(std::vector<std::string>{acctId});
      qmtest::Messages().Clear();
      for (int i = 0; i < 3; ++i) qmtest::Messages().Answer(platform::kIdOk);
      dialog.OnInitDialog();
      listed = dialog.Rows().size();
      dialog.SetColumnChecked(CShortDiscoveryDlg::kIgnoreColumn, true);
      dialog.OnUpdate();
      dialog.OnClose();
      return dialog.EndResult();
    };
    Open2009(sheet);
    EXPECT_EQ(sheet.StatusPage().State(2), ReconStep::kNotDone);
    PressReconStepButton(sheet, 2, 1709);
    EXPECT_EQ(listed, 2u);
    EXPECT_EQ(sheet.StatusPage().State(2), ReconStep::kDone);
  }
  HSelectionManager::Instance()->MarkAccountChanged(1);
  CReconSchDPropDlg sheet;
  Open2009(sheet);
  EXPECT_EQ(sheet.StatusPage().State(2), ReconStep::kDone);
  HTable found;
  std::vector<std::string> messages;
  ASSERT_TRUE(FindLongShortForAccounts({"1"}, found, messages));
  EXPECT_TRUE(found.empty());
  EXPECT_TRUE(messages.empty());
}

// An account with a split and a symbol change, its 1099 typed in: one trade
// still "Unconfirmed" keeps step 4 red. The note edited as the transaction
// sheet stores it (the change told to the screens) turns step 4 green in the
// open wizard, without a reopening and whichever page is shown. Step 5 stays
// yellow while a difference remains until the corporate actions were
// reviewed through its "Show Details"; then Continue walks the steps from 1
// to 7 and Finish ends the wizard with OK.
TEST_F(ReconWizardTest, AnAccountWithCorporateActionsIsWalkedToItsEnd) {
  ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc, sym_exp_date, "
                   "sym_cont_size) values ('CCC', 'CCC', 0, 'gamma', NULL, 1000000)"));
  Add("AAA", TransActionBuy, 101, 50.00, "2009-03-02 10:00:00", 5.00, 1.0);
  Add("AAA", TransActionSale, 151, 30.00, "2009-05-04 10:00:00", 5.00, 1.0);
  Add("BBB", TransActionBuy, 100, 20.00, "2009-02-02 10:00:00", 5.00, 1.0);
  Add("CCC", TransActionSale, 100, 25.00, "2009-08-03 10:00:00", 5.00, 1.0);
  ASSERT_TRUE(Exec("update trans_table set trans_note_user = 'Unconfirmed' where sym_name = 'BBB'"));
  CorpActionRow split = qmtest::SplitRow("AAA", "AAA", "04/01/2009", "3", "2");
  split.Set(CorpActionRow::kFracMgmtType, std::to_string(FractMgmtSellFractions));
  ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
  CorpActionRow change = qmtest::SplitRow("BBB", "CCC", "06/01/2009", "1", "1");
  change.Set(CorpActionRow::kEventType, std::to_string(CorpEventTypeMerge));
  ASSERT_TRUE(CorpEventTable::Instance()->insert(change));
  ASSERT_TRUE(StartEngine());
  ASSERT_TRUE(CorpActionEngine::Instance()->ApplyAll());
  GetGroupManager()->ReloadAndRegroup();
  HSelectionManager::Instance()->SetShortSaleCheckPending(1, 0);

  // The screens' refresh as the program runs it without its main window.
  InstallPageHooks();
  CReconSchDPropDlg sheet;
  int reviews = 0;
  sheet.m_Seams.corporateActions = [&] {
    ++reviews;
    return false;
  };
  sheet.m_Seams.notifyAllPages = [] { NotifyAllPages(); };
  int shown = 0;
  sheet.m_Shown = [&] { ++shown; };
  Open2009(sheet);
  // The 1099 as the user reads it off the broker's form.
  Type1099(StrToDouble(sheet.Value(CReconSchDPropDlg::kCalculated1099)), 0.0);
  sheet.RefreshWizard();
  CPropReconSchDStatusPage& page = sheet.StatusPage();
  EXPECT_EQ(sheet.Value(CReconSchDPropDlg::kUnconfirmedCount), "1");
  EXPECT_EQ(page.State(3), ReconStep::kNotDone);

  // The account page shown: the note edited on the Transactions screen.
  ASSERT_TRUE(Exec("update trans_table set trans_note_user = '' where sym_name = 'BBB'"));
  NotifyStoredChange({"BBB"});
  EXPECT_GE(shown, 1);
  EXPECT_EQ(sheet.AccountPage().Row(8), "0");
  EXPECT_EQ(page.State(3), ReconStep::kDone);
  EXPECT_TRUE(sheet.m_ContinueEnabled);

  // And on the status page: marked again, then edited with step 4 shown.
  ASSERT_TRUE(Exec("update trans_table set trans_note_user = 'Unconfirmed' where sym_name = 'CCC'"));
  NotifyStoredChange({"CCC"});
  page.OnSetActive();
  page.OnSelectStep(3);
  EXPECT_EQ(page.State(3), ReconStep::kNotDone);
  EXPECT_FALSE(sheet.m_ContinueEnabled);
  ASSERT_TRUE(Exec("update trans_table set trans_note_user = '' where sym_name = 'CCC'"));
  NotifyStoredChange({"CCC"});
  EXPECT_EQ(page.State(3), ReconStep::kDone);
  EXPECT_TRUE(sheet.m_ContinueEnabled);
  EXPECT_EQ(sheet.Value(CReconSchDPropDlg::kStatusText), "There are no Unconfirmed Transactions.");

  // Step 5 counts the range's corporate actions; the split (its half share
  // sold) and the symbol change leave no difference in sells.
  page.OnSelectStep(4);
  EXPECT_EQ(sheet.Value(CReconSchDPropDlg::kStatusText), "There are 2 Corporate Actions.");
  EXPECT_EQ(sheet.Value(CReconSchDPropDlg::kDifferenceInSells), "0.00");
  EXPECT_EQ(States(page), "GGGGGGG");

  page.OnSelectStep(0);
  for (int step = 1; step < CPropReconSchDStatusPage::kStepCount; ++step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(sheet.m_ContinueEnabled) << States(page);
    page.OnWizardNext();
    ASSERT_FALSE(sheet.HasEnded());
    EXPECT_EQ(page.SelectedStep(), step);
  }
  EXPECT_EQ(sheet.m_ContinueCaption, "Finish");
  page.OnWizardNext();
  EXPECT_TRUE(sheet.HasEnded());
  EXPECT_EQ(sheet.EndResult(), kAnswerOk);
}

// Yellow steps: step 7's (a difference within a unit) is accepted as it
// stands and Finish ends the wizard; step 5's keeps Continue off until its
// "Show Details" reviewed the corporate actions, whether or not they changed.
TEST_F(ReconWizardTest, AYellowStepIsPassedOnceAcceptedAsItsNotesSay) {
  HSelectionManager::Instance()->SetShortSaleCheckPending(1, 0);
  auto judge = [](CReconSchDPropDlg& sheet, double taxReportSales) {
    HStatusSummary s;
    s.notComputed = false;
    s.salesTotal = 100.0;
    s.taxReportSales = taxReportSales;
    sheet.SetSummary(s);
    sheet.SetUser1099Sales(100.0);
    sheet.StatusPage().RefreshSteps();
  };
  {
    CReconSchDPropDlg sheet;
    sheet.SetAccountId("1");
    judge(sheet, 99.5);
    CPropReconSchDStatusPage& page = sheet.StatusPage();
    EXPECT_EQ(States(page), "GGGGGGY");
    page.OnSetActive();
    EXPECT_EQ(page.SelectedStep(), 6);
    EXPECT_TRUE(sheet.m_ContinueEnabled);
    EXPECT_EQ(sheet.m_ContinueCaption, "Finish");
    page.OnWizardNext();
    EXPECT_TRUE(sheet.HasEnded());
    EXPECT_EQ(sheet.EndResult(), kAnswerOk);
  }
  for (bool changed : {false, true}) {
    SCOPED_TRACE(changed);
    CReconSchDPropDlg sheet;
    sheet.SetAccountId("1");
    int reviews = 0;
    sheet.m_Seams.notifyAllPages = [] {};
    sheet.m_Seams.corporateActions = [&] {
      ++reviews;
      return changed;
    };
    judge(sheet, 98.0);
    CPropReconSchDStatusPage& page = sheet.StatusPage();
    EXPECT_EQ(States(page), "GGGGYGR");
    page.OnSetActive();
    EXPECT_EQ(page.SelectedStep(), 4);
    EXPECT_FALSE(sheet.m_ContinueEnabled);
    page.OnWizardNext();
    EXPECT_EQ(page.SelectedStep(), 4);
    PressReconStepButton(sheet, 4, 1709);
    EXPECT_EQ(reviews, 1);
    // The refresh after the review recomputes from the data; the figures
    // set here stand in for it.
    judge(sheet, 98.0);
    EXPECT_EQ(page.State(4), ReconStep::kWarning);
    EXPECT_TRUE(sheet.m_ContinueEnabled);
    page.OnWizardNext();
    EXPECT_EQ(page.SelectedStep(), 5);
    page.OnWizardNext();
    EXPECT_EQ(page.SelectedStep(), 6);
    // Step 7 red: no Finish.
    EXPECT_FALSE(sheet.m_ContinueEnabled);
    page.OnWizardNext();
    EXPECT_FALSE(sheet.HasEnded());
  }
}

// Step 5's review holds for the account and range it looked at: another
// account, or another start or end of the range, makes the step pending
// again until its "Show Details" is chosen for them; coming back to the
// reviewed account and range finds the review still standing.
TEST_F(ReconWizardTest, Step5sReviewHoldsOnlyForTheAccountAndRangeReviewed) {
  HSelectionManager::Instance()->SetShortSaleCheckPending(1, 0);
  HSelectionManager::Instance()->SetShortSaleCheckPending(2, 0);
  const HDateTime from(2009, 1, 1, 0, 0, 0), to(2009, 12, 31, 23, 59, 59);
  struct Case {
    const char* name;
    const char* account;
    HDateTime from, to;
  };
  const Case cases[] = {
      {"another account", "2", from, to},
      {"another start", "1", HDateTime(2009, 2, 1, 0, 0, 0), to},
      {"another end", "1", from, HDateTime(2009, 11, 30, 23, 59, 59)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CReconSchDPropDlg sheet;
    int reviews = 0;
    sheet.m_Seams.notifyAllPages = [] {};
    sheet.m_Seams.corporateActions = [&] {
      ++reviews;
      return false;
    };
    CPropReconSchDStatusPage& page = sheet.StatusPage();
    // A difference in sells beyond a unit: step 5 yellow.
    auto judge = [&](const std::string& account, const HDateTime& start, const HDateTime& end) {
      sheet.SetAccountId(account);
      sheet.SetRange(start, end);
      HStatusSummary s;
      s.notComputed = false;
      s.salesTotal = 100.0;
      s.taxReportSales = 98.0;
      sheet.SetSummary(s);
      sheet.SetUser1099Sales(100.0);
      page.RefreshSteps();
      page.OnSetActive();
      return page.SelectedStep() == 4 && page.State(4) == ReconStep::kWarning;
    };
    ASSERT_TRUE(judge("1", from, to));
    EXPECT_FALSE(sheet.m_ContinueEnabled);
    PressReconStepButton(sheet, 4, 1709);
    ASSERT_EQ(reviews, 1);
    ASSERT_TRUE(judge("1", from, to));
    EXPECT_TRUE(page.Passes(4));
    EXPECT_TRUE(sheet.m_ContinueEnabled);

    // The other account or range: not reviewed, Continue off.
    ASSERT_TRUE(judge(c.account, c.from, c.to));
    EXPECT_FALSE(page.Passes(4));
    EXPECT_FALSE(sheet.m_ContinueEnabled);
    page.OnWizardNext();
    EXPECT_EQ(page.SelectedStep(), 4);
    // Reviewed there too, it passes.
    PressReconStepButton(sheet, 4, 1709);
    EXPECT_EQ(reviews, 2);
    ASSERT_TRUE(judge(c.account, c.from, c.to));
    EXPECT_TRUE(sheet.m_ContinueEnabled);
    // Back to the first account and range: its review still stands.
    ASSERT_TRUE(judge("1", from, to));
    EXPECT_TRUE(sheet.m_ContinueEnabled);
  }
}

}  // namespace

namespace {

// A progress window whose modal loop first handles a piece of work of its
// own, as a real window's loop handles an event that arrives meanwhile.
class LoopEventWindow : public qmtest::RecordingProgressWindow {
 public:
  std::function<void()> duringLoop;
  void RunModal() override {
    if (duringLoop) {
      std::function<void()> work = std::move(duringLoop);
      duringLoop = nullptr;
      work();
    }
    qmtest::RecordingProgressWindow::RunModal();
  }
};

}  // namespace

// The wizard comes back (its window activated after a detail was shown) and
// the screens are told of a change while a job's progress window runs its
// loop: the totals do not load inside that job but once it has ended, in one
// recompute that its window is told of.
TEST_F(ReconWizardTest, ComingBackOrAChangeToldDuringAJobRecomputesAfterTheJob) {
  AddYear2009();
  Start();
  Type1099(5995.00, 848.50);
  CReconSchDPropDlg sheet;
  int shown = 0;
  sheet.m_Shown = [&] { ++shown; };
  Open2009(sheet);
  const double before = sheet.Summary().salesTotal;
  sheet.NoteSteppedAside();
  // A sale the user entered on the screen beside the wizard.
  Add("BBB", TransActionBuy, 10, 20.00, "2009-08-03 10:00:00", 0.0, 1.0);
  Add("BBB", TransActionSale, 10, 25.00, "2009-09-01 10:00:00", 0.0, 1.0);

  LoopEventWindow window;
  platform::WorkerProgressRunner runner(&window);
  bool cameBack = true;
  window.duringLoop = [&] {
    cameBack = sheet.OnComeBack();
    RequestRefreshAllOnAllPages();
    // Nothing was recomputed inside the job.
    EXPECT_EQ(shown, 0);
    EXPECT_DOUBLE_EQ(sheet.Summary().salesTotal, before);
  };
  platform::ProgressRunner* const kept = platform::GetProgressRunner();
  platform::SetProgressRunner(&runner);
  const int nested = platform::JobNestingReports();
  EXPECT_TRUE(platform::RunWithProgress("Refreshing the Transactions screen",
                                        [](const platform::ProgressReport&) { return true; }));
  platform::SetProgressRunner(kept);

  EXPECT_EQ(platform::JobNestingReports(), nested);
  EXPECT_FALSE(cameBack);
  EXPECT_FALSE(sheet.HasSteppedAside());
  EXPECT_EQ(shown, 1);
  EXPECT_DOUBLE_EQ(sheet.Summary().salesTotal, before + 250.0);
  // The recompute's own jobs came after the one that ran.
  ASSERT_FALSE(window.Captions().empty());
  EXPECT_EQ(window.Captions().front(), "Refreshing the Transactions screen");
}

// Continue follows the wizard's state after a detail and the way back to
// the wizard: on the account page it stays on while an account is chosen,
// whatever the steps behind it say; on the steps it follows the step shown.
TEST_F(ReconWizardTest, ContinueFollowsThePageShownAfterADetailAndTheWayBack) {
  AddYear2009();
  Start();
  // No 1099 typed: the first step is red, so the steps do not let Continue on.
  CReconSchDPropDlg sheet;
  sheet.m_Seams.showScreen = [](int, int) {};
  Open2009(sheet);
  ASSERT_EQ(States(sheet.StatusPage())[0], 'R');
  const struct {
    const char* name;
    bool onSteps;  // the detail asked from the steps' page
    bool backFirst;  // the steps visited and left by Back before
  } ways[] = {{"account page", false, false}, {"account page after Back", false, true}, {"steps", true, false}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    for (int run = 0; run < 3; ++run) {
      if (way.backFirst || way.onSteps) sheet.StatusPage().OnSetActive();
      if (way.backFirst) sheet.StatusPage().OnWizardBack();
      const bool expected = !way.onSteps;
      EXPECT_EQ(sheet.m_ContinueEnabled, expected);
      if (way.onSteps)
        sheet.NoteSteppedAside();
      else
        sheet.AccountPage().OnShowDetails(0);
      EXPECT_TRUE(sheet.OnComeBack());
      EXPECT_EQ(sheet.m_ContinueEnabled, expected) << "run " << run;
      // A change told while the wizard is open follows the same rule.
      sheet.OnDataChanged();
      EXPECT_EQ(sheet.m_ContinueEnabled, expected) << "run " << run;
      if (way.onSteps) sheet.StatusPage().OnWizardBack();
    }
  }
}

