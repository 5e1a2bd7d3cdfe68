// Speed of the prior-year archive in a temporary home: one client with
// 20,000 settled trades (buys and their sales over 100 symbols) archived at a
// cut-off after the last of them, then restored from the file.
// - Archive: choosing the trades, writing, reading back and checking the
//   enciphered file, and deleting the trades with the accounts' marks.
// - Restore: reading and parsing the file and importing its accounts,
//   symbols and trades in one transaction; shown with its ratio to a bare
//   multi-row insert of the trades' own columns into trans_table, and to a
//   bare insert of the same rows with every column as the file carries them.
// Targets: archive under 1 s, restore within 3 times the bare insert.
#include <benchmark/benchmark.h>

#include "bench/BenchCheck.h"
#include "bench/BenchDatabase.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HArchiveSettings.h"
#include "model/tax/HGroupManager.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

const int kTrades = qmbench::Size(20000, 400);
constexpr int kClient = 18;
constexpr int kAccount = 180;
const char* const kClientName = "archive18";

std::string Scaled(double v) { return std::to_string(std::llround(v * 1000000.0)); }

// The insert statements of the trades: pairs of a buy and its sale a few
// days later, always at a gain (no wash sales), in 1,000-row statements.
std::vector<std::string> TradeStatements() {
  std::vector<std::string> statements;
  std::string sql;
  int inStatement = 0;
  for (int i = 0; i < kTrades; ++i) {
    const int pair = i / 2;
    const bool buy = i % 2 == 0;
    const int symbol = pair % 100;
    const int day = pair * 700 / (kTrades / 2);
    char when[32];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:00:00", 2005 + day / 336, 1 + (day / 28) % 12,
                  1 + day % 28, buy ? 10 : 14);
    char name[16];
    std::snprintf(name, sizeof name, "AR%02d", symbol);
    const double price = 20.0 + symbol + (buy ? 0.0 : 1.0);
    if (inStatement == 0)
      sql = "insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
            "trans_commission, trans_dttrade, trans_total, acct_id, sym_name) values ";
    sql += std::string(inStatement ? ", " : "") + "(" + std::to_string(9000001 + i) + ", " + (buy ? "0, 1" : "2, 2") +
           ", 1, " + Scaled(100) + ", " + Scaled(price) + ", 0, '" + when + "', " + Scaled(100 * price) + ", " +
           std::to_string(kAccount) + ", '" + name + "')";
    if (++inStatement == 1000 || i + 1 == kTrades) {
      statements.push_back(sql);
      inStatement = 0;
    }
  }
  return statements;
}

bool InsertTrades(double& seconds) {
  Database* db = Database::Instance();
  const std::vector<std::string> statements = TradeStatements();
  const auto t0 = Clock::now();
  if (!db->BeginTransaction()) return false;
  for (const std::string& s : statements)
    if (!db->Execute(s)) {
      db->EndTransaction(2);
      return false;
    }
  const bool ok = db->EndTransaction(1);
  seconds = Seconds(t0, Clock::now());
  return ok;
}

// The floor of the restore's writing: the same trades with every column as
// stored (the rows the file carries), in prebuilt 1,000-row statements, into
// a table made like trans_table, in one transaction.
bool InsertFullRows(double& seconds) {
  Database* db = Database::Instance();
  DBQueryResult none;
  if (!db->Select("select * from trans_table limit 0", none, false, false, false)) return false;
  std::string quoted, columns;
  for (const std::string& field : none.getFields()) {
    quoted += (quoted.empty() ? "quote(" : ", quote(") + field + ")";
    columns += (columns.empty() ? "" : ", ") + field;
  }
  DBQueryResult rows;
  if (!db->Execute("create table archive_floor like trans_table") ||
      !db->Select("select concat_ws(', ', " + quoted + ") from trans_table where acct_id = " +
                      std::to_string(kAccount) + " order by trans_id",
                  rows, false, false, false) ||
      rows.size() != kTrades)
    return false;
  std::vector<std::string> statements;
  for (int first = 0; first < kTrades; first += 1000) {
    std::string sql = "insert into archive_floor (" + columns + ") values ";
    for (int i = first; i < kTrades && i < first + 1000; ++i)
      sql += std::string(i > first ? ", (" : "(") + rows[i][0] + ")";
    statements.push_back(std::move(sql));
  }
  const auto t0 = Clock::now();
  bool ok = db->BeginTransaction();
  for (const std::string& statement : statements) ok = ok && db->Execute(statement);
  ok = db->EndTransaction(ok ? 1 : 2) && ok;
  seconds = Seconds(t0, Clock::now());
  return db->Execute("drop table archive_floor") && ok;
}

