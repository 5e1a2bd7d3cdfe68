#pragma once
// The two wash-sale histories the benchmarks regroup, each in a client of
// its own in the shared temporary home, seeded, so every run is the same:
// - the dense one: a day trader's scale, 100,000 trades of 5 symbols in 2
//   accounts over two years, prices on a random walk, many losses and many
//   repurchases within 30 days, holdings kept small;
// - the position-building one: an active trader who builds positions,
//   100,000 trades of 5 symbols in 2 accounts over two years of business
//   days, holdings growing to thousands of shares in hundreds of open lots.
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
#include "model/accounts/HSymbolCache.h"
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
