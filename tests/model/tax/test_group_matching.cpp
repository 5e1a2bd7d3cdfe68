#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxSubGroup.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HWashSaleEngine.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransEditRestriction.h"
#include "screens/ChangeNotification.h"
#include "tests/model/tax/GroupStoreFixture.h"
#include "tests/model/tax/PairTestSupport.h"

using qmtest::Exec;

namespace {

// Regroups every symbol of the symbol table with the statement over listed
// symbols: a symbol the symbol table does not hold makes the regroup list
// its symbols.
void RegroupEachListed(HGroupManager& manager) {
  DBQueryResult names;
  ASSERT_TRUE(Database::Instance()->Select("select sym_name from sym_table", names));
  for (const HRow& row : names) manager.MarkSymbolDirty(row[0]);
  manager.MarkSymbolDirty("NOT-STORED");
  ASSERT_TRUE(manager.RegroupIfDirty());
}

// Every pair of the grouping in its order, each as the rank of its number
// among all pairs' numbers (pairs are numbered as they are added), its
// symbol and the text `describe` gives of it.
std::vector<std::string> RankedPairs(const HTaxGroup& groups,
                                     const std::function<std::string(const HTaxGroupPair&)>& describe) {
  std::set<std::int64_t> ids;
  for (const auto& [symbol, pair] : groups) ids.insert(pair->m_Id);
  std::vector<std::string> all;
  for (const auto& [symbol, pair] : groups)
    all.push_back(std::to_string(std::distance(ids.begin(), ids.find(pair->m_Id))) + " " + symbol + " " +
                  describe(*pair));
  return all;
}

// The matching pass over stored trades: the manager loaded for the client,
// trades written through the store, pairs read back as "open-close:qty"
// ("open:qty open" for an "Open Only" pair) with the trades' labels.
class GroupMatching : public qmtest::GroupStoreTest {
 protected:
  void SetUp() override {
    GroupStoreTest::SetUp();
    m_manager = CreateGroupManager();
  }

  static void AddSymbol(const std::string& symbol, int type = SecurityTypeStock, const char* contSize = "NULL") {
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_cont_size, sym_exp_date) values ('" +
                     symbol + "', '" + symbol + "', " + std::to_string(type) + ", " + contSize +
                     ", '2009-12-19 12:00:00')"));
  }

  // Writes the trade and remembers its label.
  std::string Add(const std::string& label, const std::string& symbol, int action, double quantity,
                  const std::string& day, int account = 1, double price = 10.0) {
    const std::string id = Trade(symbol, action, quantity, price, day + (day.size() == 10 ? " 12:00:00" : ""), 0.0,
                                 account);
    EXPECT_FALSE(id.empty()) << label;
    m_labels[id] = label;
    return id;
  }

  std::vector<std::string> Pairs(const std::string& symbol, HTaxGroup* groups = nullptr) {
    if (!groups) groups = m_manager->GetGroups();
    std::vector<std::string> out;
    if (!groups) return out;
    auto range = groups->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it) {
      const HTaxGroupPair* p = it->second;
      std::string text = p->m_Open ? m_labels[p->m_Open->m_Id] : "?";
      if (p->m_Close) text += "-" + m_labels[p->m_Close->m_Id];
      text += ":" + FormatNumber(p->m_Quantity, false, 6, true);
      if (p->m_GroupType == GroupTypeOpenOnly) text += " open";
      out.push_back(text);
    }
    return out;
  }

  HTaxGroupPair* FindPair(const std::string& symbol, const std::string& openLabel, const std::string& closeLabel) {
    auto range = m_manager->GetGroups()->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it) {
      const HTaxGroupPair* p = it->second;
      const std::string o = p->m_Open ? m_labels[p->m_Open->m_Id] : "";
      const std::string c = p->m_Close ? m_labels[p->m_Close->m_Id] : "";
      if (o == openLabel && c == closeLabel) return it->second;
    }
    return nullptr;
  }

  std::string IdOf(const std::string& label) const {
    for (const auto& [id, l] : m_labels)
      if (l == label) return id;
    return "";
  }

  HGroupManager* m_manager = nullptr;
  std::map<std::string, std::string> m_labels;
};

struct TradeSpec {
  const char* label;
  int action;
  double quantity;
  const char* day;
  int account;
};

struct MatchCase {
  const char* title;
  int type;
  const char* contSize;
  std::vector<TradeSpec> trades;
  std::vector<std::string> pairs;
};

TEST_F(GroupMatching, MatchesFirstInFirstOutPerAccount) {
  ASSERT_TRUE(qmtest::InsertAccount(9, "Nine"));
  ASSERT_TRUE(qmtest::InsertAccount(10, "Ten"));
  const std::vector<MatchCase> cases = {
      {"two buys, one larger sale", SecurityTypeStock, "NULL",
       {{"B1", TransActionBuy, 100, "2009-06-01", 1},
        {"B2", TransActionBuy, 50, "2009-06-02", 1},
        {"S", TransActionSale, 120, "2009-06-03", 1}},
       {"B1-S:100", "B2-S:20", "B2:30 open"}},
      {"a sale dated before the buy", SecurityTypeStock, "NULL",
       {{"S", TransActionSale, 100, "2009-06-01", 1}, {"B", TransActionBuy, 100, "2009-06-02", 1}},
       {"B:100 open"}},
      {"accounts by id text, never across", SecurityTypeStock, "NULL",
       {{"B9", TransActionBuy, 10, "2009-06-01", 9},
        {"B10", TransActionBuy, 10, "2009-06-02", 10},
        {"S9", TransActionSale, 10, "2009-06-03", 9},
        {"S10", TransActionSale, 10, "2009-06-04", 10}},
       {"B10-S10:10", "B9-S9:10"}},
      {"a closing action the rule refuses waits for the next opening row", SecurityTypeCall, "100000000",
       {{"O1", TransActionBuyCall, 10, "2009-06-01", 1},
        {"O2", TransActionSaleCallToOpen, 10, "2009-06-02", 1},
        {"C1", TransActionBuyCallToClose, 10, "2009-06-03", 1},
        {"C2", TransActionSaleCall, 10, "2009-06-04", 1}},
       {"O1-C2:10", "O2-C1:10"}},
  };
  int n = 0;
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string symbol = "M" + std::to_string(++n);
    AddSymbol(symbol, c.type, c.contSize);
    for (const TradeSpec& t : c.trades) Add(t.label, symbol, t.action, t.quantity, t.day, t.account);
  }
  m_manager->LoadGroups();
  n = 0;
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(Pairs("M" + std::to_string(++n)), c.pairs);
  }
  // Items carry the allocated share of the trade.
  const HTaxGroupPair* second = FindPair("M1", "B2", "S");
  ASSERT_NE(second, nullptr);
  EXPECT_DOUBLE_EQ(second->m_Open->m_QuantityUsed, 20.0);
  EXPECT_DOUBLE_EQ(second->m_Open->m_QuantityAvail, 30.0);
  EXPECT_DOUBLE_EQ(second->m_Close->m_QuantityAvail, 0.0);
  EXPECT_EQ(second->m_Close->m_TransPos, TransPosClose);
  EXPECT_EQ(second->m_Close->m_strAcctId, "1");
  EXPECT_EQ(second->m_Close->m_Account, "Main");
}

