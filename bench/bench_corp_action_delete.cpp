// Speed of deleting an applied corporate action: a 2-for-1 split applied to
// 5,000 and to 20,000 lots of one symbol (per lot the engine's rows: the
// originating buy under the CA lock, the generated Journal Out and reopened
// buy, the stored type-7 pair, held in the fixed grouping as well, and the
// link row), deleted through CorpEventTable::erase as the Corporate Actions
// dialog's job runs it. Each size in a client of its own on the shared
// server.
//
// Printed: the time of the delete and its ratio to its floor, the bare
// statements that remove what the event generated from an identical second
// symbol (one select of its links with their pairs, the lock cleared, the
// pairs, trades and event deleted, in one transaction). The delete grows
// linearly with the lots: the time at 20,000 is about four times the time at
// 5,000, and within twice the floor.
#include <benchmark/benchmark.h>

#include "bench/EventUndoBench.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpEventTable.h"

namespace {

using qmbench::EventUndoSetup;

constexpr int kFirstClient = 71;

// One size's data: its lots, client and account; the symbol whose split is
// deleted through the program (Symbol("A")) and the one whose split the floor
// removes (Symbol("B")).
EventUndoSetup SetupFor(int lots, int index) {
  return qmbench::EventUndoSetupFor("cadelete", "CD", kFirstClient, 50000000LL, lots, index);
}

// The symbol's lots with the split applied as the engine applies it with
// Retain Fractions; the event's id in `event`.
bool FillSymbol(Database* db, const EventUndoSetup& s, const std::string& symbol, long long firstTrade,
                long long firstGroup, int& event) {
  const std::string account = std::to_string(s.account);
  std::vector<std::string> trades, groups, links;
  for (int i = 0; i < s.count; ++i) {
    const long long origin = firstTrade + i, close = firstTrade + s.count + i, reopened = firstTrade + 2LL * s.count + i;
    const long long qty = (10 + i % 40) * 1000000LL;
    const long long price = (20 + i % 30) * 1000000LL;
    const std::string total = std::to_string(qty / 1000000 * price);
    char when[32];
    std::snprintf(when, sizeof when, "'2003-%02d-%02d 10:00:00'", 1 + i % 12, 1 + i % 28);
    trades.push_back("(" + std::to_string(origin) + ", 0, 1, 1, " + std::to_string(qty) + ", " +
                     std::to_string(price) + ", 0, " + when + ", " + when + ", " + when + ", " + total + ", " +
                     account + ", '" + symbol + "', 2, 1)");
    trades.push_back("(" + std::to_string(close) + ", 22, 2, 1, " + std::to_string(qty) + ", " +
                     std::to_string(price) + ", 0, '2004-06-01', '2004-06-01', '2004-06-01', " + total + ", " +
                     account + ", '" + symbol + "', 2, 0)");
    trades.push_back("(" + std::to_string(reopened) + ", 0, 1, 1, " + std::to_string(2 * qty) + ", " +
                     std::to_string(price / 2) + ", 0, " + when + ", " + when + ", '2004-06-01', " + total + ", " +
                     account + ", '" + symbol + "', NULL, 1)");
    groups.push_back(qmbench::EventPairValues(firstGroup + i, "0, 0, 0", qty, origin, close, GroupTypeQMManagedCA));
    links.push_back("(@event, " + std::to_string(reopened) + ", " + std::to_string(close) + ", " +
                    std::to_string(origin) + ")");
  }
  CorpActionRow row;
  row.Set(CorpActionRow::kEventType, std::to_string(CorpEventTypeSplit));
  row.Set(CorpActionRow::kSymName, symbol);
  row.Set(CorpActionRow::kSymNameTo, symbol);
  row.Set(CorpActionRow::kEventDate, "06/01/2004");
  row.Set(CorpActionRow::kCaRecordDate, "06/01/2004");
  row.Set(CorpActionRow::kCaSeqNum, "1");
  row.Set(CorpActionRow::kEventMultiple, "2");
  row.Set(CorpActionRow::kEventDivisor, "1");
  row.Set(CorpActionRow::kFracMgmtType, "0");
  if (!CorpEventTable::Instance()->insert(row)) return false;
  event = std::stoi(row.Get(CorpActionRow::kEventId));
  return db->Execute("set @event = " + std::to_string(event)) &&
         qmbench::InsertRows(db,
                             "insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, "
                             "trans_unitprice, trans_commission, trans_dttrade, trans_dtsettle, trans_dtjrnl, "
                             "trans_total, acct_id, sym_name, lock_id, trans_jrnl_in) values ",
                             trades) &&
         qmbench::InsertRows(db, qmbench::kEventPairInsert, groups) &&
         qmbench::InsertRows(
             db, "insert into ca_trans_table (event_id, open_trans_id, close_trans_id, orig_trans_id) values ", links) &&
         CorpEventTable::Instance()->SetApplied(std::to_string(event), true);
}

bool Fill(Database* db, const EventUndoSetup& s, int& event, int& floorEvent) {
  const std::string symbol = s.Symbol("A"), floorSymbol = s.Symbol("B");
  if (!qmbench::InsertBenchClient(db, s.client, s.Name()) ||
      !db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                   "client_id, acct_start_cash) values (" +
                   std::to_string(s.account) + ", 'Split lots', 0, 0, 1, 1010, " + std::to_string(s.client) + ", 0)") ||
      !db->Execute("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values ('" + symbol + "', '" +
                   symbol + "', 0, 'Split delete bench'), ('" + floorSymbol + "', '" + floorSymbol +
                   "', 0, 'Split delete floor')"))
    return false;
  HSymbolCache::Instance(false)->LoadAll();
  return FillSymbol(db, s, symbol, s.firstTrade, s.firstGroup, event) &&
         FillSymbol(db, s, floorSymbol, s.firstTrade + 3LL * s.count, s.firstGroup + s.count, floorEvent);
}

