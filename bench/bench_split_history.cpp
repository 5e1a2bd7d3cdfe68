// Speed of a long split history: a 2-for-1 split added to a symbol of 5,000
// and of 20,000 lots and applied as the Corporate Actions dialog's job
// applies it (the engine's pending actions, then the regroup of the symbol),
// and the grouping of that history loaded again (LoadGroups, as opening the
// home does). Each size in a client of its own on the shared server.
//
// Printed, for each step: its time, its floor and the ratio. The apply's
// floor is the bare statements that store what the split generates for an
// identical second symbol (one select of its lots; the Journal Out and
// reopened buy of each lot, its type-7 pair and link row as multi-row
// inserts, the lots locked and the event marked, in one transaction). The
// load's floor is one select of the client's stored pairs with both their
// trades and one of the client's trades, as the load reads them. Both steps
// grow linearly with the lots: the time at 20,000 is about four times the
// time at 5,000 (the lot matching steps over closing rows that can never
// close an opening row once, not once per opening row).
//
// Then one buy dated before the split is stored, as a typed trade is: the
// store's commit applies the split again, and the lots it made stay under
// their ids, so the re-apply writes only the new lot's trades, pair and link.
// The store, its re-apply and the regroup are timed together, as the user
// waits for them; printed beside the first apply and against its floor, the
// read of the symbol's trades and the split's links and one regroup of the
// symbol.
#include <benchmark/benchmark.h>

#include "bench/EventUndoBench.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"

namespace {

using qmbench::EventUndoSetup;

constexpr int kFirstClient = 87;

EventUndoSetup SetupFor(int lots, int index) {
  return qmbench::EventUndoSetupFor("splithistory", "SH", kFirstClient, 90000000LL, lots, index);
}

// The symbol's lots, bought through 2003 (ids from firstTrade).
bool FillLots(Database* db, const EventUndoSetup& s, const std::string& symbol, long long firstTrade) {
  const std::string account = std::to_string(s.account);
  std::vector<std::string> trades;
  for (int i = 0; i < s.count; ++i) {
    const long long qty = (10 + i % 40) * 1000000LL;
    const long long price = (20 + i % 30) * 1000000LL;
    char when[32];
    std::snprintf(when, sizeof when, "'2003-%02d-%02d 10:00:00'", 1 + i % 12, 1 + i % 28);
    trades.push_back("(" + std::to_string(firstTrade + i) + ", 0, 1, 1, " + std::to_string(qty) + ", " +
                     std::to_string(price) + ", 0, " + when + ", " + when + ", " + when + ", " +
                     std::to_string(qty / 1000000 * price) + ", " + account + ", '" + symbol + "')");
  }
  return qmbench::InsertRows(db,
                             "insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, "
                             "trans_unitprice, trans_commission, trans_dttrade, trans_dtsettle, trans_dtjrnl, "
                             "trans_total, acct_id, sym_name) values ",
                             trades);
}

// The symbol's 2-for-1 split on 06/01/2004, stored and not applied; its id
// in `event`.
bool AddSplit(const std::string& symbol, int& event) {
  CorpActionRow row;
  row.Set(CorpActionRow::kEventType, std::to_string(CorpEventTypeSplit));
  row.Set(CorpActionRow::kSymName, symbol);
  row.Set(CorpActionRow::kSymNameRoot, symbol);
  row.Set(CorpActionRow::kSymNameTo, symbol);
  row.Set(CorpActionRow::kEventDate, "06/01/2004");
  row.Set(CorpActionRow::kCaRecordDate, "06/01/2004");
  row.Set(CorpActionRow::kCaSeqNum, "1");
  row.Set(CorpActionRow::kCaNum, "1");
  row.Set(CorpActionRow::kEventMultiple, "2");
  row.Set(CorpActionRow::kEventDivisor, "1");
  row.Set(CorpActionRow::kFracMgmtType, "0");
  if (!CorpEventTable::Instance()->insert(row)) return false;
  event = std::stoi(row.Get(CorpActionRow::kEventId));
  return true;
}

bool Fill(Database* db, const EventUndoSetup& s, int& event) {
  const std::string symbol = s.Symbol("A"), floorSymbol = s.Symbol("B");
  if (!qmbench::InsertBenchClient(db, s.client, s.Name()) ||
      !db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                   "client_id, acct_start_cash) values (" +
                   std::to_string(s.account) + ", 'Split history', 0, 0, 1, 1010, " + std::to_string(s.client) +
                   ", 0)") ||
      !db->Execute("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values ('" + symbol + "', '" +
                   symbol + "', 0, 'Split history bench'), ('" + floorSymbol + "', '" + floorSymbol +
                   "', 0, 'Split history floor')"))
    return false;
  HSymbolCache::Instance(false)->LoadAll();
  // The floor symbol's split is stored once the program's apply is over,
  // so that only the program's symbol has an action pending.
  return FillLots(db, s, symbol, s.firstTrade) && AddSplit(symbol, event) &&
         FillLots(db, s, floorSymbol, s.firstTrade + 3LL * s.count);
}