// Closing rows that cannot close an opening row (the short side's closes
// before the long side's, closes a fixed pair used up, a close dated before
// every open) are stepped over: every opening row still meets the first
// close it can take, first in first out on each side.
TEST_F(GroupMatching, ManyClosesThatCannotCloseAnOpeningRowAreSteppedOver) {
  AddSymbol("MANY", SecurityTypeCall, "100000000");
  constexpr int kRounds = 300;
  int second = 0;
  auto at = [&second] {
    char when[32];
    const int t = 8 * 3600 + second++;
    std::snprintf(when, sizeof when, "2009-06-01 %02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
    return std::string(when);
  };
  Add("EARLY", "MANY", TransActionSaleCall, 10, at());
  Add("E", "MANY", TransActionBuyCall, 10, at());
  for (int i = 1; i <= kRounds; ++i) {
    Add("L" + std::to_string(i), "MANY", TransActionBuyCall, 10, at());
    Add("S" + std::to_string(i), "MANY", TransActionSaleCallToOpen, 10, at());
  }
  for (int i = 1; i <= kRounds; ++i) Add("C" + std::to_string(i), "MANY", TransActionBuyCallToClose, 10, at());
  for (int i = 1; i <= kRounds; ++i) Add("X" + std::to_string(i), "MANY", TransActionSaleCall, 10, at());
  // The fifth long close is held whole by a manual pair with the extra buy.
  auto* fixed = new HTaxGroup();
  fixed->Add(qmtest::MakePair("MANY", IdOf("E"), IdOf("X5"), 10, GroupTypeManual, 1));
  m_manager->SetFixedGroups(fixed, HGroupLocker::Instance()->GetKeptGroups());

  std::vector<std::string> expected = {"E-X5:10"};
  for (int i = 1; i <= kRounds; ++i) {
    if (i < kRounds) expected.push_back("L" + std::to_string(i) + "-X" + std::to_string(i < 5 ? i : i + 1) + ":10");
    expected.push_back("S" + std::to_string(i) + "-C" + std::to_string(i) + ":10");
  }
  expected.push_back("L" + std::to_string(kRounds) + ":10 open");
  EXPECT_EQ(Pairs("MANY"), expected);
}

TEST_F(GroupMatching, FixedPairsLeaveOnlyTheirRestAndTinyRestsCountAsUsed) {
  AddSymbol("PART");
  Add("B1", "PART", TransActionBuy, 100, "2009-06-01");
  Add("B2", "PART", TransActionBuy, 50, "2009-06-02");
  Add("S0", "PART", TransActionSale, 60, "2009-06-03");
  Add("S1", "PART", TransActionSale, 70, "2009-06-04");
  AddSymbol("TINY");
  Add("T1", "TINY", TransActionBuy, 100, "2009-06-01");
  Add("T2", "TINY", TransActionBuy, 100, "2009-06-02");
  Add("TS", "TINY", TransActionSale, 100, "2009-06-03");
  Add("TX", "TINY", TransActionSale, 1, "2009-06-04");

  auto* fixed = new HTaxGroup();
  HTaxGroupPair* manual = qmtest::MakePair("PART", IdOf("B1"), IdOf("S0"), 60, GroupTypeManual, 1);
  fixed->Add(manual);
  // A manual pair that leaves 0.0000004 of the first buy.
  HTaxGroupPair* nearly = qmtest::MakePair("TINY", IdOf("T1"), IdOf("TX"), 99.9999996, GroupTypeManual, 2);
  nearly->m_Close->m_QuantityUsed = 1.0;
  fixed->Add(nearly);
  m_manager->SetFixedGroups(fixed, HGroupLocker::Instance()->GetKeptGroups());

  EXPECT_EQ(Pairs("PART"), (std::vector<std::string>{"B1-S0:60", "B1-S1:40", "B2-S1:30", "B2:20 open"}));
  // (The manual pair's 99.9999996 shows as 100 at six decimals.)
  EXPECT_EQ(Pairs("TINY"), (std::vector<std::string>{"T1-TX:100", "T2-TS:100"}));
}

TEST_F(GroupMatching, ASymbolTheCacheDoesNotKnowKeepsOnlyItsFixedPairs) {
  AddSymbol("KNOWN");
  Add("B", "KNOWN", TransActionBuy, 10, "2009-06-01");
  m_manager->LoadGroups();
  ASSERT_TRUE(HSymbolCache::Instance()->HasSymbol("KNOWN"));
  // A symbol written behind the cache's back, with trades and a fixed pair.
  AddSymbol("STRANGER");
  AddTrade(501, 1, "STRANGER", TransActionBuy, "2009-06-01", 100);
  AddTrade(502, 1, "STRANGER", TransActionBuy, "2009-06-02", 100);
  AddTrade(503, 1, "STRANGER", TransActionSale, "2009-06-03", 100);
  m_labels["501"] = "B1";
  m_labels["502"] = "B2";
  m_labels["503"] = "S";
  ASSERT_FALSE(HSymbolCache::Instance()->HasSymbol("STRANGER"));
  m_manager->AddFixedGroup(qmtest::MakePair("STRANGER", "501", "503", 10, GroupTypeManual, 900));
  EXPECT_TRUE(m_manager->RegroupIfDirty());
  EXPECT_EQ(Pairs("STRANGER"), (std::vector<std::string>{"B1-S:10"}));
  EXPECT_EQ(Pairs("KNOWN"), (std::vector<std::string>{"B:10 open"}));
}

TEST_F(GroupMatching, AnEndDateLeavesLaterTradesOut) {
  AddSymbol("LATE");
  Add("B1", "LATE", TransActionBuy, 100, "2009-06-01");
  Add("S", "LATE", TransActionSale, 40, "2009-06-03");
  Add("B2", "LATE", TransActionBuy, 10, "2009-06-05");
  m_manager->LoadGroups();
  EXPECT_EQ(Pairs("LATE"), (std::vector<std::string>{"B1-S:40", "B1:60 open", "B2:10 open"}));

  EXPECT_TRUE(m_manager->RegroupSymbols({"LATE"}, "06/04/2009 00:00:00"));
  EXPECT_EQ(Pairs("LATE"), (std::vector<std::string>{"B1-S:40", "B1:60 open"}));
  EXPECT_TRUE(m_manager->GetDirtySymbols().empty());

  EXPECT_FALSE(m_manager->RegroupIfDirty());
  m_manager->MarkSymbolDirty("LATE");
  EXPECT_TRUE(m_manager->RegroupIfDirty());
  EXPECT_EQ(Pairs("LATE"), (std::vector<std::string>{"B1-S:40", "B1:60 open", "B2:10 open"}));
}

TEST_F(GroupMatching, AnAddedPairIsReplacedByTheNextRegroup) {
  AddSymbol("ADDED");
  Add("B", "ADDED", TransActionBuy, 10, "2009-06-01");
  Add("S", "ADDED", TransActionSale, 10, "2009-06-02");
  m_manager->LoadGroups();
  m_manager->AddGroup(qmtest::MakePair("ADDED", IdOf("B"), "", 3, GroupTypeManual));
  EXPECT_EQ(m_manager->GetDirtySymbols().count("ADDED"), 1u);
  EXPECT_TRUE(m_manager->RegroupIfDirty());
  EXPECT_EQ(Pairs("ADDED"), (std::vector<std::string>{"B-S:10"}));
  EXPECT_FALSE(m_manager->IsShortTransaction(IdOf("S")));
}

// A trade matched in parts whose broker booked a total of its own shares that
// total in cents that add up to it; the pairs follow the booked totals, and
// the effective unit price carries them to the amounts per unit. A trade
// whose total is its amount by the formula keeps the formula's figures.
TEST_F(GroupMatching, PartsOfATradeShareItsBookedTotalToTheCent) {
  AddSymbol("THIRDS");
  AddSymbol("FORMULA");
  for (const char* symbol : {"THIRDS", "FORMULA"}) {
    m_labels[Trade(symbol, TransActionBuy, 3, 10.0, "2009-06-01 12:00:00", 1.0)] = "B";
    for (const char* day : {"2009-06-02", "2009-06-03", "2009-06-04"})
      m_labels[Trade(symbol, TransActionSale, 1, 12.0, std::string(day) + " 12:00:00")] = std::string("S") + day;
  }
  // Booked at 31.01 (31.00 by price and commission).
  ASSERT_TRUE(Exec("update trans_table set trans_total = 31010000 where sym_name = 'THIRDS' and trans_action = 0"));
  AddSymbol("CLCT");
  m_labels[Trade("CLCT", TransActionBuy, 69, 14.4699, "2012-07-31 12:00:00", 7.95)] = "B69";
  const std::string reinvested = Trade("CLCT", TransActionBuy, 1.573, 14.257, "2012-08-31 12:00:00");
  m_labels[reinvested] = "R";
  const std::string sold = Trade("CLCT", TransActionSale, 70.573, 15.0, "2012-09-20 12:00:00");
  m_labels[sold] = "S";
  // The totals the broker booked: 22.43 (22.4263 by price) and 1,058.60
  // (1,058.595 by price).
  ASSERT_TRUE(Exec("update trans_table set trans_total = 22430000 where trans_id = " + reinvested));
  ASSERT_TRUE(Exec("update trans_table set trans_total = 1058600000 where trans_id = " + sold));
  m_manager->LoadGroups();

  // 31.01 in three parts: 10.34, 10.33, 10.34; 31.00 by the formula in
  // thirds, as before.
  for (const auto& [symbol, expected] :
       {std::pair<std::string, std::vector<double>>{"THIRDS", {10.34, 10.33, 10.34}},
        std::pair<std::string, std::vector<double>>{"FORMULA", {31.0 / 3, 31.0 / 3, 31.0 / 3}}}) {
    SCOPED_TRACE(symbol);
    std::vector<double> parts;
    auto range = m_manager->GetGroups()->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it) {
      ASSERT_NE(it->second->m_Close, nullptr);
      const double part = CalcTranItemAmount(it->second->m_Open, false);
      EXPECT_NEAR(it->second->m_Open->m_Total, part, 1e-9);
      // Gain: 12 less the part's cost.
      EXPECT_NEAR(it->second->GetTotalGain(), 12.0 - part, 1e-9);
      EXPECT_NEAR(it->second->GetAdjustedPriceGain(), 12.0 - part, 1e-9);
      parts.push_back(part);
    }
    ASSERT_EQ(parts.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(parts[i], expected[i], 1e-9) << i;
  }

  // The sale of 70.573 for 1,058.60 against 69 and 1.573 bought.
  const HTaxGroupPair* first = FindPair("CLCT", "B69", "S");
  const HTaxGroupPair* second = FindPair("CLCT", "R", "S");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NEAR(CalcTranItemAmount(first->m_Close, false), 1035.00, 1e-9);
  EXPECT_NEAR(CalcTranItemAmount(second->m_Close, false), 23.60, 1e-9);
  EXPECT_DOUBLE_EQ(CalcTranItemAmount(first->m_Open, false), 69 * 14.4699 + 7.95);
  EXPECT_NEAR(CalcTranItemAmount(second->m_Open, false), 22.43, 1e-9);
  EXPECT_NEAR(second->GetTotalGain(), 23.60 - 22.43, 1e-9);
  // The effective unit prices give the same amounts (the wash-sale price
  // gain); the trade's own price stays as booked.
  EXPECT_NEAR(second->GetAdjustedPriceGain(), 23.60 - 22.43, 1e-9);
  EXPECT_DOUBLE_EQ(second->m_Close->m_UnitPrice, 15.0);
  EXPECT_DOUBLE_EQ(second->m_Open->m_UnitPrice, 14.257);

  // Loaded again from a locked pair, the locked part keeps its share.
  m_manager->ApplyLockToggles(HDateTime(2012, 12, 31), 1);
  m_manager->LoadGroups();
  second = FindPair("CLCT", "R", "S");
  first = FindPair("CLCT", "B69", "S");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NEAR(CalcTranItemAmount(first->m_Close, false) + CalcTranItemAmount(second->m_Close, false), 1058.60,
              1e-9);
  EXPECT_NEAR(second->GetTotalGain(), CalcTranItemAmount(second->m_Close, false) - 22.43, 1e-9);
}

TEST_F(GroupMatching, LockedAutomaticPairsSurviveAndUnlockedOnesMatchFreely) {
  AddSymbol("LOCK");
  Add("B1", "LOCK", TransActionBuy, 100, "2009-06-02");
  Add("S", "LOCK", TransActionSale, 100, "2009-06-03");
  m_manager->LoadGroups();
  HTaxGroupPair* pair = FindPair("LOCK", "B1", "S");
  ASSERT_NE(pair, nullptr);
  const std::string id = std::to_string(pair->m_Id);

  // Locking in the future changes nothing.
  // A date before the first close changes nothing.
  m_manager->ApplyLockToggles(HDateTime(2008, 12, 31), 1);
  EXPECT_EQ(pair->m_Locked, GroupLockStatusNotLocked);
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from grp_table"), "0");

  m_manager->ApplyLockToggles(HDateTime(2009, 6, 3, 23, 59, 59), 1);
  EXPECT_TRUE(IsTransactionLocked(IdOf("S")));
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from grp_table where grp_locked = 1 and trans_id_close = " + IdOf("S")),
            "1");

  // An earlier buy arrives: the locked pair keeps its quantities.
  Add("B0", "LOCK", TransActionBuy, 100, "2009-06-01");
  m_manager->ReloadAndRegroup();
  EXPECT_EQ(Pairs("LOCK"), (std::vector<std::string>{"B1-S:100", "B0:100 open"}));
  pair = FindPair("LOCK", "B1", "S");
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->m_Locked, GroupLockStatusLocked);
  EXPECT_GT(pair->m_LockedId, 0);

  // Loading from the store gives the same.
  m_manager->LoadGroups();
  EXPECT_EQ(Pairs("LOCK"), (std::vector<std::string>{"B1-S:100", "B0:100 open"}));

  m_manager->ApplyLockToggles(HDateTime(2009, 12, 31), 0);
  EXPECT_FALSE(IsTransactionLocked(IdOf("S")));
  m_manager->ReloadAndRegroup();
  EXPECT_EQ(Pairs("LOCK"), (std::vector<std::string>{"B0-S:100", "B1:100 open"}));
}

