// Wash sales over two histories, each in the shared temporary home and
// seeded, so every run is the same:
// - Dense100k: a day trader's scale, 100,000 trades of 5 symbols in 2
//   accounts over two years, prices on a random walk, many losses and many
//   repurchases within 30 days, holdings kept small;
// - Building100k: an active trader who builds positions, 100,000 trades of 5
//   symbols in 2 accounts over two years of business days, holdings growing
//   to thousands of shares in hundreds of open lots, so most losses are washed
//   into lots that already carry washed losses;
// - Splits100k: the dense trader with a split or reverse split of one of the
//   symbols every 300 trades (about 330 actions, applied before anything is
//   timed), so that many lots are lots an action made and the wash pass
//   counts them in the shares bought.
// For each: ReloadAndRegroup with the wash-sale pass and without it; the
// ratio of the two; the number of wash steps (sub-group twins) the pass made;
// the floor (the raw select of the rows the regroup reads: its own
// statement as the server answers it, the rows fetched, nothing copied or
// converted, timed right after the regroup) and the regroup's ratio to it;
// the peak resident memory of the process while the history is regrouped
// (the high-water mark is reset before the first regroup of each history)
// and the resident memory before it. Three rounds of the two regroups and
// the floor; each time printed is the least of its rounds, and every
// round's times are printed beside them.
// Targets: with wash sales at most twice the run without; peak memory under
// 500 MB; on Dense100k under 3 s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchCheck.h"
#include "bench/BenchRefusal.h"
#include "bench/EventUndoBench.h"
#include "bench/RawSelect.h"
#include "model/tax/SymbolsTradesSql.h"
#include "bench/RegroupHistory.h"
#include "bench/WashHistories.h"
#include "core/HeapReuse.h"
#include "model/tax/HGroupDAO.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "tests/model/tax/PositionBuildingHistory.h"

