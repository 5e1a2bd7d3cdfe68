// The transaction-file import end to end: a 100,000-row file in the
// program's own layout (2,000 symbols, none stored yet) read through the
// designations of the built-in "QM 3.X file" profile into a fresh database:
// the source load, BuildRows, Parse, SaveNewSymbols (every new symbol given
// Stock), the amount check of every row and CommitImport, whose phases are
// timed by the status texts it reports.
//
// The floor: the very rows the import stored, read back and written as
// multi-row INSERT statements before any timing starts, executed in one
// transaction, commit included (into a fresh database holding the account
// and the symbols). Nothing but the server's own work is timed there. The
// import and the floor run three times each, in turn, and each figure is the
// least of its runs (the first import's time is printed as well).
//
// The split of the import's time: the date conversion and the whole literal
// building of the rows the commit writes (the schema's translation, as the
// table load runs it), timed on their own; the floor at several statement
// sizes; the longest time the commit went without a progress report.
//
// The timed import runs without the group manager, as the import alone; it
// then runs once more with the program's engine in place (client selected,
// corporate-action engine, group manager), so that the commit's regroup of
// the 100,000 trades and its progress through it are shown as well.
//
// Counters: the import's time, the floor, their ratio, the peak resident
// memory and the memory of the server alone before any row exists.
// Targets: a ratio of at most 1.5 and under 6 s, peak memory under 200 MB
// beyond the server's.
#include <benchmark/benchmark.h>

#include "bench/BenchCheck.h"
#include "bench/BenchDatabase.h"
#include "bench/BenchRefusal.h"
#include "bench/OwnLayoutImport.h"
#include "bench/RawSelect.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/SqlLiteral.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/TransRecord.h"
#include "platform/ProgressJob.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// QM_TRANS_IMPORT_ROWS=N sets another number of rows (1000000 for the
// million-row run, compared by hand with the 100,000-row one); the run with
// the engine in place and the floors other than the 500-row one are left out
// at a size given that way.
int RowsAsked() {
  const char* text = std::getenv("QM_TRANS_IMPORT_ROWS");
  return text && std::atoi(text) > 0 ? std::atoi(text) : 0;
}
const bool kSizeAsked = RowsAsked() > 0;
const int kRows = kSizeAsked ? RowsAsked() : qmbench::Size(100000, 200);
const int kSymbols = qmbench::OwnLayoutSymbols();

long ResidentKb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// A progress window that notes when each report came: the commit's phases
// are told apart by their status texts, and the longest silence shows how
// often the user sees the progress move.
class PhaseClock : public platform::ProgressWindow {
 public:
  struct Mark {
    Clock::time_point at;
    std::string text;  // empty for a percentage
  };
  void Begin(const std::string&) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_open = true;
  }
  void SetStatusText(const std::string& text) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_marks.push_back({Clock::now(), text});
  }
  void SetPercent(int) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    const auto now = Clock::now();
    // Percentages come often; one mark per millisecond is enough.
    if (!m_marks.empty() && m_marks.back().text.empty() && now - m_marks.back().at < std::chrono::milliseconds(1))
      return;
    m_marks.push_back({now, std::string()});
  }
  void RunModal() override {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ended.wait(lock, [this] { return !m_open; });
  }
  void End() override {
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      m_open = false;
    }
    m_ended.notify_all();
  }
  std::vector<Mark> Marks() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_marks;
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_marks.clear();
  }

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_ended;
  bool m_open = false;
  std::vector<Mark> m_marks;
};

// Seconds of each step of the last import, for the printed breakdown.
struct StepFigures {
  std::string name;
  double seconds;
  long residentKb;
};
std::vector<StepFigures> g_steps;
Clock::time_point g_commitStart, g_commitEnd;
// The rows the last commit wrote, as the commit gave them to the table load.
std::unique_ptr<HTable> g_committedRows;

// The whole import; false when a step fails. It runs on a worker, as the
// import wizard runs it.
bool ImportSteps(Database* db, const std::string& path, const platform::ProgressReport& report) {
  g_steps.clear();
  auto last = Clock::now();
  auto step = [&](const char* name) {
    const auto now = Clock::now();
    const std::string done = name;
    if (done == "CommitImport") g_commitEnd = now;
    g_steps.push_back({done, Seconds(last, now), ResidentKb()});
    last = now;
    if (done == "CheckRowAmount walk") g_commitStart = Clock::now();
  };
  // Kept (outside the timing) for the split of the literal building.
  g_committedRows = std::make_unique<HTable>();
  return qmbench::ImportOwnLayoutFile(db, path, report, step, g_committedRows.get());
}

