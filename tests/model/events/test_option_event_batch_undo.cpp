// Undoing the selected option events a batch at a time (UndoOptionEvents)
// leaves exactly what undoing them one by one leaves, refusals included.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/events/EventTable.h"
#include "model/events/EventTableOptionDeletion.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "tests/model/events/EventStoreFixture.h"

namespace {

using eventtest::Exec;
using eventtest::ScalarOf;

const int kTypes[] = {EventTypeExercise, EventTypeAssign, EventTypeExpire};

class OptionEventBatchUndoTest : public eventtest::EventStoreTest {
 protected:
  // Events of every kind the undo window meets, in the current client's two
  // accounts, and one of another client's. With lotShared the covering lot
  // the program generated for an assignment is also in a pair of its own.
  void Store(bool lotShared = false) {
    // An expiry; 103 is marked as a duplicate of its closing trade.
    Add({.id = 101, .symbol = "XYZC", .action = TransActionBuyCall, .qty = 1, .price = 2, .total = 200});
    Add({.id = 102, .symbol = "XYZC", .action = TransActionExpireBuyCall, .when = "2010-06-19 12:00:00", .qty = 1,
         .price = 0, .total = 0});
    Add({.id = 103, .symbol = "XYZC", .action = TransActionExpireBuyCall, .when = "2010-06-19 12:00:00", .qty = 1,
         .price = 0, .total = 0});
    ASSERT_TRUE(Exec("update trans_table set trans_dup = 1, trans_ref_id = 102 where trans_id = 103"));
    Group(101, 102, GroupTypeQMManagedOption);
    Event(EventTypeExpire, 102, 0, 1, 10, "2010-06-19 12:00:00");
    // Two exercises carried into one Buy the user chose (700 of premium).
    Add({.id = 111, .symbol = "XYZC", .action = TransActionBuyCall, .qty = 1, .price = 2, .total = 200});
    Add({.id = 112, .symbol = "XYZC", .action = TransActionExerciseCall, .when = "2010-02-01 10:00:00", .qty = 1,
         .price = 0, .total = 0});
    Add({.id = 121, .symbol = "XYZC", .action = TransActionBuyCall, .qty = 2, .price = 2.5, .total = 500});
    Add({.id = 122, .symbol = "XYZC", .action = TransActionExerciseCall, .when = "2010-02-02 10:00:00", .qty = 2,
         .price = 0, .total = 0});
    Add({.id = 130, .action = TransActionBuy, .when = "2010-02-01 10:00:00", .qty = 300, .price = 50,
         .total = 15707.5, .commission = 7.5, .exAssAdj = 700});
    Group(111, 112, GroupTypeQMManagedOption);
    Group(121, 122, GroupTypeQMManagedOption, false, 2);
    Event(EventTypeExercise, 112, 130, 1, 20);
    Event(EventTypeExercise, 122, 130, 2, 22);
    // A put assigned into a Buy, in the second account.
    Add({.id = 141, .symbol = "XYZP", .action = TransActionSalePutToOpen, .qty = 1, .price = 3, .total = 300,
         .account = 2});
    Add({.id = 142, .symbol = "XYZP", .action = TransActionAssignPut, .when = "2010-03-01 10:00:00", .qty = 1,
         .price = 0, .total = 0, .account = 2});
    Add({.id = 143, .action = TransActionBuy, .when = "2010-03-01 10:00:00", .qty = 100, .price = 45,
         .total = 4200, .exAssAdj = -300, .fx = 2, .account = 2});
    Group(141, 142, GroupTypeQMManagedOption);
    Event(EventTypeAssign, 142, 143, 1, 30);
    // A call assigned from a covering lot: the cover event one id below.
    Add({.id = 154, .when = "2009-12-01 10:00:00", .qty = 100, .price = 40, .total = 4000});
    Add({.id = 151, .symbol = "XYZC", .action = TransActionSaleCallToOpen, .qty = 1, .price = 2, .total = 200});
    Add({.id = 152, .symbol = "XYZC", .action = TransActionAssignCall, .when = "2010-04-01 10:00:00", .qty = 1,
         .price = 0, .total = 0});
    Add({.id = 153, .action = TransActionSale, .when = "2010-04-01 10:00:00", .qty = 100, .price = 50,
         .total = 5200, .exAssAdj = 200});
    Group(151, 152, GroupTypeQMManagedOption);
    Group(154, 153, GroupTypeQMManagedCover, false, 100);
    Event(EventTypeCoveredCall, 151, 154, 100, 40);
    Event(EventTypeAssign, 152, 153, 1, 41);
    // A call assigned from a covering lot the program generated for it (a
    // Buy stage's Generate), recorded so with the cover event.
    Add({.id = 194, .when = "2010-04-02 09:00:00", .qty = 200, .price = 30, .total = 6000});
    Add({.id = 191, .symbol = "XYZC", .action = TransActionSaleCallToOpen, .qty = 1, .price = 2, .total = 200});
    Add({.id = 192, .symbol = "XYZC", .action = TransActionAssignCall, .when = "2010-04-02 10:00:00", .qty = 1,
         .price = 0, .total = 0});
    Add({.id = 193, .action = TransActionSale, .when = "2010-04-02 10:00:00", .qty = 100, .price = 50,
         .total = 5200, .exAssAdj = 200});
    Group(191, 192, GroupTypeQMManagedOption);
    Group(194, 193, GroupTypeQMManagedCover, false, 100);
    Event(EventTypeCoveredCall, 191, 194, 100, 80);
    Event(EventTypeAssign, 192, 193, 1, 81);
    ASSERT_TRUE(Exec("update event_table set gen_made = 1 where event_id IN ( 80, 81 )"));
    if (lotShared) {
      Add({.id = 195, .action = TransActionSale, .when = "2010-05-03 10:00:00", .qty = 100, .price = 35,
           .total = 3500});
      Group(194, 195, GroupTypeAuto, false, 100);
    }
    // An automatic exercise: it names the option trade itself.
    Add({.id = 161, .symbol = "XYZC", .action = TransActionBuyCall, .qty = 1, .price = 1, .total = 100});
    Add({.id = 162, .symbol = "XYZC", .action = TransActionAutoExerciseCall, .when = "2010-06-19 12:00:00",
         .qty = 1, .price = 0, .total = 0});
    Group(161, 162, GroupTypeQMManagedOption);
    Event(EventTypeExercise, 162, 161, 1, 50);
    // An index call exercised.
    Add({.id = 171, .symbol = "SPXC", .action = TransActionBuyCall, .qty = 1, .price = 2, .total = 200});
    Add({.id = 172, .symbol = "SPXC", .action = TransActionExerciseCall, .when = "2010-02-01 10:00:00", .qty = 1,
         .price = 3, .total = 300});
    Group(171, 172, GroupTypeQMManagedOption);
    Event(EventTypeExercise, 172, 0, 1, 60);
    // Another client's expiry stays.
    Add({.id = 181, .symbol = "XYZC", .action = TransActionBuyCall, .qty = 1, .price = 2, .total = 200,
         .account = 3});
    Add({.id = 182, .symbol = "XYZC", .action = TransActionExpireBuyCall, .when = "2010-06-19 12:00:00", .qty = 1,
         .price = 0, .total = 0, .account = 3});
    Group(181, 182, GroupTypeQMManagedOption);
    Event(EventTypeExpire, 182, 0, 1, 70, "2010-06-19 12:00:00");
    LoadManager();
  }

