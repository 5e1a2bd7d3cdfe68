#!/usr/bin/env bash
# Installs what is needed, builds, and starts the program (qmpro). Arguments
# go to the program: --home DIR, a file to import.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
tools/build.sh
exec build/ui/shell/qmpro "$@"
