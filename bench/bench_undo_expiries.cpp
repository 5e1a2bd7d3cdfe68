// Speed of undoing option expiries through the Undo Exercise/Assign/Expire
// window's step (UndoOptionEvents, which the window's job runs): 1,000 and
// 4,000 expiry events (per event the bought call, its generated expiry
// closing trade, the stored option pair, held in the fixed grouping as well,
// and the event row) over 100 call symbols, each size in a client of its own
// on the shared server.
//
// Printed: the time of the undo and its ratio to its floor, the bare
// statements that remove what identical events of a second account generated
// (one select of the events with their pairs, the pairs, trades and events
// deleted, in one transaction). The window undoes each event in a
// transaction of its own (one that fails leaves the others undone), so the
// ratio is that of one commit per event to one in all; what is measured here
// is that the time grows with the events: the rows that name a deleted trade
// as their original are found by an index, not by reading the whole table
// for every event.
#include <benchmark/benchmark.h>

#include "bench/BenchCheck.h"
#include "bench/BenchDatabase.h"
#include "bench/BenchRefusal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/EventTableOptionDeletion.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/transactions/TransActionRules.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr int kFirstClient = 79;
constexpr int kSymbols = 100;

struct Setup {
  int events = 0;
  int client = 0;
  int account = 0, floorAccount = 0;
  long long firstTrade = 0;
  long long firstGroup = 0;
  std::string Name() const { return "undoexpiry" + std::to_string(client); }
  std::string Symbol(int s) const { return "UX" + std::to_string(client) + "C" + std::to_string(s); }
};

Setup SetupFor(int events, int index) {
  Setup s;
  s.events = events;
  s.client = kFirstClient + index;
  s.account = s.client * 10;
  s.floorAccount = s.account + 1;
  s.firstTrade = 70000000LL + s.client * 1000000LL;
  s.firstGroup = 70000000LL + s.client * 1000000LL;
  return s;
}

bool InsertRows(Database* db, const std::string& head, const std::vector<std::string>& rows) {
  for (size_t i = 0; i < rows.size(); i += 500) {
    std::string sql = head;
    for (size_t r = i; r < rows.size() && r < i + 500; ++r) sql += (r > i ? ", " : "") + rows[r];
    if (!db->Execute(sql)) return false;
  }
  return true;
}

// The account's bought calls, each expired as the option processor expires
// them.
bool FillAccount(Database* db, const Setup& s, int account, long long firstTrade, long long firstGroup) {
  std::vector<std::string> trades, groups, events;
  const std::string acct = std::to_string(account);
  auto trade = [&](long long id, int action, const std::string& symbol, const char* when) {
    return "(" + std::to_string(id) + ", " + std::to_string(action) + ", " +
           std::to_string(TransPosOfAction(action)) + ", " + std::to_string(std::max(0, TransTypeOfAction(action))) +
           ", 1000000, 2000000, 0, '" + when + "', '" + when + "', 200000000, " + acct + ", '" + symbol + "')";
  };
  for (int i = 0; i < s.events; ++i) {
    const std::string symbol = s.Symbol(i % kSymbols);
    const long long open = firstTrade + i, close = firstTrade + s.events + i;
    trades.push_back(trade(open, TransActionBuyCall, symbol, "2003-12-01 10:00:00"));
    trades.push_back(trade(close, TransActionExpireBuyCall, symbol, "2004-01-17 16:00:00"));
    groups.push_back("(" + std::to_string(firstGroup + i) + ", 0, -200000000, 0, 1000000, 1000000, " +
                     std::to_string(open) + ", " + std::to_string(close) + ", " +
                     std::to_string(GroupTypeQMManagedOption) + ", 0)");
    events.push_back("(NULL, " + std::to_string(EventTypeExpire) + ", '2004-01-17 16:00:00', 1000000, " +
                     std::to_string(close) + ", NULL)");
  }
  return InsertRows(db,
                    "insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, "
                    "trans_unitprice, trans_commission, trans_dttrade, trans_dtsettle, trans_total, acct_id, "
                    "sym_name) values ",
                    trades) &&
         InsertRows(db,
                    "insert into grp_table (grp_id, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_qty, grp_open_qty, "
                    "trans_id_open, trans_id_close, grp_type, grp_locked) values ",
                    groups) &&
         InsertRows(db, "insert into event_table (event_id, event_type, event_date, event_qty, trans_id, "
                        "gen_trans_id) values ",
                    events);
}

bool Fill(Database* db, const Setup& s) {
  std::string symbols = "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_exp_date, "
                        "sym_cont_size, sym_desc) values ('UX" + std::to_string(s.client) + "', 'UX" +
                        std::to_string(s.client) + "', 0, NULL, NULL, NULL, 'Underlying')";
  for (int i = 0; i < kSymbols; ++i)
    symbols += ", ('" + s.Symbol(i) + "', '" + s.Symbol(i) + "', 1, 'UX" + std::to_string(s.client) +
               "', '2004-01-17 16:00:00', 100000000, 'Expiring call')";
  if (!db->Execute("insert into client_table (client_id, client_name, client_first, user_id) values (" +
                   std::to_string(s.client) + ", '" + s.Name() + "', 'bench', 1)") ||
      !db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                   "client_id, acct_start_cash) values (" +
                   std::to_string(s.account) + ", 'Expiries', 0, 0, 1, 1010, " + std::to_string(s.client) + ", 0), (" +
                   std::to_string(s.floorAccount) + ", 'Expiries floor', 0, 0, 1, 1010, " + std::to_string(s.client) +
                   ", 0)") ||
      !db->Execute(symbols))
    return false;
  HSymbolCache::Instance(false)->LoadAll();
  return FillAccount(db, s, s.account, s.firstTrade, s.firstGroup) &&
         FillAccount(db, s, s.floorAccount, s.firstTrade + 2LL * s.events, s.firstGroup + s.events);
}

