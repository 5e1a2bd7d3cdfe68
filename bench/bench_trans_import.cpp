// The transaction-file import end to end: a 100,000-row file in the
// program's own layout (2,000 symbols, none stored yet) read through the
// designations of the built-in "QM 3.X file" profile into a fresh database:
// the source load, BuildRows, Parse, SaveNewSymbols (every new symbol given
// Stock), the amount check of every row and CommitImport. Beside it a bare
// multi-row INSERT of the same 100,000 trans_table rows in one transaction.
// Counters: the import's time, the bare insert's time, their ratio and the
// process's peak resident memory after the import.
// Targets: a ratio of at most 3, peak memory under 200 MB.
#include <benchmark/benchmark.h>

#include "bench/BenchDatabase.h"

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/HChunkBuffer.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "import/HTransFileSource.h"
#include "import/HTransImporter.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSymbolCache.h"
#include "model/transactions/TransRecord.h"
#include "platform/ProgressJob.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr int kRows = 100000;
constexpr int kSymbols = 2000;

struct Row {
  std::string date, settle, symbol;
  bool buy;
  int qty;
  double price, commission, total;
};

std::string SymbolName(int s) {
  char name[16];
  std::snprintf(name, sizeof name, "TI%04d", s);
  return name;
}

std::vector<Row> MakeRows() {
  std::vector<Row> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    Row r;
    const int day = 1 + (i / 4000) % 28;
    const int second = i % 4000;
    char text[32];
    std::snprintf(text, sizeof text, "01/%02d/2009 %02d:%02d:%02d", day, 9 + second / 3600, (second / 60) % 60,
                  second % 60);
    r.date = text;
    std::snprintf(text, sizeof text, "01/%02d/2009 00:00:00", day + 3 > 28 ? 28 : day + 3);
    r.settle = text;
    r.symbol = SymbolName(i % kSymbols);
    r.buy = (i / kSymbols) % 2 == 0;
    r.qty = 1 + i % 50;
    r.price = 20.0 + (i % 13) * 0.25;
    r.commission = 7.95;
    r.total = r.buy ? r.qty * r.price + r.commission : r.qty * r.price - r.commission;
    rows.push_back(r);
  }
  return rows;
}

std::string Money(double v) { return FormatNumber(v, true, 2, false); }

// The file as the program writes its own transaction files.
std::string WriteFile(const std::vector<Row>& rows) {
  const std::string path = qmbench::Home() + "/own_layout_100k.csv";
  std::ofstream out(path, std::ios::binary);
  out << "Date Transacted,Date Settled,Action,Quantity,Symbol,Description,Price,Commission,Sec. Fee,Misc. Fee,"
         "Fed. Tax,Ex./Assign Basis Adj,Basis Adj,Amount,Account,ID,Note\r\n";
  for (const Row& r : rows)
    out << r.date << ',' << r.settle << ',' << (r.buy ? "Buy" : "Sell") << ',' << r.qty << ',' << r.symbol << ','
        << r.symbol << " CORP," << Money(r.price) << ',' << Money(r.commission) << ",0.00,0.00,0.00,0.00,0.00,\""
        << (r.buy ? "-" : "") << Money(r.total) << "\",Bench,,\r\n";
  return path;
}

bool Fresh(Database* db) {
  HSymbolCache::Destroy();
  return db->ReCreateDB() &&
         db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                     "client_id, acct_start_cash) values (1, 'Bench', 0, 0, 1, 1010, 1, 0)");
}

// The designations of the built-in profile: column name -> file field.
bool ProfileDesignation(Database* db, std::map<std::string, int>& designation) {
  DBQueryResult result;
  if (!db->Select("select imp_col_order from imp_profile_table where imp_profile_name = 'QM 3.X file'", result) ||
      result.size() != 1)
    return false;
  std::vector<std::string> names;
  SplitList(result[0][0], names);
  for (size_t i = 0; i < names.size(); ++i) designation[Trim(names[i])] = static_cast<int>(i);
  return !designation.empty();
}

long ResidentKb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// Seconds of each step of the last import, for the printed breakdown.
struct StepFigures {
  std::string name;
  double seconds;
  long residentKb;
};
std::vector<StepFigures> g_steps;

// The whole import; false when a step fails. It runs on a worker, as the
// import wizard runs it.
bool ImportSteps(Database* db, const std::string& path, const platform::ProgressReport& report) {
  g_steps.clear();
  auto last = Clock::now();
  auto step = [&](const char* name) {
    const auto now = Clock::now();
    g_steps.push_back({name, Seconds(last, now), ResidentKb()});
    last = now;
  };
  std::ifstream in(path, std::ios::binary);
  HChunkBuffer buffer;
  std::vector<char> block(1 << 16);
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
    buffer.Append(block.data(), static_cast<std::size_t>(in.gcount()));

  HTransFileSource source(new HLineReader(','));
  if (!source.Load(buffer)) return false;
  buffer.Clear();
  step("source load");
  std::map<std::string, int> designation;
  if (!ProfileDesignation(db, designation)) return false;

  HTransImporter importer;
  std::multimap<std::string, std::string*> actionCells;
  importer.BuildRows(source.GetDataRows(), designation, actionCells, {}, {});
  source.GetDataRows().clear();
  step("BuildRows");
  if (!importer.Parse()) return false;
  step("Parse");

  std::map<int, std::set<std::string>> classification;
  classification[0] = importer.m_NewSymbols;
  if (!importer.SaveNewSymbols(classification)) return false;
  step("SaveNewSymbols");

  // The wizard puts the chosen account's id in place of the file's account.
  for (HRow& row : importer.m_Rows) row[TransColumnAcctId] = "1";
  for (std::size_t position = 0; position < importer.m_Rows.size();) {
    double computed = 0.0;
    const int result = importer.CheckRowAmount(position, importer.m_Rows[position], computed);
    if (result != 2) ++position;
  }
  step("CheckRowAmount walk");
  const bool committed = importer.CommitImport(report);
  step("CommitImport");
  return committed;
}

