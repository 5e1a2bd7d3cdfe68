// Speed of restoring a prior-year archive whose trades carry split links, in
// a client of its own on the shared server: 20,000 trades, of which 50
// symbols each had a 2-for-1 split applied over 50 lots (each lot locked by
// its split, its Journal Out and reopened lot made, a type-7 pair and a link
// row each; the reopened lots sold later) and the rest buys and their sales
// over 50 other symbols. Everything is archived at a cut-off after the last
// trade, then restored from the file.
//
// Timed, as the user waits for it: the restore (the file read and checked,
// the accounts, symbols, trades, pairs and link rows stored, the re-apply of
// the restored symbols' actions in the same transaction) and the follow-up
// that comes after every change (the symbols' pending actions and the
// regroup). Its floor: the bare insert of the same rows (the trades with
// every column as stored, the type-7 pairs and the link rows) in prebuilt
// 1,000-row statements, into tables made like the stored ones, in one
// transaction. Goal: within 3 times the floor.
//
// The set-up is checked before the archive (the trades, the link rows and
// the type-7 pairs the splits made, and every split applied), after it (none
// of the client's trades left) and after the restore (the same counts, no
// trade made anew by the re-apply, and the restored pairs kept under the ids
// the restore gave them). The restore starts once the server has purged
// what the archive deleted (SettlePurge): the floor's tables of their own
// meet no such purge. QM_BENCH_REFUSE=edit refuses the restore's link rows,
// QM_BENCH_REFUSE=floor the floor's; either fails the run.
#include <benchmark/benchmark.h>

#include "bench/BenchCheck.h"
#include "bench/BenchDatabase.h"
#include "bench/BenchRefusal.h"
#include "bench/EventUndoBench.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HArchiveSettings.h"
#include "model/tax/HGroupManager.h"
#include "screens/ChangeNotification.h"

namespace {

using qmbench::Clock;
using qmbench::CountOf;
using qmbench::Seconds;

constexpr int kClient = 33;
constexpr int kAccount = 330;
const char* const kClientName = "archivesplits33";
constexpr long long kFirstTrade = 33000001LL;
constexpr int kSplitSymbols = 50;
constexpr int kPlainSymbols = 50;
const int kLotsPerSplit = qmbench::Size(50, 2);
// Each split symbol: its lots, the Journal Out and reopened lot the split
// makes of each, and the sale of each reopened lot.
const int kSplitTrades = 4 * kSplitSymbols * kLotsPerSplit;
const int kPlainTrades = qmbench::Size(20000, 400) - kSplitTrades;
const int kTrades = kSplitTrades + kPlainTrades;
const int kLinks = kSplitSymbols * kLotsPerSplit;

std::string SplitSymbol(int s) {
  char name[16];
  std::snprintf(name, sizeof name, "RS%02d", s);
  return name;
}
std::string PlainSymbol(int s) {
  char name[16];
  std::snprintf(name, sizeof name, "RP%02d", s);
  return name;
}

std::string Scaled(double v) { return std::to_string(std::llround(v * 1000000.0)); }

// The trades before any split is applied: the split symbols' lots through
// 2005 and the sale of each lot's doubled shares in 2007; the plain symbols'
// buys and their sales a few days later, always at a gain.
std::vector<std::string> TradeRows() {
  std::vector<std::string> rows;
  long long id = kFirstTrade;
  const std::string account = std::to_string(kAccount);
  auto row = [&](bool buy, double qty, double price, const std::string& when, const std::string& symbol) {
    rows.push_back("(" + std::to_string(id++) + ", " + (buy ? "0, 1" : "2, 2") + ", 1, " + Scaled(qty) + ", " +
                   Scaled(price) + ", 0, '" + when + "', '" + when + "', " + Scaled(qty * price) + ", " + account +
                   ", '" + symbol + "')");
  };
  char when[32];
  for (int s = 0; s < kSplitSymbols; ++s)
    for (int i = 0; i < kLotsPerSplit; ++i) {
      const double qty = 10 + (s + i) % 40;
      std::snprintf(when, sizeof when, "2005-%02d-%02d 10:00:00", 1 + i % 12, 1 + (i / 12 + s) % 28);
      row(true, qty, 20 + (s + i) % 30, when, SplitSymbol(s));
      std::snprintf(when, sizeof when, "2007-%02d-%02d 14:00:00", 1 + i % 12, 1 + (i / 12 + s) % 28);
      row(false, 2 * qty, 60, when, SplitSymbol(s));
    }
  for (int i = 0; i < kPlainTrades; ++i) {
    const int pair = i / 2;
    const bool buy = i % 2 == 0;
    const int symbol = pair % kPlainSymbols;
    const int day = pair * 700 / (kPlainTrades / 2 + 1);
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:00:00", 2005 + day / 336, 1 + (day / 28) % 12,
                  1 + day % 28, buy ? 10 : 14);
    row(buy, 100, 20.0 + symbol + (buy ? 0.0 : 1.0), when, PlainSymbol(symbol));
  }
  return rows;
}

