// Edit > "Symbol(s) - Corporate Actions": its place after "Symbol(s) -
// Add/Modify", its enable rule, and the screens refreshed after the dialog
// only when it changed stored data ("Apply CA" counts).
#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QMenu>

#include <memory>
#include <string>
#include <vector>

#include "core/Enumerations.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "screens/ChangeNotification.h"
#include "screens/edit/CCorporateActionsDlg.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/CorporateActionsMenu.h"

namespace {

// Shows the dialog by pressing "Apply CA" once, then closing it.
class ApplyingHost : public WizardPageHost {
 public:
  int ShowPage(WizardPageModel& page) override {
    // Any other page passes through untouched and uncounted, so shown counts corporate-action
    // dialogs only.
    if (auto* dialog = dynamic_cast<CCorporateActionsDlg*>(&page)) {
      ++shown;
      // Applying comes before closing; with apply left false the dialog closes unchanged, which is
      // the no-refresh case.
      if (apply) dialog->OnApplyCA();
      dialog->OnClose();
    }
    return page.EndResult();
  }
  bool apply = false;
  int shown = 0;
};

class CorporateActionsMenuTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    qmtest::DatabaseTest::SetUp();
    // A fatal failure here ends SetUp and gtest skips the test body, but TearDown still runs, with
    // frame still null.
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    CorpEventTable::DestroyInstance();
    frame = std::make_unique<CMainFrame>(&settings);
    // Only the address is handed over, so TearDown unsets it before host is destroyed.
    SetWizardPageHost(&host);
  }
  void TearDown() override {
    SetWizardPageHost(nullptr);
    // The test's refresh hook holds a reference to a counter local to the test body, which is gone
    // by now.
    SetRefreshHooks(nullptr, nullptr);
    CorpActionEngine::DestroyInstance();
    CorpEventTable::DestroyInstance();
    HSymbolCache::Destroy();
    qmtest::Messages().Clear();
    frame.reset();
  }
  // Finds the menu by object name rather than its visible title; null if the frame has none.
  QMenu* EditMenu() const {
    for (QMenu* menu : frame->Popups())
      if (menu->objectName() == "EditMenu") return menu;
    return nullptr;
  }

  // Declared before frame, which gets its address: members are destroyed in reverse order, so the
  // settings outlive the frame.
  AppSettings settings;
  ApplyingHost host;
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(CorporateActionsMenuTest, TheItemFollowsTheSecurityDialogAndRefreshesOnlyAfterAChange) {
  QMenu* edit = EditMenu();
  ASSERT_NE(edit, nullptr);
  std::vector<std::string> texts;
  for (QAction* action : edit->actions()) texts.push_back(action->text().toStdString());
  const auto symbols = std::find(texts.begin(), texts.end(), "&Symbol(s) - Add/Modify");
  ASSERT_NE(symbols, texts.end());
  // Guards the dereference below in case the symbols item is the last one.
  ASSERT_NE(symbols + 1, texts.end());
  EXPECT_EQ(*(symbols + 1), "Symbol(s) - &Corporate Actions");
  // texts has one entry per action in the same order, so an offset of 3 in texts means the next
  // item is action 4.
  EXPECT_EQ(edit->actions()[static_cast<int>(symbols - texts.begin()) + 1]->data().toInt(), 32802);
  EXPECT_TRUE(frame->UpdateCommand(corpactionsmenu::kCmdCorporateActions).enabled);

  int refreshes = 0;
  SetRefreshHooks(nullptr, [&] { ++refreshes; });
  // Opened and closed: nothing changed, nothing refreshed.
  EXPECT_TRUE(frame->RouteCommand(corpactionsmenu::kCmdCorporateActions));
  EXPECT_EQ(host.shown, 1);
  EXPECT_EQ(refreshes, 0);
  // "Apply CA" ran the engine: the screens follow once it closed.
  CorpActionEngine::Create();
  host.apply = true;
  EXPECT_TRUE(frame->RouteCommand(corpactionsmenu::kCmdCorporateActions));
  EXPECT_EQ(host.shown, 2);
  // The count is cumulative: the first opening left it at 0, so this one refresh belongs to the
  // second.
  EXPECT_EQ(refreshes, 1);
  // Fatal on purpose, because back() on an empty list is undefined.
  ASSERT_FALSE(qmtest::Messages().Messages().empty());
  EXPECT_EQ(qmtest::Messages().Messages().back().text, "Corporate Action(s) applied successfully.");
}

}  // namespace
