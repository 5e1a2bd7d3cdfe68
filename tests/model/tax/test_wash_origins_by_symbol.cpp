// The origins of the made lots read for a few symbols (only the link rows of
// those symbols and of the symbols tied to them) against the same origins
// read from every link row of the home, over seeded random histories of
// splits, mergers, spin-offs and returns of capital chained across symbols:
// for every made lot of the symbols read and of every symbol tied to them,
// the same purchase, shares, symbols held under and place among the
// purchase's lots, and the same ties.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/tax/HWashOrigins.h"
#include "tests/support/TestDatabase.h"

namespace {

// A made lot as the wash pass reads it, in one line.
std::string Described(const HWashOrigins& origins, long long trade) {
  const HWashOrigins::Origin* origin = origins.Find(std::to_string(trade));
  if (!origin) return "none";
  std::vector<std::string> heldAs = origin->heldAs;
  std::sort(heldAs.begin(), heldAs.end());
  std::ostringstream out;
  out << origin->purchase << " x" << origin->scale << " d" << origin->distribution << " on" << origin->madeOn << " by"
      << origin->madeBy << " s" << origin->second << " held";
  for (const std::string& symbol : heldAs) out << " " << symbol;
  return out.str();
}

std::string TiesOf(const HWashOrigins& origins, const std::string& symbol) {
  std::vector<std::string> tied = origins.TiedWith(symbol);
  std::sort(tied.begin(), tied.end());
  std::string text;
  for (const std::string& s : tied) text += s + " ";
  return text;
}

class WashOriginsBySymbol : public qmtest::DatabaseTest {};

TEST_F(WashOriginsBySymbol, ReadingTheSymbolsLinkRowsGivesWhatReadingEveryLinkRowGives) {
  const std::vector<std::string> symbols{"AAA", "BBB", "CCC", "DDD", "EEE", "FFF", "GGG", "O'NEIL"};
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ASSERT_TRUE(qmtest::FreshDatabase());
    ASSERT_TRUE(qmtest::Exec("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, "
                             "brok_id, client_id, acct_start_cash) values (1, 'Main', 0, 0, 1, 1010, 1, 0)"));
    for (const std::string& symbol : symbols) {
      const std::string stored = symbol == "O'NEIL" ? "O&apos;NEIL" : symbol;
      ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('" + stored + "', '" +
                               stored + "', 0)"));
    }
    if (qmtest::ScalarOf("select count(*) from sym_table where sym_name = '$CASH$'") == "0")
      ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('$CASH$', '$CASH$', 0)"));
    std::mt19937 random(seed);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    long long nextTrade = 1;
    struct Lot {
      long long id;
      std::string symbol;
    };
    std::vector<Lot> open;
    std::set<long long> made;
    auto trade = [&](const std::string& symbol, int pos) {
      const long long id = nextTrade++;
      const std::string stored = symbol == "O'NEIL" ? "O&apos;NEIL" : symbol;
      EXPECT_TRUE(qmtest::Exec("insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, "
                               "trans_unitprice, trans_commission, trans_dttrade, trans_total, acct_id, sym_name) "
                               "values (" + std::to_string(id) + ", " + (pos == TransPosOpen ? "0" : "2") + ", " +
                               std::to_string(pos) + ", 1, 10000000, 10000000, 0, '2010-01-0" +
                               std::to_string(pick(1, 9)) + " 10:00:00', 100000000, 1, '" + stored + "')"));
      return id;
    };
    // The user's purchases.
    for (int i = 0; i < 30; ++i) {
      const std::string& symbol = symbols[static_cast<size_t>(pick(0, static_cast<int>(symbols.size()) - 1))];
      open.push_back({trade(symbol, TransPosOpen), symbol});
    }
    // Actions, each over a few of the lots of its symbol held now.
    const int actions = pick(4, 14);
    for (int event = 1; event <= actions; ++event) {
      const int type = std::vector<int>{CorpEventTypeSplit, CorpEventTypeRevSplit, CorpEventTypeMerge,
                                        CorpEventTypeSpinOff, CorpEventTypeReturnCapital,
                                        CorpEventTypeLiquidation}[static_cast<size_t>(pick(0, 5))];
      const std::string symbol = open[static_cast<size_t>(pick(0, static_cast<int>(open.size()) - 1))].symbol;
      std::string target = symbols[static_cast<size_t>(pick(0, static_cast<int>(symbols.size()) - 1))];
      if (type != CorpEventTypeMerge && type != CorpEventTypeSpinOff) target = symbol;
      const std::string storedSymbol = symbol == "O'NEIL" ? "O&apos;NEIL" : symbol;
      const std::string storedTarget = target == "O'NEIL" ? "O&apos;NEIL" : target;
      ASSERT_TRUE(qmtest::Exec("insert into corp_event_table (event_id, event_type, event_multiple, event_divisor, "
                               "event_date, sym_name, sym_name_to, ca_seq_num, ca_applied, ca_record_date) values (" +
                               std::to_string(event) + ", " + std::to_string(type) + ", " +
                               std::to_string(pick(1, 4) * 1000000) + ", " + std::to_string(pick(1, 3) * 1000000) +
                               ", '2011-0" + std::to_string(pick(1, 9)) + "-01 00:00:00', '" + storedSymbol + "', '" +
                               storedTarget + "', 1, 1, '2011-01-01 00:00:00')"));
      std::vector<Lot> next;
      for (const Lot& lot : open) {
        if (lot.symbol != symbol || pick(0, 2) == 0) {
          next.push_back(lot);
          continue;
        }
        const auto link = [&](long long close, long long opened) {
          ASSERT_TRUE(qmtest::Exec("insert into ca_trans_table (event_id, close_trans_id, open_trans_id, "
                                   "orig_trans_id) values (" + std::to_string(event) + ", " + std::to_string(close) +
                                   ", " + std::to_string(opened) + ", " + std::to_string(lot.id) + ")"));
        };
        if (type == CorpEventTypeSpinOff) {
          // The source keeps its lot; the target's lot is its own closing id.
          const long long beside = trade(target, TransPosOpen);
          link(beside, beside);
          made.insert(beside);
          next.push_back(lot);
          next.push_back({beside, target});
          continue;
        }
        const long long close = trade(symbol, TransPosClose);
        const long long reopened = type == CorpEventTypeLiquidation ? trade("$CASH$", TransPosOpen)
                                                                      : trade(target, TransPosOpen);
        link(close, reopened);
        made.insert(reopened);
        if (type != CorpEventTypeLiquidation) next.push_back({reopened, target});
      }
      open.swap(next);
      if (open.empty()) break;
    }