  static void Wipe() {
    DestroyGroupManager();
    for (const char* table : {"m2m_trans_table", "m2m_event_table", "event_table", "grp_table", "trans_table"})
      ASSERT_TRUE(Exec(std::string("delete from ") + table));
    // The pairs are numbered alike each time.
    ASSERT_TRUE(Exec("alter table grp_table auto_increment = 1"));
  }

  // Every row of the tables the undo touches, and the fixed grouping.
  static std::string State() {
    std::string text;
    for (const char* sql :
         {"select * from trans_table order by trans_id", "select * from grp_table order by grp_id",
          "select * from event_table order by event_id", "select * from ws_adj_table order by grp_id",
          "select * from cb_adj_table order by grp_id"}) {
      DBQueryResult rows;
      EXPECT_TRUE(Database::Instance()->Select(sql, rows, false, false, false)) << sql;
      text += std::string(sql) + "\n";
      // A trade's change time tells when it was written, which differs
      // between two runs of the same change.
      std::size_t changeColumn = std::string::npos;
      if (std::string(sql).find("trans_table") != std::string::npos)
        for (std::size_t i = 0; i < rows.getFields().size(); ++i)
          if (rows.getFields()[i] == "trans_change_date") changeColumn = i;
      EXPECT_TRUE(std::string(sql).find("trans_table") == std::string::npos || changeColumn != std::string::npos);
      for (const HRow& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) text += (i == changeColumn ? "" : row[i]) + "|";
        text += "\n";
      }
    }
    std::set<std::pair<std::string, std::int64_t>> fixed;
    if (HGroupManager* manager = GetGroupManager())
      if (HTaxGroup* groups = manager->GetFixedGroups())
        for (const auto& [symbol, pair] : *groups) fixed.emplace(symbol, pair->m_Id);
    text += "fixed:";
    for (const auto& [symbol, id] : fixed) text += " " + symbol + "/" + std::to_string(id);
    return text;
  }

