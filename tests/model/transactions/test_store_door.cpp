// The transaction store as the one door to the trades events own: whoever
// calls it, a deletion of a trade an event made or closed, or a change of
// its trade date, quantity, price, action or symbol, is refused (nothing
// written) unless the store was built with the right of the owning work; a
// change of the account, note or fees goes through, with the symbol queued
// for its corporate actions; a corporate action's lock stays the action's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ledgerbase/Database.h"
#include "model/accounts/AccountsTable.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TradeHolds.h"
#include "model/transactions/TransRecord.h"
#include "tests/model/transactions/TransStoreFixture.h"

namespace {

using qmtest::Exec;
using qmtest::ScalarOf;

class StoreDoorTest : public qmtest::TransStoreTest {
 protected:
  void SetUp() override {
    qmtest::TransStoreTest::SetUp();
    // A split of ACME closed 201 with its closing trade 202 and made 203.
    AddTrade(201, 1, "ACME", TransActionBuy, "2009-01-10", 1000);
    AddTrade(202, 1, "ACME", TransActionJournalOut, "2009-03-01", 1000);
    AddTrade(203, 1, "ACME", TransActionBuy, "2009-01-10", 1000);
    ASSERT_TRUE(Exec("update trans_table set lock_id = 2 where trans_id IN (201, 202)"));
    ASSERT_TRUE(Exec("insert into corp_event_table (event_id, event_type, event_multiple, event_divisor, event_date, "
                     "sym_name, ca_record_date, ca_applied) values (9, 0, 2000000, 1000000, '2009-03-01 12:00:00', "
                     "'ACME', '2009-03-01 12:00:00', 1)"));
    ASSERT_TRUE(Exec("insert into ca_trans_table (event_id, close_trans_id, open_trans_id, orig_trans_id) values "
                     "(9, 202, 203, 201)"));
    ASSERT_TRUE(Exec("insert into grp_table (grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, trans_id_open, "
                     "trans_id_close) values (10000000, 0, 0, 0, 7, 201, 202)"));
    // An exercise generated 205; a covered call names 206; a Journal Out
    // closed 140 with 208; a mark-to-market closed 207 with 211.
    AddTrade(205, 1, "ACME", TransActionBuy, "2009-03-03", 1000);
    AddTrade(206, 1, "ACME", TransActionBuy, "2009-03-04", 1000);
    AddTrade(207, 1, "ACME", TransActionBuy, "2009-03-05", 1000);
    AddTrade(208, 1, "ACME", TransActionJournalOut, "2009-03-06", 1000);
    AddTrade(211, 1, "ACME", TransActionSale, "2009-12-31", 1000);
    ASSERT_TRUE(Exec("insert into event_table (event_type, event_date, event_qty, trans_id, gen_trans_id) values "
                     "(4, '2009-03-03 12:00:00', 1000000, 110, 205), (2, '2009-03-04 12:00:00', 1000000, 206, NULL)"));
    ASSERT_TRUE(Exec("insert into grp_table (grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, trans_id_open, "
                     "trans_id_close) values (10000000, 0, 0, 0, 4, 140, 208)"));
    ASSERT_TRUE(Exec("insert into m2m_event_table (event_id, event_date, acct_id) values (3, '2009-12-31 12:00:00', 1)"));
    ASSERT_TRUE(Exec("insert into m2m_trans_table (event_id, open_trans_id, close_trans_id) values (3, 207, 211)"));
    // The user's own: 209 sold in a locked Manual pair with 210.
    AddTrade(209, 1, "ACME", TransActionSale, "2009-03-07", 1000);
    AddTrade(210, 1, "ACME", TransActionBuy, "2009-03-02", 1000);
    ASSERT_TRUE(Exec("insert into grp_table (grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, trans_id_open, "
                     "trans_id_close, grp_locked) values (10000000, 0, 0, 0, 0, 210, 209, 1)"));
  }

