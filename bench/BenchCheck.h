#pragma once
// What every benchmark shares about failing and about its size.
//
// A benchmark whose set-up or floor the server refuses has no figure to
// give: it says "ERROR" with the reason and the program ends non-zero, so a
// broken benchmark never prints numbers that look like results.
//
// The size: the environment variable QM_BENCH_DIVISOR (or the option
// --qm_divisor=N of qm_bench) divides the number of rows each benchmark
// works on; continuous integration runs every benchmark once that way, small,
// to see that each still runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/BenchSize.h"

namespace qmbench {

// The run fails: "ERROR" and the reason on the error output, and the
// benchmark skipped with it (the program's end code says so).
inline void Refused(benchmark::State& state, const std::string& what) {
  std::fprintf(stderr, "ERROR: %s\n", what.c_str());
  std::fflush(stderr);
  state.SkipWithError(what.c_str());
}

}  // namespace qmbench
