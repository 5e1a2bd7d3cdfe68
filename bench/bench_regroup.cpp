// Speed of regrouping a broker-shaped history in a temporary home: random
// buys and sells over 200 symbols in three accounts of one client.
// - ReloadAndRegroup with the wash-sale pass, at 100,000 and at 10,000 trades
//   (the cost should grow about linearly; the 10,000 trades are alone in
//   trans_table while theirs runs), each against its floor: the raw
//   select of the rows it reads (its own statement as the server answers it,
//   the rows fetched, nothing copied or converted), timed right after each
//   regroup. A regroup that does not read in one pass fails the benchmark.
// - One trade edit (ModifyTransaction, NotifyRecordChanged) and RegroupIfDirty;
//   an edit refused or not followed by its regroup fails the benchmark. Its
//   floor, after each edit: the edit's own statements bare (the read of the
//   trade's symbol and date, the update of its note to another text) and the
//   raw select of the symbol's trades the regroup reads.
// - Peak resident memory of the process.
// The 100,000-trade regroup runs three rounds, as the 10,000-trade one does:
// one round on a shared machine can take half as long again as the next.
// Targets: ReloadAndRegroup and the edit within 2 times their floors, the
// edit under 50 ms, peak memory under 200 MB.
#include <benchmark/benchmark.h>

#include "bench/BenchCheck.h"
#include "bench/BenchRefusal.h"
#include "bench/RawSelect.h"
#include "model/tax/SymbolsTradesSql.h"
#include "bench/RegroupHistory.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransRecord.h"
#include "ledgerbase/DBQuery.h"
#include "screens/ChangeNotification.h"

