// The page framework: the registry of pages, the refresh protocol, the host's
// guard, the data-set messages and the hand-off of refreshes from workers.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "screens/ChangeNotification.h"
#include "screens/HPageData.h"
#include "screens/PageRegistry.h"
#include "screens/framework/HPage.h"
#include "screens/framework/HViewHost.h"
#include "screens/framework/UiThread.h"
#include "tests/support/FakeControls.h"
#include "tests/support/PostedUiCalls.h"
#include "tests/support/TestEnvironment.h"

namespace {

using qmtest::ScriptedPageHost;

// A page that counts its refreshes and can be made to throw.
class FakePage : public HPage {
 public:
  FakePage(int id, const std::string& name) : HPage(id, name) {}
  // Stores the host and only asks for a full refresh. A page that is not active yet therefore
  // attaches without refreshing, and its first activation does the work.
  void attach(IPageHost* host) override {
    m_host = host;
    requestRefreshAll();
  }
  // Keeps the id of the thread each run happened on, so a test can prove that work handed over by
  // a worker ran on the test's own thread.
  void refresh() override {
    BeginRefresh();
    ++refreshes;
    threads.push_back(std::this_thread::get_id());
    EndRefresh();
  }
  // Calls refresh() inside its own begin/end pair, so one full refresh raises both counters. A
  // test that wants plain refreshes alone has to look at refreshes and refreshAlls together.
  void refreshAll() override {
    BeginRefreshAll();
    ++refreshAlls;
    refresh();
    EndRefreshAll();
  }
  // Throws on PageMsgDelete to exercise the host's guard. A nonzero arg marks the operation before
  // the throw, which lets the error text name it; with 0 nothing is marked. Other codes return 0
  // and change nothing.
  int HandleMessage(int code, std::intptr_t arg) override {
    if (code == PageMsgDelete) {
      if (arg) SetOp(kOpDelete);
      throw std::runtime_error("failed");
    }
    return 0;
  }
  int refreshes = 0;
  int refreshAlls = 0;
  std::vector<std::thread::id> threads;
};

// Gives each test an empty message log and a poster that queues UI calls until RunQueue(), so a
// test decides when handed-over work runs.
class PageFramework : public ::testing::Test {
 protected:
  void SetUp() override {
    qmtest::Messages().Clear();
    m_uiCalls.Install();
  }
  // The poster and hooks are process-wide, so they are taken out here, and calls still pending are
  // run so that none reaches the next test. The test's local pages are already destroyed by then.
  void TearDown() override {
    SetUiThreadPoster(nullptr);
    SetRefreshHooks(nullptr, nullptr);
    RunPendingUiCalls();
  }
  // The shell's event loop: runs what was posted.
  int RunQueue() { return m_uiCalls.Run(); }
  qmtest::PostedUiCalls m_uiCalls;
};

TEST_F(PageFramework, HiddenPageRefreshesOnceOnActivationHoweverManyNotifications) {
  FakePage a(0, "Accounts Screen");
  FakePage b(1, "Transaction Screen");
  ScriptedPageHost hostA;
  hostA.SetPage(&a);
  a.attach(&hostA);
  for (int i = 0; i < 3; ++i) NotifyAllPages();
  // Neither page is active, so the request from attach and the three notifications merge into one
  // pending flag per page.
  EXPECT_EQ(a.refreshAlls + b.refreshAlls, 0);
  EXPECT_EQ(hostA.SendPageMessage(PageMsgActivatePage, 0), 0);
  EXPECT_EQ(a.refreshAlls, 1);
  EXPECT_EQ(a.refreshes, 1);
  EXPECT_FALSE(a.IsRefreshAllPending());
  EXPECT_FALSE(a.IsRefreshPending());
  // While active a notification runs at once; the hidden page only collects it.
  NotifyAllPages();
  EXPECT_EQ(a.refreshAlls, 2);
  EXPECT_EQ(b.refreshAlls, 0);
  EXPECT_TRUE(b.IsRefreshAllPending());
}

TEST_F(PageFramework, BothFlagsRunOnlyRefreshAllAndDeactivationKeepsThem) {
  FakePage page(0, "Accounts Screen");
  ScriptedPageHost host;
  host.SetPage(&page);
  page.requestRefresh();
  page.requestRefreshAll();
  host.SendPageMessage(PageMsgActivatePage, 0);
  host.SendPageMessage(PageMsgDeactivatePage, 0);
  EXPECT_EQ(page.refreshAlls, 1);
  // Activation finds both flags set and runs refreshAll alone. Running refresh as well would give
  // 2 here.
  EXPECT_EQ(page.refreshes, 1);  // inside refreshAll
  EXPECT_EQ(*page.GetCurrentOp(), "processDeactivatePage");

  // Sets just the plain refresh flag. It survives the deactivation below, and the next activation
  // runs refresh by itself: refreshAlls stays 1 while refreshes goes from 1 to 2.
  RequestRefreshOnAllPages();
  EXPECT_TRUE(page.IsRefreshPending());
  host.SendPageMessage(PageMsgDeactivatePage, 0);
  EXPECT_TRUE(page.IsRefreshPending());
  host.SendPageMessage(PageMsgActivatePage, 0);
  EXPECT_EQ(page.refreshAlls, 1);
  EXPECT_EQ(page.refreshes, 2);
  EXPECT_FALSE(page.IsRefreshPending());
}

TEST_F(PageFramework, ResetPageDataSendsFileLoadedToEveryPage) {
  FakePage a(0, "Accounts Screen");
  FakePage b(5, "Reports Screen");
  ScriptedPageHost hostA, hostB;
  hostA.SetPage(&a);
  hostB.SetPage(&b);
  a.attach(&hostA);
  b.attach(&hostB);
  hostA.SendPageMessage(PageMsgActivatePage, 0);
  // Already 1 here, because activation ran the full refresh requested by attach. The checks below
  // count from this value.
  const int before = a.refreshAlls;
  EXPECT_TRUE(ResetPageData("c7"));
  // The active page re-reads at once, the hidden one on activation; both
  // restored their selections.
  EXPECT_EQ(a.refreshAlls, before + 1);
  EXPECT_EQ(b.refreshAlls, 0);
  EXPECT_EQ(hostA.restores, 1);
  EXPECT_EQ(hostB.restores, 1);
  // A hidden page handles the message at once; only its re-read waits for activation.
  EXPECT_EQ(*b.GetCurrentOp(), "processFileLoaded");
  hostB.SendPageMessage(PageMsgActivatePage, 0);
  EXPECT_EQ(b.refreshAlls, 1);
}

TEST_F(PageFramework, TakenIdIsNotRegisteredAgain) {
  FakePage first(2, "Manual Lots Screen");
  {
    // Ends its life while the first page still holds id 2. Its destruction must leave that entry
    // alone, which the lookup after the block checks.
    FakePage second(2, "Another");
    EXPECT_TRUE(first.IsRegistered());
    EXPECT_FALSE(second.IsRegistered());
    EXPECT_EQ(FindPage(2), &first);
  }
  EXPECT_EQ(FindPage(2), &first);
  EXPECT_EQ(FindPage(3), nullptr);
}

TEST_F(PageFramework, ExchangePageDataNameKeepsTheEarlierName) {
  // A fresh data set with no name first.
  ResetPageData("");
  // The result tells whether a name is set after the call: an empty argument gives false while
  // there is none, then true once "c1" is stored, and it never overwrites "c1".
  EXPECT_FALSE(ExchangePageDataName(""));
  EXPECT_TRUE(ExchangePageDataName("c1"));
  EXPECT_TRUE(ExchangePageDataName(""));
  EXPECT_EQ(GetPageDataName(), "c1");
}

TEST_F(PageFramework, ThrowingOperationShowsThePageCodeAndOperationAndGivesMinusOne) {
  struct Case {
    std::intptr_t markOp;
    const char* expected;
  };
  for (const Case& c : {Case{1, "A very serious error occurred on Reports Screen, event 3, processDelete."},
                        Case{0, "A very serious error occurred on Reports Screen, event 3, processDelete."}}) {
    qmtest::Messages().Clear();
    FakePage page(5, "Reports Screen");
    ScriptedPageHost host;
    host.SetPage(&page);
    if (!c.markOp) {
      // Nothing marked yet: the operation is unknown.
      EXPECT_EQ(host.SendPageMessage(PageMsgDelete, 0), -1);
      ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
      EXPECT_EQ(qmtest::Messages().Messages()[0].text,
                "A very serious error occurred on Reports Screen, event 3, Unknown Function.");
      // The mask 0xF0 keeps the icon bits of the message box flags, so the button bits do not
      // affect the comparison.
      EXPECT_EQ(qmtest::Messages().Messages()[0].flags & 0xF0u, static_cast<unsigned>(platform::kMbIconWarning));
      continue;
    }
    EXPECT_EQ(host.SendPageMessage(PageMsgDelete, c.markOp), -1);
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
    EXPECT_EQ(qmtest::Messages().Messages()[0].text, c.expected);
    // The exception stops at the host, which returns -1, and the page keeps its place in the
    // registry.
    EXPECT_TRUE(page.IsRegistered());
  }
}

TEST_F(PageFramework, NotificationFromAWorkerRunsNothingThereAndRefreshesOnceFromTheQueue) {
  FakePage page(1, "Transaction Screen");
  ScriptedPageHost host;
  host.SetPage(&page);
  page.attach(&host);
  host.SendPageMessage(PageMsgActivatePage, 0);
  const int before = page.refreshAlls;
  std::thread worker([] {
    NotifyAllPages();
    RequestRefreshOnAllPages();
  });
  // Joining first means the counter is read after the worker has finished, so an unchanged value
  // shows that nothing ran over there.
  worker.join();
  EXPECT_EQ(page.refreshAlls, before);
  // One queued call for each of the worker's two requests. Only the notification adds to
  // refreshAlls, hence a single step up.
  EXPECT_EQ(RunQueue(), 2);
  EXPECT_EQ(page.refreshAlls, before + 1);
  for (std::thread::id id : page.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(PageFramework, ANewDataSetLoadedOnAWorkerReachesThePagesOnTheUiThreadOnce) {
  // A data set selected off this thread (a job's worker, the start's load
  // beside the window): the pages, which drive their screens' widgets, take
  // it on this thread, once, whether the handed-over call or the start's own
  // send comes first.
  for (const bool startSendsFirst : {false, true}) {
    FakePage a(0, "Accounts Screen");
    FakePage b(5, "Reports Screen");
    ScriptedPageHost hostA, hostB;
    hostA.SetPage(&a);
    hostB.SetPage(&b);
    a.attach(&hostA);
    b.attach(&hostB);
    hostA.SendPageMessage(PageMsgActivatePage, 0);
    const int before = a.refreshAlls;
    std::thread worker([] { ResetPageData("c9"); });
    worker.join();
    EXPECT_EQ(hostA.restores + hostB.restores, 0);
    EXPECT_EQ(a.refreshAlls, before);
    // No operation is marked yet, so the hidden page has not handled a message either.
    EXPECT_EQ(b.GetCurrentOp(), nullptr);
    // Sends the waiting messages ahead of the queue. The queued call then finds nothing left, so
    // each page still restores its selection once.
    if (startSendsFirst) EXPECT_EQ(SendHandedOverPageMessages(), 2);
    RunQueue();
    EXPECT_EQ(SendHandedOverPageMessages(), 0);
    EXPECT_EQ(hostA.restores, 1);
    EXPECT_EQ(hostB.restores, 1);
    EXPECT_EQ(a.refreshAlls, before + 1);
    EXPECT_EQ(*b.GetCurrentOp(), "processFileLoaded");
    EXPECT_TRUE(b.IsRefreshAllPending());
    for (std::thread::id id : a.threads) EXPECT_EQ(id, std::this_thread::get_id());
  }
}

TEST_F(PageFramework, WithoutAPosterWorkerCallsWaitForTheNextPageMessage) {
  // Takes out the poster that SetUp installed, so the worker's call has no queue to go to and
  // stays pending.
  SetUiThreadPoster(nullptr);
  FakePage page(1, "Transaction Screen");
  ScriptedPageHost host;
  host.SetPage(&page);
  host.SendPageMessage(PageMsgActivatePage, 0);
  const int before = page.refreshAlls;
  std::thread worker([] { NotifyAllPages(); });
  worker.join();
  EXPECT_EQ(page.refreshAlls, before);
  // The fake page does nothing for this code itself. The extra full refresh comes from the pending
  // call, which runs when a page message arrives.
  host.SendPageMessage(PageMsgSelChange, 0);
  EXPECT_EQ(page.refreshAlls, before + 1);
}

TEST_F(PageFramework, LongWorkBuildsOnAWorkerBehindTheProgressWindow) {
  class JobPage : public FakePage {
   public:
    JobPage() : FakePage(4, "Performance Screen") {}
    // Hands the job's own result back through RunJob, so both outcomes can be checked. The lambda
    // captures by reference and writes jobThread, which is read only after RunJob has returned.
    bool Build(bool result) {
      return RunJob("Filling", [&] {
        jobThread = std::this_thread::get_id();
        return result;
      });
    }
    std::thread::id jobThread;
  } page;
  EXPECT_TRUE(page.Build(true));
  EXPECT_NE(page.jobThread, std::this_thread::get_id());
  EXPECT_FALSE(page.Build(false));
}

}  // namespace
