#pragma once
// What the plain benchmark programs (one process, several runs of each
// measure) share: their arguments, a temporary home with the embedded server
// in it, the clock, medians and peak memory.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchDatabase.h"
#include "core/Enumerations.h"
#include "ledgerbase/Database.h"

namespace qmbench {

struct PlainRun {
  int runs = 3;
  bool nosync = false;
  std::string home;
};

// Reads the arguments: the number of runs (3), and "nosync" for a database
// that does not flush to disk (as the tests run it). Then makes a new home
// from the pattern and starts the server in it, the enumerations registered
// first when asked. 0 when ready, else the program's exit code: 2 without a
// home, 1 when the server did not start.
inline int StartPlainRun(int argc, char** argv, const char* pattern, bool registerEnumerations, PlainRun& run) {
  run.runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  run.nosync = argc > 2 && std::string(argv[2]) == "nosync";
  if (run.nosync) Database::SetDurable(false);
  run.home = NewProgramHome(pattern);
  if (run.home.empty()) return 2;
  if (registerEnumerations) RegisterEnumerations();
  return StartServer("start failed") ? 0 : 1;
}

// The server stopped and the home removed: the server ends first, so it
// writes nothing into a home that is gone.
inline void EndPlainRun(const PlainRun& run) {
  Database::Instance()->close_db();
  Database::Destruct();
  std::filesystem::remove_all(run.home);
}

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The process's peak resident memory so far, in kB.
inline long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace qmbench