// A 2-for-1 split of the symbol on 06/01/2006, stored and not applied.
bool AddSplit(const std::string& symbol) {
  CorpActionRow row;
  row.Set(CorpActionRow::kEventType, std::to_string(CorpEventTypeSplit));
  row.Set(CorpActionRow::kSymName, symbol);
  row.Set(CorpActionRow::kSymNameRoot, symbol);
  row.Set(CorpActionRow::kSymNameTo, symbol);
  row.Set(CorpActionRow::kEventDate, "06/01/2006");
  row.Set(CorpActionRow::kCaRecordDate, "06/01/2006");
  row.Set(CorpActionRow::kCaSeqNum, "1");
  row.Set(CorpActionRow::kCaNum, "1");
  row.Set(CorpActionRow::kEventMultiple, "2");
  row.Set(CorpActionRow::kEventDivisor, "1");
  row.Set(CorpActionRow::kFracMgmtType, "0");
  return CorpEventTable::Instance()->insert(row);
}

bool Fill(Database* db) {
  std::vector<std::string> symbols;
  for (int s = 0; s < kSplitSymbols; ++s)
    symbols.push_back("('" + SplitSymbol(s) + "', '" + SplitSymbol(s) + "', 0, 'Archive split bench')");
  for (int s = 0; s < kPlainSymbols; ++s)
    symbols.push_back("('" + PlainSymbol(s) + "', '" + PlainSymbol(s) + "', 0, 'Archive split bench')");
  if (!qmbench::InsertRows(db, "insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values ",
                           symbols) ||
      !qmbench::InsertBenchClient(db, kClient, kClientName) ||
      !db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                   "client_id, acct_start_cash) values (" +
                   std::to_string(kAccount) + ", 'Archive split bench', 0, 0, 1, 1010, " +
                   std::to_string(kClient) + ", 0)") ||
      !qmbench::InsertRows(db,
                           "insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, "
                           "trans_unitprice, trans_commission, trans_dttrade, trans_dtsettle, trans_total, acct_id, "
                           "sym_name) values ",
                           TradeRows(), 1000))
    return false;
  if (!HSymbolCache::Instance(false)->LoadAll()) return false;
  for (int s = 0; s < kSplitSymbols; ++s)
    if (!AddSplit(SplitSymbol(s))) return false;
  return true;
}

const std::string kAccountText = std::to_string(kAccount);

// The split symbols' names as an SQL list.
std::string SplitSymbolList() {
  std::string list;
  for (int s = 0; s < kSplitSymbols; ++s) list += (s ? ", '" : "'") + SplitSymbol(s) + "'";
  return list;
}

// What the home holds of the client: its trades, the splits' link rows,
// the type-7 pairs over its trades and the splits applied, as
// "trades/links/pairs/applied".
std::string Holdings(Database* db) {
  const std::string events = "select event_id from corp_event_table where sym_name IN (" + SplitSymbolList() + ")";
  return CountOf(db, "select count(*) from trans_table where acct_id = " + kAccountText) + "/" +
         CountOf(db, "select count(*) from ca_trans_table where event_id IN (" + events + ")") + "/" +
         CountOf(db, "select count(*) from grp_table g join trans_table t on t.trans_id = g.trans_id_close where "
                     "t.acct_id = " + kAccountText + " and g.grp_type = " +
                         std::to_string(GroupTypeQMManagedCA)) +
         "/" + CountOf(db, "select count(*) from corp_event_table where ca_applied = 1 and sym_name IN (" +
                               SplitSymbolList() + ")");
}

std::string Expected() {
  return std::to_string(kTrades) + "/" + std::to_string(kLinks) + "/" + std::to_string(kLinks) + "/" +
         std::to_string(kSplitSymbols);
}

