// Speed of the tax files written from a large grouping: 100,000 gain/loss
// pairs of 200 stocks in one account, one in ten a washed loss whose
// disallowed loss sits in the basis of the next pair.
// - The TXF version 042 Schedule D file (id 34) and the gain/loss CSV (id 30),
//   each the least of three runs, with its ratio to its floor: a plain writer
//   of the same bytes (snprintf into a buffer made, every page of it
//   touched, before the timing; one write), the least of three. The two
//   files must be the same, or the benchmark fails.
// Targets: the TXF file under 0.3 s and within 3 times the floor.
#include <benchmark/benchmark.h>

#include "bench/BenchCheck.h"
#include "bench/BenchDatabase.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// The floor: a plain writer of the very file the export writes (its bytes
// compared after the run), the records formatted with snprintf into one
// buffer and written to a file, best of three. What it formats is made
// before anything is timed: each pair's symbol, dates and amounts, in the
// file's order (by symbol, then as the pairs were made), and the buffer,
// every page of it written once: a buffer of this size comes from its own
// mapping, which a new one would fault in afresh on every run, and that is
// no part of the least work. Each run formats into that buffer again.
struct PlainRecord {
  int symbol;
  int boughtMonth, boughtDay, boughtYear, soldMonth, soldDay, soldYear;
  double cost, proceeds, wash;  // wash 0 when the pair has no wash line
};

std::vector<PlainRecord> PlainRecords() {
  std::vector<PlainRecord> records;
  records.reserve(static_cast<size_t>(kPairs));
  for (int s = 0; s < kSymbols; ++s)
    for (int i = s; i < kPairs; i += kSymbols) {
      PackedTime bought = 0, sold = 0;
      PairDates(i, bought, sold);
      const HDateTime b(bought), d(sold);
      // The commission of each trade is 1; the pair after a washed one
      // carries its disallowed loss in its cost.
      records.push_back({s, b.GetMonth(), b.GetDay(), b.GetYear(), d.GetMonth(), d.GetDay(), d.GetYear(),
                         100 * BuyPrice(i) + 1 + (i % 10 == 1 ? 302.0 : 0.0), 100 * SellPrice(i) - 1,
                         i % 10 == 0 ? 302.0 : 0.0});
    }
  return records;
}