// The apply's floor: what the split generates for the floor symbol's lots,
// stored by bare statements in one transaction after one select of the lots.
bool ApplyFloor(Database* db, const EventUndoSetup& s, int floorEvent, double& seconds) {
  const std::string symbol = s.Symbol("B"), account = std::to_string(s.account), event = std::to_string(floorEvent);
  const long long firstNew = s.firstTrade + 10LL * s.count;
  const auto t0 = qmbench::Clock::now();
  if (!db->BeginTransaction()) return false;
  DBQueryResult lots;
  bool ok = db->Select("select trans_id, trans_qty, trans_unitprice, trans_total, cast(trans_dttrade as char) from trans_table "
                       "where sym_name = '" + symbol + "' and acct_id = " + account + " order by trans_dttrade, trans_id",
                       lots, false, false, false) &&
            lots.size() == static_cast<std::size_t>(s.count);
  if (ok) {
    std::vector<std::string> trades, groups, links;
    trades.reserve(2 * lots.size());
    std::string origins;
    long long i = 0;
    for (const HRow& lot : lots) {
      const long long close = firstNew + i, reopened = firstNew + s.count + i;
      const long long qty = std::stoll(lot[1]), price = std::stoll(lot[2]);
      trades.push_back("(" + std::to_string(close) + ", 22, 2, 1, " + lot[1] + ", " + lot[2] +
                       ", 0, '2004-06-01', '2004-06-01', '2004-06-01', " + lot[3] + ", " + account + ", '" + symbol +
                       "', 2, 0)");
      trades.push_back("(" + std::to_string(reopened) + ", 0, 1, 1, " + std::to_string(2 * qty) + ", " +
                       std::to_string(price / 2) + ", 0, '" + lot[4] + "', '" + lot[4] + "', '2004-06-01', " + lot[3] +
                       ", " + account + ", '" + symbol + "', NULL, 1)");
      groups.push_back(qmbench::EventPairValues(s.firstGroup + s.count + i, "0, 0, 0", qty, std::stoll(lot[0]), close,
                                                GroupTypeQMManagedCA));
      links.push_back("(" + event + ", " + std::to_string(reopened) + ", " + std::to_string(close) + ", " + lot[0] +
                      ")");
      origins += (origins.empty() ? "" : ",") + lot[0];
      ++i;
    }
    ok = qmbench::InsertRows(db,
                             "insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, "
                             "trans_unitprice, trans_commission, trans_dttrade, trans_dtsettle, trans_dtjrnl, "
                             "trans_total, acct_id, sym_name, lock_id, trans_jrnl_in) values ",
                             trades) &&
         qmbench::InsertRows(db, qmbench::kEventPairInsert, groups) &&
         qmbench::InsertRows(
             db, "insert into ca_trans_table (event_id, open_trans_id, close_trans_id, orig_trans_id) values ",
             links) &&
         db->Execute("update trans_table set lock_id = 2 where trans_id IN (" + origins + ")") &&
         db->Execute("update corp_event_table set ca_applied = 1 where event_id = " + event);
  }
  if (!ok) {
    std::fprintf(stderr, "the floor's statements failed: %s\n", db->LastErrorText().c_str());
    db->EndTransaction(2);
    return false;
  }
  if (!db->EndTransaction(1)) return false;
  seconds = qmbench::Seconds(t0, qmbench::Clock::now());
  return true;
}

