// Speed of the tax files written from a large grouping: 100,000 gain/loss
// pairs of 200 stocks in one account, one in ten a washed loss whose
// disallowed loss sits in the basis of the next pair.
// - The TXF version 042 Schedule D file (id 34) and the gain/loss CSV (id 30),
//   each with its ratio to its floor: the same records formatted with plain
//   snprintf and written to a file.
// Targets: the TXF file under 0.3 s and within 3 times the floor.
#include <benchmark/benchmark.h>

#include "bench/BenchCheck.h"
#include "bench/BenchDatabase.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HExportRequest.h"
#include "model/tax/HExporter.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HTaxSubGroup.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransActionRules.h"
#include "screens/ChangeNotification.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

const int kPairs = qmbench::Size(100000, 400);
constexpr int kSymbols = 200;
constexpr long long kFirstId = 16000001;
const char* const kClient = "taxexport16";
const char* const kAccount = "160";

std::string SymbolName(int s) {
  char name[16];
  std::snprintf(name, sizeof name, "TX%03d", s);
  return name;
}

// The two trades of pair i: bought on a day of 2004, sold 20 days later.
void PairDates(int i, PackedTime& bought, PackedTime& sold) {
  const int day = i % 300;
  bought = HDateTime(2004, 1 + day / 28 % 10, 1 + day % 28, 10, 0, 0).GetValue();
  sold = HDateTime(2004, 1 + day / 28 % 10 + 1, 1 + day % 28, 15, 0, 0).GetValue();
}

double BuyPrice(int i) { return 20.0 + i % 50; }
// Every tenth pair is a loss (washed); the others gain.
double SellPrice(int i) { return i % 10 == 0 ? BuyPrice(i) - 3.0 : BuyPrice(i) + 2.5; }

HTranItem* Item(long long id, int action, double price, PackedTime date, const std::string& symbol) {
  return new HTranItem(std::to_string(id), SecurityTypeStock, date, 0, action, TransPosOfAction(action), 0, price, price,
                       1.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 100 * price, 100, 0.0, 100, "Export 160", symbol, kAccount,
                       0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0);
}

// The grouping: pair i uses trades kFirstId + 2i (buy) and + 2i + 1 (sale).
HTaxGroup* MakeGrouping() {
  auto* groups = new HTaxGroup;
  double pendingWash = 0.0;  // the disallowed loss of the pair before, when it was washed
  for (int i = 0; i < kPairs; ++i) {
    const std::string symbol = SymbolName(i % kSymbols);
    PackedTime bought = 0, sold = 0;
    PairDates(i, bought, sold);
    auto* pair = new HTaxGroupPair(symbol);
    pair->m_Quantity = 100;
    pair->SetClose(Item(kFirstId + 2 * i + 1, TransActionSale, SellPrice(i), sold, symbol));
    pair->SetOpen(Item(kFirstId + 2 * i, TransActionBuy, BuyPrice(i), bought, symbol));
    if (pendingWash > 0.0) {
      HTaxSubGroupOpen basis;
      basis.m_fBasisAdjShares = 100;
      basis.m_fBasisAdjDollars = pendingWash;
      basis.m_AcquiredDate = HDateTime(bought);
      pair->m_BasisSubGroups.push_back(basis);
      pendingWash = 0.0;
    }
    if (i % 10 == 0) {
      HTaxSubGroupClose wash;
      wash.m_fWashShares = 100;
      wash.m_fWashDollars = 302.0;  // the loss with both commissions
      pair->m_WashSubGroups.push_back(wash);
      pendingWash = wash.m_fWashDollars;
    }
    groups->Add(pair);
  }
  return groups;
}

// The floor: the same records (one per pair, its wash line where it has one)
// formatted with plain snprintf into one buffer and written to a file, best
// of three; seconds, or -1 when the file cannot be written.
double PlainFormatterSeconds(const std::string& path) {
  double best = -1;
  for (int run = 0; run < 3; ++run) {
    const auto t0 = Clock::now();
    std::string text;
    text.reserve(static_cast<size_t>(kPairs) * 80);
    char line[256];
    for (int i = 0; i < kPairs; ++i) {
      PackedTime bought = 0, sold = 0;
      PairDates(i, bought, sold);
      const HDateTime b(bought), d(sold);
      const int n = std::snprintf(line, sizeof line,
                                  "TD\r\nN321\r\nC1\r\nL1\r\nP100 %s\r\nD%02d/%02d/%04d\r\nD%02d/%02d/%04d\r\n"
                                  "$%.2f\r\n$%.2f\r\n",
                                  SymbolName(i % kSymbols).c_str(), b.GetMonth(), b.GetDay(), b.GetYear(),
                                  d.GetMonth(), d.GetDay(), d.GetYear(), 100 * BuyPrice(i) + 1,
                                  100 * SellPrice(i) - 1);
      text.append(line, static_cast<size_t>(n));
      if (i % 10 == 0) {
        const int w = std::snprintf(line, sizeof line, "$%.2f\r\n", 302.0);
        text.append(line, static_cast<size_t>(w));
      }
      text.append("^\r\n");
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return -1;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !written) return -1;
    const double seconds = Seconds(t0, Clock::now());
    if (best < 0 || seconds < best) best = seconds;
  }
  return best;
}

