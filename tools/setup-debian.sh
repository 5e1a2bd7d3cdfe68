#!/usr/bin/env bash
# Installs the Debian 12 packages the program and its tests need.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libmariadbd-dev mariadb-server-core
  libcrypto++-dev libxerces-c-dev libjsoncpp-dev libcurl4-openssl-dev
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libqt6svg6 fonts-liberation2
  qt6-webengine-dev libqt6webenginecore6-bin
  xvfb xauth libx11-dev libxtst6
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev lld
  xdg-utils tzdata poppler-utils
  python3 openssl
)
missing=()
for p in "${PACKAGES[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)"
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
