// Speed of "Find/Edit Duplicate Transactions": the find over one account of
// 100,000 trades in 1,000 symbols with 1,000 repeats, run as the dialog runs
// it (on a worker behind the progress window, its marks written and the
// changed symbols told), and the dialog's list filled. Beside it the floor:
// the bare select of the account's rows the finder reads, as the server
// sends them. The marks are taken back before every run, so each run finds
// and marks all 1,000. Target: under 2 s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchCheck.h"
#include "bench/BenchDatabase.h"
#include "bench/RawSelect.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSymbolCache.h"
#include "core/Enumerations.h"
#include "screens/edit/CDuplicateTransDlg.h"

namespace {

const int kSymbols = qmbench::Size(1000, 10);
// The count is even, so the repeat (k = 99) copies k = 98, which is a buy. Each symbol therefore
// ends on two equal buys.
constexpr int kTradesPerSymbol = 100;
constexpr int kAccount = 7;

const char* const kAccountRows =
    "select trans_id, trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_dttrade, "
    "trans_commission, trans_total, trans_dup, sym_name, trans_ref_id from trans_table where acct_id = 7 "
    "order by sym_name, trans_dttrade, trans_id";

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }
// Quantities, prices and totals go into the table as whole millionths: 10.98 becomes "10980000".
// Rounding rather than truncating matters because a product such as 10.98 * 1000000.0 can fall
// just below the whole number.
std::string Scaled(double v) { return std::to_string(std::llround(v * 1000000.0)); }

// Per symbol 100 trades an hour apart; the last one of each symbol repeats
// the one before it (same second, action, quantity and price).
bool Fill(Database* db) {
  if (!db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                   "client_id, acct_start_cash) values (7, 'Duplicates', 0, 0, 1, 1010, 1, 0)"))
    return false;
  std::string symbols = "insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values ";
  for (int s = 0; s < kSymbols; ++s) {
    char name[16];
    // Four padded digits make the text order of the names follow s, from D0000 up to D0999 at full
    // size.
    std::snprintf(name, sizeof name, "D%04d", s);
    symbols += std::string(s ? ", " : "") + "('" + name + "', '" + name + "', 0, 'Bench')";
  }
  if (!db->Execute(symbols)) return false;
  if (!db->BeginTransaction()) return false;
  for (int s = 0; s < kSymbols; ++s) {
    char name[16];
    std::snprintf(name, sizeof name, "D%04d", s);
    // One multi-row insert per symbol, all of them inside the one transaction.
    std::string sql =
        "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
        "trans_commission, trans_dttrade, trans_total, acct_id, sym_name) values ";
    for (int k = 0; k < kTradesPerSymbol; ++k) {
      const bool repeat = k == kTradesPerSymbol - 1;
      // Every field below is worked out from kk, not k, so the repeat matches its original in
      // full. For symbol 0, k = 98 and k = 99 both give a buy of 49 at 10.98 with total 539.02 at
      // 2011-01-05 02:00:00. The other kk each have an hour of their own, so no further trades
      // share a time within a symbol.
      const int kk = repeat ? k - 1 : k;
      const bool buy = kk % 2 == 0;
      const double qty = kk % 50 + 1;
      const double price = 10 + s % 90 + kk * 0.01;
      // The 1 is the commission, written below as 1000000: a buy's total includes it, a sale's is
      // reduced by it.
      const double total = buy ? qty * price + 1 : qty * price - 1;
      char when[32];
      // Months are filled with 28 days only, so every date made is valid: kk / 24 counts days and
      // kk % 24 gives the hour.
      std::snprintf(when, sizeof when, "2011-%02d-%02d %02d:00:00", 1 + kk / 24 / 28, 1 + (kk / 24) % 28, kk % 24);
      sql += std::string(k ? ", " : "") + "(" + (buy ? "0, 1" : "2, 2") + ", 1, " + Scaled(qty) + ", " +
             Scaled(price) + ", 1000000, '" + when + "', " + Scaled(total) + ", 7, '" + name + "')";
    }
    if (!db->Execute(sql)) {
      db->EndTransaction(2);
      return false;
    }
  }
  return db->EndTransaction(1);
}

