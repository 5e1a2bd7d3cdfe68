// Edit > "Transaction(s) - Journal Out" and Edit > "Mark to Market": their
// place after "Transaction(s) - Add/Modify", their enable rule (a client is
// open) and their routing; the Performance screen's Journal Out entry.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "model/accounts/HSession.h"
#include "performance/PerfEditDialogs.h"
#include "platform/MessageBox.h"
#include "tests/support/TestDatabase.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/EventMenu.h"

namespace {

// Builds a real main frame over a test database with the "default" client selected, then checks
// the Edit menu through it. The test reads the menu's texts in order, then asks the frame for each
// command's state and routes it. Session and dialog hooks are shared by the whole process, so
// TearDown undoes both for the next test.
class EventMenuTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    frame = std::make_unique<CMainFrame>(&settings);
  }
  void TearDown() override {
    // Clears the installed hooks, since the test expects journalOut to be empty before it installs
    // them.
    eventmenu::RemoveEventDialogs();
    frame.reset();
    HSession::Destroy();
  }
  QMenu* EditMenu() const {
    for (QMenu* menu : frame->Popups())
      if (menu->objectName() == "EditMenu") return menu;
    return nullptr;
  }

  AppSettings settings;
  // Declared after settings, whose address it is given, so it is destroyed first.
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(EventMenuTest, TheItemsFollowTheTransactionSheetAndNeedAClient) {
  QMenu* edit = EditMenu();
  ASSERT_NE(edit, nullptr);
  std::vector<std::string> texts;
  for (QAction* action : edit->actions()) texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
  const auto sheet = std::find(texts.begin(), texts.end(), "&Transaction(s) - Add/Modify");
  ASSERT_NE(sheet, texts.end()) << testing::PrintToString(texts);
  // The checks reach sheet + 4, so five entries must remain: with the sheet at index 3, the menu
  // needs at least 8.
  ASSERT_GE(texts.end() - sheet, 5);
  EXPECT_EQ(*(sheet + 1), "Transaction(s) - &Journal Out");
  EXPECT_EQ(*(sheet + 3), "-");
  EXPECT_EQ(*(sheet + 4), "Mar&k to Market");

  for (int id : {eventmenu::kCmdJournalOut, eventmenu::kCmdMarkToMarket}) {
    EXPECT_TRUE(frame->UpdateCommand(id).enabled) << id;
    // Without a page host each dialog answers Cancel unshown.
    EXPECT_TRUE(frame->RouteCommand(id)) << id;
  }
  // Ends the session under a living frame, so the same two commands must now report disabled.
  HSession::Destroy();
  for (int id : {eventmenu::kCmdJournalOut, eventmenu::kCmdMarkToMarket})
    EXPECT_FALSE(frame->UpdateCommand(id).enabled) << id;

  EXPECT_FALSE(PerformanceEditDialogs().journalOut);
  eventmenu::InstallEventDialogs();
  ASSERT_TRUE(PerformanceEditDialogs().journalOut);
  EXPECT_EQ(PerformanceEditDialogs().journalOut(), platform::kIdCancel);
}

}  // namespace