// The rows of `select` (each a list of quoted values) as 1,000-row inserts
// into `table`, with `columns`.
std::vector<std::string> InsertStatements(const DBQueryResult& rows, const std::string& table,
                                          const std::string& columns) {
  std::vector<std::string> statements;
  for (std::size_t first = 0; first < static_cast<std::size_t>(rows.size()); first += 1000) {
    std::string sql = "insert into " + table + " (" + columns + ") values ";
    for (std::size_t i = first; i < static_cast<std::size_t>(rows.size()) && i < first + 1000; ++i)
      sql += std::string(i > first ? ", (" : "(") + rows[static_cast<int>(i)][0] + ")";
    statements.push_back(std::move(sql));
  }
  return statements;
}

// The floor: the client's trades with every column as stored, the type-7
// pairs over them and the splits' link rows, read as the restore left them
// and inserted by prebuilt 1,000-row statements into tables made like the
// stored ones, in one transaction, commit included. The statements run once
// untimed into scratch copies, dropped again, so that the timed run does not
// pay for the growth of the shared tablespace. `rows` counts what went in.
bool Floor(Database* db, double& seconds, std::size_t& rows) {
  struct Source {
    std::string table, where;
  };
  const std::string events = "select event_id from corp_event_table where sym_name IN (" + SplitSymbolList() + ")";
  const std::vector<Source> sources = {
      {"trans_table", "acct_id = " + kAccountText},
      {"grp_table", "grp_type = " + std::to_string(GroupTypeQMManagedCA) +
                        " and trans_id_close IN (select trans_id from trans_table where acct_id = " + kAccountText +
                        ")"},
      {"ca_trans_table", "event_id IN (" + events + ")"}};
  std::vector<std::string> statements, copies;
  rows = 0;
  for (const Source& source : sources) {
    DBQueryResult none, values;
    if (!db->Select("select * from " + source.table + " limit 0", none, false, false, false)) return false;
    std::string quoted, columns;
    for (const std::string& field : none.getFields()) {
      quoted += (quoted.empty() ? "quote(" : ", quote(") + field + ")";
      columns += (columns.empty() ? "" : ", ") + field;
    }
    if (!db->Select("select concat_ws(', ', " + quoted + ") from " + source.table + " where " + source.where,
                    values, false, false, false))
      return false;
    rows += values.size();
    const std::string copy = "qm_floor_" + source.table;
    copies.push_back("create table " + copy + " like " + source.table);
    for (std::string& s : InsertStatements(values, copy, columns)) statements.push_back(std::move(s));
  }
  auto make = [&]() {
    for (const Source& source : sources)
      if (!db->Execute("drop table if exists qm_floor_" + source.table)) return false;
    for (const std::string& sql : copies)
      if (!db->Execute(sql)) return false;
    return true;
  };
  auto run = [&]() {
    if (!db->BeginTransaction()) return false;
    for (const std::string& sql : statements)
      if (!db->Execute(sql)) {
        db->EndTransaction(2);
        return false;
      }
    return db->EndTransaction(1);
  };
  auto drop = [&]() {
    bool ok = true;
    for (const Source& source : sources) ok = db->Execute("drop table if exists qm_floor_" + source.table) && ok;
    return ok;
  };
  if (!make() || !run() || !make()) return drop() && false;
  if (qmbench::RefusalAsked("floor") && !qmbench::RefuseWrites(db, "qm_floor_ca_trans_table", "insert"))
    return drop() && false;
  const auto t0 = Clock::now();
  const bool ok = run();
  seconds = Seconds(t0, Clock::now());
  return drop() && ok;
}

