#!/usr/bin/env bash
# The quick check for day-to-day work: builds the normal build's unit-test binaries
# alone (no programs for the end-to-end tests, no fuzzers, benchmarks or fidelity
# tools) and runs their tests, the threaded ones included. The end-to-end, desktop
# (Xvfb) and fidelity tests, the sanitizer builds, the fuzzers and the Windows stage
# are scripts/test.sh's. The packages must be installed (scripts/setup.sh --test).
#   scripts/check.sh [DIR]   (default: build, the normal build's tree)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
jobs=$(nproc)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
targets=(tarnwell_tests tarnwell_import_tests)
if grep -q '^TARNWELL_GUI:BOOL=ON' "$dir/CMakeCache.txt"; then
  targets+=(tarnwell_desktop_tests)
fi
cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
# What the other targets would have registered is left out by name: their binaries
# are not built here.
ctest --test-dir "$dir" --output-on-failure -j "$jobs" -LE 'e2e|gui' \
  -E '^(e2e_|desktop_gui_units$|Fidelity\.|fidelity_tests_NOT_BUILT)'
