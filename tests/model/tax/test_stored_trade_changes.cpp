// A stored change of a trade that a stored pair holds (a locked automatic
// pair, a corporate action's closing pair): the pairs hold copies of the
// trade, so its symbol's stored pairs are read again and the symbol
// regrouped; no other symbol is regrouped and the start's application of
// every action does not run. A store on another thread while a re-apply
// runs only notes the change; the thread that regroups reads it.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "core/EnumTypes.h"
#include "ledgerbase/DBQuery.h"
#include "model/events/CorpActionEngine.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/HTransDAO.h"
#include "tests/model/events/CorpEngineFixture.h"

using corpeventtest::CorpEngineTest;

namespace {

// The symbols whose trades the matching read.
std::mutex g_readLock;
std::set<std::string> g_read;

bool RecordRead(const std::string& symbol) {
  std::lock_guard<std::mutex> guard(g_readLock);
  g_read.insert(symbol);
  return true;
}

std::set<std::string> TakeRead() {
  std::lock_guard<std::mutex> guard(g_readLock);
  std::set<std::string> read;
  read.swap(g_read);
  return read;
}

class StoredTradeChangeTest : public CorpEngineTest {
 protected:
  void SetUp() override {
    CorpEngineTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(qmtest::InsertAccount(2, "Second"));
    // IBM: a lot that a split closed into a stored pair and reopened.
    m_ibmBuy = Trade("IBM", TransActionBuy, "01/10/2012", 100, 40);
    FollowUp();
    m_split = Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2012", 1, "2", "1"));
    ASSERT_GT(m_split, 0);
    m_engine->QueueSymbol("IBM", "");
    FollowUp();
    ASSERT_TRUE(Table()->IsApplied(m_split));
    // HPQ: a lot sold, the pair locked.
    m_hpqBuy = Trade("HPQ", TransActionBuy, "01/10/2012", 100, 20);
    m_hpqSale = Trade("HPQ", TransActionSale, "02/10/2012", 100, 25);
    FollowUp();
    ASSERT_TRUE(m_manager->ApplyLockToggles(HDateTime(2012, 2, 10, 23, 59, 59), 1));
    FollowUp();
    ASSERT_NE(Holding("HPQ", m_hpqBuy), nullptr);
    ASSERT_NE(Holding("IBM", m_ibmBuy), nullptr);
    HGroupManager::SetReadHook(&RecordRead);
    TakeRead();
  }
  void TearDown() override {
    HGroupManager::SetReadHook(nullptr);
    DBQuery::SetStatementHook(nullptr);
    CorpEngineTest::TearDown();
  }

  // The current grouping's stored pair (locked, or an action's own) whose
  // opening item is the trade.
  const HTranItem* Holding(const std::string& symbol, const std::string& transId) const {
    auto range = m_manager->GetGroups()->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it) {
      const HTaxGroupPair* pair = it->second;
      const bool stored = pair->m_Locked == GroupLockStatusLocked || pair->m_GroupType == GroupTypeQMManagedCA;
      if (stored && pair->m_Open && pair->m_Open->m_Id == transId) return pair->m_Open;
    }
    return nullptr;
  }

  // Stores the trade with the field changed, as the sheet stores it.
  static void Change(const std::string& transId, int column, const std::string& value) {
    HTransDAO store;
    TransRecord rec;
    ASSERT_TRUE(store.GetTransaction(transId, rec));
    rec.Set(column, value);
    if (column == TransColumnCommission)
      rec.Set(TransColumnTotal, FormatNumber(StrToDouble(rec.Get(TransColumnTotal)) + StrToDouble(value), false, 6,
                                             true));
    ASSERT_TRUE(store.ModifyTransaction(rec));
  }

  std::string m_ibmBuy, m_hpqBuy, m_hpqSale;
  int m_split = 0;
};

// What the held copy shows of the field (it holds no note).
std::string Shown(const HTranItem& item, int column) {
  if (column == TransColumnAcctId) return item.m_strAcctId;
  if (column == TransColumnCommission) return FormatNumber(item.m_FullCommission, false, 6, true);
  return "";
}

