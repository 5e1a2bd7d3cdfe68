#!/usr/bin/env bash
# Builds test_model_events and compares the program with the lot model of the
# rules over many seeds: tools/corp-model.sh [SEEDS] (default 2000) runs seeds
# 1 to SEEDS; tools/corp-model.sh --seed S runs seed S alone, telling every
# step up to the first that disagrees.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build -j3 test_model_events
if [ "${1:-}" = "--seed" ]; then
  export QM_CORP_MODEL_SEED="${2:?a seed}"
else
  export QM_CORP_MODEL_SEEDS="${1:-2000}"
fi
exec build/tests/test_model_events --gtest_filter='CorpActionModelTest*'
