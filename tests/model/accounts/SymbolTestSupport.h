#pragma once
// Shared by the tests of the symbol store and the symbol cache.
#include "core/Enumerations.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpEventTable.h"
#include "tests/support/TestDatabase.h"

namespace symboltest {

// A fresh database with the enumerations registered, where neither the symbol
// cache nor the corporate-event table has been made yet; both are dropped
// again after the test.
class SymbolTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    qmtest::DatabaseTest::SetUp();
    HSymbolCache::Destroy();
    CorpEventTable::DestroyInstance();
  }
  void TearDown() override {
    HSymbolCache::Destroy();
    CorpEventTable::DestroyInstance();
  }
};

}  // namespace symboltest
