// Speed of the position-repair tools over 100,000 trades of one account on
// 1,000 symbols in a temporary home:
// - the baseline refresh (calculated positions against port_table),
// - the invalid-transaction pass,
// - the sequence-error scan,
// - the long/short scan.
// Each prints its time and its ratio to the bare select of the rows it reads
// (the database work alone). Target, one core: each under 1 s; the long/short
// scan at most 1.5 times the raw select of its rows.
#include <benchmark/benchmark.h>

#include "bench/BenchCheck.h"
#include "bench/BenchDatabase.h"
#include "bench/RawSelect.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HBrokerPositions.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/transactions/BaselineModel.h"
#include "model/transactions/HSequenceFixer.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/InvalidTransFinder.h"
#include "model/transactions/LongShortDiscovery.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The client, account and trade ids share the prefix 31. Trade ids run on from kFirstId without
// gaps, so 1,000 symbols of 100 trades end at 31100000.
constexpr int kClient = 31;
constexpr int kAccount = 3101;
constexpr long long kFirstId = 31000001;
const int kSymbols = qmbench::Size(1000, 10);
constexpr int kTradesPerSymbol = 100;
const char* const kClientName = "posrepair";

// Turns an amount into the integer text the tables store, in millionths: 10.01 becomes 10010000.
// Rounding matters, as the product may fall just below the whole number and a plain cast would
// lose one unit.
std::string Scaled(double v) { return std::to_string(std::llround(v * 1000000.0)); }

// Per symbol: buys and sells of 10 an hour apart; every tenth symbol starts
// with a sale (an invalid baseline transaction), every seventh has a sale
// of 30 from a position of 10 (a sequence error); the broker reports every
// other symbol.
bool Fill(Database* db) {
  // The name must stay the one Prepare selects by, or no benchmark finds its client.
  if (!db->Execute("insert into client_table (client_id, client_name, client_first, user_id) values (" +
                   std::to_string(kClient) + ", '" + kClientName + "', 'bench', 1)"))
    return false;
  if (!db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                   "client_id, acct_start_cash) values (" +
                   std::to_string(kAccount) + ", 'Repair', 0, 0, 1, 1010, " + std::to_string(kClient) + ", 0)"))
    return false;
  std::string symbols = "insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values ";
  for (int s = 0; s < kSymbols; ++s) {
    char name[16];
    std::snprintf(name, sizeof name, "R%04d", s);
    symbols += std::string(s ? ", " : "") + "('" + name + "', '" + name + "', 0, 'Repair bench')";
  }
  if (!db->Execute(symbols)) return false;
  // The transaction covers the trades and positions only; the client, account and symbol rows
  // above are inserted before it begins.
  if (!db->BeginTransaction()) return false;
  long long id = kFirstId;
  // Collects one row for each reported symbol during the loop and is executed once after it.
  std::string positions =
      "insert into port_table (acct_id, sym_name, port_type, port_open_qty, port_last_qty, port_value) values ";
  for (int s = 0; s < kSymbols; ++s) {
    char name[16];
    std::snprintf(name, sizeof name, "R%04d", s);
    // Each symbol's trades go in as a single insert of kTradesPerSymbol rows, which keeps the
    // number of statements down to one per symbol.
    std::string sql =
        "insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
        "trans_commission, trans_dttrade, trans_total, acct_id, sym_name) values ";
    double held = 0;
    for (int k = 0; k < kTradesPerSymbol; ++k, ++id) {
      // Odd trades buy and even ones sell, but the first trade is turned into a buy except for
      // every tenth symbol. An ordinary symbol so holds 10, 20, 10, 20 and ends at 20, while a
      // tenth symbol goes -10, 0, -10, 0 and ends at 0.
      bool buy = k % 2 == 1;
      if (s % 10 != 0 && k == 0) buy = true;
      double qty = 10;
      // Trade 52 is even, so this is a sale. An ordinary symbol such as R0003 holds 20 before it
      // and drops to -10, then ends at 0. R0010 also starts with a sale, so it goes from 0 to -30
      // and ends at -20.
      if (s % 7 == 3 && k == 52) qty = 30;
      int action = buy ? 0 : 2;
      held += buy ? qty : -qty;
      // Prices run from 10.00 to 99.99: the symbol sets the whole part, the trade number adds the
      // cents.
      const double price = 10 + s % 90 + k * 0.01;
      const int hour = k;
      char when[32];
      // Months are cut at 28 days, so the date is valid whatever the month. Trade 99 falls on
      // 2011-01-05 at 03:00, and the times rise with the ids within a symbol.
      std::snprintf(when, sizeof when, "2011-%02d-%02d %02d:00:00", 1 + hour / 24 / 28, 1 + (hour / 24) % 28,
                    hour % 24);
      // The total includes the commission of 1, written as 1000000: it is added to a buy and taken
      // off a sale. A buy of 10 at 11.01 totals 111.10, stored as 111100000.
      sql += std::string(k ? ", " : "") + "(" + std::to_string(id) + ", " + std::to_string(action) + ", " +
             (buy ? "1" : "2") + ", 1, " + Scaled(qty) + ", " + Scaled(price) + ", 1000000, '" + when + "', " +
             Scaled(buy ? qty * price + 1 : qty * price - 1) + ", " + std::to_string(kAccount) + ", '" + name + "')";
    }
    if (!db->Execute(sql)) {
      db->EndTransaction(2);
      return false;
    }
    // Symbol 0 is always reported, so the comma test on s is right for this shorter list too and
    // the statement never lacks a row. The reported quantity equals the sum of the trades; a
    // negative one, as for R0010, gets type 2.
    if (s % 2 == 0) {
      positions += std::string(s ? ", " : "") + "(" + std::to_string(kAccount) + ", '" + name + "', " +
                   (held < 0 ? "2" : "1") + ", " + Scaled(held) + ", " + Scaled(held) + ", 0)";
    }
  }
  if (!db->Execute(positions)) {
    db->EndTransaction(2);
    return false;
  }
  return db->EndTransaction(1);
}

