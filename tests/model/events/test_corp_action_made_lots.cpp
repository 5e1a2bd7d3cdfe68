// What a re-applied corporate action made before and makes no more, and what
// the user did to the lots it made: a fraction sale or a gain lot the action
// no longer makes goes whole, trades, pair and link together; a made lot the
// user designated a sale against or locked is never rewritten under that
// sale or lock; a liquidation's own lock never stops its re-apply; a kept
// trade's basis adjustment follows the lot's amount; and every unit that
// does not land is told, naming the change that met it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ledgerbase/Database.h"
#include "ledgerbase/TransactionScope.h"
#include "model/accounts/HSession.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/EventRecord.h"
#include "model/events/EventTable.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "tests/model/events/CorpEngineFixture.h"

using corpeventtest::CorpEngineTest;
using corpeventtest::EarlierBuildCommits;

namespace {

class CorpActionMadeLotsTest : public CorpEngineTest {
 protected:
  int Apply(const CorpActionRow& row) {
    const int event = Insert(row);
    EXPECT_GT(event, 0);
    m_engine->QueueSymbol(row.Get(CorpActionRow::kSymName), "");
    FollowUp();
    EXPECT_TRUE(Table()->IsApplied(event));
    return event;
  }

  static std::string Amount(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
  }

  // The open lots of the grouping, "quantity@price" in ascending order.
  std::string OpenLots(const std::string& symbol) const {
    std::vector<std::string> lots;
    auto range = m_manager->GetGroups()->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second->m_GroupType == GroupTypeOpenOnly && it->second->m_Open)
        lots.push_back(FormatNumber(it->second->m_Quantity, false, 6, true) + "@" +
                       Amount(it->second->m_Open->m_UnitPrice));
    std::sort(lots.begin(), lots.end());
    std::string text;
    for (const std::string& lot : lots) text += (text.empty() ? "" : ", ") + lot;
    return text;
  }

  // The pairs of the grouping that report a gain or loss (not the actions'
  // own closing pairs, type 7): "quantity@open->close" in ascending order.
  std::string Realized(const std::string& symbol) const {
    std::vector<std::string> pairs;
    auto range = m_manager->GetGroups()->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it) {
      const HTaxGroupPair* pair = it->second;
      if (!pair->m_Open || !pair->m_Close || pair->m_GroupType == GroupTypeOpenOnly ||
          pair->m_GroupType == GroupTypeQMManagedCA)
        continue;
      pairs.push_back(FormatNumber(pair->m_Quantity, false, 6, true) + "@" + Amount(pair->m_Open->m_UnitPrice) +
                      "->" + Amount(pair->m_Close->m_UnitPrice));
    }
    std::sort(pairs.begin(), pairs.end());
    std::string text;
    for (const std::string& pair : pairs) text += (text.empty() ? "" : ", ") + pair;
    return text;
  }

  // The grouping's pair closed by the trade.
  HTaxGroupPair* PairClosedBy(const std::string& symbol, const std::string& close) const {
    auto range = m_manager->GetGroups()->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second->m_Close && it->second->m_Close->m_Id == close) return it->second;
    return nullptr;
  }

  // How much of the trade the grouping holds, in every pair that has it.
  double GroupedOf(const std::string& symbol, const std::string& id) const {
    double held = 0;
    auto range = m_manager->GetGroups()->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second->m_Open && it->second->m_Open->m_Id == id) held += it->second->m_Quantity;
    return held;
  }

  static std::string ReopenedId(int event, const std::string& origin) {
    return Scalar("select c.open_trans_id from ca_trans_table c, trans_table t where c.event_id = " +
                  std::to_string(event) + " and c.orig_trans_id = " + origin +
                  " and t.trans_id = c.open_trans_id order by t.trans_qty desc limit 1");
  }

  // Everything the corporate actions stored, and the trades.
  static std::string Stored() {
    return Scalar("select group_concat(concat(event_id, ':', ifnull(open_trans_id, ''), '/', close_trans_id, '/', "
                  "orig_trans_id) order by event_id, close_trans_id) from ca_trans_table") +
           " | " +
           Scalar("select group_concat(concat(grp_type, ':', trans_id_open, '/', trans_id_close, '/', grp_qty, '/', "
                  "grp_locked) order by grp_id) from grp_table") +
           " | " +
           Scalar("select group_concat(concat(trans_id, ':', sym_name, ' ', trans_qty, '@', trans_unitprice, '+', "
                  "ifnull(trans_baseadj, 0), ' ', ifnull(lock_id, 0)) order by trans_id) from trans_table");
  }

  std::string Notices() {
    std::string text;
    for (const std::string& notice : m_engine->TakeNotices()) text += notice + "\n";
    return text;
  }

};

