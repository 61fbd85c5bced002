#!/usr/bin/env bash
# The Windows build's tests: builds build-windows/ (scripts/build-windows.sh), then
# runs its ctest under Wine in a fresh prefix of its own (build-windows/wine) with
# one wineserver for the whole run. The programs are compared with those of a Linux
# build, which must exist.
#   scripts/test-windows.sh [LINUX_BUILD_DIR [ctest options...]]   (default: build)
set -euo pipefail
# Debian's Wine starts without its preloader, which keeps Wine's fixed address
# ranges free of anything else, and some starts (6 in 34,000 here) then exit at once
# with status 1 and no message, the program never run: a unit test failed with no
# output now and then. The whole stage runs with the address space's randomization
# off, which every Wine process it starts inherits: none of 36,000 starts failed so.
if (((0x$(</proc/self/personality) & 0x0040000) == 0)); then
  exec setarch -R bash "$0" "$@"
fi
cd "$(dirname "$0")/.."
host=$(realpath "${1:-build}")
shift $(($# > 0 ? 1 : 0))
bash scripts/build-windows.sh -DTARNWELL_HOST_BUILD="$host"
rm -rf build-windows/wine
source scripts/wine-env.sh "$PWD/build-windows/wine"
jobs=$(nproc); [ "$jobs" -le 8 ] || jobs=8
ctest --test-dir build-windows --output-on-failure -j "$jobs" "$@"
