// Speed of opening the Add/Modify Security dialog on 5,000 symbols with
// 100,000 trades among them: its three reads (the symbols with their
// transaction counts, the inactive symbols, the currencies), the list's rows
// and the count text, set against the bare select of sym_table. Target:
// under 1 s. A refused set-up or floor ends the program with "ERROR".
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchDatabase.h"
#include "bench/RegroupHistory.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSymbolCache.h"
#include "screens/edit/CAddSecurityDlg.h"

namespace {

using qmbench::Clock;
using qmbench::Seconds;

constexpr int kSymbols = 5000;
// Both counts must stay whole multiples of the batch sizes in Ready (500 symbols, 2,000 trades),
// because each batch is written in full: 5,200 symbols would store 5,500.
constexpr int kTrades = 100000;

// Ends the whole process, so benchmarks still waiting in the same run are not reached.
[[noreturn]] void Refused(const char* what) {
  std::fprintf(stderr, "ERROR: %s\n", what);
  std::exit(1);
}

// The offset keeps every number at five digits, SD10000 to SD14999, so text order and numeric
// order agree.
std::string SymbolName(int i) { return "SD" + std::to_string(10000 + i); }

// Fills the database once per process; later calls return at once, as a second fill would insert
// account 9701 and the same symbols again. The flag is set last, and every failure before it exits
// through Refused.
void Ready() {
  static bool ready = false;
  if (ready) return;
  if (!qmbench::StartSharedDatabase()) Refused("the security dialog bench has no database");
  Database* db = Database::Instance();
  if (!db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                   "client_id, acct_start_cash) values (9701, 'Security Bench', 0, 0, 1, 1010, 1, 0)"))
    Refused("the security dialog bench's account was refused");
  for (int first = 0; first < kSymbols; first += 500) {
    std::string sql =
        "insert into sym_table (sym_name, sym_research, sym_type, sym_desc, sym_cusid, cur_name, sym_source) values ";
    for (int i = first; i < first + 500; ++i) {
      if (i > first) sql += ", ";
      const std::string name = SymbolName(i);
      sql += "('" + name + "', '" + name + "', 0, 'Bench security " + std::to_string(i) + "', '" +
             std::to_string(100000000 + i) + "', 'USD', 'Bench')";
    }
    if (!db->Execute(sql)) Refused("the security dialog bench's symbols were refused");
  }
  for (int first = 0; first < kTrades; first += 2000) {
    std::string sql =
        "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_dttrade, "
        "trans_total, acct_id, sym_name) values ";
    for (int i = first; i < first + 2000; ++i) {
      if (i > first) sql += ", ";
      // The modulo deals the trades out evenly: trade 5000 falls on SD10000 again, which gives
      // each symbol 20. Amounts are in millionths, so 10 at 12.50 makes the total 125000000.
      sql += "(0, 1, 1, 10000000, 12500000, '2020-01-06 15:00:00', 125000000, 9701, '" + SymbolName(i % kSymbols) +
             "')";
    }
    if (!db->Execute(sql)) Refused("the security dialog bench's trades were refused");
  }
  // The symbols went in by plain SQL, past the cache, so an instance built earlier is dropped and
  // a new one made.
  HSymbolCache::Destroy();
  if (!HSymbolCache::Instance(false)) Refused("the symbol cache did not load");
  ready = true;
}

// The floor: the fastest of three bare selects of sym_table.
double BareSelect(long long& rows) {
  const double bare = qmbench::FastestSelect("select * from sym_table", rows);
  // Tests for fewer rows, not for an exact count, so symbols already in the shared database do no
  // harm.
  if (rows < kSymbols) Refused("the bare select of sym_table was refused");
  return bare;
}

void BM_SecurityDialogOpen(benchmark::State& state) {
  Ready();
  double total = 0;
  size_t listed = 0;
  for (auto _ : state) {
    // The clock starts before the constructor, so building the dialog counts; the checks below and
    // the destructor fall outside the measured time.
    const auto t0 = Clock::now();
    CAddSecurityDlg dialog;
    dialog.OnInitDialog();
    const double seconds = Seconds(t0, Clock::now());
    listed = dialog.ListRows().size();
    // The count text must match the rows held, such as "5000 symbols" for 5,000 rows.
    if (listed < static_cast<size_t>(kSymbols) ||
        dialog.Text(CAddSecurityDlg::kCountText) != std::to_string(listed) + " symbols")
      Refused("the dialog did not list the symbols");
    state.SetIterationTime(seconds);
    total += seconds;
  }
  long long rows = 0;
  const double bare = BareSelect(rows);
  const double mean = total / static_cast<double>(state.iterations());
  state.counters["listed"] = static_cast<double>(listed);
  state.counters["bare_select_ms"] = bare * 1000.0;
  state.counters["ratio_to_select"] = mean / bare;
  std::fprintf(stderr, "Security dialog open: %.0f ms for %zu symbols and %d trades, bare select of sym_table "
               "%.1f ms (%lld rows), ratio %.2f\n",
               mean * 1000.0, listed, kTrades, bare * 1000.0, rows, mean / bare);
}
// Manual time makes the benchmark report the value given to SetIterationTime.
BENCHMARK(BM_SecurityDialogOpen)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
