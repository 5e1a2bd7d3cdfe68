// The frame's Find Transaction(s) and expiry of options with the real
// Transactions screen: the screen they end on and the view it shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "platform/MessageBox.h"
#include "screens/transactions/TransViewRules.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/shell/ScreenWindowTestSupport.h"
#include "ui/controls/GChooserButton.h"
#include "ui/performance/CPerformanceView.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/CommandMenus.h"
#include "ui/shell/frame/DialogCommands.h"
#include "ui/transactions/CTransView.h"

namespace {

// Runs menu commands through a real main frame with a real Transactions screen, and checks which
// view the frame ends on and what that screen shows. SetUp stores an account, a stock, a call on
// it and one buy, then starts the engine and leaves the frame on another view, so a command has to
// switch views itself. Tests may replace entries of the shared frame services with lambdas, and
// TearDown puts these back.
class FrameCommandsOnScreensTest : public shelltest::ScreenWindowTest {
 protected:
  void SetUp() override {
    // A fatal failure inside a helper only leaves that helper; the wrapper makes SetUp stop as
    // well.
    ASSERT_NO_FATAL_FAILURE(StartWindowTest(true));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_exp_date, sym_cont_size, sym_desc) "
        "values ('AAA', 'AAA', 0, NULL, NULL, NULL, 'alpha'), "
        "('AAAC', 'AAAC', 1, 'AAA', '2099-06-20 12:00:00', 100000000, 'alpha call')"));
    TransRecord buy = qmtest::TradeRecord("AAA", TransActionBuy, 100, 10, "2009-01-05 10:00:00", 1);
    qmtest::StoreTrade(buy);
    ASSERT_TRUE(StartEngine());
    m_view = OpenWindow<CTransView>(CMainFrame::kTransactions, QSize(1200, 760), {},
                                    [](CMainFrame& frame) { CPerformanceView::Register(frame); });
    ASSERT_NE(m_view, nullptr);
    // Leave Transactions again: if it stayed current, the tests' checks of the current view would
    // pass without any switch.
    m_frame->SwitchView(CMainFrame::kPerformance);
    Settle();
  }
  void TearDown() override {
    // The tests' lambdas capture locals by reference, which are gone once the test body returns,
    // so they are dropped before the window is torn down.
    dialogcommands::ResetFrameServices();
    shelltest::ScreenWindowTest::TearDown();
  }
  // Null when the control is missing or of another type; the callers dereference the result
  // unchecked.
  GChooserButton* Chooser(int id) { return dynamic_cast<GChooserButton*>(m_view->Control(id)); }

  CTransView* m_view = nullptr;
};

TEST_F(FrameCommandsOnScreensTest, FindTransactionsShowsTheFindViewOfEveryYearAndPeriod) {
  ASSERT_TRUE(m_frame->UpdateCommand(commandmenus::kCmdFindTransactions).enabled);
  ASSERT_TRUE(m_frame->RouteCommand(commandmenus::kCmdFindTransactions));
  Settle();
  EXPECT_EQ(m_frame->GetCurrentViewId(), CMainFrame::kTransactions);
  EXPECT_EQ(m_view->Category(), transview::kViewFind);
  EXPECT_EQ(Chooser(CTransView::kRangeChooser)->GetCurSel(), 1);
  EXPECT_EQ(Chooser(CTransView::kYearChooser)->GetCurSel(), 0);
  EXPECT_EQ(Chooser(CTransView::kPeriodChooser)->GetCurSel(), 0);
}

// Tools > Options - Expire Options on trades without sequence errors: the
// fixer's search goes through with nothing to change, and the expiry runs.
TEST_F(FrameCommandsOnScreensTest, ExpiringOptionsWithoutSequenceErrorsExpiresThem) {
  TransRecord buy = qmtest::TradeRecord("AAA", TransActionBuy, 100, 10, "2011-03-01 10:00:00", 1);
  qmtest::StoreTrade(buy);
  int expiries = 0;
  // Only the expiry is replaced, by a counter that reports success; the sequence fixer stays as it
  // was.
  dialogcommands::FrameServices().autoExpire = [&expiries] {
    ++expiries;
    return true;
  };
  // Forget earlier messages, so the empty list below speaks for this command alone.
  qmtest::Messages().Clear();
  ASSERT_TRUE(m_frame->RouteCommand(commandmenus::kCmdExpireOptions));
  Settle();
  EXPECT_EQ(expiries, 1);
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
}

TEST_F(FrameCommandsOnScreensTest, ExpiringOptionsWithAPendingReminderShowsTheRemindersOfAllAccounts) {
  TransRecord reminder =
      qmtest::TradeRecord("AAAC", TransActionJournalOutRemind, 1, 0, "2011-03-01 10:00:00", 1);
  qmtest::StoreTrade(reminder);
  std::vector<std::string> calls;
  // Records a call instead of fixing; a list still empty at the end shows the command stopped at
  // the reminders question.
  dialogcommands::FrameServices().fixSequences = [&calls] {
    calls.push_back("fix sequences");
    return true;
  };
  qmtest::Messages().Clear();
  // The answer must be in place beforehand, since the question is asked while RouteCommand runs.
  qmtest::Messages().Answer(platform::kIdOk);
  ASSERT_TRUE(m_frame->RouteCommand(commandmenus::kCmdExpireOptions));
  Settle();
  // Fatal, because the next line indexes the first message.
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, commandmenus::kRemindersQuestion);
  EXPECT_EQ(m_frame->GetCurrentViewId(), CMainFrame::kTransactions);
  // The reminder was stored in one account, yet the criteria must widen to all, which have the id
  // "-1".
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_AccountId, "-1");
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_AccountName, "All");
  EXPECT_EQ(m_view->Category(), 23);
  // Nothing else happened.
  EXPECT_TRUE(calls.empty());
}

}  // namespace
