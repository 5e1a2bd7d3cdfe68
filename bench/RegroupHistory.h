#pragma once
// The broker-shaped history the regrouping benchmarks run over, and the
// measures they share.
//
// The history: random buys and sells over 200 symbols (G000 to G199) in three
// accounts of one client (acct_id client * 10 to client * 10 + 2), about five
// and a half years from 2005, written as multi-row inserts in one transaction.
// The same seed gives the same trades, whatever the client and first id.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/BareInsert.h"
#include "bench/BenchCheck.h"
#include "bench/BenchDatabase.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "screens/EngineStartup.h"

namespace qmbench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// A value as stored: millionths.
inline std::string Scaled(double v) { return std::to_string(std::llround(v * 1000000.0)); }

// One trade as the values of a trans_table row: a buy or a sale with a
// commission of 1.
inline std::string TradeValues(long long id, bool buy, double qty, double price, const std::string& when, int account,
                               const std::string& symbol) {
  return "(" + std::to_string(id) + ", " + (buy ? "0, 1" : "2, 2") + ", 1, " + Scaled(qty) + ", " + Scaled(price) +
         ", 1000000, '" + when + "', " + Scaled(buy ? qty * price + 1 : qty * price - 1) + ", " +
         std::to_string(account) + ", '" + symbol + "')";
}

// Trade rows gathered into insert statements of 1000 rows each.
class TradeInserts {
 public:
  void Add(const std::string& values) {
    if (inStatement_ == 0)
      sql_ = "insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
             "trans_commission, trans_dttrade, trans_total, acct_id, sym_name) values ";
    sql_ += std::string(inStatement_ ? ", " : "") + values;
    if (++inStatement_ == 1000) Close();
  }
  // The statements, the last one closed with the rows it has.
  std::vector<std::string> Take() {
    if (inStatement_ > 0) Close();
    return std::move(statements_);
  }

 private:
  void Close() {
    statements_.push_back(std::move(sql_));
    sql_.clear();
    inStatement_ = 0;
  }
  std::vector<std::string> statements_;
  std::string sql_;
  int inStatement_ = 0;
};

constexpr int kRegroupSymbols = 200;

inline std::string RegroupSymbol(int s) {
  char name[16];
  std::snprintf(name, sizeof name, "G%03d", s);
  return name;
}

// The history's symbols; with ignoreExisting, symbols another benchmark of
// the program wrote already stay as they are.
inline bool InsertRegroupSymbols(Database* db, bool ignoreExisting) {
  std::string symbols = std::string("insert ") + (ignoreExisting ? "ignore " : "") +
                        "into sym_table (sym_name, sym_research, sym_type, sym_desc) values ";
  for (int s = 0; s < kRegroupSymbols; ++s) {
    const std::string name = RegroupSymbol(s);
    symbols += std::string(s ? ", " : "") + "('" + name + "', '" + name + "', 0, 'Regroup bench')";
  }
  return db->Execute(symbols);
}

inline bool InsertBenchClient(Database* db, int client, const std::string& name) {
  return db->Execute("insert into client_table (client_id, client_name, client_first, user_id) values (" +
                     std::to_string(client) + ", '" + name + "', 'bench', 1)");
}

// The client's `count` trades in its three accounts as multi-row insert
// statements into trans_table, trade ids from firstId on.
inline std::vector<std::string> RegroupHistoryStatements(int client, unsigned seed, int count, long long firstId) {
  const int firstAccount = client * 10;
  std::mt19937 random(seed);
  std::vector<double> held(kRegroupSymbols * 3, 0.0);
  TradeInserts inserts;
  for (int i = 0; i < count; ++i) {
    const int symbol = static_cast<int>(random() % kRegroupSymbols);
    const int account = static_cast<int>(random() % 3);
    double& position = held[symbol * 3 + account];
    const double qty = 10.0 * (1 + random() % 20);
    // Mostly buys while little is held, sells otherwise; now and then a sale
    // larger than the position, as broker histories have.
    const bool buy = position < qty || random() % 5 < 2;
    position += buy ? qty : -qty;
    if (position < 0) position = 0;
    const double price = 20.0 + static_cast<double>(symbol % 50) + static_cast<double>(random() % 1000) / 100.0;
    const int day = i * 2000 / count;  // about 5.5 years
    char when[32];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", 2005 + day / 360, 1 + (day / 30) % 12,
                  1 + day % 28, 9 + static_cast<int>(random() % 7), static_cast<int>(random() % 60),
                  static_cast<int>(random() % 60));
    inserts.Add(TradeValues(firstId + i, buy, qty, price, when, firstAccount + account, RegroupSymbol(symbol)));
  }
  return inserts.Take();
}

