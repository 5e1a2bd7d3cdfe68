// The screens' refresh after stored changes, with the engine running: a bulk
// change made by a job on a worker thread (as an import ends: ReloadManagers,
// then NotifyAllPages) reaches the pages on the user-interface thread, and
// they read the new grouping.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/TextConv.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "platform/ProgressJob.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "screens/HPageData.h"
#include "screens/framework/HPage.h"
#include "screens/framework/UiThread.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/FakeControls.h"
#include "tests/support/PostedUiCalls.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

using qmtest::Exec;

// A page that counts the pairs of AAA it finds in the grouping on each refresh.
class PairsPage : public HPage {
 public:
  PairsPage() : HPage(PageIdReports, "Reports Screen") {}
  void attach(IPageHost* host) override {
    m_host = host;
    requestRefreshAll();
  }
  void refresh() override {
    BeginRefresh();
    threads.push_back(std::this_thread::get_id());
    int pairs = 0;
    if (HGroupManager* manager = GetGroupManager())
      if (HTaxGroup* groups = manager->GetGroups()) {
        auto range = groups->SymbolRange("AAA");
        for (auto it = range.first; it != range.second; ++it) ++pairs;
      }
    seen.push_back(pairs);
    EndRefresh();
  }
  void refreshAll() override {
    BeginRefreshAll();
    refresh();
    EndRefreshAll();
  }
  std::vector<int> seen;
  std::vector<std::thread::id> threads;
};

class PageRefreshEngine : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('AAA', 'AAA', 0)"));
    m_uiCalls.Install();
  }
  void TearDown() override {
    SetUiThreadPoster(nullptr);
    qmtest::ScreenEngineTest::TearDown();
  }
  // A trade of AAA in account 1 stored on the day at noon.
  static void Trade(int action, double quantity, double price, const std::string& day) {
    TransRecord rec = qmtest::TradeRecord("AAA", action, quantity, price, day + " 12:00:00");
    qmtest::StoreTrade(rec);
  }
  int RunQueue() { return m_uiCalls.Run(); }
  qmtest::PostedUiCalls m_uiCalls;
};

TEST_F(PageRefreshEngine, BulkChangeOnAWorkerReachesTheActivePageOnTheUiThread) {
  ASSERT_TRUE(StartEngine("default"));
  PairsPage page;
  qmtest::ScriptedPageHost host;
  host.SetPage(&page);
  page.attach(&host);
  host.SendPageMessage(PageMsgActivatePage, 0);
  ASSERT_EQ(page.seen, (std::vector<int>{0}));

  // The trades an import stores; the page, active, follows each on this thread.
  Trade(TransActionBuy, 10, 5, "2024-01-02");
  Trade(TransActionSale, 10, 6, "2024-02-02");
  const size_t before = page.seen.size();
  // The import's end, on its job's worker thread.
  ASSERT_TRUE(platform::RunWithProgress("Import", [](const platform::ProgressReport&) {
    ReloadManagers();
    NotifyAllPages();
    return true;
  }));
  EXPECT_EQ(page.seen.size(), before);
  EXPECT_EQ(RunQueue(), 1);
  ASSERT_EQ(page.seen.size(), before + 1);
  EXPECT_EQ(page.seen.back(), 1);
  for (std::thread::id id : page.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(PageRefreshEngine, AFirstPageReadsThePrecisionsWhileTheScreensOneIsUnset) {
  ASSERT_TRUE(StartEngine("default"));
  CClientPreferences* prefs = HSession::Instance()->GetPreferences();
  prefs->SetInt(ClientPrefScreensPrecision, 3);
  prefs->SetInt(ClientPrefExportsPrecision, 4);
  prefs->SetInt(ClientPrefDefaultPrecision, 5);
  const int saved[3] = {g_nScreensPrecision, g_nExportsPrecision, g_nDefaultPrecision};
  {
    PairsPage page;
    // Set: nothing is read.
    EXPECT_EQ(g_nScreensPrecision, saved[0]);
  }
  g_nScreensPrecision = -1;
  {
    PairsPage page;
    EXPECT_EQ(g_nScreensPrecision, 3);
    EXPECT_EQ(g_nExportsPrecision, 4);
    EXPECT_EQ(g_nDefaultPrecision, 5);
  }
  g_nScreensPrecision = saved[0];
  g_nExportsPrecision = saved[1];
  g_nDefaultPrecision = saved[2];
}

TEST_F(PageRefreshEngine, DestroyPageManagersEndsThePageDataTheEngineAndTheSelectionState) {
  ASSERT_TRUE(StartEngine("default"));
  ASSERT_NE(HSelectionManager::Instance(), nullptr);
  GetPageData()->SetObject(PageIdManualLots, new HPageData());
  DestroyPageManagers();
  EXPECT_FALSE(IsEngineStarted());
  EXPECT_EQ(GetGroupManager(), nullptr);
  EXPECT_EQ(HSelectionManager::Get(), nullptr);
  EXPECT_TRUE(GetPageData()->GetObjects().empty());
}

}  // namespace
