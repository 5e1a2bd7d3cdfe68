// A trader's session in one process: the heavy jobs one after another, each
// on a job's worker thread as the program runs them.
//   1. The import of a 100,000-row transaction file in the program's own
//      layout with the engine in place (its commit regroups what it stored).
//   2. The dense wash-sale history (100,000 trades) written, its client
//      selected, its groups loaded and regrouped with the wash-sale pass, and
//      regrouped once more, as a refresh does.
//   3. The same for the position-building history (100,000 trades).
// After each job it prints the process's peak resident memory so far and
// what is resident now. Then each job runs alone in a fresh process of its
// own (this program again, "job=N"), the same set-up before it, and the
// session's peak is set against the largest of their peaks: the session
// should hold no more than its largest job does.
//
// Arguments: "cores=N" keeps the process (and the processes of the jobs
// alone) on the first N processors it may use; "busy" runs a thread that
// spins on every processor beside the jobs. QM_BENCH_DIVISOR divides the
// sizes. The floor is the server's own memory: resident with the server
// started, before any row exists.
// Target: the session's peak under 450 MB.
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchDatabase.h"
#include "bench/BenchSize.h"
#include "bench/OwnLayoutImport.h"
#include "bench/WashHistories.h"
#include "core/HeapReuse.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/tax/HGroupManager.h"
#include "platform/ProgressJob.h"

extern char** environ;

namespace {

// Resident memory now and its high-water mark, in MB.
struct Resident {
  double now = 0, peak = 0;
};

Resident ReadResident() {
  Resident r;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, f)) {
      if (std::sscanf(line, "VmRSS: %lf kB", &kb) == 1) r.now = kb / 1024.0;
      if (std::sscanf(line, "VmHWM: %lf kB", &kb) == 1) r.peak = kb / 1024.0;
    }
    std::fclose(f);
  }
  return r;
}

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Keeps the process on the first `count` processors of those it may use.
bool KeepToProcessors(int count) {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  cpu_set_t kept;
  CPU_ZERO(&kept);
  int taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &kept);
      ++taken;
    }
  return taken == count && sched_setaffinity(0, sizeof kept, &kept) == 0;
}

// A thread spinning on each processor the process may use, until stopped.
class BusyThreads {
 public:
  explicit BusyThreads(bool on) {
    if (!on) return;
    cpu_set_t allowed;
    const int count = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
    for (int i = 0; i < count; ++i)
      m_threads.emplace_back([this] {
        volatile unsigned long spin = 0;
        while (!m_stop.load(std::memory_order_relaxed)) ++spin;
      });
  }
  ~BusyThreads() {
    m_stop = true;
    for (std::thread& t : m_threads) t.join();
  }
  std::size_t Count() const { return m_threads.size(); }

 private:
  std::atomic<bool> m_stop{false};
  std::vector<std::thread> m_threads;
};

const char* const kJobNames[] = {"transaction-file import, regrouped", "dense wash-sale history regrouped",
                                 "position-building wash-sale history regrouped"};

// The set-up of job `job` (what the session has done before it that the job
// needs): the database fresh for the import; the history's trades written
// for the others.
bool SetUp(int job, std::string& importPath) {
  Database* db = Database::Instance();
  if (job == 0) {
    importPath = qmbench::WriteOwnLayoutFile(qmbench::Size(100000, 200));
    return qmbench::FreshWithBenchAccount(db) && qmbench::StartImportEngine();
  }
  if (job == 1)
    return qmbench::FillWashHistory(qmbench::kDenseClient, qmbench::kDenseFirstAccount, "Wash", "WS",
                                    qmbench::DenseWashHistory());
  return qmbench::FillWashHistory(qmbench::kBuildingClient, qmbench::kBuildingFirstAccount, "Build", "WP",
                                  qmbench::BuildingWashHistory());
}

// Job `job` on a worker, as the program runs it.
bool RunJob(int job, const std::string& importPath) {
  Database* db = Database::Instance();
  return platform::RunWithProgress(kJobNames[job], [&](const platform::ProgressReport& report) {
    if (job == 0) return qmbench::ImportOwnLayoutFile(db, importPath, report, [](const char*) {});
    const int client = job == 1 ? qmbench::kDenseClient : qmbench::kBuildingClient;
    if (!HSession::Instance()->SelectClient("wash" + std::to_string(client))) return false;
    HGroupManager* manager = GetGroupManager();
    if (!manager) return false;
    manager->SetWashSale(true);
    manager->LoadGroups();
    manager->ReloadAndRegroup();
    return !manager->GetGroups()->empty();
  });
}

