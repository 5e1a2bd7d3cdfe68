#pragma once
// The size of a benchmark: the environment variable QM_BENCH_DIVISOR (or the
// option --qm_divisor=N of qm_bench) divides the number of rows each
// benchmark works on, so that continuous integration can run every benchmark
// once, small, to see that each still runs and its floor is accepted.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qmbench {

inline int& SizeDivisor() {
  static int divisor = [] {
    const char* text = std::getenv("QM_BENCH_DIVISOR");
    const int value = text ? std::atoi(text) : 1;
    return value > 0 ? value : 1;
  }();
  return divisor;
}

// The benchmark's full size divided by the divisor, at least `least`.
inline int Size(int full, int least = 1) { return std::max(least, full / SizeDivisor()); }

// A plain benchmark program's failure: "ERROR" and the reason on the error
// output; the program's end code.
inline int PlainError(const char* what) {
  std::fprintf(stderr, "ERROR: %s\n", what);
  return 1;
}

}  // namespace qmbench