  // Every stored column of the trade, and what links to it.
  static std::string Row(const std::string& id) {
    return ScalarOf("select concat_ws('|', trans_id, trans_action, trans_pos, trans_type, trans_qty, "
                    "trans_unitprice, trans_dttrade, acct_id, sym_name, IFNULL(lock_id, 'NULL'), "
                    "IFNULL(trans_note_user, ''), IFNULL(trans_commission, 0)) from trans_table where trans_id = " +
                    id) +
           " links " +
           ScalarOf("select concat((select count(*) from ca_trans_table), '/', (select count(*) from grp_table), "
                    "'/', (select count(*) from event_table), '/', (select count(*) from m2m_trans_table))");
  }

  // The stored record of the trade.
  static TransRecord Stored(const std::string& id) {
    TransRecord rec;
    EXPECT_TRUE(HTransDAO().GetTransaction(id, rec)) << id;
    return rec;
  }

  // The stored record with one slot changed, written back.
  static bool ChangeSlot(HTransDAO& store, const std::string& id, int slot, const std::string& value) {
    TransRecord rec;
    if (!store.GetTransaction(id, rec)) return false;
    rec.Set(slot, value);
    return store.ModifyTransaction(rec);
  }
};

struct Held {
  const char* name;
  std::string id;
  TradeWriteRight owner;    // the work whose right lets it through
  TradeWriteRight foreign;  // another event's work
  bool keyChangeHeld;       // whether a change of date, quantity ... is refused
  bool deletionHeld;
};

struct Write {
  const char* name;
  std::function<bool(HTransDAO&, const std::string&)> run;
  bool keyChange;  // false: a deletion
};

TEST_F(StoreDoorTest, WritesOfATradeAnEventHoldsNeedThatEventsRight) {
  const TradeWriteRight none;
  const std::vector<Held> held = {
      {"a lot an action made", "203", TradeWriteRight::CorporateAction(), TradeWriteRight::OptionEvent(), true, true},
      {"an action's closing trade", "202", TradeWriteRight::CorporateAction(), TradeWriteRight::MarkToMarket(), true,
       true},
      // Changed, it is re-applied over; deleted, its action would lose it.
      {"a lot an action closed", "201", TradeWriteRight::CorporateAction(), TradeWriteRight::OptionEvent(), false,
       true},
      {"a trade an exercise generated", "205", TradeWriteRight::OptionEvent(), TradeWriteRight::CorporateAction(),
       true, true},
      {"a covered call's trade", "206", TradeWriteRight::OptionEvent(), TradeWriteRight::MarkToMarket(), true, true},
      {"a Journal Out's trade", "208", TradeWriteRight::OptionEvent(), TradeWriteRight::CorporateAction(), true,
       true},
      {"a lot a mark-to-market closed", "207", TradeWriteRight::MarkToMarket(), TradeWriteRight::OptionEvent(), true,
       true},
      {"a sale in the user's locked Manual pair", "209", none, TradeWriteRight::CorporateAction(), false, false},
      {"the buy of that pair", "210", none, TradeWriteRight::OptionEvent(), false, false},
  };
  const std::vector<Write> writes = {
      {"deletion", [](HTransDAO& s, const std::string& id) { return s.DeleteTransactions(id, true); }, false},
      {"trade date", [](HTransDAO& s, const std::string& id) { return s.SetTradeDate(id, "05/05/2009 10:00:00"); },
       true},
      {"trade date of the record",
       [this](HTransDAO& s, const std::string& id) {
         return ChangeSlot(s, id, TransColumnDtTrade, "05/05/2009 10:00:00");
       },
       true},
      {"quantity", [this](HTransDAO& s, const std::string& id) { return ChangeSlot(s, id, TransColumnQty, "12"); },
       true},
      {"price",
       [this](HTransDAO& s, const std::string& id) { return ChangeSlot(s, id, TransColumnUnitPrice, "90"); }, true},
      {"action", [](HTransDAO& s, const std::string& id) { return s.SetActionTypePos(id, TransActionShortSale); },
       true},
      {"action of the record",
       [this](HTransDAO& s, const std::string& id) {
         return ChangeSlot(s, id, TransColumnAction, std::to_string(TransActionShortSale));
       },
       true},
      {"symbol", [this](HTransDAO& s, const std::string& id) { return ChangeSlot(s, id, TransColumnSymName, "SPY"); },
       true},
      {"quantity of a batch",
       [](HTransDAO& s, const std::string& id) {
         TransRecord rec;
         if (!s.GetTransaction(id, rec)) return false;
         rec.Set(TransColumnQty, "12");
         return s.ModifyTransactions({rec}, {TransColumnQty});
       },
       true},
  };
  Database* db = Database::Instance();
  for (const Held& h : held) {
    for (const Write& w : writes) {
      const bool holds = w.keyChange ? h.keyChangeHeld : h.deletionHeld;
      for (const auto& [rightName, right, allowed] :
           std::vector<std::tuple<const char*, TradeWriteRight, bool>>{
               {"without a right", none, !holds}, {"with its owner's right", h.owner, true},
               {"with another event's right", h.foreign, !holds}}) {
        SCOPED_TRACE(std::string(h.name) + ", " + w.name + ", " + rightName);
        // Each write inside a transaction taken back after it.
        ASSERT_TRUE(db->BeginTransaction());
        const std::string before = Row(h.id);
        HTransDAO store(right);
        EXPECT_EQ(w.run(store, h.id), allowed);
        if (!allowed) EXPECT_EQ(Row(h.id), before);
        if (allowed) EXPECT_NE(Row(h.id), before);
        ASSERT_TRUE(db->EndTransaction(2));
      }
    }
  }
}

// A right built for one event lets through that event's holds only: a
// trade another event of the same kind holds (alone, or together with the
// right's own event) stays refused to it, while a right for its kind's
// events at large lets every hold of its kind through.
TEST_F(StoreDoorTest, ARightForOneEventIsRefusedAnotherEventsHolds) {
  const long long exercise = std::stoll(ScalarOf("select event_id from event_table where gen_trans_id = 205"));
  const long long cover = std::stoll(ScalarOf("select event_id from event_table where trans_id = 206"));
  // A second action of ACME that made 204; a second mark-to-market event.
  AddTrade(204, 1, "ACME", TransActionBuy, "2009-01-10", 1000);
  AddTrade(212, 1, "ACME", TransActionJournalOut, "2009-04-01", 1000);
  ASSERT_TRUE(Exec("insert into corp_event_table (event_id, event_type, event_multiple, event_divisor, event_date, "
                   "sym_name, ca_record_date, ca_applied) values (8, 0, 2000000, 1000000, '2009-04-01 12:00:00', "
                   "'ACME', '2009-04-01 12:00:00', 1)"));
  ASSERT_TRUE(Exec("insert into ca_trans_table (event_id, close_trans_id, open_trans_id, orig_trans_id) values "
                   "(8, 212, 204, NULL)"));
  ASSERT_TRUE(Exec("insert into m2m_event_table (event_id, event_date, acct_id) values (4, '2010-12-31 12:00:00', 1)"));
  struct Case {
    const char* name;
    std::string id;
    TradeWriteRight right;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"the exercise's own generated trade", "205", TradeWriteRight::OptionEvent(exercise), true},
      {"the covered call's trade, to the exercise's right", "206", TradeWriteRight::OptionEvent(exercise), false},
      {"the covered call's own trade", "206", TradeWriteRight::OptionEvent(cover), true},
      {"the exercise's trade, to the covered call's right", "205", TradeWriteRight::OptionEvent(cover), false},
      {"either, to a right for both", "206", TradeWriteRight::OptionEvent(exercise).And(cover), true},
      {"the exercise's trade, to option events at large", "205", TradeWriteRight::OptionEvent(), true},
      {"the split's made lot", "203", TradeWriteRight::CorporateAction(9), true},
      {"the split's made lot, to the other action's right", "203", TradeWriteRight::CorporateAction(8), false},
      {"the other action's made lot", "204", TradeWriteRight::CorporateAction(8), true},
      {"the mark-to-market's lot", "207", TradeWriteRight::MarkToMarket(3), true},
      {"the mark-to-market's lot, to another one's right", "207", TradeWriteRight::MarkToMarket(4), false},
      // No event's number carries over to another kind's.
      {"the option event's trade, to an action numbered alike", "205", TradeWriteRight::CorporateAction(exercise),
       false},
  };
  Database* db = Database::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool deletion : {true, false}) {
      ASSERT_TRUE(db->BeginTransaction());
      const std::string before = Row(c.id);
      HTransDAO store(c.right);
      const bool written = deletion ? store.DeleteTransactions(c.id, true) : ChangeSlot(store, c.id, TransColumnQty, "12");
      EXPECT_EQ(written, c.allowed) << (deletion ? "deletion" : "quantity");
      if (c.allowed) EXPECT_NE(Row(c.id), before);
      if (!c.allowed) {
        EXPECT_EQ(Row(c.id), before);
        EXPECT_EQ(store.RefusedTradeId(), c.id);
      }
      ASSERT_TRUE(db->EndTransaction(2));
    }
  }

  // A trade two option events hold goes with neither one's right alone.
  ASSERT_TRUE(Exec("insert into event_table (event_type, event_date, event_qty, trans_id, gen_trans_id) values "
                   "(5, '2009-05-03 12:00:00', 1000000, 120, 205)"));
  HTransDAO exerciseOnly(TradeWriteRight::OptionEvent(exercise));
  EXPECT_FALSE(exerciseOnly.DeleteTransactions("205", true));
  EXPECT_EQ(exerciseOnly.RefusedTradeId(), "205");
  EXPECT_EQ(exerciseOnly.RefusedHolds(), unsigned(kHoldOptionEvent));
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where trans_id = 205"), "1");
}

