// Speed of the Groups screen's lot list over the regrouping benchmark's
// history: 100,000 random buys and sells of 200 symbols in three accounts of
// one client, regrouped by the engine's start-up. View 5 ("Grouped - All")
// and view 0 ("Not Grouped - All") are timed over all accounts and all years,
// from the selection message until the list holds its rows, and set against
// the bare read each rests on: the fastest plain select of the trades listed
// (for view 5, of the trades behind the pairs). Target: ratio at most 1.5.
#include <benchmark/benchmark.h>

#include "bench/BareInsert.h"
#include "bench/BenchDatabase.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/CClientPreferences.h"
#include "screens/EngineStartup.h"
#include "screens/PageRegistry.h"
#include "screens/framework/ControlIds.h"
#include "screens/framework/HViewHost.h"
#include "screens/framework/ListRows.h"
#include "screens/groups/HManualLotsScreen.h"
#include "model/transactions/TransStoreSql.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr int kClient = 14;
constexpr long long kFirstId = 40000001LL;
constexpr int kSymbols = 200;
constexpr int kTrades = 100000;

std::string Scaled(double v) { return std::to_string(std::llround(v * 1000000.0)); }

// The regrouping benchmark's history, written for a client of its own.
bool Fill(Database* db) {
  const int firstAccount = kClient * 10;
  for (int a = 0; a < 3; ++a) {
    if (!db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                     "client_id, acct_start_cash) values (" +
                     std::to_string(firstAccount + a) + ", 'Lots " + std::to_string(firstAccount + a) +
                     "', 0, 0, 1, 1010, " + std::to_string(kClient) + ", 0)"))
      return false;
  }
  std::mt19937 random(7u);
  std::vector<double> held(kSymbols * 3, 0.0);
  std::vector<std::string> statements;
  std::string sql;
  int inStatement = 0;
  for (int i = 0; i < kTrades; ++i) {
    const int symbol = static_cast<int>(random() % kSymbols);
    const int account = static_cast<int>(random() % 3);
    double& position = held[symbol * 3 + account];
    const double qty = 10.0 * (1 + random() % 20);
    const bool buy = position < qty || random() % 5 < 2;
    position += buy ? qty : -qty;
    if (position < 0) position = 0;
    const double price = 20.0 + static_cast<double>(symbol % 50) + static_cast<double>(random() % 1000) / 100.0;
    const int day = i * 2000 / kTrades;
    char when[32];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", 2005 + day / 360, 1 + (day / 30) % 12,
                  1 + day % 28, 9 + static_cast<int>(random() % 7), static_cast<int>(random() % 60),
                  static_cast<int>(random() % 60));
    char name[16];
    std::snprintf(name, sizeof name, "G%03d", symbol);
    if (inStatement == 0)
      sql = "insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
            "trans_commission, trans_dttrade, trans_total, acct_id, sym_name) values ";
    sql += std::string(inStatement ? ", " : "") + "(" + std::to_string(kFirstId + i) + ", " +
           (buy ? "0, 1" : "2, 2") + ", 1, " + Scaled(qty) + ", " + Scaled(price) + ", 1000000, '" + when + "', " +
           Scaled(buy ? qty * price + 1 : qty * price - 1) + ", " + std::to_string(firstAccount + account) + ", '" +
           name + "')";
    if (++inStatement == 1000 || i + 1 == kTrades) {
      statements.push_back(sql);
      inStatement = 0;
    }
  }
  double seconds = 0;
  return qmbench::TimedBareInsert(db, "trans_table", statements, seconds);
}

// A chooser or list of the benchmark's view: the shared list rows.
class BenchList : public HDataListControl {
 public:
  void SetData(const HTable& table) override { rows.SetData(table); }
  void SetEnumData(const HTable& table, const std::string& enumName) override {
    rows.SetData(EnumChoiceRows(table, enumName));
  }
  HTable* GetTable() override { return &rows.GetTableForChange(); }
  void Clear() override { rows.Clear(); }
  int GetCount() const override { return rows.GetCount(); }
  bool GetRowAt(int row, HRow& out) const override { return rows.GetRowAt(row, out); }
  int GetRow(int item, HRow& out) const override { return rows.GetRow(item, out); }
  void SetRow(int item, const HRow& row) override { rows.SetRow(item, row); }
  void DeleteItem(int item) override { rows.DeleteItem(item); }
  void AddRow(const HRow& row) override { rows.AddRow(row); }
  void GetItemText(int item, std::string& out) const override { rows.GetItemText(item, out); }
  void SetCurSel(int item) override { rows.SetCurSel(item); }
  int GetCurSel() const override { return rows.GetCurSel(); }
  void GetSelection(std::vector<int>& out) const override { rows.GetSelection(out); }
  void SetDisabledRows(const std::set<int>& items) override { rows.SetDisabledRows(items); }
  void ClearSelection() override { rows.ClearSelection(); }
  void CopyRows(HTable& target) const override { rows.CopyRows(target); }
  void SetCheck(int item, bool checked) override { rows.SetCheck(item, checked); }
  bool GetCheck(int item) const override { return rows.GetCheck(item); }
  void SetFollowRows(const std::vector<std::pair<int, int>>& pairs) override { rows.SetFollowRows(pairs); }
  void SetItems(int count) {
    HTable table;
    for (int i = 0; i < count; ++i) table.push_back({std::to_string(i), std::to_string(i)});
    rows.SetData(table);
  }
  HListRows rows;
};

