// Speed of the Reports screen's two wash-sale reports over the regrouping
// benchmark's history: 100,000 random buys and sells of 200 symbols in three
// accounts of a client of its own, regrouped with the wash-sale pass. With the
// accounts row "All" and every year chosen, the Wash Sale Event Summary
// (refreshWashSales) and the Gain/Loss Group Details (refreshGrouping) are
// each timed until the list holds its rows, and set against the bare read
// they rest on: the fastest plain select of the trades behind the pairs.
// Target: ratio at most 1.
//
// The benchmark starts the engine for its own client: run it on its own
// (--benchmark_filter=WashReports).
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
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/CClientPreferences.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "screens/EngineStartup.h"
#include "screens/PageRegistry.h"
#include "screens/framework/ControlIds.h"
#include "screens/framework/HViewHost.h"
#include "screens/framework/ListRows.h"
#include "screens/reports/HReportsScreen.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr int kClient = 12;
constexpr int kSymbols = 200;
constexpr int kTrades = 100000;
constexpr long long kFirstId = 30000001LL;

std::string Scaled(double v) { return std::to_string(std::llround(v * 1000000.0)); }

// The regrouping benchmark's history, written for a client of its own.
bool Fill(Database* db) {
  const int firstAccount = kClient * 10;
  for (int a = 0; a < 3; ++a) {
    if (!db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                     "client_id, acct_start_cash) values (" +
                     std::to_string(firstAccount + a) + ", 'Reports " + std::to_string(firstAccount + a) +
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
  void SetTexts(const std::vector<std::string>& texts) {
    HTable table;
    for (std::size_t i = 0; i < texts.size(); ++i) table.push_back({std::to_string(i), texts[i]});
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
  BenchList accounts, mode, view, rangeType, year, period;
  BenchList partI, partII, partIII, form4797, form6781, groups, details, wash;
  std::unique_ptr<HReportsScreen> page;
  std::size_t pairs = 0;
};

Screen* g_screen = nullptr;
std::size_t g_washParts = 0;

int Select(Screen& s, BenchList& chooser, int item) {
  chooser.SetCurSel(item);
  return s.page->processMessage(PageMsgSelChange, reinterpret_cast<std::intptr_t>(static_cast<HDataControl*>(&chooser)));
}

// The server, the history, the engine started for the client and the
// history regrouped with wash sales, and the page, active, over all years,
// for all accounts.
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
                   std::to_string(kClient) + ", 'washreports12', 'bench', 1)") ||
      !Fill(db)) {
    std::fprintf(stderr, "filling the wash reports bench failed\n");
    return false;
  }
  StopEngine();
  if (!StartEngine("washreports12")) {
    std::fprintf(stderr, "the engine did not start\n");
    return false;
  }
  HGroupManager* manager = GetGroupManager();
  if (!manager) return false;
  manager->SetWashSale(true);
  const auto t0 = Clock::now();
  manager->ReloadAndRegroup();
  std::fprintf(stderr, "regrouping with wash sales: %.0f ms\n", Seconds(t0, Clock::now()) * 1000.0);
  g_nScreensPrecision = 2;
  auto* s = new Screen;
  const std::pair<int, BenchList*> controls[] = {
      {ctl::kAccountChooser, &s->accounts}, {ctl::kModeChooser, &s->mode},         {ctl::kViewChooser, &s->view},
      {ctl::kRangeTypeChooser, &s->rangeType}, {ctl::kYearChooser, &s->year},      {ctl::kPeriodChooser, &s->period},
      {ctl::kPartIList, &s->partI},         {ctl::kPartIIList, &s->partII},       {ctl::kPartIIIList, &s->partIII},
      {ctl::kForm4797List, &s->form4797},   {ctl::kForm6781List, &s->form6781},   {ctl::kGroupsList, &s->groups},
      {ctl::kGroupDetailsList, &s->details}, {ctl::kWashSaleList, &s->wash}};
  for (const auto& [id, control] : controls) s->host.AddDataControl(id, control);
  s->mode.SetTexts(std::vector<std::string>(12, "mode"));
  s->view.SetTexts(std::vector<std::string>(7, "view"));
  s->rangeType.SetTexts({"From && To Dates", "Year && Tax Period"});
  s->year.SetTexts({"All"});
  s->period.SetTexts(std::vector<std::string>(9, "period"));
  s->mode.SetCurSel(0);
  s->view.SetCurSel(ReportsViewTypeWashSales);
  s->page = std::make_unique<HReportsScreen>();
  s->host.SetPage(s->page.get());
  s->page->attach(&s->host);
  s->page->processMessage(PageMsgActivatePage, 0);
  Select(*s, s->rangeType, 1);
  Select(*s, s->year, 0);  // every year
  Select(*s, s->period, 0);
  Select(*s, s->accounts, 0);  // "All"
  HTaxGroup* groups = manager->GetGroups();
  s->pairs = groups ? groups->size() : 0;
  if (groups)
    for (const auto& entry : *groups) g_washParts += entry.second ? entry.second->m_WashSubGroups.size() : 0;
  g_screen = s;
  state = 1;
  return true;
}

// The fastest of three plain selects of the client's trades: the columns the
// pairs are made of, without formatting.
double BareRead(long long& rows) {
  const std::string sql =
      "select t.trans_id, t.trans_dttrade, t.sym_name, t.trans_qty, t.trans_unitprice, t.trans_commission, "
      "t.trans_total, t.trans_action, t.acct_id, a.acct_name from trans_table t join accts_table a on a.acct_id = "
      "t.acct_id where a.client_id = " +
      std::to_string(kClient);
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

// range(0): 5 the Wash Sale Event Summary, 6 the Gain/Loss Group Details.
void BM_WashReportsAllAccounts(benchmark::State& state) {
  if (!Ready()) {
    state.SkipWithError("no database");
    return;
  }
  const int kind = static_cast<int>(state.range(0));
  Screen& s = *g_screen;
  s.view.SetCurSel(kind);
  BenchList& list = kind == ReportsViewTypeWashSales ? s.wash : s.groups;
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    list.Clear();
    state.ResumeTiming();
    const auto t0 = Clock::now();
    if (kind == ReportsViewTypeWashSales)
      s.page->refreshWashSales();
    else
      s.page->refreshGrouping();
    const double seconds = Seconds(t0, Clock::now());
    if (list.GetCount() == 0) {
      state.SkipWithError("the list holds no rows");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
  }
  long long bareRows = 0;
  const double bare = BareRead(bareRows);
  const double mean = total / static_cast<double>(state.iterations());
  const int rows = list.GetCount();
  state.counters["list_rows"] = rows;
  state.counters["pairs"] = static_cast<double>(s.pairs);
  state.counters["wash_parts"] = static_cast<double>(g_washParts);
  state.counters["bare_rows"] = static_cast<double>(bareRows);
  state.counters["bare_read_ms"] = bare * 1000.0;
  state.counters["ratio_to_read"] = mean / bare;
  std::fprintf(stderr, "kind %d: %.0f ms for %d rows of %zu pairs (%zu wash parts), bare read %.0f ms, ratio %.2f\n",
               kind, mean * 1000.0, rows, s.pairs, g_washParts, bare * 1000.0, mean / bare);
}
BENCHMARK(BM_WashReportsAllAccounts)->DenseRange(5, 6)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
