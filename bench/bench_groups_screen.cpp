// Speed of the Groups screen's lot list over the regrouping benchmark's
// history: 100,000 random buys and sells of 200 symbols in three accounts of
// one client, regrouped by the engine's start-up. View 5 ("Grouped - All")
// and view 0 ("Not Grouped - All") are timed over all accounts and all years,
// from the selection message until the list holds its rows, and set against
// the bare read each rests on: the fastest plain select of the trades listed
// (for view 5, of the trades behind the pairs). Target: ratio at most 1.5.
#include <benchmark/benchmark.h>

#include "bench/BenchCheck.h"
#include "bench/ListScreenRig.h"
#include "bench/RegroupHistory.h"

#include <cstdio>
#include <string>

#include "core/TextConv.h"
#include "ledgerbase/Database.h"
#include "model/transactions/TransStoreSql.h"
#include "screens/PageRegistry.h"
#include "screens/framework/ControlIds.h"
#include "screens/groups/HManualLotsScreen.h"

namespace {

using qmbench::Arg;
using qmbench::BenchList;
using qmbench::Clock;
using qmbench::Seconds;

constexpr int kClient = 14;
constexpr long long kFirstId = 40000001LL;

struct Screen : qmbench::ListScreenRig<HManualLotsScreen> {
  BenchList list;
};

constexpr qmbench::ListScreenLayout kLayout{
    ctl::kLotSecurityTypeChooser, ctl::kLotSecurityList, ctl::kLotModeChooser, ctl::kLotViewChooser,
    ctl::kLotRangeTypeChooser,    ctl::kLotYearChooser,  ctl::kLotPeriodChooser,
    15,                           2};

Screen* g_screen = nullptr;

// The server, the history, the engine started for its client (which
// regroups it) and the page, active, over every account of the client.
bool Ready() {
  static int state = 0;
  if (state != 0) return state > 0;
  state = -1;
  if (!qmbench::StartRegroupedClient(kClient, "lots14", "Lots", kFirstId, "filling the groups screen bench failed"))
    return false;
  auto* s = new Screen;
  s->AddList(ctl::kLotList, s->list);
  qmbench::OpenListScreen(*s, kLayout, 0, 1);
  s->Select(s->rangeType, 1);
  g_screen = s;
  state = 1;
  return true;
}

// The fastest of three plain selects of the client's trades in the range
// with the lot list's columns, joins and conditions, values as stored (no
// conversion, no formatting): view 0 lists them less what the pairs use up,
// view 5 lists the trades behind the pairs.
double BareRead(long long& rows) {
  const TransFilter& criteria = g_screen->page->GetCriteria();
  const std::string sql =
      "select t.trans_id, t.trans_dttrade, t.sym_name, t.trans_action, t.trans_pos, t.trans_qty, "
      "t.trans_unitprice, t.trans_commission, " +
      transsql::FeeSum("t") + ", " + transsql::AdjustmentSum("t") +
      ", t.trans_total, a.acct_name, t.trans_fx from trans_table t, accts_table a, sym_table s where "
      "t.sym_name = s.sym_name and t.acct_id = a.acct_id and t.trans_dttrade >= '" +
      SqlLocalToUtc(criteria.m_strFromDate) + "' and t.trans_dttrade <= '" + SqlLocalToUtc(criteria.m_strToDate) +
      "' and t.trans_action not IN (" + transsql::kReminderActions + ") and a.client_id = " + std::to_string(kClient) +
      transsql::DupFilter("t.") + " order by t.sym_name, t.trans_dttrade";
  return qmbench::FastestSelect(sql, rows);
}

void BM_GroupsScreenView(benchmark::State& state) {
  if (!Ready()) {
    qmbench::Refused(state, "no database");
    return;
  }
  const int view = static_cast<int>(state.range(0));
  Screen& s = *g_screen;
  s.view.SetCurSel(view);
  double total = 0;
  for (auto _ : state) {
    s.list.Clear();
    const auto t0 = Clock::now();
    const int result = s.page->processMessage(PageMsgSelChange, Arg(s.view));
    const double seconds = Seconds(t0, Clock::now());
    if (result != 0 || s.list.GetCount() == 0) {
      qmbench::Refused(state, "the fill failed");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
  }
  long long bareRows = 0;
  const double bare = BareRead(bareRows);
  const double mean = total / static_cast<double>(state.iterations());
  state.counters["list_rows"] = s.list.GetCount();
  state.counters["bare_rows"] = static_cast<double>(bareRows);
  state.counters["bare_read_ms"] = bare * 1000.0;
  state.counters["ratio_to_read"] = mean / bare;
  std::fprintf(stderr, "view %d: %.0f ms for %d rows, bare read %.0f ms (%lld rows), ratio %.2f\n", view,
               mean * 1000.0, s.list.GetCount(), bare * 1000.0, bareRows, mean / bare);
}
BENCHMARK(BM_GroupsScreenView)->Arg(5)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