bool RunImport(Database* db, const std::string& path, PhaseClock& clock) {
  platform::WorkerProgressRunner runner(&clock);
  platform::ProgressRunner* previous = platform::GetProgressRunner();
  platform::SetProgressRunner(&runner);
  const bool ok = platform::RunWithProgress(
      "Import", [&](const platform::ProgressReport& report) { return ImportSteps(db, path, report); });
  platform::SetProgressRunner(previous);
  return ok;
}

// The commit's phases by the status texts it reported, and the longest
// time without any report.
// Returns the seconds of each phase by its text.
std::map<std::string, double> PrintCommitPhases(const std::vector<PhaseClock::Mark>& marks) {
  std::map<std::string, double> durations;
  std::vector<std::pair<std::string, Clock::time_point>> phases;
  Clock::time_point previous = g_commitStart;
  double longest = 0.0;
  std::string longestIn;
  std::string current = "(before the first report)";
  for (const PhaseClock::Mark& mark : marks) {
    if (mark.at < g_commitStart) continue;
    const double gap = Seconds(previous, mark.at);
    if (gap > longest) {
      longest = gap;
      longestIn = current;
    }
    previous = mark.at;
    // The commit repeats a long phase's text with its seconds so far: the
    // same phase.
    std::string text = mark.text;
    const size_t seconds = text.rfind(" (");
    if (seconds != std::string::npos && text.size() > 3 && text.compare(text.size() - 3, 3, " s)") == 0)
      text.erase(seconds);
    if (!text.empty() && text != current) {
      phases.emplace_back(text, mark.at);
      current = text;
    }
  }
  const double tail = Seconds(previous, g_commitEnd);
  if (tail > longest) {
    longest = tail;
    longestIn = current + " (to the end)";
  }
  for (size_t i = 0; i < phases.size(); ++i) {
    const Clock::time_point end = i + 1 < phases.size() ? phases[i + 1].second : g_commitEnd;
    std::printf("    commit: %-28s %8.0f ms\n", phases[i].first.c_str(), Seconds(phases[i].second, end) * 1000.0);
    durations[phases[i].first] += Seconds(phases[i].second, end);
  }
  std::printf("    commit: longest time without a progress report %.0f ms (in \"%s\")\n", longest * 1000.0,
              longestIn.c_str());
  return durations;
}

// The date conversion alone, then the whole literal building, of the rows
// the commit wrote: what the table load does with every cell before the
// server sees a statement (a value equal to the one above it in its column
// reuses that one's literal, as the load does). Seconds of each.
std::pair<double, double> LiteralBuilding(Database* db, const HTable& rows) {
  const DBSchemaDef* schema = db->GetSchemaMgr() ? db->GetSchemaMgr()->get("trans_schema") : nullptr;
  if (!schema) return {-1, -1};
  std::vector<int> dateCells;
  for (unsigned int i = 0; i < schema->getNumOfNodes(); ++i)
    if (schema->node(static_cast<int>(i))->m_type == eDateTime) dateCells.push_back(static_cast<int>(i));
  std::size_t sink = 0;
  auto t0 = Clock::now();
  {
    std::vector<const std::string*> last(schema->getNumOfNodes(), nullptr);
    for (const HRow& row : rows)
      for (int cell : dateCells) {
        if (static_cast<std::size_t>(cell) >= row.size()) continue;
        if (last[cell] && *last[cell] == row[cell]) continue;
        sink += DBSchemaDef::FixDate(row[cell]).size();
        last[cell] = &row[cell];
      }
  }
  const double dates = Seconds(t0, Clock::now());
  t0 = Clock::now();
  {
    std::vector<std::string> lastValue(schema->getNumOfNodes()), lastLiteral(schema->getNumOfNodes());
    std::string name;
    for (const HRow& row : rows) {
      std::string values;
      for (size_t i = 0; i < row.size(); ++i) {
        if (i) values += ", ";
        if (!lastLiteral[i].empty() && lastValue[i] == row[i]) {
          values += lastLiteral[i];
          continue;
        }
        std::string literal = row[i];
        name.clear();
        schema->translate(schema->node(static_cast<int>(i)), literal, name, false);
        values += literal;
        lastValue[i] = row[i];
        lastLiteral[i] = std::move(literal);
      }
      sink += values.size();
    }
  }
  const double literals = Seconds(t0, Clock::now());
  benchmark::DoNotOptimize(sink);
  return {dates, literals};
}