// What a re-apply keeps (the account, the note, the fees) may change on a
// made lot without a right: the symbol's corporate actions are queued from
// the lot's date, the account move's as well.
TEST_F(StoreDoorTest, AMadeLotsAccountNoteAndFeesChangeWithTheirReapplyQueued) {
  HTransDAO store;
  TransRecord rec = Stored("203");
  rec.Set(TransColumnAcctId, "2");
  rec.Set(TransColumnNoteUser, "moved by hand");
  rec.Set(TransColumnCommission, "3.5");
  m_engine.m_queued.clear();
  ASSERT_TRUE(store.ModifyTransaction(rec));
  EXPECT_EQ(ScalarOf("select concat(acct_id, ' ', trans_note_user, ' ', round(trans_commission / 1000000, 2)) from "
                     "trans_table where trans_id = 203"),
            "2 moved by hand 3.50");
  ASSERT_FALSE(m_engine.m_queued.empty());
  EXPECT_EQ(m_engine.m_queued.front().first, "ACME");
  EXPECT_EQ(m_engine.m_queued.front().second.substr(0, 10), "01/10/2009");

  // The account move of Transfer Transactions: back to Main, queued alike.
  m_engine.m_queued.clear();
  AccountsTable accounts;
  ASSERT_TRUE(accounts.MoveTransactions(2, 1, "203"));
  EXPECT_EQ(ScalarOf("select acct_id from trans_table where trans_id = 203"), "1");
  ASSERT_EQ(m_engine.m_queued.size(), 1u);
  EXPECT_EQ(m_engine.m_queued.front().first, "ACME");
  EXPECT_EQ(m_engine.m_queued.front().second.substr(0, 10), "01/10/2009");
}

