// The program's start as the user meets it: from the process start of qmpro
// to its main window up and usable (the first turn of its event loop after
// the window was shown), on a home whose database was created by an earlier
// start. Each run is a fresh process on the display, ended with SIGTERM once
// it reported; without a display the benchmark runs itself under xvfb-run.
// Prints the median and the fastest of the runs, and the first start that
// creates the database, against the target of 1500 ms. A start that never
// reports fails the benchmark ("ERROR", non-zero end).
//
//   qm_bench_qmpro_start [RUNS]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/startup/SpawnQmpro.h"

extern char** environ;

namespace {
// One start: the milliseconds qmpro reported, or -1.
double StartOnce(const std::string& home) {
  const std::string report = home + "/../start-report.txt";
  const pid_t pid = qmbench::SpawnQmpro(QM_QMPRO, home, report);
  if (pid < 0) return -1;
  double ms = -1;
  for (int i = 0; i < 600 && ms < 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(report);
    if (in >> ms) break;
    ms = -1;
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return ms;
}
}  // namespace

int main(int argc, char** argv) {
  if (qmbench::NeedsXvfb()) return qmbench::RunUnderXvfb(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const std::string base = std::filesystem::temp_directory_path() / ("qm-bench-start-" + std::to_string(getpid()));
  const std::string home = base + "/home";
  std::filesystem::create_directories(home);
  // The tips that greet the user wait for an answer; measured is the start
  // to the window, as with the tips turned off.
  std::ofstream(home + "/quillmark.ini") << "[Settings]\nstartup_tip=0\n";
  const double first = StartOnce(home);
  std::vector<double> times;
  int silent = first < 0 ? 1 : 0;
  for (int i = 0; i < runs; ++i) {
    const double ms = StartOnce(home);
    if (ms >= 0)
      times.push_back(ms);
    else
      ++silent;
  }
  std::filesystem::remove_all(base);
  // A start that never reports fails the benchmark; it is not left out of
  // the median.
  if (silent > 0) {
    std::fprintf(stderr, "ERROR: qmpro did not report a usable window in %d of %d starts\n", silent, runs + 1);
    return 1;
  }
  std::sort(times.begin(), times.end());
  std::printf("qmpro start to a usable window, created database: median %.0f ms, fastest %.0f ms (%d runs), "
              "target 1500 ms; first start creating the database %.0f ms\n",
              times[times.size() / 2], times.front(), static_cast<int>(times.size()), first);
  return 0;
}
