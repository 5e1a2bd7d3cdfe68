// Speed of the Transactions screen's list fill over the regrouping
// benchmark's history: 100,000 random buys and sells of 200 symbols in three
// accounts of one client, regrouped by the engine's start-up. Each of the
// views 0 (all transactions), 1 (positions), 2 (open positions) and 3
// (reconciliation) is timed over all accounts and all years, from the
// selection message until the list holds its rows, and set against the bare
// read it rests on: the fastest plain select of the same rows (the list's
// columns, joins and conditions, no formatting). Target: ratio at most 2.
#include <benchmark/benchmark.h>

#include "bench/BenchControls.h"
#include "bench/RegroupHistory.h"

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/Database.h"
#include "model/accounts/CClientPreferences.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransRecord.h"
#include "screens/PageRegistry.h"
#include "screens/framework/ControlIds.h"
#include "screens/framework/HPage.h"
#include "screens/transactions/HTransactionScreen.h"

namespace {

using qmbench::Arg;
using qmbench::BenchHost;
using qmbench::BenchList;
using qmbench::Clock;
using qmbench::Seconds;

constexpr int kClient = 9;
constexpr long long kFirstId = 9000001LL;

struct Screen {
  BenchHost host;
  BenchList accounts, types, symbols, list, mode, view, rangeType, year, period, field;
  std::unique_ptr<HTransactionScreen> page;
};

Screen* g_screen = nullptr;

// The server, the history, the engine started for its client (which
// regroups it) and the page, active, over every account of the client.
bool Ready() {
  static int state = 0;
  if (state != 0) return state > 0;
  state = -1;
  if (!qmbench::StartWithRegroupClient(kClient, "screen9", "Screen", kFirstId,
                                       "filling the transaction screen bench failed"))
    return false;
  if (!qmbench::StartEngineTimed("screen9")) return false;
  g_nScreensPrecision = 2;
  auto* s = new Screen;
  const std::pair<int, BenchList*> controls[] = {
      {ctl::kAccountChooser, &s->accounts},      {ctl::kTransSecurityTypeChooser, &s->types},
      {ctl::kTransSymbolList, &s->symbols},      {ctl::kTransList, &s->list},
      {ctl::kTransModeChooser, &s->mode},        {ctl::kTransViewChooser, &s->view},
      {ctl::kTransRangeTypeChooser, &s->rangeType}, {ctl::kTransYearChooser, &s->year},
      {ctl::kTransPeriodChooser, &s->period},    {ctl::kTransSearchField, &s->field}};
  for (const auto& [id, control] : controls) s->host.AddDataControl(id, control);
  s->mode.SetItems(12);
  s->view.SetItems(24);
  s->rangeType.SetItems(2);
  s->year.SetItems(12);
  s->period.SetItems(9);
  s->mode.SetCurSel(0);
  s->rangeType.SetCurSel(1);
  s->year.SetCurSel(0);
  s->period.SetCurSel(0);
  s->page = std::make_unique<HTransactionScreen>();
  s->host.SetPage(s->page.get());
  s->page->attach(&s->host);
  s->page->processMessage(PageMsgActivatePage, 0);
  s->accounts.SetCurSel(0);  // "All"
  s->page->processMessage(PageMsgSelChange, Arg(s->accounts));
  s->types.SetCurSel(0);
  s->page->processMessage(PageMsgSelChange, Arg(s->types));
  g_screen = s;
  state = 1;
  return true;
}

// The fastest of three plain selects of the rows the view lists.
double BareRead(int view, long long& rows) {
  TransFilter criteria;
  g_screen->page->FillTransFilter(criteria, true);
  std::ostringstream sql;
  HTransDAO store;
  store.AppendTransactionColumns(sql);
  sql << " and a.trans_dttrade >= '" << SqlLocalToUtc(criteria.m_strFromDate) << "' and a.trans_dttrade <= '"
      << SqlLocalToUtc(criteria.m_strToDate) << "' and b.client_id = " << kClient;
  if (view != 0) sql << " and a.trans_type <> 0 and a.trans_pos <> 0 and c.sym_type <> 11";
  return qmbench::FastestSelect(sql.str(), rows);
}

void BM_TransactionScreenView(benchmark::State& state) {
  if (!Ready()) {
    state.SkipWithError("no database");
    return;
  }
  const int view = static_cast<int>(state.range(0));
  Screen& s = *g_screen;
  s.view.SetCurSel(view);
  double total = 0;
  for (auto _ : state) {
    s.list.Clear();
    const auto t0 = Clock::now();
    const int result =
        s.page->processMessage(PageMsgSelChange, Arg(s.view));
    const double seconds = Seconds(t0, Clock::now());
    if (result != 0) {
      state.SkipWithError("the fill failed");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
  }
  long long bareRows = 0;
  const double bare = BareRead(view, bareRows);
  const double mean = total / static_cast<double>(state.iterations());
  state.counters["list_rows"] = s.list.GetCount();
  state.counters["bare_rows"] = static_cast<double>(bareRows);
  state.counters["bare_read_ms"] = bare * 1000.0;
  state.counters["ratio_to_read"] = mean / bare;
  std::fprintf(stderr, "view %d: %.0f ms for %d rows, bare read %.0f ms, ratio %.2f\n", view, mean * 1000.0,
               s.list.GetCount(), bare * 1000.0, mean / bare);
}
BENCHMARK(BM_TransactionScreenView)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3)
    ->UseManualTime();

}  // namespace