TEST_F(StoredTradeChangeTest, ANoteAccountOrFeeChangeReadsOnlyItsSymbolsStoredPairsAgain) {
  struct Case {
    const char* what;
    const char* symbol;
    bool ibm;  // the split's lot, else the locked pair's buy
    int column;
    const char* value;
  };
  const Case cases[] = {
      {"the locked pair's buy: its note", "HPQ", false, TransColumnNoteUser, "typed later"},
      {"the locked pair's buy: its account", "HPQ", false, TransColumnAcctId, "2"},
      {"the locked pair's buy: its commission", "HPQ", false, TransColumnCommission, "7"},
      {"the split's lot: its note", "IBM", true, TransColumnNoteUser, "typed later"},
      {"the split's lot: its account", "IBM", true, TransColumnAcctId, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string& trade = c.ibm ? m_ibmBuy : m_hpqBuy;
    const std::size_t failures = m_manager->ReadFailures();
    Change(trade, c.column, c.value);
    FollowUp();
    EXPECT_EQ(TakeRead(), std::set<std::string>{c.symbol});
    EXPECT_FALSE(m_manager->IsLoadPending());
    EXPECT_FALSE(m_manager->IsRegroupAllPending());
    EXPECT_EQ(m_manager->ReadFailures(), failures);
    const HTranItem* held = Holding(c.symbol, trade);
    ASSERT_NE(held, nullptr);
    if (c.column != TransColumnNoteUser) EXPECT_EQ(Shown(*held, c.column), c.value);
    EXPECT_TRUE(Table()->IsApplied(m_split));
  }
  // What a start reads and groups from the store is the same.
  const std::string ibmAccount = Holding("IBM", m_ibmBuy)->m_strAcctId;
  const std::string hpqAccount = Holding("HPQ", m_hpqBuy)->m_strAcctId;
  const std::string hpqCommission = Shown(*Holding("HPQ", m_hpqBuy), TransColumnCommission);
  Start();
  EXPECT_EQ(Holding("IBM", m_ibmBuy)->m_strAcctId, ibmAccount);
  EXPECT_EQ(Holding("HPQ", m_hpqBuy)->m_strAcctId, hpqAccount);
  EXPECT_EQ(Shown(*Holding("HPQ", m_hpqBuy), TransColumnCommission), hpqCommission);
}

// A stored change told on this thread while a re-apply runs on another:
// the change is only noted (the groupings are the re-apply's meanwhile), and
// the next regroup reads it. Under the thread sanitizer nothing races.
std::atomic<bool> g_unitBegun{false};
void NoteUnitBegin(const std::string& sql) {
  if (sql == "BEGIN") g_unitBegun = true;
}

TEST_F(StoredTradeChangeTest, AChangeToldBesideAReapplyOnAnotherThreadIsReadByTheNextRegroup) {
  Change(m_hpqBuy, TransColumnAcctId, "2");
  // An earlier IBM buy: IBM's split is applied again.
  Trade("IBM", TransActionBuy, "01/05/2012", 10, 30);
  g_unitBegun = false;
  DBQuery::SetStatementHook(&NoteUnitBegin);
  std::atomic<bool> applied{false};
  std::thread reapply([&] {
    m_engine->ApplyPending();
    applied = true;
  });
  // Told as a store on this thread tells it, once the re-apply's unit has
  // begun (or after the re-apply).
  while (!applied && !g_unitBegun) std::this_thread::yield();
  m_manager->StoredTradeChanged(m_hpqBuy, {"HPQ"});
  reapply.join();
  DBQuery::SetStatementHook(nullptr);
  m_manager->RegroupIfDirty();
  EXPECT_FALSE(m_manager->IsLoadPending());
  const HTranItem* held = Holding("HPQ", m_hpqBuy);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->m_strAcctId, "2");
  EXPECT_TRUE(Table()->IsApplied(m_split));
}

}  // namespace
