// Tools > Reconcile Baseline over a real statement, in the main window: the
// position history of a case opens the Transactions screen on the case's own
// symbol and lists its trades, whichever screen was shown before; the By
// Symbol mode it leaves behind names its symbol on the Reports screen, whose
// figures are that symbol's.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <filesystem>
#include <functional>
#include <string>

#include "core/AppState.h"
#include "core/TextConv.h"
#include "import/HTransImporter.h"
#include "import/ofx/CImportOfxDlg.h"
#include "model/tax/HGroupManager.h"
#include "screens/framework/ControlIds.h"
#include "screens/maintenance/CInvalidTransDlg.h"
#include "screens/transactions/TransViewRules.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/shell/ScreenWindowTestSupport.h"
#include "ui/controls/GChooserButton.h"
#include "ui/controls/GDataListBox.h"
#include "ui/controls/GDataListCtrl.h"
#include "ui/controls/GViewListCtrl.h"
#include "ui/groups/CTaxView.h"
#include "ui/reports/CReportsView.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/PositionRepairMenu.h"
#include "ui/transactions/CTransView.h"

namespace {

using namespace transview;

const char* const kStatement = "/ofx/beancountimport-investment_buy_sell_income.ofx";
constexpr int kCmdReconcileBaseline = 32875;

double Amount(const std::string& text) { return StrToDouble(qmtest::PlainAmount(text)); }

class BaselineHistoryTest : public shelltest::ScreenWindowTest {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(std::string(QM_TESTDATA_DIR) + kStatement)) GTEST_SKIP() << "no shared statements";
    ASSERT_NO_FATAL_FAILURE(StartWindowTest(false));
    m_clock = std::make_unique<qmtest::PinnedClock>(2019, 6, 15, 12, 0, 0);
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Brokerage"));
    ASSERT_TRUE(qmtest::Exec("update accts_table set acct_num = '123456789' where acct_id = 1"));
  }
  void TearDown() override {
    positionrepairmenu::RemovePositionRepairDialogs();
    shelltest::ScreenWindowTest::TearDown();
  }

  // The main window with the Transactions, Groups and Reports screens over
  // the imported statement, Reconcile Baseline installed, the Groups screen
  // shown (its securities list on its first symbol).
  void Open() {
    m_frame = std::make_unique<CMainFrame>(&m_settings);
    CTransView::Register(*m_frame);
    CTaxView::Register(*m_frame);
    CReportsView::Register(*m_frame);
    CWelcomeView::Register(*m_frame);
    for (int screen : {CMainFrame::kTransactions, CMainFrame::kGroups, CMainFrame::kReports})
      m_frame->SwitchView(screen);
    m_frame->SetStarted(true);
    m_frame->SwitchView(CMainFrame::kWelcome);
    m_frame->resize(1200, 760);
    m_frame->show();
    Settle();
    ASSERT_TRUE(StartEngine());
    CImportOfxDlg dialog;
    ASSERT_TRUE(dialog.LoadFile(std::string(QM_TESTDATA_DIR) + kStatement));
    dialog.OnFinish();
    ASSERT_TRUE(dialog.HasEnded());
    dialog.ImportTransactions();
    HTransImporter::ReloadAllManagers();
    GetGroupManager()->ReloadAndRegroup();
    ASSERT_NE(GetGroupManager()->GetGroups(), nullptr);
    positionrepairmenu::InstallPositionRepairDialogs(*m_frame);
    SetWizardPageHost(&m_pages);
    m_frame->SwitchView(CMainFrame::kGroups);
    Settle();
    m_trans = dynamic_cast<CTransView*>(m_frame->GetView(CMainFrame::kTransactions));
    m_reports = dynamic_cast<CReportsView*>(m_frame->GetView(CMainFrame::kReports));
    ASSERT_NE(m_trans, nullptr);
    ASSERT_NE(m_reports, nullptr);
  }

  GDataListBox* Securities() { return dynamic_cast<GDataListBox*>(m_trans->Control(CTransView::kSecurities)); }
  std::string ChosenSecurity() {
    const int at = Securities()->GetCurSel();
    return at < 0 ? std::string() : Securities()->GetText(at);
  }

  // Tools > Reconcile Baseline; on the first case the user keeps "Show
  // Position History" and presses OK; look runs while the dialog stays open
  // on the case, which the user then cancels.
  void ShowHistoryOfFirstCase(const std::function<void(CInvalidTransDlg&)>& look) {
    int cases = 0;
    m_pages.play = [&](WizardPageModel& page) {
      auto* dialog = dynamic_cast<CInvalidTransDlg*>(&page);
      if (!dialog) return kAnswerCancel;
      ++cases;
      EXPECT_EQ(dialog->GetChoice(), CInvalidTransDlg::kHistory);
      dialog->OnOK();
      Settle();
      look(*dialog);
      dialog->OnCancel();
      return kAnswerCancel;
    };
    ASSERT_TRUE(m_frame->RouteCommand(kCmdReconcileBaseline));
    Settle();
    EXPECT_EQ(cases, 1);
  }

  // Schedule D's three parts as the Reports screen shows them: each part's
  // sales, cost and gain totals, and the same sums over the part's lines of
  // the symbol (all lines for an empty symbol).
  struct Part {
    double sales = 0, cost = 0, gain = 0;
  };
  std::vector<Part> ShownTotals() {
    std::vector<Part> parts;
    const int fields[3][3] = {{ctl::kShortTermSalesTotal, ctl::kShortTermCostTotal, ctl::kShortTermGainTotal},
                              {ctl::kLongTermSalesTotal, ctl::kLongTermCostTotal, ctl::kLongTermGainTotal},
                              {ctl::kVeryLongTermSalesTotal, ctl::kVeryLongTermCostTotal, ctl::kVeryLongTermGainTotal}};
    for (const auto& f : fields) {
      auto text = [this](int id) { return static_cast<QLabel*>(m_reports->Control(id))->text().toStdString(); };
      parts.push_back(Part{Amount(text(f[0])), Amount(text(f[1])), Amount(text(f[2]))});
    }
    return parts;
  }
  std::vector<Part> SumsOfLines(const std::string& symbol) {
    std::vector<Part> parts;
    for (int id : {ctl::kPartIList, ctl::kPartIIList, ctl::kPartIIIList}) {
      Part part;
      GDataListCtrl* list = m_reports->List(id);
      HRow row;
      for (int i = 0; i < list->GetCount(); ++i) {
        if (list->GetRow(i, row) < 0 || row.size() < 12 || (!symbol.empty() && row.back() != symbol)) continue;
        part.sales += Amount(row[5]);
        part.cost += Amount(row[6]);
        part.gain += Amount(row[7]);
      }
      parts.push_back(part);
    }
    return parts;
  }

  shelltest::ScriptedPages m_pages;
  CTransView* m_trans = nullptr;
  CReportsView* m_reports = nullptr;
};

