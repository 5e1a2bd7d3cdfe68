// A lot a standing corporate action made (a link of ca_trans_table names it
// as the lot it opened) has a restriction code of its own in the stored data
// the tools ask, whatever automatic pair a sale matched it in; a lock or a
// manual pair still comes first. Removing canceled trades leaves such a lot
// and its cancel, and says how many and why, even when nothing else goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/ProgramGlobals.h"
#include "model/accounts/HDataManager.h"
#include "model/transactions/HTradeCancelProcessor.h"
#include "model/transactions/TransEditGuard.h"
#include "model/transactions/TransEditRestriction.h"
#include "platform/SettingsStore.h"
#include "tests/model/transactions/MaintenanceFixture.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestEnvironment.h"

namespace {

class MadeLotRestrictionTest : public qmtest::MaintenanceTest {
 protected:
  // Origin 4001 (100 @ 40) closed by 4002 on 03/01/2010, and the lot the
  // split made, 4003 (200 @ 20), in account `account`.
  static void SplitLinks(int account = 4) {
    Add({.id = 4001, .when = "2010-01-05 10:00:00", .qty = 100, .price = 40, .total = 4000, .account = account});
    Add({.id = 4002, .action = TransActionSale, .when = "2010-03-01 00:00:00", .qty = 100, .price = 40,
         .total = 4000, .account = account});
    Add({.id = 4003, .when = "2010-03-01 00:00:00", .qty = 200, .price = 20, .total = 4000, .account = account});
    ASSERT_TRUE(qmtest::Exec("insert into corp_event_table (event_id, event_type, event_multiple, event_divisor, "
                             "event_date, sym_name, sym_name_to, ca_record_date, ca_seq_num, ca_applied) values "
                             "(71, 0, 2000000, 1000000, '2010-03-01 00:00:00', 'T1', 'T1', '2010-03-01 00:00:00', "
                             "1, 1)"));
    ASSERT_TRUE(qmtest::Exec("insert into ca_trans_table (event_id, close_trans_id, open_trans_id, orig_trans_id) "
                             "values (71, 4002, 4003, 4001)"));
  }
  static void Pair(int open, int close, int type, bool locked = false) {
    ASSERT_TRUE(qmtest::Exec("insert into grp_table (grp_qty, grp_open_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, "
                             "grp_type, trans_id_open, trans_id_close, grp_locked) values (100000000, 100000000, 0, "
                             "0, 0, " + std::to_string(type) + ", " + std::to_string(open) + ", " +
                             std::to_string(close) + ", " + (locked ? "1" : "0") + ")"));
  }
};

TEST_F(MadeLotRestrictionTest, AMadeLotHasItsOwnCodeInTheStoredData) {
  SplitLinks();
  Add({.id = 4004, .action = TransActionSale, .when = "2010-04-01 10:00:00", .qty = 100, .price = 25});
  Add({.id = 4005, .when = "2010-04-02 10:00:00"});
  Pair(4001, 4002, GroupTypeQMManagedCA);
  struct Case {
    const char* name;
    std::function<void()> pair;
    int code;
  } cases[] = {
      {"alone", [] {}, kTransEditMadeByAction},
      {"matched by a sale", [] { Pair(4003, 4004, GroupTypeAuto); }, kTransEditMadeByAction},
      {"in a manual pair", [] { Pair(4003, 4004, GroupTypeManual); }, 2},
      {"locked", [] { Pair(4003, 4004, GroupTypeAuto, true); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qmtest::Exec("delete from grp_table where trans_id_open = 4003"));
    c.pair();
    std::map<std::string, int> codes;
    TransEditGuard::GetRestrictions({"4001", "4002", "4003", "4005"}, codes);
    EXPECT_EQ(codes, (std::map<std::string, int>{{"4001", 8}, {"4002", 8}, {"4003", c.code}, {"4005", 0}}));
    EXPECT_EQ(TransEditGuard::GetRestriction("4003"), c.code);
    std::map<std::string, int> account;
    ASSERT_TRUE(TransEditGuard::GetAccountRestrictions("4", account));
    EXPECT_EQ(account["4003"], c.code);
    EXPECT_EQ(account.count("4005"), 0u);
  }
  EXPECT_EQ(TransEditChangeMessage(kTransEditMadeByAction), 61233u);
  EXPECT_EQ(TransEditDeleteMessage(kTransEditMadeByAction), 61233u);
}

// A cancel that reverses the lot the split made: both stay and the user is
// told how many lots were left and why, though nothing else was found.
TEST_F(MadeLotRestrictionTest, RemovingCanceledTradesLeavesAMadeLotAndSaysWhy) {
  ASSERT_TRUE(qmtest::Exec("insert into broker_table (brok_id, brok_name, brok_ofx_url) values "
                           "(2001, 'Cancel Broker', 'https://ofx.cancelbroker.com/ofx')"));
  ASSERT_TRUE(qmtest::InsertAccount(5, "Cancels", 2001));
  ASSERT_TRUE(platform::SettingsStore::Instance().SetString(g_strSettingsSection, g_strSettingCancelBrokerDomain,
                                                            "cancelbroker.com"));
  SplitLinks(5);
  Add({.id = 4010, .action = TransActionSale, .when = "2010-03-02 10:00:00", .qty = 200, .price = 20,
       .total = 4000, .account = 5, .note = "Trade Cancel 1", .noteId = "N1"});
  UseClient();
  HTradeCancelProcessor processor;
  HTradeCancelProcessor::Pass pass;
  ASSERT_TRUE(processor.CollectTradeCancels("5", pass));
  EXPECT_EQ(pass.count, 0);
  EXPECT_EQ(pass.madeLotsLeft, 1);

  qmtest::Messages().Clear();
  qmtest::RecordingProgress progress;
  EXPECT_TRUE(processor.RemoveCanceledTradesWithProgress());
  EXPECT_TRUE(Exists(4003));
  EXPECT_TRUE(Exists(4010));
  ASSERT_EQ(qmtest::Messages().Messages().size(), 2u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, MadeLotsLeftText(1));
  EXPECT_EQ(qmtest::Messages().Messages()[1].text, "Processing Canceled Trades Finished!");
  platform::SettingsStore::Instance().Remove(g_strSettingsSection, g_strSettingCancelBrokerDomain);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(GetDataFolder(), ec))
    if (entry.path().filename().string().rfind("Cancelled_Trades_", 0) == 0) std::filesystem::remove(entry, ec);
}

}  // namespace
