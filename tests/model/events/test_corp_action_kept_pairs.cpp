// A corporate action applied again keeps the pairs and trades it made
// before, and what the grouping holds of them is what the store holds: the
// trades as they are now, the locks of every action that closes a lot, the
// account the user moved a made lot to.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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

  static void Change(const std::string& id, int slot, const std::string& value) {
    HTransDAO store;
    TransRecord rec;
    ASSERT_TRUE(store.GetTransaction(id, rec));
    rec.Set(slot, value);
    ASSERT_TRUE(store.ModifyTransaction(rec));
  }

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
    std::snprintf(text, sizeof text, "%d/%d %.2f@%.2f acct ", date.GetMonth(), date.GetDay(), item.m_Quantity,
                  item.m_UnitPrice);
    return text + item.m_strAcctId;
  }

  static std::string StoredTrade(const std::string& id) {
    return Scalar("select concat(month(trans_dttrade), '/', day(trans_dttrade), ' ', round(trans_qty / 1000000, 2), "
                  "'@', round(trans_unitprice / 1000000, 2), ' acct ', acct_id) from trans_table where trans_id = " +
                  id);
  }

  static std::string Lock(const std::string& id) {
    return Scalar("select ifnull(lock_id, 'none') from trans_table where trans_id = " + id);
  }

  static std::string Reopened(int event, const std::string& origin) {
    return Scalar("select c.open_trans_id from ca_trans_table c, trans_table t where c.event_id = " +
                  std::to_string(event) + " and c.orig_trans_id = " + origin +
                  " and t.trans_id = c.open_trans_id order by t.trans_qty desc limit 1");
  }

};

// The split's pair of a lot is kept under its id when the lot's date or
// price changes; the grouping's copy of the lot is the changed trade, as a
// start would read it.
TEST_F(CorpActionKeptPairsTest, AKeptPairHoldsTheTradeAsChanged) {
  struct Case {
    std::string symbol;
    int slot;
    std::string value;
    std::string expected;
  };
  const Case cases[] = {
      {"IBM", TransColumnDtTrade, "01/05/2012", "1/5 100.00@40.00 acct 1"},
      {"HPQ", TransColumnUnitPrice, "42", "1/10 100.00@42.00 acct 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const std::string lot = Trade(c.symbol, TransActionBuy, "01/10/2012", 100, 40);
    Trade(c.symbol, TransActionBuy, "03/01/2012", 50, 44);
    Apply(Event(CorpEventTypeSplit, c.symbol, c.symbol, "06/01/2012", 1, "2", "1"));
    const HTaxGroupPair* before = ClosingPair(c.symbol, lot);
    ASSERT_NE(before, nullptr);
    const std::int64_t pairId = before->m_Id;

    Change(lot, c.slot, c.value);
    FollowUp();
    const HTaxGroupPair* after = ClosingPair(c.symbol, lot);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->m_Id, pairId);
    EXPECT_EQ(Describe(*after->m_Open), c.expected);
    EXPECT_EQ(StoredTrade(lot), c.expected);

    // A start reads the same.
    m_manager->LoadGroups();
    m_manager->RegroupIfDirty();
    after = ClosingPair(c.symbol, lot);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(Describe(*after->m_Open), c.expected);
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
  EXPECT_EQ(StoredTrade(made), "1/12 180.00@20.00 acct 1");
  EXPECT_EQ(Lock(made), "2");
}

// A made lot the user moved to another account: the later split's closing
// trade, kept as it was, is in the grouping as it is stored.
TEST_F(CorpActionKeptPairsTest, AKeptClosingTradeIsGroupedInItsStoredAccount) {
  const std::string origin = Trade("IBM", TransActionBuy, "01/17/2012", 20, 50);
  const int first = Apply(Event(CorpEventTypeSplit, "IBM", "IBM", "03/01/2012", 1, "2", "1"));
  Apply(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2012", 2, "2", "1"));
  const std::string made = Reopened(first, origin);
  Change(made, TransColumnAcctId, "2");
  FollowUp();
  const HTaxGroupPair* pair = ClosingPair("IBM", made);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(Describe(*pair->m_Close), StoredTrade(pair->m_Close->m_Id));
  EXPECT_EQ(Describe(*pair->m_Open), StoredTrade(made));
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
  EXPECT_EQ(closing(), "2/12 30.00@47.00 acct 1");
  m_manager->LoadGroups();
  m_manager->RegroupIfDirty();
  EXPECT_EQ(closing(), "2/12 30.00@47.00 acct 1");
}

// A buy re-dated from before a liquidation to after it: the liquidation no
// longer closes it, and it is no longer locked.
TEST_F(CorpActionKeptPairsTest, ALotALiquidationNoLongerClosesIsUnlocked) {
  const std::string lot = Trade("IBM", TransActionBuy, "01/10/2012", 100, 40);
  Trade("IBM", TransActionBuy, "02/10/2012", 50, 44);
  CorpActionRow liquidation = Event(CorpEventTypeLiquidation, "IBM", "IBM", "06/01/2012", 1, "1", "1");
  liquidation.Set(CorpActionRow::kEventPrice, "30");
  liquidation.Set(CorpActionRow::kEventRemPrice, "30");
  Apply(liquidation);
  ASSERT_EQ(Lock(lot), "2");

  Change(lot, TransColumnDtTrade, "07/02/2012");
  FollowUp();
  EXPECT_EQ(Lock(lot), "none");
  EXPECT_EQ(Scalar("select count(*) from ca_trans_table where orig_trans_id = " + lot), "0");
}

}  // namespace
