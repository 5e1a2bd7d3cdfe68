// Speed of the Gain/Loss Status Summary over the regrouping benchmark's
// history: 100,000 random buys and sells of 200 symbols in three accounts of
// one client, regrouped by the engine's start-up. ComputeStatusSummary and the
// Accounts screen's whole prepare pass (the five histories and the layout)
// run for "All" over the whole history, each set against the bare read: the
// fastest plain select of the trades the summary reads. Targets: ratio at most
// 1.5 for the summary, 2 for the prepare pass.
#include <benchmark/benchmark.h>

#include "bench/BenchCheck.h"
#include "bench/BenchControls.h"
#include "bench/RegroupHistory.h"

#include <cstdio>
#include <memory>
#include <string>

#include "core/TextConv.h"
#include "ledgerbase/Database.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSelectionManager.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransStoreSql.h"
#include "platform/OleDateTime.h"
#include "screens/HViewDataModel.h"
#include "screens/PageRegistry.h"
#include "screens/accounts/HAccountsScreen.h"
#include "screens/status_summary/HStatusSummary.h"

namespace {

using qmbench::Clock;
using qmbench::Seconds;

constexpr int kClient = 25;
constexpr long long kFirstId = 25000001LL;

bool Ready() {
  static int state = 0;
  if (state != 0) return state > 0;
  state = -1;
  if (!qmbench::StartRegroupedClient(kClient, "summary25", "Summary", kFirstId,
                                     "filling the status summary bench failed"))
    return false;
  g_nScreensPrecision = 2;
  auto record = std::make_unique<HSelectionRecord>();
  record->m_From = COleDateTime(2005, 1, 1, 0, 0, 0);
  record->m_To = COleDateTime(2011, 12, 31, 0, 0, 0);
  record->m_AcctId = -1;
  HSelectionManager::Instance()->Reload();
  HSelectionManager::Instance()->SetCurrentSelection(std::move(record));
  state = 1;
  return true;
}

// The fastest of three plain selects of the client's trades that the summary
// reads, with its columns and conditions, values as stored.
double BareRead(long long& rows) {
  const std::string sql =
      "select t.trans_id, t.trans_action, t.trans_type, t.trans_pos, t.trans_qty, t.trans_total, t.trans_note_user, "
      "t.trans_unitprice, t.trans_commission, t.sym_name, " +
      transsql::FeeSum("t") + ", " + transsql::AdjustmentSum("t") +
      ", s.sym_type from trans_table t, accts_table a, sym_table s where t.sym_name = s.sym_name and "
      "t.acct_id = a.acct_id and a.client_id = " +
      std::to_string(kClient) + " and t.trans_action not IN (" + transsql::kReminderActions + ")" +
      transsql::DupFilter("t.");
  return qmbench::FastestSelect(sql, rows);
}

void Report(benchmark::State& state, const char* what, double total) {
  long long bareRows = 0;
  const double bare = BareRead(bareRows);
  const double mean = total / static_cast<double>(state.iterations());
  state.counters["bare_rows"] = static_cast<double>(bareRows);
  state.counters["bare_read_ms"] = bare * 1000.0;
  state.counters["ratio_to_read"] = mean / bare;
  std::fprintf(stderr, "%s: %.0f ms, bare read %.0f ms (%lld rows), ratio %.2f\n", what, mean * 1000.0,
               bare * 1000.0, bareRows, mean / bare);
}

void BM_ComputeStatusSummary(benchmark::State& state) {
  if (!Ready()) {
    qmbench::Refused(state, "no database");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    HDateTime from(2005, 1, 1), to(2011, 12, 31);
    const auto t0 = Clock::now();
    const HStatusSummary summary = ComputeStatusSummary("-1", from, to);
    const double seconds = Seconds(t0, Clock::now());
    if (summary.buyCount == 0) {
      qmbench::Refused(state, "no trades counted");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
  }
  Report(state, "ComputeStatusSummary", total);
}
BENCHMARK(BM_ComputeStatusSummary)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// Where the summary's time goes: its reads and its pass over the grouping.
void BM_StatusSummaryParts(benchmark::State& state) {
  if (!Ready()) {
    qmbench::Refused(state, "no database");
    return;
  }
  const HDateTime from(2005, 1, 1, 0, 0, 0), to(2011, 12, 31, 23, 59, 59);
  for (auto _ : state) {
    HTransDAO store;
    auto t0 = Clock::now();
    DBQueryResult rows;
    store.GetStatusSummaryRows(rows, "-1", from, to);
    auto t1 = Clock::now();
    bool unresolved = false;
    CountOpenExpiredOptionTrades("-1", from, to, unresolved);
    auto t2 = Clock::now();
    store.CountUnconfirmed("-1");
    int reminders = 0;
    store.CountByActions(reminders, "-1", true);
    auto t3 = Clock::now();
    double c, sa, g, l, p, cu, o;
    ComputeTaxReportTotals("-1", from, to, c, sa, g, l, p, cu, o);
    auto t4 = Clock::now();
    state.SetIterationTime(Seconds(t0, t4));
    std::fprintf(stderr, "trades %.0f ms (%zu rows), expired options %.0f ms, counts %.0f ms, tax totals %.0f ms\n",
                 Seconds(t0, t1) * 1000.0, rows.size(), Seconds(t1, t2) * 1000.0, Seconds(t2, t3) * 1000.0,
                 Seconds(t3, t4) * 1000.0);
  }
}
BENCHMARK(BM_StatusSummaryParts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_StatusSummaryPrepare(benchmark::State& state) {
  if (!Ready()) {
    qmbench::Refused(state, "no database");
    return;
  }
  HAccountsScreen page;
  double total = 0;
  for (auto _ : state) {
    qmbench::QuietPrintDevice device(0);
    HStatusSummaryViewModel model;
    device.SetPrintModel(&model);
    const auto t0 = Clock::now();
    const int result = page.processMessage(PageMsgPreparePrint, reinterpret_cast<std::intptr_t>(&device));
    const double seconds = Seconds(t0, Clock::now());
    if (result != 0 || model.pages.empty()) {
      qmbench::Refused(state, "the prepare pass failed");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
    state.counters["pages"] = static_cast<double>(model.pages.size());
  }
  Report(state, "status summary prepare", total);
}
BENCHMARK(BM_StatusSummaryPrepare)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
