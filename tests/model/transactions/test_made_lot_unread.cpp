// The check whether a corporate action made a trade, when its read of the
// actions' links fails: the change or deletion is refused with a message
// that says the data could not be read (the corporate-action dialog could
// not help), and the same check without the failure lets an ordinary trade
// through.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>

#include "ledgerbase/DBQuery.h"
#include "model/transactions/TransEditRestriction.h"
#include "model/transactions/TransRecord.h"
#include "platform/StringTable.h"
#include "tests/model/events/EventStoreFixture.h"

namespace {

std::atomic<bool> g_failLinks{false};

void FailLinkReads(const std::string& sql) {
  if (g_failLinks && sql.find("from ca_trans_table") != std::string::npos) throw std::bad_alloc();
}

class MadeLotUnreadTest : public eventtest::EventStoreTest {
 protected:
  void SetUp() override {
    EventStoreTest::SetUp();
    if (HasFatalFailure()) return;
    Add({.id = 7101, .when = "2010-01-04 10:00:00", .qty = 10, .price = 10, .total = 100});
    DBQuery::SetStatementHook(&FailLinkReads);
  }
  void TearDown() override {
    DBQuery::SetStatementHook(nullptr);
    g_failLinks = false;
    EventStoreTest::TearDown();
  }
};

TEST_F(MadeLotUnreadTest, AFailedReadSaysTheDataCouldNotBeRead) {
  TransRecord changed;
  changed.Set(TransColumnId, "7101");
  changed.Set(TransColumnSymName, "XYZ");
  changed.Set(TransColumnQty, "20");
  const struct {
    const char* name;
    unsigned (*check)(const TransRecord&);
  } cases[] = {
      {"deletion", [](const TransRecord& r) { return MadeLotMessage(r.Get(TransColumnId)); }},
      {"change", [](const TransRecord& r) { return MadeLotChangeMessage(r); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_failLinks = true;
    const unsigned refused = c.check(changed);
    g_failLinks = false;
    EXPECT_NE(refused, 0u);
    EXPECT_NE(refused, 61233u);
    EXPECT_EQ(platform::LoadStringById(refused),
              "The corporate actions could not be read from the database, so it cannot be told whether one of them "
              "made this transaction.\nThe transaction was not changed or deleted. Please try again later.");
    // Read, the trade is no action's lot.
    EXPECT_EQ(c.check(changed), 0u);
  }
}

}  // namespace
