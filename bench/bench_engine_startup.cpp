// Speed of the engine's start-up without a window (StartEngine): one client
// with 20,000 trades over 100 symbols (buys and their sales, and a lot still
// held in each symbol) and a 2:1 split of every tenth symbol.
// - first_start_ms: the first start, which applies the ten splits;
// - start_ms: a start with every split applied (the iterations; StopEngine
//   after each);
// - floor_select_ms: the select of the rows the start's grouping reads (every
//   trade of the client), as the server answers it, timed after each start;
//   ratio is start_ms to it.
#include <benchmark/benchmark.h>

#include "bench/BenchCheck.h"
#include "bench/BenchDatabase.h"
#include "bench/RawSelect.h"
#include "model/tax/SymbolsTradesSql.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/tax/HGroupManager.h"
#include "screens/EngineStartup.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

const int kTrades = qmbench::Size(20000, 400);
constexpr int kSymbols = 100;
constexpr int kClient = 11;
constexpr int kAccount = 110;
const char* const kClientName = "engine11";

std::string Scaled(double v) { return std::to_string(std::llround(v * 1000000.0)); }

std::string SymbolName(int s) {
  char name[16];
  std::snprintf(name, sizeof name, "ES%02d", s);
  return name;
}

// Pairs of a buy and its sale a few days later in 2005 and 2006, the last buy
// of each symbol left open; splits dated after every trade.
bool Fill() {
  Database* db = Database::Instance();
  std::string symbols = "insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values ";
  for (int s = 0; s < kSymbols; ++s)
    symbols += std::string(s ? ", " : "") + "('" + SymbolName(s) + "', '" + SymbolName(s) + "', 0, 'Engine bench')";
  if (!db->Execute(symbols) ||
      !db->Execute("insert into client_table (client_id, client_name, client_first, user_id) values (" +
                   std::to_string(kClient) + ", '" + kClientName + "', 'bench', 1)") ||
      !db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                   "client_id, acct_start_cash) values (" +
                   std::to_string(kAccount) + ", 'Engine bench', 0, 0, 1, 1010, " + std::to_string(kClient) + ", 0)"))
    return false;
  if (!db->BeginTransaction()) return false;
  std::string sql;
  int inStatement = 0;
  bool ok = true;
  for (int i = 0; ok && i < kTrades; ++i) {
    const int pair = i / 2;
    // The last trade of each symbol is a buy without its sale.
    const bool buy = i % 2 == 0 || i >= kTrades - kSymbols;
    const int symbol = pair % kSymbols;
    const int day = pair * 600 / (kTrades / 2);
    char when[32];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:00:00", 2005 + day / 336, 1 + (day / 28) % 12,
                  1 + day % 28, buy ? 10 : 14);
    const double price = 20.0 + symbol + (buy ? 0.0 : 1.0);
    if (inStatement == 0)
      sql = "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
            "trans_commission, trans_dttrade, trans_total, acct_id, sym_name) values ";
    sql += std::string(inStatement ? ", " : "") + "(" + (buy ? "0, 1" : "2, 2") + ", 1, " + Scaled(100) + ", " +
           Scaled(price) + ", 0, '" + when + "', " + Scaled(100 * price) + ", " + std::to_string(kAccount) + ", '" +
           SymbolName(symbol) + "')";
    if (++inStatement == 1000 || i + 1 == kTrades) {
      ok = db->Execute(sql);
      inStatement = 0;
    }
  }
  std::string splits =
      "insert into corp_event_table (event_type, event_multiple, event_divisor, event_date, sym_name, sym_name_to, "
      "frac_mgmt_type, ca_seq_num, ca_applied, ca_applied_date, ca_record_date) values ";
  for (int s = 0; s < kSymbols; s += 10)
    splits += std::string(s ? ", " : "") + "(0, 2000000, 1000000, '2007-06-01 00:00:00', '" + SymbolName(s) +
              "', '" + SymbolName(s) + "', 0, 1, 0, '1900-01-01 00:00:00', '2007-06-01 00:00:00')";
  ok = ok && db->Execute(splits);
  return db->EndTransaction(ok ? 1 : 2) && ok;
}

void BM_EngineStartup20k(benchmark::State& state) {
  if (!qmbench::StartSharedDatabase() || !Fill()) {
    qmbench::Refused(state, "EngineStartup: setting up failed: " + std::to_string(Database::Instance()->GetErrorCode()));
    return;
  }
  if (!HSession::Instance()->SelectClient(kClientName)) {
    qmbench::Refused(state, "no client");
    return;
  }
  // The floor: the select of the rows the start's grouping reads (every
  // trade of the client in one pass) as the server answers it, the rows
  // fetched and nothing converted; timed beside each start.
  const std::string floorSql = ClientTradesStatement();
  const auto f0 = Clock::now();
  if (!StartEngine(kClientName)) {
    qmbench::Refused(state, "start failed");
    return;
  }
  const double firstSeconds = Seconds(f0, Clock::now());
  StopEngine();

  double startSeconds = 0, floorSeconds = 0;
  long long floorRows = 0;
  bool ok = true;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ok = StartEngine(kClientName) && ok;
    startSeconds = Seconds(t0, Clock::now());
    state.SetIterationTime(startSeconds);
    StopEngine();
    floorSeconds = qmbench::RawFetchSeconds(floorSql, &floorRows);
    // The splits applied add their own trades to the client's.
    if (floorSeconds <= 0 || floorRows < kTrades) {
      qmbench::Refused(state, "EngineStartup: the floor's select was refused or gave " + std::to_string(floorRows) +
                                  " of the " + std::to_string(kTrades) + " trades");
      return;
    }
  }
  DBQueryResult applied;
  Database::Instance()->Select("select count(*) from corp_event_table where ca_applied = 1 and sym_name like 'ES%'", applied, false, false,
                               false);
  if (!ok || applied.size() != 1 || applied[0][0] != std::to_string(kSymbols / 10)) {
    qmbench::Refused(state, "the splits were not applied");
    return;
  }
  state.counters["first_start_ms"] = firstSeconds * 1000.0;
  state.counters["start_ms"] = startSeconds * 1000.0;
  state.counters["floor_select_ms"] = floorSeconds * 1000.0;
  state.counters["ratio"] = startSeconds / floorSeconds;
  std::printf("engine start on %d trades: %.0f ms (first start, applying the splits, %.0f ms); floor (the select "
              "of the trades it groups as the server answers it) %.0f ms; ratio %.2f\n",
              kTrades, startSeconds * 1000.0, firstSeconds * 1000.0, floorSeconds * 1000.0,
              startSeconds / floorSeconds);
}
BENCHMARK(BM_EngineStartup20k)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
