// Tools > "Sequence Errors Discovery" and "Long/Short Transaction
// Discovery": the items run their dialogs through the frame's dialog
// commands, every screen refreshed after OK only; and the long/short
// dialog's entry for the reconciliation's accounts.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <memory>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "model/transactions/BaselineModel.h"
#include "screens/EditDialogs.h"
#include "screens/accounts/HAccountSelection.h"
#include "screens/maintenance/CSequenceErrorDiscoveryDlg.h"
#include "screens/maintenance/CShortDiscoveryDlg.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/model/transactions/PositionRepairFixture.h"
#include "tests/support/TestEnvironment.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/DialogCommands.h"
#include "ui/shell/frame/DiscoveryMenu.h"

namespace {

using wizardtest::As;

// Runs the two Tools items against a real frame, with the frame's notify-all service replaced by a
// counter. Dialog pages are answered by steps scripted in each test, so no window needs a user.
class DiscoveryMenuTest : public qmtest::PositionRepairTest {
 protected:
  void SetUp() override {
    qmtest::PositionRepairTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // here before building on it.
    if (HasFatalFailure()) return;
    qmtest::Messages().Clear();
    frame = std::make_unique<CMainFrame>(&settings);
    // The reset must come before the counter is set, or it would wipe it.
    dialogcommands::ResetFrameServices();
    dialogcommands::FrameServices().notifyAllPages = [this] { ++refreshes; };
    discoverymenu::InstallDiscoveryDialogs();
  }
  // Undoes SetUp in reverse. The services go while the fixture still exists, since the counter
  // lambda captures this.
  void TearDown() override {
    discoverymenu::RemoveDiscoveryDialogs();
    dialogcommands::ResetFrameServices();
    frame.reset();
    qmtest::PositionRepairTest::TearDown();
  }
  // Matches on the command id kept in the action's data, not on its text; null when no item
  // carries the id.
  QAction* ToolsItem(int id) const {
    for (QMenu* menu : frame->Popups())
      if (menu->objectName() == "ToolsMenu")
        for (QAction* action : menu->actions())
          if (action->data().toInt() == id) return action;
    return nullptr;
  }

  AppSettings settings;
  std::unique_ptr<CMainFrame> frame;
  int refreshes = 0;
};

TEST_F(DiscoveryMenuTest, TheToolsItemsOpenTheDialogsAndRefreshTheScreensAfterOk) {
  Trade(6011, "T2", TransActionSale, "2010-03-01 10:00:00", 50);
  // Each Then queues one step, and pages take the steps in the order they are shown.
  wizardtest::ScopedPages pages;
  struct Item {
    int id;
    const char* text;
  };
  const Item items[] = {{discoverymenu::kCmdSequenceErrors, "Se&quence Errors Discovery"},
                        {discoverymenu::kCmdLongShortDiscovery, "&Long/Short Transaction Discovery"}};
  for (const Item& item : items) {
    QAction* action = ToolsItem(item.id);
    ASSERT_NE(action, nullptr) << item.id;
    EXPECT_EQ(action->text().toStdString(), item.text);
    EXPECT_TRUE(frame->UpdateCommand(item.id).enabled) << item.id;
  }

  // Closed without a change: no refresh.
  pages.pages.Then([](WizardPageModel& page) {
    As<CSequenceErrorDiscoveryDlg>(page).OnClose();
    return kAnswerCancel;
  });
  ToolsItem(discoverymenu::kCmdSequenceErrors)->trigger();
  // Can be checked straight after the trigger, as the dialog has run to its end inside it. The
  // step answered Cancel, so the count stays 0.
  EXPECT_EQ(refreshes, 0);

  // A rewrite, then Close: OK and every screen refreshed.
  pages.pages.Then([](WizardPageModel& page) {
    auto& dialog = As<CShortDiscoveryDlg>(page);
    dialog.OnFind();  // the account choice below, the warning answered OK
    EXPECT_EQ(dialog.Rows().size(), 1u);
    // The tick selects the row that OnUpdate rewrites, so it has to be set between the find and
    // the update.
    dialog.SetChecked(0, CShortDiscoveryDlg::kChangeColumn, true);
    dialog.OnUpdate();
    dialog.OnClose();
    return kAnswerOk;
  });
  // Queued second because OnFind opens this choice while the dialog's own step is still running.
  pages.pages.Then([](WizardPageModel& page) {
    auto& choice = As<HAccountSelection>(page);
    // Looks the account up by name, so the test does not depend on its place in the list.
    for (size_t i = 0; i < choice.Items().size(); ++i)
      if (choice.Items()[i] == "Tools") choice.Select(static_cast<int>(i));
    choice.OnContinue();
    return kAnswerOk;
  });
  ToolsItem(discoverymenu::kCmdLongShortDiscovery)->trigger();
  EXPECT_EQ(refreshes, 1);
  // Reads the row back from the database, so the rewrite must have been stored and not just shown
  // in the dialog.
  EXPECT_EQ(Stored(6011, "concat('', trans_action)"), "3");
  // No step left over proves that both the dialog and its account choice were opened.
  EXPECT_EQ(pages.pages.PendingSteps(), 0u);
}

TEST_F(DiscoveryMenuTest, TheLongShortEntrySearchesTheGivenAccountsAtOnce) {
  ASSERT_TRUE(static_cast<bool>(EditDialogs().longShortDiscovery));
  wizardtest::ScopedPages pages;  // nothing found: nothing shown
  // The account is passed in, so no choice page opens; an empty search ends with Cancel, the
  // answer that means nothing changed.
  EXPECT_EQ(EditDialogs().longShortDiscovery({"4"}), platform::kIdCancel);
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, CShortDiscoveryDlg::kNothingFound);
  EXPECT_TRUE(pages.pages.Captions().empty());

  // TearDown removes the dialogs once more, so removal has to tolerate being called twice.
  discoverymenu::RemoveDiscoveryDialogs();
  EXPECT_FALSE(static_cast<bool>(EditDialogs().longShortDiscovery));
  EXPECT_FALSE(dialogcommands::HasDialog(discoverymenu::kCmdSequenceErrors));
  EXPECT_FALSE(dialogcommands::HasDialog(discoverymenu::kCmdLongShortDiscovery));
}

}  // namespace