// The lock a corporate action put on the lot it closed is the action's: a
// write of the whole record without the right keeps it, and neither it nor
// a lock of its own is set or cleared without the right.
TEST_F(StoreDoorTest, AnActionsLockStaysTheActions) {
  HTransDAO store;
  TransRecord rec = Stored("201");
  rec.Set(TransColumnLockId, "");
  rec.Set(TransColumnQty, "8");
  ASSERT_TRUE(store.ModifyTransaction(rec));
  EXPECT_EQ(ScalarOf("select concat(round(trans_qty / 1000000), ' ', IFNULL(lock_id, 'NULL')) from trans_table "
                     "where trans_id = 201"),
            "8 2");
  EXPECT_FALSE(store.SetLock("201", 0));
  EXPECT_FALSE(store.SetLock("210", 2));
  rec = Stored("201");
  rec.Set(TransColumnLockId, "");
  EXPECT_FALSE(store.ModifyTransactions({rec}, {TransColumnLockId}));
  rec = Stored("210");
  rec.Set(TransColumnLockId, "2");
  EXPECT_FALSE(store.ModifyTransaction(rec));
  EXPECT_EQ(ScalarOf("select concat(IFNULL((select lock_id from trans_table where trans_id = 201), 'NULL'), ' ', "
                     "IFNULL((select lock_id from trans_table where trans_id = 210), 'NULL'))"),
            "2 NULL");
  HTransDAO action(TradeWriteRight::CorporateAction());
  EXPECT_TRUE(action.SetLock("201", 0));
  EXPECT_EQ(ScalarOf("select IFNULL(lock_id, 'NULL') from trans_table where trans_id = 201"), "NULL");
}

// The session's count of a handler status since the first read of it (what
// reading it costs alone taken off), around `read`.
long long HandlerCountOver(const std::string& variable, const std::function<void()>& read) {
  const std::string sql =
      "select variable_value from information_schema.session_status where variable_name = '" + variable + "'";
  const long long first = std::stoll(ScalarOf(sql));
  const long long alone = std::stoll(ScalarOf(sql)) - first;
  const long long before = std::stoll(ScalarOf(sql));
  read();
  return std::stoll(ScalarOf(sql)) - before - alone;
}

// The holds the fixture stores, by trade.
const std::map<std::string, unsigned> kStoredHolds = {
    {"201", kHoldActionOrigin},
    {"202", kHoldActionClose | kHoldActionOrigin},  // its link, and the action's lock on it
    {"203", kHoldMadeLot},
    {"205", kHoldOptionEvent},
    {"206", kHoldOptionEvent},
    {"207", kHoldMarkToMarket},
    {"208", kHoldOptionEvent},
    {"209", 0u},
    {"210", 0u},
    {"211", kHoldMarkToMarket},
};

// The holds of a long list of trades are read by lookups of the trades asked
// about: no table is read whole, however few rows the server believes a
// table holds (here fewer than the ids asked about, as when its statistics
// predate the thousands of rows an action has just written), and each
// trade gets its holds; for ids asked one by one (every other id) as for a
// run of consecutive ids.
TEST_F(StoreDoorTest, TheHoldsOfALongListAreLookedUpNeverReadFromWholeTables) {
  ASSERT_TRUE(Exec("analyze table trans_table, ca_trans_table, grp_table, event_table, m2m_trans_table"));
  std::map<std::string, unsigned> holds;
  // Once before, so that what the connection reads at its first use of the
  // tables is not counted.
  ASSERT_TRUE(ReadTradeHolds({"201"}, holds));
  for (int step : {1, 2}) {
    SCOPED_TRACE("every " + std::to_string(step) + " id");
    std::vector<std::string> ids;
    for (int id = 201; id <= 211; ++id) ids.push_back(std::to_string(id));
    for (int id = 5000; ids.size() < 2500; id += step) ids.push_back(std::to_string(id));
    holds.clear();
    // The session's count of rows read by scanning a table.
    EXPECT_EQ(HandlerCountOver("HANDLER_READ_RND_NEXT", [&] { ASSERT_TRUE(ReadTradeHolds(ids, holds)); }), 0);
    for (const auto& [id, hold] : kStoredHolds) EXPECT_EQ(holds[id], hold) << id;
    EXPECT_EQ(holds[ids.back()], 0u);
    EXPECT_EQ(holds.size(), ids.size());
  }
}