// Fills the database once for all benchmarks here. The state is 0 before the first call, 1 after
// success and -1 after failure; it is set to -1 before the work starts, so a failed attempt is not
// repeated over partly inserted rows.
bool Ready() {
  static int state = 0;
  if (state != 0) return state > 0;
  state = -1;
  Database* db = Database::Instance();
  if (!qmbench::StartSharedDatabase()) return false;
  if (!Fill(db)) {
    std::fprintf(stderr, "filling the position-repair bench failed\n");
    return false;
  }
  // The symbols were inserted by direct SQL, so the cache is invalidated after the fill and
  // fetched again here, outside the timed stretches.
  HSymbolCache::Invalidate(SymbolReloadAll, {});
  HSymbolCache::Instance();
  state = 1;
  return true;
}

// The client current and its account's checks pending.
bool Prepare() {
  // The client can be selected only once Ready has inserted it, and the selection is reloaded
  // after that so that it follows the new client.
  if (!Ready() || !HSession::Instance()->SelectClient(kClientName)) return false;
  HSelectionManager::Instance()->Reload();
  return true;
}

// Takes total seconds and divides both by the number of runs; a caller that already holds
// single-run times passes 1. A bare time of zero gives a ratio of 0 instead of a division by zero.
void Report(benchmark::State& state, const char* name, double toolSeconds, double bareSeconds, int iterations, double found) {
  const double tool = toolSeconds / iterations, bare = bareSeconds / iterations;
  state.counters["bare_select_ms"] = bare * 1000.0;
  state.counters["ratio_to_bare"] = bare > 0 ? tool / bare : 0;
  state.counters["found"] = found;
  std::printf("%s: %.1f ms (bare select %.1f ms, ratio %.2f), found %.0f\n", name, tool * 1000.0,
              bare * 1000.0, bare > 0 ? tool / bare : 0.0, found);
}

void BM_BaselineRefresh100k(benchmark::State& state) {
  if (!Prepare()) {
    qmbench::Refused(state, "no database");
    return;
  }
  double tool = 0, bare = 0;
  int runs = 0;
  double found = 0;
  for (auto _ : state) {
    // Raised again before each run, outside the timing, so that no iteration depends on the state
    // the previous one left.
    HSelectionManager::Instance()->SetBaselineCheckPending(kAccount, true);
    auto t0 = Clock::now();
    BaselineModel* model = BaselineModel::Instance(true);
    const double seconds = Seconds(t0, Clock::now());
    state.SetIterationTime(seconds);
    tool += seconds;
    found = model->CountUnreconciledSymbols(kAccount);
    // The inner block makes the results go out of scope before the clock is read, so releasing the
    // rows counts as part of the bare read.
    t0 = Clock::now();
    {
      DBQueryResult rows, positions;
      HTransDAO dao;
      dao.GetPositionRows(std::to_string(kAccount), rows);
      HPortfolioDAO portfolio;
      portfolio.GetOpenQuantities(std::to_string(kAccount), positions);
    }
    bare += Seconds(t0, Clock::now());
    ++runs;
  }
  Report(state, "baseline refresh", tool, bare, runs, found);
}
// With manual time the library counts only what SetIterationTime is given, so the bare read inside
// the same loop does not inflate the result.
BENCHMARK(BM_BaselineRefresh100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_InvalidTransPass100k(benchmark::State& state) {
  if (!Prepare()) {
    qmbench::Refused(state, "no database");
    return;
  }
  double tool = 0, bare = 0;
  int runs = 0;
  double found = 0;
  for (auto _ : state) {
    // As in the baseline benchmark, the check is marked pending before each run. Collecting the
    // ids comes after the clock has stopped, since it only supplies the reported count.
    HSelectionManager::Instance()->SetInvalidCheckPending(kAccount, true);
    auto t0 = Clock::now();
    InvalidTransFinder* finder = InvalidTransFinder::Instance(false);
    finder->FindInvalid();
    const double seconds = Seconds(t0, Clock::now());
    state.SetIterationTime(seconds);
    tool += seconds;
    std::vector<int> ids;
    finder->CollectIds(kAccount, ids);
    found = static_cast<double>(ids.size());
    t0 = Clock::now();
    {
      DBQueryResult rows;
      HTransDAO dao;
      dao.GetInvalidCheckRows(std::to_string(kAccount), rows);
    }
    bare += Seconds(t0, Clock::now());
    ++runs;
  }
  Report(state, "invalid-transaction pass", tool, bare, runs, found);
}
BENCHMARK(BM_InvalidTransPass100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_SequenceScan100k(benchmark::State& state) {
  if (!Prepare()) {
    qmbench::Refused(state, "no database");
    return;
  }
  double tool = 0, bare = 0;
  int runs = 0;
  double found = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    // A new fixer each time starts without earlier errors, and no pending flag is set because the
    // account is passed in directly. Its construction is timed, its destruction is not.
    HSequenceFixer fixer;
    fixer.Find(std::to_string(kAccount));
    const double seconds = Seconds(t0, Clock::now());
    state.SetIterationTime(seconds);
    tool += seconds;
    found = static_cast<double>(fixer.GetErrors().size());
    t0 = Clock::now();
    {
      DBQueryResult rows;
      HTransDAO dao;
      dao.GetSequenceCheckRows(std::to_string(kAccount), rows);
    }
    bare += Seconds(t0, Clock::now());
    ++runs;
  }
  Report(state, "sequence scan", tool, bare, runs, found);
}
BENCHMARK(BM_SequenceScan100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The long/short scan of the account against the raw select of the rows it
// reads (the server's rows copied, no conversion): the floor. Both are taken
// as the best of their runs, the floor's run right after each scan's, so
// that a busy machine weighs on both alike.
void BM_LongShortScan100k(benchmark::State& state) {
  if (!Prepare()) {
    qmbench::Refused(state, "no database");
    return;
  }
  const std::string account = std::to_string(kAccount);
  // The fill leaves trans_dup unset, so the condition relies on the column's default: a null or a
  // 1 would drop the trades from the result.
  const std::string floorSql =
      "select t.trans_id, t.trans_dttrade, t.trans_action, t.trans_qty, t.sym_name, t.trans_total from trans_table "
      "t, sym_table s where t.acct_id = " +
      account + " and t.sym_name = s.sym_name and t.trans_dup <> 1 order by t.sym_name, t.trans_dttrade, t.trans_id";
  std::vector<std::vector<std::string>> floorRows;
  // Proves before timing that the floor reads every inserted trade, 100,000 for 1,000 symbols; a
  // select that read fewer rows would make the ratio meaningless.
  if (!qmbench::RawSelect(floorSql, floorRows) || floorRows.size() != static_cast<size_t>(kSymbols) * kTradesPerSymbol) {
    qmbench::Refused(state, "the floor's select was refused or read the wrong rows");
    return;
  }
  // A value of -1 means no run yet, so the first measurement is always taken and later ones
  // replace it only when faster.
  double tool = -1, bare = -1;
  double found = 0;
  for (auto _ : state) {
    HTable candidates;
    std::vector<std::string> messages;
    auto t0 = Clock::now();
    const bool ok = FindLongShortForAccounts({account}, candidates, messages);
    const double seconds = Seconds(t0, Clock::now());
    // One message is expected for the whole account, however many of its symbols have a sequence
    // error.
    if (!ok || messages.size() != 1) {
      qmbench::Refused(state, "the long/short scan failed or missed the account's sequence error");
      return;
    }
    state.SetIterationTime(seconds);
    if (tool < 0 || seconds < tool) tool = seconds;
    found = static_cast<double>(candidates.size());
    const double floor = qmbench::RawReadSeconds(floorSql);
    if (floor <= 0) {
      qmbench::Refused(state, "the floor's select was refused");
      return;
    }
    if (bare < 0 || floor < bare) bare = floor;
  }
  // Both times are already those of a single run, hence the 1 in place of an iteration count.
  Report(state, "long/short scan (best runs)", tool, bare, 1, found);
  const double ratio = bare > 0 ? tool / bare : 0;
  std::printf("long/short scan: target ratio at most 1.5: %s\n", ratio <= 1.5 ? "met" : "NOT met");
}
BENCHMARK(BM_LongShortScan100k)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace
