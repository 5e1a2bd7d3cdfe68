/*
 * Checks how NotifyRecordChanged passes a changed symbol on to two process-wide objects, the
 * corporate action engine and the group manager, when neither, one or both exist. A logging engine
 * takes the real one's place and keeps what it is told to queue, while the group manager is a real
 * one read through its dirty set. The tests install and create both themselves, and the fixture
 * removes them again.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/events/CorpActionEngine.h"
#include "model/tax/HGroupManager.h"
#include "screens/ChangeNotification.h"

namespace {

class QueueLog : public CorpActionEngine {
 public:
  void QueueSymbol(const std::string& symbol, const std::string& fromDate) override {
    m_queued.emplace_back(symbol, fromDate);
  }
  std::vector<std::pair<std::string, std::string>> m_queued;
};

class ChangeNotification : public ::testing::Test {
 protected:
  void TearDown() override {
    // Both outlive a test unless removed here, and the first test begins by asserting that neither
    // exists.
    CorpActionEngine::Install(nullptr);
    DestroyGroupManager();
  }
};

TEST_F(ChangeNotification, SkipsWhatDoesNotExist) {
  ASSERT_EQ(CorpActionEngine::Instance(), nullptr);
  ASSERT_EQ(GetGroupManager(), nullptr);
  NotifyRecordChanged("ACME");  // nothing to tell

  QueueLog engine;
  EXPECT_EQ(CorpActionEngine::Install(&engine), nullptr);
  NotifyRecordChanged("ACME");
  // Its pending actions only: the stores queue changed trades from their dates.
  EXPECT_EQ(engine.m_queued, (std::vector<std::pair<std::string, std::string>>{{"ACME", ""}}));
  // Install returns the engine it replaces. With it gone, the next call can reach the group
  // manager alone, and the log must stay at one entry.
  EXPECT_EQ(CorpActionEngine::Install(nullptr), &engine);

  HGroupManager* groups = CreateGroupManager();
  NotifyRecordChanged("ACME");
  EXPECT_EQ(groups->GetDirtySymbols(), std::set<std::string>{"ACME"});
  EXPECT_EQ(engine.m_queued.size(), 1u);
}

TEST_F(ChangeNotification, QueuesThePendingActionsAndMarksDirty) {
  QueueLog engine;
  CorpActionEngine::Install(&engine);
  HGroupManager* groups = CreateGroupManager();
  // ZED is sent twice: the engine is told four times, while the dirty set folds the repeat into
  // one entry.
  for (const char* symbol : {"ZED", "O'NEIL", "ACME", "ZED"}) NotifyRecordChanged(symbol);
  EXPECT_EQ(engine.m_queued.size(), 4u);
  EXPECT_EQ(engine.m_queued[1], std::make_pair(std::string("O'NEIL"), std::string("")));
  // One entry per symbol, in ascending text order.
  EXPECT_EQ(std::vector<std::string>(groups->GetDirtySymbols().begin(), groups->GetDirtySymbols().end()),
            (std::vector<std::string>{"ACME", "O'NEIL", "ZED"}));
}

}  // namespace
