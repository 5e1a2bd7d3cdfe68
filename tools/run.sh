#!/usr/bin/env bash
# Installs what is needed, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
tools/build.sh
if [ -x build/ui/shell/qmpro ]; then
  exec build/ui/shell/qmpro "$@"
fi
echo "Built the libraries and tests; the program window is not part of this build yet."