// The stored rows as SQL literals, every column but the generated id: the
// server's own texts (no conversion of dates or amounts), so the floor's
// statements store exactly what the import stored.
bool ReadStoredRows(Database* db, std::string& columns, std::vector<std::string>& tuples) {
  const DBSchemaDef* schema = db->GetSchemaMgr() ? db->GetSchemaMgr()->get("trans_schema") : nullptr;
  if (!schema) return false;
  std::vector<std::string> names;
  for (const auto& node : *schema)
    if (node->m_name != "trans_id") names.push_back(node->m_name);
  std::string select = "select ";
  for (size_t i = 0; i < names.size(); ++i) {
    select += (i ? ", " : "") + names[i];
    columns += (i ? ", " : "") + names[i];
  }
  select += " from trans_table order by trans_id";
  tuples.clear();
  tuples.reserve(kRows);
  return qmbench::RawSelectEach(select, [&](char** row, unsigned count) {
    std::string tuple = "(";
    for (unsigned i = 0; i < count; ++i) {
      if (i) tuple += ", ";
      tuple += row[i] ? "'" + SqlEscape(row[i]) + "'" : std::string("NULL");
    }
    tuples.push_back(tuple + ")");
  });
}

bool FreshWithSymbols(Database* db) {
  if (!qmbench::FreshWithBenchAccount(db)) return false;
  std::string symbols = "insert into sym_table (sym_name, sym_research, sym_type) values ";
  for (int s = 0; s < kSymbols; ++s)
    symbols += std::string(s ? ", " : "") + "('" + qmbench::OwnLayoutSymbol(s) + "', '" + qmbench::OwnLayoutSymbol(s) + "', 0)";
  return db->Execute(symbols);
}

// The floor: the prebuilt statements of rowsPerStatement rows each executed
// in one transaction, commit included; seconds, or -1.
double Floor(Database* db, const std::string& columns, const std::vector<std::string>& tuples,
             size_t rowsPerStatement) {
  if (!FreshWithSymbols(db)) return -1;
  if (qmbench::RefusalAsked("floor") && !qmbench::RefuseWrites(db, "trans_table", "insert")) return -1;
  std::vector<std::string> statements;
  const std::string head = "insert into trans_table (" + columns + ") values ";
  for (size_t i = 0; i < tuples.size(); i += rowsPerStatement) {
    std::string sql = head;
    for (size_t j = i; j < std::min(tuples.size(), i + rowsPerStatement); ++j) {
      if (j != i) sql += ", ";
      sql += tuples[j];
    }
    statements.push_back(std::move(sql));
  }
  double seconds = -1;
  platform::RunWithProgress("Floor", [&](const platform::ProgressReport&) {
    const auto t0 = Clock::now();
    if (!db->BeginTransaction()) return false;
    for (const std::string& sql : statements) {
      if (!db->Execute(sql)) {
        db->EndTransaction(2);
        return false;
      }
    }
    if (!db->EndTransaction(1)) return false;
    seconds = Seconds(t0, Clock::now());
    return true;
  });
  return seconds;
}

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One timed import into a fresh database: its seconds, its steps and the
// reports of its commit.
struct ImportRun {
  double seconds = -1;
  std::vector<StepFigures> steps;
  std::vector<PhaseClock::Mark> marks;
  Clock::time_point commitStart, commitEnd;
};

bool TimedImport(Database* db, const std::string& path, ImportRun& run) {
  if (!qmbench::FreshWithBenchAccount(db)) return false;
  PhaseClock clock;
  const auto t0 = Clock::now();
  const bool ok = RunImport(db, path, clock);
  run.seconds = Seconds(t0, Clock::now());
  run.steps = g_steps;
  run.marks = clock.Marks();
  run.commitStart = g_commitStart;
  run.commitEnd = g_commitEnd;
  return ok;
}