// The floor: what the event generated removed by bare statements in one
// transaction, after one select of its links and their pairs.
bool Floor(Database* db, int event, double& seconds) {
  const std::string id = std::to_string(event);
  return qmbench::BareEventFloor(
      db,
      // The event's links by their event, then each link's pair by its
      // closing trade, whatever plan the server's statistics would give.
      "select straight_join e.open_trans_id, e.close_trans_id, e.orig_trans_id, g.grp_id from ca_trans_table e "
      "force index (ca_trans_index1), grp_table g force index (grp_index2) where e.event_id = " + id +
          " and g.trans_id_close = e.close_trans_id",
      [&id](const DBQueryResult& rows) {
        std::vector<std::string> sql = {"update trans_table set lock_id = NULL where trans_id IN (" +
                                        qmbench::JoinedCells(rows, {2}) + ")"};
        for (std::string& d : qmbench::PairDeletes(qmbench::JoinedCells(rows, {3}))) sql.push_back(std::move(d));
        sql.push_back("delete from trans_table where trans_id IN (" + qmbench::JoinedCells(rows, {0, 1}) + ")");
        sql.push_back("delete from corp_event_table where event_id = " + id);
        return sql;
      },
      seconds);
}

void BM_DeleteAppliedSplit(benchmark::State& state) {
  Database* db = Database::Instance();
  const EventUndoSetup s = SetupFor(qmbench::Size(static_cast<int>(state.range(0))), static_cast<int>(state.range(1)));
  int event = 0, floorEvent = 0;
  HGroupManager* manager = qmbench::StartEventUndo(
      state, s, [&] { return Fill(db, s, event, floorEvent); }, "the split's lots could not be stored");
  if (!manager) return;
  double seconds = 0;
  bool ok = false;
  if (!qmbench::TimedEventUndo(state, db, "corp_event_table", "the refusal of the delete could not be set up",
                               [&] { return CorpEventTable::Instance()->erase(event); }, ok, seconds))
    return;
  const std::string symbol = s.Symbol("A");
  const std::string left = qmbench::CountOf(db, "select count(*) from trans_table where sym_name = '" + symbol + "'");
  const std::string locked =
      qmbench::CountOf(db, "select count(*) from trans_table where lock_id = 2 and sym_name = '" + symbol + "'");
  if (!qmbench::UndoneAsExpected(state, "the delete", ok, left, locked, s.count, manager)) return;
  qmbench::FinishEventUndo(
      state, db, "corp_event_table", [&](double& f) { return Floor(db, floorEvent, f); }, "lots", s.count, seconds,
      [&](double floor) {
        std::printf("Delete of a split applied to %d lots (%d trades generated): %.3f s; floor (bare statements) "
                    "%.3f s, ratio %.2f\n",
                    s.count, 2 * s.count, seconds, floor, seconds / floor);
      });
}

// Arguments: the lots, and the index of the size's client.
BENCHMARK(BM_DeleteAppliedSplit)->Apply(qmbench::EventUndoSizes<5000, 20000>);

}  // namespace
