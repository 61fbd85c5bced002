#!/usr/bin/env bash
# The Windows build's tests: builds build-windows/ (scripts/build-windows.sh), then
# runs its ctest under Wine in a fresh prefix of its own (build-windows/wine) with
# one wineserver for the whole run. The programs are compared with those of a Linux
# build, which must exist.
#   scripts/test-windows.sh [LINUX_BUILD_DIR [ctest options...]]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
host=$(realpath "${1:-build}")
shift $(($# > 0 ? 1 : 0))
bash scripts/build-windows.sh -DTARNWELL_HOST_BUILD="$host"
rm -rf build-windows/wine
source scripts/wine-env.sh "$PWD/build-windows/wine"
jobs=$(nproc); [ "$jobs" -le 8 ] || jobs=8
ctest --test-dir build-windows --output-on-failure -j "$jobs" "$@"
