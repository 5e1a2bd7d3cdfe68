// The gain/loss reconciliation wizard's window over its model: an account
// chosen with the arrow key, Continue to the seven steps with their coloured
// tab squares, Back and Close.
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "model/accounts/HSelectionManager.h"
#include "model/transactions/InvalidTransFinder.h"
#include "screens/ChangeNotification.h"
#include "screens/framework/HPage.h"
#include "screens/maintenance/CPropReconSchDAcctsPage.h"
#include "screens/maintenance/CPropReconSchDStatusPage.h"
#include "screens/maintenance/CReconSchDPropDlg.h"
#include "platform/ProgressJob.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/StateGuard.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/controls/ComboTypeAhead.h"
#include "ui/dialogs/maintenance/CReconSchDPropForm.h"

namespace {

class ReconWizardFormTest : public importui::FormTest {
 protected:
  void SetUp() override {
    importui::FormTest::SetUp();
    qmtest::ForgetProgramWide();
    InvalidTransFinder::Destroy();
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    HSelectionManager::Instance()->Reload();
  }
  void TearDown() override {
    InvalidTransFinder::Destroy();
    qmtest::ForgetProgramWide();
    importui::FormTest::TearDown();
  }

  // The colour at the centre of a tab's icon.
  static QColor TabColour(QTabWidget* tabs, int tab) {
    const QImage image = tabs->tabIcon(tab).pixmap(tabs->iconSize()).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
  }
};

TEST_F(ReconWizardFormTest, AnAccountChosenByKeyThenContinueShowsTheSevenSteps) {
  CReconSchDPropDlg model;
  CReconSchDPropForm form(model);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, qmtest::kStateGuardMs));
  // No account yet: Continue and Print off, the page's buttons as at start.
  EXPECT_FALSE(form.ContinueButton()->isEnabled());
  EXPECT_FALSE(form.PrintButton()->isEnabled());
  EXPECT_FALSE(form.BackButton()->isEnabled());
  EXPECT_EQ(form.Tabs()->currentIndex(), 0);

  form.AccountCombo()->setFocus();
  QTest::keyClick(form.AccountCombo(), Qt::Key_Down);
  EXPECT_EQ(model.AccountId(), "1");
  ASSERT_TRUE(form.ContinueButton()->isEnabled());
  form.ContinueButton()->click();
  EXPECT_EQ(form.Tabs()->currentIndex(), 1);
  EXPECT_TRUE(form.BackButton()->isEnabled());
  ASSERT_EQ(form.StepTabs()->count(), 7);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const ReconColour c = CPropReconSchDStatusPage::StateColour(model.StatusPage().State(i));
    EXPECT_EQ(TabColour(form.StepTabs(), i), QColor(c.r, c.g, c.b));
  }
  // An account without trades has nothing to review: the page opens on
  // step 7 with Finish, and Close is off.
  EXPECT_EQ(form.StepTabs()->currentIndex(), 6);
  EXPECT_TRUE(form.ContinueButton()->isEnabled());
  EXPECT_EQ(form.ContinueButton()->text(), "&Finish");
  EXPECT_FALSE(form.CloseButton()->isEnabled());

  form.BackButton()->click();
  EXPECT_EQ(form.Tabs()->currentIndex(), 0);
  EXPECT_TRUE(form.CloseButton()->isEnabled());
  form.CloseButton()->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(model.HasEnded());
  EXPECT_EQ(model.EndResult(), kAnswerCancel);
}

// Continue walks the steps: from step 1 each click shows the next tab; on
// step 7 it reads Finish and closes the wizard with OK.
TEST_F(ReconWizardFormTest, ContinueWalksFromStepOneToFinish) {
  CReconSchDPropDlg model;
  CReconSchDPropForm form(model);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, qmtest::kStateGuardMs));
  QTest::keyClick(form.AccountCombo(), Qt::Key_Down);
  ASSERT_EQ(model.AccountId(), "1");
  form.ContinueButton()->click();
  ASSERT_EQ(form.Tabs()->currentIndex(), 1);
  form.StepTabs()->setCurrentIndex(0);
  for (int step = 1; step < 7; ++step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(form.ContinueButton()->isEnabled());
    EXPECT_EQ(form.ContinueButton()->text(), "&Continue >");
    form.ContinueButton()->click();
    EXPECT_EQ(form.StepTabs()->currentIndex(), step);
    EXPECT_TRUE(form.isVisible());
  }
  EXPECT_EQ(form.ContinueButton()->text(), "&Finish");
  form.ContinueButton()->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(model.HasEnded());
  EXPECT_EQ(model.EndResult(), kAnswerOk);
}

