// Two ways to the groupings after stored changes of trades' notes, accounts
// and commissions: the follow-up that reads only the changed trades' symbols'
// stored pairs again, and a whole load as a start makes it. Over seeded
// random histories with locked pairs and a split's pairs, they agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/HTransDAO.h"
#include "tests/model/events/CorpEngineFixture.h"

using corpeventtest::CorpEngineTest;

namespace {

class StoredTradeChangeDifferential : public CorpEngineTest {
 protected:
  // The current grouping, one sorted line per pair: what screens and forms
  // read of it (numbers of pairs made by matching left out: a whole load
  // numbers them anew).
  std::string Grouping() const {
    std::vector<std::string> lines;
    for (const auto& [symbol, pair] : *m_manager->GetGroups()) {
      // A stored pair by its stored number: a locked one by the number it
      // was locked under.
      const std::int64_t number = pair->m_Locked == GroupLockStatusLocked ? pair->m_LockedId
                                  : pair->m_GroupType != GroupTypeAuto && pair->m_GroupType != GroupTypeOpenOnly
                                      ? pair->m_Id
                                      : 0;
      char text[256];
      std::snprintf(text, sizeof text, "%s t%d l%d #%lld %s/%s q%.6f a%s/%s c%.2f/%.2f g%.2f/%.2f", symbol.c_str(),
                    pair->m_GroupType, pair->m_Locked, static_cast<long long>(number),
                    pair->m_Open ? pair->m_Open->m_Id.c_str() : "-", pair->m_Close ? pair->m_Close->m_Id.c_str() : "-",
                    pair->m_Quantity, pair->m_Open ? pair->m_Open->m_strAcctId.c_str() : "-",
                    pair->m_Close ? pair->m_Close->m_strAcctId.c_str() : "-",
                    pair->m_Open ? pair->m_Open->m_FullCommission : 0.0,
                    pair->m_Close ? pair->m_Close->m_FullCommission : 0.0, pair->m_Gains.m_dShort,
                    pair->m_Gains.m_dLong);
      lines.push_back(text);
    }
    std::sort(lines.begin(), lines.end());
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
  }
};

TEST_F(StoredTradeChangeDifferential, ReadingOnlyTheChangedSymbolsAgreesWithAWholeLoad) {
  ASSERT_TRUE(qmtest::InsertAccount(2, "Second"));
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    ASSERT_TRUE(qmtest::Exec("delete from ca_trans_table"));
    ASSERT_TRUE(qmtest::Exec("delete from grp_table"));
    ASSERT_TRUE(qmtest::Exec("delete from trans_table"));
    ASSERT_TRUE(qmtest::Exec("delete from corp_event_table"));
    ASSERT_TRUE(CorpEventTable::Reload());
    Start();

    // Buys and sales of three stocks in 2011 and 2012, never more sold than
    // bought before.
    std::vector<std::string> trades;
    for (const char* symbol : {"IBM", "HPQ", "NEWCO"}) {
      int held = 0;
      for (int month = 1; month <= 12; month += pick(1, 3)) {
        const std::string date = (month < 10 ? "0" : "") + std::to_string(month) + "/" +
                                 std::to_string(pick(10, 20)) + "/201" + std::to_string(pick(1, 2));
        const bool sell = held > 0 && pick(0, 2) == 0;
        const int quantity = sell ? pick(1, held) : pick(1, 10) * 10;
        held += sell ? -quantity : quantity;
        trades.push_back(Trade(symbol, sell ? TransActionSale : TransActionBuy, date, quantity, pick(10, 60)));
      }
    }
    FollowUp();
    // A split of IBM, and the pairs closed by the middle of 2012 locked.
    ASSERT_GT(Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "09/01/2012", 1, "2", "1")), 0);
    m_engine->QueueSymbol("IBM", "");
    FollowUp();
    m_manager->ApplyLockToggles(HDateTime(2012, 6, 30, 23, 59, 59), 1);
    FollowUp();

    for (int step = 0; step < 6; ++step) {
      const std::string trade = trades[pick(0, static_cast<int>(trades.size()) - 1)];
      HTransDAO store;
      TransRecord rec;
      ASSERT_TRUE(store.GetTransaction(trade, rec));
      const int what = pick(0, 2);
      SCOPED_TRACE("step " + std::to_string(step) + ": trade " + trade + " field " + std::to_string(what));
      if (what == 0) {
        rec.Set(TransColumnNoteUser, "note " + std::to_string(step));
      } else if (what == 1) {
        rec.Set(TransColumnAcctId, rec.Get(TransColumnAcctId) == "1" ? "2" : "1");
      } else {
        const double before = StrToDouble(rec.Get(TransColumnCommission));
        const double commission = pick(0, 9);
        const double sign = StrToInt(rec.Get(TransColumnAction)) == TransActionSale ? -1.0 : 1.0;
        rec.Set(TransColumnCommission, FormatNumber(commission, false, 6, true));
        rec.Set(TransColumnTotal, FormatNumber(StrToDouble(rec.Get(TransColumnTotal)) + sign * (commission - before),
                                               false, 6, true));
      }
      ASSERT_TRUE(store.ModifyTransaction(rec));
      FollowUp();
      ASSERT_FALSE(m_manager->IsLoadPending());
      const std::string followed = Grouping();
      m_manager->LoadGroups();
      m_manager->RegroupIfDirty();
      ASSERT_EQ(followed, Grouping());
    }
  }
}

}  // namespace