// The load's floor: the client's stored pairs with both their trades, and
// the client's trades, each read once.
double LoadFloor(const EventUndoSetup& s, long long& pairs, long long& trades) {
  const std::string account = std::to_string(s.account);
  return qmbench::FastestSelect("select g.*, o.*, c.* from grp_table g, trans_table o, trans_table c where "
                                "o.trans_id = g.trans_id_open and c.trans_id = g.trans_id_close and c.acct_id = " +
                                    account + " order by g.grp_id",
                                pairs) +
         qmbench::FastestSelect("select * from trans_table where acct_id = " + account +
                                    " order by sym_name, trans_dttrade, trans_id",
                                trades);
}

void BM_SplitHistory(benchmark::State& state) {
  Database* db = Database::Instance();
  const EventUndoSetup s = SetupFor(qmbench::Size(static_cast<int>(state.range(0))), static_cast<int>(state.range(1)));
  int event = 0, floorEvent = 0;
  if (!qmbench::StartSharedDatabase() || !Fill(db, s, event) ||
      !HSession::Instance()->SelectClient(s.Name())) {
    qmbench::Refused(state, "the lots and the split could not be stored");
    return;
  }
  HGroupManager* manager = CreateGroupManager();
  manager->LoadGroups();
  CorpActionEngine* engine = CorpActionEngine::Create();
  const std::string symbol = s.Symbol("A");
  if (qmbench::RefusalAsked("edit") && !qmbench::RefuseWrites(db, "ca_trans_table", "insert")) {
    qmbench::Refused(state, "the refusal of the apply could not be set up");
    return;
  }
  double applySeconds = 0, loadSeconds = 0;
  bool applied = false;
  for (auto _ : state) {
    // What the dialog's Add leaves to its job: the symbol queued and marked,
    // then the pending actions applied and the symbol regrouped.
    const auto t0 = qmbench::Clock::now();
    engine->QueueSymbol(symbol, "All");
    manager->MarkSymbolDirty(symbol);
    applied = engine->ApplyPending();
    manager->RegroupIfDirty();
    applySeconds = qmbench::Seconds(t0, qmbench::Clock::now());
    const auto t1 = qmbench::Clock::now();
    manager->LoadGroups();
    loadSeconds = qmbench::Seconds(t1, qmbench::Clock::now());
    state.SetIterationTime(applySeconds + loadSeconds);
  }
  qmbench::AllowWrites(db, "ca_trans_table", "insert");
  const std::string trades = qmbench::CountOf(db, "select count(*) from trans_table where sym_name = '" + symbol + "'");
  const std::string marked =
      qmbench::CountOf(db, "select ca_applied from corp_event_table where event_id = " + std::to_string(event));
  const std::size_t fixed = qmbench::FixedPairs(manager);
  std::size_t current = 0;
  if (HTaxGroup* groups = manager->GetGroups()) {
    auto range = groups->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it) ++current;
  }
  CorpActionEngine::DestroyInstance();
  if (!applied || trades != std::to_string(3 * s.count) || marked != "1" ||
      fixed != static_cast<std::size_t>(s.count) || current != static_cast<std::size_t>(2 * s.count)) {
    qmbench::Refused(state, std::string(applied ? "the apply left " : "the apply failed, left ") + trades +
                                " trades, the event marked " + marked + ", " + std::to_string(fixed) +
                                " fixed pairs and " + std::to_string(current) + " pairs of the symbol");
    return;
  }
  // One buy dated before the split, stored as a typed trade is: the split is
  // applied again over the symbol's lots, and what it made before stays.
  const std::string lastBefore = qmbench::CountOf(db, "select max(trans_id) from trans_table");
  TransRecord early;
  early.Set(TransColumnAction, std::to_string(TransActionBuy));
  early.Set(TransColumnPos, std::to_string(TransPosOpen));
  early.Set(TransColumnType, "1");
  early.Set(TransColumnQty, "10");
  early.Set(TransColumnUnitPrice, "25");
  early.Set(TransColumnTotal, "250");
  early.Set(TransColumnDtTrade, "06/15/2003 09:00:00");
  early.Set(TransColumnAcctId, std::to_string(s.account));
  early.Set(TransColumnSymName, symbol);
  engine = CorpActionEngine::Create();
  // The user waits for the store (whose commit runs the re-apply the buy
  // queues) and the regroup of the symbol: both are timed.
  const auto t2 = qmbench::Clock::now();
  if (!HTransDAO().Insert(early)) {
    qmbench::Refused(state, "the earlier buy could not be stored");
    return;
  }
  const bool reapplied = engine->ApplyPending();
  manager->RegroupIfDirty();
  const double reapplySeconds = qmbench::Seconds(t2, qmbench::Clock::now());
  CorpActionEngine::DestroyInstance();
  const std::string added = qmbench::CountOf(
      db, "select count(*) from trans_table where sym_name = '" + symbol + "' and trans_id > " + lastBefore);
  const std::string linked =
      qmbench::CountOf(db, "select count(*) from ca_trans_table where event_id = " + std::to_string(event));
  if (!reapplied || added != "3" || linked != std::to_string(s.count + 1)) {
    qmbench::Refused(state, "the re-apply after the earlier buy left " + added + " new trades and " + linked +
                                " link rows");
    return;
  }
  // What the re-apply rests on: the symbol's trades as the matching reads
  // them, and the split's link rows.
  long long symbolRows = 0, linkRows = 0;
  double reapplyFloor =
      qmbench::FastestSelect("select * from trans_table where sym_name = '" + symbol +
                                 "' order by trans_dttrade, trans_id",
                             symbolRows) +
      qmbench::FastestSelect("select * from ca_trans_table where event_id = " + std::to_string(event), linkRows);
  // And one regroup of the symbol, which any change of its trades costs:
  // the fastest of three.
  double regroupFloor = 0;
  for (int i = 0; i < 3; ++i) {
    manager->MarkSymbolDirty(symbol);
    const auto r0 = qmbench::Clock::now();
    manager->RegroupIfDirty();
    const double one = qmbench::Seconds(r0, qmbench::Clock::now());
    if (i == 0 || one < regroupFloor) regroupFloor = one;
  }
  reapplyFloor += regroupFloor;
  if (reapplyFloor <= 0 || symbolRows != 3LL * s.count + 3 || linkRows != s.count + 1) {
    qmbench::Refused(state, "the re-apply's floor read " + std::to_string(symbolRows) + " trades and " +
                                std::to_string(linkRows) + " link rows");
    return;
  }

  if (qmbench::RefusalAsked("floor") && !qmbench::RefuseWrites(db, "ca_trans_table", "insert")) {
    qmbench::Refused(state, "the refusal of the floor could not be set up");
    return;
  }
  double applyFloor = 0;
  const bool floorOk = AddSplit(s.Symbol("B"), floorEvent) && ApplyFloor(db, s, floorEvent, applyFloor);
  qmbench::AllowWrites(db, "ca_trans_table", "insert");
  long long pairRows = 0, tradeRows = 0;
  const double loadFloor = floorOk ? LoadFloor(s, pairRows, tradeRows) : 0;
  if (!floorOk || applyFloor <= 0 || loadFloor <= 0 || pairRows < 2LL * s.count || tradeRows != 6LL * s.count + 3) {
    qmbench::Refused(state, "the bare statements of the floor were refused (" + std::to_string(pairRows) + " pairs, " +
                                std::to_string(tradeRows) + " trades read)");
    return;
  }
  std::printf("Split applied to %d lots: %.3f s; floor (bare statements) %.3f s, ratio %.2f. Grouping of that "
              "history loaded: %.3f s; floor (bare selects) %.3f s, ratio %.2f\n",
              s.count, applySeconds, applyFloor, applySeconds / applyFloor, loadSeconds, loadFloor,
              loadSeconds / loadFloor);
  std::printf("One earlier buy stored and the split applied again over %d lots: %.3f s (%.2f of the first apply); floor "
              "(the symbol's trades and the split's links read, and one regroup of the symbol) %.3f s, ratio %.2f\n",
              s.count, reapplySeconds, reapplySeconds / applySeconds, reapplyFloor, reapplySeconds / reapplyFloor);
  std::fflush(stdout);
  state.counters["reapply_seconds"] = reapplySeconds;
  state.counters["reapply_ratio"] = reapplySeconds / reapplyFloor;
  state.counters["lots"] = s.count;
  state.counters["apply_seconds"] = applySeconds;
  state.counters["apply_floor_seconds"] = applyFloor;
  state.counters["apply_ratio"] = applySeconds / applyFloor;
  state.counters["load_seconds"] = loadSeconds;
  state.counters["load_floor_seconds"] = loadFloor;
  state.counters["load_ratio"] = loadSeconds / loadFloor;
}

// Arguments: the lots, and the index of the size's client.
BENCHMARK(BM_SplitHistory)->Apply(qmbench::EventUndoSizes<5000, 20000>);

}  // namespace