bool RunImport(Database* db, const std::string& path) {
  return platform::RunWithProgress(
      "Import", [&](const platform::ProgressReport& report) { return ImportSteps(db, path, report); });
}

std::string Scaled(double v) { return std::to_string(std::llround(v * 1000000.0)); }

std::string UtcDate(const std::string& text) {
  HDateTime d(text);
  d.LocalToUtc();
  return "'" + DateTimeToSql(d.GetValue()) + "'";
}

// The same rows as bare multi-row INSERTs in one transaction (the symbols
// are put in first, untimed); seconds, or -1.
double BareInsert(Database* db, const std::vector<Row>& rows) {
  std::string symbols = "insert into sym_table (sym_name, sym_research, sym_type) values ";
  for (int s = 0; s < kSymbols; ++s) symbols += std::string(s ? ", " : "") + "('" + SymbolName(s) + "', '" + SymbolName(s) + "', 0)";
  if (!db->Execute(symbols)) return -1;
  const auto t0 = Clock::now();
  if (!db->BeginTransaction()) return -1;
  const std::string head =
      "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_commission, "
      "trans_dttrade, trans_dtsettle, trans_dtjrnl, trans_sec_fee, trans_misc_fee, trans_fed_tax, trans_total, "
      "acct_id, sym_name, trans_dup, trans_exassadj, trans_baseadj) values ";
  std::string sql;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    sql += sql.empty() ? head : ", ";
    sql += std::string("(") + (r.buy ? "0, 1" : "2, 2") + ", 1, " + Scaled(r.qty) + ", " + Scaled(r.price) + ", " +
           Scaled(r.commission) + ", " + UtcDate(r.date) + ", " + UtcDate(r.settle) + ", " + UtcDate(r.date) +
           ", 0, 0, 0, " + Scaled(r.buy ? -r.total : r.total) + ", 1, '" + r.symbol + "', 0, 0, 0)";
    if ((i + 1) % 500 == 0 || i + 1 == rows.size()) {
      if (!db->Execute(sql)) {
        db->EndTransaction(2);
        return -1;
      }
      sql.clear();
    }
  }
  if (!db->EndTransaction(1)) return -1;
  return Seconds(t0, Clock::now());
}

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_TransFileImport100k(benchmark::State& state) {
  if (!qmbench::StartSharedDatabase()) {
    state.SkipWithError("database start failed");
    return;
  }
  Database* db = Database::Instance();
  // What the process holds with the server running, before any row exists.
  const long baseKb = ResidentKb();
  // The generated rows are not kept during the import.
  const std::string path = WriteFile(MakeRows());
  double importSeconds = 0.0;
  long peakKb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!Fresh(db)) {
      state.SkipWithError("fresh database failed");
      return;
    }
    state.ResumeTiming();
    const auto t0 = Clock::now();
    const bool ok = RunImport(db, path);
    importSeconds += Seconds(t0, Clock::now());
    if (!ok) {
      state.SkipWithError("import failed");
      return;
    }
    peakKb = PeakKb();
  }
  importSeconds /= static_cast<double>(state.iterations());
  DBQueryResult count;
  db->Select("select count(*) from trans_table", count);
  const std::string stored = count.size() ? count[0][0] : "?";
  if (!Fresh(db)) return;
  const std::vector<Row> rows = MakeRows();
  double bare = -1;
  platform::RunWithProgress("Bare insert", [&](const platform::ProgressReport&) {
    bare = BareInsert(db, rows);
    return bare > 0;
  });
  state.counters["import_ms"] = importSeconds * 1000.0;
  state.counters["bare_insert_ms"] = bare * 1000.0;
  state.counters["ratio"] = bare > 0 ? importSeconds / bare : 0.0;
  state.counters["peak_MB"] = peakKb / 1024.0;
  state.counters["server_alone_MB"] = baseKb / 1024.0;
  for (const StepFigures& s : g_steps)
    std::printf("  %-20s %8.0f ms, %6.1f MB resident after it\n", s.name.c_str(), s.seconds * 1000.0, s.residentKb / 1024.0);
  std::printf("transaction-file import, 100,000 rows (%s stored): %.0f ms; bare INSERT %.0f ms; ratio %.2f "
              "(target 3); peak memory %.1f MB (%.1f MB resident with the server alone; target 200)\n",
              stored.c_str(), importSeconds * 1000.0, bare * 1000.0, bare > 0 ? importSeconds / bare : 0.0,
              peakKb / 1024.0, baseKb / 1024.0);
}
BENCHMARK(BM_TransFileImport100k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
