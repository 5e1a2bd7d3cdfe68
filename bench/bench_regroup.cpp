// Speed of regrouping a broker-shaped history in a temporary home: random
// buys and sells over 200 symbols in three accounts of one client.
// - ReloadAndRegroup with the wash-sale pass, at 100,000 and at 10,000 trades
//   (the cost should grow about linearly), each against its floor: the raw
//   select of the rows it reads (its own statement, the server's texts
//   copied, nothing converted).
// - One trade edit (ModifyTransaction, NotifyRecordChanged) and RegroupIfDirty.
// - Peak resident memory of the process.
// Targets: ReloadAndRegroup within 2 times its floor, the edit under 50 ms,
// peak memory under 200 MB.
#include <benchmark/benchmark.h>

#include "bench/BenchCheck.h"
#include "bench/RawSelect.h"
#include "model/tax/SymbolsTradesSql.h"
#include "bench/RegroupHistory.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransRecord.h"
#include "screens/ChangeNotification.h"

namespace {

using qmbench::Clock;
using qmbench::PeakMegabytes;
using qmbench::ResidentMegabytes;
using qmbench::Seconds;

double g_insertSeconds[2] = {0, 0};  // bare insert of the 100,000 and the 10,000 rows

// The server (shared with the other benchmarks of this program when one of
// them started it first) with two clients: 100,000 and 10,000 trades.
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
  if (!qmbench::FillRegroupHistory(db, 7, "Regroup", 7u, qmbench::Size(100000, 400), 7000001, g_insertSeconds[0]) ||
      !qmbench::FillRegroupHistory(db, 8, "Regroup", 8u, qmbench::Size(10000, 200), 8000001, g_insertSeconds[1])) {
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

void Regroup(benchmark::State& state, const char* client, int which) {
  if (!Ready() || !HSession::Instance()->SelectClient(client)) {
    qmbench::Refused(state, "no database");
    return;
  }
  HGroupManager* manager = GetGroupManager();
  manager->SetWashSale(true);
  manager->LoadGroups();
  const double residentBefore = ResidentMegabytes();
  double total = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    manager->ReloadAndRegroup();
    const double seconds = Seconds(t0, Clock::now());
    state.SetIterationTime(seconds);
    total += seconds;
  }
  // The floor: the raw select of the rows the regroup reads (its own
  // statement, which reads every trade of the client in one pass, the
  // server's texts copied, no conversion).
  const double selectSeconds = qmbench::RawReadSeconds(ClientTradesStatement());
  if (selectSeconds <= 0) {
    qmbench::Refused(state, "Regroup: the floor's select was refused");
    return;
  }
  const double regroup = total / static_cast<double>(state.iterations());
  state.counters["floor_select_ms"] = selectSeconds * 1000.0;
  state.counters["ratio"] = regroup / selectSeconds;
  std::printf("regroup of %s: %.0f ms; floor (raw select of the rows it reads, no conversion) %.0f ms; ratio %.2f "
              "(target 2)\n",
              client, regroup * 1000.0, selectSeconds * 1000.0, regroup / selectSeconds);
  state.counters["pairs"] = static_cast<double>(manager->GetGroups()->size());
  state.counters["peak_MB"] = PeakMegabytes();
  state.counters["resident_before_MB"] = residentBefore;
  state.counters["resident_after_MB"] = ResidentMegabytes();
}

void BM_ReloadAndRegroup100k(benchmark::State& state) { Regroup(state, "regroup7", 0); }
BENCHMARK(BM_ReloadAndRegroup100k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_ReloadAndRegroup10k(benchmark::State& state) { Regroup(state, "regroup8", 1); }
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
  if (!store.GetTransaction("7050000", rec)) {
    qmbench::Refused(state, "no trade");
    return;
  }
  int step = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    rec.Set(TransColumnNoteUser, "edit " + std::to_string(++step));
    store.ModifyTransaction(rec);
    NotifyRecordChanged(rec.Get(TransColumnSymName));
    manager->RegroupIfDirty();
    state.SetIterationTime(Seconds(t0, Clock::now()));
  }
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_TradeEditThenRegroup100k)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace
