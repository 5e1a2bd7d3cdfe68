// Tools > "Reconcile Gain/Loss" in the main window: the wizard's detail
// buttons switch the window to their screens, which then run the detail
// commands, while the wizard stays open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QDialog>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "screens/ChangeNotification.h"
#include "screens/maintenance/CPropReconSchDAcctsPage.h"
#include "screens/maintenance/CReconSchDPropDlg.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/model/transactions/PositionRepairFixture.h"
#include "tests/support/StateGuard.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/dialogs/QtPageHost.h"
#include "ui/dialogs/maintenance/CReconSchDPropForm.h"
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

  // How much of the main window a form covers.
  long long Covered(QWidget* form) const {
    const QRect over = form->frameGeometry().intersected(frame->frameGeometry());
    return over.isEmpty() ? 0LL : static_cast<long long>(over.width()) * over.height();
  }

  // Tools > Reconcile Gain/Loss on pages shown as windows of the main
  // window; once the wizard's form shows, `use` runs with it (and closes it).
  void OpenWizardThen(const std::function<void(CReconSchDPropForm*)>& use) {
    qmui::QtPageHost host(frame.get());
    WizardPageHost* previous = GetWizardPageHost();
    SetWizardPageHost(&host);
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, use] {
      CReconSchDPropForm* form = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<CReconSchDPropForm*>(w); f && f->isVisible()) form = f;
      if (!form) return;
      poll->stop();
      poll->deleteLater();
      use(form);
    });
    poll->start();
    EXPECT_TRUE(frame->RouteCommand(32874));
    SetWizardPageHost(previous);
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

// The wizard as the user sees it: it opens beside the main window without
// blocking it, a detail switches the main window to its rows and gives it the
// keyboard, and the wizard can be brought back to the front.
TEST_F(ReconcileWizardMenuTest, TheWizardStaysBesideTheMainWindowWhileADetailIsShown) {
  Trade(9001, "T1", TransActionBuy, "2012-02-01 10:00:00", 5);
  frame->resize(420, 320);
  frame->move(0, 0);
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get(), qmtest::kStateGuardMs));
  long long coveredBefore = -1, coveredAfter = -1;
  bool onScreenAfter = false;

  CReconSchDPropForm* seen = nullptr;
  bool modalWhileOpen = true;
  bool asideAfterDetail = false;
  int viewAfterDetail = 0;
  bool frameActiveAfterDetail = false;
  bool cameBack = false;
  OpenWizardThen([&](CReconSchDPropForm* form) {
    seen = form;
    // Nothing modal: the main window takes clicks and keys beside it.
    modalWhileOpen = QApplication::activeModalWidget() != nullptr || form->isModal();
    CReconSchDPropDlg* wizard = CReconSchDPropDlg::Current();
    int account = -1;
    if (wizard)
      for (size_t i = 0; i < wizard->AccountPage().Accounts().size(); ++i)
        if (wizard->AccountPage().Accounts()[i].first == 4) account = static_cast<int>(i);
    if (account < 0) {
      ADD_FAILURE() << "no wizard with the account";
      form->CloseButton()->click();
      return;
    }
    form->AccountCombo()->setCurrentIndex(account + 1);

    // a) Buys: the Transactions screen shows them and has the keyboard;
    // the wizard, lying over the main window, moves aside.
    form->move(frame->frameGeometry().topLeft());
    coveredBefore = Covered(form);
    QTest::mouseClick(form->DetailButton(0), Qt::LeftButton);
    coveredAfter = Covered(form);
    onScreenAfter = form->screen()->availableGeometry().contains(form->frameGeometry().topLeft());
    viewAfterDetail = frame->GetCurrentViewId();
    asideAfterDetail = wizard->HasSteppedAside();
    frameActiveAfterDetail = QTest::qWaitForWindowActive(frame.get(), qmtest::kStateGuardMs);
    // A buy added there meanwhile.
    Trade(9002, "T1", TransActionBuy, "2012-02-02 10:00:00", 7);
    NotifyStoredChange({"T1"});
    ApplyDataChanges();
    form->activateWindow();
    cameBack = QTest::qWaitForWindowActive(form, qmtest::kStateGuardMs);
    form->CloseButton()->click();
  });

  ASSERT_NE(seen, nullptr);
  EXPECT_FALSE(modalWhileOpen);
  EXPECT_EQ(viewAfterDetail, CMainFrame::kTransactions);
  EXPECT_GT(coveredBefore, 0);
  EXPECT_LT(coveredAfter, coveredBefore / 2) << "the wizard still lies over the rows its detail shows";
  EXPECT_TRUE(onScreenAfter);
  EXPECT_TRUE(frameActiveAfterDetail);
  EXPECT_TRUE(cameBack);
  // The detail was noted for the wizard's return.
  EXPECT_TRUE(asideAfterDetail);
  EXPECT_EQ(CReconSchDPropDlg::Current(), nullptr);
  EXPECT_EQ(commands, (std::vector<std::pair<int, int>>{{CMainFrame::kTransactions, 32853}}));
}

