// Speed of deleting a mark-to-market event: an event that marked 5,000 and
// 20,000 lots of one symbol (per lot the event's rows: the lot's buy, the
// generated closing sale and reopening buy, the stored mark-to-market pair,
// held in the fixed grouping as well, and the link row), undone through
// HM2MEventDAO::UndoEvent as the Mark-to-Market dialog's job runs it. Each
// size in a client of its own on the shared server.
//
// Printed: the time of the undo and its ratio to its floor, the bare
// statements that remove what an identical second event generated (one
// select of its links with their pairs, the pairs, trades and event deleted,
// in one transaction).
#include <benchmark/benchmark.h>

#include "bench/EventUndoBench.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/HM2MEventDAO.h"

namespace {

using qmbench::EventUndoSetup;

constexpr int kFirstClient = 75;

// One size's data: the event undone through the program marks Symbol("A"),
// the one the floor removes Symbol("B").
EventUndoSetup SetupFor(int lots, int index) {
  return qmbench::EventUndoSetupFor("m2mundo", "MU", kFirstClient, 60000000LL, lots, index);
}

// The symbol's lots marked at the end of 2009 as the processor marks them;
// the event's id in `event`.
bool FillSymbol(Database* db, const EventUndoSetup& s, const std::string& symbol, long long firstTrade,
                long long firstGroup, std::string& event) {
  const std::string account = std::to_string(s.account);
  unsigned long long id = 0;
  if (!db->InsertAndGetId("insert into m2m_event_table (event_id, event_date, acct_id) values (NULL, "
                          "'2009-12-31 23:59:59', " + account + ")",
                          id) ||
      id == 0)
    return false;
  event = std::to_string(id);
  std::vector<std::string> trades, groups, links;
  for (int i = 0; i < s.count; ++i) {
    const long long lot = firstTrade + i, close = firstTrade + s.count + i, reopened = firstTrade + 2LL * s.count + i;
    const long long qty = (10 + i % 40) * 1000000LL;
    const long long price = (20 + i % 30) * 1000000LL;
    const std::string total = std::to_string(qty / 1000000 * price);
    char when[32];
    std::snprintf(when, sizeof when, "'2009-%02d-%02d 10:00:00'", 1 + i % 12, 1 + i % 28);
    trades.push_back("(" + std::to_string(lot) + ", 0, 1, 1, " + std::to_string(qty) + ", " + std::to_string(price) +
                     ", 0, " + when + ", " + when + ", " + total + ", " + account + ", '" + symbol + "')");
    trades.push_back("(" + std::to_string(close) + ", 2, 2, 1, " + std::to_string(qty) + ", 25000000, 0, "
                     "'2009-12-31 23:59:59', '2009-12-31 23:59:59', " + total + ", " + account + ", '" + symbol + "')");
    trades.push_back("(" + std::to_string(reopened) + ", 0, 1, 1, " + std::to_string(qty) + ", 25000000, 0, "
                     "'2010-01-01 00:00:00', '2010-01-01 00:00:00', " + total + ", " + account + ", '" + symbol + "')");
    groups.push_back(qmbench::EventPairValues(firstGroup + i, "0, 0, 0", qty, lot, close, GroupTypeQMManagedM2M));
    links.push_back("(" + event + ", " + std::to_string(reopened) + ", " + std::to_string(close) + ")");
  }
  return qmbench::InsertRows(db, qmbench::kEventTradeInsert, trades) &&
         qmbench::InsertRows(db, qmbench::kEventPairInsert, groups) &&
         qmbench::InsertRows(db, "insert into m2m_trans_table (event_id, open_trans_id, close_trans_id) values ",
                             links);
}

bool Fill(Database* db, const EventUndoSetup& s, std::string& event, std::string& floorEvent) {
  const std::string symbol = s.Symbol("A"), floorSymbol = s.Symbol("B");
  if (!qmbench::InsertBenchClient(db, s.client, s.Name()) ||
      !db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                   "client_id, acct_start_cash, acct_mtom) values (" +
                   std::to_string(s.account) + ", 'Marked lots', 0, 0, 1, 1010, " + std::to_string(s.client) +
                   ", 0, 1)") ||
      !db->Execute("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values ('" + symbol + "', '" +
                   symbol + "', 0, 'M2M undo bench'), ('" + floorSymbol + "', '" + floorSymbol +
                   "', 0, 'M2M undo floor')"))
    return false;
  HSymbolCache::Instance(false)->LoadAll();
  return FillSymbol(db, s, symbol, s.firstTrade, s.firstGroup, event) &&
         FillSymbol(db, s, floorSymbol, s.firstTrade + 3LL * s.count, s.firstGroup + s.count, floorEvent);
}

// The floor: what the event generated removed by bare statements in one
// transaction, after one select of its links and their pairs.
bool Floor(Database* db, const std::string& event, double& seconds) {
  return qmbench::BareEventFloor(
      db,
      // The event's links by their event, then each link's pair by its
      // closing trade: the least a read of them does, whatever plan the
      // server's statistics of the rows just stored would give.
      "select straight_join m.open_trans_id, m.close_trans_id, g.grp_id from m2m_trans_table m force index "
      "(m2m_trans_index1), grp_table g force index (grp_index2) where m.event_id = " +
          event + " and g.trans_id_close = m.close_trans_id",
      [&event](const DBQueryResult& rows) {
        std::vector<std::string> sql = qmbench::PairDeletes(qmbench::JoinedCells(rows, {2}));
        sql.push_back("delete from trans_table where trans_id IN (" + qmbench::JoinedCells(rows, {0, 1}) + ")");
        sql.push_back("delete from m2m_event_table where event_id = " + event);
        return sql;
      },
      seconds);
}

void BM_UndoMarkToMarketEvent(benchmark::State& state) {
  Database* db = Database::Instance();
  const EventUndoSetup s = SetupFor(qmbench::Size(static_cast<int>(state.range(0))), static_cast<int>(state.range(1)));
  std::string event, floorEvent;
  HGroupManager* manager = qmbench::StartEventUndo(
      state, s, [&] { return Fill(db, s, event, floorEvent); }, "the marked lots could not be stored");
  if (!manager) return;
  double seconds = 0;
  bool ok = false;
  if (!qmbench::TimedEventUndo(state, db, "m2m_event_table", "the refusal of the undo could not be set up",
                               [&] { return HM2MEventDAO().UndoEvent(event); }, ok, seconds))
    return;
  const std::string left =
      qmbench::CountOf(db, "select count(*) from trans_table where sym_name = '" + s.Symbol("A") + "'");
  if (!qmbench::UndoneAsExpected(state, "the undo", ok, left, "", s.count, manager)) return;
  qmbench::FinishEventUndo(
      state, db, "m2m_event_table", [&](double& f) { return Floor(db, floorEvent, f); }, "lots", s.count, seconds,
      [&](double floor) {
        std::printf("Undo of a mark-to-market event over %d lots (%d trades generated): %.3f s; floor (bare "
                    "statements) %.3f s, ratio %.2f\n",
                    s.count, 2 * s.count, seconds, floor, seconds / floor);
      });
}

// Arguments: the lots, and the index of the size's client.
BENCHMARK(BM_UndoMarkToMarketEvent)->Apply(qmbench::EventUndoSizes<5000, 20000>);

}  // namespace
