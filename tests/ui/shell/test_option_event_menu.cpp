// Tools > "Options - Manual Exercise/Assign Dialog": the item in the Tools
// menu with its enable rule, the command opening the dialog, and the
// Performance screen's seam opening it with an exercised action preset.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <memory>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "model/accounts/HSession.h"
#include "performance/PerfEditDialogs.h"
#include "platform/WizardPage.h"
#include "screens/ChangeNotification.h"
#include "screens/edit/CExerciseAssignExpireDlg.h"
#include "tests/support/TestDatabase.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/OptionEventMenu.h"

namespace {

// Records the option event dialogs shown: their caption and chosen action.
class RecordingHost : public WizardPageHost {
 public:
  // Caption and action are read as the dialog is handed over, and nothing here initialises it, so
  // they show what the opener set. The same Cancel goes back for every page, so no event is
  // entered and the caller carries on at once.
  int ShowPage(WizardPageModel& page) override {
    if (auto* dialog = dynamic_cast<CExerciseAssignExpireDlg*>(&page)) {
      captions.push_back(dialog->Caption());
      actions.push_back(dialog->SelectedEventType());
    }
    return kAnswerCancel;
  }
  std::vector<std::string> captions;
  std::vector<int> actions;
};

// The frame keeps a pointer to the settings, so they are declared first and outlive it.
class OptionEventMenuTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    frame = std::make_unique<CMainFrame>(&settings);
    SetWizardPageHost(&host);
  }
  // The page host and the installed dialog are taken out while the frame still exists. The refresh
  // hooks are cleared before the frame is destroyed, so nothing global is left for the next test
  // to call.
  void TearDown() override {
    SetWizardPageHost(nullptr);
    optioneventmenu::RemoveOptionEventDialog();
    SetRefreshHooks(nullptr, nullptr);
    frame.reset();
  }
  QMenu* ToolsMenu() const {
    for (QMenu* menu : frame->Popups())
      if (menu->objectName() == "ToolsMenu") return menu;
    return nullptr;
  }

  AppSettings settings;
  std::unique_ptr<CMainFrame> frame;
  RecordingHost host;
};

TEST_F(OptionEventMenuTest, TheToolsItemOpensTheDialogAndThePerformanceSeamPresetsTheAction) {
  QMenu* tools = ToolsMenu();
  ASSERT_NE(tools, nullptr);
  QAction* item = nullptr;
  // The item is found by the command number in its data, so the text check further down is a check
  // of its own.
  for (QAction* action : tools->actions())
    if (action->data().toInt() == optioneventmenu::kCmdOptionsManualEvents) item = action;
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text().toStdString(), "&Options - Manual Exercise/Assign Dialog");
  EXPECT_TRUE(frame->UpdateCommand(optioneventmenu::kCmdOptionsManualEvents).enabled);
  item->trigger();
  ASSERT_EQ(host.captions.size(), 1u);
  EXPECT_EQ(host.captions[0], "Exercise/Assign/Expire Options - Part 1");
  EXPECT_EQ(host.actions[0], EventTypeExercise);

  optioneventmenu::InstallOptionEventDialog();
  ASSERT_TRUE(static_cast<bool>(PerformanceEditDialogs().optionEvent));
  // The menu's opening is entry 0 of the record, and these two calls add entries 1 and 2. Neither
  // expected type is the Exercise that the menu produced, so a seam that ignored its argument
  // would fail.
  PerformanceEditDialogs().optionEvent(TransActionExpireSaleCallOpen);
  PerformanceEditDialogs().optionEvent(TransActionAssignPut);
  ASSERT_EQ(host.actions.size(), 3u);
  EXPECT_EQ(host.actions[1], EventTypeExpire);
  EXPECT_EQ(host.actions[2], EventTypeAssign);
}

}  // namespace