// This program again with `job=N` and the same options; the peak it prints,
// or -1.
double PeakAlone(int job, const std::vector<std::string>& options) {
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return -1;
  path[length] = 0;
  std::vector<std::string> args = {path, "job=" + std::to_string(job)};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, path, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char block[512];
  for (ssize_t n; (n = ::read(out[0], block, sizeof block)) > 0;) text.append(block, static_cast<size_t>(n));
  ::close(out[0]);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  const size_t at = text.find("alone peak ");
  return at == std::string::npos ? -1 : std::atof(text.c_str() + at + 11);
}

}  // namespace

int main(int argc, char** argv) {
  int only = -1;
  bool busy = false;
  std::vector<std::string> options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("job=", 0) == 0) {
      only = std::atoi(arg.c_str() + 4);
      continue;
    }
    options.push_back(arg);
    if (arg == "busy") {
      busy = true;
    } else if (arg.rfind("cores=", 0) == 0) {
      if (!KeepToProcessors(std::atoi(arg.c_str() + 6))) return qmbench::PlainError("the processors asked for cannot be had");
    } else {
      return qmbench::PlainError(("unknown argument " + arg + " (cores=N, busy)").c_str());
    }
  }
  if (only > 2) return qmbench::PlainError("job=N takes 0, 1 or 2");
  if (!qmbench::StartSharedDatabase()) return qmbench::PlainError("the database did not start");
  // The floor: the server's own memory, before any row exists.
  const Resident server = ReadResident();
  BusyThreads spinning(busy);
  std::string importPath;
  if (only >= 0) {
    // A job alone: its set-up, then the job; the peak printed for the session
    // run that started this one.
    for (int job = 0; job <= only; ++job)
      if (job == 0 || job == only) {
        if (!SetUp(job, importPath)) return qmbench::PlainError("a job's set-up was refused");
        if (job == only && !RunJob(job, importPath)) return qmbench::PlainError("the job failed");
      }
    std::printf("alone peak %.1f MB\n", ReadResident().peak);
    return 0;
  }
  std::printf("session memory, %d-row import and two %d-trade histories (%zu busy threads beside it): the server "
              "alone %.1f MB resident\n",
              qmbench::Size(100000, 200), qmbench::WashHistoryTrades(), spinning.Count(), server.now);
  double sessionPeak = 0;
  for (int job = 0; job < 3; ++job) {
    if (!SetUp(job, importPath)) return qmbench::PlainError("a job's set-up was refused");
    const auto t0 = std::chrono::steady_clock::now();
    if (!RunJob(job, importPath)) return qmbench::PlainError("a job failed");
    const auto t1 = std::chrono::steady_clock::now();
    // A user's next command comes after the memory the job let go of has
    // gone back (it goes on a thread of its own as the job ends).
    WaitForFreedHeapGivenBack();
    const auto t2 = std::chrono::steady_clock::now();
    const Resident after = ReadResident();
    sessionPeak = after.peak;
    std::printf("  after job %d (%s, %.0f ms; its freed memory given back in %.0f ms): peak %.1f MB, resident "
                "%.1f MB\n",
                job + 1, kJobNames[job], Ms(t0, t1), Ms(t1, t2), after.peak, after.now);
  }
  std::fflush(stdout);
  double largestAlone = 0;
  std::string alone;
  for (int job = 0; job < 3; ++job) {
    const double peak = PeakAlone(job, options);
    if (peak <= 0) return qmbench::PlainError("a job alone in a process of its own failed");
    largestAlone = std::max(largestAlone, peak);
    alone += (job ? ", " : "") + std::to_string(static_cast<int>(peak + 0.5)) + " MB";
  }
  std::printf("session peak %.1f MB (target: under 450 MB); each job alone in a process: %s; the session against "
              "its largest job alone %.2f; beyond the server's own %.1f MB: %.1f MB\n",
              sessionPeak, alone.c_str(), sessionPeak / largestAlone, server.now, sessionPeak - server.now);
  return 0;
}