// A main window that fills the screen leaves the wizard no place beside
// it: a detail folds the wizard to a strip that covers little of the rows,
// and its button brings the wizard back whole where it was.
TEST_F(ReconcileWizardMenuTest, OverAWindowThatFillsTheScreenTheWizardFoldsBesideTheRows) {
  Trade(9001, "T1", TransActionBuy, "2012-02-01 10:00:00", 5);
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get(), qmtest::kStateGuardMs));
  frame->setGeometry(frame->screen()->availableGeometry());
  const long long mainArea = static_cast<long long>(frame->frameGeometry().width()) * frame->frameGeometry().height();

  bool seen = false, foldedAfterDetail = false, wholeAgain = false;
  long long coveredWhole = -1, coveredFolded = -1;
  QRect whole, folded, back;
  OpenWizardThen([&](CReconSchDPropForm* form) {
    seen = true;
    form->AccountCombo()->setCurrentIndex(1);
    form->move(frame->frameGeometry().topLeft());
    whole = form->geometry();
    coveredWhole = Covered(form);
    QTest::mouseClick(form->DetailButton(0), Qt::LeftButton);
    foldedAfterDetail = form->IsFolded();
    folded = form->geometry();
    coveredFolded = Covered(form);
    QTest::mouseClick(form->UnfoldButton(), Qt::LeftButton);
    wholeAgain = !form->IsFolded() && form->DetailButton(0)->isVisible();
    back = form->geometry();
    form->CloseButton()->click();
  });

  ASSERT_TRUE(seen);
  EXPECT_GT(coveredWhole * 10, mainArea) << "the wizard lay over much of the main window";
  EXPECT_TRUE(foldedAfterDetail);
  EXPECT_LE(coveredFolded * 10, mainArea) << "the folded wizard still lies over the rows";
  EXPECT_LT(folded.width() * folded.height(), whole.width() * whole.height());
  EXPECT_TRUE(wholeAgain);
  EXPECT_EQ(back, whole);
  EXPECT_EQ(commands, (std::vector<std::pair<int, int>>{{CMainFrame::kTransactions, 32853}}));
}