namespace {

// Seconds of one bare statement that gives no rows (an update, say); -1 when
// the server refuses it.
double RawExecuteSeconds(const std::string& sql) {
  Database* db = Database::Instance();
  HLockGuard guard(db->GetLock());
  if (!Database::m_pConn) return -1;
  DBQuery query;
  int error = 0;
  const auto t0 = qmbench::Clock::now();
  if (!query.Execute(*Database::m_pConn, sql, error)) return -1;
  return qmbench::Seconds(t0, qmbench::Clock::now());
}

using qmbench::Clock;
using qmbench::PeakMegabytes;
using qmbench::ResidentMegabytes;
using qmbench::Seconds;

double g_insertSeconds[2] = {0, 0};  // bare insert of the 100,000 and the 10,000 rows

const int kSmallTrades = qmbench::Size(10000, 200);

// The 10,000 trades are kept in a table of their own, which takes
// trans_table's place while their regroup runs: the regroup's select and its
// floor then read a table of 10,000 trades (not the other client's 100,000
// as well), so the two regroups show how the cost grows with the trades.
const char* const kSmallTable = "qm_bench_regroup10k";
const char* const kRestTable = "qm_bench_regroup_rest";

// In one statement, the table of the 10,000 trades becomes trans_table (in)
// or goes back (out); false when the server refused it.
bool SwapInSmallTable(bool in) {
  const std::string small = kSmallTable, rest = kRestTable;
  return Database::Instance()->Execute(
      in ? "rename table trans_table to " + rest + ", " + small + " to trans_table"
         : "rename table trans_table to " + small + ", " + rest + " to trans_table");
}

// The server (shared with the other benchmarks of this program when one of
// them started it first) with two clients: 100,000 trades in trans_table and
// 10,000 in a table of their own.
bool Ready() {
  static int state = 0;
  if (state != 0) return state > 0;
  state = -1;
  Database* db = Database::Instance();
  if (!qmbench::StartSharedDatabase()) return false;
  if (!qmbench::InsertRegroupSymbols(db, true)) return false;
  for (int client : {7, 8}) {
    if (!qmbench::InsertBenchClient(db, client, "regroup" + std::to_string(client))) return false;
  }
  // Each client's history from its own seed.
  if (!db->Execute(std::string("drop table if exists ") + kSmallTable) ||
      !db->Execute(std::string("create table ") + kSmallTable + " like trans_table") ||
      !qmbench::FillRegroupHistory(db, 7, "Regroup", 7u, qmbench::Size(100000, 400), 7000001, g_insertSeconds[0]) ||
      !qmbench::FillRegroupHistory(db, 8, "Regroup", 8u, kSmallTrades, 8000001, g_insertSeconds[1], kSmallTable)) {
    std::fprintf(stderr, "filling the regroup bench failed\n");
    return false;
  }
  // A cache loaded by an earlier benchmark of this run reads the new
  // symbols again.
  HSymbolCache::Invalidate(SymbolReloadAll, {});
  HSymbolCache::Instance();
  CreateGroupManager();
  state = 1;
  return true;
}

// The regroup of the client's trades; with tableTrades above 0, trans_table
// must hold that many trades, or the figure is not the one named.
void Regroup(benchmark::State& state, const char* client, int clientId, int tableTrades) {
  if (!Ready() || !HSession::Instance()->SelectClient(client)) {
    qmbench::Refused(state, "no database");
    return;
  }
  if (tableTrades > 0) {
    DBQueryResult count;
    if (!Database::Instance()->Select("select count(*) from trans_table", count) || count.size() != 1 ||
        count[0][0] != std::to_string(tableTrades)) {
      qmbench::Refused(state, std::string("Regroup of ") + client + ": trans_table does not hold its " +
                                  std::to_string(tableTrades) + " trades alone");
      return;
    }
  }
  if (qmbench::RefusalAsked("one-pass-read") &&
      !qmbench::RefuseOnePassRead(Database::Instance(), 6999999, clientId * 10, "g000")) {
    qmbench::Refused(state, "Regroup: the trade that refuses the one-pass read was not written");
    return;
  }
  HGroupManager* manager = GetGroupManager();
  manager->SetWashSale(true);
  manager->LoadGroups();
  const double residentBefore = ResidentMegabytes();
  const int onePassBefore = manager->OnePassReads(), perSymbolBefore = manager->PerSymbolReads();
  // Each regroup and, right after it in the same round, the floor: the
  // regroup's own select (every trade of the client in one pass) as the
  // server answers it, the rows fetched and nothing copied or converted.
  const std::string floorSql = ClientTradesStatement();
  double total = 0, floorTotal = 0;
  std::vector<double> ratios;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    manager->ReloadAndRegroup();
    const double seconds = Seconds(t0, Clock::now());
    state.SetIterationTime(seconds);
    total += seconds;
    const double floor = qmbench::RawFetchSeconds(floorSql);
    if (floor <= 0) {
      qmbench::Refused(state, "Regroup: the floor's select was refused");
      return;
    }
    floorTotal += floor;
    ratios.push_back(seconds / floor);
  }
  // The figure is the one-pass read's: a regroup that read symbol by symbol
  // instead timed another path.
  const int onePass = manager->OnePassReads() - onePassBefore;
  const int perSymbol = manager->PerSymbolReads() - perSymbolBefore;
  if (perSymbol != 0 || onePass != static_cast<int>(state.iterations())) {
    qmbench::Refused(state, std::string("Regroup of ") + client + ": the one-pass read was refused and " +
                                std::to_string(perSymbol) + " of " + std::to_string(state.iterations()) +
                                " regroups read symbol by symbol");
    return;
  }
  const double n = static_cast<double>(state.iterations());
  const double regroup = total / n, floor = floorTotal / n;
  state.counters["floor_select_ms"] = floor * 1000.0;
  state.counters["ratio"] = regroup / floor;
  std::string each;
  for (double r : ratios) each += (each.empty() ? "" : " ") + std::to_string(r).substr(0, 4);
  std::printf("regroup of %s: %.0f ms; floor (its own select as the server answers it, rows fetched, nothing "
              "copied) %.0f ms; ratio %.2f (each round %s; target 2)\n",
              client, regroup * 1000.0, floor * 1000.0, regroup / floor, each.c_str());
  state.counters["pairs"] = static_cast<double>(manager->GetGroups()->size());
  state.counters["peak_MB"] = PeakMegabytes();
  state.counters["resident_before_MB"] = residentBefore;
  state.counters["resident_after_MB"] = ResidentMegabytes();
}

