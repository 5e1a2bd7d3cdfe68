// Speed of the data-hygiene scans over one account of 100,000 trades in 1,000
// symbols, in a temporary home: the recalculation scan and the duplicate
// scan, each beside the bare select of the rows it reads (same columns, same
// conversions, one statement). The counters show the bare select's time and
// the scan's ratio to it. Target: each scan under 1 s. Commits are durable,
// as in the program; QM_BENCH_NOT_DURABLE=1 starts the server as the tests
// do (no flush at commit). The scans run on a worker thread, as the
// program's jobs do.
#include <benchmark/benchmark.h>

#include "bench/BenchCheck.h"
#include "bench/BenchDatabase.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Enumerations.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSymbolCache.h"
#include "model/transactions/HDuplicateFinder.h"
#include "model/transactions/HRecalcEngine.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgressJob.h"

namespace {

const int kSymbols = qmbench::Size(1000, 10);
constexpr int kTradesPerSymbol = 100;

const char* const kRecalcSelect =
    "select a.trans_id, a.trans_dttrade, a.sym_name, a.trans_action, a.trans_qty, a.trans_unitprice, "
    "a.trans_commission, a.trans_sec_fee, a.trans_misc_fee, a.trans_fed_tax, a.trans_exassadj, a.trans_baseadj, "
    "a.trans_fx, a.trans_total from trans_table a where a.acct_id = 1 and a.trans_type <> 0 and a.trans_dup <> 1 "
    "order by a.sym_name";
const char* const kDuplicateSelect =
    "select trans_id, trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_dttrade, "
    "trans_commission, trans_total, trans_dup, sym_name, trans_ref_id from trans_table where acct_id = 1 "
    "order by sym_name, trans_dttrade, trans_id";

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }



std::string Scaled(double v) { return std::to_string(std::llround(v * 1000000.0)); }

// Fills the account: per symbol alternating buys and sells an hour apart
// with consistent amounts, every 97th amount off by 0.50, every 50th trade a
// repeat of the one before at the same second.
bool Fill(Database* db) {
  if (!db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                   "client_id, acct_start_cash) values (1, 'Bench', 0, 0, 1, 1010, 1, 0)"))
    return false;
  std::string symbols = "insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values ";
  for (int s = 0; s < kSymbols; ++s) {
    char name[16];
    std::snprintf(name, sizeof name, "B%04d", s);
    symbols += std::string(s ? ", " : "") + "('" + name + "', '" + name + "', 0, 'Bench')";
  }
  if (!db->Execute(symbols)) return false;
  if (!db->BeginTransaction()) return false;
  int id = 0;
  for (int s = 0; s < kSymbols; ++s) {
    char name[16];
    std::snprintf(name, sizeof name, "B%04d", s);
    std::string sql =
        "insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
        "trans_commission, trans_dttrade, trans_total, acct_id, sym_name) values ";
    int hour = 0;
    for (int k = 0; k < kTradesPerSymbol; ++k) {
      ++id;
      const bool repeat = k % 50 == 49;
      if (!repeat) ++hour;
      const int kk = repeat ? k - 1 : k;
      const bool buy = kk % 2 == 0;
      const double qty = kk % 50 + 1;
      const double price = 10 + s % 90 + kk * 0.01;
      double total = buy ? qty * price + 1 : qty * price - 1;
      if (id % 97 == 0) total += 0.5;
      char when[32];
      std::snprintf(when, sizeof when, "2010-%02d-%02d %02d:00:00", 1 + hour / 24 / 28, 1 + (hour / 24) % 28,
                    hour % 24);
      sql += std::string(k ? ", " : "") + "(" + std::to_string(id) + ", " + (buy ? "0, 1" : "2, 2") + ", 1, " +
             Scaled(qty) + ", " + Scaled(price) + ", 1000000, '" + when + "', " + Scaled(total) + ", 1, '" +
             name + "')";
    }
    if (!db->Execute(sql)) {
      db->EndTransaction(2);
      return false;
    }
  }
  return db->EndTransaction(1);
}

// Starts the server in a temporary home (unless another benchmark of this
// program started it first) and fills the account, once.
bool Ready() {
  static int state = 0;  // 0 not tried, 1 ready, -1 failed
  if (state != 0) return state > 0;
  state = -1;
  Database* db = Database::Instance();
  if (!qmbench::StartSharedDatabase()) return false;
  if (!Fill(db)) {
    std::fprintf(stderr, "filling the bench account failed\n");
    return false;
  }
  HSymbolCache::Invalidate(SymbolReloadAll, {});
  HSymbolCache::Instance();
  state = 1;
  return true;
}

// Runs the work on a worker thread, as the program runs its scans (the
// calling thread waits, as the progress dialog does); its time in seconds.
template <typename Work>
double OnWorker(Work work) {
  double seconds = 0;
  platform::RunWithProgress("bench", [&](const platform::ProgressReport&) {
    const auto t0 = Clock::now();
    work();
    seconds = Seconds(t0, Clock::now());
    return true;
  });
  return seconds;
}

// The median time of a few runs of the bare select.
double BareSelect(const char* sql, bool enumsAsText) {
  std::vector<double> times;
  for (int i = 0; i < 3; ++i) {
    times.push_back(OnWorker([&] {
      DBQueryResult rows;
      Database::Instance()->Select(sql, rows, false, enumsAsText, false);
    }));
  }
  std::sort(times.begin(), times.end());
  return times[1];
}

template <typename Scan>
void TimeScan(benchmark::State& state, const char* bareSql, bool enumsAsText, Scan scan) {
  if (!Ready()) {
    qmbench::Refused(state, "no database");
    return;
  }
  const double bare = BareSelect(bareSql, enumsAsText);
  double total = 0;
  size_t listed = 0;
  for (auto _ : state) {
    const double seconds = OnWorker([&] { listed = scan(); });
    state.SetIterationTime(seconds);
    total += seconds;
  }
  const double perRun = state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
  state.counters["bare_select_ms"] = bare * 1000.0;
  state.counters["ratio_to_bare"] = bare > 0 ? perRun / bare : 0;
  state.counters["rows_listed"] = static_cast<double>(listed);
}

void BM_RecalcScan100k(benchmark::State& state) {
  TimeScan(state, kRecalcSelect, false, [] {
    HRecalcEngine engine;
    HTable table;
    engine.Scan(&table, "1");
    return table.size();
  });
}
BENCHMARK(BM_RecalcScan100k)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

void BM_DuplicateScan100k(benchmark::State& state) {
  TimeScan(state, kDuplicateSelect, true, [] {
    HDuplicateFinder finder;
    HTable table;
    bool found = false, changed = false;
    finder.Scan(table, {"1"}, false, found, changed);
    return table.size();
  });
}
BENCHMARK(BM_DuplicateScan100k)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace
