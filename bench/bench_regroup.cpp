// Speed of regrouping a broker-shaped history in a temporary home: random
// buys and sells over 200 symbols in three accounts of one client.
// - ReloadAndRegroup with the wash-sale pass, at 100,000 and at 10,000 trades
//   (the cost should grow about linearly); the 100,000 case also shows its
//   ratio to a bare multi-row insert of the same rows into trans_table.
// - One trade edit (ModifyTransaction, NotifyRecordChanged) and RegroupIfDirty.
// - Peak resident memory of the process.
// Targets, one core: ReloadAndRegroup under 0.5 s with a ratio of at most 1,
// the edit under 100 ms, peak memory under 200 MB.
#include <benchmark/benchmark.h>

#include "bench/BareInsert.h"
#include "bench/BenchDatabase.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/accounts/HSymboDAO.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransRecord.h"
#include "platform/ProgramFolder.h"
#include "screens/ChangeNotification.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr int kSymbols = 200;
double g_insertSeconds[2] = {0, 0};  // bare insert of the 100,000 and the 10,000 rows


std::string Scaled(double v) { return std::to_string(std::llround(v * 1000000.0)); }

// Writes `count` trades for the client into its three accounts in multi-row
// inserts inside one transaction; the time of the inserts alone, once the
// tablespace has room for them.
bool Fill(Database* db, int client, int count, long long firstId, double& seconds) {
  const int firstAccount = client * 10;
  for (int a = 0; a < 3; ++a) {
    if (!db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                     "client_id, acct_start_cash) values (" +
                     std::to_string(firstAccount + a) + ", 'Regroup " + std::to_string(firstAccount + a) +
                     "', 0, 0, 1, 1010, " + std::to_string(client) + ", 0)"))
      return false;
  }
  std::mt19937 random(static_cast<unsigned>(client));
  std::vector<double> held(kSymbols * 3, 0.0);
  std::vector<std::string> statements;
  std::string sql;
  int inStatement = 0;
  for (int i = 0; i < count; ++i) {
    const int symbol = static_cast<int>(random() % kSymbols);
    const int account = static_cast<int>(random() % 3);
    double& position = held[symbol * 3 + account];
    const double qty = 10.0 * (1 + random() % 20);
    // Mostly buys while little is held, sells otherwise; now and then a sale
    // larger than the position, as broker histories have.
    const bool buy = position < qty || random() % 5 < 2;
    position += buy ? qty : -qty;
    if (position < 0) position = 0;
    const double price = 20.0 + static_cast<double>(symbol % 50) + static_cast<double>(random() % 1000) / 100.0;
    const int day = i * 2000 / count;  // about 5.5 years
    char when[32];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", 2005 + day / 360, 1 + (day / 30) % 12,
                  1 + day % 28, 9 + static_cast<int>(random() % 7), static_cast<int>(random() % 60),
                  static_cast<int>(random() % 60));
    char name[16];
    std::snprintf(name, sizeof name, "G%03d", symbol);
    if (inStatement == 0)
      sql = "insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
            "trans_commission, trans_dttrade, trans_total, acct_id, sym_name) values ";
    sql += std::string(inStatement ? ", " : "") + "(" + std::to_string(firstId + i) + ", " +
           (buy ? "0, 1" : "2, 2") + ", 1, " + Scaled(qty) + ", " + Scaled(price) + ", 1000000, '" + when + "', " +
           Scaled(buy ? qty * price + 1 : qty * price - 1) + ", " + std::to_string(firstAccount + account) + ", '" +
           name + "')";
    if (++inStatement == 1000 || i + 1 == count) {
      statements.push_back(sql);
      inStatement = 0;
    }
  }
  return qmbench::TimedBareInsert(db, "trans_table", statements, seconds);
}

// The server (shared with the other benchmarks of this program when one of
// them started it first) with two clients: 100,000 and 10,000 trades.
bool Ready() {
  static int state = 0;
  if (state != 0) return state > 0;
  state = -1;
  Database* db = Database::Instance();
  if (!qmbench::StartSharedDatabase()) return false;
  std::string symbols = "insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values ";
  for (int s = 0; s < kSymbols; ++s) {
    char name[16];
    std::snprintf(name, sizeof name, "G%03d", s);
    symbols += std::string(s ? ", " : "") + "('" + name + "', '" + name + "', 0, 'Regroup bench')";
  }
  if (!db->Execute(symbols)) return false;
  for (int client : {7, 8}) {
    if (!db->Execute("insert into client_table (client_id, client_name, client_first, user_id) values (" +
                     std::to_string(client) + ", 'regroup" + std::to_string(client) + "', 'bench', 1)"))
      return false;
  }
  if (!Fill(db, 7, 100000, 7000001, g_insertSeconds[0]) || !Fill(db, 8, 10000, 8000001, g_insertSeconds[1])) {
    std::fprintf(stderr, "filling the regroup bench failed\n");
    return false;
  }
  HSymbolCache::Instance();
  CreateGroupManager();
  state = 1;
  return true;
}

// Resident memory now (the server, its buffers and whatever the process
// holds), for telling the server's share of the peak from the grouping's.
double ResidentMegabytes() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long pages = 0, resident = 0;
  const int got = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  return got == 2 ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0 : 0;
}

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Regroup(benchmark::State& state, const char* client, int which) {
  if (!Ready() || !HSession::Instance()->SelectClient(client)) {
    state.SkipWithError("no database");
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
  // The bare read the regroup rests on: the same statement over every
  // symbol, its rows converted and dropped.
  std::vector<std::string> all;
  DBQueryResult names;
  if (HSymboDAO().GetSymbolNames(names))
    for (const HRow& row : names)
      if (!row.empty()) all.push_back(row[0]);
  size_t rowsRead = 0;
  const auto r0 = Clock::now();
  HGroupDAO().GetSymbolsTrades(all, "", true, [&](const HRow&) { ++rowsRead; });
  const double selectSeconds = Seconds(r0, Clock::now());
  if (state.iterations() > 0 && selectSeconds > 0) {
    state.counters["bare_select_ms"] = selectSeconds * 1000.0;
    state.counters["ratio_to_select"] = total / static_cast<double>(state.iterations()) / selectSeconds;
    state.counters["rows_read"] = static_cast<double>(rowsRead);
  }
  if (state.iterations() > 0 && g_insertSeconds[which] > 0)
    state.counters["ratio_to_insert"] = total / static_cast<double>(state.iterations()) / g_insertSeconds[which];
  state.counters["pairs"] = static_cast<double>(manager->GetGroups()->size());
  state.counters["bare_insert_ms"] = g_insertSeconds[which] * 1000.0;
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
    state.SkipWithError("no database");
    return;
  }
  HGroupManager* manager = GetGroupManager();
  manager->SetWashSale(true);
  manager->LoadGroups();
  HTransDAO store;
  TransRecord rec;
  if (!store.GetTransaction("7050000", rec)) {
    state.SkipWithError("no trade");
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