// Seconds, or -1 when the file cannot be written.
double PlainWriterSeconds(int id, const std::string& path) {
  const bool txf = id == 34;
  const std::vector<PlainRecord> records = PlainRecords();
  std::vector<std::string> symbols;
  for (int s = 0; s < kSymbols; ++s) symbols.push_back(SymbolName(s));
  const HDateTime today = HDateTime::Now();
  char head[128];
  if (txf)
    std::snprintf(head, sizeof head, "V042\r\nAQuillmark\r\nD%02d/%02d/%04d\r\n^\r\n", today.GetMonth(),
                  today.GetDay(), today.GetYear());
  else
    std::snprintf(head, sizeof head, "Description,Date Acquired,Date Sold,Sales Price,Cost,Gain/Loss\r\n");
  // Room for every record (one with its wash line is under 160 bytes).
  std::vector<char> buffer(records.size() * 192 + sizeof head);
  std::memset(buffer.data(), ' ', buffer.size());
  double best = -1;
  for (int run = 0; run < 3; ++run) {
    const auto t0 = Clock::now();
    char* const begin = buffer.data();
    char* const end = begin + buffer.size();
    char* at = begin + std::snprintf(begin, buffer.size(), "%s", head);
    for (const PlainRecord& r : records) {
      if (end - at < 192) return -1;  // the buffer was too small: no figure
      const char* symbol = symbols[static_cast<size_t>(r.symbol)].c_str();
      if (txf) {
        at += std::snprintf(at, static_cast<size_t>(end - at),
                            "TD\r\nN321\r\nC1\r\nL1\r\nP100 %s sh.\r\nD%02d/%02d/%04d\r\nD%02d/%02d/%04d\r\n$%.2f\r\n"
                            "$%.2f\r\n",
                            symbol, r.boughtMonth, r.boughtDay, r.boughtYear, r.soldMonth, r.soldDay, r.soldYear,
                            r.cost, r.proceeds);
        if (r.wash != 0.0) at += std::snprintf(at, static_cast<size_t>(end - at), "$%.2f\r\n", r.wash);
        at += std::snprintf(at, static_cast<size_t>(end - at), "^\r\n");
      } else {
        at += std::snprintf(at, static_cast<size_t>(end - at),
                            "\"100 %s sh.\",\"%02d/%02d/%04d\",\"%02d/%02d/%04d\",\"%.2f\",\"%.2f\",\"%.2f\"\r\n",
                            symbol, r.boughtMonth, r.boughtDay, r.boughtYear, r.soldMonth, r.soldDay, r.soldYear,
                            r.proceeds, r.cost, r.proceeds - r.cost);
        if (r.wash != 0.0)
          at += std::snprintf(at, static_cast<size_t>(end - at),
                              "\"Wash Adj.\",\"%02d/%02d/%04d\",\"%02d/%02d/%04d\",\"\",\"%.2f\",\"%.2f\"\r\n",
                              r.boughtMonth, r.boughtDay, r.boughtYear, r.soldMonth, r.soldDay, r.soldYear, -r.wash,
                              r.wash);
      }
    }
    const size_t size = static_cast<size_t>(at - begin);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return -1;
    const bool written = std::fwrite(begin, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return -1;
    const double seconds = Seconds(t0, Clock::now());
    if (best < 0 || seconds < best) best = seconds;
  }
  return best;
}

// The offset of the first byte where the two files differ (0 when either
// cannot be read), -1 when they are the same.
long long FirstDifference(const std::string& a, const std::string& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return 0;
  const std::string ta((std::istreambuf_iterator<char>(fa)), std::istreambuf_iterator<char>());
  const std::string tb((std::istreambuf_iterator<char>(fb)), std::istreambuf_iterator<char>());
  const size_t n = std::min(ta.size(), tb.size());
  for (size_t i = 0; i < n; ++i)
    if (ta[i] != tb[i]) return static_cast<long long>(i);
  return ta.size() == tb.size() ? -1 : static_cast<long long>(n);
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
  // Each run's seconds; the figure is the least of them, as the floor's is.
  std::vector<double> runs;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const int result = HExporter().Export(id, &request);
    const double seconds = Seconds(t0, Clock::now());
    if (result != 0) {
      qmbench::Refused(state, "export failed");
      return;
    }
    state.SetIterationTime(seconds);
    runs.push_back(seconds);
  }
  if (runs.empty()) return;
  const double least = *std::min_element(runs.begin(), runs.end());
  const std::string floorPath = folder + "/plain_writer_" + file;
  const double floor = PlainWriterSeconds(id, floorPath);
  if (floor <= 0) {
    qmbench::Refused(state, "TaxExport: the floor's file could not be written");
    return;
  }
  // The floor is the least work only of the same file: an export that wrote
  // other bytes (fewer records, other figures) has no figure to give.
  const long long differs = FirstDifference(request.m_FilePath, floorPath);
  if (differs >= 0) {
    qmbench::Refused(state, std::string("TaxExport: the export's ") + file + " (" +
                                std::to_string(std::filesystem::file_size(request.m_FilePath)) +
                                " bytes) is not the floor's (" + std::to_string(std::filesystem::file_size(floorPath)) +
                                " bytes) from byte " + std::to_string(differs) + " on");
    return;
  }
  std::string each;
  for (double r : runs) {
    char one[32];
    std::snprintf(one, sizeof one, "%s%.0f", each.empty() ? "" : " ", r * 1000.0);
    each += one;
  }
  const auto bytes = std::filesystem::file_size(request.m_FilePath);
  state.counters["pairs"] = kPairs;
  state.counters["file_MB"] = static_cast<double>(bytes) / 1048576.0;
  state.counters["floor_ms"] = floor * 1000.0;
  state.counters["ratio"] = least / floor;
  std::printf("export id %d (%s, %llu bytes): %.0f ms for %d pairs (the least of its runs: %s ms); floor (a plain "
              "writer of the same bytes: snprintf into a buffer made beforehand, one write) %.0f ms (the least of 3); "
              "ratio %.2f\n",
              id, file, static_cast<unsigned long long>(bytes), least * 1000.0, kPairs, each.c_str(), floor * 1000.0,
              least / floor);
}

void BM_TxfScheduleD042_100k(benchmark::State& state) { ExportFile(state, 34, "schedule_d.txf"); }
BENCHMARK(BM_TxfScheduleD042_100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_GainLossCsv_100k(benchmark::State& state) { ExportFile(state, 30, "gain_loss.csv"); }
BENCHMARK(BM_GainLossCsv_100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
