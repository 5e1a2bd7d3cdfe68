// The lots a standing split made, before the tools that work on many trades:
// Recalc writes a made lot's commission or fee (as the sheet lets its fees
// change) and leaves its quantity, price and amount, which are the split's;
// Original Lot(s) from Fills proposes nothing the split generated as fills
// of one order, nor the lots a split or a merger closed, and when such lots are ticked all the same (a list found
// before the split was applied) its warning counts every one of them, also
// one that something else holds too.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "model/transactions/HLotDiscovery.h"
#include "model/transactions/HRecalcEngine.h"
#include "model/transactions/TransEditGuard.h"
#include "model/transactions/TransEditRestriction.h"
#include "tests/model/transactions/MaintenanceFixture.h"

namespace {

using qmtest::Exec;

class MadeLotFeesAndFillsTest : public qmtest::MaintenanceTest {
 protected:
  // Origins 5001 and 5004 (50 and 100 @ 40, half a minute apart), closed by
  // 5002 and 5005 on 03/01/2010, and the lots the split made of them, 5003
  // and 5006 (100 and 200 @ 20, at their origins' times).
  static void SplitOfTwoLots() { ActionOfTwoLots(0, "T1"); }
  // The same two origins closed by an applied action of the type into the
  // target symbol, which makes the two lots there.
  static void ActionOfTwoLots(int eventType, const std::string& target) {
    Add({.id = 5001, .when = "2010-01-05 10:00:00", .qty = 50, .price = 40, .total = 2000});
    Add({.id = 5002, .action = TransActionSale, .when = "2010-03-01 00:00:00", .qty = 50, .price = 40,
         .total = 2000});
    Add({.id = 5003, .symbol = target, .when = "2010-01-05 10:00:00", .qty = 100, .price = 20, .total = 2000});
    Add({.id = 5004, .when = "2010-01-05 10:00:30", .qty = 100, .price = 40, .total = 4000});
    Add({.id = 5005, .action = TransActionSale, .when = "2010-03-01 00:00:00", .qty = 100, .price = 40,
         .total = 4000});
    Add({.id = 5006, .symbol = target, .when = "2010-01-05 10:00:30", .qty = 200, .price = 20, .total = 4000});
    ASSERT_TRUE(Exec("insert into corp_event_table (event_id, event_type, event_multiple, event_divisor, "
                     "event_date, sym_name, sym_name_to, ca_record_date, ca_seq_num, ca_applied) values "
                     "(72, " + std::to_string(eventType) + ", 2000000, 1000000, '2010-03-01 00:00:00', 'T1', '" +
                     target + "', '2010-03-01 00:00:00', 1, 1)"));
    ASSERT_TRUE(Exec("insert into ca_trans_table (event_id, close_trans_id, open_trans_id, orig_trans_id) values "
                     "(72, 5002, 5003, 5001), (72, 5005, 5006, 5004)"));
    AddGroup(5001, 5002, GroupTypeQMManagedCA, false);
    AddGroup(5004, 5005, GroupTypeQMManagedCA, false);
  }
};

// The made lot's stored amount does not add up: 10 more than its shares at
// their price. Recalc may put the 10 into its commission or its fee, not
// into its quantity, price or amount; a trade of a locked group takes none.
TEST_F(MadeLotFeesAndFillsTest, RecalcWritesAMadeLotsFeesAndNothingElseOfIt) {
  SplitOfTwoLots();
  ASSERT_TRUE(Exec("update trans_table set trans_total = 4010000000 where trans_id = 5006"));
  Add({.id = 5010, .symbol = "T2", .total = 1010});
  AddGroup(5010, 0, GroupTypeAuto, true);
  UseClient();
  ASSERT_EQ(TransEditGuard::GetRestriction("5006"), kTransEditMadeByAction);
  ASSERT_EQ(TransEditGuard::GetRestriction("5010"), 1);

  struct Case {
    const char* name;
    int field;
    const char* column;
    const char* made;    // the made lot's column afterwards
    const char* locked;  // the locked trade's
  };
  const Case cases[] = {
      {"commission", HRecalcEngine::FieldCommission, "trans_commission", "10", "0"},
      {"misc fee", HRecalcEngine::FieldMiscFee, "trans_misc_fee", "10", "0"},
      {"amount", HRecalcEngine::FieldAmount, "trans_total", "4010", "1010"},
      {"quantity", HRecalcEngine::FieldQuantity, "trans_qty", "200.000000", "10.000000"},
      {"price", HRecalcEngine::FieldPrice, "trans_unitprice", "20", "100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the trades as they were.
    ASSERT_TRUE(Exec("update trans_table set trans_commission = 0, trans_misc_fee = 0 where trans_id in (5006, "
                     "5010)"));
    HRecalcEngine engine;
    HTable table;
    ASSERT_TRUE(engine.Scan(&table, "4"));
    ASSERT_EQ(engine.GetFoundRows().count(5006), 1u);
    std::set<int> failed;
    // The locked trade is refused in every case.
    EXPECT_EQ(engine.Apply({5006, 5010}, c.field, failed), HRecalcEngine::StatusProtected);
    const bool madeTakesIt = c.field == HRecalcEngine::FieldCommission || c.field == HRecalcEngine::FieldMiscFee;
    EXPECT_EQ(failed, (madeTakesIt ? std::set<int>{5010} : std::set<int>{5006, 5010}));
    EXPECT_EQ(Stored(5006, c.column), c.made);
    EXPECT_EQ(Stored(5010, c.column), c.locked);
    // The lot the split made is still the split's, whole.
    EXPECT_EQ(Stored(5006, "trans_qty"), "200.000000");
    EXPECT_EQ(Stored(5006, "trans_unitprice"), "20");
  }
}

// Two lots the split made at one price, half a minute apart, and the
// split's two closing sales at one time: none of them is a fill of an order.
// The user's own trades still are: the two buys the split closed (whose
// merge the split refuses while it stands) and two buys of T2.
// Nor the lots the action closed: their merge would be refused (the action
// keeps them), so they are never offered. Whatever the action, a split in
// the symbol or a merger into another; the free fills of one order are.
TEST_F(MadeLotFeesAndFillsTest, LotsFromFillsProposesNothingAnActionGeneratedOrClosed) {
  const struct {
    const char* title;
    int eventType;
    const char* target;
  } cases[] = {{"a split", CorpEventTypeSplit, "T1"}, {"a merger", CorpEventTypeMerge, "T3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    ASSERT_TRUE(Exec("delete from grp_table"));
    ASSERT_TRUE(Exec("delete from ca_trans_table"));
    ASSERT_TRUE(Exec("delete from corp_event_table"));
    ASSERT_TRUE(Exec("delete from trans_table"));
    ActionOfTwoLots(c.eventType, c.target);
    Add({.id = 5020, .symbol = "T2", .when = "2010-05-03 10:00:00", .qty = 10, .price = 30, .total = 300});
    Add({.id = 5021, .symbol = "T2", .when = "2010-05-03 10:00:20", .qty = 15, .price = 30, .total = 450});
    UseClient();
    HLotDiscovery lots;
    lots.SetTimeSpan(60);
    ASSERT_TRUE(lots.DiscoverLotsForAccount({"4"}));
    std::vector<std::vector<std::string>> proposed;
    for (const HTable& group : lots.GetGroups()) {
      std::vector<std::string> ids;
      for (const HRow& row : group) ids.push_back(row[HLotDiscovery::FillId]);
      proposed.push_back(ids);
    }
    EXPECT_EQ(proposed, (std::vector<std::vector<std::string>>{{"5020", "5021"}}));
    // What is offered is merged when ticked, nothing refused.
    for (HTable& group : lots.GetGroups())
      for (HRow& row : group) row[HLotDiscovery::FillSelected] = "1";
    bool converted = false;
    ASSERT_TRUE(lots.ConvertFillsToLots(converted));
    EXPECT_TRUE(converted);
    EXPECT_FALSE(lots.SomeRefused()) << lots.RefusalText();
    EXPECT_EQ(Stored(5020, "trans_qty"), "25.000000");
  }
}

// The split's two lots ticked as fills of one lot (a list found before the
// split was applied), one of them in a group the user locked: neither is
// merged or deleted, and the warning counts both as the split's lots, with
// no word of a lock the user set.
TEST_F(MadeLotFeesAndFillsTest, EveryMadeLotLeftIsCountedWhateverElseHoldsIt) {
  SplitOfTwoLots();
  Add({.id = 5030, .action = TransActionSale, .when = "2010-06-01 10:00:00", .qty = 100, .price = 25,
       .total = 2500});
  AddGroup(5003, 5030, GroupTypeAuto, true);
  UseClient();
  ASSERT_EQ(TransEditGuard::GetRestriction("5003"), 1);
  ASSERT_EQ(TransEditGuard::GetRestriction("5006"), kTransEditMadeByAction);

  HLotDiscovery lots;
  HTable group;
  for (const char* id : {"5003", "5006"}) {
    HRow row(HLotDiscovery::FillCellCount);
    row[HLotDiscovery::FillId] = id;
    row[HLotDiscovery::FillSelected] = "1";
    group.push_back(row);
  }
  lots.GetGroups().push_back(group);
  bool converted = false;
  ASSERT_TRUE(lots.ConvertFillsToLots(converted));
  EXPECT_FALSE(converted);
  EXPECT_EQ(lots.MadeLotsLeft(), 2);
  EXPECT_EQ(lots.RefusalText(), MadeLotsLeftText(2));
  EXPECT_EQ(Stored(5003, "trans_qty"), "100.000000");
  EXPECT_EQ(Stored(5006, "trans_qty"), "200.000000");
}

}  // namespace