void BM_ReloadAndRegroup100k(benchmark::State& state) { Regroup(state, "regroup7", 7, 0); }
BENCHMARK(BM_ReloadAndRegroup100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// On a trans_table of its own 10,000 trades, put back afterwards.
void BM_ReloadAndRegroup10k(benchmark::State& state) {
  if (!Ready()) {
    qmbench::Refused(state, "no database");
    return;
  }
  if (!SwapInSmallTable(true)) {
    qmbench::Refused(state, "ReloadAndRegroup10k: its table of 10,000 trades could not take trans_table's place");
    return;
  }
  Regroup(state, "regroup8", 8, kSmallTrades);
  if (!SwapInSmallTable(false))
    qmbench::Refused(state, "ReloadAndRegroup10k: trans_table could not be put back after it");
}
BENCHMARK(BM_ReloadAndRegroup10k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_TradeEditThenRegroup100k(benchmark::State& state) {
  if (!Ready() || !HSession::Instance()->SelectClient("regroup7")) {
    qmbench::Refused(state, "no database");
    return;
  }
  HGroupManager* manager = GetGroupManager();
  manager->SetWashSale(true);
  manager->LoadGroups();
  HTransDAO store;
  TransRecord rec;
  // A trade in the middle of the history, whatever its size.
  const std::string tradeId = std::to_string(7000001 + qmbench::Size(100000, 400) / 2);
  if (!store.GetTransaction(tradeId, rec)) {
    qmbench::Refused(state, "TradeEditThenRegroup: trade " + tradeId + " does not exist");
    return;
  }
  if (qmbench::RefusalAsked("edit") && !qmbench::RefuseWrites(Database::Instance(), "trans_table", "update")) {
    qmbench::Refused(state, "TradeEditThenRegroup: the refusal of updates could not be set up");
    return;
  }
  const int regroupsBefore = manager->RegroupsRun();
  int step = 0, refused = 0;
  double total = 0, floorTotal = 0;
  const std::string symbolTrades = SymbolsTradesStatement({rec.Get(TransColumnSymName)}, "", false);
  for (auto _ : state) {
    const auto t0 = Clock::now();
    rec.Set(TransColumnNoteUser, "edit " + std::to_string(++step));
    if (!store.ModifyTransaction(rec)) ++refused;
    NotifyRecordChanged(rec.Get(TransColumnSymName));
    manager->RegroupIfDirty();
    const double edit = Seconds(t0, Clock::now());
    state.SetIterationTime(edit);
    total += edit;
    // The floor; the edit's own note is written back last, as it was.
    const double read = qmbench::RawFetchSeconds("select sym_name, trans_dttrade from trans_table where trans_id = " +
                                                 tradeId);
    const double update =
        RawExecuteSeconds("update trans_table set trans_note_user = 'floor " + std::to_string(step) +
                          "' where trans_id = " + tradeId);
    const double select = qmbench::RawFetchSeconds(symbolTrades);
    if (read <= 0 || update <= 0 || select <= 0 ||
        RawExecuteSeconds("update trans_table set trans_note_user = 'edit " + std::to_string(step) +
                          "' where trans_id = " + tradeId) <= 0) {
      qmbench::Refused(state, "TradeEditThenRegroup: the floor's statements were refused");
      return;
    }
    floorTotal += read + update + select;
  }
  if (qmbench::RefusalAsked("edit")) qmbench::AllowWrites(Database::Instance(), "trans_table", "update");
  // Every edit stored and followed by its regroup, or the time is not the
  // figure's.
  if (refused > 0) {
    qmbench::Refused(state, "TradeEditThenRegroup: " + std::to_string(refused) + " of " + std::to_string(step) +
                                " edits of trade " + tradeId + " were refused");
    return;
  }
  TransRecord stored;
  if (!store.GetTransaction(tradeId, stored) ||
      stored.Get(TransColumnNoteUser) != "edit " + std::to_string(step)) {
    qmbench::Refused(state, "TradeEditThenRegroup: the last edit of trade " + tradeId + " was not stored");
    return;
  }
  if (manager->RegroupsRun() - regroupsBefore != step) {
    qmbench::Refused(state, "TradeEditThenRegroup: not every edit was followed by a regroup");
    return;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["floor_ms"] = floorTotal / n * 1000.0;
  state.counters["ratio"] = total / floorTotal;
  std::printf("edit with its regroup: %.1f ms; floor (the edit's statements bare and the raw select of the "
              "symbol's trades) %.1f ms; ratio %.2f (target 2)\n",
              total / n * 1000.0, floorTotal / n * 1000.0, total / floorTotal);
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_TradeEditThenRegroup100k)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace
