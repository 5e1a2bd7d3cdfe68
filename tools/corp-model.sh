#!/usr/bin/env bash
# Builds test_model_events and compares the program with the lot model of the
# rules (wash sales on, both orders of entry) over many seeds:
# tools/corp-model.sh [SEEDS] [COPIES] (default 2000 and 1) runs seeds 1 to
# SEEDS, shared by COPIES programs side by side, each on its own database;
# tools/corp-model.sh --seed S runs seed S alone, telling every step up to
# the first that disagrees (QM_CORP_MODEL_TRACE=1 adds the model's wash
# steps).
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build -j3 test_model_events
filter='CorpActionModelTest*'
if [ "${1:-}" = "--seed" ]; then
  export QM_CORP_MODEL_SEED="${2:?a seed}"
  exec build/tests/test_model_events --gtest_filter="$filter"
fi
export QM_CORP_MODEL_SEEDS="${1:-2000}"
copies="${2:-1}"
if [ "$copies" -le 1 ]; then
  exec build/tests/test_model_events --gtest_filter="$filter"
fi
logs=$(mktemp -d)
pids=()
for ((k = 0; k < copies; k++)); do
  QM_CORP_MODEL_SLICE="$k/$copies" build/tests/test_model_events --gtest_filter="$filter" >"$logs/$k.log" 2>&1 &
  pids+=($!)
done
failed=0
for ((k = 0; k < copies; k++)); do
  if ! wait "${pids[$k]}"; then failed=1; fi
done
for ((k = 0; k < copies; k++)); do
  grep -E "runs disagree|^seed " "$logs/$k.log" || true
done
if [ "$failed" -ne 0 ]; then
  echo "disagreements: the logs are in $logs"
  exit 1
fi
echo "seeds 1 to $QM_CORP_MODEL_SEEDS in $copies copies: every run agrees with the model"
rm -rf "$logs"