// Writes `count` trades for the client into its three accounts (named
// "<accountLabel> <acct_id>"), trade ids from firstId on, into `table` (a
// table like trans_table, which must exist); `seconds` is the time of the
// inserts alone, once the tablespace has room for them.
inline bool FillRegroupHistory(Database* db, int client, const std::string& accountLabel, unsigned seed, int count,
                               long long firstId, double& seconds, const std::string& table = "trans_table") {
  const int firstAccount = client * 10;
  for (int a = 0; a < 3; ++a) {
    if (!db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                     "client_id, acct_start_cash) values (" +
                     std::to_string(firstAccount + a) + ", '" + accountLabel + " " + std::to_string(firstAccount + a) +
                     "', 0, 0, 1, 1010, " + std::to_string(client) + ", 0)"))
      return false;
  }
  std::vector<std::string> statements = RegroupHistoryStatements(client, seed, count, firstId);
  const std::string from = "insert into trans_table ";
  if (table != "trans_table")
    for (std::string& s : statements)
      if (s.compare(0, from.size(), from) == 0) s = "insert into " + table + " " + s.substr(from.size());
  return TimedBareInsert(db, table, statements, seconds);
}

// The shared server with the screen benchmarks' copy of the history: the
// symbols (kept when there already), a client of its own and its 100,000
// trades, seed 7. On a failure to write, `failure` goes to the error output.
inline bool StartWithRegroupClient(int client, const std::string& clientName, const std::string& accountLabel,
                                   long long firstId, const char* failure) {
  if (!StartSharedDatabase()) return false;
  Database* db = Database::Instance();
  double seconds = 0;
  if (!InsertRegroupSymbols(db, true) || !InsertBenchClient(db, client, clientName) ||
      !FillRegroupHistory(db, client, accountLabel, 7u, Size(100000, 400), firstId, seconds)) {
    std::fprintf(stderr, "%s\n", failure);
    return false;
  }
  return true;
}

// The engine started anew for the client (which regroups its history), the
// time it took printed.
inline bool StartEngineTimed(const std::string& client) {
  StopEngine();
  const auto t0 = Clock::now();
  if (!StartEngine(client)) {
    std::fprintf(stderr, "the engine did not start\n");
    return false;
  }
  std::fprintf(stderr, "engine start with regrouping: %.0f ms\n", Seconds(t0, Clock::now()) * 1000.0);
  return true;
}

// The shared server with the client's copy of the history, and the engine
// started for the client (which regroups it), the time it took printed.
inline bool StartRegroupedClient(int client, const std::string& clientName, const std::string& accountLabel,
                                 long long firstId, const char* failure) {
  return StartWithRegroupClient(client, clientName, accountLabel, firstId, failure) && StartEngineTimed(clientName);
}

// The fastest of three runs of a plain select, its rows converted as stored;
// `rows` is the number of rows it gave.
inline double FastestSelect(const std::string& sql, long long& rows) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    DBQueryResult result;
    const auto t0 = Clock::now();
    Database::Instance()->Select(sql, result, false, false, false);
    best = std::min(best, Seconds(t0, Clock::now()));
    rows = result.size();
  }
  return best;
}

// Resident memory now (the server, its buffers and whatever the process
// holds), for telling the server's share of the peak from the grouping's.
inline double ResidentMegabytes() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long pages = 0, resident = 0;
  const int got = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  return got == 2 ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0 : 0;
}

// Peak resident memory of the process so far.
inline double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace qmbench