// Sets up once per process and remembers the outcome: 0 is untried, 1 ready, -1 failed. A later
// call gets the same answer and reason without filling the account again.
bool Ready(std::string& why) {
  static int state = 0;
  static std::string reason;
  if (state != 0) {
    why = reason;
    return state > 0;
  }
  // Set before the work, so that each early return below leaves the failure recorded.
  state = -1;
  if (!qmbench::StartSharedDatabase()) {
    why = reason = "the database did not start";
    return false;
  }
  if (!Fill(Database::Instance())) {
    why = reason = "filling the account was refused";
    return false;
  }
  // The symbols were inserted by plain SQL, past the cache, so it is told to reload; this happens
  // before anything is timed.
  HSymbolCache::Invalidate(SymbolReloadAll, {});
  HSymbolCache::Instance();
  state = 1;
  return true;
}

// The floor: the median of three bare selects of the account's rows.
bool Floor(double& seconds, size_t& rows) {
  std::vector<double> times;
  for (int i = 0; i < 3; ++i) {
    size_t n = 0;
    const auto t0 = Clock::now();
    // The callback only counts, so no value is converted. A refusal leaves seconds and rows as the
    // caller set them.
    if (!qmbench::RawSelectEach(kAccountRows, [&n](char**, unsigned) { ++n; })) return false;
    times.push_back(Seconds(t0, Clock::now()));
    rows = n;
  }
  std::sort(times.begin(), times.end());
  seconds = times[1];
  return true;
}

void BM_DuplicatesDialogFind100k(benchmark::State& state) {
  std::string why;
  if (!Ready(why)) {
    qmbench::Refused(state, why);
    return;
  }
  double floor = 0;
  size_t rows = 0;
  // The row count also checks the fill: a floor taken over fewer trades would make the ratio
  // meaningless.
  if (!Floor(floor, rows) || rows != static_cast<size_t>(kSymbols * kTradesPerSymbol)) {
    qmbench::Refused(state, "the bare select of the account's rows was refused");
    return;
  }
  Database* db = Database::Instance();
  double total = 0;
  size_t listed = 0;
  for (auto _ : state) {
    // Runs outside the clock. Without it, later runs would start from trades already marked.
    if (!db->Execute("update trans_table set trans_dup = 0, trans_ref_id = NULL where acct_id = 7")) {
      qmbench::Refused(state, "taking the marks back was refused");
      return;
    }
    // A new dialog each time, so the rows counted below come from this run alone.
    CDuplicateTransDlg dialog;
    const auto t0 = Clock::now();
    const bool ok = dialog.RunFind({"7"}, false);
    const double seconds = Seconds(t0, Clock::now());
    listed = dialog.Rows().size();
    // Each pair is listed with both its trades, hence 2,000 rows for 1,000 repeats.
    if (!ok || !dialog.DuplicatesFound() || listed != static_cast<size_t>(2 * kSymbols)) {
      qmbench::Refused(state, "the find did not list the 1,000 pairs");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
  }
  DBQueryResult marked;
  // Reads the marks left by the last run. Only one trade of each pair may carry the mark, so the
  // count due is kSymbols, half the rows listed.
  if (!db->Select("select count(*) from trans_table where acct_id = 7 and trans_dup = 1", marked, false, false,
                  false) ||
      marked.size() != 1 || marked[0][0] != std::to_string(kSymbols)) {
    qmbench::Refused(state, "the find did not mark the repeats");
    return;
  }
  const double perRun = state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
  state.counters["floor_ms"] = floor * 1000.0;
  state.counters["ratio_to_floor"] = floor > 0 ? perRun / floor : 0;
  state.counters["rows_listed"] = static_cast<double>(listed);
  // A missed target is only reported here and in the printed line; it does not refuse the run.
  state.counters["target_met"] = perRun < 2.0 ? 1 : 0;
  std::printf("duplicates find + list, %d trades, %d repeats: %.0f ms; floor (bare select) %.1f ms; ratio %.1f; "
              "target 2000 ms %s\n",
              kSymbols * kTradesPerSymbol, kSymbols, perRun * 1000.0, floor * 1000.0, floor > 0 ? perRun / floor : 0,
              perRun < 2.0 ? "met" : "NOT met");
}
// Manual time makes the library use the seconds given to SetIterationTime, which leaves out the
// update that resets the marks and the checks.
BENCHMARK(BM_DuplicatesDialogFind100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
