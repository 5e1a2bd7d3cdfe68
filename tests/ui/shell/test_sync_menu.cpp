// The Sync menu of the main window: its items in order with their texts and
// shortcut, the enable rule of the sync and web-update commands, and the
// commands reaching the frame by id.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <memory>
#include <string>
#include <vector>

#include "import/prices/HWebRequestManager.h"
#include "model/accounts/HSession.h"
#include "platform/MessageBox.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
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

// Cancel on the data provider's notice asks the service for nothing, and the
// web updates of the menu then report nothing: no error follows the notice.
TEST_F(SyncMenuTest, CancelOnTheProvidersNoticeEndsAWebUpdateWithoutAnError) {
  ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('XYZ', 'XYZ', 0)"));
  HWebRequestManager::Instance()->SetPageOpener([](const std::string&) {
    ADD_FAILURE() << "the provider's page opened";
    return true;
  });
  for (int id : {syncmenu::kCmdRatesFromWeb, syncmenu::kCmdPricesFromWeb}) {
    SCOPED_TRACE(id);
    qmtest::Messages().Clear();
    qmtest::Messages().Answer(platform::kIdCancel);
    EXPECT_TRUE(frame->RouteCommand(id));
    std::vector<std::string> shown;
    for (const auto& message : qmtest::Messages().Messages()) shown.push_back(message.text);
    ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(shown);
    EXPECT_EQ(shown[0].rfind("QM uses Yahoo finance to obtain data.", 0), 0u) << shown[0];
    EXPECT_TRUE(HWebRequestManager::Instance()->IsIdle());
  }
  HWebRequestManager::DestroyInstance();
}

}  // namespace