void BM_ArchiveAndRestore20k(benchmark::State& state) {
  Database* db = Database::Instance();
  if (!qmbench::StartSharedDatabase()) {
    qmbench::Refused(state, "no database");
    return;
  }
  std::string symbols = "insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values ";
  for (int s = 0; s < 100; ++s) {
    char name[16];
    std::snprintf(name, sizeof name, "AR%02d", s);
    symbols += std::string(s ? ", " : "") + "('" + name + "', '" + name + "', 0, 'Archive bench')";
  }
  if (!db->Execute(symbols) ||
      !db->Execute("insert into client_table (client_id, client_name, client_first, user_id) values (" +
                   std::to_string(kClient) + ", '" + kClientName + "', 'bench', 1)") ||
      !db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                   "client_id, acct_start_cash) values (" +
                   std::to_string(kAccount) + ", 'Archive bench', 0, 0, 1, 1010, " + std::to_string(kClient) + ", 0)")) {
    qmbench::Refused(state, "setting up failed");
    return;
  }
  double insertSeconds = 0;
  if (!InsertTrades(insertSeconds) || !HSession::Instance()->SelectClient(kClientName)) {
    qmbench::Refused(state, "filling failed");
    return;
  }
  double fullRowSeconds = 0;
  if (!InsertFullRows(fullRowSeconds)) {
    qmbench::Refused(state, "the full-row insert floor failed");
    return;
  }
  HSymbolCache::Instance(false);
  HGroupManager* manager = CreateGroupManager();
  manager->LoadGroups();
  const std::string folder = qmbench::Home() + "/archive";

  double archiveSeconds = 0, restoreSeconds = 0;
  bool ok = true;
  for (auto _ : state) {
    HArchiveSettings settings;
    const auto t0 = Clock::now();
    ok = settings.Archive(HDateTime(2030, 12, 31, 23, 59, 59), folder, "Tax_YR_Archive_bench.ar") && ok;
    archiveSeconds = Seconds(t0, Clock::now());
    HArchiveSettings restore;
    const auto t1 = Clock::now();
    ok = restore.Restore(folder + "/Tax_YR_Archive_bench.ar") && ok;
    restoreSeconds = Seconds(t1, Clock::now());
    state.SetIterationTime(archiveSeconds + restoreSeconds);
  }
  DBQueryResult count;
  db->Select("select count(*) from trans_table where acct_id = " + std::to_string(kAccount), count, false, false,
             false);
  if (!ok || count.size() != 1 || count[0][0] != std::to_string(kTrades)) {
    qmbench::Refused(state, "archive or restore failed");
    return;
  }
  state.counters["archive_ms"] = archiveSeconds * 1000.0;
  state.counters["restore_ms"] = restoreSeconds * 1000.0;
  state.counters["bare_insert_ms"] = insertSeconds * 1000.0;
  state.counters["restore_to_insert"] = insertSeconds > 0 ? restoreSeconds / insertSeconds : 0;
  state.counters["full_row_insert_ms"] = fullRowSeconds * 1000.0;
  state.counters["restore_to_full_rows"] = fullRowSeconds > 0 ? restoreSeconds / fullRowSeconds : 0;
  std::printf("archive of %d trades: %.1f ms (goal 1000 ms: %.2f); restore: %.1f ms; bare insert: %.1f ms; "
              "restore/insert: %.2f (goal 3); insert of the same full rows: %.1f ms; restore/full rows: %.2f\n",
              kTrades, archiveSeconds * 1000.0, archiveSeconds, restoreSeconds * 1000.0, insertSeconds * 1000.0,
              insertSeconds > 0 ? restoreSeconds / insertSeconds : 0.0, fullRowSeconds * 1000.0,
              fullRowSeconds > 0 ? restoreSeconds / fullRowSeconds : 0.0);
  DestroyGroupManager();
}
BENCHMARK(BM_ArchiveAndRestore20k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace
