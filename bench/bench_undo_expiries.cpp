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
// deleted, in one transaction). The window undoes the events in batches of
// up to 2,000, each in one transaction, so commits (durable, as in the
// program) do not dominate, and each with a few statements over id lists,
// not a dozen per event. The floor is measured before the undo, each on a
// server that has purged what was deleted before it (SettlePurge). Target:
// within twice the floor.
#include <benchmark/benchmark.h>

#include "bench/EventUndoBench.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/EventTableOptionDeletion.h"
#include "model/transactions/TransActionRules.h"

namespace {

using qmbench::EventUndoSetup;

constexpr int kFirstClient = 79;
constexpr int kSymbols = 100;

// One size's data: the events undone through the program are those of the
// size's account, the ones the floor removes those of the next account; the
// calls are Symbol("C0") to Symbol("C99") on the underlying Symbol("").
EventUndoSetup SetupFor(int events, int index) {
  return qmbench::EventUndoSetupFor("undoexpiry", "UX", kFirstClient, 70000000LL, events, index);
}

int FloorAccount(const EventUndoSetup& s) { return s.account + 1; }

std::string Call(const EventUndoSetup& s, int i) { return s.Symbol("C" + std::to_string(i)); }

// The account's bought calls, each expired as the option processor expires
// them.
bool FillAccount(Database* db, const EventUndoSetup& s, int account, long long firstTrade, long long firstGroup) {
  std::vector<std::string> trades, groups, events;
  const std::string acct = std::to_string(account);
  auto trade = [&](long long id, int action, const std::string& symbol, const char* when) {
    return "(" + std::to_string(id) + ", " + std::to_string(action) + ", " +
           std::to_string(TransPosOfAction(action)) + ", " + std::to_string(std::max(0, TransTypeOfAction(action))) +
           ", 1000000, 2000000, 0, '" + when + "', '" + when + "', 200000000, " + acct + ", '" + symbol + "')";
  };
  for (int i = 0; i < s.count; ++i) {
    const std::string symbol = Call(s, i % kSymbols);
    const long long open = firstTrade + i, close = firstTrade + s.count + i;
    trades.push_back(trade(open, TransActionBuyCall, symbol, "2003-12-01 10:00:00"));
    trades.push_back(trade(close, TransActionExpireBuyCall, symbol, "2004-01-17 16:00:00"));
    groups.push_back(
        qmbench::EventPairValues(firstGroup + i, "0, -200000000, 0", 1000000, open, close, GroupTypeQMManagedOption));
    events.push_back("(NULL, " + std::to_string(EventTypeExpire) + ", '2004-01-17 16:00:00', 1000000, " +
                     std::to_string(close) + ", NULL)");
  }
  return qmbench::InsertRows(db, qmbench::kEventTradeInsert, trades) &&
         qmbench::InsertRows(db, qmbench::kEventPairInsert, groups) &&
         qmbench::InsertRows(db, "insert into event_table (event_id, event_type, event_date, event_qty, trans_id, "
                                 "gen_trans_id) values ",
                             events);
}

bool Fill(Database* db, const EventUndoSetup& s) {
  const std::string underlying = s.Symbol("");
  std::string symbols = "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_exp_date, "
                        "sym_cont_size, sym_desc) values ('" + underlying + "', '" + underlying +
                        "', 0, NULL, NULL, NULL, 'Underlying')";
  for (int i = 0; i < kSymbols; ++i)
    symbols += ", ('" + Call(s, i) + "', '" + Call(s, i) + "', 1, '" + underlying +
               "', '2004-01-17 16:00:00', 100000000, 'Expiring call')";
  if (!qmbench::InsertBenchClient(db, s.client, s.Name()) ||
      !db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                   "client_id, acct_start_cash) values (" +
                   std::to_string(s.account) + ", 'Expiries', 0, 0, 1, 1010, " + std::to_string(s.client) + ", 0), (" +
                   std::to_string(FloorAccount(s)) + ", 'Expiries floor', 0, 0, 1, 1010, " +
                   std::to_string(s.client) + ", 0)") ||
      !db->Execute(symbols))
    return false;
  HSymbolCache::Instance(false)->LoadAll();
  return FillAccount(db, s, s.account, s.firstTrade, s.firstGroup) &&
         FillAccount(db, s, FloorAccount(s), s.firstTrade + 2LL * s.count, s.firstGroup + s.count);
}

// The floor: what the floor account's expiries generated removed by bare
// statements in one transaction, after one select of the events with their
// pairs.
bool Floor(Database* db, int account, double& seconds) {
  return qmbench::BareEventFloor(
      db,
      "select e.event_id, e.trans_id, g.grp_id from event_table e, trans_table t, grp_table g where t.trans_id = "
      "e.trans_id and t.acct_id = " + std::to_string(account) + " and e.event_type = " +
          std::to_string(EventTypeExpire) + " and g.trans_id_close = e.trans_id",
      [](const DBQueryResult& rows) {
        std::vector<std::string> sql = qmbench::PairDeletes(qmbench::JoinedCells(rows, {2}));
        sql.push_back("delete from event_table where event_id IN (" + qmbench::JoinedCells(rows, {0}) + ")");
        sql.push_back("delete from trans_table where trans_id IN (" + qmbench::JoinedCells(rows, {1}) + ")");
        return sql;
      },
      seconds);
}

void BM_UndoOptionExpiries(benchmark::State& state) {
  Database* db = Database::Instance();
  const EventUndoSetup s = SetupFor(qmbench::Size(static_cast<int>(state.range(0))), static_cast<int>(state.range(1)));
  HGroupManager* manager =
      qmbench::StartEventUndo(state, s, [&] { return Fill(db, s); }, "the expiries could not be stored");
  if (!manager) return;
  // The floor first, then the undo, each on a server that has purged what
  // was deleted before it: run right after the undo's deletes, the same
  // statements take several times longer.
  double floorSeconds = 0;
  if (!qmbench::SettlePurge(db)) {
    qmbench::Refused(state, "the server's purge could not be waited for");
    return;
  }
  if (!qmbench::MeasureEventFloor(state, db, "event_table",
                                  [&](double& f) { return Floor(db, FloorAccount(s), f); }, floorSeconds))
    return;
  if (!qmbench::SettlePurge(db)) {
    qmbench::Refused(state, "the server's purge could not be waited for");
    return;
  }
  // The events' own rows go with their trades (the keys cascade, which fires
  // no trigger): the pairs' delete is the one refused.
  double seconds = 0;
  bool ok = false;
  if (!qmbench::TimedEventUndo(
          state, db, "grp_table", "the refusal of the undo could not be set up",
          [&] { return UndoOptionEvents(std::to_string(s.account), EventTypeExpire, HDateTime(), HDateTime()); }, ok,
          seconds))
    return;
  const std::string left =
      qmbench::CountOf(db, "select count(*) from trans_table where acct_id = " + std::to_string(s.account));
  if (!qmbench::UndoneAsExpected(state, "the undo", ok, left, "", s.count, manager)) return;
  qmbench::ReportEventUndo(state, "events", s.count, seconds, floorSeconds, [&](double floor) {
    std::printf("Undo of %d option expiries: %.3f s; floor (bare statements) %.3f s, ratio %.2f\n", s.count, seconds,
                floor, seconds / floor);
  });
}

// Arguments: the events, and the index of the size's client.
BENCHMARK(BM_UndoOptionExpiries)->Apply(qmbench::EventUndoSizes<1000, 4000>);

}  // namespace
