// Speed of a mark-to-market event through the dialog's model: Refresh and
// Apply of one event over 1,000 open lots (one mark-to-market account, 50
// symbols of 20 lots each), in a client of its own on the shared server.
// Apply writes a closing and a reopening trade per lot (2,000 trades), the
// stored pairs and the link rows. Printed: the time of Refresh and Apply
// together and its ratio to a multi-row insert of the same 2,000 trades.
// Target, one core: under 2 s.
#include <benchmark/benchmark.h>

#include "bench/BareInsert.h"
#include "bench/BenchCheck.h"
#include "bench/BenchDatabase.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HGroupManager.h"
#include "screens/edit/CMarkToMarketDlg.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr int kClient = 19;
constexpr int kAccount = 190;
constexpr int kSymbols = 50;
constexpr int kFullLots = 20;
// Lots per symbol (fewer with the size divisor).
int Lots() { return qmbench::Size(kFullLots); }

std::string SymbolName(int s) {
  char name[16];
  std::snprintf(name, sizeof name, "MM%03d", s);
  return name;
}

// The row of one trade as the bench's statements write it.
std::string TradeRow(int s, int l, int action, const char* when) {
  const long long qty = (10 + l) * 1000000LL;
  const long long price = (20 + s % 30) * 1000000LL;
  return "(" + std::to_string(action) + ", " + (action == 0 ? "1" : "2") + ", 1, " + std::to_string(qty) + ", " +
         std::to_string(price) + ", 0, '" + when + "', '" + when + "', " + std::to_string(qty / 1000000 * price) +
         ", " + std::to_string(kAccount) + ", '" + SymbolName(s) + "')";
}

const char* const kTradeInsert =
    "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_commission, "
    "trans_dttrade, trans_dtsettle, trans_total, acct_id, sym_name) values ";

bool Fill(Database* db) {
  if (!db->Execute("insert into client_table (client_id, client_name, client_first, user_id) values (" +
                   std::to_string(kClient) + ", 'marktomarket', 'bench', 1)") ||
      !db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                   "client_id, acct_start_cash, acct_mtom) values (" +
                   std::to_string(kAccount) + ", 'Marked', 0, 0, 1, 1010, " + std::to_string(kClient) + ", 0, 1)"))
    return false;
  std::string symbols = "insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values ";
  std::string trades = kTradeInsert;
  for (int s = 0; s < kSymbols; ++s) {
    symbols += std::string(s ? ", " : "") + "('" + SymbolName(s) + "', '" + SymbolName(s) + "', 0, 'M2M bench')";
    for (int l = 0; l < Lots(); ++l) trades += std::string(s || l ? ", " : "") + TradeRow(s, l, 0, "2009-03-02 10:00:00");
  }
  if (!db->Execute(symbols) || !db->Execute(trades)) return false;
  HSymbolCache::Instance(false)->LoadAll();
  return true;
}

// The floor: the 2,000 trades of the event as multi-row inserts, 250 rows a
// statement, in one transaction.
bool BareWork(Database* db, double& seconds) {
  std::vector<std::string> statements;
  std::string sql;
  int rows = 0;
  for (int s = 0; s < kSymbols; ++s)
    for (int l = 0; l < Lots(); ++l)
      for (int action : {2, 0}) {
        sql += (rows % 250 ? ", " : kTradeInsert) +
               TradeRow(s, l, action, action == 2 ? "2009-12-31 23:59:59" : "2010-01-01 00:00:00");
        if (++rows % 250 == 0) {
          statements.push_back(sql);
          sql.clear();
        }
      }
  if (!sql.empty()) statements.push_back(sql);
  return qmbench::TimedBareInsert(db, "trans_table", statements, seconds);
}

void BM_MarkToMarketRefreshAndApply(benchmark::State& state) {
  Database* db = Database::Instance();
  if (!qmbench::StartSharedDatabase() || !Fill(db) || !HSession::Instance()->SelectClient("marktomarket")) {
    qmbench::Refused(state, "no database");
    return;
  }
  HGroupManager* manager = CreateGroupManager();
  manager->LoadGroups();
  double seconds = 0;
  size_t symbols = 0;
  std::string links = "?";
  for (auto _ : state) {
    CMarkToMarketDlg dialog;
    dialog.OnInitDialog();
    const auto t0 = Clock::now();
    dialog.OnDateChange(HDateTime(2009, 12, 31).GetValue());
    dialog.OnRefresh();
    symbols = dialog.Symbols().size();
    for (size_t row = 0; row < symbols; ++row) dialog.SetSymbolCell(static_cast<int>(row), 3, "25.5");
    dialog.OnApply();
    seconds = Seconds(t0, Clock::now());
    state.SetIterationTime(seconds);
  }
  DBQueryResult count;
  if (db->Select("select count(*) from m2m_trans_table", count, false, false, false) && count.size())
    links = count[0][0];
  if (symbols != static_cast<size_t>(kSymbols) || links != std::to_string(kSymbols * Lots())) {
    qmbench::Refused(state, "the event marked " + links + " lots of " + std::to_string(symbols) + " symbols");
    return;
  }
  double bare = 0;
  if (!BareWork(db, bare) || bare <= 0) {
    qmbench::Refused(state, "the bare insert of the trades was refused");
    return;
  }
  std::printf("Mark to market: Refresh and Apply over %d lots of %d symbols, %s lots marked, %.3f s; bare insert of "
              "the %d trades %.3f s, ratio %.2f\n",
              kSymbols * Lots(), kSymbols, links.c_str(), seconds, 2 * kSymbols * Lots(), bare, seconds / bare);
  state.counters["seconds"] = seconds;
  state.counters["bare_seconds"] = bare;
  state.counters["ratio_to_bare"] = seconds / bare;
}

BENCHMARK(BM_MarkToMarketRefreshAndApply)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