TEST_F(BaselineHistoryTest, ShowPositionHistoryListsTheCasesOwnSymbolAndReportsNameTheSymbolTheyShow) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ShowHistoryOfFirstCase([&](CInvalidTransDlg& dialog) {
    EXPECT_NE(dialog.Description().find(" of EEBHF on "), std::string::npos) << dialog.Description();
    EXPECT_EQ(m_frame->GetCurrentViewId(), CMainFrame::kTransactions);
    EXPECT_EQ(m_trans->Mode(), kModeBySymbol);
    EXPECT_EQ(m_trans->Category(), kViewPositions);
    EXPECT_EQ(ChosenSecurity(), "EEBHF");
    // The sale the case is about.
    EXPECT_EQ(m_trans->List()->GetCount(), 1);
    EXPECT_EQ(m_trans->StatusText(), "1 Transactions Total");
  });

  // The mode goes with the user to the Reports screen: first for the case's
  // symbol, then for one the user chooses on the Transactions screen. Each
  // report names its symbol and adds up that symbol's lines of the report
  // of all symbols (the case's sale, with nothing open before it, has
  // none).
  struct Case {
    const char* symbol;
    bool chosenByKeys;
  };
  for (const Case& c : {Case{"EEBHF", false}, Case{"QTSAQ", true}}) {
    SCOPED_TRACE(c.symbol);
    if (c.chosenByKeys) {
      m_frame->SwitchView(CMainFrame::kTransactions);
      Settle();
      Securities()->setFocus();
      QTest::keyClick(Securities(), Qt::Key_Home);
      for (int i = 0; i < Securities()->GetCount() && ChosenSecurity() != c.symbol; ++i)
        QTest::keyClick(Securities(), Qt::Key_Down);
      Settle();
      ASSERT_EQ(ChosenSecurity(), c.symbol);
    }
    m_frame->SwitchView(CMainFrame::kReports);
    Settle();
    ASSERT_EQ(m_reports->Mode(), kModeBySymbol);
    EXPECT_EQ(m_reports->ExplanationText().rfind(std::string("Mode = By Symbol (") + c.symbol + ")", 0), 0u)
        << m_reports->ExplanationText();
    const std::vector<Part> shown = ShownTotals();
    m_reports->Chooser(ctl::kModeChooser)->SetCurSel(0);
    Settle();
    EXPECT_EQ(m_reports->ExplanationText().find("By Symbol"), std::string::npos);
    const std::vector<Part> expected = SumsOfLines(c.symbol);
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t p = 0; p < shown.size(); ++p) {
      EXPECT_NEAR(shown[p].sales, expected[p].sales, 0.005) << "part " << p + 1;
      EXPECT_NEAR(shown[p].cost, expected[p].cost, 0.005) << "part " << p + 1;
      EXPECT_NEAR(shown[p].gain, expected[p].gain, 0.005) << "part " << p + 1;
    }
    // The next case comes back to the symbol's report.
    m_reports->Chooser(ctl::kModeChooser)->SetCurSel(kModeBySymbol);
    Settle();
  }
  // The symbol the user chose carries a report that is not empty.
  EXPECT_LT(ShownTotals()[0].gain, 0.0);
}

}  // namespace
