// A corporate action applied again keeps the pairs and trades it made
// before, and what the grouping holds of them is what the store holds: the
// trades as they are now, the locks of every action that closes a lot, the
// account the user moved a made lot to. Most are cases the differential test
// found, each on the smallest history that shows it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/HDateTime.h"
#include "model/accounts/HSession.h"
#include "model/events/CorpActionEngine.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransRecord.h"
#include "tests/model/events/CorpEngineFixture.h"

using corpeventtest::CorpEngineTest;

namespace {

class CorpActionKeptPairsTest : public CorpEngineTest {
 protected:
  void SetUp() override {
    CorpEngineTest::SetUp();
    ASSERT_TRUE(qmtest::InsertAccount(2, "Second"));
  }

  int Apply(CorpActionRow row) {
    const int id = Insert(row);
    EXPECT_GT(id, 0);
    EXPECT_TRUE(m_engine->ApplyAll());
    m_manager->RegroupIfDirty();
    m_engine->TakeNotices();
    return id;
  }

  // Stores the trade with the slots given changed, in one change as the
  // sheet stores it.
  static void Change(const std::string& id, const std::vector<std::pair<int, std::string>>& slots) {
    HTransDAO store;
    TransRecord rec;
    ASSERT_TRUE(store.GetTransaction(id, rec));
    for (const auto& [slot, value] : slots) rec.Set(slot, value);
    ASSERT_TRUE(store.ModifyTransaction(rec));
  }
  static void Change(const std::string& id, int slot, const std::string& value) { Change(id, {{slot, value}}); }

  // The pair of the grouping that closes the trade by an action; null when
  // there is none.
  const HTaxGroupPair* ClosingPair(const std::string& symbol, const std::string& openId) const {
    auto range = m_manager->GetGroups()->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second->m_Open && it->second->m_Close && it->second->m_Open->m_Id == openId &&
          it->second->m_GroupType == GroupTypeQMManagedCA)
        return it->second;
    return nullptr;
  }

  // "date quantity@price account" of an item.
  static std::string Describe(const HTranItem& item) {
    const HDateTime date(item.m_TradeDate);
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d/%d %.2f@%.2f acct ", date.GetMonth(), date.GetDay(), date.GetYear(),
                  item.m_Quantity, item.m_UnitPrice);
    return text + item.m_strAcctId;
  }

  static std::string StoredTrade(const std::string& id) {
    return Scalar("select concat(month(trans_dttrade), '/', day(trans_dttrade), '/', year(trans_dttrade), ' ', "
                  "round(trans_qty / 1000000, 2), '@', round(trans_unitprice / 1000000, 2), ' acct ', acct_id) "
                  "from trans_table where trans_id = " +
                  id);
  }

  static std::string Lock(const std::string& id) {
    return Scalar("select ifnull(lock_id, 'none') from trans_table where trans_id = " + id);
  }

  // The accounts of the stored corporate-action pair that opens with the
  // trade: "open account/close account", or "" when there is none.
  static std::string StoredAccounts(const std::string& openId) {
    return Scalar("select concat(o.acct_id, '/', c.acct_id) from grp_table g, trans_table o, trans_table c where "
                  "g.grp_type = " + std::to_string(GroupTypeQMManagedCA) + " and g.trans_id_open = " + openId +
                  " and o.trans_id = g.trans_id_open and c.trans_id = g.trans_id_close");
  }

  static std::string Reopened(int event, const std::string& origin) {
    return Scalar("select c.open_trans_id from ca_trans_table c, trans_table t where c.event_id = " +
                  std::to_string(event) + " and c.orig_trans_id = " + origin +
                  " and t.trans_id = c.open_trans_id order by t.trans_qty desc limit 1");
  }

};