// The import and its floor are each run three times, one after the other
// (import, floor, import, floor, import, floor), and each figure is the
// least of its runs: on a shared machine one run of either can take half as
// long again as the next, and the least is the work itself. The first
// import is the process's first touch of that much memory; its time and its
// ratio are printed as well.
constexpr int kRuns = 3;

void BM_TransFileImport100k(benchmark::State& state) {
  if (!qmbench::StartSharedDatabase()) {
    qmbench::Refused(state, "database start failed");
    return;
  }
  Database* db = Database::Instance();
  // What the process holds with the server running, before any row exists.
  const long baseKb = ResidentKb();
  // The generated rows are not kept during the import.
  const std::string path = qmbench::WriteOwnLayoutFile(kRows);
  std::vector<ImportRun> imports(kRuns);
  long peakKb = 0;
  std::string stored = "?";
  std::pair<double, double> building{-1, -1};
  std::string columns;
  std::vector<std::string> tuples;
  std::vector<double> floorRuns;
  size_t best = 0;
  auto floorRefused = [&](size_t rowsPerStatement) {
    qmbench::Refused(state, "TransFileImport: the floor's statements (" + std::to_string(rowsPerStatement) +
                                " rows each) were refused: " + std::to_string(db->GetErrorCode()));
  };
  for (auto _ : state) {
    if (!TimedImport(db, path, imports[0])) {
      qmbench::Refused(state, "import failed");
      return;
    }
    // The peak is the first import's: the floors' statements are held after it.
    peakKb = PeakKb();
    DBQueryResult count;
    db->Select("select count(*) from trans_table", count);
    if (count.size()) stored = count[0][0];
    // The split, outside the timed import.
    if (g_committedRows) building = LiteralBuilding(db, *g_committedRows);
    g_committedRows.reset();
    if (!ReadStoredRows(db, columns, tuples) || tuples.size() != static_cast<size_t>(kRows)) {
      qmbench::Refused(state, "TransFileImport: the stored rows were not read back");
      return;
    }
    for (int run = 0; run < kRuns; ++run) {
      if (run > 0 && !TimedImport(db, path, imports[run])) {
        qmbench::Refused(state, "TransFileImport: import run " + std::to_string(run + 1) + " failed");
        return;
      }
      floorRuns.push_back(Floor(db, columns, tuples, 500));
      if (floorRuns.back() <= 0) return floorRefused(500);
    }
    g_committedRows.reset();
    for (size_t run = 1; run < imports.size(); ++run)
      if (imports[run].seconds < imports[best].seconds) best = run;
    state.SetIterationTime(imports[best].seconds);
  }
  const double importSeconds = imports[best].seconds;
  const std::vector<StepFigures>& steps = imports[best].steps;
  const std::vector<PhaseClock::Mark>& marks = imports[best].marks;

  // The same import once more with the program's engine in place, as the
  // wizard runs it: the commit then applies the corporate actions and
  // regroups the 100,000 trades, which hold memory of the grouping's own.
  double engineSeconds = -1;
  PhaseClock engineClock;
  if (!kSizeAsked) {
    if (!qmbench::FreshWithBenchAccount(db) || !qmbench::StartImportEngine()) {
      qmbench::Refused(state, "TransFileImport: the engine could not be started for the second import");
      return;
    }
    const auto t0 = Clock::now();
    if (!RunImport(db, path, engineClock)) {
      qmbench::Refused(state, "TransFileImport: the import with the engine in place failed");
      return;
    }
    engineSeconds = Seconds(t0, Clock::now());
  }
  DestroyGroupManager();
  const long engineResidentKb = ResidentKb();
  const Clock::time_point engineCommitStart = g_commitStart, engineCommitEnd = g_commitEnd;
  g_committedRows.reset();
  std::map<size_t, double> floors;
  floors[500] = *std::min_element(floorRuns.begin(), floorRuns.end());
  for (size_t rowsPerStatement : {100, 2000}) {
    if (kSizeAsked) continue;
    floors[rowsPerStatement] = Floor(db, columns, tuples, rowsPerStatement);
    if (floors[rowsPerStatement] <= 0) return floorRefused(rowsPerStatement);
  }
  const double floor = floors[500];

  state.counters["import_ms"] = importSeconds * 1000.0;
  state.counters["floor_ms"] = floor * 1000.0;
  state.counters["ratio"] = importSeconds / floor;
  state.counters["first_import_ms"] = imports[0].seconds * 1000.0;
  state.counters["first_ratio"] = imports[0].seconds / floor;
  state.counters["peak_MB"] = peakKb / 1024.0;
  state.counters["server_alone_MB"] = baseKb / 1024.0;
  state.counters["beyond_server_MB"] = (peakKb - baseKb) / 1024.0;
  state.counters["with_engine_ms"] = engineSeconds * 1000.0;
  for (const StepFigures& s : steps)
    std::printf("  %-20s %8.0f ms, %6.1f MB resident after it\n", s.name.c_str(), s.seconds * 1000.0,
                s.residentKb / 1024.0);
  std::printf("  runs (import, floor):");
  for (int run = 0; run < kRuns; ++run)
    std::printf(" %.0f %.0f ms%s", imports[run].seconds * 1000.0, floorRuns[run] * 1000.0,
                run + 1 < kRuns ? ";" : "");
  std::printf("; the first import's ratio %.2f; the steps below are of the quickest import\n",
              imports[0].seconds / floor);
  // Where the first import, the process's first touch of the memory and of
  // the tablespace, spends what the quickest does not.
  if (best != 0) {
    std::printf("  the first import's steps:");
    for (const StepFigures& s : imports[0].steps) std::printf(" %s %.0f ms;", s.name.c_str(), s.seconds * 1000.0);
    std::printf("\n");
  }
  g_commitStart = imports[best].commitStart;
  g_commitEnd = imports[best].commitEnd;
  const std::map<std::string, double> phases = PrintCommitPhases(marks);
  std::printf("  split: date conversion of the stored rows %.0f ms; literal building (dates included) %.0f ms\n",
              building.first * 1000.0, building.second * 1000.0);
  {
    // Where the import's time goes, against the floor.
    double before = 0.0;
    for (const StepFigures& s : steps)
      if (s.name != "CommitImport") before += s.seconds;
    auto phase = [&](const char* name) {
      auto it = phases.find(name);
      return it == phases.end() ? 0.0 : it->second;
    };
    const double storing = phase("Storing Transactions");
    // The literal building of a part runs beside the storing of the part
    // before it: the storing phase is the server's statements and commit,
    // plus any wait for a part's literals.
    std::printf("  split: reading and row work before the commit %.0f ms; trade-time update %.0f ms; storing (the "
                "server's statements and commit, the literal building of %.0f ms beside them) %.0f ms (floor %.0f "
                "ms); the rest %.0f ms\n",
                before * 1000.0, phase("Updating Transactions Time") * 1000.0, building.second * 1000.0,
                storing * 1000.0, floor * 1000.0,
                (importSeconds - before - phase("Updating Transactions Time") - storing) * 1000.0);
  }
  for (const auto& [rowsPerStatement, seconds] : floors)
    std::printf("  floor: %4zu rows per statement %8.0f ms\n", rowsPerStatement, seconds * 1000.0);
  if (!kSizeAsked) {
    std::printf("  with the engine in place (corporate actions applied, 100,000 trades regrouped): %.0f ms, %.1f MB "
                "resident after it\n",
                engineSeconds * 1000.0, engineResidentKb / 1024.0);
    g_commitStart = engineCommitStart;
    g_commitEnd = engineCommitEnd;
    PrintCommitPhases(engineClock.Marks());
  }
  std::printf("transaction-file import, %d rows (%s stored): the first import of the process %.0f ms, ratio %.2f; "
              "the least of %d imports %.0f ms, ratio %.2f; floor (prebuilt 500-row INSERTs, one transaction, "
              "commit included; the least of %d runs) %.0f ms (target: ratio 1.5, under 6000 ms); peak memory %.1f "
              "MB, %.1f MB beyond the server's own %.1f MB (target 200)\n",
              kRows, stored.c_str(), imports[0].seconds * 1000.0, imports[0].seconds / floor, kRuns,
              importSeconds * 1000.0, importSeconds / floor, kRuns, floor * 1000.0, peakKb / 1024.0,
              (peakKb - baseKb) / 1024.0, baseKb / 1024.0);
}
BENCHMARK(BM_TransFileImport100k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