void BM_RestoreSplitLinks20k(benchmark::State& state) {
  Database* db = Database::Instance();
  if (!qmbench::StartSharedDatabase() || !Fill(db) || !HSession::Instance()->SelectClient(kClientName)) {
    qmbench::Refused(state, "the trades and the splits could not be stored");
    return;
  }
  // The engine and the groupings as the program runs them; the splits
  // applied as the Corporate Actions dialog's job applies them.
  CorpActionEngine* engine = CorpActionEngine::Create();
  HGroupManager* manager = CreateGroupManager();
  manager->LoadGroups();
  for (int s = 0; s < kSplitSymbols; ++s) {
    engine->QueueSymbol(SplitSymbol(s), "All");
    manager->MarkSymbolDirty(SplitSymbol(s));
  }
  const bool applied = engine->ApplyPending();
  manager->RegroupIfDirty();
  const std::string before = Holdings(db);
  auto stop = [&]() {
    DestroyGroupManager();
    CorpActionEngine::DestroyInstance();
  };
  if (!applied || before != Expected()) {
    stop();
    qmbench::Refused(state, "the splits' apply left trades/links/pairs/applied " + before + ", not " + Expected());
    return;
  }
  const std::string folder = qmbench::Home() + "/archive_splits";
  const std::string path = folder + "/Tax_YR_Archive_splits.ar";
  HArchiveSettings archive;
  const bool archived = archive.Archive(HDateTime(2030, 12, 31, 23, 59, 59), folder, "Tax_YR_Archive_splits.ar");
  ApplyDataChanges();
  const std::string away = Holdings(db);
  if (!archived || away != "0/0/0/" + std::to_string(kSplitSymbols)) {
    stop();
    qmbench::Refused(state, "the archive left trades/links/pairs/applied " + away + " (" + archive.GetMessage() +
                                ")");
    return;
  }
  // The restore runs on a server that has purged the trades the archive
  // deleted (the state, not a time): run right after the archive, its
  // inserts share the server with that purge, which the floor's tables of
  // their own never meet.
  if (!qmbench::SettlePurge(db)) {
    stop();
    qmbench::Refused(state, "the server's purge could not be waited for");
    return;
  }
  if (qmbench::RefusalAsked("edit") && !qmbench::RefuseWrites(db, "ca_trans_table", "insert")) {
    stop();
    qmbench::Refused(state, "the refusal of the restore could not be set up");
    return;
  }
  // The next pair id the store hands out (deleted pairs' ids are not
  // handed out again).
  const std::string lastPair = CountOf(db, "select auto_increment - 1 from information_schema.tables where "
                                           "table_schema = database() and table_name = 'grp_table'");
  double seconds = 0;
  bool restored = false;
  for (auto _ : state) {
    HArchiveSettings restore;
    const auto t0 = Clock::now();
    restored = restore.Restore(path);
    ApplyDataChanges();
    seconds = Seconds(t0, Clock::now());
    state.SetIterationTime(seconds);
  }
  qmbench::AllowWrites(db, "ca_trans_table", "insert");
  const std::string after = Holdings(db);
  // Every restored trade came from the archive (none made anew by the
  // re-apply), and the pairs kept the ids the restore gave them: the
  // type-7 pairs are numbered in one run from the next id the store had to
  // give (a pair deleted by the re-apply and stored again would be
  // numbered above them).
  const std::string madeAnew = CountOf(db, "select count(*) from trans_table where acct_id = " + kAccountText +
                                               " and trans_restored_from IS NULL");
  const std::string pairSpan =
      CountOf(db, "select concat(min(g.grp_id) - " + lastPair + ", '-', max(g.grp_id) - " + lastPair +
                      ") from grp_table g join trans_table t on t.trans_id = g.trans_id_close where t.acct_id = " +
                      kAccountText + " and g.grp_type = " + std::to_string(GroupTypeQMManagedCA));
  stop();
  if (!restored || after != Expected() || madeAnew != "0" || pairSpan != "1-" + std::to_string(kLinks)) {
    qmbench::Refused(state, std::string(restored ? "the restore left" : "the restore failed, left") +
                                " trades/links/pairs/applied " + after + " (not " + Expected() + "), " + madeAnew +
                                " trades made anew, type-7 pairs numbered " + pairSpan + " after the last before");
    return;
  }
  double floorSeconds = 0;
  std::size_t floorRows = 0;
  const bool floorOk = Floor(db, floorSeconds, floorRows);
  qmbench::AllowWrites(db, "qm_floor_ca_trans_table", "insert");
  if (!floorOk || floorSeconds <= 0 || floorRows != static_cast<std::size_t>(kTrades + 2 * kLinks)) {
    qmbench::Refused(state, "the bare insert of the floor was refused (" + std::to_string(floorRows) + " rows read)");
    return;
  }
  std::printf("Restore of %d trades with %d splits and their %d links: %.1f ms; floor (bare insert of the same %zu "
              "trades, pairs and link rows): %.1f ms; ratio %.2f (goal 3)\n",
              kTrades, kSplitSymbols, kLinks, seconds * 1000.0, floorRows, floorSeconds * 1000.0,
              seconds / floorSeconds);
  std::fflush(stdout);
  state.counters["restore_ms"] = seconds * 1000.0;
  state.counters["floor_ms"] = floorSeconds * 1000.0;
  state.counters["restore_to_floor"] = seconds / floorSeconds;
}
BENCHMARK(BM_RestoreSplitLinks20k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace
