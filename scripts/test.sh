#!/usr/bin/env bash
# Every test: the suite under AddressSanitizer with UndefinedBehaviorSanitizer and
# LeakSanitizer (which also replays every kept fuzz input), the threaded tests under
# ThreadSanitizer, each fuzzer for a minute, the Windows build under Wine, the Debian
# packages, then the normal build, whose CTest summary closes the output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test
jobs=$(nproc)

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

echo "== AddressSanitizer + UndefinedBehaviorSanitizer + LeakSanitizer build"
bash scripts/build.sh build/asan -DCMAKE_BUILD_TYPE=Debug -DTARNWELL_SANITIZE=address
ctest --test-dir build/asan --output-on-failure -j "$jobs" -LE 'gui|nosan'

echo "== ThreadSanitizer build (threaded tests)"
bash scripts/build.sh build/tsan -DCMAKE_BUILD_TYPE=Debug -DTARNWELL_SANITIZE=thread -DTARNWELL_GUI=OFF
ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L thread

echo "== Fuzzers, 60 seconds each (libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer)"
bash scripts/fuzz.sh 60

echo "== Windows build under Wine (compared with the sanitizer build's programs)"
bash scripts/test-windows.sh build/asan

echo "== Debian packages (built, installed with dpkg, compared with the sanitizer build's programs, removed)"
bash scripts/test-deb.sh build/asan

echo "== Normal build"
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DTARNWELL_BENCH=ON
ctest --test-dir build --output-on-failure -j "$jobs"
