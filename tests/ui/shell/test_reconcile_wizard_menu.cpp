// Tools > "Reconcile Gain/Loss" in the main window: the wizard's detail
// buttons switch the window to their screens, which then run the detail
// commands, while the wizard stays open.
#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "screens/maintenance/CPropReconSchDAcctsPage.h"
#include "screens/maintenance/CReconSchDPropDlg.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/model/transactions/PositionRepairFixture.h"
#include "tests/support/TestEnvironment.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/DialogCommands.h"
#include "ui/shell/frame/ReconcileWizardMenu.h"

namespace {

using wizardtest::As;

// A screen that records the commands it is given.
class RecordingScreen : public QWidget, public ICommandTarget {
 public:
  RecordingScreen(QWidget* parent, int id, std::vector<std::pair<int, int>>& log)
      : QWidget(parent), m_id(id), m_log(log) {}
  bool OnCommand(int command) override {
    static const std::set<int> details = {32853, 32854, 32855, 32856, 32857,
                                          32858, 32859, 32862, 32869, 32898};
    if (!details.count(command)) return false;
    m_log.emplace_back(m_id, command);
    return true;
  }
  bool OnUpdateCommand(int, CommandState&) override { return false; }

 private:
  int m_id;
  std::vector<std::pair<int, int>>& m_log;
};

class ReconcileWizardMenuTest : public qmtest::PositionRepairTest {
 protected:
  void SetUp() override {
    qmtest::PositionRepairTest::SetUp();
    if (HasFatalFailure()) return;
    frame = std::make_unique<CMainFrame>(&settings);
    for (int id : {CMainFrame::kTransactions, CMainFrame::kGroups, CMainFrame::kReports, CMainFrame::kWelcome})
      frame->RegisterScreen(id, [this, id](QWidget* parent) { return new RecordingScreen(parent, id, commands); });
    frame->SetStarted(true);
    frame->SwitchView(CMainFrame::kWelcome);
    dialogcommands::ResetFrameServices();
    reconwizardmenu::InstallReconcileWizard(*frame);
  }
  void TearDown() override {
    reconwizardmenu::RemoveReconcileWizard();
    dialogcommands::ResetFrameServices();
    frame.reset();
    qmtest::PositionRepairTest::TearDown();
  }

  AppSettings settings;
  std::unique_ptr<CMainFrame> frame;
  // The screen and the command each detail reached.
  std::vector<std::pair<int, int>> commands;
};

TEST_F(ReconcileWizardMenuTest, TheDetailsShowTheirScreensWhileTheWizardStaysOpen) {
  wizardtest::ScopedPages pages;
  std::vector<int> views;
  pages.pages.Then([&](WizardPageModel& page) {
    auto& wizard = As<CReconSchDPropDlg>(page);
    // Rows a) Buys, c) Ungrouped Sells, k) Tax Report Sales.
    for (int row : {0, 2, 10}) {
      wizard.AccountPage().OnShowDetails(row);
      views.push_back(frame->GetCurrentViewId());
    }
    EXPECT_EQ(CReconSchDPropDlg::Current(), &wizard);
    wizard.OnCancel();
    return kAnswerCancel;
  });
  EXPECT_TRUE(frame->RouteCommand(32874));
  EXPECT_EQ(views, (std::vector<int>{CMainFrame::kTransactions, CMainFrame::kGroups, CMainFrame::kReports}));
  EXPECT_EQ(commands, (std::vector<std::pair<int, int>>{
                          {CMainFrame::kTransactions, 32853}, {CMainFrame::kGroups, 32857}, {CMainFrame::kReports, 32858}}));
  EXPECT_EQ(CReconSchDPropDlg::Current(), nullptr);
  EXPECT_EQ(pages.pages.PendingSteps(), 0u);
}

}  // namespace