  // The events undone one at a time, each in its own transaction, as the
  // window did before batches were undone whole: a refused event stays and
  // the others are still undone.
  static bool OneByOne(OptionUndoTrades& kept) {
    bool all = true;
    for (int type : kTypes) {
      EventTable events;
      DBQueryResult rows;
      if (!events.SelectEventsOfType(rows, "-1", type, HDateTime(), HDateTime())) return false;
      for (const HRow& row : rows) {
        if (!UndoOptionEvent(row[0], std::stoi(row[2]), row[3], true, true, &kept)) all = false;
      }
    }
    return all;
  }

  static bool Batched(OptionUndoTrades& kept) {
    bool all = true;
    for (int type : kTypes) all = UndoOptionEvents("-1", type, HDateTime(), HDateTime(), &kept) && all;
    return all;
  }
};

TEST_F(OptionEventBatchUndoTest, LeavesWhatUndoingOneByOneLeaves) {
  ASSERT_NO_FATAL_FAILURE(Wipe());
  ASSERT_NO_FATAL_FAILURE(Store());
  const std::string before = State();
  OptionUndoTrades keptOne;
  ASSERT_TRUE(OneByOne(keptOne));
  const std::string oneByOne = State();
  ASSERT_NE(oneByOne, before);

  ASSERT_NO_FATAL_FAILURE(Wipe());
  ASSERT_NO_FATAL_FAILURE(Store());
  ASSERT_EQ(State(), before);
  OptionUndoTrades kept;
  ASSERT_TRUE(Batched(kept));
  EXPECT_EQ(State(), oneByOne);
  EXPECT_EQ(kept, keptOne);
  EXPECT_EQ(kept.kept, (std::vector<std::string>{"130", "130", "143", "153"}));
  EXPECT_EQ(kept.removed, (std::vector<std::string>{"193", "194"}));
  // What the undo is for: the chosen Buy without both premiums, the put's
  // Buy without its own (at its currency rate), the covering lot the event
  // does not say of kept, the Sell and the covering lot the program
  // generated gone, the duplicate mark on the deleted trade dropped, the
  // other client's event kept.
  EXPECT_DOUBLE_EQ(Amount("select trans_exassadj from trans_table where trans_id = 130"), 0.0);
  EXPECT_DOUBLE_EQ(Amount("select trans_total from trans_table where trans_id = 130"), 15007.5);
  EXPECT_DOUBLE_EQ(Amount("select trans_exassadj from trans_table where trans_id = 143"), 0.0);
  EXPECT_DOUBLE_EQ(Amount("select trans_total from trans_table where trans_id = 143"), 9000.0);
  for (int id : {102, 112, 122, 142, 152, 162, 172, 192, 193, 194}) EXPECT_FALSE(Exists(id)) << id;
  for (int id : {101, 103, 111, 121, 130, 141, 143, 151, 153, 154, 161, 171, 182, 191})
    EXPECT_TRUE(Exists(id)) << id;
  EXPECT_EQ(Stored(103, "trans_dup"), "0");
  EXPECT_EQ(ScalarOf("select group_concat(event_id) from event_table"), "70");
  EXPECT_EQ(Count("grp_table"), "1");
}

// A generated covering lot that a pair of its own also uses is not taken by
// the set-wide statements: the batch falls back to one event at a time,
// which takes the lot and its pair, and leaves what that path leaves.
TEST_F(OptionEventBatchUndoTest, AGeneratedLotInAnotherPairGoesAsOneAtATimeTakesIt) {
  ASSERT_NO_FATAL_FAILURE(Wipe());
  ASSERT_NO_FATAL_FAILURE(Store(true));
  OptionUndoTrades keptOne;
  ASSERT_TRUE(OneByOne(keptOne));
  const std::string oneByOne = State();
  EXPECT_FALSE(Exists(194));
  EXPECT_TRUE(Exists(195));

  ASSERT_NO_FATAL_FAILURE(Wipe());
  ASSERT_NO_FATAL_FAILURE(Store(true));
  OptionUndoTrades kept;
  ASSERT_TRUE(Batched(kept));
  EXPECT_EQ(State(), oneByOne);
  EXPECT_EQ(kept, keptOne);
  EXPECT_FALSE(Exists(194));
  EXPECT_EQ(Count("grp_table where trans_id_close = 195"), "0");
}

