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

  CorpActionEngine* m_engine = nullptr;
  HGroupManager* m_manager = nullptr;
};

}  // namespace corpeventtest
