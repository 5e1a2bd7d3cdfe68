#!/usr/bin/env bash
# The smoke run of the benchmarks refuses to run while a benchmark program
# of the bench folder has no line in it: a folder holding a program the
# script does not name fails its check, naming the program; the same folder
# without it passes. With a folder given (the build's bench folder), the
# programs built there pass the check too.
set -euo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/tools/bench-smoke.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A fake bench folder with a program for every name the script runs.
for name in $(grep -o '\./qm_bench[a-z_]*' "$script" | sed 's|^\./||' | sort -u); do
  printf '#!/bin/sh\nexit 0\n' >"$work/$name"
  chmod +x "$work/$name"
done
# Files that are no programs do not count.
touch "$work/qm_bench_notes.txt"
mkdir "$work/qm_bench_dir"

if ! QM_BENCH_DIR="$work" "$script" --check >"$work/out" 2>&1; then
  cat "$work/out"
  echo "FAILED: the check refused a folder whose every program has a line" >&2
  exit 1
fi

# A program the script has no line for.
printf '#!/bin/sh\nexit 0\n' >"$work/qm_bench_unlisted_view"
chmod +x "$work/qm_bench_unlisted_view"
if QM_BENCH_DIR="$work" "$script" --check >"$work/out" 2>&1; then
  cat "$work/out"
  echo "FAILED: the check passed with qm_bench_unlisted_view missing from the script" >&2
  exit 1
fi
if ! grep -q "ERROR: benchmark programs the smoke run does not run: qm_bench_unlisted_view" "$work/out"; then
  cat "$work/out"
  echo "FAILED: the check did not name the missing program" >&2
  exit 1
fi
# The whole run refuses as well, before it runs anything.
if QM_BENCH_DIR="$work" "$script" >"$work/out" 2>&1 || grep -q "^== " "$work/out"; then
  cat "$work/out"
  echo "FAILED: the run went on with a program missing from it" >&2
  exit 1
fi

# No script that runs under pipefail pipes into a reader that may stop before
# its writer has written everything (grep -q, grep -m, head): the writer then
# dies of SIGPIPE and pipefail fails a pipeline that found what it looked for.
root="$(dirname "$script")/.."
early='(^|[^|])\|[[:space:]]*(grep[[:space:]]+(-[[:alpha:]]*[qm]|--quiet|--max-count)|head([[:space:]]|$))'
for file in "$root"/tools/*.sh "$root"/.ci/run "$root"/tests/tools/*.sh; do
  grep -q 'pipefail' "$file" || continue
  if grep -nE "$early" "$file" >"$work/early"; then
    cat "$work/early"
    echo "FAILED: $file pipes into a reader that ends early under pipefail" >&2
    exit 1
  fi
done

# The build's own benchmark programs, as far as they are built.
if [ -n "${1:-}" ] && [ -d "$1" ]; then
  QM_BENCH_DIR="$1" "$script" --check
fi
echo "the smoke run's check holds"