// A lot re-dated or re-priced before an applied split keeps the split's
// pair over it under its id: the grouping's copy of the lot is the trade as
// it is now (not as it was when the split first closed it), as the store
// holds it and as a start reads it; the lot the split reopens follows the
// new price, and the symbol's other lot stays as it was. Each step changes
// the stored trade's slots as given, one step after the other.
TEST_F(CorpActionKeptPairsTest, AKeptPairHoldsTheTradeAsChanged) {
  struct Step {
    std::vector<std::pair<int, std::string>> slots;
    std::string expected;  // the changed lot, "m/d/yyyy qty@price acct N"
    std::string reopenedPrice;
  };
  struct Case {
    std::string symbol;
    bool changeFirst;  // the first lot (100@40) changes, else the second (50@44)
    bool groupsLoadedFirst;  // the groups read again before the split is applied
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"IBM", true, false, {{{{TransColumnDtTrade, "01/05/2012"}}, "1/5/2012 100.00@40.00 acct 1", "20.00"}}},
      {"HPQ", true, false, {{{{TransColumnUnitPrice, "42"}}, "1/10/2012 100.00@42.00 acct 1", "21.00"}}},
      {"KIDS",
       false,
       true,
       {{{{TransColumnDtTrade, "04/02/2012"}, {TransColumnQty, "50"}, {TransColumnUnitPrice, "44"},
          {TransColumnTotal, "2200"}},
         "4/2/2012 50.00@44.00 acct 1",
         "22.00"},
        {{{TransColumnDtTrade, "04/02/2012"}, {TransColumnQty, "50"}, {TransColumnUnitPrice, "36"},
          {TransColumnTotal, "1800"}},
         "4/2/2012 50.00@36.00 acct 1",
         "18.00"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    const std::string first = Trade(c.symbol, TransActionBuy, "01/10/2012", 100, 40);
    const std::string second = Trade(c.symbol, TransActionBuy, "03/01/2012", 50, 44);
    const std::string lot = c.changeFirst ? first : second;
    const std::string other = c.changeFirst ? second : first;
    if (c.groupsLoadedFirst) m_manager->LoadGroups();
    const int split = Apply(Event(CorpEventTypeSplit, c.symbol, c.symbol, "06/01/2012", 1, "2", "1"));
    const HTaxGroupPair* before = ClosingPair(c.symbol, lot);
    ASSERT_NE(before, nullptr);
    const std::int64_t pairId = before->m_Id;
    const std::string storedPairId = Scalar("select grp_id from grp_table where trans_id_open = " + lot +
                                            " and grp_type = " + std::to_string(GroupTypeQMManagedCA));
    ASSERT_FALSE(storedPairId.empty());
    const HTaxGroupPair* otherPair = ClosingPair(c.symbol, other);
    ASSERT_NE(otherPair, nullptr);
    const std::string otherAsIs = Describe(*otherPair->m_Open);
    ASSERT_EQ(otherAsIs, StoredTrade(other));

    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.expected);
      ASSERT_NO_FATAL_FAILURE(Change(lot, step.slots));
      FollowUp();
      const HTaxGroupPair* after = ClosingPair(c.symbol, lot);
      ASSERT_NE(after, nullptr);
      EXPECT_EQ(after->m_Id, pairId);
      EXPECT_EQ(Scalar("select grp_id from grp_table where trans_id_open = " + lot), storedPairId);
      EXPECT_EQ(Describe(*after->m_Open), step.expected);
      EXPECT_EQ(StoredTrade(lot), step.expected);
      EXPECT_EQ(Scalar("select round(t.trans_unitprice / 1000000, 2) from ca_trans_table c, trans_table t where "
                       "c.event_id = " + std::to_string(split) + " and c.orig_trans_id = " + lot +
                       " and t.trans_id = c.open_trans_id"),
                step.reopenedPrice);
      otherPair = ClosingPair(c.symbol, other);
      ASSERT_NE(otherPair, nullptr);
      EXPECT_EQ(Describe(*otherPair->m_Open), otherAsIs);

      // A start reads the same.
      m_manager->LoadGroups();
      m_manager->RegroupIfDirty();
      after = ClosingPair(c.symbol, lot);
      ASSERT_NE(after, nullptr);
      EXPECT_EQ(Describe(*after->m_Open), step.expected);
    }
  }
}

