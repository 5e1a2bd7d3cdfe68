#!/usr/bin/env bash
# Runs every benchmark once, small (QM_BENCH_DIVISOR divides their rows), so
# that a broken benchmark — its set-up or its floor refused by the server —
# fails the run. The figures printed are not measures at this size.
#
# Every benchmark program CMake defines has a line here: before anything
# runs, each qm_bench* program of the bench folder is looked for among the
# programs this script runs, and one it has no line for fails the run.
#   tools/bench-smoke.sh            the run
#   tools/bench-smoke.sh --check    only that look (QM_BENCH_DIR names
#                                   another folder of programs)
set -euo pipefail
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
cd "${QM_BENCH_DIR:-$(dirname "$0")/../build/bench}"
# The programs this script runs: every "./qm_bench..." it names.
listed="$(grep -o '\./qm_bench[a-z_]*' "$self" | sed 's|^\./||' | sort -u)"
missing=""
for program in qm_bench*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  # A here-string, not a pipe: under pipefail a grep -q that stops reading at
  # its match would let the writer die of SIGPIPE and fail the look.
  if ! grep -qx -- "$program" <<<"$listed"; then
    missing="${missing} ${program}"
  fi
done
if [ -n "$missing" ]; then
  echo "ERROR: benchmark programs the smoke run does not run:${missing}" >&2
  echo "       give each a line in tools/bench-smoke.sh" >&2
  exit 1
fi
if [ "${1:-}" = "--check" ]; then
  echo "every benchmark program has a line"
  exit 0
fi
export QM_BENCH_DIVISOR="${QM_BENCH_DIVISOR:-100}"
export QM_BENCH_NOT_DURABLE=1
# Each run's output, in a file of this run's own: runs of the script side by
# side never read each other's.
out="$(mktemp "${TMPDIR:-/tmp}/qm-bench-smoke.XXXXXX")"
trap 'rm -f "$out"' EXIT
run() {
  echo "== $*"
  if ! "$@" >"$out" 2>&1; then
    cat "$out"
    echo "ERROR: benchmark failed: $*" >&2
    exit 1
  fi
  grep -h "ERROR" "$out" && { echo "ERROR: $*" >&2; exit 1; }
  tail -n 3 "$out"
}
# The same for a program that ends with 2 when it misses its target: at
# this size that says nothing, so only its failures count.
run_sized() {
  echo "== $*"
  local status=0
  "$@" >"$out" 2>&1 || status=$?
  if [ "$status" -ne 0 ] && [ "$status" -ne 2 ]; then
    cat "$out"
    echo "ERROR: benchmark failed: $*" >&2
    exit 1
  fi
  grep -h "ERROR" "$out" && { echo "ERROR: $*" >&2; exit 1; }
  tail -n 3 "$out"
}
# Each benchmark of qm_bench in a process of its own, as it is measured.
for name in $(./qm_bench --benchmark_list_tests | sed 's|/.*||' | sort -u); do
  run ./qm_bench --benchmark_min_time=0.001 "--benchmark_filter=^${name}(/|\$)"
done
# All of them in one process as well, one after the other: a benchmark that
# relies on what another one left (or is broken by it) fails here.
run ./qm_bench --benchmark_min_time=0.001
run ./qm_bench_startup 1
run ./qm_bench_import 1 nosync
run ./qm_bench_old_import 1 nosync
run env QT_QPA_PLATFORM=offscreen ./qm_bench_data_list
run env QT_QPA_PLATFORM=offscreen ./qm_bench_auto_options
run ./qm_bench_session cores=2 busy
run_sized env QT_QPA_PLATFORM=offscreen ./qm_bench_trans_view
run env QT_QPA_PLATFORM=offscreen ./qm_bench_reports_view 1
run env QT_QPA_PLATFORM=offscreen ./qm_bench_groups_view 1
run ./qm_bench_qmpro_start 1
run ./qm_bench_qmpro_large_start 1
# A benchmark whose edit, read or floor the server refuses (or whose read
# falls back to another path) must say "ERROR" and end non-zero, never print
# a figure: each refusal is provoked once (QM_BENCH_REFUSE, bench/BenchRefusal.h).
must_fail() {
  local refusal="$1"; shift
  echo "== QM_BENCH_REFUSE=${refusal} $* (must fail)"
  if QM_BENCH_REFUSE="${refusal}" "$@" >"$out" 2>&1; then
    cat "$out"
    echo "ERROR: the benchmark ran on with its ${refusal} refused: $*" >&2
    exit 1
  fi
  if ! grep -q "^ERROR" "$out"; then
    cat "$out"
    echo "ERROR: the benchmark failed without saying ERROR with its ${refusal} refused: $*" >&2
    exit 1
  fi
  grep -h -m 2 "^ERROR" "$out"
}
must_fail edit ./qm_bench --benchmark_min_time=0.001 "--benchmark_filter=^BM_TradeEditThenRegroup100k/"
must_fail one-pass-read ./qm_bench --benchmark_min_time=0.001 "--benchmark_filter=^BM_ReloadAndRegroup10k/"
must_fail one-pass-read ./qm_bench --benchmark_min_time=0.001 "--benchmark_filter=^BM_WashSalesDense100k/"
must_fail floor ./qm_bench --benchmark_min_time=0.001 "--benchmark_filter=^BM_TransFileImport100k/"
must_fail edit ./qm_bench --benchmark_min_time=0.001 "--benchmark_filter=^BM_DeleteAppliedSplit/5000/"
must_fail floor ./qm_bench --benchmark_min_time=0.001 "--benchmark_filter=^BM_DeleteAppliedSplit/5000/"
must_fail edit ./qm_bench --benchmark_min_time=0.001 "--benchmark_filter=^BM_SplitHistory/5000/"
must_fail floor ./qm_bench --benchmark_min_time=0.001 "--benchmark_filter=^BM_SplitHistory/5000/"
must_fail floor ./qm_bench --benchmark_min_time=0.001 "--benchmark_filter=^BM_OfxStatementIntoLinkedAccount/200/"
must_fail floor ./qm_bench --benchmark_min_time=0.001 "--benchmark_filter=^BM_ChangeRefreshOfxOneRow/"
must_fail floor ./qm_bench --benchmark_min_time=0.001 "--benchmark_filter=^BM_ChangeRefreshSheetSave/"
must_fail edit ./qm_bench --benchmark_min_time=0.001 "--benchmark_filter=^BM_RestoreSplitLinks20k/"
must_fail floor ./qm_bench --benchmark_min_time=0.001 "--benchmark_filter=^BM_RestoreSplitLinks20k/"
must_fail floor ./qm_bench --benchmark_min_time=0.001 "--benchmark_filter=^BM_ImportRefusedRows/1/"
if [ -x ./qm_bench_qmpro_large_start ]; then
  must_fail floor ./qm_bench_qmpro_large_start 1
fi
echo "every benchmark ran"