// After a detail the main window has the keyboard; a job's window that then
// opens over the wizard and closes hands the keyboard back to the wizard (as
// the window system does, whatever the order its windows come in): the
// wizard stays folded aside and the main window takes the keyboard back. The
// user's own coming back (from the main window) makes it whole.
TEST_F(ReconcileWizardMenuTest, AJobWindowClosingAfterADetailLeavesTheWizardAsideAndTheKeysWithTheRows) {
  Trade(9001, "T1", TransActionBuy, "2012-02-01 10:00:00", 5);
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get(), qmtest::kStateGuardMs));
  frame->setGeometry(frame->screen()->availableGeometry());
  bool seen = false, mainActive = false, handedBack = false, foldedAfterJob = false, wholeAfterUser = false;
  OpenWizardThen([&](CReconSchDPropForm* form) {
    seen = true;
    form->AccountCombo()->setCurrentIndex(1);
    form->move(frame->frameGeometry().topLeft());
    // The user is at the wizard.
    form->activateWindow();
    if (!qmtest::WaitUntil([&] { return QGuiApplication::focusWindow() == form->windowHandle(); }))
      ADD_FAILURE() << "the wizard never had the keyboard";
    QTest::mouseClick(form->DetailButton(0), Qt::LeftButton);
    mainActive = qmtest::WaitUntil([&] { return QGuiApplication::focusWindow() == frame->windowHandle(); }) &&
                 form->IsFolded();
    // The windows that have the keyboard from here on.
    std::vector<QWindow*> keys;
    const QMetaObject::Connection watch =
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, [&](QWindow* w) { keys.push_back(w); });
    {
      QDialog job(form);
      job.show();
      job.activateWindow();
      if (!qmtest::WaitUntil([&] { return QGuiApplication::focusWindow() == job.windowHandle(); }))
        ADD_FAILURE() << "the job's window never had the keyboard";
      job.hide();
      form->activateWindow();
      // The wizard had it, then the main window again.
      handedBack = qmtest::WaitUntil([&] {
        const auto wizard = std::find(keys.begin(), keys.end(), form->windowHandle());
        return wizard != keys.end() && std::find(wizard, keys.end(), frame->windowHandle()) != keys.end() &&
               QGuiApplication::focusWindow() == frame->windowHandle();
      });
    }
    QObject::disconnect(watch);
    foldedAfterJob = form->IsFolded();
    form->activateWindow();
    wholeAfterUser = qmtest::WaitUntil([&] {
      return QGuiApplication::focusWindow() == form->windowHandle() && !form->IsFolded();
    });
    form->CloseButton()->click();
  });
  ASSERT_TRUE(seen);
  EXPECT_TRUE(mainActive);
  EXPECT_TRUE(handedBack);
  EXPECT_TRUE(foldedAfterJob);
  EXPECT_TRUE(wholeAfterUser);
}

// The folded wizard comes back by the program's own keys: Tools >
// Reconcile Gain/Loss while it is open, and Alt+R (its strip's letter) in the
// main window, which has the keyboard beside the rows. Each time it is whole
// and in front, and Continue> follows the account chosen, however often a
// detail was shown.
TEST_F(ReconcileWizardMenuTest, TheFoldedWizardComesBackByItsMenuEntryAndItsLetter) {
  Trade(9001, "T1", TransActionBuy, "2012-02-01 10:00:00", 5);
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get(), qmtest::kStateGuardMs));
  frame->setGeometry(frame->screen()->availableGeometry());
  struct Way {
    const char* name;
    std::function<void()> press;
  };
  const Way ways[] = {
      {"Tools > Reconcile Gain/Loss", [this] { EXPECT_TRUE(frame->RouteCommand(32874)); }},
      {"Alt+R in the main window",
       [this] {
         frame->activateWindow();
         qmtest::WaitUntil([this] { return QApplication::activeWindow() == frame.get(); });
         QTest::keyClick(frame.get(), Qt::Key_R, Qt::AltModifier);
       }},
  };
  bool seen = false;
  std::vector<std::string> outcomes;
  OpenWizardThen([&](CReconSchDPropForm* form) {
    seen = true;
    form->AccountCombo()->setCurrentIndex(1);
    form->move(frame->frameGeometry().topLeft());
    for (int run = 0; run < 2; ++run)
      for (const Way& way : ways) {
        QTest::mouseClick(form->DetailButton(0), Qt::LeftButton);
        std::string outcome = std::string(way.name) + (form->IsFolded() ? ": folded" : ": not folded");
        way.press();
        qmtest::WaitUntil([form] { return !form->IsFolded() && QApplication::activeWindow() == form; });
        outcome += std::string(form->IsFolded() ? ", still folded" : ", whole") +
                   (QApplication::activeWindow() == form ? ", in front" : ", behind") +
                   (form->ContinueButton()->isEnabled() ? ", Continue on" : ", Continue off");
        outcomes.push_back(outcome);
      }
    form->CloseButton()->click();
  });
  ASSERT_TRUE(seen);
  const std::string tools = "Tools > Reconcile Gain/Loss: folded, whole, in front, Continue on";
  const std::string letter = "Alt+R in the main window: folded, whole, in front, Continue on";
  EXPECT_EQ(outcomes, (std::vector<std::string>{tools, letter, tools, letter}));
  EXPECT_EQ(CReconSchDPropDlg::Current(), nullptr);
}

}  // namespace
