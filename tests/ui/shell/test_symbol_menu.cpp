// Edit > "Symbol(s) - Add/Modify": its place after "Account(s) - Add", its
// enable rule, and every screen told to refresh after the dialog, whatever
// its outcome.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QMenu>

#include <memory>
#include <string>
#include <vector>

#include "model/accounts/HSession.h"
#include "screens/ChangeNotification.h"
#include "tests/support/TestDatabase.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/SymbolMenu.h"

namespace {

class SymbolMenuTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    frame = std::make_unique<CMainFrame>(&settings);
  }
  void TearDown() override {
    SetRefreshHooks(nullptr, nullptr);
    frame.reset();
  }
  QMenu* EditMenu() const {
    for (QMenu* menu : frame->Popups())
      if (menu->objectName() == "EditMenu") return menu;
    return nullptr;
  }

  AppSettings settings;
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(SymbolMenuTest, TheItemFollowsAccountsAddAndRefreshesEveryScreenAfterTheDialog) {
  QMenu* edit = EditMenu();
  ASSERT_NE(edit, nullptr);
  std::vector<std::string> texts;
  for (QAction* action : edit->actions()) texts.push_back(action->text().toStdString());
  // After a rule below "Account(s) - Add".
  auto account = std::find(texts.begin(), texts.end(), "&Account(s) - Add");
  ASSERT_LT(account + 2, texts.end());
  EXPECT_EQ(account[1], "");
  EXPECT_EQ(account[2], "&Symbol(s) - Add/Modify");
  EXPECT_TRUE(frame->UpdateCommand(symbolmenu::kCmdSymbolAddModify).enabled);

  // Without a page host the dialog answers Cancel unshown: the screens are
  // told all the same.
  int refreshes = 0;
  SetRefreshHooks(nullptr, [&] { ++refreshes; });
  EXPECT_TRUE(frame->RouteCommand(symbolmenu::kCmdSymbolAddModify));
  EXPECT_EQ(refreshes, 1);
}

}  // namespace
