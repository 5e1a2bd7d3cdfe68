#pragma once
// The maintenance dialogs' models over the real store: the tools account
// (4 "Tools") with trades written by the test, the program-wide group
// manager loaded from the store, the clock pinned to 15 January 2010 and a
// scripted page host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/tax/HGroupLocker.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/model/transactions/MaintenanceFixture.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestEnvironment.h"

namespace qmtest {

class MaintenanceDialogTest : public MaintenanceTest {
 protected:
  void SetUp() override {
    MaintenanceTest::SetUp();
    if (HasFatalFailure()) return;
    HGroupLocker::DestroyInstance();
    m_clock = std::make_unique<PinnedClock>(2010, 1, 15, 12, 0, 0);
    Messages().Clear();
  }
  void TearDown() override {
    m_clock.reset();
    HGroupLocker::DestroyInstance();
    MaintenanceTest::TearDown();
  }

  // The client made current and its stored groups loaded by a new manager.
  void LoadGroups() {
    UseClient();
    CreateGroupManager()->LoadGroups();
  }

  // The pairs of the current grouping of the symbol as "open-close" with
  // " locked" for a locked pair, in the grouping's order.
  static std::vector<std::string> Pairs(const std::string& symbol) {
    std::vector<std::string> out;
    HGroupManager* manager = GetGroupManager();
    HTaxGroup* groups = manager ? manager->GetGroups() : nullptr;
    if (!groups) return out;
    auto range = groups->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it) {
      const HTaxGroupPair* p = it->second;
      std::string text = (p->m_Open ? p->m_Open->m_Id : std::string("?")) + "-" +
                         (p->m_Close ? p->m_Close->m_Id : std::string());
      if (p->m_Locked == GroupLockStatusLocked) text += " locked";
      out.push_back(text);
    }
    return out;
  }

  static std::vector<std::string> Shown() {
    std::vector<std::string> texts;
    for (const auto& m : Messages().Messages()) texts.push_back(m.text);
    return texts;
  }

  wizardtest::ScopedPages m_pages;
  std::unique_ptr<PinnedClock> m_clock;
};

}  // namespace qmtest
