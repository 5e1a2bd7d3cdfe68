#!/usr/bin/env bash
# Installs what is needed, builds, runs every test and every benchmark once
# at a small size.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
tools/build.sh
cd build
ctest --output-on-failure -j"$(nproc)"
# Every benchmark once, small: a broken benchmark fails the run.
cd ..
tools/bench-smoke.sh
