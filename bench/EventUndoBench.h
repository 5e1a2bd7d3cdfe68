#pragma once
// What the benchmarks of undoing a stored event share (the delete of an
// applied corporate action, the undo of a mark-to-market event, the undo of
// option expiries).
//
// Each size is a client of its own on the shared server, numbered from the
// benchmark's first client by the size's index, with its account, symbols and
// ids made from the benchmark's prefixes and id base. The event's generated
// pairs are held in the fixed grouping; the undo runs once, timed, with its
// "edit" refusal provoked on request, and is compared with its floor: the
// bare statements that remove what an identical second event generated, in
// one transaction, with their "floor" refusal provoked on request
// (bench/BenchRefusal.h).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "bench/BareInsert.h"
#include "bench/BenchCheck.h"
#include "bench/BenchDatabase.h"
#include "bench/BenchRefusal.h"
#include "bench/RegroupHistory.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"

namespace qmbench {

// One size's data: `count` lots or events, its client (named namePrefix and
// the client's number), its account (client * 10), and where its trade and
// pair ids start (idBase + client * 1,000,000).
struct EventUndoSetup {
  int count = 0;
  int client = 0;
  int account = 0;
  std::string namePrefix, symbolPrefix;
  long long firstTrade = 0;
  long long firstGroup = 0;
  std::string Name() const { return namePrefix + std::to_string(client); }
  // symbolPrefix, the client's number, then `suffix`.
  std::string Symbol(const std::string& suffix) const { return symbolPrefix + std::to_string(client) + suffix; }
};

inline EventUndoSetup EventUndoSetupFor(const std::string& namePrefix, const std::string& symbolPrefix,
                                        int firstClient, long long idBase, int count, int index) {
  EventUndoSetup s;
  s.count = count;
  s.client = firstClient + index;
  s.account = s.client * 10;
  s.namePrefix = namePrefix;
  s.symbolPrefix = symbolPrefix;
  s.firstTrade = idBase + s.client * 1000000LL;
  s.firstGroup = idBase + s.client * 1000000LL;
  return s;
}

// The head of the trades' multi-row insert without lock or journal columns.
inline const char* const kEventTradeInsert =
    "insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
    "trans_commission, trans_dttrade, trans_dtsettle, trans_total, acct_id, sym_name) values ";

// The head of the pairs' multi-row insert, and one pair's values (`gains`:
// the short-, long- and very-long-term gains, as "st, lt, vlt").
inline const char* const kEventPairInsert =
    "insert into grp_table (grp_id, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_qty, grp_open_qty, trans_id_open, "
    "trans_id_close, grp_type, grp_locked) values ";

inline std::string EventPairValues(long long id, const std::string& gains, long long qty, long long open,
                                   long long close, int type) {
  return "(" + std::to_string(id) + ", " + gains + ", " + std::to_string(qty) + ", " + std::to_string(qty) + ", " +
         std::to_string(open) + ", " + std::to_string(close) + ", " + std::to_string(type) + ", 0)";
}

inline std::size_t FixedPairs(HGroupManager* manager) {
  return manager->GetFixedGroups() ? manager->GetFixedGroups()->size() : 0;
}

// The first cell of the select's result, "?" when there is none.
inline std::string CountOf(Database* db, const std::string& sql) {
  DBQueryResult r;
  return db->Select(sql, r, false, false, false) && r.size() && !r[0].empty() ? r[0][0] : std::string("?");
}

// The shared server started, the size's data stored by `fill`, its client
// selected and its grouping loaded, which must hold 2 * count fixed pairs;
// null (the run refused, `notStored` the reason of a failed set-up) otherwise.
inline HGroupManager* StartEventUndo(benchmark::State& state, const EventUndoSetup& s,
                                     const std::function<bool()>& fill, const std::string& notStored) {
  if (!StartSharedDatabase() || !fill() || !HSession::Instance()->SelectClient(s.Name())) {
    Refused(state, notStored);
    return nullptr;
  }
  HGroupManager* manager = CreateGroupManager();
  manager->LoadGroups();
  const std::size_t fixedBefore = FixedPairs(manager);
  if (fixedBefore != static_cast<std::size_t>(2 * s.count)) {
    Refused(state, "the fixed grouping holds " + std::to_string(fixedBefore) + " pairs, not " +
                       std::to_string(2 * s.count));
    return nullptr;
  }
  return manager;
}

// The undo timed (its outcome in `ok`), with the deletes of `refusedTable`
// refused first when the "edit" refusal is asked; false (the run refused,
// `refusalFailed` the reason) when that refusal could not be set up.
inline bool TimedEventUndo(benchmark::State& state, Database* db, const std::string& refusedTable,
                           const std::string& refusalFailed, const std::function<bool()>& undo, bool& ok,
                           double& seconds) {
  if (RefusalAsked("edit") && !RefuseWrites(db, refusedTable, "delete")) {
    Refused(state, refusalFailed);
    return false;
  }
  seconds = 0;
  ok = false;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ok = undo();
    seconds = Seconds(t0, Clock::now());
    state.SetIterationTime(seconds);
  }
  AllowWrites(db, refusedTable, "delete");
  return true;
}

// Whether the undo (`what`, "the undo" or "the delete") left what it should:
// it succeeded, and `left` (the trades of what was undone) and the fixed
// pairs are back to `count`, and `locked` is "0" where it is given; the run
// refused with what it left otherwise.
inline bool UndoneAsExpected(benchmark::State& state, const std::string& what, bool ok, const std::string& left,
                             const std::string& locked, int count, HGroupManager* manager) {
  const std::size_t fixedAfter = FixedPairs(manager);
  if (ok && left == std::to_string(count) && (locked.empty() || locked == "0") &&
      fixedAfter == static_cast<std::size_t>(count))
    return true;
  Refused(state, what + (ok ? " left " : " failed, left ") + left + " trades, " +
                     (locked.empty() ? std::string() : locked + " locked, ") + std::to_string(fixedAfter) +
                     " fixed pairs");
  return false;
}

// The floor run by `floor`, with the deletes of `refusedTable` refused first
// when the "floor" refusal is asked; false (the run refused, nothing
// printed) when the floor could not be had.
inline bool MeasureEventFloor(benchmark::State& state, Database* db, const std::string& refusedTable,
                              const std::function<bool(double&)>& floor, double& floorSeconds) {
  if (RefusalAsked("floor") && !RefuseWrites(db, refusedTable, "delete")) {
    Refused(state, "the refusal of the floor could not be set up");
    return false;
  }
  floorSeconds = 0;
  const bool floorOk = floor(floorSeconds);
  AllowWrites(db, refusedTable, "delete");
  if (!floorOk || floorSeconds <= 0) {
    Refused(state, "the bare statements of the floor were refused");
    return false;
  }
  return true;
}

// The result: its line printed by `print` (given the floor's seconds) and its
// counters, the size under `countName`, the undo's and the floor's seconds
// and their ratio.
inline void ReportEventUndo(benchmark::State& state, const char* countName, int count, double seconds,
                            double floorSeconds, const std::function<void(double)>& print) {
  print(floorSeconds);
  state.counters[countName] = count;
  state.counters["seconds"] = seconds;
  state.counters["floor_seconds"] = floorSeconds;
  state.counters["ratio_to_floor"] = seconds / floorSeconds;
}

// The floor measured after the undo (MeasureEventFloor), then the result
// reported (ReportEventUndo).
inline void FinishEventUndo(benchmark::State& state, Database* db, const std::string& refusedTable,
                            const std::function<bool(double&)>& floor, const char* countName, int count,
                            double seconds, const std::function<void(double)>& print) {
  double floorSeconds = 0;
  if (MeasureEventFloor(state, db, refusedTable, floor, floorSeconds))
    ReportEventUndo(state, countName, count, seconds, floorSeconds, print);
}

// Waits until the server has purged the rows that earlier statements deleted
// (the state, not a time): a timed run that follows a large delete would
// otherwise share the server with its purge. False when the server refuses.
inline bool SettlePurge(Database* db) { return db->Execute("SET GLOBAL innodb_max_purge_lag_wait = 0"); }

// The cells of the rows' `columns`, row by row, joined by commas.
inline std::string JoinedCells(const DBQueryResult& rows, std::initializer_list<std::size_t> columns) {
  std::string joined;
  for (const HRow& row : rows)
    for (std::size_t c : columns) joined += (joined.empty() ? "" : ",") + row[c];
  return joined;
}

// The deletes of the pairs `groups` (a comma list of ids) and their
// adjustments.
inline std::vector<std::string> PairDeletes(const std::string& groups) {
  return {"delete from ws_adj_table where grp_id IN (" + groups + ")",
          "delete from cb_adj_table where grp_id IN (" + groups + ")",
          "delete from grp_table where grp_id IN (" + groups + ")"};
}

// A floor's bare statements: one select, then the statements `deletes` makes
// of its rows (which must be some), in one transaction; `seconds` their time,
// commit included.
inline bool BareEventFloor(Database* db, const std::string& select,
                           const std::function<std::vector<std::string>(const DBQueryResult&)>& deletes,
                           double& seconds) {
  const auto t0 = Clock::now();
  if (!db->BeginTransaction()) return false;
  DBQueryResult rows;
  bool ok = db->Select(select, rows, false, false, false) && rows.size() != 0;
  if (ok)
    for (const std::string& sql : deletes(rows))
      if (!(ok = db->Execute(sql))) break;
  if (!ok) {
    db->EndTransaction(2);
    return false;
  }
  if (!db->EndTransaction(1)) return false;
  seconds = Seconds(t0, Clock::now());
  return true;
}

// The benchmark's two sizes, `small` and `large` lots or events, with the
// index of each size's client (0 and 1), run once each on manual time in
// milliseconds: BENCHMARK(BM_...)->Apply(qmbench::EventUndoSizes<small, large>).
template <int small, int large>
void EventUndoSizes(benchmark::internal::Benchmark* b) {
  b->Args({small, 0})->Args({large, 1})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace qmbench
