// The benchmarks' own main: like the library's, but the program ends
// non-zero when any benchmark failed (its set-up or floor refused), so that a
// broken benchmark fails the run that calls it. --qm_divisor=N makes every
// benchmark work on a part of its rows (see BenchCheck.h).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchCheck.h"

namespace {

class FailureNotingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.error_occurred) failed = true;
    ConsoleReporter::ReportRuns(runs);
  }
  bool failed = false;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  const char kDivisor[] = "--qm_divisor=";
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], kDivisor, sizeof kDivisor - 1) == 0) {
      const int divisor = std::atoi(argv[i] + sizeof kDivisor - 1);
      qmbench::SizeDivisor() = divisor > 0 ? divisor : 1;
      continue;
    }
    args.push_back(argv[i]);
  }
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  FailureNotingReporter reporter;
  const size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (reporter.failed) {
    std::fprintf(stderr, "ERROR: a benchmark failed (see above)\n");
    return 1;
  }
  return ran > 0 ? 0 : 1;
}
