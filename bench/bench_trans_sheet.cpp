// Speed of changing one trade through the transaction sheet on a home of
// 100,000 trades in 200 symbols: the sheet loads the trade, the quantity is
// changed, OK stores it and the symbol's 500 trades are regrouped, set
// against the bare update of the trade's row. Target: under 100 ms. A
// refused set-up or floor ends the program with "ERROR".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchDatabase.h"
#include "bench/RegroupHistory.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "screens/EngineStartup.h"
#include "screens/edit/CAddTransPropDlg.h"

namespace {

using qmbench::Clock;
using qmbench::Seconds;
using Page = CPropAddTransBasicPage;

// 100,000 trades over 200 symbols give each symbol 500, the figure the printed line spells out as
// text, so it must be changed along with either constant. The trades are written 2,000 at a time,
// so their number has to stay a multiple of 2,000.
constexpr int kSymbols = 200;
constexpr int kTrades = 100000;

// Ends the whole process, not just this benchmark, so callers need no error path of their own.
[[noreturn]] void Refused(const char* what) {
  std::fprintf(stderr, "ERROR: %s\n", what);
  std::exit(1);
}

std::string SymbolName(int i) { return "TS" + std::to_string(1000 + i); }

// Set at the end of Ready; both the sheet and the bare update address the trade by it.
std::string g_tradeId;

// Runs its body once per process. The order matters: rows first, then the client, then the engine,
// which starts with the full history already stored.
void Ready() {
  static bool ready = false;
  if (ready) return;
  if (!qmbench::StartSharedDatabase()) Refused("the transaction sheet bench has no database");
  Database* db = Database::Instance();
  if (!db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                   "client_id, acct_start_cash) values (9702, 'Sheet Bench', 0, 0, 1, 1010, 1, 0)"))
    Refused("the transaction sheet bench's account was refused");
  std::string sql = "insert into sym_table (sym_name, sym_research, sym_type, sym_desc, cur_name) values ";
  for (int i = 0; i < kSymbols; ++i) {
    if (i) sql += ", ";
    sql += "('" + SymbolName(i) + "', '" + SymbolName(i) + "', 0, 'Sheet bench', 'USD')";
  }
  if (!db->Execute(sql)) Refused("the transaction sheet bench's symbols were refused");
  for (int first = 0; first < kTrades; first += 2000) {
    std::string rows =
        "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_dttrade, "
        "trans_dtjrnl, trans_total, trans_commission, trans_fx, acct_id, sym_name) values ";
    for (int i = first; i < first + 2000; ++i) {
      if (i > first) rows += ", ";
      // i / kSymbols is the round: each round trades every symbol once, even rounds buying and odd
      // rounds selling. For i = 207 that is round 1, a sale of TS1007 dated 2009-02-02. Days stop
      // at 28 so that February stays valid, and months at 9 because the text supplies the leading
      // zero.
      const bool sale = (i / kSymbols) % 2 == 1;
      const int day = 1 + (i / kSymbols) % 28;
      const std::string when = "'2009-0" + std::to_string(1 + (i / kSymbols) % 9) + "-" +
                               (day < 10 ? "0" : "") + std::to_string(day) + " 10:00:00'";
      // Amounts are scaled by a million: 10 shares at 12.5 make 125, at an exchange rate of 1.
      rows += std::string("(") + (sale ? "2, 2" : "0, 1") + ", 1, 10000000, 12500000, " + when + ", " + when +
              ", 125000000, 0, 1000000, 9702, '" + SymbolName(i % kSymbols) + "')";
    }
    if (!db->Execute(rows)) Refused("the transaction sheet bench's trades were refused");
  }
  DBQueryResult client;
  if (!db->Select("select client_name from client_table where client_id = 1", client) || client.size() != 1 ||
      !HSession::Instance()->SelectClient(client[0][0]))
    Refused("the transaction sheet bench's client was refused");
  // The symbols were inserted by plain SQL, so a cache filled earlier would not know them.
  HSymbolCache::Destroy();
  if (!StartEngine(client[0][0])) Refused("the engine did not start");
  DBQueryResult id;
  if (!db->Select("select max(trans_id) from trans_table where sym_name = '" + SymbolName(7) + "'", id) ||
      id.size() != 1)
    Refused("the bench trade was not found");
  g_tradeId = id[0][0];
  ready = true;
}

// The floor: the fastest of three bare updates of the trade's quantity.
double BareUpdate() {
  Database* db = Database::Instance();
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = Clock::now();
    // Adding i gives each run a new quantity, since a server may skip writing a row whose value
    // does not change.
    if (!db->Execute("update trans_table set trans_qty = " + std::to_string(10000000 + i) +
                     " where trans_id = " + g_tradeId))
      Refused("the bare update was refused");
    best = std::min(best, Seconds(t0, Clock::now()));
  }
  return best;
}

void BM_TransSheetModify(benchmark::State& state) {
  Ready();
  double total = 0;
  int round = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    CAddTransPropDlg sheet;
    // The mode and trade id are set before OnInitDialog, which loads the trade.
    sheet.SetMode(1, g_tradeId);
    if (!sheet.OnInitDialog()) Refused("the sheet did not load the trade");
    Page& page = sheet.BasicPage();
    // Alternates 11, 10, 11 and so on from the stored 10, so every round stores a real change.
    page.OnTextChange(Page::kQuantityEdit, round++ % 2 ? "10" : "11");
    page.OnQuantityKillFocus();
    sheet.OnRecalculateButton();
    if (!sheet.OnOK()) Refused("the sheet did not store the trade");
    // Read before the sheet goes out of scope, so its destruction is not timed.
    const double seconds = Seconds(t0, Clock::now());
    state.SetIterationTime(seconds);
    total += seconds;
  }
  // Measured after the loop because it changes the row behind the engine's back, without a
  // regroup.
  const double bare = BareUpdate();
  const double mean = total / static_cast<double>(state.iterations());
  state.counters["bare_update_ms"] = bare * 1000.0;
  state.counters["ratio_to_update"] = mean / bare;
  std::fprintf(stderr,
               "Transaction sheet modify: %.1f ms with the regroup of 500 trades (%d trades, %d symbols), bare "
               "update %.2f ms, ratio %.1f\n",
               mean * 1000.0, kTrades, kSymbols, bare * 1000.0, mean / bare);
}
// Five fixed iterations keep the library from choosing its own count; manual time makes it report
// the seconds passed to SetIterationTime.
BENCHMARK(BM_TransSheetModify)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace
