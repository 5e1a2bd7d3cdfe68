// The year lists kept as trades are stored, changed and deleted: after each
// change, followed up as the windows follow it up (only the symbols it
// touched are read again), the earliest and latest trade years are those a
// fresh read of every trade gives, and those of a small model of the trades
// kept by the test. Over seeded random changes of several symbols (one with
// an apostrophe), of two clients, with unset dates among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "core/YearLists.h"
#include "model/accounts/HSession.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TradeYears.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

using qmtest::Exec;

class TradeYearsKept : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    qmtest::Messages().Clear();
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Second"));
    ASSERT_TRUE(Exec("insert into client_table (client_id, client_name, client_first, user_id) values (2, 'other', "
                     "'other', 1)"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(3, "Elsewhere"));
    ASSERT_TRUE(Exec("update accts_table set client_id = 2 where acct_id = 3"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('AAA', 'AAA', 0), "
                     "('BBB', 'BBB', 0), ('CCC', 'CCC', 0), ('O&apos;NEIL', 'O&apos;NEIL', 0)"));
  }
};

struct ModelTrade {
  std::string symbol;
  int year;  // 0: an unset date
  int account;
};

TEST_F(TradeYearsKept, TheYearsKeptOverChangesAreThoseOfAFreshReadOfEveryTrade) {
  const std::vector<std::string> symbols{"AAA", "BBB", "CCC", "O'NEIL"};
  const int now = HDateTime::Now().GetYear();
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    StopEngine();
    ASSERT_TRUE(Exec("delete from trans_table"));
    std::mt19937 random(seed);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::map<std::string, ModelTrade> model;
    // A few trades before the start.
    auto record = [&](const ModelTrade& t) {
      TransRecord rec = qmtest::TradeRecord(
          t.symbol, 0, pick(1, 9) * 10, 12.5,
          t.year == 0 ? std::string("1899-12-30 00:00:00")
                      : std::to_string(t.year) + "-0" + std::to_string(pick(1, 9)) + "-1" + std::to_string(pick(0, 9)) +
                            " 10:00:00",
          t.account);
      return rec;
    };
    auto randomTrade = [&]() {
      ModelTrade t;
      t.symbol = symbols[static_cast<size_t>(pick(0, static_cast<int>(symbols.size()) - 1))];
      t.year = pick(0, 9) == 0 ? 0 : pick(1995, now);
      t.account = pick(1, 3);
      return t;
    };
    for (int i = 0; i < 6; ++i) {
      ModelTrade t = randomTrade();
      TransRecord rec = record(t);
      const std::string id = qmtest::StoreTrade(rec);
      ASSERT_FALSE(id.empty());
      model[id] = t;
    }
    ASSERT_TRUE(StartEngine());
    for (int step = 0; step < 40; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      std::set<std::string> touched;
      const int kind = model.empty() ? 0 : pick(0, 3);
      HTransDAO store;
      if (kind == 0 || kind == 3) {
        // A new trade.
        ModelTrade t = randomTrade();
        TransRecord rec = record(t);
        const std::string id = qmtest::StoreTrade(rec);
        ASSERT_FALSE(id.empty());
        model[id] = t;
        touched.insert(t.symbol);
      } else {
        auto it = model.begin();
        std::advance(it, pick(0, static_cast<int>(model.size()) - 1));
        touched.insert(it->second.symbol);
        if (kind == 1) {
          // A trade deleted: the one of the earliest or latest year when
          // there is one, to move the ends of the lists.
          ASSERT_TRUE(store.DeleteTransactions(it->first, true));
          model.erase(it);
        } else {
          // A trade moved to another date, symbol or account.
          TransRecord rec;
          ASSERT_TRUE(store.GetTransaction(it->first, rec));
          ModelTrade t = randomTrade();
          TransRecord moved = record(t);
          moved.Set(TransColumnId, it->first);
          ASSERT_TRUE(store.ModifyTransaction(moved));
          it->second = t;
          touched.insert(t.symbol);
        }
      }
      // The windows' follow-up of a stored change.
      NotifyStoredChange(touched);
      int first = 0, last = 0;
      ASSERT_TRUE(ReadTradeYears(first, last));
      int modelFirst = 0, modelLast = 0;
      for (const auto& [id, t] : model) {
        if (t.year == 0 || t.account == 3) continue;
        modelFirst = modelFirst == 0 ? t.year : std::min(modelFirst, t.year);
        modelLast = std::max(modelLast, t.year);
      }
      ASSERT_EQ(first, modelFirst);
      ASSERT_EQ(last, modelLast);
      EXPECT_EQ(LastTradeYear(), last);
      EXPECT_EQ(FirstYear(), first > 0 && first <= now ? first : now - 10);
    }
  }
}

// A whole regroup (a bulk change) reads every symbol again, so a change made
// without any symbol named is in the lists after it.
TEST_F(TradeYearsKept, ABulkChangeReadsEverySymbolAgain) {
  TransRecord early = qmtest::TradeRecord("AAA", 0, 10, 12.5, "2004-03-05 10:00:00");
  TransRecord late = qmtest::TradeRecord("BBB", 0, 10, 12.5, "2019-03-05 10:00:00");
  qmtest::StoreTrade(early);
  qmtest::StoreTrade(late);
  ASSERT_TRUE(StartEngine());
  EXPECT_EQ(FirstYear(), 2004);
  EXPECT_EQ(LastTradeYear(), 2019);
  // Written past the store, as a restore writes its rows, then followed up
  // as a bulk change.
  ASSERT_TRUE(Exec("update trans_table set trans_dttrade = '2001-01-02 10:00:00' where sym_name = 'BBB'"));
  DataChanged(true);
  EXPECT_EQ(FirstYear(), 2001);
  EXPECT_EQ(LastTradeYear(), 2004);
}

}  // namespace