class BenchHost : public HViewHost {
 public:
  void SyncFromCriteria() override {}
};

struct Screen {
  BenchHost host;
  BenchList accounts, types, symbols, list, mode, view, rangeType, year, period;
  std::unique_ptr<HManualLotsScreen> page;
};

Screen* g_screen = nullptr;

std::intptr_t Arg(BenchList& control) { return reinterpret_cast<std::intptr_t>(static_cast<HDataControl*>(&control)); }

// The server, the history, the engine started for its client (which
// regroups it) and the page, active, over every account of the client.
bool Ready() {
  static int state = 0;
  if (state != 0) return state > 0;
  state = -1;
  Database* db = Database::Instance();
  if (!qmbench::StartSharedDatabase()) return false;
  std::string symbols = "insert ignore into sym_table (sym_name, sym_research, sym_type, sym_desc) values ";
  for (int s = 0; s < kSymbols; ++s) {
    char name[16];
    std::snprintf(name, sizeof name, "G%03d", s);
    symbols += std::string(s ? ", " : "") + "('" + name + "', '" + name + "', 0, 'Regroup bench')";
  }
  if (!db->Execute(symbols) ||
      !db->Execute("insert into client_table (client_id, client_name, client_first, user_id) values (" +
                   std::to_string(kClient) + ", 'lots14', 'bench', 1)") ||
      !Fill(db)) {
    std::fprintf(stderr, "filling the groups screen bench failed\n");
    return false;
  }
  StopEngine();
  const auto t0 = Clock::now();
  if (!StartEngine("lots14")) {
    std::fprintf(stderr, "the engine did not start\n");
    return false;
  }
  std::fprintf(stderr, "engine start with regrouping: %.0f ms\n", Seconds(t0, Clock::now()) * 1000.0);
  g_nScreensPrecision = 2;
  auto* s = new Screen;
  const std::pair<int, BenchList*> controls[] = {
      {ctl::kAccountChooser, &s->accounts},          {ctl::kLotSecurityTypeChooser, &s->types},
      {ctl::kLotSecurityList, &s->symbols},          {ctl::kLotList, &s->list},
      {ctl::kLotModeChooser, &s->mode},              {ctl::kLotViewChooser, &s->view},
      {ctl::kLotRangeTypeChooser, &s->rangeType},    {ctl::kLotYearChooser, &s->year},
      {ctl::kLotPeriodChooser, &s->period}};
  for (const auto& [id, control] : controls) s->host.AddDataControl(id, control);
  s->mode.SetItems(12);
  s->view.SetItems(15);
  s->rangeType.SetItems(2);
  s->year.SetItems(12);
  s->period.SetItems(9);
  s->mode.SetCurSel(0);
  s->view.SetCurSel(0);
  s->rangeType.SetCurSel(1);
  s->year.SetCurSel(0);
  s->period.SetCurSel(0);
  s->page = std::make_unique<HManualLotsScreen>();
  s->host.SetPage(s->page.get());
  s->page->attach(&s->host);
  s->page->processMessage(PageMsgActivatePage, 0);
  s->accounts.SetCurSel(0);  // "All"
  s->page->processMessage(PageMsgSelChange, Arg(s->accounts));
  s->page->processMessage(PageMsgSelChange, Arg(s->rangeType));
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

void BM_GroupsScreenView(benchmark::State& state) {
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
    const int result = s.page->processMessage(PageMsgSelChange, Arg(s.view));
    const double seconds = Seconds(t0, Clock::now());
    if (result != 0 || s.list.GetCount() == 0) {
      state.SkipWithError("the fill failed");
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
