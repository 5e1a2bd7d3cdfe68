// Speed of the Transactions screen's list fill over the regrouping
// benchmark's history: 100,000 random buys and sells of 200 symbols in three
// accounts of one client, regrouped by the engine's start-up. Each of the
// views 0 (all transactions), 1 (positions), 2 (open positions) and 3
// (reconciliation) is timed over all accounts and all years, from the
// selection message until the list holds its rows, and set against the bare
// read it rests on: the fastest plain select of the same rows (the list's
// columns, joins and conditions, no formatting). Target: ratio at most 2.
#include <benchmark/benchmark.h>

#include "bench/BenchCheck.h"
#include "bench/ListScreenRig.h"
#include "bench/RegroupHistory.h"
#include "bench/TransListBareRead.h"

#include <cstdio>
#include <sstream>
#include <string>

#include "core/TextConv.h"
#include "ledgerbase/Database.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransRecord.h"
#include "screens/PageRegistry.h"
#include "screens/framework/ControlIds.h"
#include "screens/framework/HPage.h"
#include "screens/transactions/HTransactionScreen.h"

namespace {

using qmbench::Arg;
using qmbench::BenchList;
using qmbench::Clock;
using qmbench::Seconds;

constexpr int kClient = 9;
constexpr long long kFirstId = 9000001LL;

struct Screen : qmbench::ListScreenRig<HTransactionScreen> {
  BenchList list, field;
};

constexpr qmbench::ListScreenLayout kLayout{
    ctl::kTransSecurityTypeChooser, ctl::kTransSymbolList, ctl::kTransModeChooser, ctl::kTransViewChooser,
    ctl::kTransRangeTypeChooser,    ctl::kTransYearChooser, ctl::kTransPeriodChooser,
    24,                             2};

Screen* g_screen = nullptr;

// The server, the history, the engine started for its client (which
// regroups it) and the page, active, over every account of the client.
bool Ready() {
  static int state = 0;
  if (state != 0) return state > 0;
  state = -1;
  if (!qmbench::StartRegroupedClient(kClient, "screen9", "Screen", kFirstId,
                                     "filling the transaction screen bench failed"))
    return false;
  auto* s = new Screen;
  s->AddList(ctl::kTransList, s->list);
  s->AddList(ctl::kTransSearchField, s->field);
  qmbench::OpenListScreen(*s, kLayout, -1, 1);  // no view chosen yet
  s->Select(s->types, 0);
  g_screen = s;
  state = 1;
  return true;
}

// The fastest of three plain selects of the rows the view lists.
double BareRead(int view, long long& rows) { return qmbench::TransListBareRead(*g_screen->page, view, kClient, rows); }

void BM_TransactionScreenView(benchmark::State& state) {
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
    const int result =
        s.page->processMessage(PageMsgSelChange, Arg(s.view));
    const double seconds = Seconds(t0, Clock::now());
    if (result != 0) {
      qmbench::Refused(state, "the fill failed");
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
