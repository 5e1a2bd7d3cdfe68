// Wash sales at a day trader's scale, in a temporary home: 100,000 trades of
// 5 symbols in 2 accounts over two years, prices on a random walk, many
// losses and many repurchases within 30 days (seeded, so every run is the
// same history).
// - ReloadAndRegroup with the wash-sale pass and without it; the ratio of the
//   two; the number of wash steps (sub-group twins) the pass made.
// - The floor: the raw select of the rows the regroup reads (its own
//   statement, the server's texts copied, nothing converted), and the
//   regroup's ratio to it.
// - Peak resident memory of the process (run this benchmark alone for a
//   figure of its own: --benchmark_filter=WashSales).
// Targets: with wash sales at most twice the run without and under 3 s;
// peak memory under 500 MB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchCheck.h"
#include "bench/RawSelect.h"
#include "model/tax/SymbolsTradesSql.h"
#include "bench/RegroupHistory.h"
#include "model/tax/HGroupDAO.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"

namespace {

using qmbench::Clock;
using qmbench::PeakMegabytes;
using qmbench::ResidentMegabytes;
using qmbench::Seconds;

const int kTrades = qmbench::Size(100000, 400);
constexpr int kSymbols = 5;
constexpr int kAccounts = 2;
constexpr int kClient = 17;
constexpr int kFirstAccount = 170;
constexpr long long kFirstId = 17000001;
double g_insertSeconds = 0;

// The history as multi-row insert statements, built before anything is
// timed.
std::vector<std::string> History() {
  std::mt19937 random(20241212u);
  std::normal_distribution<double> step(0.0, 0.01);
  std::vector<double> price(kSymbols, 50.0);
  std::vector<double> held(kSymbols * kAccounts, 0.0);
  qmbench::TradeInserts inserts;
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
    inserts.Add(qmbench::TradeValues(kFirstId + i, buy, qty, unit, when, kFirstAccount + account,
                                     "WS" + std::to_string(symbol)));
  }
  return inserts.Take();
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
  if (!qmbench::InsertBenchClient(db, kClient, "wash" + std::to_string(kClient))) return false;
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
  // A cache loaded by an earlier benchmark of this run reads the new
  // symbols again.
  HSymbolCache::Invalidate(SymbolReloadAll, {});
  HSymbolCache::Instance();
  CreateGroupManager();
  state = 1;
  return true;
}

void BM_WashSalesDense100k(benchmark::State& state) {
  if (!Ready() || !HSession::Instance()->SelectClient("wash" + std::to_string(kClient))) {
    qmbench::Refused(state, "no database");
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
  // The floor: the raw select of the rows the regroup reads.
  std::vector<std::string> all;
  for (int s = 0; s < kSymbols; ++s) all.push_back("WS" + std::to_string(s));
  const double floor = qmbench::RawReadSeconds(SymbolsTradesStatement(all, "", true));
  if (floor <= 0) {
    qmbench::Refused(state, "WashSales: the floor's select was refused");
    return;
  }
  state.counters["floor_select_ms"] = floor * 1000.0;
  state.counters["ratio"] = withWash / floor;
  std::printf("wash sales: regroup %.0f ms; floor (raw select of the rows it reads, no conversion) %.0f ms; ratio "
              "%.2f (target 2)\n",
              withWash * 1000.0, floor * 1000.0, withWash / floor);
  state.counters["peak_MB"] = PeakMegabytes();
  state.counters["resident_before_MB"] = residentBefore;
  state.counters["resident_after_MB"] = ResidentMegabytes();
}
BENCHMARK(BM_WashSalesDense100k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace
