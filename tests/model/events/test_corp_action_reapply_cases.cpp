// Single cases the differential test found, each on the smallest history
// that shows it: what a re-apply keeps is the trade as it is now.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "model/accounts/HSession.h"
#include "model/events/CorpActionEngine.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "tests/model/events/CorpEngineFixture.h"

using corpeventtest::CorpEngineTest;

namespace {

class CorpActionReapplyCasesTest : public CorpEngineTest {
 protected:
  // The trade as the grouping's pair of the given type that holds it shows
  // it: "quantity@price yyyy-mm-dd", or "" when no such pair holds it.
  std::string InPair(const std::string& symbol, int type, const std::string& transId) const {
    auto range = m_manager->GetGroups()->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it) {
      const HTaxGroupPair* pair = it->second;
      if (pair->m_GroupType != type) continue;
      for (const HTranItem* item : {pair->m_Open, pair->m_Close}) {
        if (!item || item->m_Id != transId) continue;
        const HDateTime date(item->m_TradeDate);
        char text[64];
        std::snprintf(text, sizeof text, "%.2f@%.2f %04d-%02d-%02d", item->m_Quantity, item->m_UnitPrice,
                      date.GetYear(), date.GetMonth(), date.GetDay());
        return text;
      }
    }
    return "";
  }

  // The accounts of the grouping's pair of the given type that opens with
  // the trade: "open account/close account", or "" when there is none.
  std::string PairAccounts(const std::string& symbol, int type, const std::string& openId) const {
    auto range = m_manager->GetGroups()->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it) {
      const HTaxGroupPair* pair = it->second;
      if (pair->m_GroupType == type && pair->m_Open && pair->m_Close && pair->m_Open->m_Id == openId)
        return pair->m_Open->m_strAcctId + "/" + pair->m_Close->m_strAcctId;
    }
    return "";
  }

  // The same as the store holds it.
  static std::string StoredAccounts(int type, const std::string& openId) {
    return Scalar("select concat(o.acct_id, '/', c.acct_id) from grp_table g, trans_table o, trans_table c where "
                  "g.grp_type = " + std::to_string(type) + " and g.trans_id_open = " + openId +
                  " and o.trans_id = g.trans_id_open and c.trans_id = g.trans_id_close");
  }

  // Changes a trade's date, quantity and price as the sheet stores them.
  static void Change(const std::string& transId, const std::string& date, double quantity, double price) {
    HTransDAO store;
    TransRecord rec;
    ASSERT_TRUE(store.GetTransaction(transId, rec));
    rec.Set(TransColumnDtTrade, date);
    rec.Set(TransColumnQty, std::to_string(quantity));
    rec.Set(TransColumnUnitPrice, std::to_string(price));
    rec.Set(TransColumnTotal, std::to_string(quantity * price));
    ASSERT_TRUE(store.ModifyTransaction(rec));
  }

};