std::string Count(Database* db, const std::string& sql) {
  DBQueryResult r;
  return db->Select(sql, r, false, false, false) && r.size() && !r[0].empty() ? r[0][0] : std::string("?");
}

// The floor: what the floor account's expiries generated removed by bare
// statements in one transaction, after one select of the events with their
// pairs.
bool Floor(Database* db, int account, double& seconds) {
  const auto t0 = Clock::now();
  if (!db->BeginTransaction()) return false;
  auto fail = [db] {
    db->EndTransaction(2);
    return false;
  };
  DBQueryResult rows;
  if (!db->Select("select e.event_id, e.trans_id, g.grp_id from event_table e, trans_table t, grp_table g where "
                  "t.trans_id = e.trans_id and t.acct_id = " + std::to_string(account) +
                  " and e.event_type = " + std::to_string(EventTypeExpire) + " and g.trans_id_close = e.trans_id",
                  rows, false, false, false) ||
      rows.size() == 0)
    return fail();
  std::string events, trades, groups;
  for (const HRow& row : rows) {
    events += (events.empty() ? "" : ",") + row[0];
    trades += (trades.empty() ? "" : ",") + row[1];
    groups += (groups.empty() ? "" : ",") + row[2];
  }
  if (!db->Execute("delete from ws_adj_table where grp_id IN (" + groups + ")") ||
      !db->Execute("delete from cb_adj_table where grp_id IN (" + groups + ")") ||
      !db->Execute("delete from grp_table where grp_id IN (" + groups + ")") ||
      !db->Execute("delete from event_table where event_id IN (" + events + ")") ||
      !db->Execute("delete from trans_table where trans_id IN (" + trades + ")"))
    return fail();
  if (!db->EndTransaction(1)) return false;
  seconds = Seconds(t0, Clock::now());
  return true;
}

void BM_UndoOptionExpiries(benchmark::State& state) {
  Database* db = Database::Instance();
  const Setup s = SetupFor(qmbench::Size(static_cast<int>(state.range(0))), static_cast<int>(state.range(1)));
  if (!qmbench::StartSharedDatabase() || !Fill(db, s) || !HSession::Instance()->SelectClient(s.Name())) {
    qmbench::Refused(state, "the expiries could not be stored");
    return;
  }
  HGroupManager* manager = CreateGroupManager();
  manager->LoadGroups();
  const size_t fixedBefore = manager->GetFixedGroups() ? manager->GetFixedGroups()->size() : 0;
  if (fixedBefore != static_cast<size_t>(2 * s.events)) {
    qmbench::Refused(state, "the fixed grouping holds " + std::to_string(fixedBefore) + " pairs, not " +
                                std::to_string(2 * s.events));
    return;
  }
  // The events' own rows go with their trades (the keys cascade, which fires
  // no trigger): the pairs' delete is the one refused.
  if (qmbench::RefusalAsked("edit") && !qmbench::RefuseWrites(db, "grp_table", "delete")) {
    qmbench::Refused(state, "the refusal of the undo could not be set up");
    return;
  }
  double seconds = 0;
  bool ok = false;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ok = UndoOptionEvents(std::to_string(s.account), EventTypeExpire, HDateTime(), HDateTime());
    seconds = Seconds(t0, Clock::now());
    state.SetIterationTime(seconds);
  }
  qmbench::AllowWrites(db, "grp_table", "delete");
  const std::string left = Count(db, "select count(*) from trans_table where acct_id = " + std::to_string(s.account));
  const size_t fixedAfter = manager->GetFixedGroups() ? manager->GetFixedGroups()->size() : 0;
  if (!ok || left != std::to_string(s.events) || fixedAfter != static_cast<size_t>(s.events)) {
    qmbench::Refused(state, "the undo " + std::string(ok ? "left " : "failed, left ") + left + " trades, " +
                                std::to_string(fixedAfter) + " fixed pairs");
    return;
  }
  if (qmbench::RefusalAsked("floor") && !qmbench::RefuseWrites(db, "event_table", "delete")) {
    qmbench::Refused(state, "the refusal of the floor could not be set up");
    return;
  }
  double floor = 0;
  const bool floorOk = Floor(db, s.floorAccount, floor);
  qmbench::AllowWrites(db, "event_table", "delete");
  if (!floorOk || floor <= 0) {
    qmbench::Refused(state, "the bare statements of the floor were refused");
    return;
  }
  std::printf("Undo of %d option expiries: %.3f s; floor (bare statements) %.3f s, ratio %.2f\n", s.events, seconds,
              floor, seconds / floor);
  state.counters["events"] = s.events;
  state.counters["seconds"] = seconds;
  state.counters["floor_seconds"] = floor;
  state.counters["ratio_to_floor"] = seconds / floor;
}

// Arguments: the events, and the index of the size's client.
BENCHMARK(BM_UndoOptionExpiries)
    ->Args({1000, 0})
    ->Args({4000, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