// A buy moved from between a split and a merger to before the split: the
// split now closes it and the merger closes the split's lot. The buy stays
// locked by the split, which the merger's dropping of its old pair must not
// undo.
TEST_F(CorpActionKeptPairsTest, ALotMovedBeforeAnEarlierActionStaysLocked) {
  Trade("IBM", TransActionBuy, "01/10/2012", 100, 40);
  const std::string moved = Trade("IBM", TransActionBuy, "07/02/2012", 10, 30);
  const int split = Apply(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2012", 1, "2", "1"));
  Apply(Event(CorpEventTypeMerge, "IBM", "NEWCO", "09/01/2012", 2, "1", "1"));
  ASSERT_EQ(Lock(moved), "2");

  Change(moved, TransColumnDtTrade, "04/02/2012");
  FollowUp();
  ASSERT_FALSE(Reopened(split, moved).empty());
  EXPECT_EQ(Lock(moved), "2");
  EXPECT_EQ(Lock(Reopened(split, moved)), "2");
}

// A lot a split made is rewritten when its origin is re-dated; a later split
// that closes it keeps it locked.
TEST_F(CorpActionKeptPairsTest, AMadeLotRewrittenKeepsTheLockOfTheActionThatClosesIt) {
  const std::string origin = Trade("IBM", TransActionBuy, "02/17/2012", 90, 40);
  const int first = Apply(Event(CorpEventTypeSplit, "IBM", "IBM", "03/01/2012", 1, "2", "1"));
  Apply(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2012", 2, "2", "1"));
  const std::string made = Reopened(first, origin);
  ASSERT_EQ(Lock(made), "2");

  Change(origin, TransColumnDtTrade, "01/12/2012");
  FollowUp();
  EXPECT_EQ(Reopened(first, origin), made);
  EXPECT_EQ(StoredTrade(made), "1/12/2012 180.00@20.00 acct 1");
  EXPECT_EQ(Lock(made), "2");
}

// A made lot the user moved to another account (with or without a note),
// which a later split closes: the later split's pair and its closing trade
// are kept where they are stored, and the grouping holds both trades as the
// store does, in their stored accounts: after the move, after an earlier buy
// has applied both splits again over the kept lots, and as a start reads
// them.
TEST_F(CorpActionKeptPairsTest, AKeptClosingTradeIsGroupedInItsStoredAccount) {
  struct Case {
    std::string symbol;
    std::string date;
    double quantity, price;
    std::string note;  // given with the move; empty: none
    bool together;     // the groups read, then both splits applied at once
  };
  const Case cases[] = {
      {"IBM", "01/17/2012", 20, 50, "", false},
      {"HPQ", "01/10/2012", 100, 40, "moved by hand", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    const std::string origin = Trade(c.symbol, TransActionBuy, c.date, c.quantity, c.price);
    int first = 0;
    if (c.together) {
      m_manager->LoadGroups();
      first = Insert(Event(CorpEventTypeSplit, c.symbol, c.symbol, "03/01/2012", 1, "2", "1"));
      ASSERT_GT(first, 0);
      ASSERT_GT(Insert(Event(CorpEventTypeSplit, c.symbol, c.symbol, "06/01/2012", 2, "2", "1")), 0);
      ASSERT_TRUE(m_engine->ApplyAll());
      m_manager->RegroupIfDirty();
    } else {
      first = Apply(Event(CorpEventTypeSplit, c.symbol, c.symbol, "03/01/2012", 1, "2", "1"));
      Apply(Event(CorpEventTypeSplit, c.symbol, c.symbol, "06/01/2012", 2, "2", "1"));
    }
    const std::string made = Reopened(first, origin);
    ASSERT_FALSE(made.empty());
    ASSERT_EQ(StoredAccounts(made), "1/1");

    std::vector<std::pair<int, std::string>> move = {{TransColumnAcctId, "2"}};
    if (!c.note.empty()) move.emplace_back(TransColumnNoteUser, c.note);
    ASSERT_NO_FATAL_FAILURE(Change(made, move));
    FollowUp();
    const auto expectAsStored = [&](const char* when) {
      SCOPED_TRACE(when);
      EXPECT_EQ(StoredAccounts(made), "2/1");
      const HTaxGroupPair* pair = ClosingPair(c.symbol, made);
      ASSERT_NE(pair, nullptr);
      ASSERT_NE(pair->m_Close, nullptr);
      EXPECT_EQ(pair->m_Open->m_strAcctId + "/" + pair->m_Close->m_strAcctId, StoredAccounts(made));
      EXPECT_EQ(Describe(*pair->m_Close), StoredTrade(pair->m_Close->m_Id));
      EXPECT_EQ(Describe(*pair->m_Open), StoredTrade(made));
    };
    expectAsStored("moved");

    // An earlier buy applies both splits again over the kept lots.
    Trade(c.symbol, TransActionBuy, "01/05/2012", 10, 30);
    FollowUp();
    expectAsStored("applied again");

    m_manager->LoadGroups();
    m_manager->RegroupIfDirty();
    expectAsStored("started");
  }
}

// A sale the user matched by hand to a lot, then its price and date changed
// in the sheet: the grouping holds the changed sale, as a start reads it.
TEST_F(CorpActionKeptPairsTest, AChangedTradeOfAStoredPairIsGroupedAsStored) {
  const std::string lot = Trade("IBM", TransActionBuy, "01/10/2012", 100, 40);
  const std::string sale = Trade("IBM", TransActionSale, "02/10/2012", 30, 45);
  ASSERT_TRUE(qmtest::Exec("insert into grp_table (grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_qty, grp_open_qty, "
                           "trans_id_close, trans_id_open, grp_type, grp_locked) values (0, 0, 0, 30000000, 0, " +
                           sale + ", " + lot + ", " + std::to_string(GroupTypeManual) + ", 0)"));
  m_manager->LoadGroups();
  m_manager->RegroupIfDirty();
  Change(sale, TransColumnUnitPrice, "47");
  Change(sale, TransColumnDtTrade, "02/12/2012");
  FollowUp();
  auto closing = [&]() -> std::string {
    auto range = m_manager->GetGroups()->SymbolRange("IBM");
    for (auto it = range.first; it != range.second; ++it)
      if (it->second->m_Close && it->second->m_Close->m_Id == sale) return Describe(*it->second->m_Close);
    return "none";
  };
  EXPECT_EQ(closing(), "2/12/2012 30.00@47.00 acct 1");
  m_manager->LoadGroups();
  m_manager->RegroupIfDirty();
  EXPECT_EQ(closing(), "2/12/2012 30.00@47.00 acct 1");
}

// A lot a liquidation closed that it no longer closes: re-dated to after the
// liquidation, or closed by the user before it (a buy sold, a short
// covered). The liquidation no longer locks it, keeps no row for it and no
// stored pair holds it; what closed it stays stored.
TEST_F(CorpActionKeptPairsTest, ALotALiquidationNoLongerClosesIsUnlocked) {
  struct Case {
    std::string symbol;
    int open;
    std::string date;
    double quantity, price;
    bool secondLot;     // another lot of 50 that the liquidation still closes
    std::string ratio;  // the liquidation's new quantity (for 1 old)
    std::string eventPrice;
    int close;          // the closing trade's action; 0: the lot is re-dated instead
    std::string eventRows;  // the liquidation's rows left at the end
  };
  const Case cases[] = {
      {"IBM", TransActionBuy, "01/10/2012", 100, 40, true, "1", "30", 0, "1"},
      {"HPQ", TransActionBuy, "04/20/2012", 10, 43, false, "2", "", TransActionSale, "0"},
      {"KIDS", TransActionShortSale, "04/20/2012", 10, 43, false, "2", "", TransActionBuyToCover, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    const std::string lot = Trade(c.symbol, c.open, c.date, c.quantity, c.price);
    if (c.secondLot) Trade(c.symbol, TransActionBuy, "02/10/2012", 50, 44);
    FollowUp();
    CorpActionRow liquidation = Event(CorpEventTypeLiquidation, c.symbol, c.symbol, "06/01/2012", 1, c.ratio, "1");
    if (!c.eventPrice.empty()) liquidation.Set(CorpActionRow::kEventPrice, c.eventPrice);
    liquidation.Set(CorpActionRow::kEventRemPrice, "30");
    const int event = Apply(liquidation);
    ASSERT_EQ(Lock(lot), std::to_string(TransLockStatusCA));

    std::string closed = lot;
    if (c.close)
      closed = Trade(c.symbol, c.close, "05/10/2012", c.quantity, 19);
    else
      ASSERT_NO_FATAL_FAILURE(Change(lot, TransColumnDtTrade, "07/02/2012"));
    FollowUp();
    EXPECT_EQ(Lock(lot), "none");
    EXPECT_EQ(Scalar("select count(*) from ca_trans_table where orig_trans_id = " + lot), "0");
    EXPECT_EQ(Scalar("select count(*) from ca_trans_table where event_id = " + std::to_string(event)), c.eventRows);
    EXPECT_EQ(Scalar("select count(*) from grp_table where trans_id_open = " + lot + " or trans_id_close = " + lot),
              "0");
    EXPECT_NE(Scalar("select count(*) from trans_table where trans_id = " + closed), "0");
  }
}

}  // namespace