namespace {

using qmbench::Clock;
using qmbench::PeakMegabytes;
using qmbench::ResidentMegabytes;
using qmbench::Seconds;
using qmbench::kBuildingClient;
using qmbench::kBuildingFirstAccount;
using qmbench::kDenseClient;
using qmbench::kDenseFirstAccount;
using qmbench::kSplitClient;
using qmbench::kSplitFirstAccount;

// Rounds of the two regroups and the floor; each figure is the least of its
// rounds (one run of any of them can take half as long again on a shared
// machine).
constexpr int kRounds = 3;
// The high-water mark of resident memory set back to what is resident now,
// after the freed heap went back to the system: the peak read afterwards is
// that of the work done since.
void ResetPeak() {
  GiveBackFreedHeapNow();
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// The high-water mark of resident memory since the last ResetPeak (of the
// whole run when it could not be reset).
double PeakSinceResetMegabytes() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return PeakMegabytes();
  char line[256];
  double kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %lf kB", &kb) == 1) break;
  std::fclose(f);
  return kb > 0 ? kb / 1024.0 : PeakMegabytes();
}

// Regroups the client's history without and with the wash-sale pass and
// prints the figures.
void RegroupBoth(benchmark::State& state, int client, const std::string& symbolPrefix) {
  if (!HSession::Instance()->SelectClient("wash" + std::to_string(client))) {
    qmbench::Refused(state, "the wash-sale bench client cannot be selected");
    return;
  }
  // The smoke run's refused one-pass read: a trade of the client's first
  // account, under the id before its first, whose symbol is the history's
  // first in lower case.
  std::string otherCase = symbolPrefix + "0";
  for (char& c : otherCase) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (qmbench::RefusalAsked("one-pass-read") &&
      !qmbench::RefuseOnePassRead(Database::Instance(), client * 1000000LL, client * 10, otherCase)) {
    qmbench::Refused(state,
                     "WashSales (" + symbolPrefix + "): the trade that refuses the one-pass read was not written");
    return;
  }
  HGroupManager* manager = GetGroupManager();
  manager->SetWashSale(false);
  manager->LoadGroups();
  ResetPeak();
  const double residentBefore = ResidentMegabytes();
  double withoutWash = 0, withWash = 0, floor = -1, peak = 0;
  // Each round's times (with the wash pass, without it, the floor).
  std::string runs;
  const int onePassBefore = manager->OnePassReads(), perSymbolBefore = manager->PerSymbolReads();
  const std::string floorSql = ClientTradesStatement();
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      manager->SetWashSale(false);
      auto t0 = Clock::now();
      manager->ReloadAndRegroup();
      const double plain = Seconds(t0, Clock::now());
      manager->SetWashSale(true);
      t0 = Clock::now();
      manager->ReloadAndRegroup();
      const double washed = Seconds(t0, Clock::now());
      // The peak is the first round's regroups' (the floor's rows are held
      // after it, and the later rounds do the same work again).
      if (round == 0) peak = PeakSinceResetMegabytes();
      // The floor, in the same round: the regroup's own select as the server
      // answers it, the rows fetched, nothing copied or converted.
      const double select = qmbench::RawFetchSeconds(floorSql);
      if (select <= 0) {
        qmbench::Refused(state, "WashSales: the floor's select was refused");
        return;
      }
      char times[64];
      std::snprintf(times, sizeof times, "%s%.0f %.0f %.0f", round ? "; " : "", washed * 1000.0, plain * 1000.0,
                    select * 1000.0);
      runs += times;
      if (round == 0 || washed < withWash) withWash = washed;
      if (round == 0 || plain < withoutWash) withoutWash = plain;
      if (round == 0 || select < floor) floor = select;
    }
    state.SetIterationTime(withWash);
  }
  if (manager->PerSymbolReads() != perSymbolBefore ||
      manager->OnePassReads() - onePassBefore != 2 * kRounds * static_cast<int>(state.iterations())) {
    qmbench::Refused(state, "WashSales (" + symbolPrefix +
                                "): the one-pass read was refused and the regroup read symbol by symbol");
    return;
  }
  double steps = 0, disallowed = 0, washedPairs = 0;
  for (const auto& entry : *manager->GetGroups()) {
    steps += static_cast<double>(entry.second->m_WashSubGroups.size());
    disallowed += entry.second->m_WashAdj.Total();
    if (!entry.second->m_WashSubGroups.empty() || !entry.second->m_BasisSubGroups.empty()) ++washedPairs;
  }
  state.counters["without_wash_ms"] = withoutWash * 1000.0;
  state.counters["with_wash_ms"] = withWash * 1000.0;
  state.counters["ratio_wash_to_plain"] = withoutWash > 0 ? withWash / withoutWash : 0;
  state.counters["wash_steps"] = steps;
  state.counters["pairs_with_wash_data"] = washedPairs;
  state.counters["disallowed"] = disallowed;
  state.counters["pairs"] = static_cast<double>(manager->GetGroups()->size());
  state.counters["floor_select_ms"] = floor * 1000.0;
  state.counters["ratio"] = withWash / floor;
  std::printf("wash sales (%s): regroup %.0f ms, without the wash pass %.0f ms; floor (raw select of the rows it "
              "reads as the server answers it, rows fetched, nothing copied) %.0f ms; ratio %.2f (target 2); peak "
              "%.0f MB; each the least of %d rounds (with the wash pass, without it, the floor: %s ms)\n",
              symbolPrefix.c_str(), withWash * 1000.0, withoutWash * 1000.0, floor * 1000.0, withWash / floor, peak,
              kRounds, runs.c_str());
  state.counters["peak_MB"] = peak;
  state.counters["resident_before_MB"] = residentBefore;
  state.counters["resident_after_MB"] = ResidentMegabytes();
  // The next benchmark of the run starts without this history's groupings.
  manager->SetWashSale(true);
}

void BM_WashSalesDense100k(benchmark::State& state) {
  static const bool ready =
      qmbench::FillWashHistory(kDenseClient, kDenseFirstAccount, "Wash", "WS", qmbench::DenseWashHistory());
  if (!ready) {
    qmbench::Refused(state, "the dense history could not be written");
    return;
  }
  RegroupBoth(state, kDenseClient, "WS");
}
BENCHMARK(BM_WashSalesDense100k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_WashSalesBuilding100k(benchmark::State& state) {
  static const bool ready = qmbench::FillWashHistory(kBuildingClient, kBuildingFirstAccount, "Build", "WP",
                                                     qmbench::BuildingWashHistory());
  if (!ready) {
    qmbench::Refused(state, "the position-building history could not be written");
    return;
  }
  RegroupBoth(state, kBuildingClient, "WP");
}
BENCHMARK(BM_WashSalesBuilding100k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_WashSalesSplits100k(benchmark::State& state) {
  static const bool ready = [] {
    std::vector<qmbench::WashSplit> splits;
    const std::vector<std::string> rows = qmbench::SplitWashHistory(splits);
    return qmbench::FillWashHistory(kSplitClient, kSplitFirstAccount, "Split", "WT", rows) &&
           qmbench::ApplyWashSplits(splits);
  }();
  if (!ready) {
    qmbench::Refused(state, "the split history could not be written or its actions applied");
    return;
  }
  state.counters["made_lots"] = std::stod(qmbench::CountOf(
      Database::Instance(), "select count(*) from ca_trans_table c, trans_table t where t.trans_id = "
                            "c.open_trans_id and t.sym_name like 'WT%'"));
  RegroupBoth(state, kSplitClient, "WT");
}
BENCHMARK(BM_WashSalesSplits100k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace
