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

#include "bench/BenchCheck.h"
#include "bench/BenchDatabase.h"
#include "bench/BenchRefusal.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr int kFirstClient = 71;

// One size's data: its client, account, the symbol whose split is deleted
// through the program and the one whose split the floor removes, and where
// their ids start.
struct Setup {
  int lots = 0;
  int client = 0;
  int account = 0;
  std::string symbol, floorSymbol;
  long long firstTrade = 0;
  long long firstGroup = 0;
  std::string Name() const { return "cadelete" + std::to_string(client); }
};

Setup SetupFor(int lots, int index) {
  Setup s;
  s.lots = lots;
  s.client = kFirstClient + index;
  s.account = s.client * 10;
  s.symbol = "CD" + std::to_string(s.client) + "A";
  s.floorSymbol = "CD" + std::to_string(s.client) + "B";
  s.firstTrade = 50000000LL + s.client * 1000000LL;
  s.firstGroup = 50000000LL + s.client * 1000000LL;
  return s;
}

// Runs the statements, multi-row, 500 rows each.
bool InsertRows(Database* db, const std::string& head, const std::vector<std::string>& rows) {
  for (size_t i = 0; i < rows.size(); i += 500) {
    std::string sql = head;
    for (size_t r = i; r < rows.size() && r < i + 500; ++r) sql += (r > i ? ", " : "") + rows[r];
    if (!db->Execute(sql)) return false;
  }
  return true;
}

// The symbol's lots with the split applied as the engine applies it with
// Retain Fractions; the event's id in `event`.
bool FillSymbol(Database* db, const Setup& s, const std::string& symbol, long long firstTrade, long long firstGroup,
                int& event) {
  const std::string account = std::to_string(s.account);
  std::vector<std::string> trades, groups, links;
  for (int i = 0; i < s.lots; ++i) {
    const long long origin = firstTrade + i, close = firstTrade + s.lots + i, reopened = firstTrade + 2LL * s.lots + i;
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
    groups.push_back("(" + std::to_string(firstGroup + i) + ", 0, 0, 0, " + std::to_string(qty) + ", " +
                     std::to_string(qty) + ", " + std::to_string(origin) + ", " + std::to_string(close) + ", " +
                     std::to_string(GroupTypeQMManagedCA) + ", 0)");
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
         InsertRows(db,
                    "insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, "
                    "trans_unitprice, trans_commission, trans_dttrade, trans_dtsettle, trans_dtjrnl, trans_total, "
                    "acct_id, sym_name, lock_id, trans_jrnl_in) values ",
                    trades) &&
         InsertRows(db,
                    "insert into grp_table (grp_id, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_qty, grp_open_qty, "
                    "trans_id_open, trans_id_close, grp_type, grp_locked) values ",
                    groups) &&
         InsertRows(db, "insert into ca_trans_table (event_id, open_trans_id, close_trans_id, orig_trans_id) values ",
                    links) &&
         CorpEventTable::Instance()->SetApplied(std::to_string(event), true);
}

bool Fill(Database* db, const Setup& s, int& event, int& floorEvent) {
  if (!db->Execute("insert into client_table (client_id, client_name, client_first, user_id) values (" +
                   std::to_string(s.client) + ", '" + s.Name() + "', 'bench', 1)") ||
      !db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                   "client_id, acct_start_cash) values (" +
                   std::to_string(s.account) + ", 'Split lots', 0, 0, 1, 1010, " + std::to_string(s.client) + ", 0)") ||
      !db->Execute("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values ('" + s.symbol + "', '" +
                   s.symbol + "', 0, 'Split delete bench'), ('" + s.floorSymbol + "', '" + s.floorSymbol +
                   "', 0, 'Split delete floor')"))
    return false;
  HSymbolCache::Instance(false)->LoadAll();
  return FillSymbol(db, s, s.symbol, s.firstTrade, s.firstGroup, event) &&
         FillSymbol(db, s, s.floorSymbol, s.firstTrade + 3LL * s.lots, s.firstGroup + s.lots, floorEvent);
}

std::string Count(Database* db, const std::string& sql) {
  DBQueryResult r;
  return db->Select(sql, r, false, false, false) && r.size() && !r[0].empty() ? r[0][0] : std::string("?");
}