// ---------------------------------------------------------------------------
// What an action no longer makes

TEST_F(CorpActionMadeLotsTest, AFractionTheFirstLotNoLongerMakesGoesWithItsTradesPairAndLink) {
  struct Case {
    const char* name;
    int type;
    const char* target;
    const char* newQty;
    const char* oldQty;
    const char* remPrice;
    const char* before;  // the target's open lots and realized pairs before the change
    const char* after;   // and after it
  };
  const Case cases[] = {
      {"reverse split", CorpEventTypeRevSplit, "IBM", "1", "2", "85", "45@80.00, 50@80.00 | 0.5@80.00->85.00",
       "45@80.00, 50@80.00 | 1@40.00->45.00"},
      {"merger", CorpEventTypeMerge, "NEWCO", "3", "2", "30", "135@26.67, 151@26.67 | 0.5@26.67->30.00",
       "135@26.67, 150@26.67 | "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // The first lot makes a fraction, the second none.
    const std::string first = Trade("IBM", TransActionBuy, "01/10/2012", 101, 40);
    const std::string second = Trade("IBM", TransActionBuy, "03/01/2012", 90, 40);
    FollowUp();
    CorpActionRow row = Event(c.type, "IBM", c.target, "06/01/2012", 1, c.newQty, c.oldQty);
    row.Set(CorpActionRow::kFracMgmtType, std::to_string(FractMgmtCloseAtPrice));
    row.Set(CorpActionRow::kEventRemPrice, c.remPrice);
    const int event = Apply(row);
    ASSERT_EQ(OpenLots(c.target) + " | " + Realized(c.target), c.before);

    // A sale before the action takes one share of the first lot: it makes
    // no fraction any more.
    const std::string sold = Trade("IBM", TransActionSale, "04/02/2012", 1, 45);
    FollowUp();
    EXPECT_EQ(Notices(), "");
    EXPECT_EQ(OpenLots(c.target) + " | " + Realized(c.target), c.after);
    EXPECT_EQ(Realized("IBM"), "1@40.00->45.00");
    EXPECT_EQ(Scalar("select count(*) from trans_table where trans_qty = 500000"), "0");
    EXPECT_EQ(Scalar("select count(*) from ca_trans_table where event_id = " + std::to_string(event)), "2");
    EXPECT_EQ(Scalar("select count(*) from grp_table where grp_type = " + std::to_string(GroupTypeManual)), "0");
    // Every closing trade an action made is in a pair of its own.
    EXPECT_EQ(Scalar("select count(*) from trans_table t where t.lock_id = 2 and t.trans_pos <> 1 and not exists "
                     "(select 1 from grp_table g where g.trans_id_close = t.trans_id)"),
              "0");

    // The same after a start, and after the action is deleted: the lots as
    // bought, the sale matched at the price paid.
    const std::string stored = Stored();
    Start();
    EXPECT_EQ(Stored(), stored);
    EXPECT_EQ(Notices(), "");
    ASSERT_TRUE(Table()->erase(event));
    m_manager->RegroupIfDirty();
    EXPECT_EQ(OpenLots("IBM"), "100@40.00, 90@40.00");
    EXPECT_EQ(Realized("IBM"), "1@40.00->45.00");
    EXPECT_EQ(OpenLots(c.target), c.target == std::string("IBM") ? "100@40.00, 90@40.00" : "");
    EXPECT_EQ(Scalar("select count(*) from trans_table"), "3");
    (void)first;
    (void)second;
    (void)sold;
  }
}

TEST_F(CorpActionMadeLotsTest, AGainLotTheFirstLotNoLongerMakesGoesAndNoStartTakesItForAMissedLot) {
  // A return of 5 a share: beyond the first lot's basis (a gain of 404),
  // within the second's.
  const std::string first = Trade("IBM", TransActionBuy, "01/10/2012", 101, 1);
  Trade("IBM", TransActionBuy, "03/01/2012", 50, 10);
  FollowUp();
  CorpActionRow row = Event(CorpEventTypeReturnCapital, "IBM", "IBM", "06/01/2012", 1);
  row.Set(CorpActionRow::kEventPrice, "5");
  row.Set(CorpActionRow::kEventRemPrice, "5");
  const int event = Apply(row);
  ASSERT_EQ(OpenLots("IBM"), "101@0.00, 50@5.00");
  ASSERT_EQ(Realized("IBM"), "101@0.00->4.00");

  // The first lot's price was 6: the return is within its basis.
  HTransDAO store;
  TransRecord rec;
  ASSERT_TRUE(store.GetTransaction(first, rec));
  rec.Set(TransColumnUnitPrice, "6");
  rec.Set(TransColumnTotal, "606");
  ASSERT_TRUE(store.ModifyTransaction(rec));
  FollowUp();
  EXPECT_EQ(Notices(), "");
  EXPECT_EQ(OpenLots("IBM"), "101@1.00, 50@5.00");
  EXPECT_EQ(Realized("IBM"), "");
  EXPECT_EQ(Scalar("select count(*) from ca_trans_table where event_id = " + std::to_string(event)), "2");
  EXPECT_EQ(Scalar("select count(*) from trans_table"), "6");

  // A start finds no lot the action missed, and changes nothing.
  const std::string stored = Stored();
  Start();
  EXPECT_EQ(Stored(), stored);
  EXPECT_EQ(Notices(), "");
  EXPECT_EQ(OpenLots("IBM"), "101@1.00, 50@5.00");
  EXPECT_EQ(Realized("IBM"), "");
}

// ---------------------------------------------------------------------------
// A made lot the user designated a sale against, or locked

TEST_F(CorpActionMadeLotsTest, AMadeLotInTheUsersMatchOrLockIsNeverRewrittenUnderIt) {
  struct Case {
    const char* name;
    bool lock;
    const char* use;
    const char* remedy;
  };
  const Case cases[] = {
      {"designated", false, "designated against it", "Undo that designation or unlock that group"},
      {"locked", true, "a locked group with the sale of 09/01/2012", "Undo that designation or unlock that group"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const std::string bought = Trade("IBM", TransActionBuy, "01/10/2012", 100, 40);
    FollowUp();
    const int split = Apply(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2012", 1, "2", "1"));
    const std::string made = ReopenedId(split, bought);
    ASSERT_FALSE(made.empty());
    // A sale of 150 of the split's 200 @ 20.
    const std::string sale = Trade("IBM", TransActionSale, "09/01/2012", 150, 25);
    FollowUp();
    HTaxGroupPair* matched = PairClosedBy("IBM", sale);
    ASSERT_TRUE(matched && matched->m_Open && matched->m_Open->m_Id == made);
    if (c.lock) {
      ASSERT_TRUE(HGroupLocker::Instance()->LockGroup("IBM", std::to_string(matched->m_Id)));
    } else {
      // As the manual grouping stores a designation.
      HTaxGroupPair* designated = matched->Clone();
      designated->m_GroupType = GroupTypeManual;
      HGroupDAO groups;
      ASSERT_TRUE(groups.insert(designated));
      m_manager->AddFixedGroup(designated);
      m_manager->MarkSymbolDirty("IBM");
    }
    m_manager->RegroupIfDirty();
    ASSERT_EQ(OpenLots("IBM"), "50@20.00");

    // An earlier buy is split beside the made lot, which stays as it is.
    const std::string early = Trade("IBM", TransActionBuy, "04/02/2012", 40, 30);
    FollowUp();
    EXPECT_EQ(Notices(), "");
    EXPECT_EQ(ReopenedId(split, bought), made);
    EXPECT_EQ(Scalar("select concat(round(trans_qty / 1000000), '@', round(trans_unitprice / 1000000)) from "
                     "trans_table where trans_id = " + ReopenedId(split, early)),
              "80@15");
    EXPECT_EQ(Scalar("select round(trans_qty / 1000000) from trans_table where trans_id = " + made), "200");
    EXPECT_EQ(OpenLots("IBM"), "50@20.00, 80@15.00");
    EXPECT_EQ(GroupedOf("IBM", made), 200.0);

    // An earlier sale would shrink the made lot under the sale: refused,
    // nothing changes, and the notice names the lot, what holds it and the
    // sale that met it.
    const std::string before = Stored();
    // Stored as an earlier build stored it: without its re-apply.
    std::string earlier;
    {
      EarlierBuildCommits asBefore;
      earlier = Trade("IBM", TransActionSale, "03/01/2012", 30, 35);
    }
    EXPECT_FALSE(m_engine->ApplyPending());
    m_manager->RegroupIfDirty();
    const std::string notice = Notices();
    EXPECT_NE(notice.find("The split of IBM on 06/01/2012 was not applied again"), std::string::npos) << notice;
    EXPECT_NE(notice.find("the lot of 200 IBM it generated (Trans. ID " + made + ")"), std::string::npos) << notice;
    EXPECT_NE(notice.find(c.use), std::string::npos) << notice;
    EXPECT_NE(notice.find("(Trans. ID " + sale + ")"), std::string::npos) << notice;
    EXPECT_NE(notice.find("30 IBM sold on 03/01/2012 (Trans. ID " + earlier + ")"), std::string::npos) << notice;
    EXPECT_NE(notice.find(c.remedy), std::string::npos) << notice;
    EXPECT_EQ(notice.find("Delete that event"), std::string::npos) << notice;
    std::string after = Stored();
    // The sale is the one row more.
    EXPECT_EQ(after.substr(0, after.rfind(',')), before);
    EXPECT_EQ(Scalar("select round(trans_qty / 1000000) from trans_table where trans_id = " + made), "200");
    EXPECT_EQ(GroupedOf("IBM", made), 200.0);
    ASSERT_NE(PairClosedBy("IBM", sale), nullptr);
    EXPECT_EQ(PairClosedBy("IBM", sale)->m_Quantity, 150.0);

    // A start keeps it so.
    Start();
    after = Stored();
    EXPECT_EQ(after.substr(0, after.rfind(',')), before);
    EXPECT_EQ(GroupedOf("IBM", made), 200.0);
    EXPECT_EQ(PairClosedBy("IBM", sale)->m_Quantity, 150.0);
  }
}

// ---------------------------------------------------------------------------
// Liquidations

TEST_F(CorpActionMadeLotsTest, AnEarlierBuyIsLiquidatedWithTheOthersAndTheDeleteSaysToUnlockFirst) {
  Trade("IBM", TransActionBuy, "01/15/2003", 100, 10);
  FollowUp();
  CorpActionRow liquidation = Event(CorpEventTypeLiquidation, "IBM", "IBM", "05/01/2004", 1);
  liquidation.Set(CorpActionRow::kEventRemPrice, "4");
  const int event = Apply(liquidation);
  ASSERT_EQ(OpenLots("IBM"), "");

  // A buy before it is liquidated with the others; a sale before it takes
  // its shares from the first lot.
  Trade("IBM", TransActionBuy, "02/01/2004", 50, 8);
  FollowUp();
  Trade("IBM", TransActionSale, "03/01/2004", 20, 12);
  FollowUp();
  EXPECT_EQ(Notices(), "");
  EXPECT_TRUE(m_engine->GetBlocked().empty());
  EXPECT_EQ(OpenLots("IBM"), "");
  EXPECT_EQ(Realized("IBM"), "20@10.00->12.00, 50@8.00->4.00, 80@10.00->4.00");
  EXPECT_EQ(Scalar("select group_concat(concat(round(trans_qty / 1000000), '@', round(trans_unitprice / 1000000)) "
                   "order by trans_qty) from trans_table where sym_name = '$CASH$'"),
            "50@4,80@4");
  EXPECT_EQ(Scalar("select group_concat(concat(grp_type, '/', grp_locked, '/', round(grp_qty / 1000000)) order by "
                   "grp_qty) from grp_table"),
            "0/1/50,0/1/80");
  const std::string stored = Stored();
  Start();
  EXPECT_EQ(Stored(), stored);

  // Its delete stays refused by its locked groups, and says what to do.
  qmtest::Messages().Clear();
  EXPECT_FALSE(Table()->erase(event));
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_NE(qmtest::Messages().Messages()[0].text.find("Unlock those groups first"), std::string::npos);
  EXPECT_EQ(Stored(), stored);
}

// ---------------------------------------------------------------------------
// Smaller

TEST_F(CorpActionMadeLotsTest, AKeptTradesBasisAdjustmentFollowsTheLotsAmount) {
  const std::string bought = Trade("IBM", TransActionBuy, "01/10/2012", 100, 40);
  FollowUp();
  const int split = Apply(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2012", 1, "2", "1"));
  const std::string made = ReopenedId(split, bought);
  ASSERT_EQ(Scalar("select trans_baseadj from trans_table where trans_id = " + made), "0");

  // A commission of 10 paid on the buy: the made lot carries it, whatever
  // the order the amounts were entered in.
  HTransDAO store;
  TransRecord rec;
  ASSERT_TRUE(store.GetTransaction(bought, rec));
  rec.Set(TransColumnCommission, "10");
  rec.Set(TransColumnTotal, "4010");
  ASSERT_TRUE(store.ModifyTransaction(rec));
  FollowUp();
  EXPECT_EQ(ReopenedId(split, bought), made);
  EXPECT_EQ(Scalar("select concat(round(trans_qty / 1000000), '@', round(trans_unitprice / 1000000), '+', "
                   "round(trans_baseadj / 1000000, 2), '=', round(trans_total / 1000000, 2)) from trans_table where "
                   "trans_id = " + made),
            "200@20+10.00=4010.00");
}

TEST_F(CorpActionMadeLotsTest, ARefusalListsOnlyTheLotsTheActionMissed) {
  const std::string bought = Trade("IBM", TransActionBuy, "01/10/2012", 100, 40);
  FollowUp();
  const int first = Apply(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2012", 1, "2", "1"));
  const std::string once = ReopenedId(first, bought);
  // A Journal Out of the first split's lot, then a second split.
  JournalEventRecord record;
  record.Set(EventRecord::kTransId, once);
  record.Set(EventRecord::kEventType, "0");
  record.Set(EventRecord::kEventDate, "08/01/2012 12:00:00");
  record.Set(EventRecord::kEventQty, "50");
  record.Set(EventRecord::kSymbol, "IBM");
  EventTable events;
  ASSERT_TRUE(events.InsertJournalEvent(record));
  m_manager->RegroupIfDirty();
  const int second = Apply(Event(CorpEventTypeSplit, "IBM", "IBM", "09/04/2012", 1, "2", "1"));
  const std::string twice = ReopenedId(second, once);
  ASSERT_FALSE(twice.empty());
  ASSERT_EQ(OpenLots("IBM"), "300@10.00");

  // An earlier sale would shrink the lot the Journal Out took from.
  // Stored as an earlier build stored it: without its re-apply.
  std::string sold;
  {
    EarlierBuildCommits asBefore;
    sold = Trade("IBM", TransActionSale, "04/02/2012", 40, 30);
  }
  EXPECT_FALSE(m_engine->ApplyPending());
  m_manager->RegroupIfDirty();
  const std::string notice = Notices();
  EXPECT_NE(notice.find("The split of IBM on 06/01/2012 was not applied again"), std::string::npos) << notice;
  EXPECT_NE(notice.find("a Journal Out event of 08/01/2012"), std::string::npos) << notice;
  EXPECT_NE(notice.find("40 IBM sold on 04/02/2012 (Trans. ID " + sold + ")"), std::string::npos) << notice;
  // The second split's lot is none the first one missed.
  EXPECT_EQ(notice.find("Trans. ID " + twice + ")"), std::string::npos) << notice;
}

}  // namespace
