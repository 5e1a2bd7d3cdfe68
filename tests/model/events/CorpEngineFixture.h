// A fresh database with the corporate-action engine and the group manager
// made on it, the groups loaded: the set-up of the tests that store trades
// and actions and then follow the change as the program does.
#pragma once

#include <gtest/gtest.h>

#include "model/accounts/HSession.h"
#include "model/events/CorpActionEngine.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HGroupManager.h"
#include "tests/model/events/CorpEventFixture.h"

namespace corpeventtest {

class CorpEngineTest : public CorpEventTest {
 protected:
  void SetUp() override {
    CorpEventTest::SetUp();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    HGroupLocker::DestroyInstance();
    m_engine = CorpActionEngine::Create();
    m_manager = CreateGroupManager();
    m_manager->LoadGroups();
  }

  void TearDown() override {
    CorpActionEngine::DestroyInstance();
    CorpEventTest::TearDown();
    HGroupLocker::DestroyInstance();
  }

  // What the change follow-up does after a store.
  bool FollowUp() {
    const bool applied = m_engine->ApplyPending();
    m_manager->RegroupIfDirty();
    return applied;
  }

  // A start of the program: a new engine, the groups loaded again (which
  // applies every action and mends what a start finds).
  void Start() {
    CorpActionEngine::DestroyInstance();
    m_engine = CorpActionEngine::Create();
    m_manager->LoadGroups();
    m_manager->RegroupIfDirty();
  }

  // IBM bought 100 @ 40, split 2 for 1 on 06/01/2012, and a later sale
  // matched by hand to the lot the split made: a sale of IBM before the
  // split would shrink that lot, so its re-apply is refused.
  void SplitLotMatchedByHand() {
    const std::string origin = Trade("IBM", TransActionBuy, "01/10/2012", 100, 40);
    ASSERT_GT(Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2012", 1, "2", "1")), 0);
    ASSERT_TRUE(m_engine->ApplyAll());
    m_engine->TakeNotices();
    const std::string made = Scalar("select open_trans_id from ca_trans_table where orig_trans_id = " + origin);
    const std::string late = Trade("IBM", TransActionSale, "10/15/2012", 150, 30);
    ASSERT_TRUE(qmtest::Exec("insert into grp_table (grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_qty, grp_open_qty, "
                             "trans_id_close, trans_id_open, grp_type, grp_locked) values (0, 0, 0, 150000000, "
                             "150000000, " + late + ", " + made + ", 0, 0)"));
    m_manager->LoadGroups();
  }

  CorpActionEngine* m_engine = nullptr;
  HGroupManager* m_manager = nullptr;
};

}  // namespace corpeventtest