// The put's Buy recorded as generated by its assignment goes with it; sold
// later in a pair of its own, it is not taken by the set-wide statements:
// the batch falls back to one event at a time, which leaves what that path
// leaves.
TEST_F(OptionEventBatchUndoTest, AGeneratedUnderlyingTradeGoesAsOneAtATimeTakesIt) {
  for (bool sold : {false, true}) {
    SCOPED_TRACE(sold ? "sold in a pair of its own" : "in no other pair");
    const auto store = [this, sold] {
      ASSERT_NO_FATAL_FAILURE(Wipe());
      ASSERT_NO_FATAL_FAILURE(Store());
      ASSERT_TRUE(Exec("update event_table set gen_made = 1 where event_id = 30"));
      if (sold) {
        Add({.id = 197, .action = TransActionSale, .when = "2010-05-03 10:00:00", .qty = 100, .price = 46,
             .total = 4600, .account = 2});
        Group(143, 197, GroupTypeAuto, false, 100);
      }
      LoadManager();
    };
    store();
    OptionUndoTrades keptOne;
    ASSERT_TRUE(OneByOne(keptOne));
    const std::string oneByOne = State();
    EXPECT_FALSE(Exists(143));

    store();
    OptionUndoTrades kept;
    ASSERT_TRUE(Batched(kept));
    EXPECT_EQ(State(), oneByOne);
    EXPECT_EQ(kept, keptOne);
    EXPECT_EQ(kept.kept, (std::vector<std::string>{"130", "130", "153"}));
    EXPECT_EQ(kept.removed, (std::vector<std::string>{"143", "193", "194"}));
  }
}

// Each refusal of the one-by-one path keeps the batch from landing whole:
// the refused event stays as it was and every other one is undone, as one
// at a time would leave them, in the store and in memory.
TEST_F(OptionEventBatchUndoTest, ARefusedEventStaysAndTheOthersAreUndone) {
  struct Case {
    const char* name;
    int refusedType;
    std::function<void()> refuse;
  };
  const Case cases[] = {
      {"the chosen Buy in a manual pair", EventTypeExercise,
       [] {
         Add({.id = 199, .action = TransActionSale, .when = "2010-05-01 10:00:00", .qty = 300, .price = 55,
              .total = 16500});
         Group(130, 199, GroupTypeManual, false, 300);
       }},
      {"a locked option pair", EventTypeExpire,
       [] { ASSERT_TRUE(Exec("update grp_table set grp_locked = 1 where trans_id_close = 102")); }},
      {"the closing trade opens a Journal Out pair", EventTypeAssign,
       [] {
         Add({.id = 198, .symbol = "XYZP", .action = TransActionSale, .when = "2010-05-01 10:00:00", .qty = 1,
              .price = 0, .total = 0, .account = 2});
         Group(142, 198, GroupTypeQMManagedJournalOut);
       }},
      {"a Mark-to-Market event on the closing trade", EventTypeExpire,
       [] {
         ASSERT_TRUE(Exec("insert into m2m_event_table (event_id, event_date, acct_id) values "
                          "(5, '2010-12-31 00:00:00', 1)"));
         ASSERT_TRUE(Exec("insert into m2m_trans_table (event_id, open_trans_id, close_trans_id) values "
                          "(5, 101, 102)"));
       }},
      {"a Mark-to-Market event on the covering lot", EventTypeAssign,
       [] {
         ASSERT_TRUE(Exec("insert into m2m_event_table (event_id, event_date, acct_id) values "
                          "(6, '2010-12-31 00:00:00', 1)"));
         ASSERT_TRUE(Exec("insert into m2m_trans_table (event_id, open_trans_id, close_trans_id) values "
                          "(6, 154, 154)"));
       }},
      {"a locked index option trade", EventTypeExercise,
       [] { ASSERT_TRUE(Exec("update grp_table set grp_locked = 1 where trans_id_close = 172")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Wipe());
    ASSERT_NO_FATAL_FAILURE(Store());
    c.refuse();
    LoadManager();
    OptionUndoTrades keptOne;
    EXPECT_FALSE(OneByOne(keptOne));
    const std::string oneByOne = State();

    ASSERT_NO_FATAL_FAILURE(Wipe());
    ASSERT_NO_FATAL_FAILURE(Store());
    c.refuse();
    LoadManager();
    DBQueryResult refusedEvents;
    ASSERT_TRUE(EventTable().SelectEventsOfType(refusedEvents, "-1", c.refusedType, HDateTime(), HDateTime()));
    ASSERT_GT(refusedEvents.size(), 0);
    OptionUndoTrades kept;
    EXPECT_FALSE(Batched(kept));
    EXPECT_EQ(State(), oneByOne);
    EXPECT_EQ(kept, keptOne);
    int stays = 0;
    for (const HRow& row : refusedEvents) stays += Count("event_table where event_id = " + row[0]) == "1";
    EXPECT_GT(stays, 0);
  }
}

}  // namespace