// The floor: what the event generated removed by bare statements in one
// transaction, after one select of its links and their pairs.
bool Floor(Database* db, int event, double& seconds) {
  const std::string id = std::to_string(event);
  const auto t0 = Clock::now();
  if (!db->BeginTransaction()) return false;
  auto fail = [db] {
    db->EndTransaction(2);
    return false;
  };
  DBQueryResult rows;
  if (!db->Select("select e.open_trans_id, e.close_trans_id, e.orig_trans_id, g.grp_id from ca_trans_table e, "
                  "grp_table g where e.event_id = " + id + " and g.trans_id_close = e.close_trans_id",
                  rows, false, false, false) ||
      rows.size() == 0)
    return fail();
  std::string trades, origins, groups;
  for (const HRow& row : rows) {
    trades += (trades.empty() ? "" : ",") + row[0] + "," + row[1];
    origins += (origins.empty() ? "" : ",") + row[2];
    groups += (groups.empty() ? "" : ",") + row[3];
  }
  if (!db->Execute("update trans_table set lock_id = NULL where trans_id IN (" + origins + ")") ||
      !db->Execute("delete from ws_adj_table where grp_id IN (" + groups + ")") ||
      !db->Execute("delete from cb_adj_table where grp_id IN (" + groups + ")") ||
      !db->Execute("delete from grp_table where grp_id IN (" + groups + ")") ||
      !db->Execute("delete from trans_table where trans_id IN (" + trades + ")") ||
      !db->Execute("delete from corp_event_table where event_id = " + id))
    return fail();
  if (!db->EndTransaction(1)) return false;
  seconds = Seconds(t0, Clock::now());
  return true;
}

void BM_DeleteAppliedSplit(benchmark::State& state) {
  Database* db = Database::Instance();
  const Setup s = SetupFor(qmbench::Size(static_cast<int>(state.range(0))), static_cast<int>(state.range(1)));
  int event = 0, floorEvent = 0;
  if (!qmbench::StartSharedDatabase() || !Fill(db, s, event, floorEvent) ||
      !HSession::Instance()->SelectClient(s.Name())) {
    qmbench::Refused(state, "the split's lots could not be stored");
    return;
  }
  HGroupManager* manager = CreateGroupManager();
  manager->LoadGroups();
  const size_t fixedBefore = manager->GetFixedGroups() ? manager->GetFixedGroups()->size() : 0;
  if (fixedBefore != static_cast<size_t>(2 * s.lots)) {
    qmbench::Refused(state, "the fixed grouping holds " + std::to_string(fixedBefore) + " pairs, not " +
                                std::to_string(2 * s.lots));
    return;
  }
  if (qmbench::RefusalAsked("edit") && !qmbench::RefuseWrites(db, "corp_event_table", "delete")) {
    qmbench::Refused(state, "the refusal of the delete could not be set up");
    return;
  }
  double seconds = 0;
  bool ok = false;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ok = CorpEventTable::Instance()->erase(event);
    seconds = Seconds(t0, Clock::now());
    state.SetIterationTime(seconds);
  }
  qmbench::AllowWrites(db, "corp_event_table", "delete");
  const std::string left = Count(db, "select count(*) from trans_table where sym_name = '" + s.symbol + "'");
  const std::string locked =
      Count(db, "select count(*) from trans_table where lock_id = 2 and sym_name = '" + s.symbol + "'");
  const size_t fixedAfter = manager->GetFixedGroups() ? manager->GetFixedGroups()->size() : 0;
  if (!ok || left != std::to_string(s.lots) || locked != "0" || fixedAfter != static_cast<size_t>(s.lots)) {
    qmbench::Refused(state, "the delete " + std::string(ok ? "left " : "failed, left ") + left + " trades, " + locked +
                                " locked, " + std::to_string(fixedAfter) + " fixed pairs");
    return;
  }
  if (qmbench::RefusalAsked("floor") && !qmbench::RefuseWrites(db, "corp_event_table", "delete")) {
    qmbench::Refused(state, "the refusal of the floor could not be set up");
    return;
  }
  double floor = 0;
  const bool floorOk = Floor(db, floorEvent, floor);
  qmbench::AllowWrites(db, "corp_event_table", "delete");
  if (!floorOk || floor <= 0) {
    qmbench::Refused(state, "the bare statements of the floor were refused");
    return;
  }
  std::printf("Delete of a split applied to %d lots (%d trades generated): %.3f s; floor (bare statements) %.3f s, "
              "ratio %.2f\n",
              s.lots, 2 * s.lots, seconds, floor, seconds / floor);
  state.counters["lots"] = s.lots;
  state.counters["seconds"] = seconds;
  state.counters["floor_seconds"] = floor;
  state.counters["ratio_to_floor"] = seconds / floor;
}

// Arguments: the lots, and the index of the size's client.
BENCHMARK(BM_DeleteAppliedSplit)
    ->Args({5000, 0})
    ->Args({20000, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