bool Ready() {
  static int state = 0;
  if (state != 0) return state > 0;
  state = -1;
  if (!qmbench::StartSharedDatabase()) return false;
  Database* db = Database::Instance();
  std::string symbols = "insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values ";
  for (int s = 0; s < kSymbols; ++s)
    symbols += std::string(s ? ", " : "") + "('" + SymbolName(s) + "', '" + SymbolName(s) + "', 0, 'Export bench')";
  if (!db->Execute(symbols) ||
      !db->Execute(std::string("insert into client_table (client_id, client_name, client_first, user_id) values (16, '") +
                   kClient + "', 'bench', 1)") ||
      !db->Execute(std::string("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, "
                               "brok_id, client_id, acct_start_cash) values (") +
                   kAccount + ", 'Export 160', 0, 0, 1, 1010, 16, 0)"))
    return false;
  if (!AcctRptPrefTable::Instance()->AddAccountDefaults(kAccount)) return false;

  // The trades behind the pairs.
  std::vector<std::string> statements;
  std::string sql;
  for (int i = 0; i < kPairs; ++i) {
    PackedTime bought = 0, sold = 0;
    PairDates(i, bought, sold);
    for (int side = 0; side < 2; ++side) {
      const double price = side ? SellPrice(i) : BuyPrice(i);
      if (sql.empty())
        sql = "insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
              "trans_commission, trans_dttrade, trans_total, acct_id, sym_name) values ";
      else
        sql += ", ";
      sql += "(" + std::to_string(kFirstId + 2 * i + side) + (side ? ", 2, 2" : ", 0, 1") + ", 1, 100000000, " +
             std::to_string(static_cast<long long>(price * 1000000)) + ", 1000000, '" +
             DateTimeToSql(side ? sold : bought) + "', " +
             std::to_string(static_cast<long long>(price * 100000000)) + ", " + kAccount + ", '" +
             SymbolName(i % kSymbols) + "')";
      if ((2 * i + side + 1) % 1000 == 0) {
        statements.push_back(sql);
        sql.clear();
      }
    }
  }
  if (!sql.empty()) statements.push_back(sql);
  if (!db->BeginTransaction()) return false;
  for (const std::string& s : statements) {
    if (!db->Execute(s)) {
      db->EndTransaction(2);
      return false;
    }
  }
  if (!db->EndTransaction(1)) return false;

  state = 1;
  return true;
}

// What each export relies on, made again before every benchmark, whatever
// the benchmarks before it in this process left: the client selected, the
// symbol cache and the report-method cache read after this benchmark's
// symbols and account were stored (either may have been loaded before they
// existed, and a pair whose security type its account does not report is
// left out of the files), no change pending for the grouping, and the
// grouping itself. False when any of it is refused.
bool SetUp() {
  if (!Ready() || !HSession::Instance()->SelectClient(kClient)) return false;
  HSymbolCache::Invalidate(SymbolReloadAll, {});
  HSymbolCache* symbols = HSymbolCache::Instance();
  if (!symbols || symbols->GetSymbolType(SymbolName(0)) != SecurityTypeStock) return false;
  if (!AcctRptPrefTable::Instance()->Load()) return false;
  CreateGroupManager();
  ApplyDataChanges();
  GetGroupManager()->SetGroupings(nullptr, MakeGrouping());
  return true;
}

void ExportFile(benchmark::State& state, int id, const char* file) {
  if (!SetUp()) {
    qmbench::Refused(state, "TaxExport: the set-up was refused");
    return;
  }
  const std::string folder = qmbench::Home() + "/export";
  std::filesystem::create_directories(folder);
  HExportRequest request;
  request.m_AcctId = "-1";
  request.m_AcctName = "All Accounts";
  request.m_FilePath = folder + "/" + file;
  request.m_DateFrom = HDateTime(2004, 1, 1, 0, 0, 0);
  request.m_DateTo = HDateTime(2004, 12, 31, 23, 59, 59);
  request.m_Precision = 2;
  double total = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const int result = HExporter().Export(id, &request);
    const double seconds = Seconds(t0, Clock::now());
    if (result != 0) {
      qmbench::Refused(state, "export failed");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
  }
  const double perRun = state.iterations() > 0 ? total / static_cast<double>(state.iterations()) : 0;
  const double floor = PlainFormatterSeconds(folder + "/plain_formatter.txt");
  if (floor <= 0) {
    qmbench::Refused(state, "TaxExport: the floor's file could not be written");
    return;
  }
  // An export that wrote fewer records than there are pairs has no figure to
  // give (the floor writes each pair once).
  const auto written = std::filesystem::file_size(request.m_FilePath);
  if (written * 2 < std::filesystem::file_size(folder + "/plain_formatter.txt")) {
    qmbench::Refused(state, "TaxExport: the export wrote " + std::to_string(written) + " bytes for " +
                                std::to_string(kPairs) + " pairs");
    return;
  }
  state.counters["pairs"] = kPairs;
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(request.m_FilePath)) / 1048576.0;
  state.counters["floor_ms"] = floor * 1000.0;
  state.counters["ratio"] = perRun / floor;
  std::printf("export id %d (%s): %.3f s for %d pairs; floor (the same records formatted with plain snprintf and "
              "written) %.3f s; ratio %.2f\n",
              id, file, perRun, kPairs, floor, perRun / floor);
}

void BM_TxfScheduleD042_100k(benchmark::State& state) { ExportFile(state, 34, "schedule_d.txf"); }
BENCHMARK(BM_TxfScheduleD042_100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_GainLossCsv_100k(benchmark::State& state) { ExportFile(state, 30, "gain_loss.csv"); }
BENCHMARK(BM_GainLossCsv_100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
