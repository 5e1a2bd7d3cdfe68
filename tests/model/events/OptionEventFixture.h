#pragma once
// The option-event tests' database: the event-store data plus a stock QQ with
// a call and a put on it expiring 01/17/2004, and an index call, all with a
// contract size of 100; a group manager loaded once the trades are written.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "tests/model/events/EventStoreFixture.h"

namespace eventtest {

class OptionEventFixture : public EventStoreTest {
 protected:
  static constexpr const char* kExpiry = "2004-01-17 16:00:00";
  static constexpr const char* kOpened = "2003-12-01 10:00:00";

  void SetUp() override {
    EventStoreTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Exec(
        std::string("insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_exp_date, "
                    "sym_cont_size) values ('QQ', 'QQ', 0, NULL, NULL, NULL), "
                    "('QQC', 'QQC', 1, 'QQ', '") +
        kExpiry + "', 100000000), ('QQP', 'QQP', 2, 'QQ', '" + kExpiry +
        "', 100000000), ('QIX', 'QIX', 3, '!INDEX!', '" + kExpiry + "', 100000000)"));
    HSymbolCache::Destroy();
    HSymbolCache::Instance(false)->LoadAll();
  }

  static HDateTime ExpiryDate() { return HDateTime(2004, 1, 17, 16, 0, 0); }

  // The closing trade of the option's option group, or 0.
  static int ClosingOf(int option) {
    const std::string id = ScalarOf("select max(trans_id_close) from grp_table where grp_type = 3 and trans_id_open = " +
                                    std::to_string(option));
    return id == "<none>" || id == "NULL" || id.empty() ? 0 : std::stoi(id);
  }

  static std::string StoredDate(int id) {
    return ScalarOf("select cast(trans_dttrade as char) from trans_table where trans_id = " + std::to_string(id));
  }

  // The realised gain of the stored group that pairs the two trades.
  static double GroupGain(int open, int close) {
    return Amount("select (grp_st_gl + grp_lt_gl + grp_vlt_gl) / 1000000 from grp_table where trans_id_open = " +
                  std::to_string(open) + " and trans_id_close = " + std::to_string(close));
  }

  static HTaxGroupPair* FixedPairOf(const std::string& transId) {
    HGroupManager* manager = GetGroupManager();
    HTaxGroup* fixed = manager ? manager->GetFixedGroups() : nullptr;
    return fixed ? fixed->FindByTransaction(transId) : nullptr;
  }
};

}  // namespace eventtest
