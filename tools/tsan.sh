#!/usr/bin/env bash
# Builds the threaded test programs with the thread sanitizer into
# build-tsan/ and runs their threaded tests under it: the worker threads and
# the slab heap (test_core), Sync Download and the OFX store (test_import),
# the tax model with the group manager (test_model_tax), and the progress
# jobs and the hand-off between a second start and the running program
# (test_platform). Any report fails the run. Reports from libraries not built with the sanitizer are
# suppressed by tests/tsan-suppressions.txt; none of the program's own.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_TSAN=ON -DQM_BUILD_BENCH=OFF >/dev/null
ninja -C build-tsan test_core test_import test_model_tax test_platform
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan-suppressions.txt halt_on_error=0 exitcode=66 second_deadlock_stack=1"
status=0
run() {
  echo "== $*"
  "$@" --gtest_brief=1 || status=1
}
run build-tsan/tests/test_core --gtest_filter='SlabHeap.*:WorkerThreads.*'
run build-tsan/tests/test_import --gtest_filter='Sync*:OfxStore*'
run build-tsan/tests/test_model_tax
run build-tsan/tests/test_platform --gtest_filter='ProgressJob.*:HandOff*'
exit $status
