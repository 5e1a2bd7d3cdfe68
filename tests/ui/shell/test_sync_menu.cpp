// The Sync menu of the main window: its items in order with their texts and
// shortcut, the enable rule of the sync and web-update commands, and the
// commands reaching the frame by id.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <memory>
#include <string>
#include <vector>

#include "model/accounts/HSession.h"
#include "tests/support/TestDatabase.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/SyncMenu.h"

namespace {

class SyncMenuTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    frame = std::make_unique<CMainFrame>(&settings);
  }
  void TearDown() override { frame.reset(); }
  QMenu* SyncMenu() const {
    for (QMenu* menu : frame->Popups())
      if (menu->objectName() == "SyncMenu") return menu;
    return nullptr;
  }

  AppSettings settings;
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(SyncMenuTest, TheItemsFollowSyncDownloadInOrder) {
  QMenu* sync = SyncMenu();
  ASSERT_NE(sync, nullptr);
  std::vector<std::pair<int, std::string>> items;
  for (QAction* action : sync->actions())
    items.emplace_back(action->isSeparator() ? 0 : action->data().toInt(), action->text().toStdString());
  const std::vector<std::pair<int, std::string>> expected = {
      {syncmenu::kCmdSyncDownload, "Sync &Download"},
      {syncmenu::kCmdSyncDateRange, "Change Sync Date &Range"},
      {0, ""},
      {syncmenu::kCmdUpdatePrices, "Update &Market Prices"},
      {syncmenu::kCmdUpdateRates, "Update &Currency Conversion Rates"},
  };
  EXPECT_EQ(items, expected);
  EXPECT_EQ(frame->Action(CMainFrame::kCmdSyncDownload)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
}

TEST_F(SyncMenuTest, EveryCommandIsEnabledWithAClientAndRunsFromTheFrame) {
  for (int id : {syncmenu::kCmdSyncDownload, syncmenu::kCmdSyncDateRange, syncmenu::kCmdUpdatePrices,
                 syncmenu::kCmdUpdateRates, syncmenu::kCmdSyncLoggingDialog, syncmenu::kCmdPricesFromWeb,
                 syncmenu::kCmdRatesFromWeb, syncmenu::kCmdProfileManager}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(frame->UpdateCommand(id).enabled);
  }
  // Without a page host the date range dialog answers Cancel unshown; the
  // command is still the frame's.
  EXPECT_TRUE(frame->RouteCommand(syncmenu::kCmdSyncDateRange));
  EXPECT_EQ(frame->GetCurrentViewId(), 0);
}

}  // namespace