// A trade re-dated or re-priced before an applied split keeps the split's
// pair over it under its id; the grouping shows that pair with the trade as
// it is now, not as it was when the split first closed it.
TEST_F(CorpActionReapplyCasesTest, AKeptPairShowsItsTradeAsChanged) {
  const std::string first = Trade("IBM", TransActionBuy, "01/10/2012", 100, 40);
  const std::string second = Trade("IBM", TransActionBuy, "03/01/2012", 50, 44);
  m_manager->LoadGroups();
  ASSERT_GT(Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2012", 1, "2", "1")), 0);
  ASSERT_TRUE(m_engine->ApplyAll());
  m_manager->RegroupIfDirty();
  const std::string pairId =
      Scalar("select grp_id from grp_table where trans_id_open = " + second + " and grp_type = " +
             std::to_string(GroupTypeQMManagedCA));
  ASSERT_FALSE(pairId.empty());
  ASSERT_EQ(InPair("IBM", GroupTypeQMManagedCA, second), "50.00@44.00 2012-03-01");

  // Re-dated, still before the split: the same pair.
  Change(second, "04/02/2012", 50, 44);
  FollowUp();
  EXPECT_EQ(Scalar("select grp_id from grp_table where trans_id_open = " + second), pairId);
  EXPECT_EQ(InPair("IBM", GroupTypeQMManagedCA, second), "50.00@44.00 2012-04-02");

  // Re-priced: the same pair again, the lot it reopens at half the price.
  Change(second, "04/02/2012", 50, 36);
  FollowUp();
  EXPECT_EQ(Scalar("select grp_id from grp_table where trans_id_open = " + second), pairId);
  EXPECT_EQ(InPair("IBM", GroupTypeQMManagedCA, second), "50.00@36.00 2012-04-02");
  EXPECT_EQ(Scalar("select round(t.trans_unitprice / 1000000, 2) from ca_trans_table c, trans_table t where "
                   "c.orig_trans_id = " + second + " and t.trans_id = c.open_trans_id"),
            "18.00");
  EXPECT_EQ(InPair("IBM", GroupTypeQMManagedCA, first), "100.00@40.00 2012-01-10");
}

// A made lot moved to another account, which a later split closed: a
// re-apply keeps the later split's pair and its closing trade where they
// are stored, and the grouping shows both trades in their stored accounts,
// as the next start reads them.
TEST_F(CorpActionReapplyCasesTest, AKeptPairShowsItsTradesInTheirStoredAccounts) {
  ASSERT_TRUE(qmtest::InsertAccount(2, "Second"));
  const std::string first = Trade("IBM", TransActionBuy, "01/10/2012", 100, 40);
  m_manager->LoadGroups();
  const int early = Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "03/01/2012", 1, "2", "1"));
  ASSERT_GT(early, 0);
  ASSERT_GT(Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2012", 2, "2", "1")), 0);
  ASSERT_TRUE(m_engine->ApplyAll());
  m_manager->RegroupIfDirty();
  const std::string made = Scalar("select c.open_trans_id from ca_trans_table c where c.event_id = " +
                                  std::to_string(early) + " and c.orig_trans_id = " + first);
  ASSERT_FALSE(made.empty());
  ASSERT_EQ(StoredAccounts(GroupTypeQMManagedCA, made), "1/1");

  HTransDAO store;
  TransRecord rec;
  ASSERT_TRUE(store.GetTransaction(made, rec));
  rec.Set(TransColumnAcctId, "2");
  rec.Set(TransColumnNoteUser, "moved by hand");
  ASSERT_TRUE(store.ModifyTransaction(rec));
  FollowUp();
  const std::string stored = StoredAccounts(GroupTypeQMManagedCA, made);
  ASSERT_EQ(stored, "2/1");
  EXPECT_EQ(PairAccounts("IBM", GroupTypeQMManagedCA, made), stored);

  // An earlier buy applies both splits again over the kept lots.
  Trade("IBM", TransActionBuy, "01/05/2012", 10, 30);
  FollowUp();
  EXPECT_EQ(StoredAccounts(GroupTypeQMManagedCA, made), stored);
  EXPECT_EQ(PairAccounts("IBM", GroupTypeQMManagedCA, made), stored);

  // As a start reads them.
  m_manager->LoadGroups();
  m_manager->RegroupIfDirty();
  EXPECT_EQ(PairAccounts("IBM", GroupTypeQMManagedCA, made), stored);
}

// A lot a liquidation closed, then closed by the user before it (a buy
// sold, a short covered): the liquidation no longer closes it, and no longer
// locks it either.
TEST_F(CorpActionReapplyCasesTest, ALotALiquidationNoLongerClosesIsUnlocked) {
  struct Case {
    const char* symbol;
    int open, close;
  };
  for (const Case c : {Case{"IBM", TransActionBuy, TransActionSale}, Case{"HPQ", TransActionShortSale,
                                                                         TransActionBuyToCover}}) {
    SCOPED_TRACE(c.symbol);
    const std::string lot = Trade(c.symbol, c.open, "04/20/2012", 10, 43);
    FollowUp();
    CorpActionRow liquidation = Event(CorpEventTypeLiquidation, c.symbol, c.symbol, "06/01/2012", 1);
    liquidation.Set(CorpActionRow::kEventRemPrice, "30");
    const int event = Insert(liquidation);
    ASSERT_GT(event, 0);
    ASSERT_TRUE(m_engine->ApplyAll());
    m_manager->RegroupIfDirty();
    ASSERT_EQ(Scalar("select ifnull(lock_id, 0) from trans_table where trans_id = " + lot),
              std::to_string(TransLockStatusCA));

    const std::string closed = Trade(c.symbol, c.close, "05/10/2012", 10, 19);
    FollowUp();
    EXPECT_EQ(Scalar("select count(*) from ca_trans_table where event_id = " + std::to_string(event)), "0");
    EXPECT_EQ(Scalar("select ifnull(lock_id, 0) from trans_table where trans_id = " + lot), "0");
    EXPECT_EQ(Scalar("select count(*) from grp_table where trans_id_open = " + lot + " or trans_id_close = " + lot),
              "0");
    EXPECT_NE(Scalar("select count(*) from trans_table where trans_id = " + closed), "0");
  }
}

}  // namespace
