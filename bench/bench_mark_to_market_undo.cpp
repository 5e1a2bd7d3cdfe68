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
#include "model/events/HM2MEventDAO.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr int kFirstClient = 75;

struct Setup {
  int lots = 0;
  int client = 0;
  int account = 0;
  std::string symbol, floorSymbol;
  long long firstTrade = 0;
  long long firstGroup = 0;
  std::string Name() const { return "m2mundo" + std::to_string(client); }
};

Setup SetupFor(int lots, int index) {
  Setup s;
  s.lots = lots;
  s.client = kFirstClient + index;
  s.account = s.client * 10;
  s.symbol = "MU" + std::to_string(s.client) + "A";
  s.floorSymbol = "MU" + std::to_string(s.client) + "B";
  s.firstTrade = 60000000LL + s.client * 1000000LL;
  s.firstGroup = 60000000LL + s.client * 1000000LL;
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

// The symbol's lots marked at the end of 2009 as the processor marks them;
// the event's id in `event`.
bool FillSymbol(Database* db, const Setup& s, const std::string& symbol, long long firstTrade, long long firstGroup,
                std::string& event) {
  const std::string account = std::to_string(s.account);
  unsigned long long id = 0;
  if (!db->InsertAndGetId("insert into m2m_event_table (event_id, event_date, acct_id) values (NULL, "
                          "'2009-12-31 23:59:59', " + account + ")",
                          id) ||
      id == 0)
    return false;
  event = std::to_string(id);
  std::vector<std::string> trades, groups, links;
  for (int i = 0; i < s.lots; ++i) {
    const long long lot = firstTrade + i, close = firstTrade + s.lots + i, reopened = firstTrade + 2LL * s.lots + i;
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
    groups.push_back("(" + std::to_string(firstGroup + i) + ", 0, 0, 0, " + std::to_string(qty) + ", " +
                     std::to_string(qty) + ", " + std::to_string(lot) + ", " + std::to_string(close) + ", " +
                     std::to_string(GroupTypeQMManagedM2M) + ", 0)");
    links.push_back("(" + event + ", " + std::to_string(reopened) + ", " + std::to_string(close) + ")");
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
         InsertRows(db, "insert into m2m_trans_table (event_id, open_trans_id, close_trans_id) values ", links);
}

bool Fill(Database* db, const Setup& s, std::string& event, std::string& floorEvent) {
  if (!db->Execute("insert into client_table (client_id, client_name, client_first, user_id) values (" +
                   std::to_string(s.client) + ", '" + s.Name() + "', 'bench', 1)") ||
      !db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                   "client_id, acct_start_cash, acct_mtom) values (" +
                   std::to_string(s.account) + ", 'Marked lots', 0, 0, 1, 1010, " + std::to_string(s.client) +
                   ", 0, 1)") ||
      !db->Execute("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values ('" + s.symbol + "', '" +
                   s.symbol + "', 0, 'M2M undo bench'), ('" + s.floorSymbol + "', '" + s.floorSymbol +
                   "', 0, 'M2M undo floor')"))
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
bool Floor(Database* db, const std::string& event, double& seconds) {
  const auto t0 = Clock::now();
  if (!db->BeginTransaction()) return false;
  auto fail = [db] {
    db->EndTransaction(2);
    return false;
  };
  DBQueryResult rows;
  if (!db->Select("select m.open_trans_id, m.close_trans_id, g.grp_id from m2m_trans_table m, grp_table g where "
                  "m.event_id = " + event + " and g.trans_id_close = m.close_trans_id",
                  rows, false, false, false) ||
      rows.size() == 0)
    return fail();
  std::string trades, groups;
  for (const HRow& row : rows) {
    trades += (trades.empty() ? "" : ",") + row[0] + "," + row[1];
    groups += (groups.empty() ? "" : ",") + row[2];
  }
  if (!db->Execute("delete from ws_adj_table where grp_id IN (" + groups + ")") ||
      !db->Execute("delete from cb_adj_table where grp_id IN (" + groups + ")") ||
      !db->Execute("delete from grp_table where grp_id IN (" + groups + ")") ||
      !db->Execute("delete from trans_table where trans_id IN (" + trades + ")") ||
      !db->Execute("delete from m2m_event_table where event_id = " + event))
    return fail();
  if (!db->EndTransaction(1)) return false;
  seconds = Seconds(t0, Clock::now());
  return true;
}

void BM_UndoMarkToMarketEvent(benchmark::State& state) {
  Database* db = Database::Instance();
  const Setup s = SetupFor(qmbench::Size(static_cast<int>(state.range(0))), static_cast<int>(state.range(1)));
  std::string event, floorEvent;
  if (!qmbench::StartSharedDatabase() || !Fill(db, s, event, floorEvent) ||
      !HSession::Instance()->SelectClient(s.Name())) {
    qmbench::Refused(state, "the marked lots could not be stored");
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
  if (qmbench::RefusalAsked("edit") && !qmbench::RefuseWrites(db, "m2m_event_table", "delete")) {
    qmbench::Refused(state, "the refusal of the undo could not be set up");
    return;
  }
  double seconds = 0;
  bool ok = false;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ok = HM2MEventDAO().UndoEvent(event);
    seconds = Seconds(t0, Clock::now());
    state.SetIterationTime(seconds);
  }
  qmbench::AllowWrites(db, "m2m_event_table", "delete");
  const std::string left = Count(db, "select count(*) from trans_table where sym_name = '" + s.symbol + "'");
  const size_t fixedAfter = manager->GetFixedGroups() ? manager->GetFixedGroups()->size() : 0;
  if (!ok || left != std::to_string(s.lots) || fixedAfter != static_cast<size_t>(s.lots)) {
    qmbench::Refused(state, "the undo " + std::string(ok ? "left " : "failed, left ") + left + " trades, " +
                                std::to_string(fixedAfter) + " fixed pairs");
    return;
  }
  if (qmbench::RefusalAsked("floor") && !qmbench::RefuseWrites(db, "m2m_event_table", "delete")) {
    qmbench::Refused(state, "the refusal of the floor could not be set up");
    return;
  }
  double floor = 0;
  const bool floorOk = Floor(db, floorEvent, floor);
  qmbench::AllowWrites(db, "m2m_event_table", "delete");
  if (!floorOk || floor <= 0) {
    qmbench::Refused(state, "the bare statements of the floor were refused");
    return;
  }
  std::printf("Undo of a mark-to-market event over %d lots (%d trades generated): %.3f s; floor (bare statements) "
              "%.3f s, ratio %.2f\n",
              s.lots, 2 * s.lots, seconds, floor, seconds / floor);
  state.counters["lots"] = s.lots;
  state.counters["seconds"] = seconds;
  state.counters["floor_seconds"] = floor;
  state.counters["ratio_to_floor"] = seconds / floor;
}

// Arguments: the lots, and the index of the size's client.
BENCHMARK(BM_UndoMarkToMarketEvent)
    ->Args({5000, 0})
    ->Args({20000, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