// The trades an event makes are stored one after another: a run of
// consecutive ids is read as one range of each index, so its lookups do not
// grow with its length.
TEST_F(StoreDoorTest, ARunOfConsecutiveTradesIsReadAsOneRangeOfEachIndex) {
  std::vector<std::string> ids;
  for (int id = 201; id <= 211; ++id) ids.push_back(std::to_string(id));
  for (int id = 5000; id < 7500; ++id) ids.push_back(std::to_string(id));
  std::map<std::string, unsigned> holds;
  ASSERT_TRUE(ReadTradeHolds({"201"}, holds));
  holds.clear();
  // The session's count of index lookups: a few for each range, each table
  // and each row found; one for each id when the ids are looked up one by one.
  EXPECT_LT(HandlerCountOver("HANDLER_READ_KEY", [&] { ASSERT_TRUE(ReadTradeHolds(ids, holds)); }), 100);
  for (const auto& [id, hold] : kStoredHolds) EXPECT_EQ(holds[id], hold) << id;
  EXPECT_EQ(holds["7499"], 0u);
  EXPECT_EQ(holds.size(), ids.size());
}

// A list of trades, read at once, gives each trade the holds it has when it
// is read alone, in every mix of runs and single ids, with ids repeated or
// written with leading zeros; and a write is refused for the first trade a
// hold the write's right does not let through holds, as read alone.
TEST_F(StoreDoorTest, AListsHoldsAgreeWithEachTradeReadAlone) {
  std::map<int, unsigned> alone;
  for (int id = 196; id <= 216; ++id) {
    std::map<std::string, unsigned> one;
    ASSERT_TRUE(ReadTradeHolds({std::to_string(id)}, one));
    alone[id] = one[std::to_string(id)];
  }
  for (const auto& [id, hold] : kStoredHolds) ASSERT_EQ(alone[std::stoi(id)], hold) << id;
  const std::vector<TradeWriteRight> rights = {TradeWriteRight(), TradeWriteRight::CorporateAction(),
                                               TradeWriteRight::OptionEvent(), TradeWriteRight::MarkToMarket(),
                                               TradeWriteRight::Archive()};
  std::mt19937 random(166);
  for (int round = 0; round < 30; ++round) {
    std::vector<std::string> ids;
    std::vector<int> numbers;
    for (int id = 196; id <= 216; ++id) {
      if (random() % 3 == 0) continue;
      const int copies = random() % 5 == 0 ? 2 : 1;
      for (int copy = 0; copy < copies; ++copy) {
        ids.push_back((random() % 4 == 0 ? "00" : "") + std::to_string(id));
        numbers.push_back(id);
      }
    }
    // In an order of their own.
    std::vector<std::size_t> order(ids.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    std::vector<std::string> shuffled;
    std::vector<int> shuffledNumbers;
    for (std::size_t i : order) {
      shuffled.push_back(ids[i]);
      shuffledNumbers.push_back(numbers[i]);
    }
    std::string listed;
    for (const std::string& id : shuffled) listed += id + " ";
    SCOPED_TRACE(listed);
    std::map<std::string, unsigned> holds;
    ASSERT_TRUE(ReadTradeHolds(shuffled, holds));
    for (std::size_t i = 0; i < shuffled.size(); ++i) EXPECT_EQ(holds[shuffled[i]], alone[shuffledNumbers[i]]);
    for (const TradeWriteRight& right : rights) {
      const unsigned refusing = kHoldsAgainstDeletion & ~HoldsOfWork(right);
      std::string expectedId;
      for (std::size_t i = 0; i < shuffled.size() && expectedId.empty(); ++i)
        if (alone[shuffledNumbers[i]] & refusing) expectedId = shuffled[i];
      std::string heldId;
      unsigned heldBy = 0;
      ASSERT_TRUE(FindHeldTrade(shuffled, kHoldsAgainstDeletion, right, heldId, heldBy));
      EXPECT_EQ(heldId, expectedId);
      if (!expectedId.empty())
        EXPECT_EQ(heldBy, alone[std::stoi(expectedId)] & refusing);
    }
  }
}

}  // namespace
