// The frame's commands of the trade-moving dialogs: enabled once installed,
// the move-to-account dialog's moved flag read after a Cancel so that the
// corporate actions, the regrouping and the refresh still follow, the rename
// dialog followed by nothing, and the undo dialog's OK by the refresh.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "model/accounts/HSession.h"
#include "model/transactions/TransActionRules.h"
#include "platform/WizardPage.h"
#include "screens/ChangeNotification.h"
#include "screens/maintenance/CRenameSymbolDlg.h"
#include "screens/maintenance/CTransferAcctDlg.h"
#include "screens/maintenance/CUndoEventDlg.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/DialogCommands.h"
#include "ui/shell/frame/MoveTradesMenu.h"

namespace {

// Plays each dialog shown with the step the test gives for it.
class PlayingHost : public WizardPageHost {
 public:
  // No window opens: the test's step acts on the page directly, and the page's own result is
  // returned. A page the step leaves open counts as cancelled, so a dialog can never block the
  // test.
  int ShowPage(WizardPageModel& page) override {
    shown.push_back(page.Caption());
    if (play) play(page);
    return page.HasEnded() ? page.EndResult() : kAnswerCancel;
  }
  std::function<void(WizardPageModel&)> play;
  // Captions pile up over the whole test and are not cleared between dialogs, so the latest one is
  // read with back().
  std::vector<std::string> shown;
};

// The frame's three follow-up services are replaced by recorders that write to one shared list, so
// a test can check both which of them ran and in what order. The dialogs are not installed here,
// because the test also checks the commands before that.
class MoveTradesMenuTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    qmtest::DatabaseTest::SetUp();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    ASSERT_TRUE(qmtest::InsertAccount(2, "Second"));
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('AAA', 'AAA', 0)"));
    frame = std::make_unique<CMainFrame>(&settings);
    SetWizardPageHost(&host);
    dialogcommands::Services& services = dialogcommands::FrameServices();
    services.notifyAllPages = [this] { calls.push_back("notify"); };
    services.applyPendingCorporateActions = [this] { calls.push_back("apply pending"); };
    services.regroupIfDirty = [this] { calls.push_back("regroup"); };
    qmtest::Messages().Clear();
  }
  void TearDown() override {
    // The dialogs, the services, the page host and the hooks are global and outlive the test. They
    // are put back first, since the services capture this fixture and the host is one of its
    // members.
    movetradesmenu::RemoveMoveTradesDialogs();
    dialogcommands::ResetFrameServices();
    SetWizardPageHost(nullptr);
    SetRefreshHooks(nullptr, nullptr);
    frame.reset();
    HSession::Destroy();
    qmtest::Messages().Clear();
  }
  // Adds a trade in account 1 for AAA and returns its id as text, ready to be joined into SQL.
  // EXPECT is used because gtest's ASSERT macros need a function returning void.
  static std::string Trade(int id, int action) {
    EXPECT_TRUE(qmtest::Exec("insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, "
                             "trans_unitprice, trans_dttrade, trans_total, acct_id, sym_name, trans_dup) values (" +
                             std::to_string(id) + ", " + std::to_string(action) + ", " +
                             std::to_string(TransPosOfAction(action)) + ", 1, 100000000, 10000000, "
                             "'2010-01-05 10:00:00', 1000000000, 1, 'AAA', 0)"));
    return std::to_string(id);
  }

  AppSettings settings;
  std::unique_ptr<CMainFrame> frame;
  PlayingHost host;
  std::vector<std::string> calls;
};

TEST_F(MoveTradesMenuTest, TheCommandsRunTheirDialogsAndWhatFollowsThem) {
  using movetradesmenu::kCmdMoveToAccount;
  using movetradesmenu::kCmdRenameSymbol;
  using movetradesmenu::kCmdUndoOptionEvents;
  for (int id : {kCmdRenameSymbol, kCmdMoveToAccount, kCmdUndoOptionEvents})
    EXPECT_FALSE(frame->UpdateCommand(id).enabled) << id;
  movetradesmenu::InstallMoveTradesDialogs();
  for (int id : {kCmdRenameSymbol, kCmdMoveToAccount, kCmdUndoOptionEvents})
    EXPECT_TRUE(frame->UpdateCommand(id).enabled) << id;

  // A transfer with a refused trade stays open; closed with Cancel, the
  // frame still follows the move.
  const std::string free = Trade(101, TransActionBuy);
  const std::string manual = Trade(102, TransActionBuy);
  const std::string sale = Trade(103, TransActionSale);
  // The manual group ties buy 102 to sale 103. Buy 101 is ticked in just the same way but has no
  // group, and it is the only one that moves.
  ASSERT_TRUE(qmtest::Exec("insert into grp_table (grp_qty, grp_open_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, "
                           "trans_id_open, trans_id_close, grp_locked) values (100000000, 100000000, 0, 0, 0, " +
                           std::to_string(GroupTypeManual) + ", " + manual + ", " + sale + ", 0)"));
  host.play = [&](WizardPageModel& page) {
    // Casting to a reference throws if another page is shown, so a command wired to the wrong
    // dialog fails the test.
    auto& dialog = dynamic_cast<CTransferAcctDlg&>(page);
    // Position 1 in the list is the second account, id 2, as the final query confirms.
    dialog.OnToChange(1);
    dialog.OnFind();
    ASSERT_EQ(dialog.Rows().size(), 3u);
    dialog.SetTick(0, true);
    dialog.SetTick(1, true);
    // The answer is given in advance, because the question comes up inside OnUpdate, before it
    // returns.
    qmtest::Messages().Answer(platform::kIdYes);
    dialog.OnUpdate();
    // The refused trade keeps the dialog open after the update, so Cancel becomes its result even
    // though trade 101 has moved.
    EXPECT_FALSE(dialog.HasEnded());
    dialog.OnCancel();
  };
  ASSERT_TRUE(frame->RouteCommand(kCmdMoveToAccount));
  EXPECT_EQ(host.shown, std::vector<std::string>{CTransferAcctDlg::kCaption});
  // The order matters: the pages are told last, after the corporate actions and the regrouping
  // have changed the data they show.
  EXPECT_EQ(calls, (std::vector<std::string>{"apply pending", "regroup", "notify"}));
  // One line holds every trade with its account: "101 2,102 1,103 1".
  EXPECT_EQ(qmtest::ScalarOf("select group_concat(concat(trans_id, ' ', acct_id) order by trans_id) from trans_table"),
            free + " 2," + manual + " 1," + sale + " 1");

  // The rename dialog: nothing follows it.
  calls.clear();
  host.play = [](WizardPageModel& page) { dynamic_cast<CRenameSymbolDlg&>(page).OnClose(); };
  ASSERT_TRUE(frame->RouteCommand(kCmdRenameSymbol));
  EXPECT_TRUE(calls.empty());

  // The undo dialog with nothing to undo: OK, and every screen refreshed.
  host.play = [](WizardPageModel& page) { dynamic_cast<CUndoEventDlg&>(page).OnOK(); };
  ASSERT_TRUE(frame->RouteCommand(kCmdUndoOptionEvents));
  // The list was cleared before the rename, which added nothing, so this single entry comes from
  // the undo dialog alone: no corporate actions and no regrouping follow it.
  EXPECT_EQ(calls, std::vector<std::string>{"notify"});
  EXPECT_EQ(host.shown.back(), CUndoEventDlg::kCaption);
}

}  // namespace
