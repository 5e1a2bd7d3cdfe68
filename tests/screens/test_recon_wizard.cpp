// The gain/loss reconciliation wizard's models: the sheet's totals and
// display values, the seven review steps and the account page's rows, over
// the embedded database with the real group manager, status summary,
// invalid-transaction finder and baseline model.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "model/accounts/Acct1099.h"
#include "model/accounts/HSelectionManager.h"
#include "model/transactions/InvalidTransFinder.h"
#include "model/transactions/TransActionRules.h"
#include "screens/maintenance/CPropReconSchDAcctsPage.h"
#include "screens/maintenance/CPropReconSchDStatusPage.h"
#include "screens/maintenance/CReconSchDPropDlg.h"
#include "screens/maintenance/CReconSchDStepPages.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"

namespace {

using qmtest::Exec;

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
            "1.  If this is red then select \"Reconcile\" and follow the instructions..\n\n2. An account is "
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

// A real account for 2009, to the cent.
TEST_F(ReconWizardTest, ARealYearReconcilesToTheCent) {
  AddYear2009();
  Start();
  Type1099(5995.00, 848.50);
  CReconSchDPropDlg sheet;
  Open2009(sheet);
  EXPECT_TRUE(sheet.m_ContinueEnabled);
  EXPECT_TRUE(sheet.m_PrintEnabled);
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
  // A new account still owes its long/short search: only step 3 is red.
  EXPECT_EQ(States(sheet.StatusPage()), "GGRGGGG");
  HSelectionManager::Instance()->SetShortSaleCheckPending(1, 0);
  sheet.RefreshWizard();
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

}  // namespace