// Locking is one step: a refused write part-way leaves every pair as the
// store holds it, in memory too; otherwise the result says whether a pair
// changed.
TEST_F(GroupMatching, LockingLandsWholeOrNotAtAll) {
  AddSymbol("LOCK");
  Add("B1", "LOCK", TransActionBuy, 100, "2009-03-01");
  Add("S1", "LOCK", TransActionSale, 100, "2009-03-31");
  Add("B2", "LOCK", TransActionBuy, 100, "2009-09-01");
  Add("S2", "LOCK", TransActionSale, 100, "2009-09-30");
  m_manager->LoadGroups();
  const HDateTime yearEnd(2009, 12, 31, 23, 59, 59);
  ASSERT_TRUE(Exec("CREATE TRIGGER grp_second BEFORE INSERT ON grp_table FOR EACH ROW BEGIN "
                   "IF (SELECT COUNT(*) FROM grp_table) >= 1 THEN "
                   "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'second'; END IF; END"));
  bool failed = false;
  EXPECT_FALSE(m_manager->ApplyLockToggles(yearEnd, 1, &failed));
  EXPECT_TRUE(failed);
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from grp_table"), "0");
  EXPECT_FALSE(IsTransactionLocked(IdOf("S1")));
  EXPECT_FALSE(IsTransactionLocked(IdOf("S2")));
  EXPECT_TRUE(m_manager->GetKeptGroups() == nullptr || m_manager->GetKeptGroups()->empty());
  EXPECT_EQ(Pairs("LOCK"), (std::vector<std::string>{"B1-S1:100", "B2-S2:100"}));
  ASSERT_TRUE(Exec("DROP TRIGGER grp_second"));

  struct Step {
    const char* title;
    HDateTime upTo;
    int lock;
    bool changed;
    const char* locked;  // stored locked groups afterwards
  };
  const Step steps[] = {
      {"before any close", HDateTime(2009, 1, 31, 23, 59, 59), 1, false, "0"},
      {"the first quarter's close", HDateTime(2009, 6, 30, 23, 59, 59), 1, true, "1"},
      {"again", HDateTime(2009, 6, 30, 23, 59, 59), 1, false, "1"},
      {"the year", yearEnd, 1, true, "2"},
      {"unlock the first half", HDateTime(2009, 6, 30, 23, 59, 59), 0, true, "1"},
      {"unlock the year", yearEnd, 0, true, "0"},
      {"unlock again", yearEnd, 0, false, "0"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.title);
    EXPECT_EQ(m_manager->ApplyLockToggles(step.upTo, step.lock, &failed), step.changed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(qmtest::ScalarOf("select count(*) from grp_table where grp_locked = 1 and trans_id_close in (" +
                               IdOf("S1") + ", " + IdOf("S2") + ")"),
              step.locked);
  }
}

// A stored pair is locked by its row's flag, in the store and in the fixed
// grouping; unlocking keeps the row.
TEST_F(GroupMatching, LockingAStoredPairFlagsItsRow) {
  AddSymbol("MAN");
  Add("B", "MAN", TransActionBuy, 10, "2009-06-01");
  Add("S", "MAN", TransActionSale, 10, "2009-06-02");
  HTaxGroupPair* manual = qmtest::MakePair("MAN", IdOf("B"), IdOf("S"), 10, GroupTypeManual);
  HGroupDAO store;
  ASSERT_TRUE(store.insert(manual));
  const std::int64_t id = manual->m_Id;
  delete manual;
  m_manager->LoadGroups();
  const std::string flag = "select grp_locked from grp_table where grp_id = " + std::to_string(id);
  for (int lock : {1, 0}) {
    SCOPED_TRACE(lock);
    bool failed = true;
    EXPECT_TRUE(m_manager->ApplyLockToggles(HDateTime(2009, 6, 30, 23, 59, 59), lock, &failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(qmtest::ScalarOf(flag), std::to_string(lock));
    auto fixed = m_manager->GetFixedGroups()->FindBySymbolAndId("MAN", id);
    ASSERT_NE(fixed, m_manager->GetFixedGroups()->end());
    EXPECT_EQ(fixed->second->m_Locked, lock ? GroupLockStatusLocked : GroupLockStatusNotLocked);
    EXPECT_EQ(IsTransactionLocked(IdOf("S")), lock == 1);
  }
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from grp_table where trans_id_close = " + IdOf("S")), "1");
}

TEST_F(GroupMatching, LoadGroupsKeepsStoredGainsAndRemovesAccountGroups) {
  AddSymbol("KEEP");
  Add("B", "KEEP", TransActionBuy, 10, "2009-06-01");
  Add("S", "KEEP", TransActionSale, 10, "2009-06-02", 1, 15.0);
  HTaxGroupPair* manual = qmtest::MakePair("KEEP", IdOf("B"), IdOf("S"), 10, GroupTypeManual);
  manual->m_Gains.m_dShort = 12.34;  // not what the trades give
  HGroupDAO store;
  ASSERT_TRUE(store.insert(manual));
  delete manual;

  m_manager->LoadGroups();
  auto range = m_manager->GetFixedGroups()->SymbolRange("KEEP");
  ASSERT_NE(range.first, range.second);
  EXPECT_DOUBLE_EQ(range.first->second->m_Gains.m_dShort, 12.34);
  EXPECT_EQ(Pairs("KEEP"), (std::vector<std::string>{"B-S:10"}));

  m_manager->RemoveAccountGroups("1");
  EXPECT_EQ(m_manager->GetFixedGroups()->SymbolRange("KEEP").first,
            m_manager->GetFixedGroups()->SymbolRange("KEEP").second);
  EXPECT_EQ(m_manager->GetDirtySymbols().count("KEEP"), 1u);
}

// ---------------------------------------------------------------- wash sales on regroup

TEST_F(GroupMatching, RegroupRunsTheWashPass) {
  // IRS Pub. 550 "Wash Sales", Example 1.
  AddSymbol("WASH");
  Add("B", "WASH", TransActionBuy, 100, "2003-01-02", 1, 10.0);
  Add("S", "WASH", TransActionSale, 100, "2003-03-03", 1, 7.5);
  Add("R", "WASH", TransActionBuy, 100, "2003-03-20", 1, 8.0);
  m_manager->LoadGroups();
  HTaxGroupPair* loss = FindPair("WASH", "B", "S");
  HTaxGroupPair* replacement = FindPair("WASH", "R", "");
  ASSERT_NE(loss, nullptr);
  ASSERT_NE(replacement, nullptr);
  EXPECT_DOUBLE_EQ(loss->m_Gains.m_dShort, -250.0);
  EXPECT_DOUBLE_EQ(loss->m_WashAdj.m_dShort, 250.0);
  ASSERT_EQ(replacement->m_BasisSubGroups.size(), 1u);
  const HTaxSubGroupOpen basis = replacement->m_BasisSubGroups[0];
  EXPECT_DOUBLE_EQ(basis.m_fBasisAdjDollars, 250.0);
  EXPECT_EQ(DateToText(basis.m_AcquiredDate), "01/19/2003");
  EXPECT_DOUBLE_EQ(CalcTranItemAmount(replacement->m_Open, false) + basis.m_fBasisAdjDollars, 1050.0);

  std::set<std::int64_t> sources;
  m_manager->CollectWashSources(HDateTime(2003, 3, 1), sources);
  EXPECT_EQ(sources, (std::set<std::int64_t>{loss->m_Id}));

  // With the switch off no pair has sub-groups.
  m_manager->SetWashSale(false);
  m_manager->ReloadAndRegroup();
  for (const auto& [symbol, pair] : *m_manager->GetGroups()) {
    EXPECT_TRUE(pair->m_BasisSubGroups.empty()) << symbol;
    EXPECT_TRUE(pair->m_WashSubGroups.empty()) << symbol;
  }

  // Day 31 after the sale is outside the window.
  m_manager->SetWashSale(true);
  ASSERT_TRUE(Exec("update trans_table set trans_dttrade = '2003-04-03 12:00:00' where trans_id = " + IdOf("R")));
  m_manager->MarkSymbolDirty("WASH");
  EXPECT_TRUE(m_manager->RegroupIfDirty());
  loss = FindPair("WASH", "B", "S");
  ASSERT_NE(loss, nullptr);
  EXPECT_DOUBLE_EQ(loss->m_WashAdj.m_dShort, 0.0);
  EXPECT_TRUE(loss->m_WashSubGroups.empty());
}

TEST_F(GroupMatching, WashAcrossTwoAccountsOfTheClient) {
  ASSERT_TRUE(qmtest::InsertAccount(7, "Account B"));
  ASSERT_TRUE(qmtest::InsertAccount(8, "Elsewhere", 1010, 2));
  AddSymbol("TWO");
  Add("A", "TWO", TransActionBuy, 100, "2003-02-03", 1, 20.0);
  Add("AS", "TWO", TransActionSale, 100, "2003-03-03", 1, 15.0);
  Add("B", "TWO", TransActionBuy, 100, "2003-03-14", 7, 16.0);
  Add("X", "TWO", TransActionBuy, 100, "2003-03-10", 8, 16.0);  // another client's
  m_manager->LoadGroups();
  HTaxGroupPair* loss = FindPair("TWO", "A", "AS");
  HTaxGroupPair* lot = FindPair("TWO", "B", "");
  ASSERT_NE(loss, nullptr);
  ASSERT_NE(lot, nullptr);
  EXPECT_EQ(FindPair("TWO", "X", ""), nullptr);
  EXPECT_DOUBLE_EQ(loss->m_WashAdj.m_dShort, 500.0);
  ASSERT_EQ(loss->m_WashSubGroups.size(), 1u);
  EXPECT_EQ(loss->m_WashSubGroups[0].ReplacementAccount(), "Account B");
  EXPECT_EQ(DateToText(loss->m_WashSubGroups[0].m_ReplacementDate), "03/14/2003");
  ASSERT_EQ(lot->m_BasisSubGroups.size(), 1u);
  EXPECT_EQ(DateToText(lot->m_BasisSubGroups[0].m_AcquiredDate), "02/14/2003");
  EXPECT_DOUBLE_EQ(CalcTranItemAmount(lot->m_Open, false) + lot->m_BasisSubGroups[0].m_fBasisAdjDollars, 2100.0);
}

TEST_F(GroupMatching, StoredWashLotIntervalAppliesAtClientSelection) {
  // A loss lot bought at 10:00:00 and more at 10:03:00 the same day: within
  // an interval of 00:05:00 the second purchase belongs to the same lot.
  AddSymbol("LOT");
  Add("B1", "LOT", TransActionBuy, 100, "2003-05-01 10:00:00", 1, 10.0);
  Add("B2", "LOT", TransActionBuy, 100, "2003-05-01 10:03:00", 1, 10.0);
  Add("S", "LOT", TransActionSale, 100, "2003-05-20", 1, 5.0);
  CClientPreferences* prefs = HSession::Instance()->GetPreferences();
  ASSERT_NE(prefs, nullptr);
  prefs->SetString(ClientPrefWashLotInterval, "00:05:00");
  ASSERT_TRUE(prefs->Save());

  auto washed = [&] {
    HTaxGroupPair* loss = FindPair("LOT", "B1", "S");
    return loss ? loss->m_WashAdj.Total() : -1.0;
  };
  // Without the interval the second purchase replaces the loss lot.
  m_manager->LoadGroups();
  EXPECT_DOUBLE_EQ(washed(), 500.0);

  ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  EXPECT_EQ(m_manager->GetWashLotInterval().GetMinute(), 5);
  m_manager->LoadGroups();
  const std::vector<std::string> atSelection = Pairs("LOT");
  EXPECT_DOUBLE_EQ(washed(), 0.0);

  // Confirming the same interval again changes nothing.
  m_manager->SetWashLotInterval(ParseWashLotInterval("00:05:00"));
  m_manager->ReloadAndRegroup();
  EXPECT_EQ(Pairs("LOT"), atSelection);
  EXPECT_DOUBLE_EQ(washed(), 0.0);
}

// ---------------------------------------------------------------- Smart Time

class SmartTime : public GroupMatching {
 protected:
  void SetUp() override {
    GroupMatching::SetUp();
    AddSymbol("ST");
    Add("X", "ST", TransActionBuy, 10, "2010-03-01 09:00:00");
    Add("B", "ST", TransActionBuy, 10, "2010-03-01 10:30:00");
    Add("S", "ST", TransActionSale, 10, "2010-03-01 11:00:00");
    // Real settlement dates, and a note on the buy.
    ASSERT_TRUE(Exec("update trans_table set trans_dtsettle = '2010-03-04 05:00:00' where trans_id in (" + IdOf("B") +
                     ", " + IdOf("S") + ")"));
    ASSERT_TRUE(Exec("update trans_table set trans_note_user = 'bought on a tip' where trans_id = " + IdOf("B")));
    m_manager->LoadGroups();
    // The listing: trans_id first, then the display texts of the screen.
    for (const char* label : {"B", "S"}) {
      HRow row(12, "shown");
      row[0] = IdOf(label);
      m_listing.addData(row);
    }
  }

  static std::string Stored(const std::string& id) {
    DBQueryResult rows;
    if (!Database::Instance()->Select("select trans_dttrade, IFNULL(trans_dtsettle, ''), trans_note_user "
                                      "from trans_table where trans_id = " + id,
                                      rows) ||
        rows.size() != 1)
      return "<none>";
    return rows[0][0] + " | " + rows[0][1] + " | " + rows[0][2];
  }

  DBQueryResult m_listing;
};

TEST_F(SmartTime, StoresTheNewTimesAndKeepsSettleDatesAndNotes) {
  const std::string buySettle = Stored(IdOf("B")).substr(22);
  EXPECT_TRUE(m_manager->RunSmartTimePass(m_listing));
  // The buy collides with the stored 09:00:00 buy and takes the next second;
  // its user's note stays as written, the empty one gets the old time.
  EXPECT_EQ(Stored(IdOf("B")), "03/01/2010 09:00:01 | " + buySettle.substr(0, 19) + " | bought on a tip");
  EXPECT_EQ(Stored(IdOf("S")), "03/01/2010 15:00:00 | " + buySettle.substr(0, 19) + " | 03/01/2010 11:00:00");
  EXPECT_EQ(Stored(IdOf("X")).substr(0, 19), "03/01/2010 09:00:00");
  EXPECT_EQ(m_manager->GetDirtySymbols().count("ST"), 1u);
  EXPECT_TRUE(m_manager->RegroupIfDirty());
  EXPECT_EQ(Pairs("ST"), (std::vector<std::string>{"X-S:10", "B:10 open"}));

  // A second pass finds nothing to change.
  EXPECT_FALSE(m_manager->RunSmartTimePass(m_listing));
}

TEST_F(SmartTime, AFailedWriteLeavesEveryTradeAsItWas) {
  const std::string buy = Stored(IdOf("B"));
  const std::string sell = Stored(IdOf("S"));
  ASSERT_TRUE(Exec("CREATE TRIGGER trans_kept BEFORE UPDATE ON trans_table FOR EACH ROW BEGIN IF OLD.trans_id = " +
                   IdOf("S") + " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kept'; END IF; END"));
  EXPECT_FALSE(m_manager->RunSmartTimePass(m_listing));
  EXPECT_EQ(Stored(IdOf("B")), buy);
  EXPECT_EQ(Stored(IdOf("S")), sell);
  EXPECT_EQ(m_manager->GetDirtySymbols().count("ST"), 0u);
  ASSERT_TRUE(Exec("DROP TRIGGER trans_kept"));
}

}  // namespace

// A full regroup reads every trade of the client in one pass and puts the
// rows in order itself; it must give the grouping that regrouping the same
// symbols through the listed-symbols statement gives: trades stored out of
// time order, several in the same second (taken by id), two accounts, a
// symbol without trades, wash sales, and a trade whose symbol differs from
// the symbol table's name in letter case (which that pass leaves to the
// statement).
TEST_F(GroupMatching, AFullRegroupGivesWhatRegroupingEachListedSymbolGives) {
  ASSERT_TRUE(qmtest::InsertAccount(9, "Nine"));
  const int kSymbols = 10;
  for (int s = 0; s < kSymbols; ++s) AddSymbol("Q" + std::to_string(s));
  // Days from the last to the first, so the stored order is not the time
  // order; each day a buy, every fourth day a second one and every third day
  // a sale, all in the same second.
  int n = 0;
  for (int day = 28; day >= 1; --day) {
    char date[32];
    std::snprintf(date, sizeof date, "2009-%02d-%02d 10:00:00", 1 + day % 6, day);
    for (int s = 0; s < kSymbols - 1; ++s) {
      const int account = (day + s) % 2 ? 1 : 9;
      const double price = 10.0 + (day * 7 + s * 3) % 11;
      Add("b" + std::to_string(++n), "Q" + std::to_string(s), TransActionBuy, 10 + s, date, account, price);
      if (day % 4 == 0)
        Add("b" + std::to_string(++n), "Q" + std::to_string(s), TransActionBuy, 3, date, account, price + 1.0);
      if (day % 3 == 0)
        Add("s" + std::to_string(++n), "Q" + std::to_string(s), TransActionSale, 15 + s, date, account, price - 2.0);
    }
  }
  // Every symbol's pairs, in the grouping's order.
  auto everyPair = [&]() {
    return RankedPairs(*m_manager->GetGroups(), [&](const HTaxGroupPair& pair) {
      std::string text = pair.m_Open ? m_labels[pair.m_Open->m_Id] : "?";
      if (pair.m_Close) text += "-" + m_labels[pair.m_Close->m_Id];
      return text + ":" + FormatNumber(pair.m_Quantity, false, 6, true) + " " +
             FormatNumber(pair.m_Gains.m_dShort, false, 2, true) + " wash " +
             FormatNumber(pair.m_WashAdj.m_dShort, false, 2, true) + " basis " +
             std::to_string(pair.m_BasisSubGroups.size());
    });
  };
  auto regroupEachListed = [&]() { RegroupEachListed(*m_manager); };

  m_manager->LoadGroups();
  const std::vector<std::string> inOnePass = everyPair();
  regroupEachListed();
  EXPECT_EQ(everyPair(), inOnePass);
  EXPECT_GT(inOnePass.size(), 200u);
  EXPECT_TRUE(Pairs("Q9").empty());

  // Locked pairs keep their trades' quantities while the rest is matched
  // anew around them.
  ASSERT_TRUE(m_manager->ApplyLockToggles(HDateTime(2009, 3, 15), 1));
  for (int s = 0; s < kSymbols - 1; s += 2)
    Add("e" + std::to_string(s), "Q" + std::to_string(s), TransActionBuy, 40, "2008-12-01 10:00:00", 1 + 8 * (s % 4 == 0), 9.0);
  m_manager->ReloadAndRegroup();
  const std::vector<std::string> withLocks = everyPair();
  size_t locked = 0;
  for (const auto& [symbol, pair] : *m_manager->GetGroups()) locked += pair->m_Locked == GroupLockStatusLocked;
  EXPECT_GT(locked, 10u);
  EXPECT_NE(withLocks, inOnePass);
  regroupEachListed();
  EXPECT_EQ(everyPair(), withLocks);
  m_manager->ApplyLockToggles(HDateTime(2009, 12, 31), 0);
  m_manager->ReloadAndRegroup();
  const std::vector<std::string> unlocked = everyPair();

  // The same trade stored under "q3" belongs to Q3 either way.
  Add("late", "q3", TransActionSale, 5, "2009-12-30 10:00:00", 1, 30.0);
  m_manager->ReloadAndRegroup();
  const std::vector<std::string> withLetterCase = everyPair();
  EXPECT_NE(withLetterCase, unlocked);
  regroupEachListed();
  EXPECT_EQ(everyPair(), withLetterCase);
  bool lateMatched = false;
  for (const std::string& pair : Pairs("Q3")) lateMatched = lateMatched || pair.find("-late:5") != std::string::npos;
  EXPECT_TRUE(lateMatched);
}

// A large symbol's accounts are matched side by side in the one-pass
// regroup: the pairs, their numbers and their order are those of matching
// the accounts one after the other.
TEST_F(GroupMatching, ALargeSymbolsAccountsMatchedSideBySideGiveTheSamePairs) {
  ASSERT_TRUE(qmtest::InsertAccount(7, "Seven"));
  ASSERT_TRUE(qmtest::InsertAccount(9, "Nine"));
  for (int s = 0; s < 10; ++s) AddSymbol("L" + std::to_string(s));
  // 6,000 trades of L0 in three accounts, buys and sales mixed, stored in
  // one statement per thousand; a few of another symbol.
  std::string sql;
  std::vector<double> held(3, 0.0);
  for (int i = 0; i < 6000; ++i) {
    const int account = i % 3;
    const bool buy = held[account] < 50.0 || i % 5 < 2;
    const double quantity = 10.0 + i % 7;
    held[account] += buy ? quantity : -quantity;
    char row[256];
    std::snprintf(row, sizeof row, "(%d, %d, %d, 1, %lld, %lld, 1000000, '2009-%02d-%02d %02d:%02d:00', %lld, %d, '%s')",
                  900000 + i, buy ? 0 : 2, buy ? 1 : 2, static_cast<long long>(quantity * 1000000),
                  static_cast<long long>((20 + i % 13) * 1000000), 1 + (i / 500) % 12, 1 + (i / 20) % 28,
                  9 + (i / 60) % 8, i % 60, static_cast<long long>(quantity * (20 + i % 13) * 1000000),
                  account == 0 ? 1 : account == 1 ? 7 : 9, i % 50 == 0 ? "L1" : "L0");
    sql += sql.empty() ? std::string("insert into trans_table (trans_id, trans_action, trans_pos, trans_type, "
                                     "trans_qty, trans_unitprice, trans_commission, trans_dttrade, trans_total, "
                                     "acct_id, sym_name) values ") +
                             row
                       : std::string(", ") + row;
    if (i % 1000 == 999) {
      ASSERT_TRUE(qmtest::Exec(sql));
      sql.clear();
    }
  }
  auto everyPair = [&]() {
    return RankedPairs(*m_manager->GetGroups(), [](const HTaxGroupPair& pair) {
      std::string text = pair.m_Open ? pair.m_Open->m_Id + "/" + pair.m_Open->m_strAcctId : "?";
      if (pair.m_Close) text += "-" + pair.m_Close->m_Id;
      return text + ":" + FormatNumber(pair.m_Quantity, false, 6, true) + " " +
             FormatNumber(pair.m_Gains.m_dShort, false, 2, true);
    });
  };
  const int onePass = m_manager->OnePassReads();
  m_manager->LoadGroups();
  ASSERT_EQ(m_manager->OnePassReads(), onePass + 1);
  const std::vector<std::string> sideBySide = everyPair();
  EXPECT_GT(sideBySide.size(), 3000u);
  // Symbol by symbol, each symbol's accounts one after the other.
  RegroupEachListed(*m_manager);
  EXPECT_EQ(everyPair(), sideBySide);
}

TEST_F(GroupMatching, WashingSymbolsSideBySideGivesWhatOneEngineGivesSymbolBySymbol) {
  // Losses with buys before and after them in several symbols and two
  // accounts, so that lots carry adjustments from one wash into the next.
  const int kSymbols = 12;
  ASSERT_TRUE(qmtest::InsertAccount(9, "Nine"));
  for (int s = 0; s < kSymbols; ++s) AddSymbol("W" + std::to_string(s));
  int n = 0;
  for (int step = 0; step < 24; ++step) {
    char date[32];
    std::snprintf(date, sizeof date, "2009-%02d-%02d 10:00:00", 1 + step / 3, 1 + (step % 3) * 9);
    for (int s = 0; s < kSymbols; ++s) {
      const std::string symbol = "W" + std::to_string(s);
      const int account = (step + s) % 3 ? 1 : 9;
      const double price = 20.0 + ((step * 5 + s * 7) % 13) - step * 0.25;
      Add("b" + std::to_string(++n), symbol, TransActionBuy, 10 + s % 4, date, account, price);
      if (step % 2 == 1) Add("s" + std::to_string(++n), symbol, TransActionSale, 12, date, account, price - 3.0);
    }
  }
  // Every figure the wash pass sets, pair by pair in the grouping's order.
  auto washFigures = [&]() {
    std::vector<std::string> all;
    for (const auto& [symbol, pair] : *m_manager->GetGroups()) {
      char line[256];
      std::snprintf(line, sizeof line, "%s %lld %.17g %.17g %.17g | %.17g %.17g %.17g", symbol.c_str(),
                    static_cast<long long>(pair->m_Id), pair->m_Gains.m_dShort, pair->m_Gains.m_dLong,
                    pair->m_Gains.m_dVeryLong, pair->m_WashAdj.m_dShort, pair->m_WashAdj.m_dLong,
                    pair->m_WashAdj.m_dVeryLong);
      std::string text = line;
      for (const HTaxSubGroupClose& wash : pair->m_WashSubGroups)
        text += " w" + std::to_string(wash.m_nWashEventNum) + "/" + std::to_string(wash.m_nSourceBasisEventNum) +
                ":" + FormatNumber(wash.m_fWashShares, false, 6, true) + "@" +
                FormatNumber(wash.m_fWashDollars, false, 6, true) + ">" + std::to_string(wash.m_OtherGroupId);
      for (const HTaxSubGroupOpen& basis : pair->m_BasisSubGroups)
        text += " b" + std::to_string(basis.m_nBasisEventNum) + ":" +
                FormatNumber(basis.m_fBasisAdjShares, false, 6, true) + "@" +
                FormatNumber(basis.m_fBasisAdjDollars, false, 6, true) + " " + DateToText(basis.m_AcquiredDate) +
                "<" + std::to_string(basis.m_OtherGroupId);
      all.push_back(text);
    }
    return all;
  };

  m_manager->LoadGroups();
  const std::vector<std::string> sideBySide = washFigures();
  size_t washed = 0;
  for (const std::string& line : sideBySide) washed += line.find(" w") != std::string::npos;
  EXPECT_GT(washed, 20u);

  // One engine, one symbol after the other, over the same pairs: a run
  // with reset gives the same result however often it is repeated.
  HWashSaleEngine engine;
  engine.SetWashLotInterval(m_manager->GetWashLotInterval());
  for (int s = 0; s < kSymbols; ++s) {
    engine.Clear();
    auto range = m_manager->GetGroups()->SymbolRange("W" + std::to_string(s));
    for (auto it = range.first; it != range.second; ++it) engine.AddPair(it->second);
    engine.Run(true);
  }
  engine.Clear();
  EXPECT_EQ(washFigures(), sideBySide);
}

// In the one-pass regroup each symbol is washed while others are still
// matched, before the pairs have their numbers in the grouping: afterwards
// the pairs are numbered one after the other in the grouping's order, as
// adding them one by one numbers them, and every wash and basis step names
// the pair on its other side by that pair's number, in its own symbol.
TEST_F(GroupMatching, AOnePassWashRegroupNumbersPairsInOrderAndStepsNameTheirOtherPair) {
  const int kSymbols = 10;
  for (int s = 0; s < kSymbols; ++s) AddSymbol("N" + std::to_string(s));
  int n = 0;
  for (int step = 0; step < 18; ++step) {
    char date[32];
    std::snprintf(date, sizeof date, "2010-%02d-%02d 10:00:00", 1 + step / 3, 1 + (step % 3) * 9);
    for (int s = 0; s < kSymbols; ++s) {
      const std::string symbol = "N" + std::to_string(s);
      // The symbols have different numbers of trades, so each symbol's
      // numbers depend on how many pairs the symbols before it made.
      const double price = 30.0 + ((step * 3 + s * 5) % 11) - step * 0.5;
      Add("b" + std::to_string(++n), symbol, TransActionBuy, 10 + s, date, 1, price);
      if (step % (1 + s % 3) == 0) Add("s" + std::to_string(++n), symbol, TransActionSale, 8, date, 1, price - 2.0);
    }
  }
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const int onePass = m_manager->OnePassReads();
    m_manager->ReloadAndRegroup();
    ASSERT_EQ(m_manager->OnePassReads(), onePass + 1);
    std::int64_t previous = -1;
    std::set<const HTaxGroupPair*> pairs;
    size_t steps = 0;
    for (const auto& [symbol, pair] : *m_manager->GetGroups()) {
      if (previous != -1) EXPECT_EQ(pair->m_Id, previous + 1) << symbol;
      previous = pair->m_Id;
      pairs.insert(pair);
    }
    EXPECT_EQ(m_manager->GetGroups()->GetLastId(), previous);
    for (const auto& [symbol, pair] : *m_manager->GetGroups()) {
      for (const HTaxSubGroupClose& wash : pair->m_WashSubGroups) {
        ++steps;
        ASSERT_TRUE(wash.m_OtherPair && pairs.count(wash.m_OtherPair));
        EXPECT_EQ(wash.m_OtherGroupId, wash.m_OtherPair->m_Id);
        EXPECT_EQ(wash.m_OtherPair->m_Equity, symbol);
      }
      for (const HTaxSubGroupOpen& basis : pair->m_BasisSubGroups) {
        ASSERT_TRUE(basis.m_OtherPair && pairs.count(basis.m_OtherPair));
        EXPECT_EQ(basis.m_OtherGroupId, basis.m_OtherPair->m_Id);
        EXPECT_EQ(basis.m_OtherPair->m_Equity, symbol);
      }
    }
    EXPECT_GT(steps, 20u);
  }
}

// A full regroup tells which read it used: the client's trades in one pass,
// or, when a trade's symbol is not one of the symbol table's names as it
// stands (here in another letter case), the statement symbol by symbol.
TEST_F(GroupMatching, AFullRegroupCountsWhetherItReadInOnePassOrSymbolBySymbol) {
  for (int s = 0; s < 10; ++s) {
    AddSymbol("P" + std::to_string(s));
    Add("b" + std::to_string(s), "P" + std::to_string(s), TransActionBuy, 10, "2009-02-02");
    Add("s" + std::to_string(s), "P" + std::to_string(s), TransActionSale, 10, "2009-02-03");
  }
  const int onePass = m_manager->OnePassReads(), perSymbol = m_manager->PerSymbolReads();
  m_manager->ReloadAndRegroup();
  EXPECT_EQ(m_manager->OnePassReads(), onePass + 1);
  EXPECT_EQ(m_manager->PerSymbolReads(), perSymbol);
  EXPECT_EQ(Pairs("P4"), (std::vector<std::string>{"b4-s4:10"}));

  Add("late", "p4", TransActionBuy, 5, "2009-02-04");
  m_manager->ReloadAndRegroup();
  EXPECT_EQ(m_manager->OnePassReads(), onePass + 1);
  EXPECT_EQ(m_manager->PerSymbolReads(), perSymbol + 1);
}

namespace {
// A matching hook that fails the matching of "F9" as an allocation failure
// would, once the other symbols named "F" and a digit that the regroup
// matches (g_othersToMatch of them) have been matched: they go on to their
// wash passes meanwhile.
std::mutex g_failLock;
std::condition_variable g_failMatched;
std::set<std::string> g_othersMatched;
size_t g_othersToMatch = 0;
void FailF9(const std::string& symbol) {
  std::unique_lock<std::mutex> lock(g_failLock);
  if (symbol != "F9") {
    if (symbol.size() == 2 && symbol[0] == 'F') g_othersMatched.insert(symbol);
    g_failMatched.notify_all();
    return;
  }
  g_failMatched.wait(lock, [] { return g_othersMatched.size() >= g_othersToMatch; });
  throw std::bad_alloc();
}
}  // namespace

// One symbol's matching fails in a regroup of several symbols, after the
// others were matched and washed against the locked pairs the grouping
// holds: nothing the failure freed stays reachable, the grouping is empty,
// and the next regroup (whichever asks for it) gives what the regroup
// without the failure gives, locked pairs included.
TEST_F(GroupMatching, AFailedMatchingLeavesNoFreedPairReachableAndTheNextRegroupRebuildsAll) {
  const int kSymbols = 10;
  for (int s = 0; s < kSymbols; ++s) {
    const std::string symbol = "F" + std::to_string(s);
    AddSymbol(symbol);
    // A loss sale (locked below) washed by a later purchase, and in every
    // other symbol a purchase before the sale that washes part of it first.
    Add("B" + symbol, symbol, TransActionBuy, 100 + s, "2003-01-02", 1, 10.0);
    Add("S" + symbol, symbol, TransActionSale, 100 + s, "2003-03-03", 1, 7.5);
    Add("R" + symbol, symbol, TransActionBuy, 100, "2003-03-20", 1, 8.0 + s * 0.25);
    if (s % 2) Add("X" + symbol, symbol, TransActionBuy, 40, "2003-02-14", 1, 9.0);
  }
  // Each pair with its lock, gains and the pairs on the other side of its
  // wash and basis steps (read through the steps).
  auto everyPair = [&]() {
    return RankedPairs(*m_manager->GetGroups(), [&](const HTaxGroupPair& pair) {
      auto label = [&](const HTaxGroupPair* p) {
        if (!p) return std::string("none");
        std::string text = p->m_Open ? m_labels[p->m_Open->m_Id] : "?";
        if (p->m_Close) text += "-" + m_labels[p->m_Close->m_Id];
        return text;
      };
      std::string text = label(&pair) + ":" + FormatNumber(pair.m_Quantity, false, 6, true) + " lock " +
                         std::to_string(pair.m_Locked) + " " + FormatNumber(pair.m_Gains.m_dShort, false, 2, true) +
                         " wash " + FormatNumber(pair.m_WashAdj.m_dShort, false, 2, true);
      for (const HTaxSubGroupClose& wash : pair.m_WashSubGroups)
        text += " w>" + label(wash.m_OtherPair) + "@" + FormatNumber(wash.m_fWashDollars, false, 2, true);
      for (const HTaxSubGroupOpen& basis : pair.m_BasisSubGroups)
        text += " b<" + label(basis.m_OtherPair) + "@" + FormatNumber(basis.m_fBasisAdjDollars, false, 2, true);
      return text;
    });
  };
  m_manager->LoadGroups();
  ASSERT_TRUE(m_manager->ApplyLockToggles(HDateTime(2003, 3, 4), 1));
  const int onePass = m_manager->OnePassReads();
  m_manager->ReloadAndRegroup();
  ASSERT_EQ(m_manager->OnePassReads(), onePass + 1);
  const std::vector<std::string> expected = everyPair();
  // Every locked loss pair is washed by a pair the regroup made.
  size_t lockedWashed = 0;
  for (const auto& [symbol, pair] : *m_manager->GetGroups())
    lockedWashed += pair->m_Locked == GroupLockStatusLocked && !pair->m_WashSubGroups.empty();
  ASSERT_EQ(lockedWashed, static_cast<size_t>(kSymbols));

  struct Case {
    const char* title;
    size_t othersToMatch;
    std::function<void()> failing;
    std::function<void()> next;
  };
  const std::vector<Case> cases = {
      {"a full regroup, then the next regroup of dirty symbols", kSymbols - 1,
       [&] { m_manager->ReloadAndRegroup(); }, [&] { EXPECT_TRUE(m_manager->RegroupIfDirty()); }},
      {"a regroup of dirty symbols, then the next", 2,
       [&] {
         for (const char* symbol : {"F1", "F4", "F9"}) m_manager->MarkSymbolDirty(symbol);
         m_manager->RegroupIfDirty();
       },
       [&] { EXPECT_TRUE(m_manager->RegroupIfDirty()); }},
      {"a full regroup, then another", kSymbols - 1, [&] { m_manager->ReloadAndRegroup(); },
       [&] { m_manager->ReloadAndRegroup(); }},
      // The follow-up of a change regroups again after its own failure.
      {"the follow-up of a change, then the next", 1,
       [&] {
         for (const char* symbol : {"F3", "F9"}) m_manager->MarkSymbolDirty(symbol);
         ApplyDataChanges();
       },
       [&] { EXPECT_TRUE(ApplyDataChanges()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    {
      std::lock_guard<std::mutex> lock(g_failLock);
      g_othersMatched.clear();
      g_othersToMatch = c.othersToMatch;
    }
    HGroupManager::SetMatchHook(&FailF9);
    EXPECT_THROW(c.failing(), std::bad_alloc);
    HGroupManager::SetMatchHook(nullptr);
    ASSERT_NE(m_manager->GetGroups(), nullptr);
    EXPECT_EQ(everyPair(), std::vector<std::string>());
    // The locked pair waits in the kept grouping for the rebuild: its trade
    // stays locked meanwhile.
    EXPECT_TRUE(IsTransactionLocked(IdOf("SF0")));
    c.next();
    EXPECT_EQ(everyPair(), expected);
    EXPECT_TRUE(IsTransactionLocked(IdOf("SF0")));
    EXPECT_TRUE(m_manager->GetDirtySymbols().empty());
    EXPECT_FALSE(m_manager->RegroupIfDirty());
  }
}

namespace {
// A reload hook that fails the step named in g_failStep once its count
// reaches g_failCount, as an allocation failure would.
std::string g_failStep;
size_t g_failCount = 0;
void FailReloadStep(const char* step, size_t count) {
  if (g_failStep == step && count >= g_failCount) throw std::bad_alloc();
}
}  // namespace

// A full regroup (or the reload of the stored groups) fails while it makes
// the new kept grouping or right after it let go of the current one: every
// locked pair stays kept and its trades locked meanwhile, and the next
// regroup (whichever asks for it) gives the grouping of before, locks
// included.
TEST_F(GroupMatching, AFailedFullRegroupKeepsEveryLockedPairForTheNextRegroup) {
  const int kSymbols = 10;
  for (int s = 0; s < kSymbols; ++s) {
    const std::string symbol = "K" + std::to_string(s);
    AddSymbol(symbol);
    Add("B" + symbol, symbol, TransActionBuy, 100, "2003-01-02", 1, 10.0);
    Add("S" + symbol, symbol, TransActionSale, 100, "2003-03-03", 1, 7.5);
    Add("R" + symbol, symbol, TransActionBuy, 50, "2003-05-20", 1, 8.0);
    Add("T" + symbol, symbol, TransActionSale, 50, "2003-06-20", 1, 9.0);
  }
  auto everyPair = [&]() {
    return RankedPairs(*m_manager->GetGroups(), [&](const HTaxGroupPair& pair) {
      std::string text = pair.m_Open ? m_labels[pair.m_Open->m_Id] : "?";
      if (pair.m_Close) text += "-" + m_labels[pair.m_Close->m_Id];
      return text + ":" + FormatNumber(pair.m_Quantity, false, 6, true) + " lock " + std::to_string(pair.m_Locked);
    });
  };
  auto keptCount = [&]() -> size_t {
    HTaxGroup* kept = m_manager->GetKeptGroups();
    return kept ? kept->size() : 0;
  };
  m_manager->LoadGroups();
  // The sales of March are locked, those of June not.
  ASSERT_TRUE(m_manager->ApplyLockToggles(HDateTime(2003, 3, 4), 1));
  m_manager->ReloadAndRegroup();
  const std::vector<std::string> expected = everyPair();
  ASSERT_EQ(keptCount(), static_cast<size_t>(kSymbols));
  ASSERT_TRUE(IsTransactionLocked(IdOf("SK7")));

  struct Case {
    const char* title;
    const char* step;
    size_t count;
    std::function<void()> failing;
    std::function<void()> next;
  };
  const std::vector<Case> cases = {
      {"the first kept pair of a full regroup, then another", "kept", 1, [&] { m_manager->ReloadAndRegroup(); },
       [&] { m_manager->ReloadAndRegroup(); }},
      {"a later kept pair of a full regroup, then the next regroup of dirty symbols", "kept", 6,
       [&] { m_manager->ReloadAndRegroup(); }, [&] { EXPECT_TRUE(m_manager->RegroupIfDirty()); }},
      {"a full regroup once the grouping is let go of, then another", "cleared", 0,
       [&] { m_manager->ReloadAndRegroup(); }, [&] { m_manager->ReloadAndRegroup(); }},
      {"a full regroup once the grouping is let go of, then the next regroup of dirty symbols", "cleared", 0,
       [&] { m_manager->ReloadAndRegroup(); }, [&] { EXPECT_TRUE(m_manager->RegroupIfDirty()); }},
      {"the reload of the stored groups, then a full regroup", "cleared", 0, [&] { m_manager->LoadGroups(); },
       [&] { m_manager->ReloadAndRegroup(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    g_failStep = c.step;
    g_failCount = c.count;
    HGroupManager::SetReloadHook(&FailReloadStep);
    EXPECT_THROW(c.failing(), std::bad_alloc);
    HGroupManager::SetReloadHook(nullptr);
    EXPECT_EQ(keptCount(), static_cast<size_t>(kSymbols));
    for (int s = 0; s < kSymbols; ++s) {
      EXPECT_TRUE(IsTransactionLocked(IdOf("SK" + std::to_string(s)))) << s;
      EXPECT_FALSE(IsTransactionLocked(IdOf("TK" + std::to_string(s)))) << s;
    }
    c.next();
    EXPECT_EQ(everyPair(), expected);
    EXPECT_EQ(keptCount(), static_cast<size_t>(kSymbols));
    EXPECT_FALSE(m_manager->IsRegroupAllPending());
    EXPECT_TRUE(m_manager->GetDirtySymbols().empty());
  }
}

// A read of the store that fails is no empty store: the stored groups (or
// the list of symbols a full regroup reads) cannot be read, and every pair
// stays as it was, locked ones locked, until the next regroup reads them
// again.
TEST_F(GroupMatching, AReadOfTheStoreThatFailsKeepsEveryPairAndLockUntilTheNextRegroup) {
  for (const char* symbol : {"L1", "L2"}) {
    AddSymbol(symbol);
    Add(std::string("B") + symbol, symbol, TransActionBuy, 100, "2003-01-02", 1, 10.0);
    Add(std::string("S") + symbol, symbol, TransActionSale, 100, "2003-03-03", 1, 7.5);
    Add(std::string("R") + symbol, symbol, TransActionBuy, 50, "2003-05-20", 1, 8.0);
    Add(std::string("T") + symbol, symbol, TransActionSale, 50, "2003-06-20", 1, 9.0);
  }
  auto everyPair = [&]() {
    return RankedPairs(*m_manager->GetGroups(), [&](const HTaxGroupPair& pair) {
      std::string text = pair.m_Open ? m_labels[pair.m_Open->m_Id] : "?";
      if (pair.m_Close) text += "-" + m_labels[pair.m_Close->m_Id];
      return text + ":" + FormatNumber(pair.m_Quantity, false, 6, true) + " lock " + std::to_string(pair.m_Locked);
    });
  };
  ASSERT_TRUE(m_manager->LoadGroups());
  // The sales of March are locked, those of June not.
  ASSERT_TRUE(m_manager->ApplyLockToggles(HDateTime(2003, 3, 4), 1));
  m_manager->ReloadAndRegroup();
  const std::vector<std::string> expected = everyPair();
  ASSERT_GE(expected.size(), 4u);

  struct Case {
    const char* title;
    const char* table;  // the table whose reads are refused
    std::function<void()> failing;
  };
  const std::vector<Case> cases = {
      {"the stored groups' read", "grp_table", [&] { EXPECT_FALSE(m_manager->LoadGroups()); }},
      {"the symbols' read of a full regroup", "sym_table", [&] { m_manager->ReloadAndRegroup(); }},
      {"the stored groups' read after a failed lock", "grp_table",
       [&] {
         bool failed = false;
         EXPECT_FALSE(m_manager->ApplyLockToggles(HDateTime(2003, 12, 31), 1, &failed));
         EXPECT_TRUE(failed);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ASSERT_TRUE(Exec(std::string("rename table ") + c.table + " to refused_table"));
    c.failing();
    EXPECT_TRUE(m_manager->IsLoadPending());
    for (const char* symbol : {"L1", "L2"}) {
      EXPECT_TRUE(IsTransactionLocked(IdOf(std::string("S") + symbol))) << symbol;
      EXPECT_FALSE(IsTransactionLocked(IdOf(std::string("T") + symbol))) << symbol;
    }
    EXPECT_EQ(everyPair(), expected);
    // Still refused: the next regroup cannot finish either; the grouping
    // stays marked for its rebuild and the locks hold.
    EXPECT_FALSE(m_manager->RegroupIfPending());
    EXPECT_TRUE(m_manager->IsLoadPending() || m_manager->IsRegroupAllPending());
    for (const char* symbol : {"L1", "L2"}) {
      EXPECT_TRUE(IsTransactionLocked(IdOf(std::string("S") + symbol))) << symbol;
      EXPECT_FALSE(IsTransactionLocked(IdOf(std::string("T") + symbol))) << symbol;
    }
    ASSERT_TRUE(Exec(std::string("rename table refused_table to ") + c.table));
    EXPECT_TRUE(m_manager->RegroupIfDirty());
    EXPECT_FALSE(m_manager->IsLoadPending());
    EXPECT_FALSE(m_manager->IsRegroupAllPending());
    EXPECT_EQ(everyPair(), expected);
  }
}

// The regroup of a change's refresh fails (as an allocation failure would)
// and throws on: the locked loss sale stays guarded against edits meanwhile,
// and the next refresh regroups and reaches the screens again.
TEST_F(GroupMatching, AFailedRefreshKeepsLockedTradesGuardedAndTheNextRefreshReachesTheScreens) {
  AddSymbol("F9");
  Add("BF9", "F9", TransActionBuy, 100, "2003-01-02", 1, 10.0);
  Add("SF9", "F9", TransActionSale, 100, "2003-03-03", 1, 7.5);
  Add("RF9", "F9", TransActionBuy, 100, "2003-03-20", 1, 8.0);
  m_manager->LoadGroups();
  ASSERT_TRUE(m_manager->ApplyLockToggles(HDateTime(2003, 3, 4), 1));
  m_manager->ReloadAndRegroup();
  const std::vector<std::string> expected = Pairs("F9");
  ASSERT_FALSE(expected.empty());
  int refreshes = 0;
  SetRefreshHooks({}, [&refreshes] { ++refreshes; });
  unsigned message = 0;
  ASSERT_FALSE(CanModifyTransaction(IdOf("SF9"), message, false));
  const unsigned lockedMessage = message;
  ASSERT_NE(lockedMessage, 0u);

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    {
      std::lock_guard<std::mutex> lock(g_failLock);
      g_othersMatched.clear();
      g_othersToMatch = 0;
    }
    m_manager->MarkSymbolDirty("F9");
    HGroupManager::SetMatchHook(&FailF9);
    EXPECT_THROW(NotifyAllPages(), std::bad_alloc);
    HGroupManager::SetMatchHook(nullptr);
    EXPECT_EQ(refreshes, round);
    EXPECT_TRUE(IsTransactionLocked(IdOf("SF9")));
    message = 0;
    EXPECT_FALSE(CanModifyTransaction(IdOf("SF9"), message, false));
    EXPECT_EQ(message, lockedMessage);
    EXPECT_TRUE(CanModifyTransaction(IdOf("RF9"), message, false));

    NotifyAllPages();
    EXPECT_EQ(refreshes, round + 1);
    EXPECT_EQ(Pairs("F9"), expected);
    EXPECT_FALSE(m_manager->IsRegroupAllPending());
    EXPECT_FALSE(CanModifyTransaction(IdOf("SF9"), message, false));
  }
  SetRefreshHooks({}, {});
}