// By keyboard: the range type's year and period lists in place of the
// pickers, a row's "Show Details", and a step page's button with Space.
TEST_F(ReconWizardFormTest, TheRangeListsAndTheButtonsWorkByKeyboard) {
  CReconSchDPropDlg model;
  std::vector<std::pair<int, int>> shown;
  std::vector<std::string> searched;
  model.m_Seams.showScreen = [&](int screen, int command) { shown.emplace_back(screen, command); };
  model.m_Seams.longShortDiscovery = [&](const std::string& acct) {
    searched.push_back(acct);
    return platform::kIdCancel;
  };
  CReconSchDPropForm form(model);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, qmtest::kStateGuardMs));
  QTest::keyClick(form.AccountCombo(), Qt::Key_Down);
  ASSERT_EQ(model.AccountId(), "1");

  form.RangeTypeCombo()->setFocus();
  form.RangeTypeCombo()->setCurrentIndex(0);
  QTest::keyClick(form.RangeTypeCombo(), Qt::Key_Down);
  EXPECT_EQ(model.AccountPage().RangeTypeIndex(), 1);
  EXPECT_TRUE(form.YearCombo()->isVisibleTo(&form));
  EXPECT_TRUE(form.PeriodCombo()->isVisibleTo(&form));
  QTest::keyClick(form.YearCombo(), Qt::Key_Home);
  EXPECT_EQ(model.AccountPage().YearIndex(), 0);
  EXPECT_FALSE(form.PeriodCombo()->isEnabled());
  QTest::keyClick(form.RangeTypeCombo(), Qt::Key_Home);
  EXPECT_FALSE(form.YearCombo()->isVisibleTo(&form));

  form.DetailButton(0)->setFocus();
  QTest::keyClick(form.DetailButton(0), Qt::Key_Space);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], std::make_pair(0, 32853));

  form.ContinueButton()->click();
  form.StepTabs()->setCurrentIndex(2);
  ASSERT_EQ(form.StepTabs()->currentIndex(), 2);
  QPushButton* details = form.StepButton(2, 1709);
  ASSERT_NE(details, nullptr);
  details->setFocus();
  QTest::keyClick(details, Qt::Key_Space);
  EXPECT_EQ(searched, std::vector<std::string>{"1"});
  // The export prompt shows once step 7 is yellow or green.
  form.StepTabs()->setCurrentIndex(6);
  EXPECT_EQ(form.StepButton(6, 1713)->isVisibleTo(&form), model.StatusPage().State(6) != ReconStep::kNotDone);
}

// A trade's "Unconfirmed" note taken away on the Transactions screen while
// the wizard is open on step 4: once the screens are told of the change, the
// window shows the count 0, the step's square green and Continue on, without
// a reopening or a click in the wizard.
TEST_F(ReconWizardFormTest, AChangeMadeElsewhereShowsInTheOpenWizard) {
  ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                           "('AAA', 'AAA', 0, 'alpha')"));
  TransRecord buy = qmtest::TradeRecord("AAA", TransActionBuy, 100, 10, "2009-01-05 10:00:00", 1);
  buy.Set(TransColumnNoteUser, "Unconfirmed");
  qmtest::StoreTrade(buy);
  HSelectionManager::Instance()->SetShortSaleCheckPending(1, 0);
  InstallPageHooks();
  CReconSchDPropDlg model;
  CReconSchDPropForm form(model);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, qmtest::kStateGuardMs));
  QTest::keyClick(form.AccountCombo(), Qt::Key_Down);
  ASSERT_EQ(model.AccountId(), "1");
  form.ContinueButton()->click();
  form.StepTabs()->setCurrentIndex(3);
  ASSERT_EQ(model.StatusPage().SelectedStep(), 3);
  EXPECT_FALSE(form.ContinueButton()->isEnabled());
  EXPECT_EQ(TabColour(form.StepTabs(), 3), QColor(255, 0, 0));

  ASSERT_TRUE(qmtest::Exec("update trans_table set trans_note_user = ''"));
  NotifyAllPages();
  EXPECT_EQ(model.AccountPage().Row(8), "0");
  EXPECT_EQ(TabColour(form.StepTabs(), 3), QColor(0, 255, 0));
  EXPECT_TRUE(form.ContinueButton()->isEnabled());
}