    HWashOrigins whole;
    ASSERT_TRUE(whole.Load());
    // A few symbols at a time, as a regroup of the dirty ones reads them.
    for (int round = 0; round < 6; ++round) {
      std::vector<std::string> dirty;
      for (const std::string& symbol : symbols)
        if (pick(0, 3) == 0) dirty.push_back(symbol);
      HWashOrigins some;
      ASSERT_TRUE(some.LoadFor(dirty));
      // The symbols whose pairs the regroup washes: the dirty ones and every
      // symbol tied to them.
      std::set<std::string> washed;
      for (const std::string& symbol : dirty) {
        // Tied symbols are named as the program names them.
        EXPECT_EQ(TiesOf(some, symbol), TiesOf(whole, symbol)) << symbol;
        for (const std::string& tied : whole.TiedWith(symbol)) washed.insert(tied);
      }
      for (const std::string& symbol : washed) EXPECT_EQ(TiesOf(some, symbol), TiesOf(whole, symbol)) << symbol;
      for (long long trade = 1; trade < nextTrade; ++trade) {
        const std::string symbol =
            qmtest::ScalarOf("select sym_name from trans_table where trans_id = " + std::to_string(trade));
        if (!washed.count(symbol) && !washed.count(StoredText(symbol))) continue;
        EXPECT_EQ(Described(some, trade), Described(whole, trade)) << "trade " << trade << " of " << symbol;
      }
    }
    // Every symbol at once reads what the whole read reads.
    HWashOrigins all;
    ASSERT_TRUE(all.LoadFor(symbols));
    for (long long trade : made) EXPECT_EQ(Described(all, trade), Described(whole, trade)) << "trade " << trade;
  }
}

}  // namespace
