#pragma once
// The two wash-sale histories the benchmarks regroup, each in a client of
// its own in the shared temporary home, seeded, so every run is the same:
// - the dense one: a day trader's scale, 100,000 trades of 5 symbols in 2
//   accounts over two years, prices on a random walk, many losses and many
//   repurchases within 30 days, holdings kept small;
// - the position-building one: an active trader who builds positions,
//   100,000 trades of 5 symbols in 2 accounts over two years of business
//   days, holdings growing to thousands of shares in hundreds of open lots;
// - the split one: the dense one's trader with a 2-for-1 split or a 1-for-2
//   reverse split of one of the symbols every 300 trades, so that losses and
//   their replacements lie on either side of an action and many lots are
//   lots an action made.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/BareInsert.h"
#include "bench/BenchDatabase.h"
#include "bench/BenchSize.h"
#include "bench/RegroupHistory.h"
#include "ledgerbase/Database.h"
#include "core/EnumTypes.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupManager.h"
#include "tests/model/tax/PositionBuildingHistory.h"

namespace qmbench {

inline int WashHistoryTrades() { return Size(100000, 400); }
constexpr int kWashSymbols = 5;
constexpr int kWashAccounts = 2;

// Each history's accounts are numbered from ten times its client, its trade
// ids from a million times its client, plus one.
constexpr int kDenseClient = 17;
constexpr int kDenseFirstAccount = kDenseClient * 10;
constexpr long long kDenseFirstId = kDenseClient * 1000000LL + 1;
constexpr int kBuildingClient = 13;
constexpr int kBuildingFirstAccount = kBuildingClient * 10;
constexpr long long kBuildingFirstId = kBuildingClient * 1000000LL + 1;
constexpr int kSplitClient = 19;
constexpr int kSplitFirstAccount = kSplitClient * 10;
constexpr long long kSplitFirstId = kSplitClient * 1000000LL + 1;
constexpr int kTradesBetweenSplits = 300;

// One action of the split history: the symbol, its day ("MM/DD/YYYY") and
// its two numbers.
struct WashSplit {
  std::string symbol;
  std::string day;
  int multiple = 2;
  int divisor = 1;
};

// The history as multi-row insert statements, built before anything is
// timed.
inline std::vector<std::string> DenseWashHistory() {
  std::mt19937 random(20241212u);
  std::normal_distribution<double> step(0.0, 0.01);
  std::vector<double> price(kWashSymbols, 50.0);
  std::vector<double> held(kWashSymbols * kWashAccounts, 0.0);
  TradeInserts inserts;
  for (int i = 0; i < WashHistoryTrades(); ++i) {
    const int symbol = static_cast<int>(random() % kWashSymbols);
    const int account = static_cast<int>(random() % kWashAccounts);
    double& position = held[symbol * kWashAccounts + account];
    price[symbol] = std::max(1.0, price[symbol] * std::exp(step(random)));
    const double unit = std::round(price[symbol] * 100.0) / 100.0;
    double qty = 10.0 * (1 + random() % 30);
    // Buys while little is held, otherwise buys and sales alike: every sale
    // of a falling price is a loss, and the next buy within days replaces it.
    const bool buy = position < 100.0 || random() % 2 == 0;
    if (!buy && qty > position) qty = position;
    position += buy ? qty : -qty;
    const int day = static_cast<int>(static_cast<long long>(i) * 730 / WashHistoryTrades());
    const int seconds = 9 * 3600 + 30 * 60 + static_cast<int>(random() % (6 * 3600 + 1800));
    const std::string when = qmtest::HistoryDateTime(day, seconds);
    inserts.Add(TradeValues(kDenseFirstId + i, buy, qty, unit, when, kDenseFirstAccount + account,
                                     "WS" + std::to_string(symbol)));
  }
  return inserts.Take();
}

// The split history as multi-row insert statements, and its actions: every
// kTradesBetweenSplits trades the next symbol in turn splits 2 for 1 or, the
// time after, 1 for 2, dated the day after that trade; the trader's prices
// and holdings follow the action.
inline std::vector<std::string> SplitWashHistory(std::vector<WashSplit>& splits) {
  std::mt19937 random(20261216u);
  std::normal_distribution<double> step(0.0, 0.01);
  std::vector<double> price(kWashSymbols, 50.0);
  std::vector<double> held(kWashSymbols * kWashAccounts, 0.0);
  std::vector<int> actions(kWashSymbols, 0);
  TradeInserts inserts;
  int splitDay = -1;
  for (int i = 0; i < WashHistoryTrades(); ++i) {
    int day = static_cast<int>(static_cast<long long>(i) * 730 / WashHistoryTrades());
    // Nothing trades before its day's action.
    day = std::max(day, splitDay);
    if (i > 0 && i % kTradesBetweenSplits == 0) {
      const int symbol = (i / kTradesBetweenSplits) % kWashSymbols;
      const bool forward = actions[symbol]++ % 2 == 0;
      splitDay = day + 1;
      const std::string when = qmtest::HistoryDateTime(splitDay, 0);
      // "YYYY-MM-DD ..." as "MM/DD/YYYY".
      splits.push_back({"WT" + std::to_string(symbol), when.substr(5, 2) + "/" + when.substr(8, 2) + "/" + when.substr(0, 4),
                        forward ? 2 : 1, forward ? 1 : 2});
      price[symbol] = forward ? price[symbol] / 2 : price[symbol] * 2;
      for (int a = 0; a < kWashAccounts; ++a) {
        double& position = held[symbol * kWashAccounts + a];
        position = forward ? position * 2 : position / 2;
      }
      day = splitDay;
    }
    const int symbol = static_cast<int>(random() % kWashSymbols);
    const int account = static_cast<int>(random() % kWashAccounts);
    double& position = held[symbol * kWashAccounts + account];
    price[symbol] = std::max(1.0, price[symbol] * std::exp(step(random)));
    const double unit = std::round(price[symbol] * 100.0) / 100.0;
    double qty = 10.0 * (1 + random() % 30);
    const bool buy = position < 100.0 || random() % 2 == 0;
    if (!buy && qty > position) qty = std::floor(position);
    if (qty <= 0.0) continue;
    position += buy ? qty : -qty;
    const int seconds = 9 * 3600 + 30 * 60 + static_cast<int>(random() % (6 * 3600 + 1800));
    inserts.Add(TradeValues(kSplitFirstId + i, buy, qty, unit, qmtest::HistoryDateTime(day, seconds),
                            kSplitFirstAccount + account, "WT" + std::to_string(symbol)));
  }
  return inserts.Take();
}

// The split history's actions stored and applied for its client, symbol by
// symbol as the Corporate Actions dialog applies them; false, with the reason
// on the error output, when one is refused.
inline bool ApplyWashSplits(const std::vector<WashSplit>& splits) {
  if (!HSession::Instance()->SelectClient("wash" + std::to_string(kSplitClient))) {
    std::fprintf(stderr, "ERROR: the split history's client cannot be selected\n");
    return false;
  }
  GetGroupManager()->LoadGroups();
  for (const WashSplit& split : splits) {
    CorpActionRow row;
    row.Set(CorpActionRow::kEventType, std::to_string(split.multiple > split.divisor ? CorpEventTypeSplit
                                                                                     : CorpEventTypeRevSplit));
    row.Set(CorpActionRow::kSymName, split.symbol);
    row.Set(CorpActionRow::kSymNameRoot, split.symbol);
    row.Set(CorpActionRow::kSymNameTo, split.symbol);
    row.Set(CorpActionRow::kEventDate, split.day);
    row.Set(CorpActionRow::kCaRecordDate, split.day);
    row.Set(CorpActionRow::kCaSeqNum, "1");
    row.Set(CorpActionRow::kCaNum, "1");
    row.Set(CorpActionRow::kEventMultiple, std::to_string(split.multiple));
    row.Set(CorpActionRow::kEventDivisor, std::to_string(split.divisor));
    row.Set(CorpActionRow::kFracMgmtType, "0");
    if (!CorpEventTable::Instance()->insert(row)) {
      std::fprintf(stderr, "ERROR: the split history's action of %s on %s was refused\n", split.symbol.c_str(),
                   split.day.c_str());
      return false;
    }
  }
  CorpActionEngine* engine = CorpActionEngine::Instance() ? CorpActionEngine::Instance() : CorpActionEngine::Create();
  for (int s = 0; s < kWashSymbols; ++s)
    if (!engine->ApplySymbol("WT" + std::to_string(s), "")) {
      std::fprintf(stderr, "ERROR: the split history's actions of WT%d were not applied\n", s);
      return false;
    }
  return true;
}

// The history's symbols, its client and accounts, and its trades written;
// false, with the reason on the error output, when any of it is refused.
inline bool FillWashHistory(int client, int firstAccount, const std::string& accountLabel, const std::string& symbolPrefix,
                 const std::vector<std::string>& rows) {
  Database* db = Database::Instance();
  if (!StartSharedDatabase()) return false;
  std::string symbols = "insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values ";
  for (int s = 0; s < kWashSymbols; ++s) {
    const std::string name = symbolPrefix + std::to_string(s);
    symbols += std::string(s ? ", " : "") + "('" + name + "', '" + name + "', 0, 'Wash bench')";
  }
  if (!db->Execute(symbols) || !InsertBenchClient(db, client, "wash" + std::to_string(client))) {
    std::fprintf(stderr, "ERROR: the wash-sale bench's symbols or client were refused\n");
    return false;
  }
  for (int a = 0; a < kWashAccounts; ++a) {
    if (!db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                     "client_id, acct_start_cash) values (" +
                     std::to_string(firstAccount + a) + ", '" + accountLabel + " " + std::to_string(a) +
                     "', 0, 0, 1, 1010, " + std::to_string(client) + ", 0)")) {
      std::fprintf(stderr, "ERROR: the wash-sale bench's accounts were refused\n");
      return false;
    }
  }
  double insertSeconds = 0;
  if (!TimedBareInsert(db, "trans_table", rows, insertSeconds)) {
    std::fprintf(stderr, "ERROR: filling the wash-sale bench failed\n");
    return false;
  }
  // A cache loaded by an earlier benchmark of this run reads the new
  // symbols again.
  HSymbolCache::Invalidate(SymbolReloadAll, {});
  HSymbolCache::Instance();
  CreateGroupManager();
  return true;
}

// The position-building history as multi-row insert statements.
inline std::vector<std::string> BuildingWashHistory() {
  TradeInserts inserts;
  long long id = kBuildingFirstId;
  for (const qmtest::BuiltTrade& t : qmtest::PositionBuildingHistory(WashHistoryTrades(), 20261213u, kWashAccounts, kWashSymbols))
    inserts.Add(TradeValues(id++, t.buy, t.quantity, t.price, t.when, kBuildingFirstAccount + t.account,
                                     "WP" + std::to_string(t.symbol)));
  return inserts.Take();
}

}  // namespace qmbench