// A year typed into the Year list over another, its keys as fast as a
// typist's: the year typed is taken whole and the totals reload once, for
// it, when the typing ends, whether it ends by a pause, by Tab or by a click
// on a row's Show Details (whose rows are then the year's); never for the
// years its first keys pass ("2" alone finds 2014 from 2013).
TEST_F(ReconWizardFormTest, AYearTypedIsTakenWholeAndReloadsOnce) {
  ComboTypeAhead::Install();
  SetFirstTradeYear(2010);
  enum class End { kPause, kTab, kClick };
  struct Ending {
    const char* name;
    End how;
  };
  for (const Ending ending : {Ending{"a pause", End::kPause}, Ending{"Tab", End::kTab},
                              Ending{"a click on Show Details", End::kClick}}) {
    SCOPED_TRACE(ending.name);
    CReconSchDPropDlg model;
    std::vector<int> detailYears;
    model.m_Seams.showScreen = [&](int, int) { detailYears.push_back(model.From().GetYear()); };
    CReconSchDPropForm form(model);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, qmtest::kStateGuardMs));
    form.AccountCombo()->setFocus();
    QTest::keyClick(form.AccountCombo(), Qt::Key_Down);
    ASSERT_EQ(model.AccountId(), "1");
    form.RangeTypeCombo()->setCurrentIndex(1);
    ASSERT_TRUE(form.YearCombo()->isVisibleTo(&form));
    const int y2013 = form.YearCombo()->findText("2013"), y2012 = form.YearCombo()->findText("2012");
    ASSERT_GT(y2013, 0);
    ASSERT_GT(y2012, 0);
    form.YearCombo()->setCurrentIndex(y2013);
    ASSERT_EQ(model.AccountPage().YearIndex(), y2013);

    qmtest::RecordingProgress progress;
    form.activateWindow();
    form.YearCombo()->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, qmtest::kStateGuardMs));
    QTest::keyClicks(form.YearCombo(), "2012");
    if (ending.how == End::kTab) QTest::keyClick(form.YearCombo(), Qt::Key_Tab);
    if (ending.how == End::kClick) {
      // As the window system hands it in: to the window, then the button.
      QPushButton* details = form.DetailButton(1);
      QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, details->mapTo(&form, details->rect().center()));
      EXPECT_EQ(detailYears, std::vector<int>{2012});
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.AccountPage().YearIndex() == y2012; }, qmtest::kStateGuardMs));
    EXPECT_EQ(model.AccountPage().YearIndex(), y2012);
    EXPECT_EQ(form.YearCombo()->currentText(), "2012");
    std::vector<std::string> reloads;
    for (const std::string& caption : progress.Window().Captions())
      if (caption == CReconSchDPropDlg::kProgressText) reloads.push_back(caption);
    EXPECT_EQ(reloads.size(), 1u);
    // The year's periods are offered, the dates are the year's.
    EXPECT_TRUE(form.PeriodCombo()->isEnabled());
    EXPECT_EQ(model.From().GetYear(), 2012);
    EXPECT_EQ(model.To().GetYear(), 2012);
  }
  SetFirstTradeYear(0);
}
}  // namespace

namespace {

// A progress window whose loop first handles an event of its own, as the
// program's progress window lets a window's activation through.
class ActivatingWindow : public qmtest::RecordingProgressWindow {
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

// The wizard's window activated after a detail was shown, while another
// job's progress window runs its loop: the wizard reloads its totals once
// that job has ended, not inside it.
TEST_F(ReconWizardFormTest, AnActivationDuringAJobReloadsAfterIt) {
  CReconSchDPropDlg model;
  CReconSchDPropForm form(model);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, qmtest::kStateGuardMs));
  form.AccountCombo()->setFocus();
  QTest::keyClick(form.AccountCombo(), Qt::Key_Down);
  ASSERT_EQ(model.AccountId(), "1");
  model.NoteSteppedAside();

  ActivatingWindow window;
  platform::WorkerProgressRunner runner(&window);
  bool asideInLoop = false;
  window.duringLoop = [&] {
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&form, &activate);
    asideInLoop = model.HasSteppedAside();
  };
  platform::ProgressRunner* const kept = platform::GetProgressRunner();
  platform::SetProgressRunner(&runner);
  const int nested = platform::JobNestingReports();
  EXPECT_TRUE(platform::RunWithProgress("Loading the Transactions screen",
                                        [](const platform::ProgressReport&) { return true; }));
  platform::SetProgressRunner(kept);

  EXPECT_EQ(platform::JobNestingReports(), nested);
  EXPECT_TRUE(asideInLoop);
  EXPECT_FALSE(model.HasSteppedAside());
  ASSERT_FALSE(window.Captions().empty());
  EXPECT_EQ(window.Captions().front(), "Loading the Transactions screen");
  // The reload came after the job.
  EXPECT_GT(window.Captions().size(), 1u);
}
