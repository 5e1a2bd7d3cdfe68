// Speed of the group tools over the 100,000-trade regrouping history (its
// own client, 67, seed 7):
// - locking every pair closed up to the date that covers half of the pairs,
//   then unlocking them (HGroupManager::ApplyLockToggles, one database
//   transaction each), against the bare work: a multi-row insert of as many
//   group rows in one transaction. Target: at most 3 times it for locking.
// - the lots-from-fills discovery of the client's three accounts
//   (HLotDiscovery::DiscoverLotsForAccount), against the plain select of the
//   fills it reads (the same statements, the server's texts copied, nothing
//   converted). Target: at most 1.5 times it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BareInsert.h"
#include "bench/BenchCheck.h"
#include "bench/RawSelect.h"
#include "bench/RegroupHistory.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HLotDiscovery.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransStoreSql.h"

namespace {

using qmbench::Clock;
using qmbench::Seconds;

constexpr int kClient = 67;
constexpr long long kFirstId = 67000001LL;
const char* const kClientName = "tools67";

bool Ready() {
  static int state = 0;
  if (state != 0) return state > 0;
  state = -1;
  if (!qmbench::StartRegroupedClient(kClient, kClientName, "Tools", kFirstId, "filling the group tools bench failed"))
    return false;
  state = 1;
  return true;
}

// The close date that half of the current grouping's closed pairs are on or
// before, and how many pairs that is.
HDateTime HalfwayClose(size_t& pairs) {
  std::vector<PackedTime> closes;
  if (HGroupManager* manager = GetGroupManager(); manager && manager->GetGroups())
    for (const auto& [symbol, pair] : *manager->GetGroups())
      if (pair->m_Close) closes.push_back(pair->m_Close->m_TradeDate);
  std::sort(closes.begin(), closes.end());
  pairs = closes.size() / 2;
  return closes.empty() ? HDateTime() : HDateTime(closes[closes.size() / 2]);
}

// The floor: as many group rows as pairs changed, written by multi-row
// inserts in one transaction (and taken away again); -1 when refused.
double BareGroupInsertSeconds(size_t rows) {
  std::vector<std::string> statements;
  std::string sql;
  for (size_t i = 0; i < rows; ++i) {
    if (sql.empty())
      sql = "insert into grp_table (grp_type, grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, trans_id_open, "
            "trans_id_close, grp_open_qty, grp_locked) values ";
    else
      sql += ", ";
    sql += "(1, 10000000, 1000000, 0, 0, " + std::to_string(kFirstId + 2 * i) + ", " +
           std::to_string(kFirstId + 2 * i + 1) + ", 10000000, 1)";
    if ((i + 1) % 1000 == 0 || i + 1 == rows) {
      statements.push_back(std::move(sql));
      sql.clear();
    }
  }
  Database* db = Database::Instance();
  std::vector<std::vector<std::string>> last;
  if (!qmbench::RawSelect("select IFNULL(max(grp_id), 0) from grp_table", last) || last.empty()) return -1;
  double seconds = 0;
  if (!qmbench::TimedBareInsert(db, "grp_table", statements, seconds)) return -1;
  if (!db->Execute("delete from grp_table where grp_id > " + last[0][0])) return -1;
  return seconds;
}

// Locks (1) or unlocks (0) the pairs closed up to the halfway date once,
// timed, against the bare insert of as many group rows.
void Toggle(benchmark::State& state, int lock) {
  if (!Ready() || !HSession::Instance()->SelectClient(kClientName) || !GetGroupManager()) {
    qmbench::Refused(state, "no database");
    return;
  }
  HGroupManager* manager = GetGroupManager();
  size_t pairs = 0;
  const HDateTime half = HalfwayClose(pairs);
  if (pairs == 0) {
    qmbench::Refused(state, "no closed pairs");
    return;
  }
  // Unlocking needs the pairs locked first (untimed).
  if (lock == 0) manager->ApplyLockToggles(half, 1);
  const double floor = BareGroupInsertSeconds(pairs);
  if (floor <= 0) {
    qmbench::Refused(state, "the floor's insert was refused");
    return;
  }
  double seconds = 0;
  for (auto _ : state) {
    bool failed = false;
    const auto t0 = Clock::now();
    const bool changed = manager->ApplyLockToggles(half, lock, &failed);
    seconds = Seconds(t0, Clock::now());
    state.SetIterationTime(seconds);
    if (!changed || failed) {
      qmbench::Refused(state, lock ? "locking changed nothing" : "unlocking changed nothing");
      return;
    }
  }
  const char* what = lock ? "locking" : "unlocking";
  state.counters["pairs"] = static_cast<double>(pairs);
  state.counters["floor_ms"] = floor * 1000.0;
  state.counters["ratio"] = seconds / floor;
  std::printf("%s of %zu pairs closed up to %s: %.0f ms; floor (multi-row insert of as many group rows in one "
              "transaction) %.0f ms; ratio %.2f (%s)\n",
              what, pairs, DateToText(half).c_str(), seconds * 1000.0, floor * 1000.0, seconds / floor,
              lock ? (seconds / floor <= 3.0 ? "target 3 met" : "target 3 not met") : "no target");
  // Leave the pairs unlocked for the next run.
  if (lock == 1) manager->ApplyLockToggles(half, 0);
}

void BM_LockPairsUpToHalf(benchmark::State& state) { Toggle(state, 1); }
BENCHMARK(BM_LockPairsUpToHalf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_UnlockPairsUpToHalf(benchmark::State& state) { Toggle(state, 0); }
BENCHMARK(BM_UnlockPairsUpToHalf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_LotDiscovery100k(benchmark::State& state) {
  if (!Ready() || !HSession::Instance()->SelectClient(kClientName)) {
    qmbench::Refused(state, "no database");
    return;
  }
  std::vector<std::string> accounts;
  for (int a = 0; a < 3; ++a) accounts.push_back(std::to_string(kClient * 10 + a));
  size_t lots = 0;
  double best = -1;
  for (auto _ : state) {
    HLotDiscovery discovery;
    discovery.SetTimeSpan(600);
    const auto t0 = Clock::now();
    const bool ok = discovery.DiscoverLotsForAccount(accounts);
    const double seconds = Seconds(t0, Clock::now());
    state.SetIterationTime(seconds);
    if (!ok) {
      qmbench::Refused(state, "the discovery's select was refused");
      return;
    }
    if (best < 0 || seconds < best) best = seconds;
    lots = discovery.GetGroups().size();
  }
  // The floor: the plain selects of the fills, one per account.
  double floor = 0;
  for (const std::string& account : accounts) {
    const double seconds = qmbench::RawReadSeconds(
        "select t.trans_id, t.sym_name, t.trans_action, t.trans_unitprice, t.trans_dttrade, t.trans_qty, "
        "t.trans_commission, " +
        transsql::FeeSum("t") + ", t.trans_total from trans_table t, sym_table s where t.acct_id = " + account +
        " and t.sym_name = s.sym_name and t.trans_action in (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 21, 47)" +
        transsql::DupFilter("t.") + " order by t.sym_name, trans_action, trans_unitprice, t.trans_dttrade");
    if (seconds <= 0) {
      qmbench::Refused(state, "the floor's select was refused");
      return;
    }
    floor += seconds;
  }
  state.counters["lots"] = static_cast<double>(lots);
  state.counters["floor_ms"] = floor * 1000.0;
  state.counters["ratio"] = best / floor;
  std::printf("lot discovery of three accounts (%zu lots): %.0f ms; floor (plain select of the fills) %.0f ms; "
              "ratio %.2f (%s)\n",
              lots, best * 1000.0, floor * 1000.0, best / floor, best / floor <= 1.5 ? "target 1.5 met" : "target 1.5 not met");
}
BENCHMARK(BM_LotDiscovery100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
