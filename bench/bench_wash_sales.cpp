// Wash sales at a day trader's scale, in a temporary home: 100,000 trades of
// 5 symbols in 2 accounts over two years, prices on a random walk, many
// losses and many repurchases within 30 days (seeded, so every run is the
// same history).
// - ReloadAndRegroup with the wash-sale pass and without it; the ratio of the
//   two; the number of wash steps (sub-group twins) the pass made.
// - The bare work the history rests on: the same rows as prebuilt multi-row
//   inserts in one transaction, and the regroup's ratio to it.
// - Peak resident memory of the process (run this benchmark alone for a
//   figure of its own: --benchmark_filter=WashSales).
// Targets: with wash sales at most twice the run without and under 3 s;
// peak memory under 500 MB.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/BareInsert.h"
#include "bench/BenchDatabase.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr int kTrades = 100000;
constexpr int kSymbols = 5;
constexpr int kAccounts = 2;
constexpr int kClient = 11;
constexpr int kFirstAccount = 110;
constexpr long long kFirstId = 11000001;
double g_insertSeconds = 0;

std::string Scaled(double v) { return std::to_string(std::llround(v * 1000000.0)); }

// The history as multi-row insert statements, built before anything is
// timed.
std::vector<std::string> History() {
  std::mt19937 random(20241212u);
  std::normal_distribution<double> step(0.0, 0.01);
  std::vector<double> price(kSymbols, 50.0);
  std::vector<double> held(kSymbols * kAccounts, 0.0);
  std::vector<std::string> statements;
  std::string sql;
  int inStatement = 0;
  for (int i = 0; i < kTrades; ++i) {
    const int symbol = static_cast<int>(random() % kSymbols);
    const int account = static_cast<int>(random() % kAccounts);
    double& position = held[symbol * kAccounts + account];
    price[symbol] = std::max(1.0, price[symbol] * std::exp(step(random)));
    const double unit = std::round(price[symbol] * 100.0) / 100.0;
    double qty = 10.0 * (1 + random() % 30);
    // Buys while little is held, otherwise buys and sales alike: every sale
    // of a falling price is a loss, and the next buy within days replaces it.
    const bool buy = position < 100.0 || random() % 2 == 0;
    if (!buy && qty > position) qty = position;
    position += buy ? qty : -qty;
    const int day = static_cast<int>(static_cast<long long>(i) * 730 / kTrades);
    const int seconds = 9 * 3600 + 30 * 60 + static_cast<int>(random() % (6 * 3600 + 1800));
    // Calendar days from 2023-01-01.
    static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int year = 2023, month = 0, d = day;
    while (d >= kMonthDays[month] + (month == 1 && year % 4 == 0 ? 1 : 0)) {
      d -= kMonthDays[month] + (month == 1 && year % 4 == 0 ? 1 : 0);
      if (++month == 12) {
        month = 0;
        ++year;
      }
    }
    char when[32];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", year, month + 1, d + 1, seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
    char name[16];
    std::snprintf(name, sizeof name, "WS%d", symbol);
    if (inStatement == 0)
      sql = "insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
            "trans_commission, trans_dttrade, trans_total, acct_id, sym_name) values ";
    sql += std::string(inStatement ? ", " : "") + "(" + std::to_string(kFirstId + i) + ", " +
           (buy ? "0, 1" : "2, 2") + ", 1, " + Scaled(qty) + ", " + Scaled(unit) + ", 1000000, '" + when + "', " +
           Scaled(buy ? qty * unit + 1 : qty * unit - 1) + ", " + std::to_string(kFirstAccount + account) + ", '" +
           name + "')";
    if (++inStatement == 1000 || i + 1 == kTrades) {
      statements.push_back(sql);
      inStatement = 0;
    }
  }
  return statements;
}

bool Ready() {
  static int state = 0;
  if (state != 0) return state > 0;
  state = -1;
  Database* db = Database::Instance();
  if (!qmbench::StartSharedDatabase()) return false;
  std::string symbols = "insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values ";
  for (int s = 0; s < kSymbols; ++s)
    symbols += std::string(s ? ", " : "") + "('WS" + std::to_string(s) + "', 'WS" + std::to_string(s) +
               "', 0, 'Wash bench')";
  if (!db->Execute(symbols)) return false;
  if (!db->Execute("insert into client_table (client_id, client_name, client_first, user_id) values (" +
                   std::to_string(kClient) + ", 'wash" + std::to_string(kClient) + "', 'bench', 1)"))
    return false;
  for (int a = 0; a < kAccounts; ++a) {
    if (!db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                     "client_id, acct_start_cash) values (" +
                     std::to_string(kFirstAccount + a) + ", 'Wash " + std::to_string(a) + "', 0, 0, 1, 1010, " +
                     std::to_string(kClient) + ", 0)"))
      return false;
  }
  if (!qmbench::TimedBareInsert(db, "trans_table", History(), g_insertSeconds)) {
    std::fprintf(stderr, "filling the wash-sale bench failed\n");
    return false;
  }
  HSymbolCache::Instance();
  CreateGroupManager();
  state = 1;
  return true;
}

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

void BM_WashSalesDense100k(benchmark::State& state) {
  if (!Ready() || !HSession::Instance()->SelectClient("wash" + std::to_string(kClient))) {
    state.SkipWithError("no database");
    return;
  }
  HGroupManager* manager = GetGroupManager();
  manager->SetWashSale(false);
  manager->LoadGroups();
  const double residentBefore = ResidentMegabytes();
  double withoutWash = 0, withWash = 0;
  for (auto _ : state) {
    manager->SetWashSale(false);
    auto t0 = Clock::now();
    manager->ReloadAndRegroup();
    withoutWash = Seconds(t0, Clock::now());
    manager->SetWashSale(true);
    t0 = Clock::now();
    manager->ReloadAndRegroup();
    withWash = Seconds(t0, Clock::now());
    state.SetIterationTime(withWash);
  }
  double steps = 0, disallowed = 0;
  for (const auto& entry : *manager->GetGroups()) {
    steps += static_cast<double>(entry.second->m_WashSubGroups.size());
    disallowed += entry.second->m_WashAdj.Total();
  }
  state.counters["without_wash_ms"] = withoutWash * 1000.0;
  state.counters["with_wash_ms"] = withWash * 1000.0;
  state.counters["ratio_wash_to_plain"] = withoutWash > 0 ? withWash / withoutWash : 0;
  state.counters["wash_steps"] = steps;
  state.counters["disallowed"] = disallowed;
  state.counters["pairs"] = static_cast<double>(manager->GetGroups()->size());
  state.counters["bare_insert_ms"] = g_insertSeconds * 1000.0;
  state.counters["ratio_to_insert"] = g_insertSeconds > 0 ? withWash / g_insertSeconds : 0;
  state.counters["peak_MB"] = PeakMegabytes();
  state.counters["resident_before_MB"] = residentBefore;
  state.counters["resident_after_MB"] = ResidentMegabytes();
}
BENCHMARK(BM_WashSalesDense100k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace
